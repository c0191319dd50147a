#include "platform/screenshot.h"

#include <cstdio>

#include "platform/compositor.h"
#include "platform/host_files.h"

namespace pela {

std::string screenshot_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "PELA%04d.PNG", number);
    return name;
}

std::optional<std::string> next_screenshot_name(const std::string& directory) {
    for (int number = 1; number <= kMaxScreenshots; ++number) {
        const std::string name = screenshot_name(number);
        if (!find_existing_file(directory, name)) return name;
    }
    return std::nullopt;
}

ScreenshotResult save_screenshot(const std::string& directory, const std::uint32_t* frame) {
    ScreenshotResult result;
    const auto name = next_screenshot_name(directory);
    if (!name) {
        result.error = "PELA0001.PNG to PELA9999.PNG are all taken";
        return result;
    }
    const std::vector<std::uint8_t> png = encode_frame_png(frame);
    if (png.empty()) {
        result.error = "the PNG could not be made";
        return result;
    }
    const std::string path = join_path(directory, *name);
    const std::string reason = write_file_replacing(path, png);
    if (!reason.empty()) {
        result.error = reason;
        return result;
    }
    result.path = path;
    return result;
}

}  // namespace pela
