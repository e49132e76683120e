#!/usr/bin/env bash
# qarc info --full against qarc test of one archive of ENTRIES small entries (default 30,000): best of
# ROUNDS, the two alternated so that neither has the warmer cache. info --full decodes as test does
# and then lists; its goal is at most twice test's time, whatever the number of entries.
#   bench/info_full.sh QARC [WORK_DIR] [ROUNDS] [ENTRIES]
set -euo pipefail
qarc=$1
work=${2:-$(mktemp -d)}
rounds=${3:-3}
entries=${4:-30000}
dir=$work/info-full
rm -rf "$dir"
mkdir -p "$dir/in"
# Fifty folders of files of 0 to 99 bytes: the directory, not the stream, is what grows.
python3 - "$dir/in" "$entries" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%d.txt" % i), "w") as f:
        f.write("x" * (i % 100))
PY
"$qarc" create -q "$dir/many.q" "$dir/in"
best() { sort -n | head -1; }
tt=() ti=()
for _ in $(seq "$rounds"); do
    for command in test info; do
        start=$(date +%s.%N)
        if [ "$command" = test ]; then "$qarc" test -q "$dir/many.q"; else "$qarc" info --full "$dir/many.q" >/dev/null; fi
        elapsed=$(echo "$(date +%s.%N) - $start" | bc)
        if [ "$command" = test ]; then tt+=("$elapsed"); else ti+=("$elapsed"); fi
    done
done
bt=$(printf '%s\n' "${tt[@]}" | best)
bi=$(printf '%s\n' "${ti[@]}" | best)
printf 'qarc of %s entries: info --full %.2f s, test %.2f s (%.1fx; goal at most 2x)\n' "$entries" "$bi" "$bt" \
    "$(echo "$bi / $bt" | bc -l)"
