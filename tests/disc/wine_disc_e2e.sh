#!/usr/bin/env bash
# wine_disc_e2e.sh — a disc made by qarc disc from a description, in the Windows build under Wine on
# a virtual X display: qarc.exe replaces the launcher's resources through the system's calls; the
# copy is read back by pefile and by Wine's LoadStringA and LoadBitmapA; qarc disc --check reads
# the disc; the launcher started in the disc shows the new splash, unpacks the three archives (one
# in several 1.44m volumes) from Disk1 and starts the stand-in installer, which finds every file
# with its stored time; a damaged archive shows the description's own message 500.
#
#   wine_disc_e2e.sh WINE_RUN PREFIX QARC LAUNCHER INSTALLER PROBE SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$1 prefix=$2 qarc=$3 launcher=$4 installer=$5 probe=$6 source_dir=$7
source "$source_dir/tests/e2e/e2e_lib.sh"
e2e=$source_dir/tests/e2e

export LANG=en_US.UTF-8
start_wine_session quillon-disc-e2e

# -- the author's files: payload with known times, new pictures, the description
mkdir -p "$work/payload/docs" "$work/art"
cp "$installer" "$work/payload/install.exe"
printf 'Tandeo 96\r\n' >"$work/payload/docs/readme.txt"
head -c 3200000 /dev/urandom >"$work/payload/manual.bin"  # three 1.44m volumes
head -c 20000 /dev/urandom >"$work/payload/RunLib.DLL"
head -c 12000 /dev/urandom >"$work/payload/langlib.dll"
printf 'Madrid;Sevilla\r\n' >"$work/payload/places.dat"
declare -A stored=(
  [install.exe]="1996-03-01 12:00:00" [readme.txt]="1996-03-01 12:00:02" [manual.bin]="1996-03-02 08:30:00"
  [RunLib.DLL]="1996-03-03 13:30:10" [langlib.dll]="1996-03-03 13:31:00" [places.dat]="1996-03-04 17:45:58")
for name in "${!stored[@]}"; do
  file=$(find "$work/payload" -name "$name")
  touch -d "${stored[$name]} UTC" "$file"
done
python3 "$here/disc_pictures.py" make "$work/art"
cat >"$work/disc.toml" <<'TOML'
disk_folders = true
media = "1.44m"
installer = "install.exe"

[texts]
500 = "No se pudo descomprimir.\nLlame a Tandeo."
502 = "Un instante..."
503 = "Tandeo 96 necesita Windows NT 3.51."

[images]
logo = "art/logo.bmp"
banner = "art/banner.bmp"
icon = "art/app.ico"

[version]
file_version = "2.1.0.0"
product_name = "Tandeo 96"
company_name = "Tandeo"

[[archive]]
name = "setup.q"
files = ["payload/install.exe", "payload/docs", "payload/manual.bin"]

[[archive]]
name = "libs.q"
files = ["payload/RunLib.DLL", "payload/langlib.dll"]
window_bits = 18

[[archive]]
name = "tables.q"
files = ["payload/places.dat"]

[[unpack]]
target = "install.exe"
archive = "setup.q"
mode = 0

[[unpack]]
target = "runlib.dll"
archive = "libs.q"
mode = 1

[[unpack]]
target = "places.dat"
archive = "tables.q"
mode = 1

[[unpack]]
target = "langlib.dll"
archive = "libs.q"
mode = 2
TOML

# -- qarc disc, the Windows program, with the system's resource calls
disc="$work/disc"
echo "== qarc disc"
(cd "$work" && wine "$qarc" disc --launcher "$(zpath "$launcher")" disc.toml disc) || fail "qarc disc"
check "the archives in Disk1, setup.q in volumes of the medium" \
  bash -c "[[ -f '$disc/Disk1/setup.q' && -f '$disc/Disk1/setup.002' && -f '$disc/Disk1/setup.003' && -f '$disc/Disk1/libs.q' && -f '$disc/Disk1/tables.q' ]]"
check "no volume larger than 1.44m" bash -c "! find '$disc/Disk1' -size +1457664c | grep -q ."
check "nothing else in the disc" test "$(cd "$disc" && find . -mindepth 1 | grep -v '^./Disk1/setup.0[0-9][0-9]$' | sort | tr '\n' ' ')" = \
  "./Disk1 ./Disk1/libs.q ./Disk1/setup.q ./Disk1/tables.q ./QUILLON.EXE "

echo "== read back by pefile"
check "pefile reads the table, the pictures and the version as described; other sections unchanged" \
  /usr/bin/python3 "$here/check_launcher.py" "$disc/QUILLON.EXE" "$launcher" \
    --string 100=200,203 --string 200=install.exe,setup.q,0 --string 201=runlib.dll,libs.q,1 \
    --string 202=places.dat,tables.q,1 --string 203=langlib.dll,libs.q,2 --string 1000=1 \
    --string '500=No se pudo descomprimir.\nLlame a Tandeo.' --string '502=Un instante...' \
    --string '501=Imposible ejecutar la instalación.\n Contacte con su distribuidor.' \
    --bitmap "132=$work/art/logo.bmp" --bitmap "134=$work/art/banner.bmp" --icon "$work/art/app.ico" \
    --version 'ProductName=Tandeo 96' --version 'CompanyName=Tandeo' --version 'FileVersion=2, 1, 0, 0' \
    --version 'InternalName=QUILLON' --file-version 2.1.0.0

echo "== read back by Wine's resource calls"
wine "$probe" "$(zpath "$disc/QUILLON.EXE")" string:100 string:200 string:203 string:500 string:502 string:1000 \
  bitmap:132 bitmap:134 icon:128 | tr -d '\r' >"$work/probe.txt"
cat >"$work/probe.expected" <<'EXPECTED'
string 100: 200,203
string 200: install.exe,setup.q,0
string 203: langlib.dll,libs.q,2
string 500: No se pudo descomprimir.\nLlame a Tandeo.
string 502: Un instante...
string 1000: 1
bitmap 132: 73 x 85
bitmap 134: 237 x 59
icon 128: 32 x 32
EXPECTED
check "LoadStringA and LoadBitmapA read what the description says" diff "$work/probe.expected" "$work/probe.txt"

echo "== resources larger than the launcher's resource section"
long=$(printf 'Tandeo 96 %.0s' $(seq 1 300))
sed "s/^503 = .*/503 = \"$long\"/" "$work/disc.toml" >"$work/long.toml"
(cd "$work" && wine "$qarc" disc --launcher "$(zpath "$launcher")" long.toml long) || fail "qarc disc with a long text"
check "a long text 503: pefile reads it, every other section unchanged" \
  /usr/bin/python3 "$here/check_launcher.py" "$work/long/QUILLON.EXE" "$launcher" --string "503=$long" \
    --string 100=200,203 --bitmap "132=$work/art/logo.bmp"
wine "$probe" "$(zpath "$work/long/QUILLON.EXE")" string:503 string:500 | tr -d '\r' >"$work/probe-long.txt"
check "and LoadStringA reads it" grep -qxF "string 503: $long" "$work/probe-long.txt"

echo "== qarc disc --check"
(cd "$work" && wine "$qarc" disc --check disc >"$work/check.txt" 2>&1) || fail "qarc disc --check"
check "--check finds every target" grep -q "langlib.dll: found as langlib.dll" "$work/check.txt"

# -- the launcher in the disc: new splash, every row unpacked, the installer started
echo "== the disc's launcher"
log="$work/installer.log"
rm -f "$windows"/{install.exe,readme.txt,manual.bin,RunLib.DLL,langlib.dll,places.dat}
(cd "$disc" && QUILLON_INSTALLER_LOG="$(zpath "$log")" QUILLON_INSTALLER_HOLD_MS=5000 wine "$disc/QUILLON.EXE" \
  >/dev/null 2>&1) &
launcher_pid=$!
check "a splash shows" python3 "$e2e/screenshot.py" --wait-white "$work/splash.bmp" 60
splash_is_new() {
  local i
  for ((i = 0; i < 20; i++)); do
    python3 "$here/disc_pictures.py" check "$work/splash.bmp" && return 0
    sleep 0.5
    python3 "$e2e/screenshot.py" "$work/splash.bmp" || return 1
  done
  return 1
}
check "the splash shows the new logo and banner" splash_is_new
# A loaded machine unpacks the 3 MB slowly under Wine.
check "installer started with the disc's folder" wait_seconds 90 log_has "argument: $(zpath "$disc")"
for name in "${!stored[@]}"; do
  check "$name beside the installer with its stored time" mtime_is "$windows/$name" "$(utc "${stored[$name]}")"
done
wait "$launcher_pid"
check "the launcher ends with status 0" test $? -eq 0
check "the targets deleted afterwards" bash -c "[[ ! -e '$windows/install.exe' && ! -e '$windows/langlib.dll' ]]"

# -- a damaged archive: the description's message 500, seen in the call that shows it
echo "== a damaged archive"
cp -r "$disc" "$work/damaged"
python3 - "$work/damaged/Disk1/setup.003" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for i in range(len(data) // 2, len(data) // 2 + 8):
    data[i] ^= 0x5A
open(sys.argv[1], "wb").write(data)
PY
rm -f "$windows"/{install.exe,readme.txt,manual.bin,RunLib.DLL,langlib.dll,places.dat}
rm -f "$log"
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all timeout 60 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
  /d user32.MessageBoxA /f >/dev/null 2>&1
(cd "$work/damaged" && WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all,+relay timeout 90 wine QUILLON.EXE \
  >/dev/null 2>"$work/relay.txt") &
launcher_pid=$!
check "a message box opens and is answered" answer_box
wait "$launcher_pid"; status=$?
check "the launcher ends with status 1" test "$status" -eq 1
check "the box shows the description's text 500" \
  grep -qF 'MessageBoxA(' "$work/relay.txt"
check "the box's text is the description's 500" \
  grep -qF '"No se pudo descomprimir.\nLlame a Tandeo."' "$work/relay.txt"
check "installer not started" absent "$log"
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all timeout 60 wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude \
  /f >/dev/null 2>&1

finish
