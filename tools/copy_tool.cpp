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
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"
#include "ui/work_file.h"

namespace pela {

namespace {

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

// Moving the frame until it is placed (true) or cancelled (false). The
// pointer stays hidden throughout: the frame stands in for it.
bool place_frame(const std::string& path, int w, int h) {
    RubberBand frame{[w, h](Point at) { xor_frame(at, w, h); }};
    frame.hide_pointer = false;
    frame.lift_for_fix_undo = true;
    if (follow_band(frame) == BandEnd::Right) {
        ::unlink(path.c_str());
        mouse_cursor(1);
        wait_release();
        return false;
    }
    frame.draw(last_position());
    if (!place_copy(path, last_position(), w, h)) {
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

// Selecting the source rectangle from corner a; true when the copy was
// placed, false when the selection or the placing was cancelled.
bool select_and_place(Point a) {
    RubberBand band{[a](Point end) { xor_box(a.x, a.y, end.x, end.y, kBandPlane); }};
    band.lift_for_fix_undo = true;
    if (follow_band(band) == BandEnd::Right) {
        wait_release();
        return false;
    }

    mouse_cursor(0);
    band.draw(last_position());
    const Point b = last_position();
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

std::string copy_work_file_path() {
    return join_path(editor.work_dir, "PELACOPY.TMP");
}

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

        const Point a = last_position();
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
