/*
 * Derives 100 Hz ticks from the backend's clock instead of counting them one by one. While the
 * timer is hooked the count is the time since tick_base_us; while it is not, tick_count holds the
 * frozen value.
 */
#include "platform/timer.h"

#include "platform/virtual_machine.h"

namespace pela {

namespace {
constexpr std::uint64_t kTickUs = 10000;  // 100 Hz
}

// 0 hooks and 1 restores; other values change nothing.
void hook_break(std::int16_t restore) {
    if (restore == 0)
        machine.break_hooked = true;
    else if (restore == 1)
        machine.break_hooked = false;
}

void hook_copy_key(std::int16_t restore) {
    if (restore == 0)
        machine.copy_key_hooked = true;
    else if (restore == 1)
        machine.copy_key_hooked = false;
}

void timer_init() {
    machine.timer_initialised = true;
    machine.timer_hooked = false;
    machine.tick_count = 0;
}

void timer_enable(std::int16_t on) {
    if (on == 1 && !machine.timer_hooked) {
        machine.timer_hooked = true;
        // The base is set back by the ticks already counted, so counting resumes: with 250 ticks
        // it lies 2.5 seconds before now.
        machine.tick_base_us = machine.backend->now_us() - machine.tick_count * kTickUs;
    } else if (on == 0 && machine.timer_hooked) {
        // This polls the backend directly, so no close request is answered while the timer stops.
        machine.backend->poll(PollKind::TickStop);
        machine.tick_count = static_cast<std::uint32_t>(
            (machine.backend->now_us() - machine.tick_base_us) / kTickUs);
        machine.timer_hooked = false;
    }
}

void timer_reset() {
    machine.tick_count = 0;
    machine.tick_base_us = machine.backend->now_us();
}

std::uint32_t timer_ticks() {
    poll_backend(PollKind::Ticks);
    if (!machine.timer_hooked) return machine.tick_count;
    const std::uint64_t now = machine.backend->now_us();
    return static_cast<std::uint32_t>((now - machine.tick_base_us) / kTickUs);
}

}  // namespace pela
