// The one record of everything the editor knows besides the picture (which
// lives only in graphics memory). One instance, `editor`, read and written in
// place by every part of the program. Numbers are signed 16-bit; text fields
// are fixed-size NUL-terminated byte arrays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "formats/palette_group.h"
#include "state/protect_flags.h"

namespace pela {

enum Tool : std::int16_t {
    ToolPset = 0,
    ToolLine = 1,
    ToolBox = 2,
    ToolBoxfill = 3,
    ToolCircle = 4,
    ToolPaint = 5,
    ToolCopy = 6,
    ToolSuspended = -1,  // while C.CHANGE or A.A.M. runs
};

inline constexpr int kColorWindowBufferBytes = 10240;

// The cel CEL LOAD last put down in this run: where it came from, the offsets
// its header gave it on the doll and where on the screen its top-left corner
// went. Saving a rectangle under the same name maps the screen back to the
// doll through it. An empty name: none loaded yet.
struct LoadedCel {
    char name[13] = {};          // as cel_name: upper case, with ".CEL"
    char file_dir[256] = {};     // file_dir it was loaded from
    std::uint16_t x_offset = 0;  // offsets from its header (0 for an old cel)
    std::uint16_t y_offset = 0;
    std::int16_t placed_x = 0;  // screen pixel of its top-left corner
    std::int16_t placed_y = 0;
};

struct EditorState {
    std::int16_t info_col = 0;   // info window's left text column, 0..56; start-up, cursor keys
    std::int16_t info_row = 0;   // info window's first text row, 0..23; start-up, cursor keys
    std::int16_t info_attr = 0;  // info window TextColor 0..7, 8 = text plane off; SPACE, zoom
    std::array<PaletteGroup, kPaletteGroups>
        palettes{};                // the ten groups; palette window, KCF LOAD
    char start_dir[256] = {};      // start-up directory with trailing separator; start-up only
    char exe_dir[256] = {};        // the program file's directory with trailing separator; start-up
    char file_dir[256] = {};       // where cels, palettes and the KISS cnf live; start-up, CONFIG
    char work_dir[256] = {};       // where the work files go: TMP, else exe_dir; start-up
    char cel_name[13] = {};        // current cel file name (8.3); CEL SAVE/LOAD
    char kcf_name[13] = {};        // current palette file name (8.3); KCF SAVE/LOAD
    char cnf_name[13] = {};        // KISS configuration file name, upper case; CONFIG
    char editor_name[9] = {};      // text editor command for EDIT CNF, upper case; CONFIG
    std::int16_t tool = 0;         // current Tool 0..6, -1 while C.CHANGE/A.A.M. run; PEN menu
    std::int16_t zoom_active = 0;  // 1 while zoom mode runs; zoom
    std::int16_t idle = 0;         // 1 when no gesture, menu or command is in progress
    std::int16_t start_drive = 0;  // drive of start_dir, 1 = A:; 0 on hosts without drives
    std::int16_t mouse_x = 0;      // last pointer x, 0..639; main loop, tools
    std::int16_t mouse_y = 0;      // last pointer y, 0..399; main loop, tools
    std::int16_t draw_color = 0;   // drawing ColorIndex 0..15; colour keys, colour pick, windows
    std::int16_t palette_group = 0;  // current group 0..9; CTRL+digit, palette window
    ProtectFlags protect{};          // 1 = pixels of this colour are never overwritten
    std::int16_t saved_mouse_x =
        0;  // pointer x kept while the command menu or colour window is open
    std::int16_t saved_mouse_y = 0;  // pointer y kept with saved_mouse_x
    std::unique_ptr<std::uint8_t[]>
        color_window_buffer;  // 10240 bytes while the colour window is open
    // The file directory PELA.CFG holds while the command line has set another
    // for this run ("" when it has not): CONFIG saves it unless a new one is
    // typed, so that a one-run directory never becomes the lasting one.
    char config_file_dir[256] = {};
    LoadedCel loaded_cel;  // the last cel CEL LOAD put down; CEL LOAD, CEL SAVE
};

extern EditorState editor;

// Every field back to zero, as when the program is loaded.
void reset_editor_state();

// Copies text into a fixed-size field, cut at its capacity, NUL-terminated.
template <std::size_t N>
void set_field(char (&field)[N], const char* text) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < N; ++i) field[i] = text[i];
    for (; i < N; ++i) field[i] = '\0';
}

}  // namespace pela
