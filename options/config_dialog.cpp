// The CONFIG dialog and the writing of "PELA.CFG".
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "kissfiles/file_menu.h"
#include "options/config_file.h"
#include "platform/host_files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/exit_code.h"
#include "state/waits.h"
#include "ui/info_window.h"

namespace pela {

namespace {

constexpr const char* kConfigFileName = "PELA.CFG";
// A directory answer may run on to the next row, as a desktop's folders are
// long (the first design, for DOS paths, took 32 characters).
constexpr std::int16_t kDirectoryMax = 112;
constexpr std::int16_t kNameMax = 8;
constexpr std::int16_t kMessagePauseTicks = 300;

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string read_answer(std::int16_t max) {
    char buffer[kDirectoryMax + 1] = {};
    read_line(buffer, max);
    return buffer;
}

// A refused answer: the beep, the message, a pause in which typed keys are
// dropped, and the question's row cleared to the end of the screen.
void refuse(const char* message, std::int16_t row) {
    beep();
    print_text("%s", message);
    wait_ticks(kMessagePauseTicks);
    locate(0, row);
    clear_to_end();
}

// Back to the home directory after a directory was tried; when the home
// directory cannot be entered (it was not the current one either), back to
// where the dialog started, so that relative paths keep their meaning.
void return_to(int previous_directory) {
    if (::chdir(editor.start_dir) != 0 && previous_directory >= 0 &&
        ::fchdir(previous_directory) != 0) {
        // nowhere better to go
    }
}

void ask_directory() {
    const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct CloseStart {
        int fd;
        ~CloseStart() {
            if (fd >= 0) ::close(fd);
        }
    } close_start{start};
    for (;;) {
        locate(0, 9);
        // room: 47 (the answer takes up to 112 cells after it, on this row and the next)
        print_text("%s", tr("ファイル格納ディレクトリ:"));
        text_cursor(1);
        const std::string typed = read_answer(kDirectoryMax);
        if (typed.empty()) return;  // keeps file_dir; the text cursor stays shown
        text_cursor(0);
        // Directories keep the host's spelling; this host has no drives.
        if (::chdir(directory_to_enter(typed).c_str()) != 0) {
            // room: 79
            refuse(tr("\n設定がおかしい"), 9);
            continue;
        }
        set_field(editor.file_dir, directory_to_store(typed).c_str());
        set_field(editor.config_file_dir, "");  // the typed directory is the lasting one
        return_to(start);
        return;
    }
}

void ask_cnf_name() {
    for (;;) {
        locate(0, 11);
        // room: 79
        print_text("%s", tr("(拡張子をつけないで入力すること)"));
        locate(0, 12);
        // room: 71 (the answer takes up to 8 cells after it)
        print_text("%s", tr("KISSコンフィグファイル名:"));
        text_cursor(1);
        const std::string typed = read_answer(kNameMax);
        if (typed.empty()) return;
        text_cursor(0);
        const std::string name = upper_case(typed);
        if (!is_valid_cnf_name(name)) {
            // room: 79
            refuse(tr("\n不当な文字がある"), 12);
            continue;
        }
        set_field(editor.cnf_name, (name + ".CNF").c_str());
        return;
    }
}

void ask_editor_name() {
    locate(0, 14);
    // room: 79
    print_text("%s", tr("(拡張子をつけないで入力すること)"));
    locate(0, 15);
    // room: 71 (the answer takes up to 8 cells after it)
    print_text("%s", tr("テキストエディタ:"));
    text_cursor(1);
    const std::string typed = read_answer(kNameMax);
    if (!typed.empty()) set_field(editor.editor_name, upper_case(typed).c_str());
    text_cursor(0);
}

}  // namespace

std::string directory_to_enter(const std::string& typed) {
    std::string path = typed;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string directory_to_store(const std::string& typed) {
    if (typed.size() <= 3) return typed;
    const char last = typed.back();
    if (last == kPathSeparator || last == '\\') return typed;
    return typed + kPathSeparator;
}

bool is_valid_cnf_name(const std::string& name) {
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

const char* saved_file_dir() {
    return editor.config_file_dir[0] != '\0' ? editor.config_file_dir : editor.file_dir;
}

std::vector<std::uint8_t> config_bytes() {
    std::vector<std::uint8_t> bytes;
    for (const char* field : {saved_file_dir(), static_cast<const char*>(editor.cnf_name),
                              static_cast<const char*>(editor.editor_name)}) {
        for (const char* c = field; *c; ++c) bytes.push_back(static_cast<std::uint8_t>(*c));
        bytes.push_back(0);
    }
    return bytes;
}

std::string config_file_path() {
    return build_file_path(editor.start_dir, kConfigFileName);
}

std::int16_t save_config() {
    // An old file under another spelling of the name is the one replaced.
    const std::string path = resolve_existing(config_file_path());
    const std::vector<std::uint8_t> bytes = config_bytes();
    const std::string reason = write_file_replacing(path, bytes);
    if (reason.empty()) return 1;
    // Ending the program here would lose the picture: report and go on.
    print_text("\n%s%s\n", exit_message(ExitConfigWrite), reason.c_str());
    beep();
    wait_ticks(300);
    return 0;
}

std::int16_t config_dialog() {
    mouse_cursor(0);
    show_picture(0);
    clear_screen(ClearText);

    text_color(0, 4);
    // room: 79
    print_text("%s", tr("PELA.EXE 環境設定\n"));
    text_color(0, 7);
    // room: 79
    print_text("%s", tr("(リターンキーのみで現状維持)\n\n現状\n"));
    // The three settings start in one column.
    // room: same
    print_text(tr("ファイル格納ディレクトリ %s\n"), shown_text(saved_file_dir()).c_str());
    // room: same
    print_text(tr("KISSコンフィグファイル名 %s\n"), shown_text(editor.cnf_name).c_str());
    // room: same
    print_text(tr("テキストエディタ         %s\n"), shown_text(editor.editor_name).c_str());

    ask_directory();
    ask_cnf_name();
    ask_editor_name();

    save_config();

    clear_screen(ClearText);
    load_palette_entry(editor.palettes[editor.palette_group], 0);
    info_show();
    show_graphics(1);
    mouse_cursor(1);
    return 1;
}

}  // namespace pela
