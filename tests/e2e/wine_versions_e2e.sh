#!/usr/bin/env bash
# wine_versions_e2e.sh — the version gate under the Windows versions Wine can report in a 32-bit
# prefix: NT 3.51, NT 4.0 and Windows 95 are all accepted (the launcher unpacks and starts the
# installer, which notes the version word it sees). Older NT versions exist nowhere in Wine; the
# refused side is shown natively and by the unit tests through the settable version word.
#
#   wine_versions_e2e.sh WINE_RUN PREFIX LAUNCHER MAKE_DISC INSTALLER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
wine_run=$1 prefix=$2 launcher=$3 make_disc=$4 installer=$5

start_wine_session quillon-wine-versions

mkdir -p "$work/disc"
(cd "$work/disc" && wine "$make_disc" "$(zpath "$installer")") || fail "make_disc"
# version name, the word's low half with bit 31 (the family bit) as GetVersion reports it
for case in "nt351 0x00003303" "nt40 0x00000004" "win95 0x80000004"; do
  set -- $case
  wine winecfg -v "$1" >/dev/null 2>&1 || fail "$1: winecfg"
  log="$work/$1.log"
  (cd "$work/disc" && QUILLON_INSTALLER_LOG="$(zpath "$log")" wine "$launcher" >/dev/null 2>&1)
  word=$(tr -d '\r' <"$log" 2>/dev/null | sed -n 's/^version: //p')
  check "$1: accepted, the installer started" test -n "$word"
  check "$1: the system reports $2" test "$(printf '0x%08X' $((word & 0x8000FFFF)))" = "$2"
  check "$1: targets deleted afterwards" absent "$windows/install.exe"
done
finish
