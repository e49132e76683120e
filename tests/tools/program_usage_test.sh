#!/usr/bin/env bash
# program_usage_test.sh — the tree's helper programs take --help (status 0, the usage on standard
# output) and answer a wrong command line with status 2 and the usage on standard error.
#
#   program_usage_test.sh [EMULATOR WORDS...] -- NAME=PROGRAM...
# NAME is make_disc or qbench; programs not given are not checked.
set -u
run=()
while [[ $# -gt 0 && $1 != -- ]]; do run+=("$1"); shift; done
shift
declare -A program
for pair in "$@"; do program[${pair%%=*}]=${pair#*=}; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'MZ stand-in installer' > inst.exe
failures=0

# expect NAME STATUS STREAM TEXT ARGS...: running NAME with ARGS ends with STATUS and STREAM (out or
# err) holds TEXT; a usage error prints nothing on standard output and creates no archive.
expect() {
  local name=$1 want=$2 stream=$3 text=$4
  shift 4
  [[ -n ${program[$name]:-} ]] || return 0
  rm -f out.txt err.txt ./*.q
  "${run[@]}" "${program[$name]}" "$@" > out.txt 2> err.txt
  local got=$?
  local problem=""
  (( got == want )) || problem="status $got, not $want"
  [[ -z $text ]] || grep -qF -- "$text" "$stream.txt" || problem+=" no \"$text\" on std$stream"
  if (( want == 2 )); then
    [[ -s out.txt ]] && problem+=" standard output not empty"
    compgen -G '*.q' > /dev/null && problem+=" an archive was written"
  fi
  if [[ -n $problem ]]; then
    echo "FAIL: $name $*: $problem"
    sed 's/^/  out: /' out.txt
    sed 's/^/  err: /' err.txt
    failures=$((failures + 1))
  fi
}

usage="usage: make_disc INSTALLER"
expect make_disc 0 out "$usage" --help
expect make_disc 2 err "$usage"
expect make_disc 2 err "$usage" --frobnicate inst.exe
expect make_disc 2 err "$usage" inst.exe --volume-size
expect make_disc 2 err "$usage" inst.exe --volume-size 1.44m
expect make_disc 2 err "$usage" inst.exe --volume-size 2
expect make_disc 2 err "$usage" inst.exe --damage
expect make_disc 2 err "$usage" inst.exe --big lots
expect make_disc 2 err "$usage" inst.exe other.exe
expect make_disc 0 out "" inst.exe --volume-size 4000 --big 1
[[ -z ${program[make_disc]:-} || -f setup.002 ]] || { echo "FAIL: make_disc wrote no set"; failures=$((failures + 1)); }
expect qbench 2 err "usage: qbench"
expect qbench 2 err "usage: qbench" --bogus

(( failures == 0 )) || { echo "$failures case(s) failed"; exit 1; }
echo "every program's usage checked"
