// The yes/no question and the QUIT confirmation.
#pragma once

#include <cstdint>

namespace pela {

// Waits for Y or N (also their half-width kana and the mouse buttons):
// 1 for yes, 0 for no.
std::int16_t ask_yes_no();
// Asks whether to quit; 1 when the user confirms.
std::int16_t confirm_quit();

}  // namespace pela
