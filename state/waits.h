// The waits every interactive loop of the program shares.
#pragma once

#include <cstdint>

namespace pela {

// Waits n ticks of 10 ms, discarding typed keys; n <= 0 returns at once.
void wait_ticks(std::int16_t n);
// Waits until the mouse buttons and the keys of groups 0 and 3 are let go.
void wait_release();

}  // namespace pela
