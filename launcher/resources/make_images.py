#!/usr/bin/env python3
"""Draws the launcher's pictures: the maker's logo (logo.bmp), the product-name banner (banner.bmp)
and the program icon (quillon.ico), all with the 16 standard colours at 4 bits per pixel.

    make_images.py [OUTDIR]        (default: the folder of this script)

The output is committed; run this again only to change a picture.
"""
import os
import struct
import sys

# The 16 standard colours, in palette order, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, NAVY, TEAL, SILVER, GRAY, YELLOW, WHITE = 0, 1, 4, 6, 7, 8, 11, 15


def canvas(width, height, colour=WHITE):
    return [[colour] * width for _ in range(height)]


def fill_rect(img, x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, len(img))):
        for x in range(max(x0, 0), min(x1, len(img[0]))):
            img[y][x] = colour


def fill_disc(img, cx, cy, r, colour):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = colour


def draw_emblem(img, size):
    """A sword's cross-guard on a teal disc inside a navy ring, scaled to fit size x size."""
    s = size / 72.0
    c = size / 2.0 - 0.5
    fill_disc(img, c, c, 34 * s, NAVY)
    fill_disc(img, c, c, 30 * s, TEAL)
    # blade
    fill_rect(img, round(c - 3 * s), round(c - 24 * s), round(c + 4 * s), round(c + 22 * s), SILVER)
    fill_rect(img, round(c - 1 * s), round(c - 22 * s), round(c + 2 * s), round(c + 20 * s), WHITE)
    # the cross-guard with its two quillons
    fill_rect(img, round(c - 22 * s), round(c + 4 * s), round(c + 23 * s), round(c + 9 * s), MAROON)
    fill_disc(img, c - 22 * s, c + 6.5 * s, 4 * s, MAROON)
    fill_disc(img, c + 22 * s, c + 6.5 * s, 4 * s, MAROON)
    # grip and pommel
    fill_rect(img, round(c - 2 * s), round(c + 9 * s), round(c + 3 * s), round(c + 24 * s), GRAY)
    fill_disc(img, c, c + 26 * s, 4 * s, YELLOW)


def logo():
    # 73 x 85: the picture lies within the top-left 72 x 84 pixels, which are all that is drawn;
    # the right-most column is black and the bottom row white but for its last pixel.
    img = canvas(73, 85)
    sub = canvas(72, 72)
    draw_emblem(sub, 72)
    for y in range(72):
        img[y + 6][:72] = sub[y]
    for y in range(85):
        img[y][72] = BLACK
    return img


GLYPHS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "d": ["....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
}


def banner():
    # 237 x 59: the product name in dark blue lettering on white, over a thin rule.
    img = canvas(237, 59)
    text, sx, sy, gap, space = "Tandeo 95", 4, 5, 4, 16
    width = sum(space if ch == " " else 5 * sx + gap for ch in text) - gap
    x, top = (237 - width) // 2, 10
    for ch in text:
        if ch == " ":
            x += space
            continue
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    fill_rect(img, x + col * sx, top + row * sy, x + (col + 1) * sx, top + (row + 1) * sy, NAVY)
        x += 5 * sx + gap
    fill_rect(img, 12, 50, 225, 52, NAVY)
    return img


def packed_rows(img):
    """4-bit rows, bottom row first, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(img):
        line = bytearray()
        for i in range(0, len(row), 2):
            hi = row[i]
            lo = row[i + 1] if i + 1 < len(row) else 0
            line.append(hi << 4 | lo)
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_size, 2835, 2835, 16, 16)


def bmp_bytes(img):
    pixels = packed_rows(img)
    header = info_header(len(img[0]), len(img), len(pixels)) + palette_bytes()
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels


def ico_bytes(img):
    size = len(img)
    xor = packed_rows(img)
    and_mask = bytes(((size + 31) // 32 * 4) * size)  # all opaque
    body = info_header(size, size * 2, len(xor) + len(and_mask)) + palette_bytes() + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), 6 + 16)
    return directory + entry + body


def icon():
    img = canvas(32, 32)
    draw_emblem(img, 32)
    return img


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, data in (("logo.bmp", bmp_bytes(logo())), ("banner.bmp", bmp_bytes(banner())),
                       ("quillon.ico", ico_bytes(icon()))):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
