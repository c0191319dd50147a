// Placeholder handlers until the drawing tools land; each returns at once.
#include "tools/tools.h"

namespace pela {

void tool_pset() {}
void tool_line() {}
void tool_box() {}
void tool_boxfill() {}
void tool_circle() {}
void tool_paint() {}
void tool_copy() {}

}  // namespace pela
