# e2e_lib.sh — what the end-to-end scripts share: checks that count failures, DOS times, the
# expected contents of a disc made by make_disc, and the Wine scripts' start and end. Sourced, not
# run.

e2e_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  if ((failures)); then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}

# Seconds since 1970 of a date and time taken as universal time, as the unpacked files carry them.
utc() { date -u -d "$1" +%s; }
mtime_is() { [[ $(stat -c %Y "$1" 2>/dev/null) == "$2" ]]; }
absent() { [[ ! -e $1 ]]; }
present() { [[ -e $1 ]]; }

# The DOS times make_disc stores.
INSTALL_TIME=$(utc "1995-06-01 12:00:00")
RUNLIB_TIME=$(utc "1995-08-24 13:30:10")
PLACES_TIME=$(utc "1996-01-15 17:45:58")
LANGLIB_TIME=$(utc "1995-08-24 13:31:00")

# wait_for CONDITION-COMMAND... : polls for up to 20 s.
wait_for() { wait_seconds 20 "$@"; }
# wait_seconds SECONDS CONDITION-COMMAND... : polls every 0.1 s for up to SECONDS.
wait_seconds() {
  local i polls=$(($1 * 10))
  shift
  for ((i = 0; i < polls; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_xvfb GEOMETRY: a private X server for this script (in $work); sets xvfb_pid and DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  wait_for test -s "$work/display" || { echo "no Xvfb" >&2; exit 1; }
  export DISPLAY=:$(cat "$work/display")
}

# The Wine side, for scripts that set wine_run and prefix: make the prefix (sets windows), run a
# program in it, name a file by its Wine path, and end everything the prefix started.
use_wine_prefix() {
  timeout 180 "$wine_run" --prefix "$prefix" --init || { echo "no Wine prefix" >&2; exit 1; }
  windows="$prefix/drive_c/windows"
}
wine() { timeout 90 "$wine_run" --prefix "$prefix" "$@"; }
zpath() { local p=${1//\//\\}; echo "Z:$p"; }
stop_wine() {
  "$wine_run" --prefix "$prefix" --stop >/dev/null 2>&1
  WINEPREFIX=$prefix timeout 10 wineserver -k >/dev/null 2>&1
}

# start_wine_session NAME: how every script under Wine begins: a work folder /tmp/NAME.XXXXXX in
# $work, a private X display (Wine needs one to make the launcher's windows) and the prefix made;
# at exit the prefix's programs and the display are ended and the work folder removed.
start_wine_session() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  xvfb_pid=
  trap end_wine_session EXIT
  start_xvfb 400x300x24
  use_wine_prefix
}
end_wine_session() {
  stop_wine
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# Whether the installer's log (at $log) has the line; the installer writes CR LF.
log_has() { [[ -f $log ]] && grep -qxF -- "$1" <<<"$(tr -d '\r' <"$log")"; }

# answer_box [SCREENSHOT]: waits for the launcher's message box and presses Return in it, first
# saving the screen to SCREENSHOT when one is named.
answer_box() {
  local id
  id=$(timeout 60 xdotool search --sync --onlyvisible --name '^QUILLON$' | head -1) || return 1
  [[ -n $id ]] || return 1
  [[ -n ${1:-} ]] && python3 "$e2e_lib_dir/screenshot.py" "$1"
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
}
