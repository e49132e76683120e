# What the 32-bit and 64-bit MinGW-w64 cross builds share; the toolchain file that includes this sets
# CMAKE_SYSTEM_PROCESSOR and QUILLON_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix-threads variant: the win32-threads compiler has no std::mutex, which GoogleTest needs.
# The launcher a disc carries takes the win32-threads one (QUILLON_MINGW_THREADS=win32): it uses no
# std::mutex, and its C++ library then leaves out the 32 KB threads library.
if(NOT QUILLON_MINGW_THREADS)
  set(QUILLON_MINGW_THREADS posix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLON_MINGW_THREADS)
set(CMAKE_C_COMPILER ${QUILLON_MINGW_TRIPLET}-gcc-${QUILLON_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_TRIPLET}-g++-${QUILLON_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
