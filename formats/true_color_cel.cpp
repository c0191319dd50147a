/*
 * Decodes a cel whose pixels carry their own colour, turning premultiplied blue, green, red, alpha
 * into straight red, green, blue, alpha. The sides are checked before the buffer is sized, and the
 * buffer starts as zeros, so pixels the data doesn't reach need no further handling.
 */
#include "formats/true_color_cel.h"

#include <algorithm>

#include "formats/kiss_header.h"

namespace pela {

std::optional<TrueColorCel> read_true_color_cel(std::span<const std::uint8_t> file) {
    const auto header = read_kiss_header(file);
    if (!header || header->kind != kKissCelKind || header->bits != 32) return std::nullopt;
    TrueColorCel cel;
    cel.width = header->words[0];
    cel.height = header->words[1];
    cel.x_offset = header->words[2];
    cel.y_offset = header->words[3];
    if (cel.width < 1 || cel.height < 1 || cel.width > kTrueColorCelMaxSide ||
        cel.height > kTrueColorCelMaxSide)
        return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(cel.width) * cel.height;
    const auto data = file.subspan(kKissHeaderBytes);
    cel.complete = data.size() >= count * 4;
    cel.rgba.assign(count * 4, 0);
    // Division drops a partial pixel: 10 bytes hold 2 pixels, and the odd 2 bytes are ignored.
    const std::size_t have = std::min(count, data.size() / 4);
    for (std::size_t i = 0; i < have; ++i) {
        const std::uint8_t* p = &data[i * 4];  // blue, green, red, alpha
        const int alpha = p[3];
        // Also keeps the division below from meeting a zero alpha.
        if (alpha == 0) continue;  // fully transparent: left 0
        // Premultiplied to straight colour, rounded, never above 255.
        auto straight = [&](int value) {
            // Adding half the alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. A value above its alpha would pass 255, hence the min.
            return static_cast<std::uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
        };
        cel.rgba[i * 4] = straight(p[2]);
        cel.rgba[i * 4 + 1] = straight(p[1]);
        cel.rgba[i * 4 + 2] = straight(p[0]);
        cel.rgba[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
    return cel;
}

}  // namespace pela
