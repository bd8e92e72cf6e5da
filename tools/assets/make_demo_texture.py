#!/usr/bin/env python3
"""Writes common/img/demo/tile.png: the 128x128 RGBA picture the main script
shows on its textured quad.

A round tile: warm-to-cool diagonal gradient, concentric rings and a
checker of soft squares, with an antialiased transparent rim so it sits well
on any background with blending on.

usage: make_demo_texture.py [OUT_PNG]
"""
import math
import struct
import sys
import zlib

SIZE = 128
DEFAULT_OUT = "common/img/demo/tile.png"


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def pixel(x, y):
    u = (x + 0.5) / SIZE
    v = (y + 0.5) / SIZE
    cx, cy = u - 0.5, v - 0.5
    r = math.hypot(cx, cy) * 2.0  # 0 at the centre, 1 at the rim
    base = mix((255, 150, 60), (40, 180, 200), (u + v) * 0.5)
    # Concentric rings, brighter towards the centre.
    ring = 0.5 + 0.5 * math.cos(r * math.pi * 7.0)
    col = mix(base, (255, 255, 255), 0.25 * ring * (1.0 - r))
    # A checker of 8 x 8 cells, darkening every other one a little.
    if (int(u * 8) + int(v * 8)) % 2:
        col = mix(col, (20, 30, 60), 0.18)
    # Antialiased round rim.
    alpha = max(0.0, min(1.0, (0.98 - r) * SIZE * 0.5))
    return tuple(int(max(0, min(255, c))) for c in col) + (int(alpha * 255),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row.extend(pixel(x, y))
        rows.append(row)
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
