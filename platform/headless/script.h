// The script language of pela-headless: one command a line, parsed whole
// (included files too) before the run, so that a syntax error is reported
// before anything happens. The commands themselves are the table in
// script_commands.cpp; the state fields a check may read are a table handed
// in by the program's side of the runner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pela::headless {

// A named field of the program's state that `expect-state` (number) or
// `expect-string` (text) reads. Each `#` in the pattern stands for an index
// written in decimal: "palettes[#].r[#]" matches "palettes[9].r[15]".
using FieldIndexes = std::array<int, 2>;
struct StateField {
    std::string_view pattern;
    FieldIndexes limits{};                               // index k runs from 0 to limits[k] - 1
    long (*number)(const FieldIndexes&) = nullptr;       // set for a numeric field
    std::string (*text)(const FieldIndexes&) = nullptr;  // set for a text field
};
using StateFields = std::span<const StateField>;

// A field as a script names it: which entry, with which indexes.
struct FieldRef {
    const StateField* field = nullptr;
    FieldIndexes indexes{};
};
std::optional<FieldRef> find_state_field(StateFields fields, std::string_view name);

// Where a line comes from, for messages: the file and, for an included file,
// the line that included it.
struct SourceFile {
    std::string name;
    std::shared_ptr<const SourceFile> included_from;
    int included_at = 0;
};

struct CommandForm;

struct ScriptLine {
    const CommandForm* command = nullptr;
    std::shared_ptr<const SourceFile> source;
    int line_number = 0;        // in its file, for messages
    std::vector<long> numbers;  // numbers, times, key codes, choices, in argument order
    std::string text;           // the string or path argument
    std::string field;          // the field name as written
    FieldRef state_field;
    std::vector<std::string> rows;  // expect-pixels: one hex digit a pixel

    std::string_view name() const;  // the command's name
};

struct ParseOptions {
    std::string script_name = "-";  // the top file's name; includes are relative to its folder
    StateFields fields;
    // Reads an included file; nullopt when it cannot be read. Defaults to the disk.
    std::function<std::optional<std::string>(const std::string& path)> read_file;
};

struct ParseResult {
    std::vector<ScriptLine> lines;
    std::optional<std::string> error;  // the reason of the first error
    std::string error_file;            // where it is
    int error_line = 0;
};

ParseResult parse_script(const std::string& source, const ParseOptions& options = {});

}  // namespace pela::headless
