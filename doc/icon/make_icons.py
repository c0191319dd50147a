#!/usr/bin/env python3
"""Makes the program's icons from a picture drawn with PELA itself.

pela-icon.pela draws the icon twice with the program's own tools (a 32 x 32
picture and a 16 x 16 one for the smallest size) and saves the colour indexes
of the screen. Each size is cut out and enlarged by whole pixels, so the icon
stays a sharp 16-colour picture; colour 0 is transparent, as in a cel.

    make_icons.py PELA-HEADLESS [OUTPUT-DIR]

writes pela-16.png, pela-32.png, ... pela-256.png (default: beside this file).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 640, 400

# The program's colours at start-up, levels 0..15 (shown as level x 17).
DEFAULT_PALETTE = [
    (0, 0, 0), (0, 0, 15), (15, 0, 0), (15, 0, 15), (0, 15, 0), (0, 15, 15), (15, 15, 0),
    (10, 10, 10), (7, 7, 7), (0, 0, 10), (10, 0, 0), (10, 0, 10), (0, 10, 0), (0, 10, 10),
    (10, 10, 0), (15, 15, 15),
]

# Where pela-icon.pela draws each picture: left, top, side.
LARGE = (16, 16, 32)
SMALL = (80, 16, 16)

# Size in the icon theme: the picture it is made from and the enlargement.
SIZES = [(16, SMALL, 1), (32, LARGE, 1), (48, SMALL, 3), (64, LARGE, 2), (128, LARGE, 4),
         (256, LARGE, 8)]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    """rows: lists of (r, g, b, a) tuples, all of one length."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", header))
        out.write(png_chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(png_chunk(b"IEND", b""))


def rgba(index):
    if index == 0:
        return (0, 0, 0, 0)
    r, g, b = DEFAULT_PALETTE[index]
    return (r * 17, g * 17, b * 17, 255)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runner = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else here
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([runner, "--program-path", os.path.join(work, "pela"),
                        os.path.join(here, "pela-icon.pela")], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "icon.pixels"), "rb") as f:
            pixels = f.read()
    if len(pixels) != WIDTH * HEIGHT:
        sys.exit("the icon script saved %d bytes, not a whole screen" % len(pixels))
    for size, (left, top, side), scale in SIZES:
        rows = []
        for y in range(side):
            row = [rgba(pixels[(top + y) * WIDTH + left + x]) for x in range(side)
                   for _ in range(scale)]
            rows.extend([row] * scale)
        write_png(os.path.join(out_dir, "pela-%d.png" % size), rows)


if __name__ == "__main__":
    main()
