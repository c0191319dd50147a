#include "state/waits.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/virtual_machine.h"

namespace pela {

void wait_ticks(std::int16_t n) {
    timer_reset();
    timer_enable(1);
    const std::int32_t target = n;
    for (;;) {
        const std::int64_t ticks = timer_ticks();
        key_flush();
        if (ticks >= target) break;
    }
    timer_enable(0);
}

void wait_release() {
    // Whatever waits for a let-go is at work: the history's keys wait for the next rest.
    machine.at_rest = false;
    while (mouse_get(MouseLeft) || mouse_get(MouseRight)) key_flush();
    while (key_group(3) != 0 || key_group(0) != 0) key_flush();
    wait_ticks(1);
    while (key_group(3) != 0 || key_group(0) != 0) key_flush();
}

}  // namespace pela
