// Steps that CEL SAVE, CEL LOAD, KCF SAVE and KCF LOAD share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace pela {

// How many warnings a refusal sounds: one beep and 2 s, or two beeps half a
// second apart and then 2 s.
enum class Warning { OneBeep, TwoBeeps };

// Prints `message` where the text cursor stands and pauses as `warning` says.
void show_file_failure(const char* message, Warning warning);
// A save that could not be written: "Cannot OPEN" with the host's reason,
// two beeps.
void show_save_failure(const std::string& reason);

// The way out of a file command: text plane cleared, the pointer free on the
// whole screen and shown, the info window drawn.
void end_file_command();

// Where a file of that name goes: the existing entry that answers to it
// ignoring case (so that an old abc.cel is replaced, not doubled), else the
// path with the name as given.
std::string file_path_for(const std::string& name);

// Whether a file answers to the name. When one does, prints the overwrite
// warning and asks; true when the save may go on.
bool confirm_overwrite(const std::string& name);

// The bytes of a regular file of at most `limit` bytes; nothing when it is
// missing, not a regular file, cannot be read or is longer (never a part of
// it). `failure`, when given, tells which.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                           std::size_t limit,
                                                           ReadFailure* failure = nullptr);

// Reads the file a load command named: nothing after showing "Cannot OPEN"
// (two beeps) or, for a file over the program's input limit, "too LARGE"
// (one beep).
std::optional<std::vector<std::uint8_t>> read_named_file(const std::string& name);

}  // namespace pela
