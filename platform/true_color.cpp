/*
 * Keeps the true-colour picture, allocated at first use and kept while hidden, so showing it again
 * brings back the same pixels.
 */
#include "platform/true_color.h"

#include "platform/virtual_machine.h"

namespace pela {

std::uint32_t* true_color_pixels() {
    if (machine.true_color.empty())
        machine.true_color.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0u);
    ++machine.change_count;
    return machine.true_color.data();
}

void show_true_color(bool on) {
    if (on) true_color_pixels();
    machine.true_color_shown = on;
    ++machine.change_count;
}

}  // namespace pela
