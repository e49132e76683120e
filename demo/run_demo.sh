#!/usr/bin/env bash
# run_demo.sh — the launcher on a demo disc, natively: makes the disc with the encoder (setup.q with
# a stand-in install.exe and more files, libs.q, tables.q), runs the launcher in it, and tells what
# happened. On a desktop the splash shows while setup.q unpacks; without a display the launcher
# shows its messages on standard error, and the stand-in installer says what it was started with.
#
#   demo/run_demo.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
launcher=$build/launcher/quillon
for program in "$launcher" "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer"; do
  [[ -x $program ]] || { echo "run_demo.sh: $program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
disc="$work/disc" windows="$work/windows"
mkdir -p "$disc" && mkdir -m 700 "$windows"

echo "Making the demo disc in $disc ..."
(cd "$disc" && "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer" --big 16)
ls -l "$disc"
if [[ -n ${DISPLAY:-} ]]; then echo "Starting the launcher: the splash shows while the files unpack."
else echo "Starting the launcher (no display: messages go to the terminal)."; fi
echo "Windows directory of this run: $windows"
# The demo keeps its own Windows directory, so that nothing of it stays in the user's.
(cd "$disc" && QUILLON_WINDOWS_DIR="$windows" QUILLON_INSTALLER_HOLD_MS=1000 "$launcher")
echo "The launcher has ended. Left in the Windows directory (the unpacked files that are not targets):"
ls "$windows"
