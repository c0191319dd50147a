// The picture side of cel files: reading a rectangle of the visible page into
// a cel and stamping a decoded cel onto it. x, y are screen pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/cel_format.h"
#include "kissfiles/loaded_cel.h"

namespace pela {

// The whole cel file for the rectangle (x1, y1)-(x2, y2), corners included,
// x1 <= x2 and y1 <= y2, read from the access page, with those offsets.
std::vector<std::uint8_t> cel_from_picture(int x1, int y1, int x2, int y2, CelOffsets offsets = {});

// Draws the cel with its top-left corner at (x0, y0): colour 0 leaves the
// picture as it is; every other pixel is set whatever colour it covers, the
// protect flags being suspended meanwhile. Pixels off the screen are skipped.
void stamp_cel(const CelImage& image, int x0, int y0);

}  // namespace pela
