/*
 * Runs the FILE pull-down and the name prompt that the save and load commands share. file_menu
 * passes control to the chosen command, which calls ask_file_name; that prints the directory
 * through list_files and matching_files, then repeats the prompt until check_file_name accepts the
 * line or the line is empty. The answer carries a bare name with its extension, and
 * build_file_path joins it to editor.file_dir when a path is needed. The directory and the current
 * cel and palette names come from the shared editor state, so a change there shows in the next
 * listing.
 */
#include "kissfiles/file_menu.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "platform/host_files.h"
#include "platform/keyboard.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/info_window.h"
#include "ui/pull_down_menu.h"

namespace pela {

namespace {

constexpr std::array<const char*, 4> kFileLabels = {"CEL SAVE", "CEL LOAD", "KCF SAVE", "KCF LOAD"};
// The order must match kFileLabels, because file_menu switches on the item number that the
// pull-down returns.
enum FileItem { ItemCelSave, ItemCelLoad, ItemKcfSave, ItemKcfLoad };

// Bounds the stem both of listed files and of typed names; kNameChars is the same limit for
// read_line and must change with it.
constexpr std::size_t kMaxStem = 8;
constexpr std::int16_t kNameChars = 8;

// Only A to Z change, so the result does not depend on the locale.
char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower_ascii(a[i]), y = lower_ascii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // the same name in another case: a fixed order all the same
}

// A name as DOS would have it: a stem of 1..8 visible ASCII characters
// without a full stop, then the extension (which the caller has matched).
bool short_name_stem(std::string_view stem) {
    // Bytes above 0x7F are refused whether char is signed or not: as negative values they fail the
    // test against the space, as positive ones the test against "~".
    if (stem.empty() || stem.size() > kMaxStem) return false;
    for (char c : stem)
        if (c <= ' ' || c > '~' || c == '.' || c == '/' || c == '\\') return false;
    return true;
}

// file_dir as the search uses it: back-slashes as slashes, ending in a slash
// unless empty.
std::string search_directory() {
    // An empty directory must stay empty, since adding a slash would turn the current directory
    // into the root.
    std::string directory = editor.file_dir;
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
    return directory;
}

const char* current_name(FileKind kind) {
    return kind == FileKind::Cel ? editor.cel_name : editor.kcf_name;
}

}  // namespace

const char* file_extension(FileKind kind) {
    return kind == FileKind::Cel ? ".CEL" : ".KCF";
}

std::string build_file_path(const std::string& directory, const std::string& name) {
    return join_path(directory, name);
}

std::string build_file_path(const std::string& name) {
    return build_file_path(editor.file_dir, name);
}

std::optional<std::string> check_file_name(std::string_view typed) {
    if (typed.empty() || typed.size() > kMaxStem) return std::nullopt;
    std::string name;
    for (char c : typed) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool allowed = c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (!allowed) return std::nullopt;
        name.push_back(c);
    }
    return name;
}

std::vector<std::string> matching_files(const std::string& directory, FileKind kind) {
    std::vector<std::string> names;
    // opendir fails on an empty path, so the current directory is opened as "."; the paths for
    // stat are then the bare names.
    const std::string open_as = directory.empty() ? "." : directory;
    DIR* dir = ::opendir(open_as.c_str());
    // A directory that cannot be opened gives the same empty list as one without matching files.
    if (!dir) return names;
    const std::string_view extension = file_extension(kind);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Equal length is skipped too, as a file named just ".CEL" has no stem; the test also
        // keeps the subtraction below from wrapping round.
        if (name.size() <= extension.size()) continue;
        const std::string_view tail = name.substr(name.size() - extension.size());
        if (!equal_ignoring_case(tail, extension)) continue;
        if (!short_name_stem(name.substr(0, name.size() - extension.size()))) continue;
        std::string path = directory;
        if (!path.empty() && path.back() != '/') path.push_back('/');
        path += name;
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is listed, while a directory
        // named X.CEL is not.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(names.begin(), names.end(), less_ignoring_case);
    return names;
}

std::int16_t list_files(FileKind kind) {
    text_color(0, TextWhite);
    print_text("%s\n", shown_text(editor.file_dir).c_str());
    const std::vector<std::string> names = matching_files(search_directory(), kind);
    if (names.empty()) {
        // room: 79
        print_text("%s", tr("該当ファイルは存在しません\n"));
        return 0;
    }
    for (const std::string& name : names) {
        // Case is ignored because the current name was stored in upper case by the prompt, while
        // the list keeps the host's spelling.
        text_color(0, equal_ignoring_case(name, current_name(kind)) ? TextYellow : TextWhite);
        // Twelve characters hold the longest name, 8 + 4, and the four spaces make each entry 16
        // columns wide.
        print_text("%12s    ", shown_text(name).c_str());
    }
    text_color(0, TextWhite);
    print_text("%s", tr("\nファイル名は主ファイル名のみ入力すること(拡張子は不要)\n"));
    // Capped because a bare cast could turn 65536 names into 0, which a load would take for an
    // empty directory.
    return static_cast<std::int16_t>(std::min<std::size_t>(names.size(), INT16_MAX));
}

FileNameAnswer ask_file_name(FileKind kind, FilePurpose purpose, const char* title,
                             std::int16_t color) {
    std::string refused;  // the name the last pass refused, shown with the rule
    for (;;) {
        char typed[kNameChars + 1] = {};
        clear_screen(ClearText);
        text_color(0, color);
        print_text("%s", title);
        const std::int16_t count = list_files(kind);
        // Returns before the text cursor is switched on, leaving the "no files" message on the
        // screen for the caller to time.
        if (purpose == FilePurpose::Load && count == 0) return {NameOutcome::NothingToLoad, {}};
        if (!refused.empty()) {
            text_color(0, TextRed);
            // room: 79
            print_text(tr("名前は英字・数字・_ の8文字まで: %s は使えません\n"),
                       shown_text(refused).c_str());
            text_color(0, TextWhite);
        }
        print_text("FILENAME?");
        text_cursor(1);
        const std::int16_t length = read_line(typed, kNameChars);
        // The empty line is tested first; check_file_name would refuse it as a bad name and the
        // prompt could never be left.
        if (length == 0) {
            text_cursor(0);
            return {NameOutcome::Cancelled, {}};
        }
        // Typing "abc" for a cel gives "ABC.CEL". Typing "abc.cel" is refused, since the full stop
        // is not an allowed character.
        if (auto name =
                check_file_name(std::string_view(typed, static_cast<std::size_t>(length)))) {
            text_cursor(0);
            return {NameOutcome::Named, *name + file_extension(kind)};
        }
        // The prompt comes back with the rule the name broke.
        beep();
        refused.assign(typed, static_cast<std::size_t>(length));
    }
}

void file_menu() {
    const PullDownMenu menu{8, 96, kFileLabels};
    const int item = run_pull_down(menu);
    // Waits for the buttons to come up, so that the press used in the menu is not still held when
    // the command starts to read the mouse.
    wait_release();
    // Whatever a command does to the current tool, the one selected before it is put back
    // afterwards, also when the menu was cancelled.
    const std::int16_t tool = editor.tool;
    editor.idle = 0;
    switch (item) {
        case ItemCelSave:
            cel_save();
            break;
        case ItemCelLoad:
            cel_load();
            break;
        case ItemKcfSave:
            kcf_save();
            break;
        case ItemKcfLoad:
            kcf_load();
            break;
        default:
            break;  // cancelled
    }
    editor.idle = 1;
    editor.tool = tool;
    info_show();
}

}  // namespace pela
