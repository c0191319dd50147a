#include "effects/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/host_files.h"
#include "raster/primitives.h"
#include "shell/editor_state.h"
#include "shell/program.h"

namespace pela {

namespace {

constexpr const char* kUnderFileName = "PELABUFF.TMP";

std::size_t rectangle_bytes(int x1, int y1, int x2, int y2) {
    return static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1);
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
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

}  // namespace

std::string under_file_path() {
    std::string path = editor.work_dir;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path + kUnderFileName;
}

void save_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(rectangle_bytes(x1, y1, x2, y2));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            bytes.push_back(static_cast<std::uint8_t>(
                get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))));
    const std::string path = under_file_path();
    const int fd = create_work_file(path);
    if (fd < 0) shutdown(ExitWorkFile);
    // A short write (a full disk) would bring back a damaged picture later:
    // it is as fatal as a file that cannot be created.
    const bool complete = write_all(fd, bytes);
    if (::close(fd) != 0 || !complete) {
        std::remove(path.c_str());
        shutdown(ExitWorkFile);
    }
}

void restore_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    const std::size_t expected = rectangle_bytes(x1, y1, x2, y2);
    std::vector<std::uint8_t> bytes;
    // A file that no longer holds the whole rectangle cannot bring it back;
    // it goes with the program rather than stay behind in work_dir.
    if (!read_up_to(under_file_path(), expected + 1, bytes) || bytes.size() != expected) {
        delete_under_file();
        shutdown(ExitWorkFile);
    }
    std::size_t i = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      bytes[i++] & 0x0F);
}

void delete_under_file() {
    std::remove(under_file_path().c_str());
}

}  // namespace pela
