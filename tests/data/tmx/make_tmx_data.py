#!/usr/bin/env python3
"""Writes the tile-map test data in this directory: TMX maps of each
orientation (base64 layer data, plain, gzip and zlib), an external tileset,
their tileset images, and a TGA tile map with its tile image.

Run it from anywhere; it rewrites every file it owns. The tests know the
contents described here (colours, ids, sizes), so change both together.
"""
import base64
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Tile colours (RGBA). Tile k of the square tileset is PALETTE[k].
PALETTE = [
    (255, 0, 0, 255),      # 0 red
    (0, 255, 0, 255),      # 1 green
    (0, 0, 255, 255),      # 2 blue
    (255, 255, 0, 255),    # 3 yellow
    (255, 0, 255, 255),    # 4 magenta
    (0, 255, 255, 255),    # 5 cyan
    (255, 255, 255, 255),  # 6 white
    (255, 128, 0, 255),    # 7 orange
]


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)


def png(width, height, pixel):
    """RGBA PNG; pixel(x, y) from the top-left corner."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def square_tiles(pixel_size=32, across=4, down=2):
    """Solid tiles, one palette colour each, with a 2-pixel black frame so
    tile edges show in a rendered frame."""
    def pixel(x, y):
        tx, ty = x % pixel_size, y % pixel_size
        if min(tx, ty) < 2 or max(tx, ty) >= pixel_size - 2:
            return (0, 0, 0, 255)
        return PALETTE[(y // pixel_size) * across + x // pixel_size]
    return png(pixel_size * across, pixel_size * down, pixel)


def diamond_tiles(w=64, h=32, across=2, down=2):
    """Isometric tiles: a coloured diamond on a transparent background."""
    def pixel(x, y):
        tx, ty = x % w + 0.5, y % h + 0.5
        inside = abs(tx - w / 2) / (w / 2) + abs(ty - h / 2) / (h / 2) <= 1.0
        if not inside:
            return (0, 0, 0, 0)
        return PALETTE[(y // h) * across + x // w]
    return png(w * across, h * down, pixel)


def layer_data(gids, compression):
    raw = b"".join(struct.pack("<I", g) for g in gids)
    if compression == "gzip":
        raw = gzip.compress(raw, mtime=0)
    elif compression == "zlib":
        raw = zlib.compress(raw)
    text = base64.b64encode(raw).decode()
    # Line breaks inside the text, as map editors write it.
    lines = [text[i:i + 76] for i in range(0, len(text), 76)]
    attrs = ' encoding="base64"' + (f' compression="{compression}"' if compression else "")
    return f"  <data{attrs}>\n   " + "\n   ".join(lines) + "\n  </data>\n"


def grid(width, height, fn):
    return [fn(x, y) for y in range(height) for x in range(width)]


def props(pairs, indent):
    pad = " " * indent
    inner = "".join(f'{pad} <property name="{k}" value="{v}"/>\n' for k, v in pairs)
    return f"{pad}<properties>\n{inner}{pad}</properties>\n"


def orthogonal():
    w = h = 10
    sparse = {(0, 0): 8, (2, 3): 5, (7, 1): 6, (9, 9): 8}
    tmx = '<?xml version="1.0" encoding="UTF-8"?>\n'
    tmx += f'<map version="1.0" orientation="orthogonal" width="{w}" height="{h}" tilewidth="32" tileheight="32">\n'
    tmx += props([("author", "lanternquest"), ("level", "1")], 1)
    tmx += ' <tileset name="ortho" firstgid="1" tilewidth="32" tileheight="32">\n'
    tmx += '  <image source="tiles_ortho.png" width="128" height="64"/>\n'
    tmx += '  <tile id="0">\n' + props([("kind", "lava"), ("damage", "5")], 3) + "  </tile>\n"
    tmx += '  <tile id="3">\n' + props([("kind", "water")], 3) + "  </tile>\n"
    tmx += " </tileset>\n"
    tmx += f' <layer name="background" width="{w}" height="{h}">\n'
    tmx += props([("depth", "0")], 2)
    tmx += layer_data(grid(w, h, lambda x, y: 1 + (x + y) % 4), None)
    tmx += " </layer>\n"
    tmx += f' <layer name="details" width="{w}" height="{h}">\n'
    tmx += props([("cc_vertexz", "-5")], 2)
    tmx += layer_data(grid(w, h, lambda x, y: sparse.get((x, y), 0)), "gzip")
    tmx += " </layer>\n"
    tmx += f' <layer name="hidden" width="{w}" height="{h}" visible="0">\n'
    tmx += layer_data(grid(w, h, lambda x, y: 2), "zlib")
    tmx += " </layer>\n"
    tmx += f' <layer name="overlay" width="{w}" height="{h}" opacity="0.5">\n'
    tmx += layer_data(grid(w, h, lambda x, y: 7 if (x, y) == (5, 5) else 0), "zlib")
    tmx += " </layer>\n"
    tmx += ' <objectgroup name="spawns" width="10" height="10">\n'
    tmx += props([("team", "blue")], 2)
    tmx += '  <object name="player" type="spawn" x="64" y="0" width="32" height="32">\n'
    tmx += props([("facing", "left")], 3)
    tmx += "  </object>\n"
    tmx += '  <object name="chest" type="item" x="100" y="200" width="16" height="16"/>\n'
    tmx += " </objectgroup>\n"
    tmx += ' <objectgroup name="triggers" x="2" y="1" width="10" height="10">\n'
    tmx += '  <object name="door" x="0" y="0" width="32" height="32"/>\n'
    tmx += " </objectgroup>\n"
    tmx += "</map>\n"
    write("orthogonal.tmx", tmx)


def isometric():
    w = h = 4
    tmx = '<?xml version="1.0" encoding="UTF-8"?>\n'
    tmx += f'<map version="1.0" orientation="isometric" width="{w}" height="{h}" tilewidth="64" tileheight="32">\n'
    tmx += ' <tileset name="iso" firstgid="1" tilewidth="64" tileheight="32">\n'
    tmx += '  <image source="tiles_iso.png" width="128" height="64"/>\n'
    tmx += " </tileset>\n"
    tmx += f' <layer name="floor" width="{w}" height="{h}">\n'
    tmx += props([("cc_vertexz", "automatic"), ("cc_alpha_func", "0.5")], 2)
    # Column x takes tile x: red, green, blue, yellow diamonds.
    tmx += layer_data(grid(w, h, lambda x, y: 1 + x), "zlib")
    tmx += " </layer>\n"
    tmx += "</map>\n"
    write("isometric.tmx", tmx)


def hexagonal():
    w, h = 5, 4
    tmx = '<?xml version="1.0" encoding="UTF-8"?>\n'
    tmx += f'<map version="1.0" orientation="hexagonal" width="{w}" height="{h}" tilewidth="32" tileheight="32">\n'
    tmx += ' <tileset name="hex" firstgid="1" tilewidth="32" tileheight="32">\n'
    tmx += '  <image source="tiles_ortho.png" width="128" height="64"/>\n'
    tmx += " </tileset>\n"
    tmx += f' <layer name="cells" width="{w}" height="{h}">\n'
    tmx += layer_data(grid(w, h, lambda x, y: 1 + (x % 2)), "gzip")
    tmx += " </layer>\n"
    tmx += "</map>\n"
    write("hexagonal.tmx", tmx)


def external_tileset():
    w, h = 3, 2
    tsx = '<?xml version="1.0" encoding="UTF-8"?>\n'
    tsx += '<tileset name="shared" tilewidth="32" tileheight="32" spacing="0" margin="0">\n'
    # Named from the tileset file's own directory.
    tsx += ' <image source="../tiles_ortho.png" width="128" height="64"/>\n'
    tsx += ' <tile id="1">\n' + props([("from", "tsx")], 2) + " </tile>\n"
    tsx += "</tileset>\n"
    write("tilesets/shared.tsx", tsx)

    tmx = '<?xml version="1.0" encoding="UTF-8"?>\n'
    tmx += f'<map version="1.0" orientation="orthogonal" width="{w}" height="{h}" tilewidth="32" tileheight="32">\n'
    tmx += ' <tileset name="inline" firstgid="1" tilewidth="32" tileheight="32">\n'
    tmx += '  <image source="tiles_ortho.png" width="128" height="64"/>\n'
    tmx += " </tileset>\n"
    tmx += ' <tileset firstgid="9" source="tilesets/shared.tsx"/>\n'
    tmx += f' <layer name="shared" width="{w}" height="{h}">\n'
    tmx += layer_data([9, 10, 11, 12, 13, 0], "zlib")
    tmx += " </layer>\n"
    tmx += f' <layer name="inline" width="{w}" height="{h}">\n'
    tmx += layer_data([0, 2, 3, 4, 5, 6], None)
    tmx += " </layer>\n"
    tmx += "</map>\n"
    write("external.tmx", tmx)


def tga_tile_map():
    """6 x 4 cells, 24 bits, stored bottom row first. Red is the tile number
    (0: empty), green the column and blue the row, so a test can tell the
    cells apart."""
    w, h = 6, 4
    # Rows from the bottom row up.
    tiles = [
        [1, 0, 2, 0, 3, 0],
        [0, 4, 0, 5, 0, 6],
        [7, 0, 0, 0, 0, 1],
        [0, 0, 2, 2, 0, 0],
    ]
    header = bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", w, h) + bytes([24, 0])
    body = b""
    for y in range(h):
        for x in range(w):
            body += bytes([y * 10, x * 10, tiles[y][x]])  # B, G, R
    write("tilemap.tga", header + body)
    # 16 x 16 tiles, 4 a row, the same palette.
    write("tilemap_tiles.png", square_tiles(pixel_size=16, across=4, down=2))


def main():
    write("tiles_ortho.png", square_tiles())
    write("tiles_iso.png", diamond_tiles())
    orthogonal()
    isometric()
    hexagonal()
    external_tileset()
    tga_tile_map()


if __name__ == "__main__":
    main()
