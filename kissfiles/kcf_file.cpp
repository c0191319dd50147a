// KCF SAVE and KCF LOAD: the ten palette groups to and from a palette file.
#include <string>

#include "formats/kcf_format.h"
#include "kissfiles/file_command.h"
#include "kissfiles/file_menu.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"

namespace pela {

std::int16_t kcf_save() {
    // The picture stays hidden, as the command menu left it.
    full_range();
    mouse_cursor(0);

    // The name to save under.
    const FileNameAnswer answer =
        ask_file_name(FileKind::Kcf, FilePurpose::Save, "KCF SAVE\n", TextMagenta);
    if (answer.outcome != NameOutcome::Named) {
        end_file_command();
        return 1;
    }

    // An existing file is replaced only when the user agrees.
    if (!confirm_overwrite(answer.name)) {
        end_file_command();
        return 1;
    }

    // A new file takes the old one's place only once it is complete.
    print_text("\nSAVING %s\n", answer.name.c_str());
    const auto file = encode_kcf(editor.palettes);
    if (const std::string reason = write_file_replacing(file_path_for(answer.name), file);
        !reason.empty()) {
        show_save_failure(reason);
        end_file_command();
        return 1;
    }
    set_field(editor.kcf_name, answer.name.c_str());
    end_file_command();
    return 1;
}

std::int16_t kcf_load() {
    // The picture stays hidden, as the command menu left it.
    full_range();
    mouse_cursor(0);

    // The name; when there is nothing to load, the message stays 2 s.
    const FileNameAnswer answer =
        ask_file_name(FileKind::Kcf, FilePurpose::Load, "KCF LOAD\n", TextCyan);
    if (answer.outcome == NameOutcome::NothingToLoad) wait_ticks(200);
    if (answer.outcome != NameOutcome::Named) {
        end_file_command();
        return 1;
    }

    // Every check passes before any group changes.
    print_text("\nLOADING %s\n", answer.name.c_str());
    const auto bytes = read_named_file(answer.name);
    if (!bytes) {
        end_file_command();
        return 1;
    }
    const KcfReadResult kcf = read_kcf(*bytes, editor.palettes);
    if (kcf.status != KcfStatus::Ok) {
        const Warning warning =
            kcf.status == KcfStatus::NotKissFormat ? Warning::OneBeep : Warning::TwoBeeps;
        show_file_failure(kcf_status_message(kcf.status), warning);
        end_file_command();
        return 1;
    }

    // The new groups, and the current one on the hardware palette.
    editor.palettes = kcf.palettes;
    load_palette_group(editor.palettes[editor.palette_group]);
    set_field(editor.kcf_name, answer.name.c_str());
    end_file_command();
    return 1;
}

}  // namespace pela
