#!/usr/bin/env python3
"""Converts the Shinonome 16-dot bitmap fonts into the glyph tables that the
compositor embeds (platform/font/font_data.cpp).

    python3 scripts/convert_font.py [HALF.pcf.gz FULL.pcf.gz [LATIN.pcf.gz]] \\
        > platform/font/font_data.cpp

Defaults: Debian's xfonts-shinonome files shnm8x16r (half width: ASCII and
half-width katakana, JIS X 0201), shnmk16 (full width, JIS X 0208) and
shnm8x16a (Latin-1, for the back-slash and the tilde). The PCF
files are read directly, so no other tool is needed; the output is committed,
so the build never runs this script.

Glyphs are indexed by Unicode code point. JIS X 0201 maps to ASCII and to
U+FF61..U+FF9F; JIS X 0208 is mapped through Python's EUC-JP codec, and the
code points that the Windows (CP932) reading of the same Shift-JIS bytes gives
are added as aliases, so that text converted either way finds its glyph.
"""

import gzip
import struct
import sys

FONT_DIR = "/usr/share/fonts/X11/misc/"
DEFAULT_HALF = FONT_DIR + "shnm8x16r.pcf.gz"
DEFAULT_FULL = FONT_DIR + "shnmk16.pcf.gz"
# The same family's Latin-1 half-width font, for the two ASCII glyphs that
# JIS X 0201 replaces.
DEFAULT_LATIN = FONT_DIR + "shnm8x16a.pcf.gz"

CELL_HEIGHT = 16

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_BYTE_MASK = 1 << 2       # integers most significant byte first
PCF_BIT_MASK = 1 << 3        # bitmap bits most significant first
PCF_COMPRESSED_METRICS = 0x100


class Reader:
    """Reads one PCF table in the byte order its format word gives."""

    def __init__(self, data, offset):
        self.data = data
        self.pos = offset
        self.format = struct.unpack_from("<I", data, offset)[0]
        self.pos += 4
        self.order = ">" if self.format & PCF_BYTE_MASK else "<"

    def read(self, code):
        value = struct.unpack_from(self.order + code, self.data, self.pos)
        self.pos += struct.calcsize(code)
        return value[0]

    def metrics(self, compressed):
        if compressed:
            values = [self.read("B") - 0x80 for _ in range(5)]
        else:
            values = [self.read("h") for _ in range(5)]
            self.read("H")  # attributes
        left, right, width, ascent, descent = values
        return {"left": left, "right": right, "width": width, "ascent": ascent, "descent": descent}


class PcfFont:
    def __init__(self, path):
        with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
            data = f.read()
        if data[:4] != b"\x01fcp":
            raise ValueError(path + ": not a PCF font")
        count = struct.unpack_from("<i", data, 4)[0]
        self.tables = {}
        for i in range(count):
            kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.tables[kind] = offset
        self.data = data
        self._read_ascent()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _read_ascent(self):
        offset = self.tables.get(PCF_BDF_ACCELERATORS, self.tables.get(PCF_ACCELERATORS))
        r = Reader(self.data, offset)
        r.pos += 8  # the eight flag bytes
        self.ascent = r.read("i")
        self.descent = r.read("i")

    def _read_metrics(self):
        r = Reader(self.data, self.tables[PCF_METRICS])
        compressed = bool(r.format & PCF_COMPRESSED_METRICS)
        count = r.read("h") if compressed else r.read("i")
        self.metrics = [r.metrics(compressed) for _ in range(count)]

    def _read_bitmaps(self):
        r = Reader(self.data, self.tables[PCF_BITMAPS])
        self.bitmap_format = r.format
        count = r.read("i")
        self.offsets = [r.read("i") for _ in range(count)]
        r.pos += 16  # the four bitmap sizes
        self.bitmap_base = r.pos

    def _read_encodings(self):
        r = Reader(self.data, self.tables[PCF_BDF_ENCODINGS])
        min2, max2, min1, max1 = (r.read("h") for _ in range(4))
        r.read("h")  # default char
        self.encoding = {}
        for byte1 in range(min1, max1 + 1):
            for byte2 in range(min2, max2 + 1):
                index = r.read("H")
                if index != 0xFFFF:
                    self.encoding[byte1 << 8 | byte2] = index

    def glyph_rows(self, code, cell_width):
        """The glyph as CELL_HEIGHT rows of cell_width bits (MSB leftmost)."""
        index = self.encoding.get(code)
        if index is None:
            return None
        m = self.metrics[index]
        width = m["right"] - m["left"]
        pad = 1 << (self.bitmap_format & 3)
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        unit = 1 << ((self.bitmap_format >> 4) & 3)
        msb_bit = bool(self.bitmap_format & PCF_BIT_MASK)
        msb_byte = bool(self.bitmap_format & PCF_BYTE_MASK)
        start = self.bitmap_base + self.offsets[index]
        rows = [0] * CELL_HEIGHT
        top = self.ascent - m["ascent"]
        for y in range(m["ascent"] + m["descent"]):
            raw = bytearray(self.data[start + y * stride:start + (y + 1) * stride])
            if not msb_byte and unit > 1:
                for u in range(0, len(raw), unit):
                    raw[u:u + unit] = raw[u:u + unit][::-1]
            bits = 0
            for x in range(width):
                byte = raw[x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if msb_bit else (byte >> (x % 8)) & 1
                if bit:
                    column = x + m["left"]
                    if 0 <= column < cell_width:
                        bits |= 1 << (cell_width - 1 - column)
            row = top + y
            if 0 <= row < CELL_HEIGHT:
                rows[row] = bits
        return rows


def half_width_glyphs(font, latin):
    glyphs = {}
    for code in range(0x20, 0x7F):
        rows = font.glyph_rows(code, 8)
        if rows is not None:
            glyphs[code] = rows
    # JIS X 0201 puts the yen sign and the overline where ASCII has the
    # back-slash and the tilde. The text plane holds Unicode, so U+005C and
    # U+007E get the Latin font's back-slash and tilde; the JIS glyphs stay
    # under their own code points.
    for code, jis_name in ((0x5C, 0xA5), (0x7E, 0x203E)):
        if code in glyphs:
            glyphs[jis_name] = glyphs[code]
        rows = latin.glyph_rows(code, 8)
        if rows is not None:
            glyphs[code] = rows
    for code in range(0xA1, 0xE0):
        rows = font.glyph_rows(code, 8)
        if rows is not None:
            glyphs[0xFF61 + code - 0xA1] = rows
    return glyphs


def jis_to_shift_jis(high, low):
    s1 = (high + 1) // 2 + (0x70 if high <= 0x5E else 0xB0)
    if high % 2:
        s2 = low + (0x1F if low <= 0x5F else 0x20)
    else:
        s2 = low + 0x7E
    return bytes([s1, s2])


def full_width_glyphs(font):
    glyphs = {}
    for code in sorted(font.encoding):
        high, low = code >> 8, code & 0xFF
        if not (0x21 <= high <= 0x7E and 0x21 <= low <= 0x7E):
            continue
        rows = font.glyph_rows(code, 16)
        if rows is None:
            continue
        names = set()
        for raw, codec in ((bytes([high | 0x80, low | 0x80]), "euc_jp"),
                           (jis_to_shift_jis(high, low), "cp932")):
            try:
                text = raw.decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                names.add(ord(text))
        for name in names:
            glyphs.setdefault(name, rows)
    return glyphs


def emit_table(out, name, glyphs, row_bytes):
    codes = sorted(glyphs)
    out.append("const std::uint16_t k%sCodes[] = {" % name)
    for i in range(0, len(codes), 12):
        out.append("    " + ", ".join("0x%04X" % c for c in codes[i:i + 12]) + ",")
    out.append("};")
    out.append("const std::uint8_t k%sBitmaps[][%d] = {" % (name, 16 * row_bytes))
    for code in codes:
        data = []
        for row in glyphs[code]:
            data.extend((row >> (8 * (row_bytes - 1 - k))) & 0xFF for k in range(row_bytes))
        out.append("    {" + ",".join("0x%02X" % b for b in data) + "},  // U+%04X" % code)
    out.append("};")
    out.append("const std::size_t k%sCount = %d;" % (name, len(codes)))
    out.append("")


def main():
    half_path = sys.argv[1] if len(sys.argv) > 2 else DEFAULT_HALF
    full_path = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_FULL
    latin_path = sys.argv[3] if len(sys.argv) > 3 else DEFAULT_LATIN
    half = half_width_glyphs(PcfFont(half_path), PcfFont(latin_path))
    full = full_width_glyphs(PcfFont(full_path))
    if any(c > 0xFFFF for c in list(half) + list(full)):
        raise ValueError("code points beyond the BMP need a wider table")
    out = [
        "// Generated by scripts/convert_font.py from the Shinonome 16-dot fonts",
        "// (public domain; see platform/font/README.md). Do not edit by hand.",
        "// clang-format off",
        "#include \"platform/font/font_data.h\"",
        "",
        "namespace pela::font_data {",
        "",
    ]
    emit_table(out, "Half", half, 1)
    emit_table(out, "Full", full, 2)
    out.append("}  // namespace pela::font_data")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
