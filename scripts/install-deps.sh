#!/usr/bin/env bash
# Installs the packages the builds and the tests need. Packages already installed are skipped,
# so a prepared machine never goes to the network.
#
#   scripts/install-deps.sh [native|all]     (default: all)
set -euo pipefail

native_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libstb-dev python3-pefile clang libclang-rt-14-dev pkg-config strace
  python3-pytest python3-setuptools python3-wheel python3-pip)
# googletest: its sources are built with MinGW. xauth: xvfb-run cannot start Xvfb without it.
# g++-mingw-w64-x86-64 and wine64: the 64-bit build of the library and qarc, and its tests.
# g++-mingw-w64-i686-win32: the win32-threads compiler the launcher a disc carries is built with.
windows_packages=(googletest g++-mingw-w64-i686 g++-mingw-w64-i686-win32 wine wine32:i386 xvfb xauth xdotool g++-mingw-w64-x86-64 wine64)

case ${1:-all} in
  native) wanted=("${native_packages[@]}") ;;
  all) wanted=("${native_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "usage: $0 [native|all]" >&2; exit 2 ;;
esac

is_installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]
}

missing=()
for package in "${wanted[@]}"; do
  is_installed "$package" || missing+=("$package")
done
if (( ${#missing[@]} == 0 )); then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"

as_root=()
if (( EUID != 0 )); then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

for package in "${missing[@]}"; do
  if [[ $package == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
    break
  fi
done

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
