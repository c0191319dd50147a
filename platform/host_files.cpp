#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pela {

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string join_path(const std::string& directory, const std::string& name) {
    std::string path = directory;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path + name;
}

std::pair<std::string, std::string> split_path(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::optional<std::string> find_existing_file(const std::string& directory, const std::string& name) {
    const std::string dir_for_open = directory.empty() ? "." : directory;
    std::string joined = directory;
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    struct stat info {};
    if (::stat((joined + name).c_str(), &info) == 0) return joined + name;
    DIR* dir = ::opendir(dir_for_open.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        if (equal_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return joined + matches.front();
}

std::string resolve_existing(const std::string& path) {
    auto [directory, name] = split_path(path);
    if (auto found = find_existing_file(directory, name)) return *found;
    return path;
}

int create_work_file(const std::string& path) {
    // Replace an old file (or a link planted in its place) rather than write through it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::string write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A link is followed: the file it names is the one replaced, the link stays.
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // The new file keeps the old one's permissions, or gets an ordinary new file's.
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    auto [directory, name] = split_path(target);
    std::string temp_template = directory + "." + name + ".XXXXXX";
    std::vector<char> temp(temp_template.begin(), temp_template.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return std::strerror(errno);
    auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(temp.data());
        return std::string(std::strerror(error));
    };
    errno = 0;
    if (!write_all(fd, bytes)) return give_up(errno != 0 ? errno : ENOSPC);
    ::fchmod(fd, mode);
    // Some file systems cannot sync; that alone is no reason to refuse the save.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) return give_up(errno);
    if (::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.data());
        return reason;
    }
    if (::rename(temp.data(), target.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.data());
        return reason;
    }
    return {};
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t limit) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const std::size_t got = std::fread(chunk, 1, want, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < want) break;
    }
    std::fclose(file);
    return bytes;
}

}  // namespace pela
