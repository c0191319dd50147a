/*
 * Converts the palette groups to and from the bytes of a palette file. Both directions share one
 * layout: a header that opens with five fixed bytes, then two bytes for each colour, group after
 * group. read_kcf checks the header and the length before it builds any palettes, and it changes
 * neither argument, so a caller takes over result.palettes only when the status is Ok.
 */
#include "kissfiles/kcf_format.h"

#include "kissfiles/byte_reader.h"

namespace pela {

namespace {

constexpr std::uint8_t kKcfMagic[5] = {0x4B, 0x69, 0x53, 0x53, 0x10};
constexpr int kBitsPerColor = 12;

}  // namespace

std::array<std::uint8_t, kKcfFileBytes> encode_kcf(const PaletteGroups& palettes) {
    // Zero filling matters: bytes 9 and 11 are the other halves of the 16-bit counts that read_kcf
    // takes from offsets 8 and 10.
    std::array<std::uint8_t, kKcfFileBytes> file{};
    for (int i = 0; i < 5; ++i) file[i] = kKcfMagic[i];
    file[5] = kBitsPerColor;
    file[8] = kKcfColorsPerGroup;
    file[10] = kPaletteGroups;
    std::size_t at = kKcfHeaderBytes;
    for (const PaletteGroup& group : palettes) {
        for (int c = 0; c < kKcfColorsPerGroup; ++c) {
            // Red 10, blue 3, green 15 become 0xA3, 0x0F. The masks keep a larger value from
            // spilling into its neighbour.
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
    for (std::uint8_t expected : kKcfMagic) {
        if (reader.u8() != expected || !reader.ok()) return result;  // NotKissFormat
    }
    const std::uint8_t bits = reader.u8();
    reader.skip(2);
    const std::uint16_t colors = reader.u16();
    const std::uint16_t groups = reader.u16();
    // 5 + 1 + 2 + 2 + 2 + 20 bytes are now consumed, so the reader stands at offset 32, on the
    // first colour.
    reader.skip(20);
    if (!reader.ok()) return result;  // the header itself is cut short
    result.colors = colors;
    result.groups = groups;

    // A different bit depth shares this status with too many colours; fewer colours than a full
    // group are accepted.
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

    // Starting from the current palettes keeps what the file does not carry: with two groups in
    // it, only groups 0 and 1 change.
    result.palettes = current;
    for (int g = 0; g < groups; ++g) {
        PaletteGroup& group = result.palettes[g];
        for (int c = 0; c < colors; ++c) {
            const std::uint8_t red_blue = reader.u8();
            const std::uint8_t green = reader.u8();
            group.r[c] = static_cast<std::int16_t>(red_blue >> 4);
            group.b[c] = static_cast<std::int16_t>(red_blue & 0x0F);
            group.g[c] = static_cast<std::int16_t>(green & 0x0F);
        }
    }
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
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace pela
