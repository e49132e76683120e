#!/usr/bin/python3
"""Reads a disc's launcher with pefile (an independent PE reader) and compares it with what the
description asked for and with the program it was copied from.

    check_launcher.py LAUNCHER ORIGINAL [--string ID=TEXT]... [--bitmap ID=FILE.bmp]... [--icon FILE.ico]
                      [--version KEY=VALUE]... [--file-version A.B.C.D]

TEXT is UTF-8 with \\n for a line feed. Prints one line per difference; exit 1 when there is one.
"""
import struct
import sys

import pefile

RT_BITMAP, RT_ICON, RT_STRING, RT_GROUP_ICON = 2, 3, 6, 14


def resources(pe):
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for lang in name.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found[(kind.id, name.id)] = (lang.id, data)
    return found


def strings(found):
    table = {}
    for (kind, block), (_, data) in found.items():
        if kind != RT_STRING:
            continue
        at = 0
        for i in range(16):
            length, = struct.unpack_from("<H", data, at)
            text = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            at += 2 + 2 * length
            if text:
                table[(block - 1) * 16 + i] = text
    return table


def main():
    launcher, original, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    pe, before = pefile.PE(launcher), pefile.PE(original)
    found = resources(pe)
    table = strings(found)
    failures = []
    i = 0
    while i < len(options):
        option, value = options[i], options[i + 1]
        i += 2
        if option == "--string":
            ident, text = value.split("=", 1)
            text = text.replace("\\n", "\n")
            if table.get(int(ident)) != text:
                failures.append(f"string {ident}: {table.get(int(ident))!r}, wanted {text!r}")
        elif option == "--bitmap":
            ident, path = value.split("=", 1)
            wanted = open(path, "rb").read()[14:]
            got = found.get((RT_BITMAP, int(ident)), (0, b""))[1]
            if got != wanted:
                failures.append(f"bitmap {ident}: {len(got)} bytes, not those of {path}")
        elif option == "--icon":
            ico = open(value, "rb").read()
            size, offset = struct.unpack_from("<II", ico, 6 + 8)
            group = found.get((RT_GROUP_ICON, 128), (0, b""))[1]
            if len(group) != 20 or struct.unpack_from("<H", group, 4)[0] != 1:
                failures.append(f"icon group 128: {group.hex()}")
            else:
                image_id, = struct.unpack_from("<H", group, 18)
                if found.get((RT_ICON, image_id), (0, b""))[1] != ico[offset:offset + size]:
                    failures.append(f"icon image {image_id}: not the image of {value}")
        elif option == "--version":
            key, text = value.split("=", 1)
            entries = {}
            for info in pe.FileInfo[0]:
                for st in getattr(info, "StringTable", []):
                    entries.update({k.decode(): v.decode() for k, v in st.entries.items()})
            if entries.get(key) != text:
                failures.append(f"version string {key}: {entries.get(key)!r}, wanted {text!r}")
        elif option == "--file-version":
            fixed = pe.VS_FIXEDFILEINFO[0]
            got = f"{fixed.FileVersionMS >> 16}.{fixed.FileVersionMS & 0xFFFF}.{fixed.FileVersionLS >> 16}.{fixed.FileVersionLS & 0xFFFF}"
            if got != value:
                failures.append(f"file version {got}, wanted {value}")
    # Every section but the resources' keeps its bytes and its place.
    resource_rva = before.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress
    after_sections = {s.VirtualAddress: s for s in pe.sections}
    for section in before.sections:
        if section.VirtualAddress == resource_rva:
            continue
        other = after_sections.get(section.VirtualAddress)
        if other is None or other.get_data() != section.get_data() or other.PointerToRawData != section.PointerToRawData:
            name = section.Name.rstrip(b"\0").decode()
            failures.append(f"section {name} changed")
    if before.OPTIONAL_HEADER.AddressOfEntryPoint != pe.OPTIONAL_HEADER.AddressOfEntryPoint:
        failures.append("entry point changed")
    if pe.OPTIONAL_HEADER.CheckSum not in (0, pe.generate_checksum()):
        failures.append(f"checksum {pe.OPTIONAL_HEADER.CheckSum:#x}, the file's is {pe.generate_checksum():#x}")
    for line in failures:
        print(line)
    print(f"{launcher}: {len(table)} strings, {len(found)} resources: " + ("ok" if not failures else "differences"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
