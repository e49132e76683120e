#!/usr/bin/env bash
# Compressed sizes and encoding speed of our encoder against gzip -9, bzip2 -9 and xz -6, one file at
# a time, on the corpus that bench/corpus.sh builds.
#   bench/compression/run.sh [CORPUS_DIR] [QENC] [PARSER]
# CORPUS_DIR defaults to /tmp/corpus (built when missing), QENC to build-encoder/encoder/qenc,
# PARSER (greedy, lazy, optimal) to optimal. Times are wall-clock seconds of one run each; on this
# machine they are noisy, so compare programs within one run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
corpus=${1:-/tmp/corpus}
qenc=${2:-$root/build-encoder/encoder/qenc}
parser=${3:-optimal}
[ -f "$corpus/dict.txt" ] || bash "$here/../corpus.sh" "$corpus"
[ -x "$qenc" ] || { echo "no encoder at $qenc (build the qenc target)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local start=$1 end=$2; echo "scale=3; ($end - $start) / 1000000000" | bc; }
# size and seconds of "tool < file"
measure() {
    local file=$1; shift
    local start end
    start=$(date +%s%N)
    "$@" < "$file" > "$work/out"
    end=$(date +%s%N)
    echo "$(stat -c %s "$work/out") $(seconds "$start" "$end")"
}

echo "cores: $(nproc)   parser: $parser   $(date -u +%Y-%m-%dT%H:%MZ)"
printf '%-16s %10s | %10s %7s | %10s %7s | %10s %7s | %10s %7s\n' file bytes gzip-9 s bzip2-9 s xz-6 s ours s
declare -A total
for f in dict.txt cxx-headers.tar kernelbase.dll cmake.elf; do
    path=$corpus/$f
    size=$(stat -c %s "$path")
    read -r gz gzs < <(measure "$path" gzip -9 -c)
    read -r bz bzs < <(measure "$path" bzip2 -9 -c)
    read -r xzb xzs < <(measure "$path" xz -6 -c -T1)
    read -r _ ours ourss < <("$qenc" -t -p "$parser" "$work/a.q" "$path")
    printf '%-16s %10d | %10d %7.2f | %10d %7.2f | %10d %7.2f | %10d %7.2f\n' \
        "$f" "$size" "$gz" "$gzs" "$bz" "$bzs" "$xzb" "$xzs" "$ours" "$ourss"
    for k in size gz gzs bz bzs xzb xzs ours ourss; do
        total[$k]=$(echo "${total[$k]:-0} + ${!k}" | bc)
    done
    [ "$ours" -le "$gz" ] || echo "  ! $f: larger than gzip -9" >&2
done
printf '%-16s %10d | %10d %7.2f | %10d %7.2f | %10d %7.2f | %10d %7.2f\n' total "${total[size]}" \
    "${total[gz]}" "${total[gzs]}" "${total[bz]}" "${total[bzs]}" "${total[xzb]}" "${total[xzs]}" \
    "${total[ours]}" "${total[ourss]}"
mbs() { echo "scale=2; ${total[size]} / 1048576 / $1" | bc; }
echo "ratio (compressed/original): gzip $(echo "scale=4; ${total[gz]}/${total[size]}" | bc)" \
     " bzip2 $(echo "scale=4; ${total[bz]}/${total[size]}" | bc)" \
     " xz $(echo "scale=4; ${total[xzb]}/${total[size]}" | bc)" \
     " ours $(echo "scale=4; ${total[ours]}/${total[size]}" | bc)"
echo "speed MB/s: gzip $(mbs "${total[gzs]}")  bzip2 $(mbs "${total[bzs]}")  xz $(mbs "${total[xzs]}")  ours $(mbs "${total[ourss]}")"
