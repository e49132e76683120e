#!/usr/bin/env bash
# demo_keep_test.sh — the demo with --keep DIR: the disc stays in DIR, the demo says where, and a DIR
# that holds anything else is refused before any work.
#
#   demo_keep_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$(env -u DISPLAY bash "$source_dir/demo/run_demo.sh" --keep "$work/disc" "$build_dir" 2>&1) || fail "demo: $out"
for file in setup.q libs.q tables.q; do [[ -f $work/disc/$file ]] || fail "$file not kept"; done
grep -qF "The demo disc is kept in $work/disc." <<< "$out" || fail "the demo does not say where the disc is: $out"

# A second run into the same directory would mix two discs.
before=$(ls -l "$work/disc")
out=$(env -u DISPLAY bash "$source_dir/demo/run_demo.sh" --keep "$work/disc" "$build_dir" 2>&1) && fail "a full DIR was taken"
grep -qF "is not an empty directory" <<< "$out" || fail "no reason given: $out"
[[ $(ls -l "$work/disc") == "$before" ]] || fail "the kept disc changed"

# Without --keep nothing stays, and the demo says how to keep it.
out=$(env -u DISPLAY TMPDIR="$work" bash "$source_dir/demo/run_demo.sh" "$build_dir" 2>&1) || fail "demo: $out"
grep -qF -- "--keep DIR keeps it" <<< "$out" || fail "no word of --keep: $out"
[[ -z $(ls -A "$work" | grep -v '^disc$') ]] || fail "the temporary disc stayed: $(ls "$work")"
echo "the demo keeps its disc when asked"
