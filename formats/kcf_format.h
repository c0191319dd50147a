// The KISS/GS palette file: a 32-byte header ("KiSS", kind 0x10, 12 bits a
// colour, colours a group, groups) and the colour entries group by group,
// two bytes each: R in the high nibble and B in the low nibble of the first,
// G in the low nibble of the second. The reader also takes the older
// palette of the first doll sets: the same entries with no header, 32 bytes
// a group, 1 to 10 groups. Pure encoding and decoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/kiss_header.h"
#include "formats/palette_group.h"

namespace pela {

inline constexpr int kKcfHeaderBytes = kKissHeaderBytes;
inline constexpr int kKcfColorsPerGroup = 16;
inline constexpr int kKcfFileBytes =
    kKcfHeaderBytes + kPaletteGroups * kKcfColorsPerGroup * 2;  // 352

using PaletteGroups = std::array<PaletteGroup, kPaletteGroups>;

enum class KcfStatus {
    Ok,
    NotKissFormat,    // wrong magic or kind, or the header cut short
    TooManyColors,    // not 12 bits a colour, or more than 16 colours a group
    TooManyPalettes,  // more than 10 groups
    TooShort,         // fewer colour entries than the header announces
};

// Which of the two layouts a palette file has.
enum class KcfLayout {
    KissGs,  // the 32-byte header; what the program writes
    Old,     // headerless: 16 colours a group, as many groups as the length holds
};

struct [[nodiscard]] KcfReadResult {
    KcfStatus status = KcfStatus::NotKissFormat;
    KcfLayout layout = KcfLayout::KissGs;
    int colors = 0;            // colours a group, as the header says
    int groups = 0;            // groups in the file
    PaletteGroups palettes{};  // when Ok: the groups given, with the file's groups put in
};

// The file of the first `groups` groups (1..10), 16 colours each: all ten
// make the 352-byte file the program saves; loading one of fewer groups
// changes only those. Levels are taken modulo 16.
std::vector<std::uint8_t> encode_kcf(const PaletteGroups& palettes, int groups = kPaletteGroups);

// A palette file of one group of sixteen colours: loading it changes group 0 only.
std::vector<std::uint8_t> encode_one_group_palette(const PaletteGroup& colors);

// Checks the header in the order the loader reports its faults, then takes
// the file's groups into a copy of `current`: group g of the file replaces
// group g; colours and groups the file does not hold keep their levels.
// A file declaring fewer than 16 colours a group holds that many entries a
// group, and only those colours change. A file without the "KiSS" magic is
// an old palette when its length is 32, 64, ... or 320 bytes.
KcfReadResult read_kcf(std::span<const std::uint8_t> file, const PaletteGroups& current);

// The text shown on the screen for a refused palette file ("" for Ok).
const char* kcf_status_message(KcfStatus status);

}  // namespace pela
