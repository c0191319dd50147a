// Feeds arbitrary bytes to the viewer's cel and palette readers and draws
// what they accept as a set of one cel, at a place the bytes choose.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/doll_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<SetPalette> palette = read_set_palette(bytes);
    if (palette &&
        (palette->colors < 1 || palette->colors > kSetPaletteMaxColors || palette->groups < 1 ||
         palette->groups > kSetPaletteGroups ||
         palette->rgb.size() != static_cast<std::size_t>(palette->colors) * palette->groups))
        __builtin_trap();
    const std::optional<SetCel> cel = read_set_cel(bytes);
    if (!cel) return 0;
    const CelImage& image = cel->image;
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        __builtin_trap();

    const int x = size > 0 ? static_cast<int>(data[0]) - 128 : 0;
    const int y = size > 1 ? static_cast<int>(data[1]) - 128 : 0;
    const std::string cnf =
        "(64,48)\n%a.kcf\n#0 a.cel\n$0 " + std::to_string(x) + "," + std::to_string(y) + "\n";
    const DollSet doll = make_doll_set(cnf, {palette}, {cel});
    std::vector<std::uint32_t> field(64 * 48);
    render_set(doll, 0, field.data());
    (void)object_at(doll, 0, 10, 10);
    return 0;
}
