#include "app/headless_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/compositor.h"
#include "platform/program_exit.h"
#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "shell/program.h"
#include "state/editor_state.h"

namespace pela::headless {

namespace {

// Thrown out of the program's polling when the run must stop.
struct ScriptEnded {};
struct CheckFailed {};

std::string current_directory() {
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    return buffer.data();
}

long numeric_field(const std::string& field) {
    static const struct {
        const char* name;
        std::int16_t EditorState::*member;
    } kFields[] = {
        {"tool", &EditorState::tool},
        {"draw_color", &EditorState::draw_color},
        {"palette_group", &EditorState::palette_group},
        {"idle", &EditorState::idle},
        {"zoom_active", &EditorState::zoom_active},
        {"info_col", &EditorState::info_col},
        {"info_row", &EditorState::info_row},
        {"info_attr", &EditorState::info_attr},
        {"mouse_x", &EditorState::mouse_x},
        {"mouse_y", &EditorState::mouse_y},
    };
    for (const auto& f : kFields)
        if (field == f.name) return editor.*(f.member);
    int i = 0, g = 0, c = 0;
    char channel = 0;
    if (std::sscanf(field.c_str(), "protect[%d]", &i) == 1) return editor.protect[i];
    if (std::sscanf(field.c_str(), "palettes[%d].%c[%d]", &g, &channel, &c) == 3) {
        const PaletteGroup& group = editor.palettes[g];
        return channel == 'r' ? group.r[c] : channel == 'g' ? group.g[c] : group.b[c];
    }
    return 0;
}

std::string string_field(const std::string& field) {
    if (field == "cel_name") return editor.cel_name;
    if (field == "kcf_name") return editor.kcf_name;
    if (field == "cnf_name") return editor.cnf_name;
    if (field == "editor_name") return editor.editor_name;
    if (field == "file_dir") return editor.file_dir;
    if (field == "work_dir") return editor.work_dir;
    if (field == "start_dir") return editor.start_dir;
    return editor.exe_dir;
}

// Colour index of a pixel of graphics page `page`, whatever page is accessed.
int page_pixel(int page, int x, int y) {
    int color = 0;
    for (int p = 0; p < kPlaneCount; ++p)
        if (machine.pages[page].planes[p][pixel_offset(x, y)] & pixel_mask(x)) color |= 1 << p;
    return color;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptLine> lines, std::string script_name,
                                 std::string base_dir)
    : lines_(std::move(lines)),
      script_name_(std::move(script_name)),
      base_dir_(std::move(base_dir)) {}

void HeadlessBackend::poll(PollKind) {
    clock_us_ += kPollStepUs;
    run_due_lines();
}

void HeadlessBackend::run_due_lines() {
    for (;;) {
        if (clock_us_ < wait_until_us_) return;
        if (waiting_text_) {
            if (text_visible(waiting_text_->text)) {
                waiting_text_ = nullptr;
            } else if (clock_us_ >= text_deadline_us_) {
                fail(*waiting_text_,
                     "text " + quoted(waiting_text_->text) + " on the text plane within " +
                         std::to_string(waiting_text_->numbers[0]) + " ms, not found");
            } else {
                return;
            }
        }
        if (next_ >= lines_.size()) throw ScriptEnded{};
        execute(lines_[next_++], true);
    }
}

bool HeadlessBackend::text_visible(const std::string& text) const {
    for (int row = 0; row < kTextRows; ++row)
        if (machine.text.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

std::string HeadlessBackend::path_of(const std::string& path) const {
    if (!path.empty() && path[0] == '/') return path;
    return base_dir_ + "/" + path;
}

void HeadlessBackend::fail(const ScriptLine& line, const std::string& message) const {
    std::fprintf(stderr, "%s:%d: expected %s\n", script_name_.c_str(), line.line_number,
                 message.c_str());
    throw CheckFailed{};
}

void HeadlessBackend::execute(const ScriptLine& line, bool program_running) {
    const auto& n = line.numbers;
    switch (line.command) {
        case Command::Wait:
            if (program_running)
                wait_until_us_ = clock_us_ + static_cast<std::uint64_t>(n[0]) * 1000;
            break;
        case Command::WaitText:
            if (!program_running) {
                if (!text_visible(line.text))
                    fail(line, "text " + quoted(line.text) + " on the text plane, not found");
                break;
            }
            waiting_text_ = &line;
            text_deadline_us_ = clock_us_ + static_cast<std::uint64_t>(n[0]) * 1000;
            break;
        case Command::Move:
            if (program_running) move_mouse_to(static_cast<int>(n[0]), static_cast<int>(n[1]));
            break;
        case Command::Press:
        case Command::Release:
            if (program_running) {
                const bool down = line.command == Command::Press;
                if (n[0] == 0)
                    machine.mouse.left = down;
                else
                    machine.mouse.right = down;
            }
            break;
        case Command::KeyDown:
            if (program_running) press_key(static_cast<int>(n[0]));
            break;
        case Command::KeyUp:
            if (program_running) release_key(static_cast<int>(n[0]));
            break;
        case Command::Type:
            if (program_running) type_bytes(line.text);
            break;
        case Command::ExpectPixel: {
            const int x = static_cast<int>(n[0]), y = static_cast<int>(n[1]);
            if (!on_screen(x, y)) fail(line, "a pixel on the screen");
            const int found = page_pixel(0, x, y);
            if (found != n[2])
                fail(line, "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") colour " +
                               std::to_string(n[2]) + ", found " + std::to_string(found));
            break;
        }
        case Command::ExpectRect: {
            const int x1 = static_cast<int>(std::min(n[0], n[2])),
                      x2 = static_cast<int>(std::max(n[0], n[2]));
            const int y1 = static_cast<int>(std::min(n[1], n[3])),
                      y2 = static_cast<int>(std::max(n[1], n[3]));
            if (!on_screen(x1, y1) || !on_screen(x2, y2)) fail(line, "a rectangle on the screen");
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x) {
                    const int found = page_pixel(0, x, y);
                    if (found != n[4])
                        fail(line, "colour " + std::to_string(n[4]) + " in the rectangle, found " +
                                       std::to_string(found) + " at (" + std::to_string(x) + ", " +
                                       std::to_string(y) + ")");
                }
            break;
        }
        case Command::ExpectText: {
            const int col = static_cast<int>(n[0]), row = static_cast<int>(n[1]);
            if (col < 0 || col >= kTextColumns || row < 0 || row >= kTextRows)
                fail(line, "a cell on the text plane");
            const std::string found = machine.text.text_from(col, row);
            if (found.compare(0, line.text.size(), line.text) != 0)
                fail(line, quoted(line.text) + " at column " + std::to_string(col) + ", row " +
                               std::to_string(row) + ", found " + quoted(found));
            break;
        }
        case Command::ExpectState: {
            const long found = numeric_field(line.field);
            if (found != n[0])
                fail(line, line.field + " = " + std::to_string(n[0]) + ", found " +
                               std::to_string(found));
            break;
        }
        case Command::ExpectString: {
            const std::string found = string_field(line.field);
            if (found != line.text)
                fail(line, line.field + " = " + quoted(line.text) + ", found " + quoted(found));
            break;
        }
        case Command::ExpectPalette: {
            const int i = static_cast<int>(n[0]);
            if (i < 0 || i > 15) fail(line, "a palette entry 0..15");
            const PaletteLevels& p = machine.palette[i];
            if (p.r != n[1] || p.g != n[2] || p.b != n[3])
                fail(line, "palette entry " + std::to_string(i) + " = " + std::to_string(n[1]) +
                               " " + std::to_string(n[2]) + " " + std::to_string(n[3]) +
                               ", found " + std::to_string(p.r) + " " + std::to_string(p.g) + " " +
                               std::to_string(p.b));
            break;
        }
        case Command::ExpectMouse:
            if (machine.mouse.x != n[0] || machine.mouse.y != n[1])
                fail(line, "pointer at (" + std::to_string(n[0]) + ", " + std::to_string(n[1]) +
                               "), found (" + std::to_string(machine.mouse.x) + ", " +
                               std::to_string(machine.mouse.y) + ")");
            break;
        case Command::ExpectFile: {
            struct stat info {};
            if (::stat(path_of(line.text).c_str(), &info) != 0)
                fail(line, "file " + line.text + ", not found");
            if (n[0] >= 0 && info.st_size != n[0])
                fail(line, "file " + line.text + " of " + std::to_string(n[0]) + " bytes, found " +
                               std::to_string(info.st_size));
            break;
        }
        case Command::ExpectNoFile: {
            struct stat info {};
            if (::stat(path_of(line.text).c_str(), &info) == 0)
                fail(line, "no file " + line.text + ", found one");
            break;
        }
        case Command::ExpectDisplay: {
            const bool text_layer = n[0] == 1;
            const bool shown = text_layer ? machine.text_shown : machine.graphics_shown;
            if (shown != (n[1] == 1))
                fail(line, std::string(text_layer ? "the text layer " : "the graphics layer ") +
                               (n[1] == 1 ? "shown" : "hidden") + ", found it " +
                               (shown ? "shown" : "hidden"));
            break;
        }
        case Command::SaveScreen: {
            std::vector<std::uint32_t> frame(kFramePixels);
            compose_frame(machine, frame.data(), true);
            if (!save_frame_png(path_of(line.text).c_str(), frame.data()))
                fail(line, "to write " + line.text);
            break;
        }
        case Command::SavePixels: {
            std::vector<std::uint8_t> pixels(kFramePixels);
            const int page = static_cast<int>(n[0]);
            for (int y = 0; y < kScreenHeight; ++y)
                for (int x = 0; x < kScreenWidth; ++x)
                    pixels[y * kScreenWidth + x] =
                        static_cast<std::uint8_t>(page_pixel(page, x, y));
            std::ofstream out(path_of(line.text), std::ios::binary);
            out.write(reinterpret_cast<const char*>(pixels.data()),
                      static_cast<std::streamsize>(pixels.size()));
            if (!out) fail(line, "to write " + line.text);
            break;
        }
        case Command::SaveText: {
            std::ofstream out(path_of(line.text), std::ios::binary);
            for (int row = 0; row < kTextRows; ++row) {
                std::string text = machine.text.row_text(row);
                while (!text.empty() && text.back() == ' ') text.pop_back();
                out << text << '\n';
            }
            if (!out) fail(line, "to write " + line.text);
            break;
        }
    }
}

int HeadlessBackend::finish_after_end() {
    try {
        // A wait-text still waiting when the program ended can only be met by
        // the final text plane.
        if (waiting_text_) {
            const ScriptLine& line = *waiting_text_;
            waiting_text_ = nullptr;
            if (!text_visible(line.text))
                fail(line, "text " + quoted(line.text) +
                               " on the text plane before the program ended, not found");
        }
        for (; next_ < lines_.size(); ++next_)
            if (runs_after_end(lines_[next_].command)) execute(lines_[next_], false);
    } catch (const CheckFailed&) {
        return kStatusCheckFailed;
    }
    return 0;
}

int run_script(const std::string& source, const RunOptions& options) {
    ParseResult parsed = parse_script(source);
    if (parsed.error) {
        std::fprintf(stderr, "%s:%d: %s\n", options.script_name.c_str(), parsed.error_line,
                     parsed.error->c_str());
        return kStatusScriptError;
    }
    HeadlessBackend backend(std::move(parsed.lines), options.script_name, current_directory());
    reset_machine(&backend);
    reset_editor_state();
    machine.mouse.installed_kind = options.no_mouse ? 0 : options.mouse_kind;
    machine.has_graphics = !options.no_graphics;

    // The machine must not keep a pointer to this backend after the run.
    struct Detach {
        ~Detach() {
            machine.backend = nullptr;
            reset_machine(nullptr);
        }
    } detach;

    int status = 0;
    try {
        status = run_program(options.program_path);
    } catch (const ScriptEnded&) {
        return 0;
    } catch (const CheckFailed&) {
        return kStatusCheckFailed;
    }
    const int after = backend.finish_after_end();
    return after != 0 ? after : status;
}

}  // namespace pela::headless
