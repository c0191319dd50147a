/*
 * Shows the EFFECT pull-down and runs the command picked from it before returning; a cancelled
 * menu does nothing.
 */
#include "effects/effect_menu.h"

#include <array>

#include "effects/color_change.h"
#include "ui/pull_down_menu.h"
#include "ui/snapshot.h"

namespace pela {

namespace {

constexpr std::array<const char*, 5> kEffectLabels = {
    "  FIX   ", "  UNDO  ", "  CLEAR ", "C.CHANGE", " A.A.M. ",
};
// Values follow the order of kEffectLabels, so both lists must change together: "C.CHANGE" is
// label 3 and ItemColorChange is 3.
enum EffectItem { ItemFix, ItemUndo, ItemClear, ItemColorChange, ItemAntialias };

}  // namespace

void effect_menu() {
    const PullDownMenu menu{16, 160, kEffectLabels};
    switch (run_pull_down(menu)) {
        case ItemFix:
            fix_snapshot();
            break;
        case ItemUndo:
            undo_snapshot();
            break;
        case ItemClear:
            clear_screen_command();
            break;
        case ItemColorChange:
            color_change();
            break;
        case ItemAntialias:
            outline_antialias();
            break;
        default:
            break;  // cancelled
    }
}

}  // namespace pela
