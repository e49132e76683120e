#!/usr/bin/env python3
"""The pictures of the test disc: a logo and a banner in colours the shipped ones do not use, so that
a screenshot tells the new splash from the old.

    disc_pictures.py make DIR          writes DIR/logo.bmp (73 x 85), DIR/banner.bmp (237 x 59), DIR/app.ico
    disc_pictures.py check SHOT.bmp    the splash on a screenshot shows the new logo and banner, not the old
"""
import struct
import sys

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, NAVY, TEAL, WHITE = 0, 1, 2, 4, 6, 15


def dib(rows, mask=False):
    height, width = len(rows), len(rows[0])
    stride = (width * 4 + 31) // 32 * 4
    pixels = b""
    for row in reversed(rows):
        line = bytes((row[x] << 4) | (row[x + 1] if x + 1 < width else 0) for x in range(0, width, 2))
        pixels += line.ljust(stride, b"\0")
    if mask:
        pixels += b"\0" * (4 * height)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * (2 if mask else 1), 1, 4, 0, len(pixels), 0, 0, 16, 16)
    return header + b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE) + pixels


def make(folder):
    logo = [[WHITE] * 73 for _ in range(85)]
    for y in range(10, 74):
        for x in range(10, 62):
            logo[y][x] = MAROON
    for y in range(85):
        logo[y][72] = BLACK
    logo[84] = [WHITE] * 72 + [BLACK]
    banner = [[WHITE] * 237 for _ in range(59)]
    for y in range(15, 44):
        for x in range(20, 217):
            if (x // 6) % 2 == 0:
                banner[y][x] = GREEN
    icon = [[MAROON if 4 <= x < 28 and 4 <= y < 28 else WHITE for x in range(32)] for y in range(32)]
    for name, rows in (("logo.bmp", logo), ("banner.bmp", banner)):
        data = dib(rows)
        with open(f"{folder}/{name}", "wb") as f:
            f.write(struct.pack("<2sIHHI", b"BM", 14 + len(data), 0, 0, 14 + 40 + 64) + data)
    image = dib(icon, mask=True)
    with open(f"{folder}/app.ico", "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22) + image)


def check(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    counts = {}
    for y in range(height):
        base = offset + y * stride
        for x in range(width):
            b, g, r = data[base + 3 * x:base + 3 * x + 3]
            counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    maroon, green = counts.get(PALETTE[MAROON], 0), counts.get(PALETTE[GREEN], 0)
    teal, navy = counts.get(PALETTE[TEAL], 0), counts.get(PALETTE[NAVY], 0)
    print(f"{path}: maroon {maroon}, green {green}, teal {teal}, navy {navy}")
    # The new logo and banner show; the shipped logo (teal) and banner (navy) do not.
    return 0 if maroon > 500 and green > 200 and teal == 0 and navy == 0 else 1


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
