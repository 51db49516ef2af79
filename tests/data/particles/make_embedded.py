#!/usr/bin/env python3
"""Writes embedded.plist: a particle definition whose texture travels inside it
as a gzip-compressed, base64-encoded PNG (8 x 8: red top half, blue bottom
half, opaque). Run from this directory; the output is checked in."""
import base64
import gzip
import struct
import zlib


def png(width, height, pixel):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


image = png(8, 8, lambda x, y: (255, 0, 0, 255) if y < 4 else (0, 0, 255, 255))
# mtime 0 keeps the output the same from run to run.
encoded = base64.b64encode(gzip.compress(image, mtime=0)).decode("ascii")
lines = "\n".join(encoded[i:i + 64] for i in range(0, len(encoded), 64))

values = [
    ("maxParticles", "integer", "40"),
    ("duration", "real", "-1"),
    ("blendFuncSource", "integer", "1"),
    ("blendFuncDestination", "integer", "771"),
    ("startColorRed", "real", "1"),
    ("startColorGreen", "real", "1"),
    ("startColorBlue", "real", "1"),
    ("startColorAlpha", "real", "1"),
    ("finishColorRed", "real", "1"),
    ("finishColorGreen", "real", "1"),
    ("finishColorBlue", "real", "1"),
    ("finishColorAlpha", "real", "1"),
    ("startParticleSize", "real", "16"),
    ("finishParticleSize", "real", "-1"),
    ("emitterType", "integer", "0"),
    ("particleLifespan", "real", "2"),
    ("textureFileName", "string", "particles-embedded-spark.png"),
]
with open("embedded.plist", "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
    out.write('<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n')
    out.write('<plist version="1.0">\n<dict>\n')
    for key, kind, value in values:
        out.write(f"\t<key>{key}</key>\n\t<{kind}>{value}</{kind}>\n")
    out.write(f"\t<key>textureImageData</key>\n\t<string>{lines}</string>\n")
    out.write("</dict>\n</plist>\n")
