#!/usr/bin/env python3
"""Writes common/img/font/droid_6x13.png: the GUI's 6x13 glyph sheet.

The glyphs come from X11's public-domain "fixed" 6x13 font (misc-fixed,
Latin-1), as Debian's xfonts-base installs it. Byte value c sits in column
c % 16 and row c // 16 of a 16 x 16 grid of 6 x 13 cells; row 0 is the top
of the image. Ink is opaque white, everything else transparent black, so the
sheet reads well with and without blending.

usage: make_font_sheet.py [PCF_GZ] [OUT_PNG]
"""
import gzip
import struct
import sys
import zlib

CELL_W, CELL_H = 6, 13
GRID = 16
DEFAULT_SRC = "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz"
DEFAULT_OUT = "common/img/font/droid_6x13.png"

PCF_PROPERTIES = 1 << 0
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_COMPRESSED_METRICS = 0x100


class Table:
    """One PCF table: its own format word decides the byte order."""

    def __init__(self, data, offset):
        self.data = data
        self.pos = offset
        (self.format,) = struct.unpack_from("<i", data, offset)
        self.pos += 4
        self.big = bool(self.format & (1 << 2))

    def _read(self, fmt, size):
        (v,) = struct.unpack_from((">" if self.big else "<") + fmt, self.data, self.pos)
        self.pos += size
        return v

    def i32(self):
        return self._read("i", 4)

    def i16(self):
        return self._read("h", 2)

    def u16(self):
        return self._read("H", 2)

    def u8(self):
        return self._read("B", 1)


def read_pcf(data):
    if data[:4] != b"\x01fcp":
        raise SystemExit("not a PCF font")
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset

    def properties():
        t = Table(data, tables[PCF_PROPERTIES])
        n = t.i32()
        props = []
        for _ in range(n):
            name, is_string, value = t.i32(), t.u8(), t.i32()
            props.append((name, is_string, value))
        pad = (n & 3) and (4 - (n & 3))
        t.pos += pad
        t.i32()  # size of the string area
        strings = t.pos

        def s(off):
            end = data.index(b"\0", strings + off)
            return data[strings + off:end].decode("latin-1")

        return {s(name): (s(value) if is_string else value) for name, is_string, value in props}

    def metrics():
        t = Table(data, tables[PCF_METRICS])
        out = []
        if t.format & PCF_COMPRESSED_METRICS:
            for _ in range(t.i16()):
                lsb, rsb, width, ascent, descent = (t.u8() - 0x80 for _ in range(5))
                out.append((lsb, rsb, width, ascent, descent))
        else:
            for _ in range(t.i32()):
                lsb, rsb, width, ascent, descent, _attr = (t.i16() for _ in range(6))
                out.append((lsb, rsb, width, ascent, descent))
        return out

    def bitmaps(glyph_metrics):
        t = Table(data, tables[PCF_BITMAPS])
        n = t.i32()
        offsets = [t.i32() for _ in range(n)]
        sizes = [t.i32() for _ in range(4)]
        pad = 1 << (t.format & 3)
        msb_bit = bool(t.format & (1 << 3))
        unit = 1 << ((t.format >> 4) & 3)
        base = t.pos
        blob = data[base:base + sizes[t.format & 3]]
        glyphs = []
        for g in range(n):
            lsb, rsb, _w, ascent, descent = glyph_metrics[g]
            w, h = rsb - lsb, ascent + descent
            row_bytes = ((w + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for y in range(h):
                row = bytearray(blob[offsets[g] + y * row_bytes:offsets[g] + (y + 1) * row_bytes])
                # Bytes within a scan unit come in the file's byte order.
                if unit > 1 and t.big != msb_bit:
                    for k in range(0, len(row), unit):
                        row[k:k + unit] = row[k:k + unit][::-1]
                bits = []
                for x in range(w):
                    byte = row[x // 8]
                    bit = (byte >> (7 - x % 8)) & 1 if msb_bit else (byte >> (x % 8)) & 1
                    bits.append(bit)
                rows.append(bits)
            glyphs.append(rows)
        return glyphs

    def encodings():
        t = Table(data, tables[PCF_BDF_ENCODINGS])
        min2, max2, min1, max1, default = (t.i16() for _ in range(5))
        n = (max2 - min2 + 1) * (max1 - min1 + 1)
        index = [t.u16() for _ in range(n)]
        per_row = max2 - min2 + 1

        def glyph_of(code):
            b1, b2 = code >> 8, code & 0xFF
            if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
                return None
            g = index[(b1 - min1) * per_row + (b2 - min2)]
            return None if g == 0xFFFF else g

        return glyph_of

    m = metrics()
    return properties(), m, bitmaps(m), encodings()


def write_png(path, width, height, rgba_rows):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in rgba_rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SRC
    out = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    with gzip.open(src, "rb") as f:
        data = f.read()
    props, metrics, glyphs, glyph_of = read_pcf(data)
    font_ascent = props.get("FONT_ASCENT", 11)

    width, height = CELL_W * GRID, CELL_H * GRID
    ink = [[0] * width for _ in range(height)]
    for code in range(256):
        g = glyph_of(code)
        if g is None:
            continue
        lsb, _rsb, _w, ascent, _descent = metrics[g]
        cx, cy = (code % GRID) * CELL_W, (code // GRID) * CELL_H
        top = font_ascent - ascent  # rows from the cell's top to the glyph's top
        for y, bits in enumerate(glyphs[g]):
            for x, bit in enumerate(bits):
                px, py = lsb + x, top + y
                if bit and 0 <= px < CELL_W and 0 <= py < CELL_H:
                    ink[cy + py][cx + px] = 1

    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += b"\xff\xff\xff\xff" if ink[y][x] else b"\0\0\0\0"
        rows.append(row)
    write_png(out, width, height, rows)


if __name__ == "__main__":
    main()
