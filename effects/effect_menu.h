// The EFFECT pull-down: FIX, UNDO, CLEAR, C.CHANGE, A.A.M.
#pragma once

namespace pela {

void effect_menu();

}  // namespace pela
