// Small pictures written as text for effect tests: one character a pixel,
// a hexadecimal digit for its colour index, '.' for colour 0.
#pragma once

#include <string>
#include <vector>

#include "raster/primitives.h"

namespace pela::testing {

using PixelGrid = std::vector<std::string>;

// Draws the grid with its top-left character at (left, top). Rows may differ in length, and pixels
// beyond a short row stay as they are. A '.' is not transparent: it writes colour 0.
inline void draw_grid(int left, int top, const PixelGrid& grid) {
    for (std::size_t row = 0; row < grid.size(); ++row)
        for (std::size_t col = 0; col < grid[row].size(); ++col) {
            const char c = grid[row][col];
            // std::stoi throws on a character that is no hexadecimal digit, so a space in a
            // picture ends the test.
            const int color = c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16);
            put_pixel(static_cast<std::int16_t>(left + col), static_cast<std::int16_t>(top + row),
                      static_cast<std::int16_t>(color));
        }
}

// Colour 0 reads back as '.' and 10 to 15 as capitals, so expected grids must use these forms to
// compare equal.
inline PixelGrid read_grid(int left, int top, int width, int height) {
    PixelGrid grid;
    for (int row = 0; row < height; ++row) {
        std::string line;
        for (int col = 0; col < width; ++col) {
            const int color = get_pixel(static_cast<std::int16_t>(left + col),
                                        static_cast<std::int16_t>(top + row));
            line.push_back(color == 0 ? '.' : "0123456789ABCDEF"[color]);
        }
        grid.push_back(line);
    }
    return grid;
}

// Each row gets a line break in front, so the first one also lines up in a failure message.
inline std::string show(const PixelGrid& grid) {
    std::string out;
    for (const std::string& line : grid) out += "\n" + line;
    return out;
}

}  // namespace pela::testing
