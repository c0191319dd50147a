// Feeds arbitrary bytes to the PELA.CFG parser.
#include <cstddef>
#include <cstdint>
#include <span>

#include "options/config_file.h"
#include "state/editor_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pela::reset_editor_state();
    pela::apply_config_bytes(std::span<const std::uint8_t>(data, size));
    return 0;
}
