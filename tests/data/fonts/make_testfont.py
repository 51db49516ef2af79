#!/usr/bin/env python3
"""Writes testfont.png and testfont.fnt: a small bitmap font for the label
tests (digits, A, B, C, V, '.', space), drawn from 5 x 7 dot patterns at
twice their size. Both files are kept in the tree; run this again after
changing the glyphs."""

import os
import struct
import zlib

GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    ".": ["000", "000", "000", "000", "000", "011", "011"],
}
SCALE = 2
CELL = 12  # pixels per glyph slot across, 16 down
PAGE_W, PAGE_H = 128, 32
LINE_HEIGHT, BASE = 20, 17


def png(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = [[0] * (PAGE_W * 4) for _ in range(PAGE_H)]
    chars = []
    for k, (ch, rows) in enumerate(GLYPHS.items()):
        gx, gy = 1 + (k % 10) * CELL, 1 + (k // 10) * 16
        w, h = len(rows[0]) * SCALE, len(rows) * SCALE
        for r, line in enumerate(rows):
            for c, dot in enumerate(line):
                if dot == "1":
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            x, y = gx + c * SCALE + dx, gy + r * SCALE + dy
                            pixels[y][x * 4:x * 4 + 4] = [255, 255, 255, 255]
        chars.append((ord(ch), gx, gy, w, h, 1, BASE - h, w + 2))
    chars.append((32, 0, 0, 0, 0, 0, 0, 8))

    with open(os.path.join(here, "testfont.png"), "wb") as f:
        f.write(png(PAGE_W, PAGE_H, pixels))
    lines = [
        'info face="LanternTest" size=14 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        'padding=0,0,0,0 spacing=1,1',
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, BASE, PAGE_W, PAGE_H),
        'page id=0 file="testfont.png"',
        "chars count=%d" % len(chars),
    ]
    for (cid, x, y, w, h, xo, yo, xa) in chars:
        lines.append("char id=%-4d x=%-4d y=%-4d width=%-4d height=%-4d xoffset=%-4d yoffset=%-4d xadvance=%-4d "
                     "page=0  chnl=15" % (cid, x, y, w, h, xo, yo, xa))
    lines += ["kernings count=1", "kerning first=65  second=86  amount=-2"]
    with open(os.path.join(here, "testfont.fnt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
