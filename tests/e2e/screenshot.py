#!/usr/bin/env python3
"""Screenshots of an X display through libX11 (ctypes), for the end-to-end tests.

    screenshot.py OUT.bmp        the whole screen of $DISPLAY as a 24-bit .bmp
    screenshot.py --wait-white OUT.bmp SECONDS
                                 waits until a white area of at least 100 x 80 pixels shows
                                 (the splash), then saves the screen; exit 1 if it never does
"""
import ctypes
import ctypes.util
import struct
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage = None  # a macro in Xlib; the image is freed with XFree below


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def grab(retry_until=None):
    display = x11.XOpenDisplay(None)
    # A loaded X server may refuse one connection of the many a wait makes: try again while there is time.
    while not display and retry_until is not None and time.time() < retry_until:
        time.sleep(0.2)
        display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("screenshot.py: no display")
    screen = x11.XDefaultScreen(display)
    width, height = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
    pointer = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height, 0xFFFFFFFF, 2)
    image = ctypes.cast(pointer, ctypes.POINTER(XImage)).contents
    if image.bits_per_pixel != 32:
        sys.exit("screenshot.py: only 32-bit pixels are read")
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = []
    for y in range(height):
        line = raw[y * image.bytes_per_line:y * image.bytes_per_line + 4 * width]
        rows.append([(line[4 * x + 2] << 16) | (line[4 * x + 1] << 8) | line[4 * x] for x in range(width)])
    x11.XFree(ctypes.c_void_p(image.data))
    x11.XCloseDisplay(ctypes.c_void_p(display))
    return rows


def white_box(rows):
    """Bounding box of the white pixels, or None when fewer than a splash's worth show."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if p == 0xFFFFFF:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    return box if box[2] - box[0] >= 100 and box[3] - box[1] >= 80 else None


def save_bmp(rows, path):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for p in row:
            line += bytes((p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF))
        data += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(data), 0, 0, 54, 40, width, height, 1, 24, 0,
                         len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + data)


def main():
    if len(sys.argv) == 2:
        save_bmp(grab(), sys.argv[1])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "--wait-white":
        deadline = time.time() + float(sys.argv[3])
        while time.time() < deadline:
            rows = grab(retry_until=deadline)
            if white_box(rows):
                save_bmp(rows, sys.argv[2])
                return 0
            time.sleep(0.05)
        return 1
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
