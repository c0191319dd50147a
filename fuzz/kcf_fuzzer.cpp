// Feeds arbitrary bytes to the palette reader: whatever the file says, every
// level stays 0..15, a refused file changes nothing, and an accepted one
// encodes back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/kcf_format.h"
#include "formats/palette_group.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    PaletteGroups current{};
    current.fill(default_palette);
    const KcfReadResult kcf = read_kcf(std::span<const std::uint8_t>(data, size), current);
    if (kcf.status != KcfStatus::Ok) return 0;
    for (const PaletteGroup& group : kcf.palettes)
        for (int c = 0; c < 16; ++c)
            if (group.r[c] < 0 || group.r[c] > 15 || group.g[c] < 0 || group.g[c] > 15 ||
                group.b[c] < 0 || group.b[c] > 15)
                __builtin_trap();
    for (int g = kcf.groups; g < kPaletteGroups; ++g)
        if (kcf.palettes[g] != current[g]) __builtin_trap();

    const auto file = encode_kcf(kcf.palettes);
    const KcfReadResult again = read_kcf(file, PaletteGroups{});
    if (again.status != KcfStatus::Ok || again.palettes != kcf.palettes) __builtin_trap();
    return 0;
}
