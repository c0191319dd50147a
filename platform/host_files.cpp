#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/texts.h"

namespace pela {

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether the user may change the file. Root passes every access() test, so
// for root a file counts as writable only while some write bit is set.
bool may_write(const std::string& path, const struct stat& info) {
    if (::geteuid() == 0) return (info.st_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Temporaries of ours are named ".NAME.pela-PID." and six more characters, so
// that a later save can tell which were left by a process that has died.
constexpr std::string_view kTemporaryMark = ".pela-";
constexpr std::size_t kTemporarySuffix = 6;

std::string temporary_prefix(const std::string& directory, const std::string& name) {
    return directory + "." + name + std::string(kTemporaryMark) + std::to_string(::getpid()) + ".";
}

// The process that made a temporary of ours, or nothing for any other name.
std::optional<pid_t> temporary_owner(std::string_view entry) {
    if (entry.size() <= kTemporarySuffix || entry[0] != '.') return std::nullopt;
    const std::string_view head = entry.substr(0, entry.size() - kTemporarySuffix);
    if (head.back() != '.') return std::nullopt;
    const std::size_t mark = head.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2) return std::nullopt;
    const std::string_view digits =
        head.substr(mark + kTemporaryMark.size(), head.size() - 1 - mark - kTemporaryMark.size());
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// Removes the temporaries of ours in `directory` whose process has ended:
// what a save killed half-way left behind.
void remove_stale_temporaries(const std::string& directory) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> owner = temporary_owner(entry->d_name);
        if (!owner || *owner == ::getpid()) continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes the new file's bytes, gives it its mode and puts it on the disk.
// Returns "" or a short reason.
std::string fill_new_file(int fd, std::span<const std::uint8_t> bytes, mode_t mode) {
    errno = 0;
    if (!write_all(fd, bytes)) return std::strerror(errno != 0 ? errno : ENOSPC);
    ::fchmod(fd, mode);
    // Some file systems cannot sync; that alone is no reason to refuse the save.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) return std::strerror(errno);
    return {};
}

// Gives a complete unnamed file a temporary name beside its target, for the
// rename that puts it in place. Nothing when the host cannot.
std::optional<std::string> link_temporary(int fd, const std::string& directory,
                                          const std::string& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = temporary_prefix(directory, name);
        for (std::size_t i = 0; i < kTemporarySuffix; ++i) temp.push_back(kLetters[random() % 62]);
        // AT_EMPTY_PATH needs a privilege that /proc's link to the file does not.
        if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return temp;
        if (errno == EEXIST) continue;
        if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return temp;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The file a link finally names, each relative target taken from the
// directory of the link that holds it; nothing for a loop or an unreadable link.
std::optional<std::string> link_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> text(PATH_MAX);
        const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
        std::string next(text.data(), static_cast<std::size_t>(length));
        if (next.front() != '/') next = split_path(current).first + next;
        current = next;
    }
    return std::nullopt;
}

// Whether two directory parts of paths ("" for the current one) are one
// directory, however they are spelt or reached.
bool same_directory(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (::stat(a.empty() ? "." : a.c_str(), &first) != 0) return false;
    if (::stat(b.empty() ? "." : b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Puts the complete temporary in the target's place; on failure it is removed.
std::string rename_over(const std::string& temp, const std::string& target) {
    if (::rename(temp.c_str(), target.c_str()) == 0) return {};
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return reason;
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

std::optional<std::string> find_existing_file(const std::string& directory,
                                              const std::string& name) {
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

std::string write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes,
                                 LinkRule links) {
    // A link is written through: the file it names is the one replaced, the
    // link stays. Unless links may lead anywhere, only to a file of the same folder.
    std::string target = path;
    struct stat info {};
    if (links == LinkRule::Follow && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    } else if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const std::optional<std::string> named = link_target(path);
        if (!named) return std::strerror(ELOOP);
        if (!same_directory(split_path(path).first, split_path(*named).first))
            // room: 48
            return tr("リンク先がこのフォルダの外にあります");
        target = *named;
    }
    // The new file keeps the old one's permissions, or gets an ordinary new file's.
    // A file the user may not write is left alone, though the directory would
    // let a new one take its name.
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0) {
        // Only a file is replaced: a directory, FIFO or device (perhaps named
        // by a link that came with a doll set) stays what it is.
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        if (!S_ISREG(info.st_mode)) return std::strerror(EPERM);
        if (!may_write(target, info)) return std::strerror(EACCES);
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    auto [directory, name] = split_path(target);
    remove_stale_temporaries(directory);

    // Preferably the new file has no name until it is complete, so that a
    // save killed half-way leaves nothing behind.
    const int unnamed =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        if (const std::string reason = fill_new_file(unnamed, bytes, mode); !reason.empty()) {
            ::close(unnamed);
            return reason;
        }
        const std::optional<std::string> linked = link_temporary(unnamed, directory, name);
        ::close(unnamed);
        if (linked) return rename_over(*linked, target);
        // This host cannot give the file a name: write it again the named way.
    }

    std::string temp_template = temporary_prefix(directory, name) + "XXXXXX";
    std::vector<char> temp(temp_template.begin(), temp_template.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    if (const std::string reason = fill_new_file(fd, bytes, mode); !reason.empty()) {
        ::close(fd);
        ::unlink(temp.data());
        return reason;
    }
    if (::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.data());
        return reason;
    }
    return rename_over(temp.data(), target);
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

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t limit,
                                                   ReadFailure* failure) {
    const auto refuse = [failure](ReadFailure why) {
        if (failure) *failure = why;
        return std::nullopt;
    };
    if (failure) *failure = ReadFailure::None;
    // Only a regular file is opened; one that a FIFO or a device replaces in
    // the meantime is opened without waiting and refused all the same.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(ReadFailure::Unreadable);
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return refuse(ReadFailure::TooLarge);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(ReadFailure::Unreadable);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(ReadFailure::Unreadable);
    }
    // One byte past the limit tells a file that grew meanwhile from one that fits.
    const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (bytes.size() < most) {
        const std::size_t want = std::min(sizeof chunk, most - bytes.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return refuse(ReadFailure::Unreadable);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (bytes.size() > limit) return refuse(ReadFailure::TooLarge);
    return bytes;
}

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace pela
