// The editor's one polling loop and the key and wait helpers that every
// interactive loop of the program shares.
#pragma once

#include <cstdint>

namespace pela {

// Runs passes until the program is to end, then returns 0.
std::int16_t main_loop();

// Applies a held colour key (with CTRL: a palette group).
void color_keys();
// Applies a held HELP, INS, DEL, RETURN, SPACE or direction key.
void shortcut_keys();
// Waits n ticks of 10 ms, discarding typed keys; n <= 0 returns at once.
void wait_ticks(std::int16_t n);
// Waits until the mouse buttons and the keys of groups 0 and 3 are let go.
void wait_release();

// The colour a set of held keys selects (groups 0..5 as key_group gives
// them), or -1 for none: each key counts only alone in its group.
int decode_color_key(const std::uint8_t (&groups)[6]);

}  // namespace pela
