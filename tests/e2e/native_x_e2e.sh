#!/usr/bin/env bash
# native_x_e2e.sh — the launcher on this system with a display (Xvfb): the splash in its own window,
# message 500 in a box of ours, answered with the keyboard through xdotool.
#
#   native_x_e2e.sh LAUNCHER MAKE_DISC INSTALLER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
launcher=$1 make_disc=$2 installer=$3

work=$(mktemp -d /tmp/quillon-x-e2e.XXXXXX)
xvfb_pid= launcher_pid=
cleanup() {
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb 640x480x24

disc="$work/disc" win="$work/windows"
mkdir -p "$disc" && mkdir -m 700 "$win"
(cd "$disc" && "$make_disc" "$installer" --damage libs.q) || fail "make_disc"
(cd "$disc" && exec env QUILLON_WINDOWS_DIR="$win" timeout 60 "$launcher" 2>"$work/stderr") &
launcher_pid=$!

box=$(timeout 30 xdotool search --sync --class QuillonMessage | head -1)
check "message box shown as a window" test -n "$box"
check "the splash stays in view meanwhile" python3 "$here/screenshot.py" "$work/screen.bmp"
check "the splash on its grid" python3 "$here/check_splash.py" "$work/screen.bmp" --find
check "the box is the launcher's" test "$(xdotool getwindowname "$box")" = quillon
xdotool key --window "$box" Return 2>/dev/null  # the key's release finds the box gone
check "the launcher ends once the box is answered" wait_for bash -c "! kill -0 $launcher_pid 2>/dev/null"
wait "$launcher_pid" 2>/dev/null
launcher_pid=
check "nothing written to the terminal instead" test ! -s "$work/stderr"
check "install.exe (unpacked, not started) deleted" absent "$win/install.exe"
finish
