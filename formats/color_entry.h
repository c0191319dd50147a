// A colour as the palette files store it and the screen shows it: three
// levels 0..15, kept in a 12-bit entry of two bytes (R in the high nibble and
// B in the low nibble of the first, G in the low nibble of the second; the
// second byte's high nibble unused). A level L shows as the 8-bit value L x 17.
#pragma once

#include <array>
#include <cstdint>

namespace pela {

struct ColorLevels {
    std::int16_t r = 0;
    std::int16_t g = 0;
    std::int16_t b = 0;
};

constexpr ColorLevels decode_color_entry(std::uint8_t red_blue, std::uint8_t green) {
    return {static_cast<std::int16_t>(red_blue >> 4), static_cast<std::int16_t>(green & 0x0F),
            static_cast<std::int16_t>(red_blue & 0x0F)};
}

// Levels are taken modulo 16.
constexpr std::array<std::uint8_t, 2> encode_color_entry(int r, int g, int b) {
    return {static_cast<std::uint8_t>(((r & 0x0F) << 4) | (b & 0x0F)),
            static_cast<std::uint8_t>(g & 0x0F)};
}

// Whether the second byte's unused high nibble is 0.
constexpr bool color_entry_clean(std::uint8_t green) {
    return (green & 0xF0) == 0;
}

// The 8-bit value a level shows as (taken modulo 16): 0..15 spread over 0..255.
constexpr int channel_of_level(int level) {
    return (level & 0x0F) * 17;
}

// A palette level 0..15 for an 8-bit channel value: the nearest of the
// sixteen levels the hardware shows.
constexpr std::int16_t level_of_channel(int value) {
    return static_cast<std::int16_t>((value + 8) / 17);
}

// 0x00RRGGBB of three levels.
constexpr std::uint32_t rgb_of_levels(int r, int g, int b) {
    return static_cast<std::uint32_t>(channel_of_level(r)) << 16 |
           static_cast<std::uint32_t>(channel_of_level(g)) << 8 |
           static_cast<std::uint32_t>(channel_of_level(b));
}

}  // namespace pela
