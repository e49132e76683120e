#!/usr/bin/env bash
# The short fuzz runs for CI: about a minute per harness (FUZZ_SECONDS to change it). Fails when a
# harness finds a crash, a hang or a leak, or when clang's fuzzing runtime is missing.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
exec fuzz/run.sh "${FUZZ_SECONDS:-60}"
