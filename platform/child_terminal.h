// Outside programs inside the window: a child runs on a pseudo-terminal whose
// screen is the text plane (80 columns, the rows the console leaves free), so
// that an editor or a shell works there as it did on the DOS console. Typed
// bytes of the keyboard buffer go to the child; its output is interpreted by a
// terminal emulator and copied cell by cell into the text plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/text_plane.h"

struct VTerm;
struct VTermScreen;

namespace pela {

// Finds a command in each directory of `search_path` (a PATH value; nullptr
// for none), trying the name as given, then lower-cased, then any spelling
// equal to it ignoring case. Never in the current directory, where doll sets
// are unpacked: empty and relative PATH entries are passed over. Only an
// executable regular file counts. A name holding a separator is taken as
// that path alone. Gives the path to run, or nothing.
std::optional<std::string> find_command(const std::string& name, const char* search_path);

// The host's command interpreter, the one that answers to "COMMAND": $SHELL,
// else /bin/sh. Gives the path to run, or nothing when it cannot be found.
std::optional<std::string> find_host_shell();

// The TextColor (0..7, bit 0 blue, bit 1 red, bit 2 green) that shows an
// ANSI colour index (0..15: bit 0 red, bit 1 green, bit 2 blue, 8..15 bright).
std::uint8_t text_color_of_ansi(int ansi_index);

// Runs a child on a terminal shown in the text plane, through the backend,
// and waits for it to end; its exit status, or -1 when it could not start.
int run_child_program(const ChildRequest& request);

// A terminal emulator of `rows` x 80 cells.
class ChildTerminal {
  public:
    explicit ChildTerminal(int rows);
    ~ChildTerminal();
    ChildTerminal(const ChildTerminal&) = delete;
    ChildTerminal& operator=(const ChildTerminal&) = delete;

    int rows() const { return rows_; }

    // Bytes the child wrote.
    void feed(std::string_view bytes);
    // Bytes the terminal answers to the child (cursor reports and the like).
    std::string take_replies();
    // BEL characters received since the last call.
    int take_bells();

    // Copies the screen into rows 0..rows-1 of `plane`, with the cursor.
    // Returns true when a cell or the cursor changed.
    bool show(TextPlane& plane) const;

    // For the emulator's callbacks.
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
    void ring_bell() { ++bells_; }
    void add_reply(const char* bytes, std::size_t length) { replies_.append(bytes, length); }

  private:
    int rows_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursor_visible_ = true;
    int bells_ = 0;
    std::string replies_;
};

// Runs the child of `request` on a pseudo-terminal shown in the text plane of
// `machine`, polling the backend for typed keys, until the child ends. Sets
// machine.child_running meanwhile. Returns the exit status, or -1 when the
// child could not be started. If polling throws, the child is killed and
// waited for before the exception goes on.
int run_child_on_terminal(const ChildRequest& request);

}  // namespace pela
