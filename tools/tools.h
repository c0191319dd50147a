// The drawing tools: one handler per `tool`, called by the main loop once per
// pass while that tool is selected. Each keeps control until its gesture ends,
// is cancelled or ESC is held.
#pragma once

namespace pela {

void tool_pset();
void tool_line();
void tool_box();
void tool_boxfill();
void tool_circle();
void tool_paint();
void tool_copy();

}  // namespace pela
