#include "kissfiles/file_command.h"

#include "kissfiles/file_menu.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "state/waits.h"
#include "ui/confirm.h"
#include "ui/gesture.h"
#include "ui/info_window.h"

namespace pela {

void show_file_failure(const char* message, Warning warning) {
    print_text("%s", message);
    beep();
    if (warning == Warning::TwoBeeps) {
        wait_ticks(50);
        beep();
    }
    wait_ticks(200);
}

void show_save_failure(const std::string& reason) {
    show_file_failure(("Cannot OPEN: " + reason).c_str(), Warning::TwoBeeps);
}

void end_file_command() {
    clear_screen(ClearText);
    full_range();
    info_show();
    mouse_cursor(1);
}

std::string file_path_for(const std::string& name) {
    return resolve_existing(build_file_path(name));
}

bool confirm_overwrite(const std::string& name) {
    const auto [directory, file] = split_path(build_file_path(name));
    if (!find_existing_file(directory, file)) return true;
    // It is written over "FILENAME?" and the typed name of up to 8 characters.
    // room: 17..79
    print_text("%s", tr("同じファイル名のファイルは上書きします\n"));
    return ask_yes_no() == 1;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                           std::size_t limit,
                                                           ReadFailure* failure) {
    return read_file(path, limit, failure);
}

std::optional<std::vector<std::uint8_t>> read_named_file(const std::string& name) {
    // The header decides how much of a file is used; the limit only keeps a
    // huge file from being read at all.
    ReadFailure failure = ReadFailure::None;
    auto bytes = read_regular_file(file_path_for(name), kInputLimitBytes, &failure);
    if (bytes) return bytes;
    if (failure == ReadFailure::TooLarge)
        show_file_failure("too LARGE", Warning::OneBeep);
    else
        show_file_failure("Cannot OPEN", Warning::TwoBeeps);
    return std::nullopt;
}

}  // namespace pela
