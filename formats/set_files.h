// The cels and palette files of a doll set as the viewer reads them: the
// program's own 4-bit cels and 12-bit palettes, the old headerless ones, and
// the 8-bit cels and 24-bit palettes of 256-colour sets, since the viewer
// draws in true colour. Pure decoding: no screen, no files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/cel_format.h"

namespace pela {

inline constexpr int kSetPaletteGroups = 10;
inline constexpr int kSetPaletteMaxColors = 256;

// Colours of one palette file: `groups` groups of `colors` colours, 0x00RRGGBB.
struct SetPalette {
    int colors = 0;                  // 1..256
    int groups = 0;                  // 1..10
    std::vector<std::uint32_t> rgb;  // groups x colors, group 0 first

    // Colour `index` of `group`; a group the file lacks is its group 0, a
    // colour it lacks is black.
    std::uint32_t color(int group, int index) const {
        if (group < 0 || group >= groups) group = 0;
        if (index < 0 || index >= colors) return 0;
        return rgb[static_cast<std::size_t>(group) * colors + index];
    }
};

// A cel with the offsets its file gives (0 for old cels); colour indexes
// 0..15, or 0..255 for an 8-bit cel; 0 is transparent.
struct SetCel {
    CelImage image;
    int x_offset = 0;
    int y_offset = 0;
    int bits = 4;
};

// Nothing when the bytes are no palette file the viewer knows.
[[nodiscard]] std::optional<SetPalette> read_set_palette(std::span<const std::uint8_t> file);

// Nothing when the bytes are no cel the viewer knows. A file cut short keeps
// the rows its data reaches (the last one filled up with transparent
// pixels), never more pixels than its data holds, whatever its header claims;
// one that holds no pixel at all is refused.
[[nodiscard]] std::optional<SetCel> read_set_cel(std::span<const std::uint8_t> file);

}  // namespace pela
