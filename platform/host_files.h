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

// Writes `bytes` to a new file in the same directory and renames it over
// `path`, so that a failure never destroys the old file. A link is followed
// to the file it names; the old file's permissions are kept; a file the user
// may not write is refused. The new file has no name until it is complete
// where the file system allows, and temporaries left by a killed save are
// removed. Returns an empty string on success, else a short reason for the
// user (the host's words for the error).
[[nodiscard]] std::string write_file_replacing(const std::string& path,
                                               std::span<const std::uint8_t> bytes);

// Writes every byte to an open descriptor; false on an error or a full disk.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// Reads a whole regular file, at most `limit` bytes; nothing when it cannot
// be opened or read, or is not a regular file (a FIFO or a device is never
// opened for reading in a way that could wait).
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t limit);

}  // namespace pela
