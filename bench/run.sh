#!/usr/bin/env bash
# The benchmark in one command: builds build-bench (Release, -O2), builds the corpus (bench/corpus.sh)
# when it is missing, and runs qbench,
# which compresses every corpus file with our encoder, gzip -9, bzip2 -9, xz -6 and zstd -19, times
# every decoder on every file in alternating rounds and prints one table with ratios to xz -d and each
# file's distance to its goal; then times qarc create at 1, 2, 4 and all threads, at all threads with
# --memory-limit 190m, and at every level -0 to -9 (all threads, corpus only) and -1 at one thread,
# against xz -6 -T1, xz -6 -T0, zstd -19 -T0, bzip2 -9 and gzip -9 on the corpus, on RANDOM_MIB of
# random bytes and on REPEAT_MIB of one licence text repeated, with the packed sizes and every
# program's peak memory, in a second table, and decodes the generated inputs with ours and the peers
# in a third; then times qarc test of eight archives at -T 8 against -T 1 (bench/test_many.sh) and
# qarc info --full against qarc test of 30,000 small entries (bench/info_full.sh), and
# last gives the cycles per symbol decode of each decoding loop on every corpus file (qcycles).
#   bench/run.sh [CORPUS_DIR] [ROUNDS] [PARSER] [RANDOM_MIB] [REPEAT_MIB]
# CORPUS_DIR defaults to /tmp/quillon-corpus (built when missing), ROUNDS to 5, PARSER (greedy, lazy,
# optimal) to optimal, the encoder's default; RANDOM_MIB to 128 and REPEAT_MIB to 256 (1024 for the
# figure of a 1 GiB input; the peers then take minutes). Needs cmake, ninja, a C++ compiler and the
# four peers (zstd is installed with apt-get when missing and the script runs as root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=${1:-/tmp/quillon-corpus}
rounds=${2:-5}
parser=${3:-optimal}
random_mib=${4:-128}
repeat_mib=${5:-256}
build=$root/build-bench

for tool in gzip bzip2 xz zstd; do
    if ! command -v "$tool" >/dev/null; then
        if [ "$tool" = zstd ] && [ "$(id -u)" = 0 ]; then
            apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zstd >/dev/null
        else
            echo "missing $tool" >&2
            exit 1
        fi
    fi
done

missing=0
for name in dict.txt cxx-headers.tar kernelbase.dll cmake.elf; do [ -f "$corpus/$name" ] || missing=1; done
[ "$missing" = 0 ] || bash "$here/corpus.sh" "$corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DQUILLON_BUILD_TESTS=OFF -DQUILLON_SANITIZE=OFF >/dev/null
ninja -C "$build" -j4 qbench qarc qcycles >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$root" diff --quiet -- decoder archive encoder 2>/dev/null || echo ' (decoder, archive or encoder modified)')"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$build/bench/qbench" run "$corpus" "$work" -n "$rounds" -p "$parser" --qarc "$build/tools/qarc" \
    --random-mib "$random_mib" --repeat-mib "$repeat_mib"
bash "$here/test_many.sh" "$build/tools/qarc" "$corpus" "$work"
bash "$here/info_full.sh" "$build/tools/qarc" "$work"
echo
"$build/bench/qcycles" -n "$((rounds * 2 + 1))" --work "$work" \
    "$corpus/dict.txt" "$corpus/cxx-headers.tar" "$corpus/kernelbase.dll" "$corpus/cmake.elf"
