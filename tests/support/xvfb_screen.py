#!/usr/bin/env python3
"""Reads the screen of a virtual X server started with -fbdir (the screen
kept as an XWD file): what the window really shows, for the window tests.

  xvfb_screen.py FILE png OUT.png [X Y W H]   the screen, or a part, as a PNG
  xvfb_screen.py FILE count RRGGBB X Y W H    how many pixels of that colour
                                              lie in the part
"""
import struct
import sys
import zlib


def read_screen(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        sys.exit("xvfb_screen: only 32-bit screens (start Xvfb with depth 24)")
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def pixel(x, y):
        (value,) = struct.unpack_from(order + "I", data, start + y * bytes_per_line + x * 4)
        return value & 0xFFFFFF

    return width, height, pixel


def part(args, width, height):
    """The part asked for, cut to the screen."""
    if len(args) < 4:
        return [0, 0, width, height]
    x, y, w, h = (int(a) for a in args[:4])
    x0, y0 = max(0, x), max(0, y)
    return [x0, y0, max(0, min(width, x + w) - x0), max(0, min(height, y + h) - y0)]


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    width, height, pixel = read_screen(sys.argv[1])
    command = sys.argv[2]
    if command == "png":
        x0, y0, w, h = part(sys.argv[4:], width, height)
        rows = []
        for y in range(y0, y0 + h):
            row = bytearray()
            for x in range(x0, x0 + w):
                v = pixel(x, y)
                row += bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
            rows.append(bytes(row))
        write_png(sys.argv[3], w, h, rows)
    elif command == "count":
        colour = int(sys.argv[3], 16)
        x0, y0, w, h = part(sys.argv[4:], width, height)
        print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixel(x, y) == colour))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
