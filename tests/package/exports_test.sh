#!/usr/bin/env bash
# The installed shared library exports its interface and nothing else: the quillon_* functions (every
# one the installed C headers declare), the quillon:: classes and functions, and the reader
# interface of the launcher (CArchiveReader, ArchiveStatusText, pCurrentReader, the hooks). Never a
# Win32 stand-in, the fault seam or the C++ runtime's template copies. It carries its SONAME, and
# the static library is installed beside it.
# Built without the test hooks, the library holds no fault seam and no step exposed for tests at all.
#   exports_test.sh BUILD_DIR TEST_HOOKS(ON|OFF)
set -euo pipefail
build=$1 hooks=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "exports_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
shared=$(find "$work/prefix" -name 'libquillon.so.1' | head -n 1)
[ -n "$shared" ] || fail "no libquillon.so.1 installed"
libdir=$(dirname "$shared")
[ -f "$libdir/libquillon.a" ] || fail "no libquillon.a beside libquillon.so.1"
soname=$(readelf -d "$shared" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = libquillon.so.1 ] || fail "SONAME is '$soname'"

nm -D --defined-only "$shared" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sed 's/@@*QUILLON_1$//' \
    | sort -u >"$work/mangled"
c++filt <"$work/mangled" >"$work/names"
allowed='^(quillon_[a-z0-9_]+|pCurrentReader|pfnArchive(Error|Status|Progress)|QUILLON_1|ArchiveStatusText\(.*|CArchiveReader::.*|quillon::.*|(typeinfo|typeinfo name|vtable) for (CArchiveReader|quillon::.*))$'
if grep -Ev "$allowed" "$work/names" >"$work/extra"; then
    echo "exports_test: exported beyond the interface:" >&2
    cat "$work/extra" >&2
    exit 1
fi

# Everything the interface promises is there.
expected=(pCurrentReader pfnArchiveError pfnArchiveStatus pfnArchiveProgress 'ArchiveStatusText(int)'
          'CArchiveReader::Open(char const*)' 'quillon::ExtractedPart(char const*, bool)')
for header in "$work/prefix/include"/*.h; do
    # Function declarations: "name(" after a return type, at the start of a declaration line.
    while read -r name; do expected+=("$name"); done < <(grep -oE '^[A-Za-z_].*[ *](quillon_[a-z0-9_]+)\(' "$header" \
        | grep -v typedef | grep -oE 'quillon_[a-z0-9_]+\($' | tr -d '(' || true)
done
for name in "${expected[@]}"; do
    grep -qxF "$name" "$work/names" || fail "not exported: $name"
done
if [ "$hooks" != ON ]; then
    if nm -C "$shared" | grep -E 'fault::|Narrow\(|Target\(DecoderContext' >"$work/seams"; then
        echo "exports_test: a build without test hooks holds the test seams:" >&2
        cat "$work/seams" >&2
        exit 1
    fi
fi
echo "exports_test: ok ($(wc -l <"$work/names") names)"
