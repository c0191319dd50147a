// The yes/no question and the QUIT confirmation.
#pragma once

#include <cstdint>

namespace pela {

// Waits for Y or N (also their half-width kana and the mouse buttons):
// 1 for yes, 0 for no.
std::int16_t ask_yes_no();
// Asks whether to quit; 1 when the user confirms.
std::int16_t confirm_quit();

// Closing the window, asked at the next read of input wherever the program
// is (a menu, a prompt, zoom, the viewer, an outside program): the QUIT
// question over a text screen of its own. True when the user wants to quit
// (the program then ends); on no the screen, pointer, typed keys and clock
// are given back exactly as they were.
bool ask_close_question();
// While set, a yes to the close question asks this too before the program
// ends (the viewer's unsaved positions), over the screen given back as it
// was; false keeps the program running.
// nullptr: nothing more to ask.
void set_quit_check(bool (*check)());

// One pass of the question: the typed byte (0 for none) and the buttons give
// 1 for yes, 0 for no, -1 for no answer yet.
int decode_yes_no(std::uint8_t key, bool left_button, bool right_button);

}  // namespace pela
