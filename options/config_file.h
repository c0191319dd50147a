// The configuration file "PELA.CFG": three NUL-terminated strings, file_dir,
// cnf_name and editor_name, and the CONFIG dialog that writes it.
#pragma once

#include <cstdint>
#include <span>

namespace pela {

// Reads "PELA.CFG" from the current directory into the three fields.
void load_config();
// The parsing behind load_config, on the file's bytes.
void apply_config_bytes(std::span<const std::uint8_t> bytes);

std::int16_t config_dialog();
void save_config();

}  // namespace pela
