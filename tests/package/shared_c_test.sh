#!/usr/bin/env bash
# The C writer example, linked to the shared library of this build (quillon.dll beside it on Windows),
# writes a set of volumes that qarc then tests.
#   shared_c_test.sh WRITER QARC [EMULATOR...]
set -euo pipefail
writer=$1 qarc=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/shared_c.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "shared_c_test: $*" >&2; exit 1; }
cd "$work"
seq 1 30000 >numbers.txt
head -c 20000 /dev/urandom >random.bin
"$@" "$writer" set.q 20000 numbers.txt random.bin >/dev/null || fail "the writer failed"
[ -f set.002 ] || fail "one volume only"
"$@" "$qarc" test -q set.q || fail "qarc test of the written set failed"
echo "shared_c_test: ok"
