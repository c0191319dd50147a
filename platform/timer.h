// Interrupt hooks and the 100 Hz tick timer. On the host the break and COPY
// hooks are flags (the backends ignore CTRL+C, STOP and COPY while they are
// set) and the tick counter counts the backend's clock while enabled.
#pragma once

#include <cstdint>

namespace pela {

void hook_break(std::int16_t restore);
void hook_copy_key(std::int16_t restore);
void timer_init();
void timer_enable(std::int16_t on);
void timer_reset();
std::uint32_t timer_ticks();

}  // namespace pela
