// The colour and shortcut keys that every drawing loop of the program polls.
#pragma once

#include <cstdint>

namespace pela {

// Applies a held colour key (with CTRL: a palette group).
void color_keys();
// Applies a held HELP, INS, DEL, RETURN, SPACE or direction key.
void shortcut_keys();

// The colour a set of held keys selects (groups 0..5 as key_group gives
// them), or -1 for none: each key counts only alone in its group.
int decode_color_key(const std::uint8_t (&groups)[6]);

// True while CTRL is held.
bool ctrl_held();

}  // namespace pela
