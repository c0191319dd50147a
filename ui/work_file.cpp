#include "ui/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "platform/text_output.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/exit_code.h"
#include "state/waits.h"

namespace pela {

namespace {

constexpr const char* kUnderFileName = "PELABUFF.TMP";
constexpr std::int16_t kMessageRow = 24;  // the bottom text row, free in every command

std::size_t rectangle_bytes(int x1, int y1, int x2, int y2) {
    return static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1);
}

// Reads at most limit bytes, never through a link planted in the file's place.
bool read_up_to(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    out.assign(limit, 0);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

// What save_under last saved, so that restore_under can bring the pixels back
// even when the file has gone or changed in between.
struct UnderCopy {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    std::vector<std::uint8_t> pixels;
};
UnderCopy& under_copy() {
    static UnderCopy copy;
    return copy;
}

void put_rectangle(int x1, int y1, int x2, int y2, const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      bytes[i++] & 0x0F);
}

// Removes a file of the work file's name, never a directory in its place.
void unlink_under_file() {
    ::unlink(under_file_path().c_str());
}

}  // namespace

std::string under_file_path() {
    return join_path(editor.work_dir, kUnderFileName);
}

void show_work_file_error() {
    std::string_view message = exit_message(ExitWorkFile);
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    locate(0, kMessageRow);
    text_color(0, TextWhite);
    put_string(message);
    beep();
    wait_ticks(200);
    locate(0, kMessageRow);
    clear_to_end();
}

bool save_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    UnderCopy& copy = under_copy();
    copy = UnderCopy{x1, y1, x2, y2, {}};
    copy.pixels.reserve(rectangle_bytes(x1, y1, x2, y2));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            copy.pixels.push_back(static_cast<std::uint8_t>(
                get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))));
    const int fd = create_work_file(under_file_path());
    // A short write (a full disk) is as much a failure as a file that cannot
    // be created: the pop-up stays closed and nothing is left behind.
    const bool complete = fd >= 0 && write_all(fd, copy.pixels);
    if (fd >= 0 && ::close(fd) == 0 && complete) return true;
    if (fd >= 0) unlink_under_file();
    copy = UnderCopy{};
    show_work_file_error();
    return false;
}

bool restore_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    const std::size_t expected = rectangle_bytes(x1, y1, x2, y2);
    std::vector<std::uint8_t> bytes;
    if (read_up_to(under_file_path(), expected + 1, bytes) && bytes.size() == expected) {
        put_rectangle(x1, y1, x2, y2, bytes);
        return true;
    }
    // The file no longer holds the whole rectangle: the memory copy brings
    // the picture back instead, and the broken file goes.
    const UnderCopy& copy = under_copy();
    if (copy.x1 == x1 && copy.y1 == y1 && copy.x2 == x2 && copy.y2 == y2 &&
        copy.pixels.size() == expected)
        put_rectangle(x1, y1, x2, y2, copy.pixels);
    unlink_under_file();
    show_work_file_error();
    return false;
}

void delete_under_file() {
    unlink_under_file();
    under_copy() = UnderCopy{};
}

}  // namespace pela
