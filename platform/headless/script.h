// The script language of pela-headless: one command a line, parsed whole
// before the run so that a syntax error is reported before anything happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pela::headless {

enum class Command {
    Wait,          // number[0] ms
    WaitText,      // text, number[0] ms
    Move,          // x, y
    Press,         // number[0] 0 left / 1 right
    Release,
    KeyDown,       // number[0] key code
    KeyUp,
    Type,          // text: bytes for the keyboard buffer
    ExpectPixel,   // x, y, c
    ExpectRect,    // x1, y1, x2, y2, c
    ExpectText,    // col, row, text
    ExpectState,   // field, number[0] value
    ExpectString,  // field, text
    ExpectPalette, // i, r, g, b
    ExpectMouse,   // x, y
    ExpectFile,    // text path, number[0] size or -1
    ExpectNoFile,  // text path
    ExpectDisplay, // number[0] 0 graphics / 1 text layer, number[1] 1 shown / 0 hidden
    SaveScreen,    // text path
    SavePixels,    // text path, number[0] page
    SaveText,      // text path
};

struct ScriptLine {
    int line_number = 0;   // in the script file, for messages
    Command command = Command::Wait;
    std::vector<long> numbers;
    std::string text;
    std::string field;     // expect-state / expect-string
};

struct ParseResult {
    std::vector<ScriptLine> lines;
    std::optional<std::string> error;  // "LINE: reason" of the first error
    int error_line = 0;
};

ParseResult parse_script(const std::string& source);

// Whether a line is a check or an output, which still runs after the program ended.
bool runs_after_end(Command command);

}  // namespace pela::headless
