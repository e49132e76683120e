# Cross build for 32-bit Windows with MinGW-w64; the programs run under Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUILLON_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# Built programs (tests, build-time generators) run through Wine. QuillonTesting.cmake adds the
# build folder's private prefix; without it the wrapper falls back to $WINEPREFIX or a per-user one.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
