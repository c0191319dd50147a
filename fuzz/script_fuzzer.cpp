// Feeds arbitrary text to the script parser of pela-headless, the first few
// included files read as the same text, so that includes nest and cycle. A
// parsed script must hold only lines the runner can carry out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/headless_runner.h"
#include "platform/headless/script_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela::headless;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseOptions options;
    options.script_name = "fuzz.pela";
    options.fields = editor_state_fields();
    int reads_left = 8;  // each read can multiply the work
    options.read_file = [&](const std::string&) -> std::optional<std::string> {
        if (reads_left-- <= 0) return std::nullopt;
        return text;
    };
    const ParseResult parsed = parse_script(text, options);
    if (parsed.error) return 0;
    for (const ScriptLine& line : parsed.lines) {
        if (!line.command || !line.command->handler || !line.source) __builtin_trap();
        if (line.name() == "expect-pixels") {
            if (line.rows.empty() || line.rows[0].empty()) __builtin_trap();
            for (const std::string& row : line.rows)
                if (row.size() != line.rows[0].size()) __builtin_trap();
        }
        if ((line.name() == "expect-state" || line.name() == "expect-string") &&
            !line.state_field.field)
            __builtin_trap();
    }
    return 0;
}
