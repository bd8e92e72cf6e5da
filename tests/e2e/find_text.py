#!/usr/bin/env python3
"""Finds strings drawn in the GUI font in a screenshot.

Usage: find_text.py SHOT.png|SHOT.ppm FONT.png|FONT.pgm ITEM...
An ITEM is a TEXT or "--read X,Y"; one line is printed per item, in order.
For a TEXT: the text, a tab, and the top-left corners ("x,y" in image pixels,
y down) of every place it is drawn, separated by spaces (nothing after the
tab when it is not found). For --read: the printable characters drawn in the
cells from X,Y rightwards, up to the first cell that holds none of them.

A place matches when, in every 6 x 13 cell of the string, each pixel of the
glyphs is brighter than each pixel around them by a clear margin: text is
drawn in white over the darker window, bar and title colours, so this holds
whatever the background, and a different string fails it.
"""
import re
import subprocess
import sys

CELL_W, CELL_H = 6, 13
MARGIN = 60  # r + g + b
# Glyph pixels are white at an alpha of at least 0.6: never darker than this.
GLYPH_MIN = 350


def read_pnm(cmd):
    """Width, height and samples of a PNM file, or of the one `cmd` writes."""
    if isinstance(cmd, str):
        with open(cmd, "rb") as f:
            data = f.read()
    else:
        data = subprocess.run(cmd, check=True, capture_output=True).stdout
    # Header: magic, width, height, maxval, each followed by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if int(fields[3]) != 255:
        sys.exit("find_text.py: only 8-bit images (maxval 255) are read")
    return int(fields[1]), int(fields[2]), data[pos:]


def main():
    shot, font, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    # A shot already converted to a PPM file is read directly.
    width, height, rgb = read_pnm(shot if shot.endswith(".ppm") else ["convert", shot, "-alpha", "off", "ppm:-"])
    bright = [r + g + b for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3])]
    # Places to try: where the first glyph pixel of a string could be.
    hot = bytes(1 if v >= GLYPH_MIN else 0 for v in bright)
    hot_pixels = [m.start() for m in re.finditer(b"\x01", hot)]
    # The glyphs are the sheet's alpha channel: 16 x 16 cells, code = row * 16 + column.
    # (A PGM of that channel is read directly.)
    sheet_w, _, alpha = read_pnm(font if font.endswith(".pgm") else ["convert", font, "-alpha", "extract", "pgm:-"])

    def glyph_on(ch, gx, gy):
        code = ord(ch)
        x = (code % 16) * CELL_W + gx
        y = (code // 16) * CELL_H + gy
        return alpha[y * sheet_w + x] > 127

    def cells(text):
        """Offsets of the glyph pixels and of the pixels around them."""
        on, off = [], []
        for i, ch in enumerate(text):
            for gy in range(CELL_H):
                for gx in range(CELL_W):
                    (on if glyph_on(ch, gx, gy) else off).append(gy * width + i * CELL_W + gx)
        return on, off

    def matches(base, on, off, pairs):
        # Cheap pairs first: nearly every place fails at the first of them.
        if any(bright[base + a] < bright[base + b] + MARGIN for a, b in pairs):
            return False
        low = min(bright[base + a] for a in on)
        return all(bright[base + b] + MARGIN <= low for b in off)

    glyphs = {}

    def read(x, y):
        if not glyphs:
            for code in range(33, 127):
                on, off = cells(chr(code))
                glyphs[chr(code)] = (on, off, list(zip(on, off)))
        out = ""
        while 0 <= x <= width - CELL_W and 0 <= y <= height - CELL_H:
            hit = [ch for ch, (on, off, pairs) in glyphs.items() if matches(y * width + x, on, off, pairs)]
            if len(hit) != 1:
                break
            out += hit[0]
            x += CELL_W
        return out

    def find(text):
        on, off = cells(text)
        found = []
        if on and off:
            pairs = list(zip(on, off))
            span_w = CELL_W * len(text)
            first = on[0]
            for pixel in hot_pixels:
                base = pixel - first
                y, x = divmod(base, width)
                if base < 0 or x > width - span_w or y > height - CELL_H:
                    continue
                if matches(base, on, off, pairs):
                    found.append(f"{x},{y}")
        return text + "\t" + " ".join(found)

    i = 0
    while i < len(texts):
        if texts[i] == "--read":
            x, y = (int(v) for v in texts[i + 1].split(","))
            print(read(x, y))
            i += 2
        else:
            print(find(texts[i]))
            i += 1


if __name__ == "__main__":
    main()
