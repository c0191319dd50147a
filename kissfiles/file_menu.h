// The FILE pull-down, the file list and the file name prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pela {

enum class FileKind { Cel, Kcf };

void file_menu();

// Joins file_dir and a file name: back-slashes become slashes, a slash is
// added unless the directory is empty or already ends with one.
std::string build_file_path(const std::string& directory, const std::string& name);
std::string build_file_path(const std::string& name);  // in file_dir

}  // namespace pela
