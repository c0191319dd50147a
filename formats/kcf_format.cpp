/*
 * Writes palette groups as a palette file and reads such a file back over a copy of the current
 * groups. Reading tries the headerless layout first, then checks the header step by step, and both
 * ways end in the same entry decoder. The decoder checks no bounds, so the counts must be checked
 * before it runs.
 */
#include "formats/kcf_format.h"

#include <algorithm>

#include "formats/byte_reader.h"
#include "formats/color_entry.h"

namespace pela {

namespace {

constexpr std::uint8_t kBitsPerColor = 12;

// An old palette the loader takes: whole groups, one to ten of them, and no
// "KiSS" magic. Its number of groups, or 0.
int loadable_old_kcf_groups(std::span<const std::uint8_t> file) {
    // The magic is tested first because a bare header is 32 bytes long, the same as an old palette
    // of one group.
    return has_kiss_magic(file) ? 0 : old_palette_groups(file);
}

// `groups` groups of `colors` entries each, from where the reader stands, into `palettes`.
void decode_entries(ByteReader& reader, int groups, int colors, PaletteGroups& palettes) {
    for (int g = 0; g < groups; ++g) {
        PaletteGroup& group = palettes[g];
        for (int c = 0; c < colors; ++c) {
            // Read on its own line because C++ does not fix the order in which two reads in one
            // argument list happen. Bytes 0xA3 0x0C give R 10, G 12, B 3.
            const std::uint8_t red_blue = reader.u8();
            const ColorLevels levels = decode_color_entry(red_blue, reader.u8());
            group.r[c] = levels.r;
            group.g[c] = levels.g;
            group.b[c] = levels.b;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> encode_kcf(const PaletteGroups& palettes, int groups) {
    // A count of 0 writes one group, 12 writes ten.
    groups = std::clamp(groups, 1, kPaletteGroups);
    const auto header =
        encode_kiss_header(kKissPaletteKind, kBitsPerColor,
                           {kKcfColorsPerGroup, static_cast<std::uint16_t>(groups), 0, 0});
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.reserve(kKcfHeaderBytes + static_cast<std::size_t>(groups) * kKcfColorsPerGroup * 2);
    for (int g = 0; g < groups; ++g) {
        const PaletteGroup& group = palettes[g];
        for (int c = 0; c < kKcfColorsPerGroup; ++c) {
            const auto entry = encode_color_entry(group.r[c], group.g[c], group.b[c]);
            file.insert(file.end(), entry.begin(), entry.end());
        }
    }
    return file;
}

std::vector<std::uint8_t> encode_one_group_palette(const PaletteGroup& colors) {
    PaletteGroups groups{};
    // The other nine groups only fill the array; the file gets 32 + 32 = 64 bytes.
    groups[0] = colors;
    return encode_kcf(groups, 1);
}

KcfReadResult read_kcf(std::span<const std::uint8_t> file, const PaletteGroups& current) {
    KcfReadResult result;
    if (const int old_groups = loadable_old_kcf_groups(file); old_groups > 0) {
        // Starts at byte 0, as there is no header to skip.
        ByteReader reader(file);
        result.layout = KcfLayout::Old;
        result.colors = kKcfColorsPerGroup;
        result.groups = old_groups;
        result.palettes = current;
        decode_entries(reader, result.groups, result.colors, result.palettes);
        result.status = KcfStatus::Ok;
        return result;
    }
    // No header, another kind of file, or the header cut short.
    const auto header = read_kiss_header(file);
    if (!header || header->kind != kKissPaletteKind) return result;
    const std::uint16_t colors = header->words[0];
    const std::uint16_t groups = header->words[1];
    // Set before the checks, so a refused file still reports what its header announced.
    result.colors = colors;
    result.groups = groups;

    if (header->bits != kBitsPerColor || colors > kKcfColorsPerGroup) {
        result.status = KcfStatus::TooManyColors;
        return result;
    }
    if (groups > kPaletteGroups) {
        result.status = KcfStatus::TooManyPalettes;
        return result;
    }
    // Refuse a short file before any group changes.
    ByteReader reader(file.subspan(kKcfHeaderBytes));
    // Two groups of 8 colours need 2 x 8 x 2 = 32 bytes. Extra bytes are ignored, and a count of 0
    // needs none and changes nothing.
    if (reader.remaining() < static_cast<std::size_t>(groups) * colors * 2) {
        result.status = KcfStatus::TooShort;
        return result;
    }

    // Filled only from here on; a refused result does not hold the current palettes, so look at
    // the status first.
    result.palettes = current;
    decode_entries(reader, groups, colors, result.palettes);
    result.status = KcfStatus::Ok;
    return result;
}

const char* kcf_status_message(KcfStatus status) {
    switch (status) {
        case KcfStatus::Ok:
            return "";
        case KcfStatus::NotKissFormat:
            return "NOT KISS/GS format";
        case KcfStatus::TooManyColors:
            return "too MANY COLOR";
        case KcfStatus::TooManyPalettes:
            return "too MANY PALETS";
        case KcfStatus::TooShort:
            return "too SHORT";
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn when a
    // new status lacks its text.
    return "";
}

}  // namespace pela
