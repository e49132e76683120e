#!/usr/bin/env bash
# run_demo.sh — the launcher on a demo disc, natively: makes the disc (setup.q with a stand-in
# install.exe and more files, libs.q, tables.q), runs the launcher in it, and tells what happened.
# The disc is made by `qarc disc` from demo/disc.toml when the Windows build's QUILLON.exe is there
# (the disc then also holds that launcher, with the description's resources, as a real disc would),
# else by the demo's own disc maker. On a desktop the splash shows while setup.q unpacks; without a
# display the launcher shows its messages on standard error, and the stand-in installer says what
# it was started with.
#
#   demo/run_demo.sh [BUILD_DIR [WINDOWS_LAUNCHER]]
#                   (default: build, and BUILD_DIR/../windows/launcher/QUILLON.exe)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
windows_launcher=${2:-$build/../windows/launcher/QUILLON.exe}
launcher=$build/launcher/quillon
for program in "$launcher" "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer"; do
  [[ -x $program ]] || { echo "run_demo.sh: $program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
disc="$work/disc" windows="$work/windows"
mkdir -p "$disc" && mkdir -m 700 "$windows"

if [[ -f $windows_launcher && -x $build/tools/qarc ]]; then
  echo "Making the demo disc in $disc with qarc disc from demo/disc.toml ..."
  payload="$work/payload"
  mkdir -p "$payload/SETUP"
  cp "$build/demo/quillon_demo_installer" "$payload/install.exe"
  printf 'Tandeo 95\r\nDisco de instalacion.\r\n' >"$payload/readme.txt"
  head -c 3000 /dev/urandom >"$payload/SETUP/setup.dat"
  yes 'Tandeo instala los ficheros del disco en su sistema.' | head -c 16M >"$payload/manual.txt" || true
  head -c 20000 /dev/urandom >"$payload/RunLib.DLL"
  head -c 12000 /dev/urandom >"$payload/langlib.dll"
  printf 'Madrid;Sevilla;Valencia;Bilbao\r\n' >"$payload/places.dat"
  cp "$here/disc.toml" "$work/disc.toml"
  rmdir "$disc"
  "$build/tools/qarc" disc --launcher "$windows_launcher" "$work/disc.toml" "$disc"
  "$build/tools/qarc" disc --check "$disc"
  echo "(This launcher runs natively; $disc/QUILLON.EXE is the same disc's Windows launcher.)"
else
  echo "Making the demo disc in $disc (no Windows build's QUILLON.exe for qarc disc) ..."
  (cd "$disc" && "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer" --big 16)
fi
ls -l "$disc"
if [[ -n ${DISPLAY:-} ]]; then echo "Starting the launcher: the splash shows while the files unpack."
else echo "Starting the launcher (no display: messages go to the terminal)."; fi
echo "Windows directory of this run: $windows"
# The demo keeps its own Windows directory, so that nothing of it stays in the user's.
(cd "$disc" && QUILLON_WINDOWS_DIR="$windows" QUILLON_INSTALLER_HOLD_MS=1000 "$launcher")
echo "The launcher has ended. Left in the Windows directory (the unpacked files that are not targets):"
ls "$windows"
