#!/usr/bin/env python3
"""Checks a picture of the splash against its layout: white ground, the banner and the logo in
their cells of the 20 x 20 grid, the text beginning at (77, 6).

    check_splash.py PICTURE.bmp [--find]

Without --find the picture is the client area itself (the canvas of the headless build); with it,
the client area is found on a screenshot as the bounding box of its white pixels.
"""
import struct
import sys

NAVY, TEAL, WHITE = 0x000080, 0x008080, 0xFFFFFF


def read_bmp(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    if bits != 24:
        sys.exit(f"{path}: {bits} bits per pixel, 24 expected")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * stride
        rows.append([data[base + 3 * x + 2] << 16 | data[base + 3 * x + 1] << 8 | data[base + 3 * x]
                     for x in range(width)])
    return rows


def main():
    rows = read_bmp(sys.argv[1])
    if "--find" in sys.argv:
        xs = [x for row in rows for x, p in enumerate(row) if p == WHITE]
        ys = [y for y, row in enumerate(rows) if WHITE in row]
        left, top, right, bottom = min(xs), min(ys), max(xs) + 1, max(ys) + 1
        rows = [row[left:right] for row in rows[top:bottom]]
    height, width = len(rows), len(rows[0])
    ux, uy = width // 20, height // 20
    banner = (2 * ux, 13 * uy, 18 * ux, 17 * uy)
    logo = (ux, uy, 9 * ux, 11 * uy)
    failures = []

    def inside(box, x, y, slack=1):
        return box[0] - slack <= x < box[2] + slack and box[1] - slack <= y < box[3] + slack

    counts = {"navy_banner": 0, "teal_logo": 0, "navy_outside": 0, "teal_outside": 0}
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if p == NAVY:
                if inside(banner, x, y, 0):
                    counts["navy_banner"] += 1
                elif not inside(banner, x, y) and not inside(logo, x, y):
                    counts["navy_outside"] += 1
            elif p == TEAL:
                if inside(logo, x, y, 0):
                    counts["teal_logo"] += 1
                elif not inside(logo, x, y):
                    counts["teal_outside"] += 1
    if counts["navy_banner"] < 200:
        failures.append(f"too little dark blue in the banner's cells {banner}: {counts['navy_banner']}")
    if counts["teal_logo"] < 500:
        failures.append(f"too little of the logo in its cells {logo}: {counts['teal_logo']}")
    if counts["navy_outside"] or counts["teal_outside"]:
        failures.append(f"colour outside banner and logo: {counts}")
    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1), (width // 2, 12 * uy)):
        if rows[y][x] != WHITE:
            failures.append(f"ground at ({x}, {y}) is {rows[y][x]:06X}, not white")
    # The text: dark pixels from (77, 6) on, right of the logo's cells, and none just above it.
    text_x0 = max(77, logo[2] + 1)
    dark = sum(1 for y in range(6, min(height, 6 + 16)) for x in range(text_x0, min(width, 77 + 90))
               if sum(((rows[y][x] >> s) & 0xFF) for s in (0, 8, 16)) < 3 * 96)
    above = sum(1 for y in range(0, 5) for x in range(text_x0, min(width, 77 + 90)) if rows[y][x] != WHITE)
    if dark < 20:
        failures.append(f"no text at (77, 6): {dark} dark pixels")
    if above:
        failures.append(f"{above} pixels drawn above the text's top at y 6")
    print(f"splash {width} x {height}, cells {ux} x {uy}: " + ("ok" if not failures else "; ".join(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
