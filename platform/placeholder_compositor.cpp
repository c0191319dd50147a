// Placeholder until the compositor lands: graphics through the palette only.
#include <cstdio>

#include "platform/compositor.h"

namespace pela {

void compose_frame(const VirtualMachine& vm, std::uint32_t* out, bool) {
    const auto& page = vm.pages[vm.display_page];
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // Each plane gives one bit of the colour number, leftmost pixel in the highest bit: x
            // = 10 is byte 1, mask 0x20.
            int c = 0;
            for (int p = 0; p < 4; ++p)
                if (page.planes[p][y * 80 + x / 8] & (0x80 >> (x % 8))) c |= 1 << p;
            const PaletteLevels& l = vm.palette[c];
            // Times 17 spreads levels 0..15 over 0..255: 8 gives 136, 15 gives 255.
            out[y * kScreenWidth + x] = vm.graphics_shown ? (l.r * 17u) << 16 | (l.g * 17u) << 8 | l.b * 17u : 0;
        }
}

bool save_frame_png(const char*, const std::uint32_t*) { return false; }

}  // namespace pela
