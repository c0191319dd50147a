// Placeholder until the colour window lands.
#include "ui/color_window.h"

namespace pela {

void color_window() {}
std::int16_t get_block(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t*) { return 0; }
std::int16_t put_block(std::int16_t, std::int16_t, const std::uint8_t*) { return 0; }

}  // namespace pela
