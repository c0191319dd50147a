#include "ui/gesture.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "state/editor_state.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"

namespace pela {

Point pointer_position() {
    const std::int16_t x = mouse_get(MouseX);
    const std::int16_t y = mouse_get(MouseY);
    return Point{x, y};
}

Point last_position() {
    return Point{editor.mouse_x, editor.mouse_y};
}

void full_range() {
    mouse_set_range(0, 0, 639, 399);
}

ProtectionSuspended::ProtectionSuspended() : saved_(editor.protect) {
    editor.protect.fill(0);
}

ProtectionSuspended::~ProtectionSuspended() {
    editor.protect = saved_;
}

namespace {

// The shortcut keys keep their commands while the band is shown, but FIX and
// UNDO must see the picture without it: a band copied into the snapshot, or
// flipped again over a restored picture, would leave a stray rectangle
// behind. A held INS or DEL acts on every pass, so a press that comes between
// the two looks is put right on the next pass.
void shortcut_keys_lifting(const RubberBand& band) {
    if (!band.lift_for_fix_undo) {
        shortcut_keys();
        return;
    }
    const std::int16_t group = key_group(key::Ins / 8);
    if (group != 1 << (key::Ins % 8) && group != 1 << (key::Del % 8)) {
        shortcut_keys();
        return;
    }
    mouse_cursor(0);
    band.draw(last_position());
    shortcut_keys();
    band.draw(last_position());
    mouse_cursor(1);
}

}  // namespace

BandEnd follow_band(const RubberBand& band) {
    const auto hide = [&] {
        if (band.hide_pointer) mouse_cursor(0);
    };
    const auto show = [&] {
        if (band.hide_pointer) mouse_cursor(1);
    };
    for (;;) {
        key_flush();
        shortcut_keys_lifting(band);
        if (band.each_pass) band.each_pass();
        if (mouse_get(MouseRight)) {
            hide();
            band.draw(last_position());
            show();
            return BandEnd::Right;
        }
        const Point now = pointer_position();
        if (now != last_position()) {
            hide();
            band.draw(last_position());
            editor.mouse_x = now.x;
            editor.mouse_y = now.y;
            // The readout shows the pointer where it now is, the corner the
            // next click makes (shown before the move it would lag one
            // movement behind, for good once the pointer rests).
            if (band.readout == BandReadout::Position) info_show_position();
            if (band.readout == BandReadout::Both) info_show();
            band.draw(now);
            show();
        }
        if (mouse_get(MouseLeft)) return BandEnd::Left;
    }
}

}  // namespace pela
