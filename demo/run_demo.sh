#!/usr/bin/env bash
# run_demo.sh — the launcher on a demo disc, natively: makes the disc (setup.q with a stand-in
# install.exe and more files, libs.q, tables.q), runs the launcher in it, and tells what happened.
# The disc is made by `qarc disc` from demo/disc.toml when the Windows build's QUILLON.exe is there
# (the disc then also holds that launcher, with the description's resources, as a real disc would),
# else by the demo's own disc maker. On a desktop the splash shows while setup.q unpacks; without a
# display the launcher shows its messages on standard error, and the stand-in installer says what
# it was started with.
#
#   demo/run_demo.sh [--keep DIR] [--launcher QUILLON.EXE] [BUILD_DIR]      (default: build)
# --keep DIR: the disc is made in DIR (new, or an empty directory) and kept; otherwise it is made in
# a temporary directory that goes when the demo ends.
# --launcher: the Windows launcher qarc disc copies (default: BUILD_DIR/../windows/tools/QUILLON.exe, the
# copy the Windows build makes for it); the disc then holds the Windows build's stand-in installer too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: run_demo.sh [--keep DIR] [--launcher QUILLON.EXE] [BUILD_DIR]"
keep=""
windows_launcher=""
while (( $# > 0 )); do
  case $1 in
    --keep)
      (( $# >= 2 )) || { echo "run_demo.sh: --keep needs a directory; $usage" >&2; exit 2; }
      keep=$2; shift 2 ;;
    --launcher)
      (( $# >= 2 )) || { echo "run_demo.sh: --launcher needs a file; $usage" >&2; exit 2; }
      windows_launcher=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run_demo.sh: unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
(( $# <= 1 )) || { echo "run_demo.sh: one BUILD_DIR only; $usage" >&2; exit 2; }
build=$(cd "${1:-build}" && pwd)
windows_launcher=${windows_launcher:-$build/../windows/tools/QUILLON.exe}
# The Windows stand-in installer goes on the disc beside the Windows launcher: a disc kept with
# --keep then runs under Windows or Wine as it is.
windows_installer=$build/../windows/demo/quillon_demo_installer.exe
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

# The payload of the demo disc, with the given stand-in as install.exe, in $work/$1.
make_payload() {
  payload="$work/$1"
  mkdir -p "$payload/SETUP"
  cp "$2" "$payload/install.exe"
  printf 'Tandeo 95\r\nDisco de instalacion.\r\n' >"$payload/readme.txt"
  head -c 3000 /dev/urandom >"$payload/SETUP/setup.dat"
  yes 'Tandeo instala los ficheros del disco en su sistema.' | head -c 16M >"$payload/manual.txt" || true
  head -c 20000 /dev/urandom >"$payload/RunLib.DLL"
  head -c 12000 /dev/urandom >"$payload/langlib.dll"
  printf 'Madrid;Sevilla;Valencia;Bilbao\r\n' >"$payload/places.dat"
  sed "s#\"payload/#\"$1/#g" "$here/disc.toml" >"$work/$1.toml"
}

native_disc=$disc
if [[ -f $windows_launcher && -f $windows_installer && -x $build/tools/qarc ]]; then
  echo "Making the demo disc in $disc with qarc disc from demo/disc.toml ..."
  make_payload payload "$windows_installer"
  "$build/tools/qarc" disc --launcher "$windows_launcher" "$work/payload.toml" "$disc"
  "$build/tools/qarc" disc --check "$disc"
  # The native run needs the native stand-in in its archives: the same disc, made again beside it.
  native_disc="$work/native-disc"
  make_payload native-payload "$build/demo/quillon_demo_installer"
  "$build/tools/qarc" disc -q --launcher "$windows_launcher" "$work/native-payload.toml" "$native_disc"
  echo "(This launcher runs natively on the same disc made with the native stand-in installer;"
  echo " $disc holds the Windows launcher and the Windows stand-in.)"
else
  echo "Making the demo disc in $disc (no Windows build's QUILLON.exe for qarc disc) ..."
  (cd "$disc" && "$build/demo/quillon_make_disc" "$build/demo/quillon_demo_installer" --big 16)
fi
ls -l "$disc"
if [[ -n ${DISPLAY:-} ]]; then echo "Starting the launcher: the splash shows while the files unpack."
else echo "Starting the launcher (no display: messages go to the terminal)."; fi
echo "Windows directory of this run: $windows"
# The demo keeps its own Windows directory, so that nothing of it stays in the user's.
(cd "$native_disc" && QUILLON_WINDOWS_DIR="$windows" QUILLON_INSTALLER_HOLD_MS=1000 "$launcher")
echo "The launcher has ended. Left in the Windows directory (the unpacked files that are not targets):"
ls "$windows"
if [[ -n $keep ]]; then
  echo "The demo disc is kept in $disc."
else
  echo "The demo disc was removed with the run's temporary directory (scripts/demo.sh --keep DIR keeps it)."
fi
