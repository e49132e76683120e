#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan and UBSan) in build-fuzz and runs each of them for a
# while, starting from the seed corpora and the regression inputs. New inputs that reach new code
# collect in build-fuzz/corpus/<harness>; crashes, hangs and leaks in build-fuzz/artifacts/<harness>.
#
#   fuzz/run.sh [seconds per harness] [harness...]     (default: 60 s; reader volume decoder c_reader writer disc_image)
#
# A longer run, say an hour each: fuzz/run.sh 3600
# Replaying one finding: build-fuzz/fuzz/<harness>_fuzzer build-fuzz/artifacts/<harness>/crash-...
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

seconds=${1:-60}
shift || true
harnesses=("$@")
(( ${#harnesses[@]} )) || harnesses=(reader volume decoder c_reader writer disc_image)
build=build-fuzz

# The harnesses arm the fault seam, which only builds with the test hooks have.
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON -DQUILLON_TEST_HOOKS=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_WERROR=ON >/dev/null ||
  { echo "fuzz: configure failed" >&2; exit 1; }
targets=()
for harness in "${harnesses[@]}"; do targets+=("${harness}_fuzzer"); done
cmake --build "$build" -j"${JOBS:-4}" --target "${targets[@]}" || { echo "fuzz: build failed" >&2; exit 1; }

# Scratch files of the harnesses go to memory when it can be had.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

failed=0
for harness in "${harnesses[@]}"; do
  corpus=$build/corpus/$harness
  artifacts=$build/artifacts/$harness
  mkdir -p "$corpus" "$artifacts"
  log=$build/$harness.log
  inputs=("$corpus" "fuzz/corpus/$harness")
  [[ -d fuzz/regressions/$harness ]] && inputs+=("fuzz/regressions/$harness")
  echo "=== $harness: ${seconds} s"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/fuzz/${harness}_fuzzer" "${inputs[@]}" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1
  status=$?
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$')
  echo "$harness: ${runs:-?} executions, exit status $status, corpus $(find "$corpus" -type f | wc -l) inputs"
  if (( status != 0 )); then
    failed=1
    echo "$harness: finding in $artifacts (log: $log)" >&2
    tail -40 "$log" >&2
  fi
done
exit $failed
