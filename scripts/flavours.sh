# shellcheck shell=bash
# How each build flavour is configured; sourced by the scripts, run from the repository's top.
#   configure_flavour native|sanitize|windows [extra cmake arguments...]
# shellcheck disable=SC2034  # read by the scripts that source this file
quillon_flavours=(native sanitize windows windows64)

configure_flavour() {
  local name=$1
  shift
  # The test flavours take the launcher's test settings from the environment (platform/system).
  local args=(-S . -B "build/$name" -G Ninja -DQUILLON_WERROR=ON -DQUILLON_TEST_HOOKS=ON)
  case $name in
    native) args+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
    # Unoptimised, as before the default build type: the sanitizers see every access, and g++ 12 at
    # -O2 with ASan warns falsely inside std::regex.
    sanitize) args+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQUILLON_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    windows) args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw32.cmake") ;;
    # The library and qarc for 64-bit Windows; the launcher stays the 32-bit program of the windows flavour.
    windows64) args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake") ;;
    *) echo "unknown flavour: $name" >&2; return 2 ;;
  esac
  cmake "${args[@]}" "$@"
}
