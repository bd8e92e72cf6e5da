#!/usr/bin/env python3
"""Writes common/img/icon.bmp: the 32x32 24-bit window icon.

Magenta (255, 0, 255) is the transparent colour; the icon is a teal disc
with a light "v" on it.
"""
import math
import struct
import sys

SIZE = 32
MAGENTA = (255, 0, 255)


def pixel(x, y):
    # y counts from the top here; the BMP rows are written bottom-up below.
    cx = cy = (SIZE - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r > 15.2:
        return MAGENTA
    # The "v": two strokes meeting at the bottom centre.
    for sx in (-1, 1):
        # distance from the line through (cx, 24) and (cx + sx*9, 7)
        x0, y0, x1, y1 = cx, 24.0, cx + sx * 9.0, 7.0
        t = max(0.0, min(1.0, ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) /
                         ((x1 - x0) ** 2 + (y1 - y0) ** 2)))
        d = math.hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0)))
        if d < 1.9:
            return (235, 245, 240)
    shade = int(40 * (1 - r / 15.2))
    return (20 + shade, 120 + shade, 130 + shade)


def main(path):
    row_bytes = SIZE * 3  # 96: already a multiple of 4, so rows need no padding
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            data += bytes((b, g, r))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    assert len(data) == row_bytes * SIZE
    with open(path, 'wb') as f:
        f.write(header + info + data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'common/img/icon.bmp')
