#include "kissfiles/loaded_cel.h"

#include <algorithm>

#include "platform/host_files.h"
#include "platform/virtual_machine.h"

namespace pela {

namespace {

std::uint16_t moved(std::uint16_t offset, int by) {
    return static_cast<std::uint16_t>(std::clamp(offset + by, 0, 0xFFFF));
}

}  // namespace

void remember_loaded_cel(const std::string& directory, const std::string& name,
                         const CelHeader& header, int placed_x, int placed_y) {
    LoadedCel& loaded = editor.loaded_cel;
    // A cel put down from a file is no cel of a doll open in the painter.
    machine.window_subtitle.clear();
    set_field(loaded.name, name.c_str());
    set_field(loaded.file_dir, directory.c_str());
    loaded.x_offset = header.x_offset;
    loaded.y_offset = header.y_offset;
    loaded.placed_x = static_cast<std::int16_t>(placed_x);
    loaded.placed_y = static_cast<std::int16_t>(placed_y);
}

void forget_loaded_cel() {
    machine.window_subtitle.clear();
    editor.loaded_cel = LoadedCel{};
}

CelOffsets offsets_for_save(const LoadedCel& loaded, const std::string& directory,
                            const std::string& name, int left, int top) {
    // The same file by the program's path rule: "A:\KISS" and "A:/KISS/" agree.
    if (loaded.name[0] == '\0' || name.empty() ||
        join_path(loaded.file_dir, loaded.name) != join_path(directory, name))
        return {};
    return {moved(loaded.x_offset, left - loaded.placed_x),
            moved(loaded.y_offset, top - loaded.placed_y)};
}

CelOffsets saved_cel_offsets(const std::string& name, int left, int top) {
    return offsets_for_save(editor.loaded_cel, editor.file_dir, name, left, top);
}

}  // namespace pela
