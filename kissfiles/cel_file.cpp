#include "kissfiles/cel_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "kissfiles/file_command.h"
#include "kissfiles/file_menu.h"
#include "platform/host_files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"

namespace pela {

namespace {

void band(Point a, Point b) {
    xor_box(a.x, a.y, b.x, b.y, kBandPlane);
}

void show_group_color_zero() {
    load_palette_entry(editor.palettes[editor.palette_group], 0);
}

enum class Drag { Done, Restart };

// The drag from corner `a` to the second corner: Done with `b` set, or
// Restart after the right button took the band away.
Drag drag_second_corner(Point a, Point& b) {
    // The window is drawn after the new end is stored, so that it shows where
    // the band ends.
    const RubberBand drag{[a](Point end) { band(a, end); }, BandReadout::Both};
    if (follow_band(drag) == BandEnd::Right) {
        wait_release();
        return Drag::Restart;
    }
    b = last_position();
    return Drag::Done;
}

}  // namespace

std::vector<std::uint8_t> cel_from_picture(int x1, int y1, int x2, int y2, CelOffsets offsets) {
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(
                get_pixel(static_cast<std::int16_t>(x1 + x), static_cast<std::int16_t>(y1 + y)));
    return encode_cel(width, height, pixels, offsets.x, offsets.y);
}

void stamp_cel(const CelImage& image, int x0, int y0) {
    const ProtectionSuspended unprotected;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t color = image.at(x, y);
            if (color == 0 || !on_screen(x0 + x, y0 + y)) continue;
            put_pixel(static_cast<std::int16_t>(x0 + x), static_cast<std::int16_t>(y0 + y), color);
        }
    }
}

std::int16_t cel_save() {
    Point a, b;
    for (;;) {
        // Back to the picture, the pointer where it was before the menu.
        wait_release();
        full_range();
        mouse_set_pos(editor.saved_mouse_x, editor.saved_mouse_y);
        show_picture(1);
        mouse_cursor(1);

        // First corner; the right button gives up.
        for (;;) {
            const Point now = pointer_position();
            editor.mouse_x = now.x;
            editor.mouse_y = now.y;
            info_show();
            if (mouse_get(MouseRight)) {
                info_show();
                return 1;
            }
            if (mouse_get(MouseLeft)) {
                a = now;
                break;
            }
        }

        // The band starts as the one pixel A; the second corner lies right of and below A.
        mouse_cursor(0);
        band(a, a);
        editor.mouse_x = a.x;
        editor.mouse_y = a.y;
        // A corner on the last column or row leaves a cel one pixel wide or high
        // rather than a range past the screen's edge.
        const auto first_x = static_cast<std::int16_t>(std::min(a.x + 1, 639));
        const auto first_y = static_cast<std::int16_t>(std::min(a.y + 1, 399));
        mouse_set_range(first_x, first_y, 639, 399);
        mouse_set_pos(first_x, first_y);
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);

        // Drag to the second corner.
        if (drag_second_corner(a, b) == Drag::Done) break;
    }

    // The name, with the picture hidden.
    mouse_cursor(0);
    clear_screen(ClearText);
    show_picture(0);
    const FileNameAnswer answer =
        ask_file_name(FileKind::Cel, FilePurpose::Save, "CEL SAVE\n", TextMagenta);
    if (answer.outcome != NameOutcome::Named) {
        band(a, b);
        end_file_command();
        return 1;
    }

    // The band is never part of the saved pixels.
    band(a, b);

    // An existing file is replaced only when the user agrees.
    if (!confirm_overwrite(answer.name)) {
        show_picture(1);
        end_file_command();
        return 1;
    }

    // The picture shows under the text while the file is written.
    show_graphics(1);
    show_group_color_zero();
    print_text("\nSAVING %s\n", answer.name.c_str());

    // A new file takes the old one's place only once it is complete. The cel
    // loaded last, saved under its own name, keeps its place on the doll.
    const std::vector<std::uint8_t> file =
        cel_from_picture(a.x, a.y, b.x, b.y, saved_cel_offsets(answer.name, a.x, a.y));
    if (const std::string reason = write_file_replacing(file_path_for(answer.name), file);
        !reason.empty()) {
        show_save_failure(reason);
        end_file_command();
        return 1;
    }

    // The saved file becomes the current cel.
    set_field(editor.cel_name, answer.name.c_str());
    end_file_command();
    return 1;
}

std::int16_t cel_load() {
    // The pointer stays hidden until the command ends.
    full_range();
    mouse_cursor(0);

    // The name; when there is nothing to load, the message stays 2 s.
    const FileNameAnswer answer =
        ask_file_name(FileKind::Cel, FilePurpose::Load, "CEL LOAD\n", TextCyan);
    if (answer.outcome == NameOutcome::NothingToLoad) wait_ticks(200);
    if (answer.outcome != NameOutcome::Named) {
        end_file_command();
        return 1;
    }

    // The whole file is read once; the header decides whether it is used.
    print_text("\nLOADING %s\n", answer.name.c_str());
    const auto bytes = read_named_file(answer.name);
    if (!bytes) {
        end_file_command();
        return 1;
    }
    const CelReadResult cel = read_cel(*bytes);
    if (cel.status != CelStatus::Ok) {
        show_file_failure(cel_status_message(cel.status), Warning::OneBeep);
        end_file_command();
        return 1;
    }
    const CelImage& image = cel.image;
    const Point last = {static_cast<std::int16_t>(image.width - 1),
                        static_cast<std::int16_t>(image.height - 1)};

    // The pointer is the cel's top-left corner and keeps the whole cel on the screen.
    show_picture(1);
    mouse_set_pos(0, 0);
    mouse_set_range(0, 0, static_cast<std::int16_t>(kCelMaxWidth - image.width),
                    static_cast<std::int16_t>(kCelMaxHeight - image.height));
    Point at{0, 0};
    band(at, last);
    editor.mouse_x = at.x;
    editor.mouse_y = at.y;
    wait_release();

    // Placement; the right button gives up.
    RubberBand outline{[last](Point p) {
        band(p, {static_cast<std::int16_t>(p.x + last.x), static_cast<std::int16_t>(p.y + last.y)});
    }};
    outline.readout = BandReadout::Both;
    outline.hide_pointer = false;
    if (follow_band(outline) == BandEnd::Right) {
        wait_release();
        end_file_command();
        return 1;
    }
    at = last_position();

    // The frame goes and the cel is stamped at the pointer.
    outline.draw(at);
    stamp_cel(image, at.x, at.y);

    // The loaded file becomes the current cel, and the one a save under its
    // name maps back onto the doll.
    set_field(editor.cel_name, answer.name.c_str());
    remember_loaded_cel(editor.file_dir, answer.name, cel.header, at.x, at.y);
    end_file_command();
    return 1;
}

}  // namespace pela
