#!/usr/bin/env bash
# native_e2e.sh — the launcher's whole life on this system, without a display: a disc made by
# make_disc, the launcher started in it, and what it leaves, shows and starts.
#
#   native_e2e.sh LAUNCHER LAUNCHER_DISK1 MAKE_DISC INSTALLER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
launcher=$1 launcher_disk1=$2 make_disc=$3 installer=$4

work=$(mktemp -d /tmp/quillon-e2e.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
[[ -n ${KEEP_E2E:-} ]] && trap - EXIT
unset DISPLAY

# new_case NAME [make_disc options...]: a fresh disc in $disc and a fresh private Windows directory.
new_case() {
  local name=$1; shift
  echo "== $name"
  case_name=$name
  disc="$work/$name/disc"
  win="$work/$name/windows"
  mkdir -p "$disc" && mkdir -m 700 "$win"
  (cd "$disc" && "$make_disc" "$installer" "$@") || fail "$name: make_disc"
  log="$work/$name/installer.log"
  err="$work/$name/stderr"
}
# run_launcher [program]: in the background, started in the disc; $launcher_pid.
run_launcher() {
  (cd "$disc" && exec env QUILLON_WINDOWS_DIR="$win" QUILLON_INSTALLER_LOG="$log" \
     QUILLON_CANVAS_DUMP="$work/splash.bmp" timeout 60 "${1:-$launcher}" >"$work/stdout" 2>"$err") &
  launcher_pid=$!
  pids+=("$launcher_pid")
}
stderr_has() { grep -qF -- "$1" "$err"; }
running() { kill -0 "$launcher_pid" 2>/dev/null; }

# -- a whole run: unpacking, the installer's start, the wait while it and its child hold files
new_case success
QUILLON_INSTALLER_HOLD_MS=3000 QUILLON_INSTALLER_CHILD_HOLD_MS=9000 run_launcher
check "installer started with the source directory" wait_for grep -qxF "argument: $disc" "$log"
check "install.exe carries its stored time" mtime_is "$win/install.exe" "$INSTALL_TIME"
check "places.dat carries its stored time" mtime_is "$win/places.dat" "$PLACES_TIME"
check "langlib.dll carries its stored time" mtime_is "$win/langlib.dll" "$LANGLIB_TIME"
sleep 4  # the installer has ended; the program it started still runs install.exe and holds langlib.dll
check "install.exe kept while a program the installer started runs it" present "$win/install.exe"
check "langlib.dll kept while that program holds it" present "$win/langlib.dll"
check "the targets after it wait their turn" present "$win/places.dat"
check "the launcher still waits" running
wait "$launcher_pid"
check "the launcher ends by itself" test $? -eq 0
for f in install.exe RunLib.DLL places.dat langlib.dll; do check "$f deleted" absent "$win/$f"; done
check "files beside the targets stay" present "$win/readme.txt"
check "stored directories are not kept" present "$win/setup.dat"
check "no message" test ! -s "$err"
check "the splash on its grid" python3 "$here/check_splash.py" "$work/splash.bmp"

# -- a damaged archive: message 500, no installer, the targets unpacked so far deleted
new_case damaged --damage libs.q
printf 'mine' >"$win/RunLib.DLL"
run_launcher; wait "$launcher_pid"; status=$?
check "message 500" stderr_has "Imposible descompactar los ficheros "
check "the damaged archive named with its reason" stderr_has "quillon: $disc/libs.q: "
check "a failed unpacking ends with status 1" test "$status" -eq 1
check "installer not started" absent "$log"
check "install.exe (unpacked, not started) deleted" absent "$win/install.exe"
check "rows after the failed one not attempted" absent "$win/places.dat"
check "the file the damaged entry would have replaced is kept" grep -qx mine "$win/RunLib.DLL"

# -- a missing archive, and a file of a target's name that this run did not write
new_case missing --omit tables.q
printf 'kept' >"$win/places.dat"
run_launcher; wait "$launcher_pid"; status=$?
check "message 500 for the missing archive" stderr_has "Imposible descompactar"
check "the missing archive named" stderr_has "quillon: $disc/tables.q: cannot open volume"
check "and the status is 1" test "$status" -eq 1
check "a file this run did not write is left as it was" grep -qx kept "$win/places.dat"

# -- the version gate, refused through the settable version word (NT 3.50)
new_case refused
QUILLON_VERSION_WORD=0x03283203 run_launcher; wait "$launcher_pid"; status=$?
check "message 503" stderr_has "Tandeo 95 requiere Windows NT versión 3.51 o superior."
check "a refused version ends with status 3" test "$status" -eq 3
check "nothing unpacked" test -z "$(ls -A "$win")"
check "installer not started" absent "$log"

# -- a Windows directory whose parent others may write to: it could be swapped, so it is refused
new_case shared-parent
chmod 777 "$work/shared-parent"
run_launcher; wait "$launcher_pid"; status=$?
check "message 500" stderr_has "Imposible descompactar"
check "the directory named with the reason" stderr_has "quillon: Windows directory: $win: $work/shared-parent is writable by others"
check "status 1" test "$status" -eq 1
check "nothing unpacked into it" test -z "$(ls -A "$win")"

# -- missing Windows directories below a link in a directory others may write to: nothing is made
#    through the link, nor below the directory that failed its check
new_case made-through-link
mkdir -m 777 "$work/made-through-link/o777" "$work/made-through-link/mdtarget"
chmod 777 "$work/made-through-link/o777"
ln -s "$work/made-through-link/mdtarget" "$work/made-through-link/o777/lnk"
win="$work/made-through-link/o777/lnk/newwin/deeper"
run_launcher; wait "$launcher_pid"; status=$?
check "status 1" test "$status" -eq 1
check "nothing made where the link leads" test -z "$(ls -A "$work/made-through-link/mdtarget")"
win="$work/made-through-link/o777/newwin"
run_launcher; wait "$launcher_pid"; status=$?
check "status 1 below the shared directory" test "$status" -eq 1
check "nothing made below it" absent "$win"

# -- the installer stored as INSTALL.EXE beside an install.exe that was there: the stored one runs
new_case upper-case --installer-name INSTALL.EXE
printf '#!/bin/sh\necho "argument: not ours" >"%s"\n' "$log" >"$win/install.exe"; chmod 700 "$win/install.exe"
run_launcher; wait "$launcher_pid"; status=$?
check "the run succeeds" test "$status" -eq 0
check "the unpacked INSTALL.EXE ran" grep -qxF "argument: $disc" "$log"
check "the install.exe that was there did not" grep -q "program: .*INSTALL.EXE" "$log"
check "it is left as it was" present "$win/install.exe"

# -- a link where a target will go: replaced by the unpacked file, what it pointed at untouched
new_case links
printf 'precious' >"$work/links/victim"
for f in install.exe RunLib.DLL places.dat langlib.dll; do ln -s "$work/links/victim" "$win/$f"; done
run_launcher; wait "$launcher_pid"; status=$?
check "the run succeeds" test "$status" -eq 0
check "the installer that was unpacked ran" grep -qxF "argument: $disc" "$log"
check "what the links pointed at is whole" grep -qx precious "$work/links/victim"
check "and was not made executable" test ! -x "$work/links/victim"
for f in install.exe RunLib.DLL places.dat langlib.dll; do check "$f gone, link and all" absent "$win/$f"; done

# -- the installer stored below a directory (a "/" is no separator of the file-name part, nor is a
#    "\" behind a space), beside an install.exe and a hard link to an outside file that were there:
#    neither is started, deleted, truncated or made executable
for stored in 'sub/install.exe' 'a b\install.exe'; do
  new_case "stored-below-${stored%%[/\\]*}" --installer-name "$stored"
  printf 'important' >"$work/$case_name.important"; chmod 644 "$work/$case_name.important"
  if [[ $stored == sub/* ]]; then
    printf '#!/bin/sh\necho "argument: not ours" >"%s"\n' "$log" >"$win/install.exe"; chmod 700 "$win/install.exe"
    ln "$work/$case_name.important" "$win/places.dat"
  else
    ln "$work/$case_name.important" "$win/install.exe"
  fi
  run_launcher; wait "$launcher_pid"; status=$?
  check "$stored: the run ends with message 501's status" test "$status" -eq 2
  check "$stored: said why" stderr_has "install.exe: not unpacked by this run"
  check "$stored: no install.exe that was there ran" absent "$log"
  [[ $stored == sub/* ]] && check "$stored: and it is left as it was" grep -q "not ours" "$win/install.exe"
  check "$stored: the hard-linked file keeps its bytes" grep -qx important "$work/$case_name.important"
  check "$stored: and its mode" test "$(stat -c %a "$work/$case_name.important")" = 644
  [[ $stored != sub/* ]] && check "$stored: and its name in the Windows directory" present "$win/install.exe"
done

# -- a hard link at a target's name: the entry replaces the name, the file it shared is untouched
new_case hard-links
printf 'important' >"$work/hard-links/important.txt"; chmod 644 "$work/hard-links/important.txt"
for f in install.exe places.dat; do ln "$work/hard-links/important.txt" "$win/$f"; done
run_launcher; wait "$launcher_pid"; status=$?
check "the run succeeds" test "$status" -eq 0
check "the unpacked installer ran" grep -qxF "argument: $disc" "$log"
check "the outside file keeps its bytes" grep -qx important "$work/hard-links/important.txt"
check "and its mode" test "$(stat -c %a "$work/hard-links/important.txt")" = 644
for f in install.exe places.dat; do check "$f (the one written) deleted" absent "$win/$f"; done

# -- install.exe swapped for another program after it was written: the file written is started,
#    and the one swapped in is neither started nor deleted
new_case swapped --big 12
printf '#!/bin/sh\necho "argument: swapped" >"%s"\n' "$log" >"$work/swapped/other"; chmod 700 "$work/swapped/other"
( for ((i = 0; i < 6000; i++)); do [[ -e $win/install.exe ]] && break; sleep 0.005; done
  mv "$work/swapped/other" "$win/install.exe" ) &
swapper=$!
run_launcher; wait "$launcher_pid"; status=$?
wait "$swapper"
check "the swap happened while the launcher ran" absent "$work/swapped/other"
check "the run succeeds" test "$status" -eq 0
check "the installer written ran" grep -qxF "argument: $disc" "$log"
check "the program swapped in is left" present "$win/install.exe"

# -- terminal controls in a stored name reach standard error escaped; every failure says why
new_case escapes --installer-name $'\e]0;PWNED\a\e[2J'"$(printf 'n%.0s' {1..140})"
run_launcher; wait "$launcher_pid"
check "the name's failure is told" stderr_has "failed"
check "no escape character reaches standard error" bash -c '! grep -q $'"'"'[\x01-\x08\x0b-\x1f\x7f]'"'"' "$1"' _ "$err"
check "the controls are shown escaped" stderr_has '\x1b]0;PWNED\x07'
new_case not-a-program
printf 'plain text, no program' >"$work/not-a-program/text"
(cd "$disc" && rm -f setup.q && "$make_disc" "$work/not-a-program/text" >/dev/null) || fail "not-a-program: make_disc"
run_launcher; wait "$launcher_pid"; status=$?
check "an installer that cannot run ends with status 2" test "$status" -eq 2
check "the system's reason is given" stderr_has "install.exe: cannot be started: Exec format error"
new_case no-volume --omit tables.q
run_launcher; wait "$launcher_pid"
check "a missing archive's reason is given" stderr_has "tables.q: No such file or directory"

# -- the archives in Disk1, setup.q in volumes, a source directory with a space, string 1000 "1"
new_case disk1 --disk1 --volume-size 8000
check "setup.q in several volumes" present "$disc/Disk1/setup.002"
mv "$disc" "$work/disk1/the disc"; disc="$work/disk1/the disc"
run_launcher "$launcher_disk1"
check "installer started with the directory, space and all" wait_for grep -qxF "argument: $disc" "$log"
wait "$launcher_pid"
check "no message" test ! -s "$err"
check "everything unpacked, the targets deleted" test -e "$win/readme.txt" -a ! -e "$win/install.exe"

finish
