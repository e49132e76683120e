#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds examples/extract against it (CMake package, then
# pkg-config) and extracts archives with it from a current directory other than "/", the archive and
# the destination given as absolute POSIX paths and as relative paths with "/".
#   package_test.sh BUILD_DIR SOURCE_DIR QARC CXX
set -euo pipefail
build=$1 source=$2 qarc=$3 cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S "$source/examples/extract" -B "$work/example" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "configuring the example against the package failed"
cmake --build "$work/example" >/dev/null || fail "building the example against the package failed"
example=$work/example/quillon_extract

# pkg-config of the prefix links the same program.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
# shellcheck disable=SC2046  # the flags are words
"$cxx" -std=c++17 -o "$work/example-pc" "$source/examples/extract/extract.cpp" $(pkg-config --cflags --libs quillon) \
    || fail "building the example with pkg-config failed"

# A two-volume set in a directory whose name has a dot, and a name beyond ASCII in the destination.
mkdir -p "$work/in" "$work/v.d" "$work/cwd"
head -c 70000 /dev/urandom >"$work/in/random.bin"
seq 1 20000 >"$work/in/numbers.txt"
(cd "$work/in" && "$qarc" create -q --volume-size 40000 "$work/v.d/multi.q" random.bin numbers.txt)
[ -f "$work/v.d/multi.002" ] || fail "the test archive has one volume only"

check() {  # check PROGRAM ARCHIVE DEST DEST_AS_SEEN_FROM_HERE
    rm -rf "$4" && mkdir -p "$4"
    (cd "$work/cwd" && "$1" "$2" "$3" >/dev/null) || fail "$1 $2 $3 failed"
    for f in random.bin numbers.txt; do
        cmp -s "$work/in/$f" "$4/$f" || fail "$1 $2 $3: $f differs (Extract)"
        cmp -s "$work/in/$f" "$4/$f.sink" || fail "$1 $2 $3: $f differs (sink)"
    done
}
for program in "$example" "$work/example-pc"; do
    check "$program" "$work/v.d/multi.q" "$work/out josé" "$work/out josé"
    check "$program" "../v.d/multi.q" "../out/rel" "$work/out/rel"
done
echo "package_test: ok"
