// A 32-bit KiSS/GS cel: the usual header with 32 bits a pixel, then four
// bytes a pixel, blue, green, red and alpha, the colour premultiplied by the
// alpha. No palette: the colours are the pixels' own. Pure decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pela {

struct TrueColorCel {
    int width = 0;
    int height = 0;
    int x_offset = 0;
    int y_offset = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, straight (not premultiplied) alpha
    bool complete = true;            // the file held every pixel its header announced
};

// The largest side of a 32-bit cel taken, as for the viewer's 8-bit ones.
inline constexpr int kTrueColorCelMaxSide = 2048;

// Nothing when the bytes are no 32-bit cel; pixels past a short file's end
// are transparent.
[[nodiscard]] std::optional<TrueColorCel> read_true_color_cel(std::span<const std::uint8_t> file);

}  // namespace pela
