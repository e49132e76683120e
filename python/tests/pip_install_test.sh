#!/usr/bin/env bash
# pip installs the staged package offline, as a user would, into a folder of its own and into a
# virtual environment that sees the system's packages; each copy then writes and reads an archive
# with the library it carries (no QUILLON_LIBRARY, nothing from the build tree on the path).
#   pip_install_test.sh PYTHON STAGED_PACKAGE
set -euo pipefail
python=$1 staged=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "pip_install_test: $*" >&2; exit 1; }
unset QUILLON_LIBRARY PYTHONPATH

started=$(date +%s%N)
"$python" -m pip install -q --no-build-isolation --no-deps --no-index --target "$work/target" "$staged" \
    >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install --target failed"; }
echo "pip install --target: $(( ($(date +%s%N) - started) / 1000000 )) ms"
"$python" -m venv --system-site-packages "$work/venv" || fail "no venv"
"$work/venv/bin/python" -m pip install -q --no-build-isolation --no-deps --no-index "$staged" \
    >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install into a venv failed"; }

check='
import os, sys, quillon
here = os.path.dirname(quillon.__file__)
assert here.startswith(sys.argv[1]), here
assert any(n.startswith(("libquillon", "quillon.dll")) for n in os.listdir(here)), os.listdir(here)
path = os.path.join(sys.argv[1], "a.q")
with quillon.Writer(path) as w:
    w.add("x/y.txt", b"installed " * 1000)
with quillon.open(path) as a:
    assert a.read("x/y.txt") == b"installed " * 1000
print("ok", quillon.library_version())
'
(cd "$work" && PYTHONPATH="$work/target" "$python" -c "$check" "$work/target") || fail "the --target copy does not work"
(cd "$work" && "$work/venv/bin/python" -c "$check" "$work/venv") || fail "the venv copy does not work"
echo "pip_install_test: ok"
