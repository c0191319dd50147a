// The drawing tools: one handler per `tool`, called by the main loop once per
// pass while that tool is selected. Each keeps control until its gesture ends,
// is cancelled or ESC is held.
#pragma once

#include <string>

namespace pela {

void tool_pset();
void tool_line();
void tool_box();
void tool_boxfill();
void tool_circle();
void tool_paint();
void tool_copy();

// Where COPY keeps its source pixels: "PELACOPY.TMP" in work_dir, with every
// back-slash turned into a slash and a slash added unless work_dir is empty
// or already ends with one.
std::string copy_work_file_path();

}  // namespace pela
