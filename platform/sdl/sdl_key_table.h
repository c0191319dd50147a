// Which PC-98 key a host key is: SDL scancodes (positions on the keyboard,
// whatever its layout) to PC-98 key codes. The whole table is in
// sdl_key_table.cpp and shown in the README.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <optional>
#include <span>

namespace pela {

struct KeyTableRow {
    SDL_Scancode scancode;
    int pc98_key;  // key code of platform/key_codes.h
};

std::span<const KeyTableRow> key_table();

// The PC-98 key held while this host key is held, or nothing.
std::optional<int> pc98_key_for(SDL_Scancode scancode);

}  // namespace pela
