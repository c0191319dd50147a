// The virtual PC-98 that replaces the hardware, the BIOS, MS-DOS and the
// mouse driver: plain records, every member initialised where it is declared.
// The platform operations (mouse, keyboard, text output, timer) and the
// graphics operations read and write it; the compositor turns it into pixels.
// There is one machine for the whole run: `machine`.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/text_console.h"
#include "platform/text_plane.h"

namespace pela {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kBytesPerRow = 80;
inline constexpr int kPlaneBytes = 32000;
inline constexpr int kPlaneCount = 4;  // B, R, G, I: ColorIndex bits 0..3

using Plane = std::array<std::uint8_t, kPlaneBytes>;

struct GraphicsPageMemory {
    std::array<Plane, kPlaneCount> planes{};
};

struct PaletteLevels {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..15 each

    bool operator==(const PaletteLevels&) const = default;
};

// The resident mouse driver's view of the pointer.
struct MouseHardware {
    int driver = 0;          // MouseDriverKind found by mouse_init (0 none)
    int installed_kind = 1;  // what a reset finds: 0 none, 1 Microsoft, 2 PC-98
    int x = 0, y = 0;        // pointer position, always inside the range
    // The place as the program last read it (x and y read one by one) or put
    // the pointer; a backend sees a move the program has not read yet.
    int read_x = -1, read_y = -1;
    bool left = false, right = false;
    int range_x1 = 0, range_y1 = 0, range_x2 = 639, range_y2 = 399;
    int show_level = -1;           // shown while 0; show raises to 0, hide lowers
    std::uint64_t shows = 0;       // times it came into view (hidden, then shown)
    int ratio_h = 8, ratio_v = 8;  // mickeys per 8 pixels
    bool visible() const { return show_level >= 0; }
};

// What the window's own keys for a cel of a doll ask for.
enum WindowCommand { WindowCommandNone, WindowCommandSaveDollCel, WindowCommandBackToSet };

struct VirtualMachine {
    // Capabilities the start-up checks find.
    bool has_graphics = true;  // 16-colour graphics present (BIOS 0000:054C bit 2)

    // Graphics
    bool graphics_mode = false;  // set up by graphics_init, undone by graphics_shutdown
    std::array<GraphicsPageMemory, 2> pages{};
    int access_page = 0;  // page that every pixel read and write reaches
    int display_page = 0;
    std::array<PaletteLevels, 16> palette{};
    bool graphics_shown = false;  // graphics layer on (INT 18h 40h / 41h)

    // True colour: a 640 x 400 picture of 0x00RRGGBB pixels (rows from the
    // top) that the compositor shows in place of the graphics layer while it
    // is on, for pictures beyond 16 colours (the doll-set viewer). Written
    // through true_color_pixels(), which counts the change.
    bool true_color_shown = false;
    std::vector<std::uint32_t> true_color;  // empty until first used

    // Text
    TextPlane text{};
    TextConsole console{text};
    std::string* console_record = nullptr;  // tests: every byte sent to the console is appended
    bool text_shown = true;                 // text layer on (INT 18h 0Ch / 0Dh)

    // Input
    MouseHardware mouse{};
    std::array<std::uint8_t, 16> key_groups{};  // one bit a held PC-98 key code
    std::deque<std::uint8_t> keyboard_buffer;   // typed bytes (DOS buffer)

    // Interrupt hooks and the tick timer
    bool break_hooked = false;     // INT 23h has the empty handler
    bool copy_key_hooked = false;  // INT 05h has the empty handler
    bool timer_initialised = false;
    bool timer_hooked = false;       // the 100 Hz tick handler is installed
    std::uint64_t tick_base_us = 0;  // clock reading at the last timer_reset
    std::uint32_t tick_count = 0;    // ticks counted while hooked

    // BIOS work byte 0000:0500 (bit 5 is cleared at start-up, set at shutdown)
    std::uint8_t bios_0500 = 0x20;

    // The user asked the host to close the window. The next read of input
    // answers it wherever the program is, through close_handler (installed
    // by the program; it asks whether to quit); a request that comes while
    // the handler runs is that same one.
    bool close_requested = false;
    void (*close_handler)() = nullptr;
    bool answering_close = false;
    // A child program runs on the text plane as its terminal: typed keys go to
    // it as terminal input (cursor keys as VT sequences).
    bool child_running = false;

    // The undo history's window keys: the drawing loop is at rest (no tool,
    // menu or dialog at work), so a key may ask for a step; the loop answers
    // the request (-1 back, +1 forward, 0 none) at its next rest. The title
    // notice is what the window's title says after each move, counted so that
    // a backend sees each new one.
    bool at_rest = false;
    int history_request = 0;
    std::string title_notice;
    std::uint64_t title_notices = 0;

    // The window's own keys for a cel of a doll open in the painter (CTRL+S
    // saves it back, CTRL+K goes back to its set): the key asks, the drawing
    // loop answers at rest (0 none). The subtitle says which cel is open, for
    // the window's title ("" for none).
    int window_command = 0;  // a WindowCommand
    std::string window_subtitle;

    // Changes since start, for backends that redraw only on change.
    std::uint64_t change_count = 0;
    // Of those, the pointer's (moved, shown, hidden) and the text plane's
    // (bytes sent to the console, the layer on or off): a backend sees which
    // kinds of change there were without comparing the whole screen.
    std::uint64_t pointer_changes = 0;
    std::uint64_t text_writes = 0;
    int beep_count = 0;

    Backend* backend = nullptr;

    Plane& plane(int p) {
        ++change_count;
        return pages[access_page].planes[p];
    }
    const Plane& plane_read(int p) const { return pages[access_page].planes[p]; }
};

extern VirtualMachine machine;

// A fresh machine (for tests and for each run of the scripted runner). The
// backend stays attached; with none given a QuietBackend is used.
void reset_machine(Backend* backend = nullptr);

// Every read of input goes through here: the backend brings the host's
// input, then a signal that ends the run (platform/exit_signals.h) and a
// close request are answered.
void poll_backend(PollKind kind);

// Input from the host side (backends and tests).
void press_key(int key_code);
void release_key(int key_code);
void release_all_input();
void move_mouse_to(int x, int y);  // clamped to the driver's range
void set_mouse_buttons(bool left, bool right);
void type_bytes(std::string_view bytes);

}  // namespace pela
