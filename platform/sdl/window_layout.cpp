#include "platform/sdl/window_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pela {

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 400;
// Room kept for the window manager's title bar when sizing the first window.
constexpr int kTitleBarAllowance = 32;

constexpr std::uint64_t kTickUs = 10000;
// Rests between polls that bring nothing: short while the program shows new
// frames with the user at work, longer while only one of the two goes on,
// and longest while the program only waits (its passes change nothing on the
// screen) with nothing coming: new input ends every rest at once, so only the
// program's own clock needs the short ones.
constexpr std::uint64_t kActiveRestUs = 1000;
constexpr std::uint64_t kIdleRestUs = 10000;
constexpr std::uint64_t kWaitingRestUs = 250000;

int floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return static_cast<int>((a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q);
}

int ceil_div(std::int64_t a, std::int64_t b) {
    return -floor_div(-a, b);
}

PictureLayout centred(WindowSize window, int width, int height) {
    PictureLayout layout;
    layout.width = std::max(1, width);
    layout.height = std::max(1, height);
    layout.x = (window.width - layout.width) / 2;
    layout.y = (window.height - layout.height) / 2;
    return layout;
}

// The largest fit of `shape` into `window` that keeps its proportions.
PictureLayout fractional_fit(WindowSize window, WindowSize shape) {
    PictureLayout layout;
    // Whichever side limits the fit takes the whole window side.
    if (std::int64_t{window.width} * shape.height <= std::int64_t{window.height} * shape.width)
        layout = centred(window, window.width,
                         static_cast<int>(std::int64_t{window.width} * shape.height / shape.width));
    else
        layout = centred(window,
                         static_cast<int>(std::int64_t{window.height} * shape.width / shape.height),
                         window.height);
    layout.fractional = true;
    layout.prescale_x = std::max(1, ceil_div(layout.width, kPictureWidth));
    layout.prescale_y = std::max(1, ceil_div(layout.height, kPictureHeight));
    return layout;
}

}  // namespace

WindowSize picture_shape(bool aspect_4_3) {
    return {kPictureWidth, aspect_4_3 ? 480 : kPictureHeight};
}

PictureLayout choose_layout(WindowSize window, WindowSize shape, bool integer_only) {
    if (window.width <= 0 || window.height <= 0) return centred(window, shape.width, shape.height);
    const int scale = std::min(window.width / shape.width, window.height / shape.height);
    if (scale < 1) return fractional_fit(window, shape);
    const PictureLayout whole = centred(window, shape.width * scale, shape.height * scale);
    if (integer_only) return whole;
    const std::int64_t used = std::int64_t{whole.width} * whole.height;
    const std::int64_t area = std::int64_t{window.width} * window.height;
    if (used * 4 >= area * 3) return whole;
    const PictureLayout fit = fractional_fit(window, shape);
    return fit.width > whole.width ? fit : whole;
}

WindowSize first_window_size(WindowSize usable_desktop, WindowSize shape) {
    const WindowSize room{usable_desktop.width, usable_desktop.height - kTitleBarAllowance};
    const int scale = std::min(room.width / shape.width, room.height / shape.height);
    if (scale < 1) return shape;  // never smaller than the picture
    const WindowSize whole{shape.width * scale, shape.height * scale};
    // A whole scale that leaves most of the desktop unused gives way to the
    // largest fractional fit.
    if (std::int64_t{whole.width} * whole.height * 2 >= std::int64_t{room.width} * room.height)
        return whole;
    const PictureLayout fit = fractional_fit(room, shape);
    return {fit.width, fit.height};
}

DesktopPoint first_window_place(DesktopPoint usable_origin, WindowSize usable_desktop,
                                WindowSize window) {
    const int room_height = usable_desktop.height - kTitleBarAllowance;
    return {usable_origin.x + std::max(0, (usable_desktop.width - window.width) / 2),
            usable_origin.y + std::max(0, (room_height - window.height) / 2)};
}

PicturePoint window_to_picture(const PictureLayout& layout, int window_x, int window_y) {
    PicturePoint point;
    point.x = floor_div(std::int64_t{window_x - layout.x} * kPictureWidth, layout.width);
    point.y = floor_div(std::int64_t{window_y - layout.y} * kPictureHeight, layout.height);
    point.inside =
        point.x >= 0 && point.x < kPictureWidth && point.y >= 0 && point.y < kPictureHeight;
    return point;
}

WindowPoint picture_to_window(const PictureLayout& layout, int x, int y) {
    // Pixel x covers the window columns c with floor(c * 640 / width) == x.
    const auto middle = [](int pixel, int size, int pixels) {
        const int first = ceil_div(std::int64_t{pixel} * size, pixels);
        const int last = ceil_div(std::int64_t{pixel + 1} * size, pixels) - 1;
        return (first + std::max(first, last)) / 2;
    };
    return {layout.x + middle(x, layout.width, kPictureWidth),
            layout.y + middle(y, layout.height, kPictureHeight)};
}

std::uint32_t border_color(std::uint32_t color0) {
    constexpr std::uint32_t kDarkGrey = 0x303030;
    constexpr std::uint32_t kMidGrey = 0x686868;
    constexpr int kClose = 0x30;
    int brightest = 0, distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int channel = static_cast<int>((color0 >> shift) & 0xFF);
        brightest = std::max(brightest, channel);
        distance = std::max(distance, std::abs(channel - 0x30));
    }
    if (distance >= kClose) return kDarkGrey;
    // Near the dark grey: black beside a grey, a lighter grey beside near-black.
    return brightest >= 0x30 ? 0x000000 : kMidGrey;
}

std::uint64_t rest_timeout_us(const RestInputs& in) {
    std::uint64_t timeout_us = in.idle && in.waiting   ? kWaitingRestUs
                               : in.idle || in.waiting ? kIdleRestUs
                                                       : kActiveRestUs;
    if (in.counting_ticks && in.now_us >= in.tick_base_us) {
        // A program counting ticks rests no longer than to its next tick.
        timeout_us = kTickUs - (in.now_us - in.tick_base_us) % kTickUs;
    } else if (in.blink_shown) {
        // Be awake when the blink phase turns.
        timeout_us = std::min(timeout_us, kBlinkHalfPeriodUs - in.now_us % kBlinkHalfPeriodUs);
    }
    // To the microsecond: a frame due in 16.7 ms goes out then, not at 17.
    if (in.present_pending)
        timeout_us =
            std::min(timeout_us, in.present_due_us > in.now_us ? in.present_due_us - in.now_us : 0);
    return timeout_us;
}

int reads_per_rest(bool counting_ticks, bool idle, int reads_since_change) {
    if (counting_ticks) return 1;
    return idle && reads_since_change >= kPollsPerRest ? 1 : kPollsPerRest;
}

bool is_software_rasteriser(std::string_view gl_renderer) {
    std::string lower(gl_renderer);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

bool MouseReadCoalescing::reads_host(bool mouse_read) {
    mouse_reads_in_row_ = mouse_read ? mouse_reads_in_row_ + 1 : 0;
    if (mouse_reads_in_row_ > 4) mouse_reads_in_row_ = 1;
    return mouse_reads_in_row_ <= 1;
}

void PressAfterJump::moved(int from_x, int from_y, int to_x, int to_y, std::uint64_t now_us) {
    if (std::abs(to_x - from_x) >= kJumpPixels || std::abs(to_y - from_y) >= kJumpPixels)
        jumped_us_ = now_us;
}

}  // namespace pela
