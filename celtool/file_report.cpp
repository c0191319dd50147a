/*
 * Names the format of a byte buffer and writes a report on it in plain text. The entry function at
 * the end picks one describing function by signature, kind byte or length, and that function fills
 * the kind, the summary and the problems of a FileReport it gets by reference. The small check
 * functions only append to that same report, so the order of the calls is the order of the text
 * the user reads. For cels and palettes the program's own loaders then run over the same bytes to
 * give the verdict, which is kept apart from the problems. A PNG gets its verdict from a trial
 * conversion instead.
 */
#include "celtool/file_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "formats/cel_format.h"
#include "formats/color_entry.h"
#include "formats/kcf_format.h"
#include "formats/kiss_header.h"
#include "formats/set_files.h"
#include "formats/true_color_cel.h"
#include "image/cel_png.h"

namespace pela {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Only the letters of the name are raised to upper case, so the extension must be passed in
// capitals: ".KCF" matches "doll.kcf", while ".kcf" would match nothing.
bool has_extension(const std::string& name, const char* extension) {
    const std::size_t length = std::strlen(extension);
    // Without this test the unsigned subtraction below would wrap round for a name shorter than
    // the extension.
    if (name.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[name.size() - length + i];
        // The cast matters for bytes above 127: toupper is undefined for a negative char.
        if (std::toupper(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    return true;
}

std::string size_text(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Zero takes the plural form, as in "0 rows"; only exactly 1 takes the singular.
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The pixel rows of a cel: which colours they use and whether their padding
// is clean. `bits` is 4 or 8; a 32-bit cel has no colour numbers, only its
// transparent pixels are counted.
void scan_cel_pixels(std::span<const std::uint8_t> pixels, int width, int height, int bits,
                     FileReport& report) {
    if (bits == 32) {
        std::size_t transparent = 0;
        // Limited to the whole pixels that are present, so a file cut short is not read past its
        // end: 10 bytes hold 2 pixels, whatever the header claims. The product is taken in size_t.
        const std::size_t count = std::min(pixels.size() / 4, std::size_t(width) * height);
        // The fourth byte of each pixel is its alpha; only an alpha of exactly 0 counts as
        // transparent.
        for (std::size_t i = 0; i < count; ++i) transparent += pixels[i * 4 + 3] == 0;
        report.summary += ", " + plural(transparent, "transparent pixel", "transparent pixels");
        if (count > 0 && transparent == count)
            report.problems.push_back("every pixel is transparent");
        return;
    }
    const std::size_t row_bytes = bits == 4 ? static_cast<std::size_t>(cel_row_bytes(width))
                                            : static_cast<std::size_t>(width);
    // One flag for each possible colour number. With 4 bits only the first 16 can be set, so one
    // array serves both depths.
    std::array<bool, 256> used{};
    int dirty_padding_rows = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * row_bytes;
        // A row that is only partly there ends the scan, so for a short file the colour list
        // covers its complete rows alone.
        if (start + row_bytes > pixels.size()) break;
        const std::uint8_t* row = pixels.data() + start;
        if (bits == 8) {
            for (int x = 0; x < width; ++x) used[row[x]] = true;
            continue;
        }
        // Two pixels share a byte, the left one in the high nibble: 0x3A gives colour 3 and then
        // colour 10.
        for (int x = 0; x < width; ++x)
            used[x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F] = true;
        // An odd width leaves the low nibble of the last byte without a pixel. With a width of 5,
        // pixel 4 is the high nibble of byte 2 and the low nibble is padding. It is checked apart
        // from the loop above, so it does not enter the list of used colours.
        if (width % 2 == 1 && (row[row_bytes - 1] & 0x0F) != 0) ++dirty_padding_rows;
    }
    std::string list;
    int count = 0;
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        list += (count == 0 ? "" : " ") + std::to_string(c);
        ++count;
    }
    report.summary += ", colours used: " + (count == 0 ? std::string("none") : list);
    if (dirty_padding_rows > 0)
        report.problems.push_back("the padding nibble is not 0 in " +
                                  plural(dirty_padding_rows, "row", "rows"));
    // Needs colour 0 to be the one colour found. When no complete row was read the count is 0, and
    // nothing is said about transparency.
    if (used[0] && count == 1) report.problems.push_back("every pixel is transparent");
}

// The sizes are unsigned, so each branch subtracts the smaller from the larger. Equal sizes add no
// problem.
void check_cel_length(std::size_t have, std::size_t need, FileReport& report) {
    if (have < need)
        report.problems.push_back("the file is " + plural(need - have, "byte", "bytes") +
                                  " short: its last pixels are missing");
    if (have > need)
        report.problems.push_back(plural(have - need, "byte", "bytes") +
                                  " more than its pixels need");
}

// A cel too large in itself gets one message, and its offsets are looked at only when its size
// fits: 600 pixels wide at offset 50 ends at 650, past 640. The messages spell out 640 x 400, so
// they must change along with the two constants.
void check_cel_size(int width, int height, int x_offset, int y_offset, FileReport& report) {
    if (width == 0 || height == 0) report.problems.push_back("a width or height of 0");
    if (width > kCelMaxWidth || height > kCelMaxHeight)
        report.problems.push_back("larger than the 640 x 400 screen");
    else if (x_offset + width > kCelMaxWidth || y_offset + height > kCelMaxHeight)
        report.problems.push_back("at its offsets it reaches past the 640 x 400 screen");
}

void describe_kiss_cel(std::span<const std::uint8_t> bytes, FileReport& report) {
    // Set before the header is read, so that even a file with a broken header goes on to the cel
    // loader for its verdict.
    report.kind = KissFileKind::KissCel;
    const auto header = read_kiss_header(bytes);
    if (!header) {
        report.summary = "KiSS/GS cel";
        report.problems.push_back("the header is cut short");
        return;
    }
    const int bits = header->bits;
    const int width = header->words[0];
    const int height = header->words[1];
    const int x_offset = header->words[2];
    const int y_offset = header->words[3];
    report.summary = "KiSS/GS cel, " + std::to_string(bits) + " bits a pixel, " +
                     size_text(width, height) + ", offsets " + std::to_string(x_offset) + "," +
                     std::to_string(y_offset);
    if (!header->reserved_clean) report.problems.push_back("reserved header bytes are not 0");
    // Ends here because the row length below is known for these three depths only. The summary
    // already written stays in the report.
    if (bits != 4 && bits != 8 && bits != 32) {
        report.problems.push_back("unknown depth: " + std::to_string(bits) + " bits a pixel");
        return;
    }
    if (bits == 8) report.problems.push_back("256 colours: a 16-colour program cannot load it");
    if (bits == 32) report.problems.push_back("true colour: a 16-colour program cannot load it");
    // Bytes in one row by depth: a width of 100 takes 100 bytes at 8 bits and 400 at 32.
    const std::size_t row_bytes = bits == 4   ? std::size_t(cel_row_bytes(width))
                                  : bits == 8 ? std::size_t(width)
                                              : std::size_t(width) * 4;
    // subspan is undefined for an offset beyond the end, so a header that was accepted above must
    // mean at least kCelHeaderBytes bytes.
    const auto pixels = bytes.subspan(kCelHeaderBytes);
    check_cel_length(pixels.size(), row_bytes * height, report);
    check_cel_size(width, height, x_offset, y_offset, report);
    // Also run on a file of the wrong length or size: the scan stops by itself at the end of the
    // bytes.
    scan_cel_pixels(pixels, width, height, bits, report);
}

// Any old cel, also one larger than the screen: the report tells what is
// wrong with it where the loader only refuses it.
void describe_old_cel(std::span<const std::uint8_t> bytes, OldCelSize size, FileReport& report) {
    report.kind = KissFileKind::OldCel;
    report.summary = "old cel (no header), 4 bits a pixel, " + size_text(size.width, size.height);
    // An old cel has no offsets. With zeros here the message about reaching past the screen cannot
    // come up, only those about the size itself. No length check is made, since the length is what
    // identified the file.
    check_cel_size(size.width, size.height, 0, 0, report);
    scan_cel_pixels(bytes.subspan(kOldCelHeaderBytes), size.width, size.height, 4, report);
}

// The colour entries of 12-bit groups: the second byte's high nibble is unused.
void check_12_bit_entries(std::span<const std::uint8_t> entries, FileReport& report) {
    int dirty = 0;
    // Each entry takes two bytes, so the odd positions 1, 3, 5 are the second bytes. A lone byte
    // left at the end is not looked at.
    for (std::size_t i = 1; i < entries.size(); i += 2) dirty += !color_entry_clean(entries[i]);
    if (dirty > 0)
        report.problems.push_back("unused bits are set in " +
                                  plural(dirty, "colour entry", "colour entries"));
}

void describe_kiss_palette(std::span<const std::uint8_t> bytes, FileReport& report) {
    report.kind = KissFileKind::KissPalette;
    const auto header = read_kiss_header(bytes);
    if (!header) {
        report.summary = "KiSS/GS palette";
        report.problems.push_back("the header is cut short");
        return;
    }
    const int bits = header->bits;
    // The same header words that hold width and height in a cel hold the colours in a group and
    // the number of groups here.
    const int colors = header->words[0];
    const int groups = header->words[1];
    report.summary = "KiSS/GS palette, " + std::to_string(bits) + " bits a colour, " +
                     plural(colors, "colour", "colours") + " a group, " +
                     plural(groups, "group", "groups");
    if (bits != 12 && bits != 24) {
        report.problems.push_back("unknown depth: " + std::to_string(bits) + " bits a colour");
        return;
    }
    if (bits == 24) report.problems.push_back("24-bit colours: the program reads 12-bit palettes");
    // This and the next test only report; the length is still checked with the header's own
    // numbers.
    if (colors > kKcfColorsPerGroup)
        report.problems.push_back("more than 16 colours a group: the program reads at most 16");
    if (groups == 0 || groups > kPaletteGroups)
        report.problems.push_back("the program takes 1 to 10 groups");
    const std::size_t entry_bytes = bits == 12 ? 2 : 3;
    // For 12 bits, 16 colours and 10 groups this is 2 * 16 * 10 = 320 bytes. Starting from a
    // size_t keeps the whole product in that type.
    const std::size_t need = entry_bytes * colors * groups;
    const auto entries = bytes.subspan(kKcfHeaderBytes);
    if (entries.size() < need)
        report.problems.push_back("the file is " + plural(need - entries.size(), "byte", "bytes") +
                                  " short: its last colours are missing");
    if (entries.size() > need)
        report.problems.push_back(plural(entries.size() - need, "byte", "bytes") +
                                  " more than its colours need");
    // Bytes beyond the needed ones are no colours and are left out; the minimum keeps first()
    // within a file that is too short.
    if (bits == 12) check_12_bit_entries(entries.first(std::min(need, entries.size())), report);
}

void describe_old_palette(std::span<const std::uint8_t> bytes, int groups, FileReport& report) {
    report.kind = KissFileKind::OldPalette;
    report.summary = "old palette (no header), 12 bits a colour, 16 colours a group, " +
                     plural(static_cast<std::size_t>(groups), "group", "groups");
    // The whole file is passed, since there is no header to step over.
    check_12_bit_entries(bytes, report);
}

// The verdict on a PNG is the converter's own: it is converted here as
// from-png would convert it.
void describe_png(std::span<const std::uint8_t> bytes, FileReport& report) {
    report.kind = KissFileKind::Png;
    report.summary = "PNG image";
    // The IHDR chunk comes first: length, "IHDR", width, height (big-endian).
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        // Each byte is widened before it is shifted: 00 00 02 80 gives 640.
        auto u32 = [&](std::size_t at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        };
        // The width stands at 16, after 8 bytes of signature, 4 of length and 4 of "IHDR", and the
        // height at 20. It ends at byte 24, hence the size test above.
        report.summary += ", " + std::to_string(u32(16)) + " x " + std::to_string(u32(20));
    }
    const PngToCelResult converted = png_to_cel(bytes);
    if (!converted.ok) {
        report.verdict = "pela-cel from-png refuses it: " + converted.message;
        // The converter is the one taker of a PNG, so its refusal makes the whole file refused. A
        // cel the paint program refuses does not set this flag.
        report.refused = true;
        return;
    }
    report.summary += " (pela-cel from-png makes a cel of it)";
    // A note does not stop the conversion, but the user sees it listed as a problem.
    if (!converted.note.empty()) report.problems.push_back(converted.note);
}

// What the program's own loaders say of the file.
std::string program_verdict(const FileReport& report, std::span<const std::uint8_t> bytes) {
    if (report.kind == KissFileKind::KissCel || report.kind == KissFileKind::OldCel) {
        const CelReadResult cel = read_cel(bytes);
        if (cel.status != CelStatus::Ok) {
            std::string verdict =
                std::string("CEL LOAD refuses it: ") + cel_status_message(cel.status);
            // Asked in the same order as to-png asks, so the words agree with what that command
            // would do. Only a cel the paint program refused gets this far.
            if (read_set_cel(bytes))
                verdict += "; the viewer draws it and pela-cel to-png converts it";
            else if (read_true_color_cel(bytes))
                verdict += "; pela-cel to-png converts it";
            return verdict;
        }
        return cel.image.complete ? "CEL LOAD takes it"
                                  : "CEL LOAD takes it, missing pixels transparent";
    }
    if (report.kind == KissFileKind::KissPalette || report.kind == KissFileKind::OldPalette) {
        // Only the status is used; the empty groups merely fill the argument.
        const KcfReadResult kcf = read_kcf(bytes, PaletteGroups{});
        if (kcf.status != KcfStatus::Ok)
            return std::string("KCF LOAD refuses it: ") + kcf_status_message(kcf.status);
        return "KCF LOAD takes it";
    }
    return {};
}

}  // namespace

FileReport describe_kiss_file(const std::string& name, std::span<const std::uint8_t> bytes) {
    FileReport report;
    // The kind byte tells a KiSS/GS file even when its header is cut short.
    const bool kiss = has_kiss_magic(bytes) && bytes.size() > kKissMagic.size();
    // Stays 0 without the signature. The size was tested above, so the byte after the signature
    // exists.
    const std::uint8_t kind = kiss ? bytes[kKissMagic.size()] : 0;
    // Headerless files are told by their length alone; a length that fits
    // both is an old palette when the name says so.
    const auto old_cel = old_cel_size(bytes);
    const int old_groups = old_palette_groups(bytes);
    // Signatures come before lengths, since a signed file could happen to have the length of a
    // headerless one. A KiSS/GS file with some other kind byte falls through to the length tests.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        describe_png(bytes, report);
    } else if (kiss && kind == kKissCelKind) {
        describe_kiss_cel(bytes, report);
    } else if (kiss && kind == kKissPaletteKind) {
        describe_kiss_palette(bytes, report);
    } else if (old_cel && !(has_extension(name, ".KCF") && old_groups > 0)) {
        describe_old_cel(bytes, *old_cel, report);
    } else if (old_groups > 0) {
        describe_old_palette(bytes, old_groups, report);
    } else {
        report.summary = "not a cel, palette or PNG";
        report.refused = true;
        return report;
    }
    // A PNG is left out because describe_png has already set its verdict, which this would
    // overwrite with an empty one.
    if (report.kind != KissFileKind::Png) report.verdict = program_verdict(report, bytes);
    return report;
}

}  // namespace pela
