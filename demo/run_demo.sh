#!/usr/bin/env bash
# run_demo.sh — the launcher on a demo disc, natively: makes the disc with the encoder (setup.q with
# a stand-in install.exe and more files, libs.q, tables.q), runs the launcher in it, and tells what
# happened. On a desktop the splash shows while setup.q unpacks; without a display the launcher
# shows its messages on standard error, and the stand-in installer says what it was started with.
#
#   demo/run_demo.sh [--keep DIR] [BUILD_DIR]      (default: build)
# --keep DIR: the disc is made in DIR (new, or an empty directory) and kept; otherwise it is made in
# a temporary directory that goes when the demo ends.
set -euo pipefail
usage="usage: run_demo.sh [--keep DIR] [BUILD_DIR]"
keep=""
while (( $# > 0 )); do
  case $1 in
    --keep)
      (( $# >= 2 )) || { echo "run_demo.sh: --keep needs a directory; $usage" >&2; exit 2; }
      keep=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run_demo.sh: unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
(( $# <= 1 )) || { echo "run_demo.sh: one BUILD_DIR only; $usage" >&2; exit 2; }
build=$(cd "${1:-build}" && pwd)
launcher=$build/launcher/quillon
for program in "$launcher" "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer"; do
  [[ -x $program ]] || { echo "run_demo.sh: $program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
disc="$work/disc" windows="$work/windows"
if [[ -n $keep ]]; then
  # Never mixed with what is there already: the disc must be all the directory holds.
  if [[ -e $keep && ( ! -d $keep || -n $(ls -A "$keep") ) ]]; then
    echo "run_demo.sh: $keep exists and is not an empty directory" >&2
    exit 1
  fi
  mkdir -p "$keep"
  disc=$(cd "$keep" && pwd)
fi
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
if [[ -n $keep ]]; then
  echo "The demo disc is kept in $disc."
else
  echo "The demo disc was removed with the run's temporary directory (scripts/demo.sh --keep DIR keeps it)."
fi
