// The doll-set viewer: shows a KiSS set on the screen in true colour, as the
// doll's maker will see it, and lets the user try it on. Keys 0-9 choose the
// set, a drag moves an object (a fixed one only after its fix is clicked
// away), a drag on empty space or the cursor keys scroll a field larger than
// the screen, S writes the positions back into the CNF's set lines, H hides
// the message lines, ESC or closing the window ends it (asking first when
// moved positions are not saved).
#pragma once

#include <string>

namespace pela {

// Runs the viewer on the CNF at `cnf_path` until the user leaves it. Draws on
// the true-colour layer and the text plane; on return the true-colour layer
// is off and the text plane cleared, the graphics as they were.
void view_doll_set(const std::string& cnf_path);

// The set the viewer shows (0..9), or -1 while it is not running.
int viewer_shown_set();

// Whether the running viewer may end now: true when no object stands
// elsewhere than its CNF says (or no viewer runs), else the answer to the
// program's yes/no question on the message rows (yes: drop the moves). A
// "no" leaves the viewer's screen as it was. For every way out of the viewer:
// its leave key, the window's close button.
bool viewer_confirm_drop_positions();

}  // namespace pela
