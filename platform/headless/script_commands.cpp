/*
 * Holds the table of script commands and the code behind them. The parser finds a form through
 * find_command, reads the arguments it lists and stores them in a ScriptLine; HeadlessBackend
 * later passes that line to the form's handler. Handlers for input change the shared machine state
 * or leave a request in it, checks compare that state or a file with the line and call fail on a
 * difference, and the save commands write files. Shorthands have no handler, but a function that
 * the parser calls to replace them with simpler lines.
 */
#include "platform/headless/script_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/compositor.h"
#include "platform/headless/headless_backend.h"
#include "platform/virtual_machine.h"

namespace pela::headless {

namespace {

constexpr ArgumentForm number() {
    return {ArgKind::Number};
}
constexpr ArgumentForm ms() {
    return {ArgKind::Ms};
}
// The fallback is what the parser stores when the argument is left out, so the handler sees a
// number either way.
constexpr ArgumentForm ms_or(long fallback) {
    return {ArgKind::Ms, true, fallback};
}
constexpr ArgumentForm number_or(long fallback) {
    return {ArgKind::Number, true, fallback};
}
constexpr ArgumentForm of(ArgKind kind) {
    return {kind};
}
// The parser stores the position of the chosen word, not the word: "left" gives 0 and "right"
// gives 1. The order of the words is thus part of what the handler relies on.
constexpr ArgumentForm choice(std::string_view zero, std::string_view one) {
    return {ArgKind::Choice, false, 0, {zero, one}};
}
// Leaving the word out gives 0, the same as writing the first one.
constexpr ArgumentForm choice_or_first(std::string_view zero, std::string_view one) {
    return {ArgKind::Choice, true, 0, {zero, one}};
}
constexpr ArgumentForm choice(std::string_view first, std::string_view second,
                              std::string_view third) {
    return {ArgKind::Choice, false, 0, {first, second, third}};
}
constexpr ArgumentForm choice(std::string_view first, std::string_view second,
                              std::string_view third, std::string_view fourth,
                              std::string_view fifth) {
    return {ArgKind::Choice, false, 0, {first, second, third, fourth, fifth}};
}
constexpr ArgumentForm kButton = choice("left", "right");

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string point(long x, long y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Takes long, so that a script's number is checked before it is narrowed to int.
bool on_screen(long x, long y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Colour index of a pixel of graphics page `page`, whatever page is accessed.
int page_pixel(int page, int x, int y) {
    // A byte holds eight pixels of one plane with the leftmost in the top bit: x = 10 lies in byte
    // 1 of its row under the mask 0x80 >> 2 = 0x20. There is no range check, so callers must pass
    // a point on the screen.
    const int offset = y * kBytesPerRow + x / 8;
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    int color = 0;
    // Plane p supplies bit p of the colour: a pixel set in planes 0 and 2 alone has colour 1 + 4 =
    // 5.
    for (int p = 0; p < kPlaneCount; ++p)
        if (machine.pages[page].planes[p][offset] & mask) color |= 1 << p;
    return color;
}

// Shorthand lines expand into these, keeping the shorthand's place in the file.
ScriptLine step(const ScriptLine& from, std::string_view command, std::vector<long> numbers) {
    // Copying the whole line carries over its source and line number, so a message about a step
    // points at the shorthand. The command must be a name in the table, because the result of
    // find_command is not tested.
    ScriptLine line = from;
    line.command = find_command(command);
    line.numbers = std::move(numbers);
    return line;
}

// Becomes move, press, wait, release, wait. Without the waits all the steps would run within one
// poll, and the program would never read its input with the button down; 40 ms gives it 400 polls.
void expand_click(const ScriptLine& line, std::vector<ScriptLine>& out) {
    const long x = line.numbers[0], y = line.numbers[1], button = line.numbers[2];
    out.push_back(step(line, "move", {x, y}));
    out.push_back(step(line, "press", {button}));
    out.push_back(step(line, "wait", {40}));
    out.push_back(step(line, "release", {button}));
    out.push_back(step(line, "wait", {40}));
}

// Works like a click, with a hold time the script can set. A hold of 0 puts keydown and keyup into
// the same poll, since such a wait is over at once.
void expand_tap(const ScriptLine& line, std::vector<ScriptLine>& out) {
    const long key = line.numbers[0], hold_ms = line.numbers[1];
    out.push_back(step(line, "keydown", {key}));
    out.push_back(step(line, "wait", {hold_ms}));
    out.push_back(step(line, "keyup", {key}));
    out.push_back(step(line, "wait", {60}));
}

void wait(HeadlessBackend& runner, const ScriptLine& line) {
    // Sets the time and returns; the runner holds back the following lines at its later polls.
    runner.wait_ms(line.numbers[0]);
}

void wait_text(HeadlessBackend& runner, const ScriptLine& line) {
    // While the program runs this just registers the wait, and the runner looks for the text at
    // each poll. After the end the text plane no longer changes, so one look decides and the time
    // limit has no meaning.
    if (runner.program_running()) {
        runner.wait_for_text(line, line.numbers[0]);
    } else if (!runner.text_visible(line.text)) {
        runner.fail(line, "text " + quoted(line.text) + " on the text plane, not found");
    }
}

void move(HeadlessBackend&, const ScriptLine& line) {
    move_mouse_to(static_cast<int>(line.numbers[0]), static_cast<int>(line.numbers[1]));
}

void set_button(const ScriptLine& line, bool down) {
    (line.numbers[0] == 0 ? machine.mouse.left : machine.mouse.right) = down;
}
void press(HeadlessBackend&, const ScriptLine& line) {
    set_button(line, true);
}
void release(HeadlessBackend&, const ScriptLine& line) {
    set_button(line, false);
}

void key_down(HeadlessBackend&, const ScriptLine& line) {
    press_key(static_cast<int>(line.numbers[0]));
}
void key_up(HeadlessBackend&, const ScriptLine& line) {
    release_key(static_cast<int>(line.numbers[0]));
}
void type(HeadlessBackend&, const ScriptLine& line) {
    // The parser has already turned the text into keyboard bytes, kana included, so nothing is
    // converted here.
    type_bytes(line.text);
}

void expect_pixel(HeadlessBackend& runner, const ScriptLine& line) {
    const long x = line.numbers[0], y = line.numbers[1], want = line.numbers[2];
    // Must come before page_pixel, which would otherwise index outside the plane. As fail throws,
    // nothing below runs for a bad point.
    if (!on_screen(x, y)) runner.fail(line, "a pixel on the screen");
    const int found = page_pixel(0, static_cast<int>(x), static_cast<int>(y));
    if (found != want)
        runner.fail(line, "pixel " + point(x, y) + " colour " + std::to_string(want) + ", found " +
                              std::to_string(found));
}

// The rows start on the line after the command; a failure names the row's line.
void expect_pixels(HeadlessBackend& runner, const ScriptLine& line) {
    const long x0 = line.numbers[0], y0 = line.numbers[1];
    // The parser has made sure of at least one row and of equal widths, so the first row gives the
    // width of the block.
    const long width = static_cast<long>(line.rows[0].size());
    const long height = static_cast<long>(line.rows.size());
    // With both opposite corners on the screen, the pixels between them are too.
    if (!on_screen(x0, y0) || !on_screen(x0 + width - 1, y0 + height - 1))
        runner.fail(line, "the pixels on the screen");
    for (long r = 0; r < height; ++r)
        for (long c = 0; c < width; ++c) {
            // One hex digit is one pixel, so 'A' asks for colour 10.
            const int want = std::stoi(std::string(1, line.rows[r][c]), nullptr, 16);
            const int found = page_pixel(0, static_cast<int>(x0 + c), static_cast<int>(y0 + r));
            if (found != want)
                runner.fail(line,
                            "pixel " + point(x0 + c, y0 + r) + " colour " + std::to_string(want) +
                                ", found " + std::to_string(found),
                            line.line_number + static_cast<int>(r) + 1);
        }
}

void expect_rect(HeadlessBackend& runner, const ScriptLine& line) {
    const auto& n = line.numbers;
    // The corners may be given in either order, and both belong to the rectangle: 5 and 2 check x
    // from 2 to 5.
    const long x1 = std::min(n[0], n[2]), x2 = std::max(n[0], n[2]);
    const long y1 = std::min(n[1], n[3]), y2 = std::max(n[1], n[3]);
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) runner.fail(line, "a rectangle on the screen");
    for (long y = y1; y <= y2; ++y)
        for (long x = x1; x <= x2; ++x) {
            const int found = page_pixel(0, static_cast<int>(x), static_cast<int>(y));
            // Stops at the first pixel that differs, going along each row from the top.
            if (found != n[4])
                runner.fail(line, "colour " + std::to_string(n[4]) + " in the rectangle, found " +
                                      std::to_string(found) + " at " + point(x, y));
        }
}

void expect_text(HeadlessBackend& runner, const ScriptLine& line) {
    const long col = line.numbers[0], row = line.numbers[1];
    if (col < 0 || col >= kTextColumns || row < 0 || row >= kTextRows)
        runner.fail(line, "a cell on the text plane");
    const std::string found = machine.text.text_from(static_cast<int>(col), static_cast<int>(row));
    // Compares the start of what stands at the cell, so text after the expected string does not
    // matter. If less text is left than expected, the comparison fails.
    if (found.compare(0, line.text.size(), line.text) != 0)
        runner.fail(line, quoted(line.text) + " at column " + std::to_string(col) + ", row " +
                              std::to_string(row) + ", found " + quoted(found));
}

void expect_state(HeadlessBackend& runner, const ScriptLine& line) {
    const FieldRef& ref = line.state_field;
    // The parser accepted the field only with a numeric reader and with indexes inside its limits.
    // The value is read now, at the time of the check.
    const long found = ref.field->number(ref.indexes);
    if (found != line.numbers[0])
        runner.fail(line, line.field + " = " + std::to_string(line.numbers[0]) + ", found " +
                              std::to_string(found));
}

void expect_string(HeadlessBackend& runner, const ScriptLine& line) {
    const FieldRef& ref = line.state_field;
    // Unlike expect_text, this needs the whole string to be equal, not just its start.
    const std::string found = ref.field->text(ref.indexes);
    if (found != line.text)
        runner.fail(line, line.field + " = " + quoted(line.text) + ", found " + quoted(found));
}

void expect_palette(HeadlessBackend& runner, const ScriptLine& line) {
    const auto& n = line.numbers;
    // The entry indexes the palette on the next line, so it has to be in range first.
    if (n[0] < 0 || n[0] > 15) runner.fail(line, "a palette entry 0..15");
    const PaletteLevels& p = machine.palette[n[0]];
    if (p.r != n[1] || p.g != n[2] || p.b != n[3])
        runner.fail(line, "palette entry " + std::to_string(n[0]) + " = " + std::to_string(n[1]) +
                              " " + std::to_string(n[2]) + " " + std::to_string(n[3]) + ", found " +
                              std::to_string(p.r) + " " + std::to_string(p.g) + " " +
                              std::to_string(p.b));
}

void expect_mouse(HeadlessBackend& runner, const ScriptLine& line) {
    if (machine.mouse.x != line.numbers[0] || machine.mouse.y != line.numbers[1])
        runner.fail(line, "pointer at " + point(line.numbers[0], line.numbers[1]) + ", found " +
                              point(machine.mouse.x, machine.mouse.y));
}

void expect_file(HeadlessBackend& runner, const ScriptLine& line) {
    struct stat info {};
    if (::stat(runner.path_of(line.text).c_str(), &info) != 0)
        runner.fail(line, "file " + line.text + ", not found");
    const long size = line.numbers[0];
    // A size that was left out arrives as -1 and skips this comparison, so the file merely has to
    // be there. A size of 0 is a real demand for an empty file.
    if (size >= 0 && info.st_size != size)
        runner.fail(line, "file " + line.text + " of " + std::to_string(size) + " bytes, found " +
                              std::to_string(info.st_size));
}

void expect_no_file(HeadlessBackend& runner, const ScriptLine& line) {
    struct stat info {};
    if (::stat(runner.path_of(line.text).c_str(), &info) == 0)
        runner.fail(line, "no file " + line.text + ", found one");
}

void expect_display(HeadlessBackend& runner, const ScriptLine& line) {
    // The numbers are positions in the two choices of the table: "text on" gives 1 and 1,
    // "graphics off" gives 0 and 0.
    const bool text_layer = line.numbers[0] == 1;
    const bool want = line.numbers[1] == 1;
    const bool shown = text_layer ? machine.text_shown : machine.graphics_shown;
    if (shown != want)
        runner.fail(line, std::string(text_layer ? "the text layer " : "the graphics layer ") +
                              (want ? "shown" : "hidden") + ", found it " +
                              (shown ? "shown" : "hidden"));
}

// The screen as the user sees it (save-screen's pixels) at X, Y is RRGGBB.
void expect_screen(HeadlessBackend& runner, const ScriptLine& line) {
    const std::string& hex = line.text;
    char* end = nullptr;
    const unsigned long want = std::strtoul(hex.c_str(), &end, 16);
    // The colour comes in as a plain word that the parser did not look into, so its form is
    // checked here. The end pointer shows whether strtoul used all of it.
    if (hex.size() != 6 || *end != '\0') {
        runner.fail(line, "a colour of six hex digits, found " + hex);
        return;
    }
    const long x = line.numbers[0], y = line.numbers[1];
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
        runner.fail(line, "a point on the screen, found " + point(x, y));
        return;
    }
    std::vector<std::uint32_t> frame(kFramePixels);
    // Composes a fresh frame for each check, with the same arguments as save_screen, so the values
    // match a picture saved at the same moment.
    compose_frame(machine, frame.data(), true);
    // The frame is stored row by row, so a point lies y full rows plus x pixels from its start.
    const std::uint32_t found = frame[y * kScreenWidth + x];
    if (found != want) {
        char text[64];
        std::snprintf(text, sizeof text, "screen %s = %06lX, found %06X", point(x, y).c_str(), want,
                      static_cast<unsigned>(found));
        runner.fail(line, text);
    }
}

void save_screen(HeadlessBackend& runner, const ScriptLine& line) {
    std::vector<std::uint32_t> frame(kFramePixels);
    compose_frame(machine, frame.data(), true);
    if (!save_frame_png(runner.path_of(line.text).c_str(), frame.data()))
        runner.fail(line, "to write " + line.text);
}

void save_pixels(HeadlessBackend& runner, const ScriptLine& line) {
    std::vector<std::uint8_t> pixels(kFramePixels);
    const int page = static_cast<int>(line.numbers[0]);
    // Writes one byte a pixel, its colour index, row by row from the top left and with no header.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(page_pixel(page, x, y));
    std::ofstream out(runner.path_of(line.text), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
    // This catches a file that could not be opened as well, because writing to such a stream
    // leaves it in a failed state.
    if (!out) runner.fail(line, "to write " + line.text);
}

void save_text(HeadlessBackend& runner, const ScriptLine& line) {
    std::ofstream out(runner.path_of(line.text), std::ios::binary);
    for (int row = 0; row < kTextRows; ++row) {
        // Trailing spaces are dropped, but each row still gives one line, empty or not, so the
        // line number in the file tells the row.
        std::string text = machine.text.row_text(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    }
    if (!out) runner.fail(line, "to write " + line.text);
}

// The window's keys, as in the window: the undo history's ask for a step only
// while the drawing loop is at rest; those for a cel of a doll in the painter
// (CTRL+S, CTRL+K) ask at any time and the drawing loop answers at rest.
void window_key(HeadlessBackend&, const ScriptLine& line) {
    // While a child is running the key has no effect, and the script goes on without an error.
    if (machine.child_running) return;
    const long key = line.numbers[0];
    // The positions in the table's choice are CTRL+Z 0, CTRL+Y 1, CTRL+SHIFT+Z 2, CTRL+S 3 and
    // CTRL+K 4. Reordering them there would change what each key does here.
    if (key >= 3) {
        machine.window_command = key == 3 ? WindowCommandSaveDollCel : WindowCommandBackToSet;
        return;
    }
    // CTRL+Z asks for one step back (-1), and both CTRL+Y and CTRL+SHIFT+Z for one step forward
    // (1). A request made while the loop is busy is dropped, not kept for later, so a script
    // should let the drawing finish first.
    if (machine.at_rest) machine.history_request = key == 0 ? -1 : 1;
}

void expect_title(HeadlessBackend& runner, const ScriptLine& line) {
    if (machine.title_notice != line.text)
        runner.fail(line, "the title notice " + quoted(line.text) + ", found " +
                              quoted(machine.title_notice));
}

// The signal for real: the program's handler answers it at its next read of input.
void send_signal(HeadlessBackend&, const ScriptLine& line) {
    // In the order of the choice in the command table, TERM, HUP, INT, since the number of the
    // choice is the index.
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    ::raise(kSignals[line.numbers[0]]);
}

// Lines of this kind act on a running program, so the runner passes over them without a failure
// after the program has ended.
constexpr When kInput = When::WhileRunning;
constexpr When kCheck = When::AlsoAfterEnd;

}  // namespace

const std::vector<CommandForm>& script_commands() {
    // Built on the first call and constant from then on. Parsed lines keep pointers to its
    // entries, so the vector must not be changed or rebuilt. An entry with nullptr for its handler
    // must have an expansion, which keeps it from reaching the runner.
    static const std::vector<CommandForm> commands = {
        // Time
        {"wait", {ms()}, kInput, wait},
        {"wait-text", {of(ArgKind::Text), ms_or(5000)}, kCheck, wait_text},
        // Mouse
        {"move", {number(), number()}, kInput, move},
        {"press", {kButton}, kInput, press},
        {"release", {kButton}, kInput, release},
        {"click",
         {number(), number(), choice_or_first("left", "right")},
         kInput,
         nullptr,
         expand_click},
        // Keyboard
        {"keydown", {of(ArgKind::Key)}, kInput, key_down},
        {"keyup", {of(ArgKind::Key)}, kInput, key_up},
        {"tap", {of(ArgKind::Key), ms_or(60)}, kInput, nullptr, expand_tap},
        {"type", {of(ArgKind::Typed)}, kInput, type},
        {"window-key",
         {choice("CTRL+Z", "CTRL+Y", "CTRL+SHIFT+Z", "CTRL+S", "CTRL+K")},
         kInput,
         window_key},
        // Signals
        {"signal", {choice("TERM", "HUP", "INT")}, kInput, send_signal},
        // Checks
        {"expect-pixel", {number(), number(), number()}, kCheck, expect_pixel},
        {"expect-pixels", {number(), number(), of(ArgKind::PixelRows)}, kCheck, expect_pixels},
        {"expect-rect", {number(), number(), number(), number(), number()}, kCheck, expect_rect},
        {"expect-text", {number(), number(), of(ArgKind::Text)}, kCheck, expect_text},
        {"expect-state", {of(ArgKind::NumberField), number()}, kCheck, expect_state},
        {"expect-string", {of(ArgKind::TextField), of(ArgKind::Text)}, kCheck, expect_string},
        {"expect-palette", {number(), number(), number(), number()}, kCheck, expect_palette},
        {"expect-mouse", {number(), number()}, kCheck, expect_mouse},
        {"expect-title", {of(ArgKind::Text)}, kCheck, expect_title},
        {"expect-file", {of(ArgKind::Path), number_or(-1)}, kCheck, expect_file},
        {"expect-no-file", {of(ArgKind::Path)}, kCheck, expect_no_file},
        {"expect-display",
         {choice("graphics", "text"), choice("off", "on")},
         kCheck,
         expect_display},
        {"expect-screen", {number(), number(), of(ArgKind::Path)}, kCheck, expect_screen},
        // Outputs
        {"save-screen", {of(ArgKind::Path)}, kCheck, save_screen},
        {"save-pixels", {of(ArgKind::Path), choice_or_first("0", "1")}, kCheck, save_pixels},
        {"save-text", {of(ArgKind::Path)}, kCheck, save_text},
    };
    return commands;
}

const CommandForm* find_command(std::string_view name) {
    // Names must match exactly, case included. An unknown name gives nullptr, which the parser
    // reports as an unknown command.
    for (const CommandForm& command : script_commands())
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace pela::headless
