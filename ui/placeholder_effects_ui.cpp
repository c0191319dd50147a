// Placeholders until the palette window, zoom mode and help viewer land.
#include "ui/help_viewer.h"
#include "ui/palette_window.h"
#include "ui/zoom_mode.h"

namespace pela {

void palette_window() {}
void zoom_mode(std::int16_t, std::int16_t) {}
void help_viewer() {}

}  // namespace pela
