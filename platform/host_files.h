// Files on the host, with the rules that keep DOS habits working: looking up
// an existing file is case-insensitive, work files are created safely, and a
// file is replaced only by a complete new one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pela {

// The native directory separator, appended to directories the program builds.
inline constexpr char kPathSeparator = '/';

// A directory field joined with a file name, by the program's one path rule:
// every back-slash becomes a slash, a slash is added unless the directory is
// empty or already ends in one. An empty directory gives the bare name.
std::string join_path(const std::string& directory, const std::string& name);

// The entry of `directory` ("" for the current one) whose name equals `name`
// ignoring ASCII case: an exact match first, else the first in name order.
// Gives the path to open, or nothing when there is none.
std::optional<std::string> find_existing_file(const std::string& directory,
                                              const std::string& name);

// Splits "dir/name" into the directory part (with its separator, or "") and the name.
std::pair<std::string, std::string> split_path(const std::string& path);

// Path to use for `path`: the existing entry that answers to it case-insensitively,
// else `path` itself.
std::string resolve_existing(const std::string& path);

// Creates a work file for writing: never through a link, readable only by its
// owner, an old file of that name replaced. Returns the descriptor or -1.
int create_work_file(const std::string& path);

// Which links a save writes through.
enum class LinkRule {
    // Only a link to a file of the folder the path names: a save never
    // writes outside the folder it was asked to write in (a doll set may come
    // with links planted in it). A link that leads elsewhere is refused.
    SameFolder,
    // Any link, as cp does: for paths the user typed on a command line.
    Follow,
};

// Writes `bytes` to a new file in the same directory and renames it over
// `path`, so that a failure never destroys the old file. A link is written
// through as `links` allows, to the file it names, and stays a link; the old
// file's permissions are kept; a file the user may not write is refused. The
// new file has no name until it is complete where the file system allows,
// and temporaries left by a killed save are removed. Returns an empty string
// on success, else a short reason for the user (the host's words for the
// error, or the program's own, translated, for a link that leads elsewhere).
[[nodiscard]] std::string write_file_replacing(const std::string& path,
                                               std::span<const std::uint8_t> bytes,
                                               LinkRule links = LinkRule::SameFolder);

// Writes every byte to an open descriptor; false on an error or a full disk.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// The most the program reads of any one file: far more than any cel,
// palette or set file it takes.
inline constexpr std::size_t kInputLimitBytes = std::size_t{64} << 20;

// Why read_file gave nothing.
enum class ReadFailure {
    None,
    Unreadable,  // missing, not a regular file, or an error while reading
    TooLarge,    // longer than the limit: refused, never cut short
};

// Reads a whole regular file of at most `limit` bytes; nothing when it cannot
// be opened or read, is not a regular file (a FIFO or a device is never
// opened for reading in a way that could wait), or is longer than `limit`.
// `failure`, when given, tells which.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t limit,
                                                   ReadFailure* failure = nullptr);

// When a file was last changed and how long it is, to tell whether it
// changed since it was read.
struct FileStamp {
    std::int64_t changed_ns = 0;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; nothing when there is none at `path`.
std::optional<FileStamp> file_stamp(const std::string& path);

}  // namespace pela
