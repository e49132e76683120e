#!/usr/bin/python3
"""Compares the import table of the launcher a disc carries with the calls it may import.

    check_imports.py LAUNCHER ALLOWED_LIST

Reads the table with pefile (an independent PE reader). Prints each import that the list lacks and
exits 1 when there is one, or when the image asks for a newer subsystem than Windows NT 4.0 and 95
(4.0), which the older systems' loaders refuse as well.
"""
import sys

import pefile


def allowed_calls(path):
    allowed = set()
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith("#"):
                dll, call = line.split()
                allowed.add((dll.upper(), call))
    return allowed


def imported_calls(pe):
    found = []
    for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for dll in getattr(pe, table, []):
            for entry in dll.imports:
                name = entry.name.decode() if entry.name else "#%d" % entry.ordinal
                found.append((dll.dll.decode().upper(), name))
    return found


def main():
    launcher, allowed_list = sys.argv[1], sys.argv[2]
    pe = pefile.PE(launcher, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
                                           pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    allowed = allowed_calls(allowed_list)
    found = imported_calls(pe)
    failed = False
    if not found:
        print(f"{launcher}: no import table read")
        failed = True
    for dll, call in found:
        if (dll, call) not in allowed:
            print(f"{launcher} imports {dll} {call}, which {allowed_list} does not list: check that Windows 2000 "
                  f"and XP have it (a call they lack keeps the launcher from starting there; look such a call up "
                  f"at run time instead), then add the line")
            failed = True
    header = pe.OPTIONAL_HEADER
    subsystem = (header.MajorSubsystemVersion, header.MinorSubsystemVersion)
    if subsystem > (4, 0):
        print(f"{launcher} asks for subsystem version {subsystem[0]}.{subsystem[1]}: the loaders of the older "
              f"systems the launcher accepts refuse more than 4.0")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
