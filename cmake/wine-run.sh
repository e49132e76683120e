#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, quietly and in a private 32-bit prefix.
# CMake uses it as the cross-compiling emulator, so test discovery, test runs and build-time
# generators all get the same environment, whatever CTest passes on.
#
#   wine-run.sh [--arch win32|win64] [--prefix DIR] PROGRAM.exe [ARGS...]   run PROGRAM; creates the prefix if needed
#   wine-run.sh [--arch win32|win64] [--prefix DIR] --init                  only create the prefix
#   wine-run.sh [--arch win32|win64] [--prefix DIR] --stop                  end the prefix's wineserver and its programs
#
# The prefix is $QUILLON_WINEPREFIX if set (lets one test pick its own), else --prefix, else
# $WINEPREFIX, else a per-user folder under /tmp (one for each architecture).
set -euo pipefail

# 32-bit by default: the product is a 32-bit program, and only a win32 prefix lets winecfg report
# the old Windows versions. win64 is for the 64-bit build of the library and qarc. WINEARCH must
# match the prefix on every later start, so it is always set.
arch=win32
prefix_arg=
while (( $# )); do
  case $1 in
    --arch) arch=${2:?--arch needs win32 or win64}; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --prefix) prefix_arg=${2:?--prefix needs a folder}; shift 2 ;;
    --prefix=*) prefix_arg=${1#--prefix=}; shift ;;
    *) break ;;
  esac
done
case $arch in
  win32) default_prefix=/tmp/quillon-wineprefix-$(id -u) wine=wine boot=(wineboot) ;;
  # Debian's wine script always takes the 32-bit loader when it is installed; 64-bit programs want
  # the 64-bit one, which also runs wineboot for a win64 prefix.
  win64) default_prefix=/tmp/quillon-wineprefix64-$(id -u) wine=/usr/lib/wine/wine64
         [[ -x $wine ]] || wine=wine64
         boot=("$wine" wineboot) ;;
  *) echo "wine-run.sh: --arch takes win32 or win64, not $arch" >&2; exit 2 ;;
esac
prefix=${QUILLON_WINEPREFIX:-${prefix_arg:-${WINEPREFIX:-$default_prefix}}}
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=$arch

ready_mark=$prefix/.quillon-prefix-ready

create_prefix() {
  [[ -e $ready_mark ]] && return 0
  # Parallel test runs may all find the prefix missing; only one may build it.
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -e $ready_mark ]]; then
    # Without the overrides wineboot offers to download the .NET and HTML engines in a dialog,
    # which blocks forever on a display nobody looks at.
    WINEDLLOVERRIDES="mscoree,mshtml=" "${boot[@]}" -i >/dev/null 2>&1 || {
      echo "wine-run.sh: wineboot -i failed for $prefix" >&2
      exit 1
    }
    touch "$ready_mark"
  fi
  flock -u 9
  exec 9>&-
}

case ${1-} in
  '')
    echo "usage: wine-run.sh [--arch win32|win64] [--prefix DIR] (PROGRAM [ARGS...] | --init | --stop)" >&2
    exit 2
    ;;
  --init)
    create_prefix
    exit 0
    ;;
  --stop)
    [[ -d $prefix ]] || exit 0
    # Give the server its usual few seconds to go by itself, then end what is left.
    timeout 15 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
    exit 0
    ;;
esac

create_prefix

for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then
    # The MinGW runtime writes CR LF; CMake's test discovery would keep the CR in suite names.
    set +e
    "$wine" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
  fi
done
exec "$wine" "$@"
