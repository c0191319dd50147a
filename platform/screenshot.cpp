/*
 * Saves a frame as a numbered PNG: it finds a free name, encodes the frame and writes the file,
 * stopping at the first step that fails.
 */
#include "platform/screenshot.h"

#include <cstdio>

#include "platform/compositor.h"
#include "platform/host_files.h"
#include "platform/texts.h"

namespace pela {

std::string screenshot_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "PELA%04d.PNG", number);
    return name;
}

std::optional<std::string> next_screenshot_name(const std::string& directory) {
    // The search starts at 1 each time, so a gap is filled first: with 1 and 3 taken, the next is
    // PELA0002.PNG.
    for (int number = 1; number <= kMaxScreenshots; ++number) {
        const std::string name = screenshot_name(number);
        if (!find_existing_file(directory, name)) return name;
    }
    return std::nullopt;
}

ScreenshotResult save_screenshot(const std::string& directory, const std::uint32_t* frame) {
    ScreenshotResult result;
    // Set before anything can fail, so an error has a place to name; the full path replaces it
    // before the write.
    result.path = directory;
    const auto name = next_screenshot_name(directory);
    if (!name) {
        // room: 50
        result.error = tr("PELA0001.PNG〜PELA9999.PNGは使用済み");
        return result;
    }
    const std::vector<std::uint8_t> png = encode_frame_png(frame);
    if (png.empty()) {
        // room: 50
        result.error = tr("PNGを作れない");
        return result;
    }
    result.path = join_path(directory, *name);
    result.error = write_file_replacing(result.path, png);
    return result;
}

}  // namespace pela
