#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds examples/read_c (C, not C++) against its shared
# library, with the CMake package and with pkg-config, and as a C-only CMake project against the
# static reader. Each build then reads a two-volume archive in a directory whose
# name has a dot and letters beyond ASCII into memory, and extracts it into a destination that holds
# a link to a directory outside and an older file whose entry fails its digest: every byte right,
# nothing written outside, the old file intact, the statuses as quillon.h documents them.
#   c_reader_example_test.sh BUILD_DIR SOURCE_DIR QARC CC
set -euo pipefail
build=$1 source=$2 qarc=$3 cc=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "c_reader_example_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pcfile=$(find "$prefix" -name quillon.pc | head -n 1)
[ -n "$pcfile" ] || fail "no quillon.pc installed"
PKG_CONFIG_PATH=$(dirname "$pcfile")
export PKG_CONFIG_PATH
LD_LIBRARY_PATH=$(pkg-config --variable=libdir quillon)
export LD_LIBRARY_PATH

cmake -S "$source/examples/read_c" -B "$work/example" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "configuring the C example against the package failed"
cmake --build "$work/example" >/dev/null || fail "building the C example against the package failed"
# The same C-only project on the static Quillon::reader: the package brings the C++ runtime itself.
cmake -S "$source/examples/read_c" -B "$work/example-static" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" -DQUILLON_EXAMPLE_STATIC=ON >/dev/null \
    || fail "configuring the C example on the static reader failed"
cmake --build "$work/example-static" >"$work/static-build.log" 2>&1 \
    || { tail -n 20 "$work/static-build.log"; fail "linking the C example with Quillon::reader failed"; }
# ldd's output is taken whole before it is searched: under pipefail a grep -q that stops reading
# early can fail the pipe with ldd's SIGPIPE.
if grep -q libquillon <<<"$(ldd "$work/example-static/quillon_read")"; then fail "the static example uses libquillon.so"; fi
# pkg-config of the prefix links the same program, compiled as C99.
# shellcheck disable=SC2046  # the flags are words
"$cc" -std=c99 -pedantic-errors -Wall -Werror -o "$work/example-pc" "$source/examples/read_c/read.c" \
    $(pkg-config --cflags --libs quillon) || fail "building the C example with pkg-config failed"
for program in "$work/example/quillon_read" "$work/example-pc"; do
    grep -q "libquillon.so.1 => $LD_LIBRARY_PATH/" <<<"$(ldd "$program")" || fail "$program does not use the installed libquillon.so.1"
done

# The archive: three entries over two volumes; the digest stored for c.txt is made wrong afterwards
# (one hex digit of its extra string in the directory, which the checksum does not cover).
in=$work/in
mkdir -p "$in/sub"
head -c 60000 /dev/urandom >"$in/a.bin"
seq 1 9000 >"$in/sub/b.txt"
printf 'new contents of c\n' >"$in/c.txt"
dir="$work/v.d-ñandú/Ωμέγα.set"
mkdir -p "$dir"
(cd "$in" && "$qarc" create -q --volume-size 40000 "$dir/multi.q" a.bin sub/b.txt c.txt)
[ -f "$dir/multi.002" ] || fail "the test archive has one volume only"
python3 - "$dir/multi.q" <<'PY' || fail "could not damage the stored digest of c.txt"
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
name = data.find(b'c.txt')
at = data.find(b'sha256=', name)
assert name > 0 and at > name, 'no digest after c.txt'
digit = at + len('sha256=')
data[digit] = ord('1') if data[digit] != ord('1') else ord('2')
open(path, 'wb').write(data)
PY

for program in "$work/example/quillon_read" "$work/example-pc" "$work/example-static/quillon_read"; do
    rm -rf "$work/mem" "$work/dest" "$work/outside"
    mkdir -p "$work/mem" "$work/dest" "$work/outside"
    ln -s "$work/outside" "$work/dest/sub"
    printf 'old contents\n' >"$work/dest/c.txt"
    "$program" "$dir/multi.q" "$work/mem" "$work/dest" >"$work/out.txt" || { cat "$work/out.txt"; fail "$program failed"; }
    expected="read 0 0 a.bin 60000
read 1 0 sub/b.txt $(wc -c <"$in/sub/b.txt")
read 2 26 c.txt 18
extract 0 0 a.bin
extract 1 28 sub/b.txt
extract 2 26 c.txt"
    [ "$(tail -n +2 "$work/out.txt")" = "$expected" ] || { cat "$work/out.txt"; fail "$program: other statuses"; }
    cmp -s "$in/a.bin" "$work/mem/0" || fail "$program: a.bin read into memory differs"
    cmp -s "$in/sub/b.txt" "$work/mem/1" || fail "$program: sub/b.txt read into memory differs"
    [ ! -e "$work/mem/2" ] || fail "$program: the unverified c.txt was kept"
    cmp -s "$in/a.bin" "$work/dest/a.bin" || fail "$program: a.bin extracted differs"
    [ -z "$(ls -A "$work/outside")" ] || fail "$program: something was written through the link"
    [ "$(cat "$work/dest/c.txt")" = "old contents" ] || fail "$program: the old c.txt was replaced"
    [ "$(find "$work/dest" | sort | tr '\n' ' ')" = "$work/dest $work/dest/a.bin $work/dest/c.txt $work/dest/sub " ] \
        || fail "$program: other files in the destination: $(find "$work/dest")"
done
echo "c_reader_example_test: ok"
