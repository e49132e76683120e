# Cross build for 64-bit Windows with MinGW-w64: the library (quillon.dll) and qarc.exe for 64-bit
# programs; the launcher is a 32-bit program and is left out. The programs run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUILLON_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

set(QUILLON_BUILD_LAUNCHER OFF CACHE BOOL "The launcher is a 32-bit program")
# Built programs run through 64-bit Wine (QuillonTesting.cmake adds the build folder's prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--arch;win64)
