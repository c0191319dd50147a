/*
 * Decodes the PNG bytes linked into the program into RGBA pixels in memory and hands them to SDL
 * as the window's icon, leaving quietly at the first step that fails.
 */
#include "platform/sdl/window_icon.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pela {

// The 64 x 64 icon drawn by doc/icon/pela-icon.pela, as a PNG file's bytes.
extern const std::uint8_t window_icon_png[];
extern const std::size_t window_icon_png_size;

void set_window_icon(SDL_Window* window) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, window_icon_png, window_icon_png_size) == 0)
        return;
    image.format = PNG_FORMAT_RGBA;
    // The size follows from the format set above: 64 x 64 x 4 = 16384 bytes. The surface below
    // borrows this memory, so the vector must outlive it.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace pela
