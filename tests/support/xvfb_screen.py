#!/usr/bin/env python3
"""Reads the screen of a virtual X server started with -fbdir (the screen
kept as an XWD file): what the window really shows, for the window tests.

  xvfb_screen.py FILE png OUT.png [X Y W H]   the screen, or a part, as a PNG
  xvfb_screen.py FILE count RRGGBB X Y W H    how many pixels of that colour
                                              lie in the part
"""
import array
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


def count_colour(path, colour, x0, y0, w, h):
    """Pixels of that colour in the part, counted a row at a time (quick
    enough to poll a screen while it changes)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, byte_order, bytes_per_line, ncolors = fields[0], fields[7], fields[12], fields[19]
    start = header_size + ncolors * 12
    swap = (byte_order == 0) != (sys.byteorder == "little")
    total = 0
    for y in range(y0, y0 + h):
        offset = start + y * bytes_per_line + x0 * 4
        row = array.array("I", data[offset : offset + w * 4])
        if swap:
            row.byteswap()
        # The byte above the colour is padding: 0 or 0xFF.
        total += row.count(colour) + row.count(colour | 0xFF000000)
    return total


def rgb_rows(path, x0, y0, w, h):
    """The part's rows as R, G, B bytes, a row at a time."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, byte_order, bytes_per_line, ncolors = fields[0], fields[7], fields[12], fields[19]
    start = header_size + ncolors * 12
    # Where red, green and blue lie in a pixel's four bytes.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    rows = []
    for y in range(y0, y0 + h):
        offset = start + y * bytes_per_line + x0 * 4
        pixels = data[offset : offset + w * 4]
        row = bytearray(w * 3)
        row[0::3] = pixels[red::4]
        row[1::3] = pixels[green::4]
        row[2::3] = pixels[blue::4]
        rows.append(bytes(row))
    return rows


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
        write_png(sys.argv[3], w, h, rgb_rows(sys.argv[1], x0, y0, w, h))
    elif command == "count":
        colour = int(sys.argv[3], 16)
        x0, y0, w, h = part(sys.argv[4:], width, height)
        print(count_colour(sys.argv[1], colour, x0, y0, w, h))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
