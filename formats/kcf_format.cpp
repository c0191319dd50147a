#include "formats/kcf_format.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace pela {

namespace {

constexpr std::uint8_t kKcfMagic[5] = {0x4B, 0x69, 0x53, 0x53, 0x10};
constexpr int kBitsPerColor = 12;
constexpr std::size_t kGroupBytes = kKcfColorsPerGroup * 2;

// Whether the file is an old headerless palette: no "KiSS" magic and a
// length of whole groups, one to ten of them.
bool is_old_kcf(std::span<const std::uint8_t> file) {
    if (file.size() < kGroupBytes || file.size() > kPaletteGroups * kGroupBytes) return false;
    if (file.size() % kGroupBytes != 0) return false;
    return !std::equal(kKcfMagic, kKcfMagic + 4, file.begin());
}

// `groups` groups of `colors` entries each, from where the reader stands, into `palettes`.
void decode_entries(ByteReader& reader, int groups, int colors, PaletteGroups& palettes) {
    for (int g = 0; g < groups; ++g) {
        PaletteGroup& group = palettes[g];
        for (int c = 0; c < colors; ++c) {
            const std::uint8_t red_blue = reader.u8();
            const std::uint8_t green = reader.u8();
            group.r[c] = static_cast<std::int16_t>(red_blue >> 4);
            group.b[c] = static_cast<std::int16_t>(red_blue & 0x0F);
            group.g[c] = static_cast<std::int16_t>(green & 0x0F);
        }
    }
}

}  // namespace

std::array<std::uint8_t, kKcfFileBytes> encode_kcf(const PaletteGroups& palettes) {
    std::array<std::uint8_t, kKcfFileBytes> file{};
    for (int i = 0; i < 5; ++i) file[i] = kKcfMagic[i];
    file[5] = kBitsPerColor;
    file[8] = kKcfColorsPerGroup;
    file[10] = kPaletteGroups;
    std::size_t at = kKcfHeaderBytes;
    for (const PaletteGroup& group : palettes) {
        for (int c = 0; c < kKcfColorsPerGroup; ++c) {
            file[at++] =
                static_cast<std::uint8_t>(((group.r[c] & 0x0F) << 4) | (group.b[c] & 0x0F));
            file[at++] = static_cast<std::uint8_t>(group.g[c] & 0x0F);
        }
    }
    return file;
}

KcfReadResult read_kcf(std::span<const std::uint8_t> file, const PaletteGroups& current) {
    KcfReadResult result;
    ByteReader reader(file);
    if (is_old_kcf(file)) {
        result.layout = KcfLayout::Old;
        result.colors = kKcfColorsPerGroup;
        result.groups = static_cast<int>(file.size() / kGroupBytes);
        result.palettes = current;
        decode_entries(reader, result.groups, result.colors, result.palettes);
        result.status = KcfStatus::Ok;
        return result;
    }
    for (std::uint8_t expected : kKcfMagic) {
        if (reader.u8() != expected || !reader.ok()) return result;  // NotKissFormat
    }
    const std::uint8_t bits = reader.u8();
    reader.skip(2);
    const std::uint16_t colors = reader.u16();
    const std::uint16_t groups = reader.u16();
    reader.skip(20);
    if (!reader.ok()) return result;  // the header itself is cut short
    result.colors = colors;
    result.groups = groups;

    if (bits != kBitsPerColor || colors > kKcfColorsPerGroup) {
        result.status = KcfStatus::TooManyColors;
        return result;
    }
    if (groups > kPaletteGroups) {
        result.status = KcfStatus::TooManyPalettes;
        return result;
    }
    // Refuse a short file before any group changes.
    if (reader.remaining() < static_cast<std::size_t>(groups) * colors * 2) {
        result.status = KcfStatus::TooShort;
        return result;
    }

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
    return "";
}

}  // namespace pela
