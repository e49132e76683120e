#!/usr/bin/env bash
# Runs the main job on the built-in demo: builds what the demo runs (the launcher, the disc maker and
# the stand-in installer) in the native flavour, then starts the demo.
#
#   scripts/demo.sh [--keep DIR]     (--keep: the demo disc is made in DIR and stays there)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/flavours.sh

demo_targets=(quillon quillon_make_disc quillon_demo_installer)

scripts/install-deps.sh native
configure_flavour native
cmake --build build/native -j2 --target "${demo_targets[@]}"

exec demo/run_demo.sh "$@" build/native
