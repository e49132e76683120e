#!/usr/bin/env bash
# Runs the main job on the built-in demo: builds the native flavour, then starts the demo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/flavours.sh

scripts/install-deps.sh native
configure_flavour native
cmake --build build/native -j2
# The Windows launcher, when MinGW is there: the demo disc is then made with qarc disc.
if command -v i686-w64-mingw32-g++-posix >/dev/null; then
  { configure_flavour windows >/dev/null && cmake --build build/windows --target quillon -j2; } ||
    echo "demo.sh: the Windows launcher could not be built; the demo disc is made without qarc disc"
fi

# The demo to run; everything above only builds it.
demo_command=(demo/run_demo.sh build/native)

if [[ ! -x ${demo_command[0]} ]]; then
  echo "The demo is not built yet (${demo_command[0]} does not exist)."
  exit 1
fi
exec "${demo_command[@]}" "$@"
