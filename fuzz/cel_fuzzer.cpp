// Feeds arbitrary bytes to the cel reader, stamps what it accepts onto the
// picture and checks that a complete cel encodes back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/cel_format.h"
#include "kissfiles/cel_file.h"
#include "state/editor_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    const CelReadResult cel = read_cel(std::span<const std::uint8_t>(data, size));
    if (cel.status != CelStatus::Ok) return 0;
    const CelImage& image = cel.image;
    if (image.width < 1 || image.width > kCelMaxWidth || image.height < 1 ||
        image.height > kCelMaxHeight ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        __builtin_trap();
    for (std::uint8_t pixel : image.pixels)
        if (pixel > 15) __builtin_trap();

    // Anywhere the placement allows, the last place included.
    reset_editor_state();
    stamp_cel(image, kCelMaxWidth - image.width, kCelMaxHeight - image.height);

    if (image.complete) {
        const CelReadResult again = read_cel(encode_cel(image.width, image.height, image.pixels));
        if (again.status != CelStatus::Ok || again.image.pixels != image.pixels) __builtin_trap();
    }
    return 0;
}
