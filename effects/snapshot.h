// The one-level snapshot in graphics page 1 (FIX and UNDO) and CLEAR.
#pragma once

namespace pela {

void fix_snapshot();          // page 0 -> page 1
void undo_snapshot();         // page 1 -> page 0
void clear_screen_command();  // CLEAR, after a yes/no question

}  // namespace pela
