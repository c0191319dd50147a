// The editor's one polling loop.
#pragma once

#include <cstdint>

namespace pela {

// Runs passes until the program is to end, then returns 0.
std::int16_t main_loop();

}  // namespace pela
