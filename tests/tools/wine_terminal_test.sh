#!/usr/bin/env bash
# wine_terminal_test.sh — qarc.exe under Wine in a terminal (a pseudo-terminal made by script):
# the missing-volume prompt and the progress bar appear, and names beyond ASCII print as they are.
#
#   wine_terminal_test.sh RUN_WORDS... -- QARC_EXE
# RUN_WORDS start a program of the build (the Wine wrapper with its prefix).
set -u
run=()
while [[ $# -gt 0 && $1 != -- ]]; do run+=("$1"); shift; done
shift
qarc=$1
command -v script > /dev/null || { echo "script (util-linux) is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
export LANG=C.UTF-8

# What the terminal showed, without the console's cursor movements.
on_terminal() {
  local line
  printf -v line '%q ' "${run[@]}" "$qarc" "$@"
  timeout 120 script -qec "$line" /dev/null < /dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r'
}

head -c 3000000 /dev/urandom > noise.bin
"${run[@]}" "$qarc" create -q --parser greedy --volume-size 1.44m set.q noise.bin || fail "create"
mkdir 'dé' && "${run[@]}" "$qarc" create -q 'dé/é.q' noise.bin > /dev/null || fail "create é"
mv set.002 set.002.away
shown=$(on_terminal test set.q)
grep -q "Insert the disc with set.002" <<< "${shown//$'\n'/ }" || grep -q "Insertthediscwithset.002" <<< "${shown//[[:space:]]/}" ||
  fail "no prompt for the missing volume: $shown"
grep -q "testing" <<< "$shown" || fail "no progress bar: $shown"
shown=$(on_terminal list 'dé/é.q')
grep -qF 'dé/é.q' <<< "$shown" || fail "the archive's name is garbled: $(head -2 <<< "$shown" | od -c | head -4)"
echo "prompt, progress and names beyond ASCII on a terminal under Wine"
