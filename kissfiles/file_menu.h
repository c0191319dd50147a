// The FILE pull-down, the file list and the file name prompt, and the four
// commands they serve: CEL SAVE, CEL LOAD, KCF SAVE, KCF LOAD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pela {

enum class FileKind { Cel, Kcf };

// Save prompts list the files and always ask; load prompts give up at once
// when there is nothing to load.
enum class FilePurpose { Save, Load };

enum class NameOutcome {
    Named,          // `name` holds the file name with its extension
    Cancelled,      // an empty line
    NothingToLoad,  // a load found no file of its kind
};

struct [[nodiscard]] FileNameAnswer {
    NameOutcome outcome = NameOutcome::Cancelled;
    std::string name;  // upper case, with the extension, at most 12 characters
};

void file_menu();

// Prints file_dir and the matching files of it (the current one in yellow);
// returns how many names it printed.
std::int16_t list_files(FileKind kind);

// Clears the text plane, prints the title in `color`, lists the files and
// reads a name until one passes the name rule or the line is empty.
FileNameAnswer ask_file_name(FileKind kind, FilePurpose purpose, const char* title,
                             std::int16_t color);

// Joins file_dir and a file name: back-slashes become slashes, a slash is
// added unless the directory is empty or already ends with one.
std::string build_file_path(const std::string& directory, const std::string& name);
std::string build_file_path(const std::string& name);  // in file_dir

// The name rule: 1..8 characters from "_", digits and letters; lower case
// becomes upper case. Gives the upper-cased name, or nothing when a
// character is not allowed (or the name is empty or too long).
std::optional<std::string> check_file_name(std::string_view typed);

// The names in `directory` ("" for the current one) of the regular files with
// that kind's extension in any case and a short (8.3) name, sorted by name
// ignoring case. The host's spelling is kept.
std::vector<std::string> matching_files(const std::string& directory, FileKind kind);

// ".CEL" or ".KCF".
const char* file_extension(FileKind kind);

std::int16_t cel_save();
std::int16_t cel_load();
std::int16_t kcf_save();
std::int16_t kcf_load();

}  // namespace pela
