#!/usr/bin/env bash
# Runs the main job on the built-in demo: builds the native flavour, then starts the demo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/flavours.sh

scripts/install-deps.sh native
configure_flavour native
cmake --build build/native -j2

# The demo to run; everything above only builds it.
demo_command=(demo/run_demo.sh build/native)

if [[ ! -x ${demo_command[0]} ]]; then
  echo "The demo is not built yet (${demo_command[0]} does not exist)."
  exit 1
fi
exec "${demo_command[@]}" "$@"
