// Feeds arbitrary bytes to pela-cel's PNG reader and the report that runs it;
// whatever it accepts must be a cel the program loads, and must go back to
// PNG and come back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "celtool/file_report.h"
#include "formats/cel_format.h"
#include "image/cel_png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)describe_kiss_file("FUZZ.PNG", bytes);
    const PngToCelResult result = png_to_cel(bytes);
    if (!result.ok) return 0;
    const CelImage& image = result.cel.image;
    if (image.width < 1 || image.width > kCelMaxWidth || image.height < 1 ||
        image.height > kCelMaxHeight || result.color_count < 1 || result.color_count > 16 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        __builtin_trap();
    for (std::uint8_t pixel : image.pixels)
        if (pixel >= result.color_count) __builtin_trap();

    const CelReadResult cel = read_cel(encode_placed_cel(result.cel));
    if (cel.status != CelStatus::Ok || cel.image.pixels != image.pixels) __builtin_trap();
    const PngToCelResult again = png_to_cel(cel_to_png(result.cel, result.colors));
    if (!again.ok || again.cel.image.pixels != image.pixels) __builtin_trap();
    return 0;
}
