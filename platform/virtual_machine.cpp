/*
 * Holds the one machine and the ways the host side changes it: keys, mouse, typed bytes and
 * polling. Reads of input go through poll_backend, which also answers exit signals and close
 * requests. Host functions only record state; the rest of the program reads it from `machine`.
 */
#include "platform/virtual_machine.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "platform/child_terminal.h"
#include "platform/exit_signals.h"

namespace pela {

VirtualMachine machine;

namespace {
QuietBackend default_backend;
}

void Backend::write_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The backend is picked before the old machine is destroyed, as its pointer goes with it. The
// rebuild in place also clears close_handler and console_record, so they must be installed again
// afterwards.
void reset_machine(Backend* backend) {
    Backend* keep = backend ? backend : (machine.backend ? machine.backend : &default_backend);
    machine.~VirtualMachine();
    new (&machine) VirtualMachine();
    machine.backend = keep;
}

void poll_backend(PollKind kind) {
    machine.backend->poll(kind);
    answer_exit_signal();
    if (!machine.close_requested || !machine.close_handler || machine.answering_close) return;
    // The handler may itself read input and come back here; the flag stops it from being started
    // twice.
    machine.answering_close = true;
    // A destructor clears the flags even when the handler leaves by an exception.
    struct Done {
        ~Done() {
            machine.answering_close = false;
            machine.close_requested = false;  // further clicks meanwhile asked the same
        }
    } done;
    machine.close_handler();
}

void press_key(int key_code) {
    if (key_code < 0 || key_code >= 128) return;
    // One bit per key: code 28 is bit 4 of group 3.
    machine.key_groups[key_code / 8] |= static_cast<std::uint8_t>(1u << (key_code % 8));
}

void release_key(int key_code) {
    if (key_code < 0 || key_code >= 128) return;
    machine.key_groups[key_code / 8] &= static_cast<std::uint8_t>(~(1u << (key_code % 8)));
}

void release_all_input() {
    machine.key_groups.fill(0);
    machine.mouse.left = machine.mouse.right = false;
}

void move_mouse_to(int x, int y) {
    MouseHardware& m = machine.mouse;
    // Inside the range, and never off the screen even when a range handed to
    // the driver reaches past its edge (a corner on the last column or row).
    const int nx = std::clamp(
        std::clamp(x, std::min(m.range_x1, m.range_x2), std::max(m.range_x1, m.range_x2)), 0,
        kScreenWidth - 1);
    // min and max accept the range's corners in either order, and the outer clamp has the last
    // word: a range down to 450 still stops at 399.
    const int ny = std::clamp(
        std::clamp(y, std::min(m.range_y1, m.range_y2), std::max(m.range_y1, m.range_y2)), 0,
        kScreenHeight - 1);
    if (nx != m.x || ny != m.y) {
        ++machine.change_count;
        ++machine.pointer_changes;
    }
    m.x = nx;
    m.y = ny;
}

void set_mouse_buttons(bool left, bool right) {
    machine.mouse.left = left;
    machine.mouse.right = right;
}

void type_bytes(std::string_view bytes) {
    for (char c : bytes) machine.keyboard_buffer.push_back(static_cast<std::uint8_t>(c));
}

int Backend::run_child(const ChildRequest& request) {
    return run_child_on_terminal(request);
}

bool Backend::wait_for_output(int fd, std::uint64_t rest_us) {
    pollfd ready{fd, POLLIN, 0};
    // Rounds up, so a rest of 1 microsecond waits 1 ms instead of returning at once.
    const int rest_ms = static_cast<int>((rest_us + 999) / 1000);
    // With a negative fd nothing is watched: the call only sleeps and returns false. True can also
    // mean a hang-up or an error on the descriptor, not just data.
    return ::poll(&ready, fd >= 0 ? 1 : 0, rest_ms) > 0;
}

}  // namespace pela
