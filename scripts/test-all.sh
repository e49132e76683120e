#!/usr/bin/env bash
# Installs what is missing, then builds and tests the four flavours: native (g++), sanitize
# (g++ with ASan and UBSan), windows (32-bit MinGW, tests under Wine) and windows64 (the library
# and qarc with 64-bit MinGW, tests under 64-bit Wine), and fuzzes each harness for a
# minute (fuzz/ci.sh; FUZZ_SECONDS to change it). Fails if any flavour does not build, fails a test
# or runs no test at all, or the fuzzers find anything. Ends with one summary line per step.
#
#   [JOBS=N] scripts/test-all.sh [native|sanitize|windows|windows64|fuzz ...]     (default: all five)
# JOBS: compile and test jobs at once (default: the machine's cores).
# shellcheck disable=SC2317  # the run_ctest_* functions are called by name
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
source scripts/flavours.sh

usage="usage: [JOBS=N] scripts/test-all.sh [native|sanitize|windows|windows64|fuzz ...]"
flavours=() fuzz=0
(( $# )) || set -- "${quillon_flavours[@]}" fuzz
for step in "$@"; do
  case " ${quillon_flavours[*]} fuzz " in
    *" $step "*) [[ $step == fuzz ]] && fuzz=1 || flavours+=("$step") ;;
    *) echo "test-all: unknown step $step; $usage" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test-all: JOBS must be a number of jobs, not \"$jobs\"; $usage" >&2; exit 2; }
export JOBS=$jobs  # for the fuzzers' build

scripts/install-deps.sh all || { echo "test-all: installing the packages failed" >&2; exit 1; }

# Per-test limit for tests that set none themselves, so a hung test cannot stall the run.
default_test_timeout=300
ctest_args=(--output-on-failure -j"$jobs" --no-tests=error --timeout "$default_test_timeout")
mkdir -p build/logs

run_ctest_native() {
  # Natively the tests must not depend on a desktop session, nor open windows on one.
  env -u DISPLAY ctest --test-dir "build/$1" "${ctest_args[@]}"
}

run_ctest_sanitize() {
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_ctest_native "$1"
}

run_ctest_windows() {
  local prefix=build/$1/wineprefix arch=${2:-win32}
  # A fresh prefix every run: a test may change its settings (e.g. the reported Windows version).
  cmake/wine-run.sh --arch "$arch" --prefix "$prefix" --init || return 1
  # Wine programs get a display of their own, so windows never open on a desktop and GUI tests
  # have a server to talk to.
  # Wine on a loaded machine now and then loses a window or a process start that a second try finds;
  # a test gets that one second try here, and the summary names every test that needed it.
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "build/$1" "${ctest_args[@]}" --repeat until-pass:2
  local status=$?
  cmake/wine-run.sh --arch "$arch" --prefix "$prefix" --stop
  return "$status"
}

# The library and qarc built for 64-bit Windows, their tests in a 64-bit prefix.
run_ctest_windows64() {
  run_ctest_windows "$1" win64
}

prepare_windows() {
  local prefix=build/$1/wineprefix arch=win32
  [[ $1 == windows64 ]] && arch=win64
  cmake/wine-run.sh --arch "$arch" --prefix "$prefix" --stop
  rm -rf "$prefix" "$prefix.lock"
}

declare -A result
failed=0
for flavour in "${flavours[@]}"; do
  echo
  echo "=== $flavour: configure and build"
  started=$SECONDS
  log=build/logs/$flavour-ctest.log
  rm -f "$log"
  [[ $flavour == windows* ]] && prepare_windows "$flavour"
  if ! configure_flavour "$flavour"; then
    result[$flavour]="FAILED: configure"
  elif ! cmake --build "build/$flavour" -j"$jobs"; then
    result[$flavour]="FAILED: build"
  else
    echo "=== $flavour: test"
    "run_ctest_$flavour" "$flavour" 2>&1 | tee "$log"
    ctest_status=${PIPESTATUS[0]}
    test_count=$(grep -Eo 'tests? failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
    failed_count=$(grep -Eo '[0-9]+ tests? failed out of' "$log" | grep -Eo '^[0-9]+' | tail -1)
    if [[ -z $test_count || $test_count == 0 ]]; then
      result[$flavour]="FAILED: no test ran (ctest status $ctest_status)"
    elif (( ctest_status != 0 || ${failed_count:-0} != 0 )); then
      result[$flavour]="FAILED: ${failed_count:-?} of $test_count tests failed"
    else
      result[$flavour]="ok: $test_count tests passed"
      mapfile -t retried < <(grep -Eo 'Test +#[0-9]+: [^ ]+ \.+\*\*\*(Failed|Timeout|Exception)' "$log" |
                              sed -E 's/^Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u)
      (( ${#retried[@]} )) && result[$flavour]+=", ${#retried[@]} on a second try: ${retried[*]}"
    fi
  fi
  result[$flavour]+=" ($((SECONDS - started)) s)"
  [[ ${result[$flavour]} == ok:* ]] || failed=1
done

steps=("${flavours[@]}")
if (( fuzz )); then
  steps+=(fuzz)
  echo
  echo "=== fuzz: ${FUZZ_SECONDS:-60} s per harness"
  started=$SECONDS
  if [[ ! -x fuzz/ci.sh ]]; then
    result[fuzz]="FAILED: fuzz/ci.sh is missing"
  elif fuzz/ci.sh; then
    result[fuzz]="ok: no finding in ${FUZZ_SECONDS:-60} s per harness"
  else
    result[fuzz]="FAILED: findings or a failed build, see build-fuzz/artifacts and build-fuzz/*.log"
  fi
  result[fuzz]+=" ($((SECONDS - started)) s)"
  [[ ${result[fuzz]} == ok:* ]] || failed=1
fi
echo
echo "=== summary"
for step in "${steps[@]}"; do
  printf '%-9s %s\n' "$step" "${result[$step]}"
done
exit $failed
