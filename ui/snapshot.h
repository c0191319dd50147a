// The one-level snapshot in graphics page 1 (FIX and UNDO) and CLEAR.
#pragma once

#include "raster/graphics.h"

namespace pela {

void fix_snapshot();          // page 0 -> page 1
void undo_snapshot();         // page 1 -> page 0
void clear_screen_command();  // CLEAR, after a yes/no question

// Copies all four planes of one graphics page onto the other; page 0 is
// accessed and shown afterwards. Zoom mode and the outside programs use it too.
void copy_page(GraphicsPage from, GraphicsPage to);

}  // namespace pela
