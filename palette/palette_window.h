// The palette window (PALET): choose the palette group and edit its levels.
#pragma once

namespace pela {

void palette_window();

}  // namespace pela
