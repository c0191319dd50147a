// The configuration file "PELA.CFG": three NUL-terminated strings, file_dir,
// cnf_name and editor_name, and the CONFIG dialog that writes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pela {

// Reads "PELA.CFG" from the program's home (start_dir, where CONFIG writes it)
// into the three fields; only a regular file is read.
void load_config();
// The parsing behind load_config, on the file's bytes.
void apply_config_bytes(std::span<const std::uint8_t> bytes);

// The CONFIG command: asks for the three values on the text screen, then
// saves them. Always 1.
std::int16_t config_dialog();
// Writes the three fields to "PELA.CFG" in start_dir. When the file cannot
// be written it says so on the text screen and returns 0; the old file stays
// and the program goes on with the new values for this run.
std::int16_t save_config();

// The file directory CONFIG saves, shown as the current setting and kept
// by RETURN: the lasting one, not a directory given for this run only.
const char* saved_file_dir();
// What save_config writes: each field's characters and a 0x00 byte.
std::vector<std::uint8_t> config_bytes();
// Where save_config writes: start_dir joined with "PELA.CFG".
std::string config_file_path();

// The form a directory accepted by the dialog is stored in: one separator
// appended when it is longer than 3 characters and does not end in one.
std::string directory_to_store(const std::string& typed);
// The directory the host is asked to enter for a typed one (back-slashes
// become slashes, as in every path the program builds).
std::string directory_to_enter(const std::string& typed);
// A KISS configuration name as typed (without extension): only "_", 0-9, A-Z.
bool is_valid_cnf_name(const std::string& name);

}  // namespace pela
