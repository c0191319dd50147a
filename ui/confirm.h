// The yes/no question and the QUIT confirmation.
#pragma once

#include <cstdint>

namespace pela {

// Waits for Y or N (also their half-width kana and the mouse buttons):
// 1 for yes, 0 for no.
std::int16_t ask_yes_no();
// Asks whether to quit; 1 when the user confirms.
std::int16_t confirm_quit();

// One pass of the question: the typed byte (0 for none) and the buttons give
// 1 for yes, 0 for no, -1 for no answer yet.
int decode_yes_no(std::uint8_t key, bool left_button, bool right_button);

}  // namespace pela
