#!/usr/bin/env bash
# Runs the main job on the built-in demo: builds what the demo runs (the launcher, the disc maker,
# the stand-in installer and qarc) in the native flavour, and the Windows launcher where MinGW is
# installed (the demo disc is then made by qarc disc), then starts the demo.
#
#   scripts/demo.sh [--keep DIR]     (--keep: the demo disc is made in DIR and stays there)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/flavours.sh

demo_targets=(quillon quillon_make_disc quillon_demo_installer qarc)

scripts/install-deps.sh native
configure_flavour native
cmake --build build/native -j2 --target "${demo_targets[@]}"
# The launcher a disc carries and the Windows stand-in installer, when MinGW is there: the demo disc
# is then made with qarc disc, and a disc kept with --keep runs under Windows or Wine as it is.
if command -v i686-w64-mingw32-g++-posix >/dev/null && command -v i686-w64-mingw32-g++-win32 >/dev/null; then
  { configure_flavour windows >/dev/null && cmake --build build/windows --target quillon_disc_launcher quillon_demo_installer -j2; } ||
    echo "demo.sh: the Windows launcher could not be built; the demo disc is made without qarc disc"
fi

exec demo/run_demo.sh "$@" build/native
