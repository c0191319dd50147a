// Saving the screen as the user sees it: a PNG under the next free name
// PELA0001.PNG, PELA0002.PNG, ... in a directory, for sharing a picture or a
// doll with people who use other programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pela {

inline constexpr int kMaxScreenshots = 9999;

// "PELA0001.PNG" for 1.
std::string screenshot_name(int number);

// The first PELAnnnn.PNG that no entry of `directory` answers to (ignoring
// case, as every lookup of the program does); nothing when all are taken.
std::optional<std::string> next_screenshot_name(const std::string& directory);

struct [[nodiscard]] ScreenshotResult {
    std::string path;   // the file written, or the one (or the directory) tried
    std::string error;  // why nothing was written; empty when it was
};

// Writes a 640 x 400 frame (0x00RRGGBB pixels) under the next free name.
ScreenshotResult save_screenshot(const std::string& directory, const std::uint32_t* frame);

}  // namespace pela
