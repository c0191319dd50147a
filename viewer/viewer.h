// The doll-set viewer: shows a KiSS set on the screen in true colour, as the
// doll's maker will see it, and lets the user try it on. Keys 0-9 choose the
// set, a drag moves an object (a fixed one only after its fix is clicked
// away), a drag on empty space or the cursor keys scroll a field larger than
// the screen, S writes the positions back into the CNF's set lines, H hides
// the message lines, ESC or closing the window ends it (asking first when
// moved positions are not saved). E or a double click on the doll opens the
// cel under the pointer in the painter; while I is held the message line
// says which cel that is.
#pragma once

#include <string>

namespace pela {

// How the viewer ended: the user left it, or chose a cel to paint (E or a
// double click on the doll), which is now the painter's picture.
enum class ViewerEnd { Left, Paint };

// Runs the viewer on the CNF at `cnf_path` until the user leaves it. Draws on
// the true-colour layer and the text plane; on return the true-colour layer
// is off and the text plane cleared, the graphics as they were, unless a cel
// went to the painter. Then the set stays as the user left it (set, scroll,
// moved positions) for the next call on the same CNF, which reads again the
// cels changed on disk meanwhile; a call on another CNF, or on this one
// changed on disk, asks before dropping the kept set's moved positions.
ViewerEnd view_doll_set(const std::string& cnf_path);

// Whether a set is kept for the way back from the painter.
bool viewer_keeps_set();

// Before the program ends from the painter (QUIT, closing the window): when
// the set kept for the way back has moved positions not saved, asks before
// they are dropped, on the text plane. True to go on ending.
bool viewer_confirm_drop_kept_set();

// The set the viewer shows (0..9), or -1 while it is not running.
int viewer_shown_set();

// Whether the running viewer may end now: true when no object stands
// elsewhere than its CNF says (or no viewer runs), else the answer to the
// program's yes/no question on the message rows (yes: drop the moves). A
// "no" leaves the viewer's screen as it was. For every way out of the viewer:
// its leave key, the window's close button.
bool viewer_confirm_drop_positions();

}  // namespace pela
