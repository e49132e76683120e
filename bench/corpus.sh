#!/usr/bin/env bash
# The benchmark's corpus: four real files from Debian 12 packages, none written by this project, each
# checked by its size and SHA-256, so that every figure names the exact bytes it ran on.
#   bench/corpus.sh OUTDIR
# Installs the packages that are missing (as root, or through sudo). A file whose size or digest differs
# (another release of its package) stops the script with both sizes and digests, and is left in OUTDIR
# under its name with ".other" appended; QUILLON_CORPUS_ANY=1 takes such files as they are, for figures
# that are then comparable only with runs on the same files.
set -euo pipefail
out=${1:?usage: bench/corpus.sh OUTDIR}

# name  size  sha256  package (version checked)  how the file is made
files=(
    "dict.txt        3552068  ffd71db7e021907dbe4cbac17959d3504ff0594ae35c686ab7016b9a6b755fbb  wamerican-huge 2020.12.07-2"
    "cxx-headers.tar 12339200 85cb5605d7a071aa3d39b7d19d48846ffe34a38de790e06406bb172c93445809  libstdc++-12-dev 12.2.0-14+deb12u1"
    "kernelbase.dll  5761904  75533b0a5c05f3c6eb2aaa8df9e951da1d58201036ddc0c89c47740229cb3b6c  libwine:i386 8.0~repack-4"
    "cmake.elf       9245840  bad2e2bae7a1cc2c885d1aa06f19ae91be6684819aaeaf03f89410cf4854ecea  cmake 3.25.1-1"
)
dll=/usr/lib/i386-linux-gnu/wine/i386-windows/kernelbase.dll

make_file() {
    case $1 in
        dict.txt) cp /usr/share/dict/american-english-huge "$2" ;;
        # Sorted, with fixed times and owners: the same headers give the same tar on any machine.
        cxx-headers.tar)
            tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf "$2" -C /usr/include/c++ 12 ;;
        kernelbase.dll) cp "$dll" "$2" ;;
        cmake.elf) cp /usr/bin/cmake "$2" ;;
    esac
}

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
need=()
[ -f /usr/share/dict/american-english-huge ] || need+=(wamerican-huge)
[ -d /usr/include/c++/12 ] || need+=(libstdc++-12-dev)
[ -f /usr/bin/cmake ] || need+=(cmake)
if [ ! -f "$dll" ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    need+=(libwine:i386)
fi
if [ ${#need[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi

mkdir -p "$out"
status=0
for row in "${files[@]}"; do
    read -r name size digest package version <<<"$row"
    path=$out/$name
    make_file "$name" "$path.part"
    got_size=$(stat -c %s "$path.part")
    got_digest=$(sha256sum "$path.part" | cut -d' ' -f1)
    if [ "$got_size" = "$size" ] && [ "$got_digest" = "$digest" ]; then
        mv "$path.part" "$path"
        printf '%-16s %10d  %s  %s %s\n' "$name" "$size" "${digest:0:16}" "$package" "$version"
    elif [ "${QUILLON_CORPUS_ANY:-0}" = 1 ]; then
        mv "$path.part" "$path"
        printf '%-16s %10d  %s  (other bytes: %s %s)\n' "$name" "$got_size" "${got_digest:0:16}" "$package" \
            "$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo unknown)"
    else
        mv "$path.part" "$path.other"
        echo "$name: $got_size bytes, sha256 $got_digest; the corpus has $size bytes, sha256 $digest" >&2
        echo "  (from $package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo '?'), the corpus from $version;" \
            "QUILLON_CORPUS_ANY=1 takes it)" >&2
        status=1
    fi
done
exit $status
