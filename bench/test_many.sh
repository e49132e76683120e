#!/usr/bin/env bash
# qarc test of eight archives at once (-T 8) against one at a time (-T 1): best of ROUNDS, the two
# alternated so that neither has the warmer cache.
#   bench/test_many.sh QARC CORPUS_DIR [WORK_DIR] [ROUNDS]
set -euo pipefail
qarc=$1
corpus=$2
work=${3:-$(mktemp -d)}
rounds=${4:-3}
dir=$work/test-many
mkdir -p "$dir"
files=("$corpus"/*)
archives=()
for i in 1 2 3 4 5 6 7 8; do
    # Each corpus file twice, at two levels, so the eight streams differ.
    file=${files[$(( (i - 1) % ${#files[@]} ))]}
    "$qarc" create -q -f "-$(( i <= ${#files[@]} ? 1 : 6 ))" "$dir/a$i.q" "$file"
    archives+=("$dir/a$i.q")
done
best() { sort -n | head -1; }
t8=() t1=()
for _ in $(seq "$rounds"); do
    for threads in 8 1; do
        start=$(date +%s.%N)
        "$qarc" test -q -T "$threads" "${archives[@]}"
        elapsed=$(echo "$(date +%s.%N) - $start" | bc)
        if [ "$threads" = 8 ]; then t8+=("$elapsed"); else t1+=("$elapsed"); fi
    done
done
b8=$(printf '%s\n' "${t8[@]}" | best)
b1=$(printf '%s\n' "${t1[@]}" | best)
printf 'qarc test of 8 archives (%s MiB): -T 8 %.2f s, -T 1 %.2f s (%.1fx)\n' \
    "$(du -cm "${archives[@]}" | tail -1 | cut -f1)" "$b8" "$b1" "$(echo "$b1 / $b8" | bc -l)"
