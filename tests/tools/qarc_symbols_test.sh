#!/usr/bin/env bash
# qarc_symbols_test.sh — qarc reads through the library's public reader only: its binary holds the
# C reader (quillon_read_entry) and none of the launcher's compatibility class (CArchiveReader).
#
#   qarc_symbols_test.sh NM QARC
set -u
nm_tool=$1 qarc=$2
symbols=$("$nm_tool" -C "$qarc") || { echo "FAIL: $nm_tool could not read $qarc"; exit 1; }
# Without the C reader's symbols the check below would pass on a stripped binary.
grep -q 'quillon_read_entry' <<<"$symbols" || { echo "FAIL: no quillon_read_entry in $qarc (stripped?)"; exit 1; }
if grep 'CArchiveReader' <<<"$symbols"; then
    echo "FAIL: $qarc holds the compatibility reader (the symbols above)"
    exit 1
fi
echo "ok: $qarc reads through the C reader only"
