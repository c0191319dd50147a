#include "viewer/doll_cel.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "kissfiles/cel_file.h"
#include "kissfiles/file_command.h"
#include "kissfiles/loaded_cel.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "ui/confirm.h"
#include "ui/info_window.h"

namespace pela {

namespace {

// Every cel of a doll opened in this run, so that a step of the history
// can open its own again: mark n is doll_cels[n - 1]; 0 none open.
std::vector<DollCel> doll_cels;
std::uint32_t open_mark = 0;

std::string upper_case(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

// The palette file line `palette_file` of the set draws with: its own when it
// was read, else palette file 0, as the viewer falls back.
int palette_file_used(const DollSet& doll, int palette_file) {
    if (palette_file >= 0 && palette_file < static_cast<int>(doll.palettes.size()) &&
        doll.palettes[palette_file])
        return palette_file;
    return 0;
}

}  // namespace

const DollCel* open_doll_cel() {
    if (open_mark == 0 || open_mark > doll_cels.size()) return nullptr;
    const DollCel& open = doll_cels[open_mark - 1];
    // A cel CEL LOAD put down since is the one the picture is about now.
    const LoadedCel& loaded = editor.loaded_cel;
    if (open.cel_name != loaded.name ||
        split_path(open.cel_path).first != std::string(loaded.file_dir))
        return nullptr;
    return &open;
}

std::uint32_t doll_cel_mark() {
    return open_doll_cel() != nullptr ? open_mark : 0;
}

void follow_doll_cel_mark(std::uint32_t mark) {
    const bool known = mark > 0 && mark <= doll_cels.size();
    if (!known && open_doll_cel() == nullptr) return;  // leaves a CEL LOAD's record alone
    open_mark = known ? mark : 0;
    if (!known) {
        machine.window_subtitle.clear();
        return;
    }
    const DollCel& open = doll_cels[mark - 1];
    editor.loaded_cel = open.loaded;
    machine.window_subtitle = doll_cel_title(open);
}

std::string paint_doll_cel(const DollSet& doll, std::size_t line, int set, int left, int top) {
    if (line >= doll.cnf.cels.size() || line >= doll.cel_paths.size()) return "NOT READ";
    const CnfCel& cel_line = doll.cnf.cels[line];
    const std::string& path = doll.cel_paths[line];
    if (path.empty() || !doll.cels[line]) return "NOT READ";
    if (doll.cels[line]->bits == 8) return "8 BITS A PIXEL, THE PAINTER HAS 16 COLOURS";
    const std::string name = upper_case(split_path(path).second);
    if (name.size() >= sizeof editor.cel_name) return "NAME LONGER THAN 8.3";

    // The file as it is now, read by the painter's own reader.
    ReadFailure failure = ReadFailure::None;
    const auto bytes = read_regular_file(path, kInputLimitBytes, &failure);
    if (!bytes) return failure == ReadFailure::TooLarge ? "LARGER THAN THE SCREEN" : "NOT READ";
    const CelReadResult cel = read_cel(*bytes);
    if (cel.status == CelStatus::TooLarge) return "LARGER THAN THE SCREEN";
    if (cel.status != CelStatus::Ok) return cel_status_message(cel.status);
    // Saved back, a cut file would come out longer, with pixels it never had.
    if (!cel.image.complete) return "CUT SHORT";
    if (left < 0 || top < 0 || left + cel.image.width > kScreenWidth ||
        top + cel.image.height > kScreenHeight)
        return "NOT WHOLLY ON THE SCREEN";

    // Its colours: the palette file the viewer draws it with.
    PaletteGroups palettes = editor.palettes;
    std::string palette_path, palette_name;
    if (!doll.cnf.palette_files.empty()) {
        const int file = palette_file_used(doll, cel_line.palette_file);
        const std::string& listed = doll.cnf.palette_files[file];
        const std::optional<std::string> found =
            listed.find_first_of("/\\") == std::string::npos
                ? find_existing_file(split_path(doll.cnf_path).first, listed)
                : std::nullopt;
        const auto palette_bytes =
            found ? read_regular_file(*found, kInputLimitBytes) : std::nullopt;
        if (!palette_bytes) return "PALETTE FILE " + listed + " NOT READ";
        const KcfReadResult kcf = read_kcf(*palette_bytes, palettes);
        if (kcf.status != KcfStatus::Ok)
            return "PALETTE FILE " + listed + ": " + kcf_status_message(kcf.status);
        palettes = kcf.palettes;
        for (int g = std::max(kcf.groups, 1); g < kPaletteGroups; ++g) palettes[g] = palettes[0];
        palette_path = *found;
        palette_name = upper_case(split_path(*found).second);
    }

    // The picture: the cel alone where it sits.
    select_pages(0, 0);
    clear_screen(ClearGraphics);
    stamp_cel(cel.image, left, top);
    editor.palettes = palettes;
    editor.palette_group = static_cast<std::int16_t>(doll.sets[set].palette_group);
    load_palette_group(editor.palettes[editor.palette_group]);
    set_field(editor.cel_name, name.c_str());
    if (!palette_name.empty() && palette_name.size() < sizeof editor.kcf_name)
        set_field(editor.kcf_name, palette_name.c_str());
    // CEL SAVE under its name keeps its place on the doll, as after CEL LOAD.
    const std::string directory = split_path(path).first;
    remember_loaded_cel(directory, name, cel.header, left, top);

    DollCel opened;
    opened.cnf_path = doll.cnf_path;
    opened.set = set;
    opened.cel_path = path;
    opened.cel_name = name;
    opened.palette_path = palette_path;
    opened.palette_name = palette_name;
    opened.palettes = palettes;
    opened.left = left;
    opened.top = top;
    opened.width = cel.image.width;
    opened.height = cel.image.height;
    opened.loaded = editor.loaded_cel;
    machine.window_subtitle = doll_cel_title(opened);
    doll_cels.push_back(std::move(opened));
    open_mark = static_cast<std::uint32_t>(doll_cels.size());
    ++machine.change_count;
    return "";
}

std::string doll_cel_title(const DollCel& cel) {
    return cel.cel_name + " (" + split_path(cel.cnf_path).second + ", SET " +
           std::to_string(cel.set) + ")";
}

void save_doll_cel() {
    if (open_doll_cel() == nullptr) {
        mouse_cursor(0);
        show_picture(0);
        // room: 79
        show_file_failure(
            tr("開いているセットのセルはありません(ビューアで人形の上の E で開きます)\n"),
            Warning::OneBeep);
        show_picture(1);
        end_file_command();
        return;
    }
    DollCel& cel = doll_cels[open_mark - 1];
    mouse_cursor(0);
    show_picture(0);
    text_color(0, TextMagenta);
    print_text("CEL SAVE %s\n", cel.cel_name.c_str());
    text_color(0, 7);

    // Its file is there: it is replaced only when the user agrees.
    if (file_stamp(cel.cel_path)) {
        // room: 79
        print_text("%s", tr("同じファイル名のファイルは上書きします\n"));
        if (ask_yes_no() != 1) {
            show_picture(1);
            end_file_command();
            return;
        }
    }
    show_graphics(1);
    load_palette_entry(editor.palettes[editor.palette_group], 0);
    print_text("\nSAVING %s\n", cel.cel_name.c_str());
    const std::string directory = split_path(cel.cel_path).first;
    const CelOffsets offsets =
        offsets_for_save(editor.loaded_cel, directory, cel.cel_name, cel.left, cel.top);
    const std::vector<std::uint8_t> file = cel_from_picture(
        cel.left, cel.top, cel.left + cel.width - 1, cel.top + cel.height - 1, offsets);
    if (const std::string reason = write_file_replacing(cel.cel_path, file); !reason.empty()) {
        show_save_failure(reason);
        show_picture(1);
        end_file_command();
        return;
    }

    // The colours go into the palette file only when the user agrees.
    if (!cel.palette_path.empty() && editor.palettes != cel.palettes) {
        // room: 79
        print_text(tr("パレットファイル %s の色が変わっています。保存します\n"),
                   cel.palette_name.c_str());
        if (ask_yes_no() == 1) {
            print_text("\nSAVING %s\n", cel.palette_name.c_str());
            const auto kcf = encode_kcf(editor.palettes);
            if (const std::string reason = write_file_replacing(cel.palette_path, kcf);
                !reason.empty()) {
                show_save_failure(reason);
            } else {
                cel.palettes = editor.palettes;
            }
        }
    }
    show_picture(1);
    end_file_command();
}

}  // namespace pela
