// Keyboard: held keys by key group, the DOS keyboard buffer and line input.
#pragma once

#include <cstdint>

namespace pela {

// A direction as the cursor-key bits of group 7; sums for diagonals, 0 none.
enum DirectionCode : std::int16_t {
    DirectionNone = 0,
    DirectionUp = 4,
    DirectionLeft = 8,
    DirectionRight = 16,
    DirectionDown = 32,
};

std::int16_t key_group(std::int16_t group);  // state byte 0..255
// A key by its code (platform/key_codes.h), read with one look at its group:
// key_alone when it is the only key held in its group, the program's usual
// test; key_held whatever else is held beside it.
bool key_alone(int code);
bool key_held(int code);
void key_flush();
std::uint8_t key_poll();  // next typed byte, 0 when none
// Reads a line of at most max (1..254) characters with echo and editing on
// the text plane; RETURN ends it. buffer holds max + 1 bytes.
std::int16_t read_line(char* buffer, std::int16_t max);
std::int16_t key_direction();

// The pure decoding behind key_direction, from the states of groups 7, 8, 9.
std::int16_t decode_direction(int group7, int group8, int group9);

}  // namespace pela
