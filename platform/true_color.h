// The true-colour layer of the virtual machine: a 640 x 400 picture that the
// screen shows instead of the graphics pages while it is on. The text plane
// and the pointer stay over it, as over the graphics.
#pragma once

#include <cstdint>

namespace pela {

// 640 x 400 pixels, 0x00RRGGBB, rows from the top; black when first used.
// Every call counts as a change of the screen, so call it once per redraw.
std::uint32_t* true_color_pixels();

// On: the screen shows the true-colour picture; off: the graphics again.
void show_true_color(bool on);

}  // namespace pela
