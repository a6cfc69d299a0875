#!/usr/bin/env python3
"""Draws the Pixelune icon (the logo's colours: a light green LCD in a dark green frame,
two rows of character cells) as an SVG, as PNGs in the hicolor sizes and as the Windows
icon of the program and its installer (PNG images in an .ico). Run it again
after changing the drawing; its outputs are kept in the source tree."""
import os
import struct
import zlib

DARK = (0, 64, 0)
LIGHT = (0, 255, 0)
CELL = (0, 96, 0)
HERE = os.path.dirname(os.path.abspath(__file__))

# Shapes on a 64 x 64 grid: (x, y, w, h, colour).
def shapes():
    out = [(2, 12, 60, 40, DARK), (6, 16, 52, 32, LIGHT)]
    for row in range(2):
        for col in range(4):
            out.append((10 + col * 12, 20 + row * 14, 8, 10, CELL))
    return out

def coverage(px, py, scale, rect):
    x, y, w, h, _ = rect
    x0, y0, x1, y1 = px / scale, py / scale, (px + 1) / scale, (py + 1) / scale
    ox = max(0.0, min(x1, x + w) - max(x0, x))
    oy = max(0.0, min(y1, y + h) - max(y0, y))
    return ox * oy * scale * scale

def png(size):
    scale = size / 64
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            r = g = b = a = 0.0
            for rect in shapes():
                c = coverage(px, py, scale, rect)
                if c <= 0:
                    continue
                # Later shapes lie over earlier ones.
                r, g, b = [o * (1 - c) + n * c for o, n in zip((r, g, b), rect[4])]
                a = a * (1 - c) + c
            row += bytes([round(r), round(g), round(b), round(a * 255)])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")

def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for x, y, w, h, (r, g, b) in shapes():
        parts.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#{r:02x}{g:02x}{b:02x}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"

def ico(sizes):
    # Windows takes PNG images in an icon file since Vista; 256 is written as 0.
    images = [png(size) for size in sizes]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)

if __name__ == "__main__":
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        with open(os.path.join(HERE, f"pixelune-{size}.png"), "wb") as f:
            f.write(png(size))
    with open(os.path.join(HERE, "pixelune.svg"), "w") as f:
        f.write(svg())
    with open(os.path.join(HERE, "pixelune.ico"), "wb") as f:
        f.write(ico((16, 24, 32, 48, 64, 256)))
