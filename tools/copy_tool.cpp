// COPY: drag a source rectangle, then move a frame of its size and click to
// place a copy there. The source pixels go to the work file as soon as the
// rectangle is chosen and come back from it when the copy is placed, so the
// source and the destination may overlap freely. A work file that cannot be
// written or read back abandons the copy with a message; the picture stays
// as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "tools/tool_steps.h"
#include "tools/tools.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"
#include "ui/work_file.h"

namespace pela {

namespace {

constexpr PlaneBit kBandPlane = 0;

struct Point {
    std::int16_t x = 0, y = 0;
};

bool read_all(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the colour indexes of a..b (inclusive), rows from the top, each
// from the left, one byte a pixel. False when the file cannot be created or
// fully written (a full disk); nothing of it is left behind then.
[[nodiscard]] bool save_source(const std::string& path, Point a, Point b) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>((b.x - a.x + 1) * (b.y - a.y + 1)));
    for (int y = a.y; y <= b.y; ++y)
        for (int x = a.x; x <= b.x; ++x)
            bytes.push_back(static_cast<std::uint8_t>(
                get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))));
    const int fd = create_work_file(path);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    if (::close(fd) == 0 && written) return true;
    ::unlink(path.c_str());
    return false;
}

// Puts the saved pixels with their top-left corner at `at`. A file that can
// no longer be read or is cut short places nothing (false), so that a partial
// copy never reaches the picture.
[[nodiscard]] bool place_copy(const std::string& path, Point at, int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((w + 1) * (h + 1)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = read_all(fd, bytes);
    ::close(fd);
    if (!read) return false;
    std::size_t next = 0;
    for (int dy = 0; dy <= h; ++dy)
        for (int dx = 0; dx <= w; ++dx)
            put_pixel(static_cast<std::int16_t>(at.x + dx), static_cast<std::int16_t>(at.y + dy),
                      bytes[next++]);
    return true;
}

void xor_frame(Point at, int w, int h) {
    xor_box(at.x, at.y, static_cast<std::int16_t>(at.x + w), static_cast<std::int16_t>(at.y + h),
            kBandPlane);
}

// The shortcut keys keep their commands while the band or the frame is shown,
// but FIX and UNDO must see the picture without it: a band copied into the
// snapshot, or flipped again over a restored picture, would leave a stray
// rectangle behind. So the band is taken off around them. A held INS or DEL
// acts on every pass, so a press that comes between the two looks is put
// right on the next pass.
template <typename Band>
void shortcut_keys_without(Band&& band) {
    const std::int16_t group = key_group(7);
    if (group != 0x01 && group != 0x02) {
        shortcut_keys();
        return;
    }
    mouse_cursor(0);
    band();
    shortcut_keys();
    band();
    mouse_cursor(1);
}

bool differs_from_last(std::int16_t x, std::int16_t y) {
    return x != editor.mouse_x || y != editor.mouse_y;
}

// Moving the frame until it is placed (true) or cancelled (false). The
// pointer stays hidden throughout: the frame stands in for it.
bool place_frame(const std::string& path, int w, int h) {
    Point last{editor.mouse_x, editor.mouse_y};
    for (;;) {
        key_flush();
        shortcut_keys_without([w, h] { xor_frame(Point{editor.mouse_x, editor.mouse_y}, w, h); });
        if (mouse_get(MouseRight)) {
            ::unlink(path.c_str());
            xor_frame(Point{editor.mouse_x, editor.mouse_y}, w, h);
            mouse_cursor(1);
            wait_release();
            return false;
        }
        const std::int16_t x = mouse_get(MouseX), y = mouse_get(MouseY);
        if (x != last.x || y != last.y) {
            info_show_position();
            xor_frame(Point{editor.mouse_x, editor.mouse_y}, w, h);
            editor.mouse_x = x;
            editor.mouse_y = y;
            xor_frame(Point{editor.mouse_x, editor.mouse_y}, w, h);
            last = Point{editor.mouse_x, editor.mouse_y};
        }
        if (mouse_get(MouseLeft)) {
            xor_frame(Point{editor.mouse_x, editor.mouse_y}, w, h);
            if (!place_copy(path, Point{editor.mouse_x, editor.mouse_y}, w, h)) {
                // Nothing placed: back to the idle phase as on a cancel.
                ::unlink(path.c_str());
                show_work_file_error();
                mouse_cursor(1);
                wait_release();
                return false;
            }
            mouse_cursor(1);
            ::unlink(path.c_str());
            full_range();
            wait_release();
            mouse_cursor(1);
            info_show();
            return true;
        }
    }
}

// Selecting the source rectangle from corner a; true when the copy was
// placed, false when the selection or the placing was cancelled.
bool select_and_place(Point a) {
    for (;;) {
        key_flush();
        shortcut_keys_without(
            [a] { xor_box(a.x, a.y, editor.mouse_x, editor.mouse_y, kBandPlane); });
        if (mouse_get(MouseRight)) {
            mouse_cursor(0);
            xor_box(a.x, a.y, editor.mouse_x, editor.mouse_y, kBandPlane);
            mouse_cursor(1);
            wait_release();
            return false;
        }
        const std::int16_t x = mouse_get(MouseX), y = mouse_get(MouseY);
        if (differs_from_last(x, y)) {
            info_show_position();
            mouse_cursor(0);
            xor_box(a.x, a.y, editor.mouse_x, editor.mouse_y, kBandPlane);
            editor.mouse_x = x;
            editor.mouse_y = y;
            xor_box(a.x, a.y, editor.mouse_x, editor.mouse_y, kBandPlane);
            mouse_cursor(1);
        }
        if (mouse_get(MouseLeft)) break;
    }

    mouse_cursor(0);
    xor_box(a.x, a.y, editor.mouse_x, editor.mouse_y, kBandPlane);
    const Point b{editor.mouse_x, editor.mouse_y};
    const std::string path = copy_work_file_path();
    if (!save_source(path, a, b)) {
        // The band is already off: back to the idle phase as on a cancel.
        show_work_file_error();
        mouse_cursor(1);
        wait_release();
        return false;
    }
    const int w = b.x - a.x, h = b.y - a.y;
    mouse_set_range(0, 0, static_cast<std::int16_t>(639 - w), static_cast<std::int16_t>(399 - h));
    editor.mouse_x = a.x;
    editor.mouse_y = a.y;
    mouse_set_pos(a.x, a.y);
    xor_frame(a, w, h);
    wait_release();
    return place_frame(path, w, h);
}

}  // namespace

std::string copy_work_file_path() { return join_path(editor.work_dir, "PELACOPY.TMP"); }

void tool_copy() {
    for (;;) {
        editor.idle = 1;
        full_range();
        editor.mouse_x = mouse_get(MouseX);
        editor.mouse_y = mouse_get(MouseY);
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        if (!mouse_get(MouseLeft)) continue;

        const Point a{editor.mouse_x, editor.mouse_y};
        mouse_cursor(0);
        xor_box(a.x, a.y, a.x, a.y, kBandPlane);
        mouse_set_pos(static_cast<std::int16_t>(a.x + 1), static_cast<std::int16_t>(a.y + 1));
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);
        mouse_set_range(static_cast<std::int16_t>(a.x + 1), static_cast<std::int16_t>(a.y + 1), 639,
                        399);
        if (select_and_place(a)) return;
    }
}

}  // namespace pela
