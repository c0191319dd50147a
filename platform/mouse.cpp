/*
 * Emulates the mouse driver's calls on the state in machine.mouse. mouse_init must succeed first:
 * it sets the driver field that the other calls check, and they return 0 without it. Calls that
 * move or confine the pointer go through clamp_pointer and then tell the backend, so that the host
 * cursor can follow.
 */
#include "platform/mouse.h"

#include <algorithm>

#include "platform/virtual_machine.h"

namespace pela {

namespace {

bool driver_present() {
    return machine.mouse.driver != 0;
}

// A DOS driver keeps the pointer inside its range: a new range or a new
// position is clamped to it.
void clamp_pointer() {
    move_mouse_to(machine.mouse.x, machine.mouse.y);
}

}  // namespace

std::int16_t mouse_init() {
    MouseHardware& m = machine.mouse;
    // Cleared before the check, so a failed init also leaves a driver found earlier as absent.
    m.driver = 0;
    if (m.installed_kind != 1 && m.installed_kind != 2) return 0;  // reset: AX bit 0 clear
    m.driver = m.installed_kind;
    m.range_x1 = 0, m.range_y1 = 0, m.range_x2 = 639, m.range_y2 = 399;
    m.show_level = -1;
    m.ratio_h = m.ratio_v = 8;
    clamp_pointer();
    return 1;
}

std::int16_t mouse_cursor(std::int16_t on) {
    if ((on != 0 && on != 1) || !driver_present()) return 0;
    MouseHardware& m = machine.mouse;
    if (on == 1) {
        // The pointer is shown at level 0, and showing never raises it further, while each hide
        // lowers it. After two hides from 0 the level is -2, and two shows are needed; only the
        // one that reaches 0 counts in shows.
        if (m.show_level < 0 && ++m.show_level == 0) ++m.shows;
    } else {
        --m.show_level;
    }
    ++machine.change_count;
    ++machine.pointer_changes;
    return 1;
}

std::int16_t mouse_set_range(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    if (x1 < 0 || y1 < 0 || x2 > 639 || y2 > 399 || !driver_present()) return 0;
    MouseHardware& m = machine.mouse;
    m.range_x1 = x1, m.range_y1 = y1, m.range_x2 = x2, m.range_y2 = y2;
    clamp_pointer();
    machine.backend->pointer_moved_by_program();
    return 1;
}

std::int16_t mouse_set_ratio(std::int16_t h, std::int16_t v) {
    if (h < 1 || v < 1 || !driver_present()) return 0;
    machine.mouse.ratio_h = h;
    machine.mouse.ratio_v = v;
    return 1;
}

std::int16_t mouse_get(std::int16_t query) {
    if (query < 1 || query > 4 || !driver_present()) return 0;
    poll_backend(PollKind::Mouse);
    MouseHardware& m = machine.mouse;
    switch (query) {
        case MouseX:
            // Remembers what the program has seen: the SDL backend compares read_x and read_y with
            // the position to find a move not yet read.
            m.read_x = m.x;
            return static_cast<std::int16_t>(m.x);
        case MouseY:
            m.read_y = m.y;
            return static_cast<std::int16_t>(m.y);
        case MouseLeft:
            return m.left ? 1 : 0;
        default:
            return m.right ? 1 : 0;
    }
}

std::int16_t mouse_set_pos(std::int16_t x, std::int16_t y) {
    if (x < 0 || x > 639 || y < 0 || y > 399 || !driver_present()) return 0;
    machine.mouse.x = x;
    machine.mouse.y = y;
    clamp_pointer();
    // Taken after the clamp, so the program's own move does not look like an unread one.
    machine.mouse.read_x = machine.mouse.x;
    machine.mouse.read_y = machine.mouse.y;
    ++machine.change_count;
    ++machine.pointer_changes;
    machine.backend->pointer_moved_by_program();
    return 1;
}

std::int16_t mouse_driver_kind() {
    return static_cast<std::int16_t>(machine.mouse.driver);
}

std::int16_t mouse_software_reset() {
    // Only driver kind 1 has this call. The level returns to its value after mouse_init, so one
    // show brings the pointer back; range and ratio stay.
    if (machine.mouse.driver != 1) return 0;
    machine.mouse.show_level = -1;
    return 1;
}

}  // namespace pela
