#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds examples/extract against it (CMake package, then
# pkg-config) and extracts archives with it from a current directory other than "/", the archive and
# the destination given as absolute POSIX paths and as relative paths with "/". The C program
# examples/write, built as C against the shared library (CMake package and pkg-config), writes a set
# that the extract example reads back.
#   package_test.sh BUILD_DIR SOURCE_DIR QARC CXX CC
set -euo pipefail
build=$1 source=$2 qarc=$3 cxx=$4 cc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S "$source/examples/extract" -B "$work/example" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "configuring the example against the package failed"
cmake --build "$work/example" >/dev/null || fail "building the example against the package failed"
example=$work/example/quillon_extract

# pkg-config of the prefix links the same program, with the shared library.
pcfile=$(find "$prefix" -name quillon.pc | head -n 1)
PKG_CONFIG_PATH=$(dirname "$pcfile")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir quillon)
[ -e "$libdir/libquillon.so.1" ] || fail "quillon.pc's libdir ($libdir) has no libquillon.so.1"
[ -f "$(pkg-config --variable=includedir quillon)/quillon_writer.h" ] || fail "quillon.pc's includedir has no quillon_writer.h"
# Clean paths: the prefix as installed, never ".../lib/pkgconfig/../../include".
for flags in "$(pkg-config --cflags quillon)" "$(pkg-config --libs quillon)"; do
    case $flags in *..*|*//*) fail "quillon.pc gives unnormalised paths: $flags" ;; esac
done
cflags=$(pkg-config --cflags quillon)
[ "${cflags% }" = "-I$prefix/include" ] || fail "pkg-config --cflags gives '$cflags', not the prefix's include folder"
grep -q -- -pthread <<<"$(pkg-config --static --libs quillon)" || fail "quillon.pc: no -pthread for a static link"
LD_LIBRARY_PATH=$libdir
export LD_LIBRARY_PATH
# shellcheck disable=SC2046  # the flags are words
"$cxx" -std=c++17 -o "$work/example-pc" "$source/examples/extract/extract.cpp" $(pkg-config --cflags --libs quillon) \
    || fail "building the example with pkg-config failed"

# The C writer example, built as C against the shared library both ways.
cmake -S "$source/examples/write" -B "$work/write" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "configuring the C example against the package failed"
cmake --build "$work/write" >/dev/null || fail "building the C example against the package failed"
# The C-only project on the static Quillon::writer, which brings the C++ runtime and threads itself.
cmake -S "$source/examples/write" -B "$work/write-static-cmake" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" -DQUILLON_EXAMPLE_STATIC=ON >/dev/null \
    || fail "configuring the C example on the static writer failed"
cmake --build "$work/write-static-cmake" >"$work/static-build.log" 2>&1 \
    || { tail -n 20 "$work/static-build.log"; fail "linking the C example with Quillon::writer failed"; }
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Werror -o "$work/write-pc" "$source/examples/write/write.c" $(pkg-config --cflags --libs quillon) \
    || fail "building the C example with pkg-config failed"
for writer in "$work/write/quillon_write" "$work/write-pc"; do
    # ldd's whole output first: with pipefail, grep -q leaving early would fail the pipe.
    linked=$(ldd "$writer")
    grep -qF "libquillon.so.1 => $libdir/" <<<"$linked" || fail "$writer does not use the installed libquillon.so.1"
done
# And statically: libquillon.a with what pkg-config --static adds for it.
# shellcheck disable=SC2046
"$cc" -std=c99 -o "$work/write-static" "$source/examples/write/write.c" $(pkg-config --cflags quillon) \
    $(pkg-config --static --libs quillon | sed 's/-lquillon\b/-Wl,-Bstatic -lquillon -Wl,-Bdynamic/') \
    || fail "linking the C example with libquillon.a failed"
for writer in "$work/write-static" "$work/write-static-cmake/quillon_write"; do
    linked=$(ldd "$writer")
    if grep -q libquillon <<<"$linked"; then fail "$writer: the static link still uses libquillon.so"; fi
done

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
# A set written by the C programs reads back through the extract example.
for writer in "$work/write/quillon_write" "$work/write-pc" "$work/write-static" "$work/write-static-cmake/quillon_write"; do
    rm -rf "$work/w.d" "$work/w-out" && mkdir -p "$work/w.d" "$work/w-out"
    (cd "$work/in" && "$writer" "$work/w.d/c.q" 30000 random.bin numbers.txt >/dev/null) || fail "$writer failed"
    [ -f "$work/w.d/c.002" ] || fail "$writer wrote one volume only"
    (cd "$work/cwd" && "$example" "$work/w.d/c.q" "$work/w-out" >/dev/null) || fail "reading $writer's set failed"
    for f in random.bin numbers.txt; do
        cmp -s "$work/in/$f" "$work/w-out/$f" || fail "$writer: $f differs"
    done
done
echo "package_test: ok"
