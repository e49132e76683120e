#!/usr/bin/env bash
# test_all_summary_test.sh — scripts/test-all.sh's own logic, with cmake, ctest and the fuzzers
# stood in for: JOBS reaches every build and test run (default: the cores, however many), the
# summary has a line for the fuzzers, a finding fails the run, a test under Wine gets one second
# try that the summary names, and wrong steps or JOBS are refused.
#
#   test_all_summary_test.sh SOURCE_DIR
set -u
source_dir=$1
# The run that started these tests may have set its own job count; the default is what is checked.
unset JOBS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree=$work/tree bin=$work/bin
mkdir -p "$tree/scripts" "$tree/fuzz" "$bin"
cp "$source_dir"/scripts/{test-all.sh,flavours.sh,install-deps.sh} "$tree/scripts/"
# Stand-ins: every package installed, 24 cores, cmake and ctest that log how they were called.
printf '#!/bin/sh\necho "install ok installed"\n' > "$bin/dpkg-query"
printf '#!/bin/sh\necho 24\n' > "$bin/nproc"
printf '#!/bin/sh\necho "cmake $*" >> "%s/calls"\n' "$work" > "$bin/cmake"
printf '#!/bin/sh\necho "ctest $*" >> "%s/calls"\necho "100%% tests passed, 0 tests failed out of 7"\n' "$work" > "$bin/ctest"
chmod +x "$bin"/*
run() { env PATH="$bin:$PATH" "$@" > "$work/out" 2>&1; }

printf '#!/bin/sh\necho "fuzz JOBS=$JOBS" >> "%s/calls"\n' "$work" > "$tree/fuzz/ci.sh"
chmod +x "$tree/fuzz/ci.sh"
run "$tree/scripts/test-all.sh" native fuzz || fail "a clean run failed: $(cat "$work/out")"
grep -Eq '^native +ok: 7 tests passed' "$work/out" || fail "no native line: $(cat "$work/out")"
grep -Eq '^fuzz +ok: ' "$work/out" || fail "no fuzz line in the summary: $(cat "$work/out")"
grep -q -- "--build build/native -j24" "$work/calls" || fail "the build does not use every core: $(cat "$work/calls")"
grep -q -- "ctest --test-dir build/native .*-j24" "$work/calls" || fail "ctest does not use every core"
grep -q "fuzz JOBS=24" "$work/calls" || fail "the fuzzers do not get JOBS"

rm -f "$work/calls"
JOBS=3 run "$tree/scripts/test-all.sh" native || fail "JOBS=3 failed: $(cat "$work/out")"
grep -q -- "--build build/native -j3" "$work/calls" || fail "JOBS=3 not used: $(cat "$work/calls")"
grep -q "fuzz JOBS" "$work/calls" && fail "fuzzed although only native was asked for"

# Under Wine a test gets a second try, and the summary names each test that needed one.
mkdir -p "$tree/cmake"
printf '#!/bin/sh\nexit 0\n' > "$tree/cmake/wine-run.sh"
printf '#!/bin/sh\nshift 3\nexec "$@"\n' > "$bin/xvfb-run"
cat > "$bin/ctest" <<EOF
#!/bin/sh
echo "ctest \$*" >> "$work/calls"
echo "3/7 Test #3: Wait.Holder ....***Failed    3.05 sec"
echo "    Test #3: Wait.Holder ....   Passed    3.00 sec"
echo "100% tests passed, 0 tests failed out of 7"
EOF
chmod +x "$tree/cmake/wine-run.sh" "$bin"/*
run "$tree/scripts/test-all.sh" windows || fail "a run with a test passing on its second try failed: $(cat "$work/out")"
grep -Eq '^windows +ok: 7 tests passed, 1 on a second try: Wait.Holder' "$work/out" ||
  fail "the retried test is not named: $(cat "$work/out")"
grep -q -- "ctest --test-dir build/windows .*--repeat until-pass:2" "$work/calls" || fail "no second try under Wine"

printf '#!/bin/sh\nexit 1\n' > "$tree/fuzz/ci.sh"
run "$tree/scripts/test-all.sh" fuzz && fail "a fuzz finding passed"
grep -Eq '^fuzz +FAILED' "$work/out" || fail "the summary hides the finding: $(cat "$work/out")"

for wrong in "JOBS=0" "JOBS=many"; do
  env "$wrong" PATH="$bin:$PATH" "$tree/scripts/test-all.sh" native > "$work/out" 2>&1
  [[ $? == 2 ]] || fail "$wrong was not refused: $(cat "$work/out")"
done
run "$tree/scripts/test-all.sh" nativ
[[ $? == 2 ]] && grep -q "unknown step nativ" "$work/out" || fail "a wrong step was not refused: $(cat "$work/out")"
echo "test-all.sh: jobs, steps and summary as documented"
