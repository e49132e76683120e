#!/usr/bin/env python3
"""Turns resources.def into the launcher's resources for both builds.

    make_resources.py DEFINITION OUTDIR [PICTURE_DIR]

writes OUTDIR/resource_ids.h (the ids, usable from C++ and from .rc files), OUTDIR/launcher.rc (for
windres) and OUTDIR/resource_table.cpp (the same resources as data). Texts are stored in code page
1252; a text that has no 1252 form is an error, so the two outputs can never differ. The pictures
are looked for beside the definition unless PICTURE_DIR names their folder.
"""
import os
import sys

CODE_PAGE = "cp1252"


def decode_text(token, where):
    """A definition text: UTF-8 with the escapes \\n, \\" and \\\\, to 1252 bytes."""
    out = bytearray()
    i = 0
    while i < len(token):
        ch = token[i]
        if ch == "\\":
            if i + 1 >= len(token):
                sys.exit(f"{where}: dangling backslash")
            nxt = token[i + 1]
            mapping = {"n": b"\n", '"': b'"', "\\": b"\\"}
            if nxt not in mapping:
                sys.exit(f"{where}: unknown escape \\{nxt}")
            out += mapping[nxt]
            i += 2
            continue
        try:
            out += ch.encode(CODE_PAGE)
        except UnicodeEncodeError:
            sys.exit(f"{where}: {ch!r} has no code page 1252 form")
        i += 1
    return bytes(out)


def split_line(line, where):
    # shlex would eat backslashes; the texts keep theirs, so quotes are parsed here.
    tokens, i = [], 0
    while i < len(line):
        if line[i].isspace():
            i += 1
            continue
        if line[i] == '"':
            j, buf = i + 1, []
            while j < len(line) and line[j] != '"':
                if line[j] == "\\" and j + 1 < len(line):
                    buf.append(line[j:j + 2])
                    j += 2
                else:
                    buf.append(line[j])
                    j += 1
            if j >= len(line):
                sys.exit(f"{where}: unterminated text")
            tokens.append(("text", "".join(buf)))
            i = j + 1
        else:
            j = i
            while j < len(line) and not line[j].isspace():
                j += 1
            tokens.append(("word", line[i:j]))
            i = j
    return tokens


def parse(path):
    res = {"strings": [], "dialogs": [], "icons": [], "bitmaps": [], "version": None,
           "version_block": None, "version_strings": [], "language": None}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = f"{path}:{number}"
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            tokens = split_line(line, where)
            kind = tokens[0][1]
            values = [t[1] for t in tokens[1:]]
            texts = [decode_text(t[1], where) for t in tokens[1:] if t[0] == "text"]
            if kind == "language":
                res["language"] = int(values[0], 0)
            elif kind == "string":
                res["strings"].append((int(values[0]), values[1], texts[0]))
            elif kind == "dialog":
                ident, name = int(values[0]), values[1]
                style, exstyle = int(values[2], 0), int(values[3], 0)
                x, y, cx, cy, points = (int(v) for v in values[4:9])
                res["dialogs"].append((ident, name, style, exstyle, x, y, cx, cy, points, texts[0]))
            elif kind in ("icon", "bitmap"):
                res[kind + "s"].append((int(values[0]), values[1], values[2]))
            elif kind == "version":
                res["version"] = [int(v) for v in values[0].split(",")]
            elif kind == "version-block":
                res["version_block"] = (values[0], int(values[1]))
            elif kind == "version-string":
                res["version_strings"].append((values[0], texts[0]))
            else:
                sys.exit(f"{where}: unknown resource kind {kind}")
    ids = [s[0] for s in res["strings"]]
    if len(ids) != len(set(ids)):
        sys.exit(f"{path}: a string id is defined twice")
    return res


def c_literal(data):
    """Bytes as a C string literal; octal escapes cannot swallow the next character."""
    out = []
    for b in data:
        if b == 0x5C:
            out.append("\\\\")
        elif b == 0x22:
            out.append('\\"')
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def rc_literal(data):
    # windres reads octal escapes as bytes of the #pragma code_page; a quote is doubled in .rc texts.
    out = []
    for b in data:
        if b == 0x22:
            out.append('""')
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="latin-1") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="latin-1", newline="\n") as f:
        f.write(text)


def ids_header(res):
    lines = ["// Generated from resources.def by make_resources.py. Do not edit.", "#pragma once", ""]
    named = [(s[0], s[1]) for s in res["strings"] if s[1] != "-"]
    named += [(d[0], d[1]) for d in res["dialogs"]]
    named += [(i[0], i[1]) for i in res["icons"] + res["bitmaps"]]
    for ident, name in sorted(named):
        lines.append(f"#define {name} {ident}")
    return "\n".join(lines) + "\n"


def rc_file(res, source_dir):
    lang = res["language"]
    primary, sub = lang & 0x3FF, lang >> 10
    out = ["// Generated from resources.def by make_resources.py. Do not edit.",
           "#pragma code_page(1252)",
           f"LANGUAGE {primary}, {sub}", ""]
    for ident, name, path in res["icons"]:
        out.append(f'{ident} ICON "{os.path.join(source_dir, path)}"')
    for ident, name, path in res["bitmaps"]:
        out.append(f'{ident} BITMAP "{os.path.join(source_dir, path)}"')
    out.append("")
    for ident, name, style, exstyle, x, y, cx, cy, points, face in res["dialogs"]:
        out += [f"{ident} DIALOG {x}, {y}, {cx}, {cy}",
                f"STYLE 0x{style:08X}",
                f"EXSTYLE 0x{exstyle:08X}",
                f"FONT {points}, {rc_literal(face)}",
                "BEGIN", "END", ""]
    out += ["STRINGTABLE", "BEGIN"]
    for ident, name, text in res["strings"]:
        out.append(f"    {ident}, {rc_literal(text)}")
    out += ["END", ""]
    v = res["version"]
    block, code_page = res["version_block"]
    out += ["1 VERSIONINFO",
            f"FILEVERSION {v[0]},{v[1]},{v[2]},{v[3]}",
            f"PRODUCTVERSION {v[0]},{v[1]},{v[2]},{v[3]}",
            "FILEFLAGSMASK 0x3F", "FILEFLAGS 0x0", "FILEOS 0x4", "FILETYPE 0x1", "FILESUBTYPE 0x0",
            "BEGIN",
            '    BLOCK "StringFileInfo"', "    BEGIN",
            f'        BLOCK "{block}"', "        BEGIN"]
    for key, value in res["version_strings"]:
        # The NUL makes windres store an empty value as a one-character string, as resource
        # compilers do for these fields.
        out.append(f'            VALUE "{key}", {rc_literal(value)[:-1]}\\0"')
    out += ["        END", "    END",
            '    BLOCK "VarFileInfo"', "    BEGIN",
            f"        VALUE \"Translation\", 0x{lang:X}, {code_page}",
            "    END", "END", ""]
    return "\n".join(out)


def table_file(res, source_dir):
    out = ["// Generated from resources.def by make_resources.py. Do not edit.",
           '#include "platform/framework/resource_module.h"', "", "namespace {", ""]
    out.append("const framework::StringResource kStrings[] = {")
    for ident, name, text in sorted(res["strings"]):
        out.append(f"    {{{ident}, {c_literal(text)}}},")
    out += ["};", ""]
    out.append("const framework::DialogResource kDialogs[] = {")
    for ident, name, style, exstyle, x, y, cx, cy, points, face in res["dialogs"]:
        out.append(f"    {{{ident}, 0x{style:08X}u, 0x{exstyle:08X}u, {x}, {y}, {cx}, {cy}, {points}, "
                   f"{c_literal(face)}, 0}},")
    out += ["};", ""]
    for kind in ("bitmaps", "icons"):
        for ident, name, path in res[kind]:
            with open(os.path.join(source_dir, path), "rb") as f:
                data = f.read()
            out.append(f"const unsigned char k{name}[{len(data)}] = {{")
            for i in range(0, len(data), 20):
                out.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
            out += ["};", ""]
        out.append(f"const framework::BinaryResource k{kind.capitalize()}[] = {{")
        for ident, name, path in res[kind]:
            out.append(f"    {{{ident}, k{name}, sizeof k{name}}},")
        out += ["};", ""]
    out.append("const framework::VersionString kVersionStrings[] = {")
    for key, value in res["version_strings"]:
        out.append(f"    {{{c_literal(key.encode())}, {c_literal(value)}}},")
    out += ["};", "", "}  // namespace", ""]
    v = res["version"]
    out += ["// The launcher's resources; register_resources.cpp hands them to the framework.",
            "const framework::ResourceModule& LauncherResourceTable() {",
            "    static const framework::ResourceModule module = {",
            f"        0x{res['language']:04X}u,",
            "        kStrings, sizeof kStrings / sizeof kStrings[0],",
            "        kDialogs, sizeof kDialogs / sizeof kDialogs[0],",
            "        kBitmaps, sizeof kBitmaps / sizeof kBitmaps[0],",
            "        kIcons, sizeof kIcons / sizeof kIcons[0],",
            f"        {{{v[0]}, {v[1]}, {v[2]}, {v[3]}}},",
            f"        {c_literal(res['version_block'][0].encode())},",
            "        kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0],",
            "    };", "    return module;", "}", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: make_resources.py DEFINITION OUTDIR [PICTURE_DIR]")
    definition, outdir = sys.argv[1], sys.argv[2]
    source_dir = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else os.path.dirname(os.path.abspath(definition))
    res = parse(definition)
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, "resource_ids.h"), ids_header(res))
    write_if_changed(os.path.join(outdir, "launcher.rc"), rc_file(res, source_dir))
    write_if_changed(os.path.join(outdir, "resource_table.cpp"), table_file(res, source_dir))


if __name__ == "__main__":
    main()
