#include "options/config_file.h"

#include <cstddef>

#include "platform/host_files.h"
#include "state/editor_state.h"

namespace pela {

namespace {

void upper_case(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// Reads one NUL-terminated string into a field of N bytes. A string that does
// not fit, or that the file ends in, leaves the field as it was.
template <std::size_t N>
bool read_string(std::span<const std::uint8_t> bytes, std::size_t& at, char (&field)[N]) {
    char value[N] = {};
    for (std::size_t length = 0;; ++length) {
        if (at >= bytes.size()) return false;
        const char c = static_cast<char>(bytes[at++]);
        if (c == '\0') break;
        if (length + 1 >= N) return false;
        value[length] = c;
    }
    set_field(field, value);
    return true;
}

}  // namespace

void apply_config_bytes(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    // Directories keep the host's spelling; the names are upper case.
    if (!read_string(bytes, at, editor.file_dir)) return;
    if (!read_string(bytes, at, editor.cnf_name)) return;
    upper_case(editor.cnf_name);
    if (!read_string(bytes, at, editor.editor_name)) return;
    upper_case(editor.editor_name);
}

void load_config() {
    // The file that CONFIG writes, whatever directory the program was started
    // in. Only its three strings are used.
    const auto bytes = read_file(resolve_existing(config_file_path()), kInputLimitBytes);
    if (!bytes) return;
    apply_config_bytes(*bytes);
}

}  // namespace pela
