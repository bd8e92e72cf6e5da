#!/usr/bin/env python3
"""Finds strings drawn in the GUI font in a screenshot.

Usage: find_text.py SHOT.png FONT.png TEXT...
       find_text.py SHOT.png FONT.png --read X,Y
For each TEXT prints one line: the text, a tab, and the top-left corners
("x,y" in image pixels, y down) of every place it is drawn, separated by
spaces (nothing after the tab when it is not found). With --read, prints the
printable characters drawn in the cells from X,Y rightwards, up to the first
cell that holds none of them.

A place matches when, in every 6 x 13 cell of the string, each pixel of the
glyphs is brighter than each pixel around them by a clear margin: text is
drawn in white over the darker window, bar and title colours, so this holds
whatever the background, and a different string fails it.
"""
import subprocess
import sys

CELL_W, CELL_H = 6, 13
MARGIN = 60  # r + g + b


def read_pnm(cmd):
    """Width, height and samples of the PNM that `cmd` writes to stdout."""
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
    return int(fields[1]), int(fields[2]), data[pos:]


def main():
    shot, font, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    width, height, rgb = read_pnm(["convert", shot, "-alpha", "off", "ppm:-"])
    bright = [rgb[i] + rgb[i + 1] + rgb[i + 2] for i in range(0, width * height * 3, 3)]
    # The glyphs are the sheet's alpha channel: 16 x 16 cells, code = row * 16 + column.
    sheet_w, _, alpha = read_pnm(["convert", font, "-alpha", "extract", "pgm:-"])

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

    if texts[:1] == ["--read"]:
        x, y = (int(v) for v in texts[1].split(","))
        glyphs = {}
        for code in range(33, 127):
            on, off = cells(chr(code))
            glyphs[chr(code)] = (on, off, list(zip(on, off)))
        out = ""
        while x + CELL_W <= width and 0 <= y <= height - CELL_H:
            hit = [ch for ch, (on, off, pairs) in glyphs.items() if matches(y * width + x, on, off, pairs)]
            if len(hit) != 1:
                break
            out += hit[0]
            x += CELL_W
        print(out)
        return

    for text in texts:
        on, off = cells(text)
        found = []
        if on and off:
            pairs = list(zip(on, off))
            span_w = CELL_W * len(text)
            for y in range(height - CELL_H + 1):
                for x in range(width - span_w + 1):
                    if matches(y * width + x, on, off, pairs):
                        found.append(f"{x},{y}")
        print(text + "\t" + " ".join(found))


if __name__ == "__main__":
    main()
