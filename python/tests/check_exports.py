"""The DLL exports every function the binding declares (where no Python for that system runs).

    check_exports.py OBJDUMP quillon.dll _native.py
"""

import re
import subprocess
import sys

objdump, dll, native = sys.argv[1:4]
declared = set(re.findall(r'_declare\("(quillon_[a-z0-9_]+)"', open(native).read()))
table = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
exported = set(re.findall(r"\]\s+(quillon_[a-z0-9_]+)\s*$", table, re.M))
missing = sorted(declared - exported)
if len(declared) < 20 or missing:
    sys.exit(f"check_exports: {dll} lacks {missing} of the {len(declared)} functions the binding declares")
print(f"check_exports: ok, {len(declared)} functions ({len(exported)} exported)")
