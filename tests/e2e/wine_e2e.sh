#!/usr/bin/env bash
# wine_e2e.sh — the Windows build's whole life under Wine on a virtual X display: the splash as it
# shows (screenshot and pixel checks), the unpacked files and their times, the installer's command
# line, the deletion once the installer and its child let go, and message 500 answered as a user
# would, with xdotool. Every Wine call has a time limit and the prefix's server is ended at exit.
#
#   wine_e2e.sh WINE_RUN PREFIX LAUNCHER LAUNCHER_DISK1 MAKE_DISC INSTALLER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
wine_run=$1 prefix=$2 launcher=$3 launcher_disk1=$4 make_disc=$5 installer=$6

export LANG=en_US.UTF-8
start_wine_session quillon-wine-e2e

# The first screenshot can come while the paint is still on its way to the screen (a loaded
# machine): look again for a few seconds before calling the layout wrong.
splash_on_grid() {
  local i
  for ((i = 0; i < 20; i++)); do
    python3 "$here/check_splash.py" "$work/splash.bmp" --find >/dev/null 2>&1 && return 0
    sleep 0.5
    python3 "$here/screenshot.py" "$work/splash.bmp" || return 1
  done
  python3 "$here/check_splash.py" "$work/splash.bmp" --find  # tells what is wrong
}

new_case() {
  local name=$1; shift
  echo "== $name"
  disc="$work/$name/disc"
  mkdir -p "$disc"
  (cd "$disc" && wine "$make_disc" "$(zpath "$installer")" "$@") || fail "$name: make_disc"
  log="$work/$name/installer.log"
  rm -f "$windows"/{install.exe,RunLib.DLL,langlib.dll,places.dat,readme.txt,setup.dat,manual.txt}
}
run_launcher() {
  (cd "$disc" && QUILLON_INSTALLER_LOG="$(zpath "$log")" wine "${1:-$launcher}" >/dev/null 2>&1) &
  launcher_pid=$!
}
running() { kill -0 "$launcher_pid" 2>/dev/null; }

# -- a whole run, with the splash on the screen while setup.q unpacks
new_case success --big
QUILLON_INSTALLER_HOLD_MS=4000 QUILLON_INSTALLER_CHILD_HOLD_MS=12000 run_launcher
check "the splash shows" python3 "$here/screenshot.py" --wait-white "$work/splash.bmp" 60
check "the splash on its grid" splash_on_grid
check "installer started with the source directory" wait_for log_has "argument: $(zpath "$disc")"
check "installer is the unpacked one" log_has 'program: C:\windows\install.exe'
check "install.exe carries its stored time" mtime_is "$windows/install.exe" "$INSTALL_TIME"
check "RunLib.DLL carries its stored time" mtime_is "$windows/RunLib.DLL" "$RUNLIB_TIME"
check "places.dat carries its stored time" mtime_is "$windows/places.dat" "$PLACES_TIME"
sleep 5  # the installer has ended; the program it started still runs install.exe and holds langlib.dll
check "install.exe kept while a program the installer started runs it" present "$windows/install.exe"
check "langlib.dll kept while that program holds it" present "$windows/langlib.dll"
check "the targets after it wait their turn" present "$windows/places.dat"
check "the launcher still waits" running
wait "$launcher_pid"
check "the launcher ends by itself" test $? -eq 0
check "langlib.dll deleted at last" absent "$windows/langlib.dll"
check "files beside the targets stay" test -e "$windows/readme.txt" -a -e "$windows/setup.dat"

# -- a damaged archive: message 500 in a box, answered with the keyboard
for broken in "damage libs.q" "omit tables.q"; do
  new_case "${broken// /-}" --$broken
  # A file of the name that the damaged entry would take: only a verified entry may replace it.
  [[ $broken == damage* ]] && printf 'mine' >"$windows/RunLib.DLL"
  run_launcher
  check "$broken: a message box opens and is answered" answer_box "$work/box.bmp"
  wait_for bash -c "! kill -0 $launcher_pid 2>/dev/null"
  check "$broken: the launcher ends once the box is closed" bash -c "! kill -0 $launcher_pid 2>/dev/null"
  wait "$launcher_pid" 2>/dev/null; status=$?
  check "$broken: the launcher ends with status 1" test "$status" -eq 1
  check "$broken: installer not started" absent "$log"
  [[ $broken == damage* ]] && check "$broken: the file that was there is kept" grep -qx mine "$windows/RunLib.DLL"
  check "$broken: install.exe (unpacked, not started) deleted" absent "$windows/install.exe"
done

# -- the installer stored below a directory ("/" is no separator of the file-name part, nor is a "\"
# behind a space) beside an install.exe that was there: that one is not started, nor deleted
for stored in 'sub/install.exe' 'a b\install.exe'; do
  new_case "stored-below-${stored%%[/\\ ]*}" --installer-name "$stored"
  rm -rf "$windows/sub" "$windows/a b"
  cp "$installer" "$windows/install.exe"
  run_launcher
  check "$stored: message 501 in a box" answer_box "$work/box.bmp"
  wait_for bash -c "! kill -0 $launcher_pid 2>/dev/null"
  wait "$launcher_pid" 2>/dev/null; status=$?
  check "$stored: the launcher ends with status 2" test "$status" -eq 2
  check "$stored: the install.exe that was there did not run" absent "$log"
  check "$stored: and is left as it was" cmp -s "$installer" "$windows/install.exe"
done

# -- the archives in Disk1 with setup.q in volumes (a launcher whose string 1000 is "1"), on a disc
# whose directory has a space in it: the installer gets it unquoted
new_case disk1 --disk1 --volume-size 200000
check "setup.q in several volumes" present "$disc/Disk1/setup.002"
mv "$disc" "$work/disk1/the disc" && disc="$work/disk1/the disc"
run_launcher "$launcher_disk1"
check "installer started" wait_for log_has "argument: $(zpath "$disc")"
wait "$launcher_pid"
check "unpacked from Disk1, targets deleted" test -e "$windows/readme.txt" -a ! -e "$windows/install.exe"

finish
