// The commands of a pela-headless script as one table: each command's name,
// its arguments (which the parser reads), whether it still runs after the
// program ended, and the handler that carries it out on the virtual machine.
// A command such as `click` is shorthand: it expands into simpler lines when
// parsed, so that its waits take virtual time like any other wait.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/headless/script.h"

namespace pela::headless {

class HeadlessBackend;

enum class ArgKind : std::uint8_t {
    Number,       // a decimal integer
    Ms,           // a time in virtual milliseconds, not negative
    Key,          // a key by name; gives its key code
    Choice,       // one of two words; gives 0 or 1
    Text,         // a string in double quotes
    Typed,        // a string in double quotes, turned into keyboard-buffer bytes
    Path,         // a string in double quotes, or a bare word
    NumberField,  // the name of a numeric state field
    TextField,    // the name of a text state field
    PixelRows,    // the lines that follow: rows of hex digits, one a pixel
};

struct ArgumentForm {
    ArgKind kind = ArgKind::Number;
    bool optional = false;                      // may be left off at the end of the line
    long fallback = 0;                          // the value when left off
    std::array<std::string_view, 5> choices{};  // two to five words
};

// Lines of input only mean something while the program runs; checks and
// outputs also run against the final state.
enum class When : std::uint8_t { WhileRunning, AlsoAfterEnd };

using Handler = void (*)(HeadlessBackend& runner, const ScriptLine& line);
using Expansion = void (*)(const ScriptLine& line, std::vector<ScriptLine>& out);

struct CommandForm {
    std::string_view name;
    std::vector<ArgumentForm> arguments;
    When when = When::WhileRunning;
    Handler handler = nullptr;   // set for a command the runner carries out
    Expansion expand = nullptr;  // set for shorthand, which the parser expands
};

const std::vector<CommandForm>& script_commands();
const CommandForm* find_command(std::string_view name);

}  // namespace pela::headless
