#include "viewer/viewer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host_files.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/true_color.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/waits.h"
#include "ui/confirm.h"
#include "ui/gesture.h"
#include "viewer/doll_cel.h"
#include "viewer/doll_set.h"

namespace pela {

namespace {

constexpr int kScrollStep = 16;         // pixels a cursor key scrolls per step
constexpr int kMessageRows = 2;         // the problem line and the help line, at the bottom
constexpr int kTextRowHeight = 16;      // pixels of one text row
constexpr std::size_t kLineWidth = 79;  // the last column would scroll the text plane
constexpr std::size_t kShownName = 24;  // a file name longer than this is cut on the line
constexpr std::uint32_t kBarColor = 0;  // the solid rows under the message lines
constexpr std::uint64_t kDoubleClickUs = 500'000;  // the second press of a double click, at most
constexpr int kDoubleClickReach = 4;               // pixels it may stand from the first

int shown_set = -1;

// What the viewer shows and how: the set, the part of the field on the
// screen, and the text of the message lines.
struct View {
    DollSet doll;
    bool loaded = false;
    int set = 0;
    int scroll_x = 0, scroll_y = 0;  // field pixel at the screen's left and top edge
    bool messages = true;
    std::string note;      // the result of the last save, shown before the problems
    std::string problems;  // what could not be read, built once for the message line
    std::vector<std::uint32_t> field;
    std::uint64_t last_click_us = 0;  // when the last click on the field ended, 0 for none
    int last_click_x = 0, last_click_y = 0;
};

View* active_view = nullptr;  // the running viewer's, for the question before leaving
// The set whose cel went to the painter, as the user left it (set, scroll,
// moved positions), for the way back.
std::unique_ptr<View> kept_view;

// The screen rows the field may take: all of them, or those above the
// message lines, which stand on a solid bar of their own and never hide the
// doll: a field too high for the rest scrolls like one higher than the screen.
int view_height(const View& view) {
    return view.messages ? kScreenHeight - kMessageRows * kTextRowHeight : kScreenHeight;
}

// Where the field's (0, 0) stands on the screen: centred when it is narrower
// or lower than the screen (but never under the message lines), else scrolled.
int field_left(const View& view) {
    const int width = view.doll.cnf.width;
    return width <= kScreenWidth ? (kScreenWidth - width) / 2 : -view.scroll_x;
}
int field_top(const View& view) {
    const int height = view.doll.cnf.height;
    if (height > view_height(view)) return -view.scroll_y;
    return std::min((kScreenHeight - height) / 2, view_height(view) - height);
}

void clamp_scroll(View& view) {
    view.scroll_x = std::clamp(view.scroll_x, 0, std::max(0, view.doll.cnf.width - kScreenWidth));
    view.scroll_y =
        std::clamp(view.scroll_y, 0, std::max(0, view.doll.cnf.height - view_height(view)));
}

// The list of what the set lacks, cut where the line ends: a CNF may name
// files of any length, and the line is shown after every key.
std::string problems_text(const DollSet& doll) {
    std::string line;
    auto add = [&](const char* title, const std::vector<std::string>& names) {
        if (names.empty() || line.size() > kLineWidth) return;
        if (!line.empty()) line += "  ";
        line += title;
        for (const std::string& name : names) {
            if (line.size() > kLineWidth) break;
            line += " ";
            line += name.size() > kShownName ? name.substr(0, kShownName) + "..." : name;
        }
    };
    const Cnf& cnf = doll.cnf;
    if (!cnf.problems.empty()) {
        line = cnf.problems.size() == 1 ? "UNREADABLE LINE" : "UNREADABLE LINES";
        for (const CnfProblem& problem : cnf.problems) {
            if (line.size() > kLineWidth) break;
            line += " " + std::to_string(problem.line);
        }
        if (cnf.problems.size() == 1) line += " (" + cnf.problems[0].what + ")";
    }
    add("MISSING", doll.missing);
    add("NOT READ", doll.unreadable);
    add("TOO MUCH FOR ONE SET, NOT READ", doll.over_limit);
    return line;
}

std::string problems_line(const View& view) {
    if (view.note.empty() || view.problems.empty()) return view.note + view.problems;
    return view.note + "  " + view.problems;
}

void write_row(int row, int color, std::string text) {
    text = shown_text(text);
    if (text.size() > kLineWidth) text = text.substr(0, kLineWidth - 3) + "...";
    locate(0, static_cast<std::int16_t>(row));
    text_color(0, static_cast<std::int16_t>(color));  // on the solid bar
    put_string(text);
    text_color(0, 7);
}

void show_messages(const View& view) {
    clear_screen(ClearText);
    if (!view.messages) return;
    const std::string problems = problems_line(view);
    if (!problems.empty()) write_row(25 - kMessageRows, TextYellow, problems);
    write_row(24, TextCyan,
              "SET " + std::to_string(view.set) +
                  "  0-9 SET  DRAG MOVE  E PAINT  I WHICH  S SAVE CNF  H HIDE  ESC END");
}

// The field of the set on the screen, the border around it.
void show_set(View& view) {
    const Cnf& cnf = view.doll.cnf;
    view.field.resize(static_cast<std::size_t>(cnf.width) * cnf.height);
    if (view.loaded) {
        render_set(view.doll, view.set, view.field.data());
    } else {
        std::fill(view.field.begin(), view.field.end(), 0u);
    }
    const std::uint32_t border = view.loaded ? border_color(view.doll, view.set) : 0u;
    std::uint32_t* screen = true_color_pixels();
    const int left = field_left(view);
    const int top = field_top(view);
    for (int y = 0; y < kScreenHeight; ++y) {
        std::uint32_t* row = screen + static_cast<std::size_t>(y) * kScreenWidth;
        if (y >= view_height(view)) {
            std::fill_n(row, kScreenWidth, kBarColor);
            continue;
        }
        const int fy = y - top;
        if (fy < 0 || fy >= cnf.height) {
            std::fill_n(row, kScreenWidth, border);
            continue;
        }
        const int first = std::max(0, left);
        const int last = std::min(kScreenWidth, left + cnf.width);
        std::fill_n(row, first, border);
        std::copy_n(view.field.data() + static_cast<std::size_t>(fy) * cnf.width + (first - left),
                    last - first, row + first);
        std::fill(row + last, row + kScreenWidth, border);
    }
}

struct Pointer {
    int x = 0, y = 0;
};

Pointer pointer() {
    return {mouse_get(MouseX), mouse_get(MouseY)};
}

// The set chosen by a digit key held alone, if any.
std::optional<int> set_key() {
    for (int set = 0; set < kCnfSets; ++set) {
        const int code = set == 0 ? key::Digit0 : key::Digit1 + set - 1;
        if (key_alone(code)) return set;
    }
    return std::nullopt;
}

void save_positions(View& view) {
    if (!view.loaded) return;
    const std::string text = doll_set_cnf_with_positions(view.doll);
    const std::string reason = write_file_replacing(
        view.doll.cnf_path,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::string name = split_path(view.doll.cnf_path).second;
    if (!reason.empty()) {
        view.note = "Cannot SAVE " + name + ": " + reason;
        beep();
        return;
    }
    // The new text is the one later saves keep their other lines from.
    view.doll.cnf_text = text;
    view.doll.cnf = read_cnf(view.doll.cnf_text);
    view.problems = problems_text(view.doll);
    view.note = "SAVED " + name;
}

// Follows the pointer while the left button stays down, calling
// `moved(dx, dy)` with its distance from `start` whenever that changes.
template <typename Moved>
void follow_drag(Pointer start, Moved moved) {
    Pointer last = start;
    while (mouse_get(MouseLeft)) {
        const Pointer now = pointer();
        if (now.x == last.x && now.y == last.y) continue;
        moved(now.x - start.x, now.y - start.y);
        last = now;
    }
}

// A press on the field: a drag moves the object under it or scrolls. True
// when it was a plain click on an object free to move, which left it where it
// was: the first half of a double click (a click that lowers a fix is not).
bool press_at(View& view, Pointer at) {
    const int fx = at.x - field_left(view);
    const int fy = at.y - field_top(view);
    // Under the message lines no object is picked: the field does not reach there.
    const std::optional<int> object = view.loaded && at.y < view_height(view)
                                          ? object_at(view.doll, view.set, fx, fy)
                                          : std::nullopt;
    if (object) {
        if (!click_object(view.doll, *object)) {
            view.note = "FIXED (" + std::to_string(view.doll.fix[*object]) + " MORE CLICKS)";
            show_messages(view);
            wait_release();
            return false;
        }
        view.note.clear();
        show_messages(view);
        // The object keeps to the pointer from where it was grabbed, as far
        // as the field's edges let it.
        const CnfPosition grabbed = *view.doll.sets[view.set].position(*object);
        follow_drag(at, [&](int dx, int dy) {
            const CnfPosition now = *view.doll.sets[view.set].position(*object);
            move_object(view.doll, view.set, *object, grabbed.x + dx - now.x,
                        grabbed.y + dy - now.y);
            show_set(view);
        });
        return *view.doll.sets[view.set].position(*object) == grabbed;
    }
    // Empty space: the drag scrolls a field larger than the screen.
    const int start_x = view.scroll_x, start_y = view.scroll_y;
    follow_drag(at, [&](int dx, int dy) {
        const int old_x = view.scroll_x, old_y = view.scroll_y;
        view.scroll_x = start_x - dx;
        view.scroll_y = start_y - dy;
        clamp_scroll(view);
        if (view.scroll_x != old_x || view.scroll_y != old_y) show_set(view);
    });
    return false;
}

// The topmost cel line under the screen pixel `at`, if any.
std::optional<std::size_t> cel_line_under(const View& view, Pointer at) {
    if (!view.loaded || at.y >= view_height(view)) return std::nullopt;
    return cel_line_at(view.doll, view.set, at.x - field_left(view), at.y - field_top(view));
}

std::string shown_name(const std::string& name) {
    return name.size() > kShownName ? name.substr(0, kShownName) + "..." : name;
}

// Which cel is under the pointer, for the message line: its file, object,
// fix (clicks left of the CNF's) and sets.
std::string cel_under_text(const View& view, Pointer at) {
    const std::optional<std::size_t> line = cel_line_under(view, at);
    if (!line) return "NO CEL UNDER THE POINTER";
    const CnfCel& cel = view.doll.cnf.cels[*line];
    std::string text = shown_name(cel.file) + "  OBJECT #" + std::to_string(cel.object);
    text += "  FIX " + std::to_string(view.doll.fix[cel.object]);
    if (cel.fix > 0) text += " OF " + std::to_string(cel.fix);
    text += "  SETS";
    for (int set = 0; set < kCnfSets; ++set)
        if (cel.sets >> set & 1) text += " " + std::to_string(set);
    if (cel.sets == 0) text += " NONE";
    if (const auto& palette = view.doll.cnf.palette_files;
        cel.palette_file < static_cast<int>(palette.size()))
        text += "  PALETTE " + shown_name(palette[cel.palette_file]);
    return text;
}

void refuse_paint(View& view, const std::string& why) {
    view.note = why;
    beep();
    show_messages(view);
}

// Opens the topmost cel under `at` in the painter, where it sits on the
// screen; a field larger than the screen scrolls first, as little as needs
// be, so that the whole cel is on it. False, with the reason on the message
// line, when it cannot be painted.
bool paint_cel_under(View& view, Pointer at) {
    const std::optional<std::size_t> line = cel_line_under(view, at);
    if (!line) {
        refuse_paint(view, "NO CEL UNDER THE POINTER");
        return false;
    }
    const CnfCel& cnf_cel = view.doll.cnf.cels[*line];
    const SetCel& cel = *view.doll.cels[*line];
    const std::string refused = "Cannot PAINT " + shown_name(cnf_cel.file) + ": ";
    if (cel.bits == 8) {
        refuse_paint(view, refused + "8 BITS A PIXEL, THE PAINTER HAS 16 COLOURS");
        return false;
    }
    if (cel.image.width > kScreenWidth || cel.image.height > kScreenHeight) {
        refuse_paint(view, refused + "LARGER THAN THE SCREEN");
        return false;
    }
    const CnfPosition place = *view.doll.sets[view.set].position(cnf_cel.object);
    const int x0 = place.x + cel.x_offset;
    const int y0 = place.y + cel.y_offset;
    // The painter shows every row of the screen, the message lines' too.
    if (view.doll.cnf.width > kScreenWidth)
        view.scroll_x = std::clamp(view.scroll_x, x0 + cel.image.width - kScreenWidth, x0);
    if (view.doll.cnf.height > view_height(view))
        view.scroll_y = std::clamp(view.scroll_y, y0 + cel.image.height - kScreenHeight, y0);
    clamp_scroll(view);
    const std::string reason =
        paint_doll_cel(view.doll, *line, view.set, field_left(view) + x0, field_top(view) + y0);
    if (!reason.empty()) {
        show_set(view);
        refuse_paint(view, refused + reason);
        return false;
    }
    view.note.clear();
    return true;
}

// The screen of `view`, drawn whole.
void show_view(View& view) {
    mouse_cursor(0);
    full_range();
    show_true_color(true);
    shown_set = view.set;
    show_set(view);
    show_messages(view);
    mouse_cursor(1);
}

// The set read from its files: nothing of it shown yet.
std::unique_ptr<View> read_view(const std::string& cnf_path) {
    auto view = std::make_unique<View>();
    std::optional<DollSet> doll;
    bool out_of_memory = false;
    try {
        doll = load_doll_set(cnf_path);
    } catch (const std::bad_alloc&) {
        // Whatever a set asks for, the program and its unsaved picture live on.
        doll.reset();
        out_of_memory = true;
    }
    if (doll) {
        view->doll = std::move(*doll);
        view->loaded = true;
        // The first set the file has; set 0 when it has none.
        for (int set = 0; set < kCnfSets; ++set)
            if (view->doll.cnf.sets[set].given) {
                view->set = set;
                break;
            }
        view->problems = problems_text(view->doll);
    } else {
        view->note = (out_of_memory ? "NOT ENOUGH MEMORY FOR " : "Cannot OPEN ") +
                     split_path(cnf_path).second;
    }
    return view;
}

// The set to show for `cnf_path`: the one kept from the last visit when it
// is that file and its CNF is unchanged, its cels changed on disk read
// again; else the set read afresh, once the user agreed to drop the kept
// set's moved positions (no keeps the kept set).
std::unique_ptr<View> view_for(const std::string& cnf_path) {
    std::unique_ptr<View> kept = std::move(kept_view);
    if (kept && kept->loaded) {
        const std::string path = resolve_existing(cnf_path);
        if (kept->doll.cnf_path == path && file_stamp(path) == kept->doll.cnf_stamp) {
            const std::vector<std::string> reread = reread_changed_cels(kept->doll);
            if (!reread.empty()) {
                kept->note = "READ AGAIN";
                for (const std::string& name : reread) kept->note += " " + shown_name(name);
                kept->problems = problems_text(kept->doll);
            }
            return kept;
        }
        active_view = kept.get();
        show_view(*kept);
        const bool drop = viewer_confirm_drop_positions();
        active_view = nullptr;
        if (!drop) {
            kept->note = "STILL " + split_path(kept->doll.cnf_path).second;
            return kept;
        }
    }
    return read_view(cnf_path);
}

bool double_click(const View& view, Pointer at) {
    return view.last_click_us != 0 && machine.backend != nullptr &&
           machine.backend->now_us() - view.last_click_us <= kDoubleClickUs &&
           std::abs(at.x - view.last_click_x) <= kDoubleClickReach &&
           std::abs(at.y - view.last_click_y) <= kDoubleClickReach;
}

}  // namespace

int viewer_shown_set() {
    return shown_set;
}

bool viewer_confirm_drop_positions() {
    View* view = active_view;
    if (view == nullptr || !view->loaded || !positions_moved(view->doll)) return true;
    // The question on the message rows, on their bar even while H hides them.
    std::uint32_t* screen = true_color_pixels();
    const int bar_top = kScreenHeight - kMessageRows * kTextRowHeight;
    std::fill(screen + static_cast<std::size_t>(bar_top) * kScreenWidth,
              screen + static_cast<std::size_t>(kScreenHeight) * kScreenWidth, kBarColor);
    clear_screen(ClearText);
    locate(0, static_cast<std::int16_t>(25 - kMessageRows));
    text_color(0, TextWhite);
    // room: 79
    put_string(tr("動かした位置を保存せずに終わります。\n"));
    const bool yes = ask_yes_no() == 1;
    text_color(0, 7);
    if (!yes) {
        show_set(*view);
        show_messages(*view);
    }
    return yes;
}

bool viewer_confirm_drop_kept_set() {
    if (!kept_view || !kept_view->loaded || !positions_moved(kept_view->doll)) return true;
    // Over the painter, on a text screen of its own as the QUIT question.
    mouse_cursor(0);
    clear_screen(ClearText);
    locate(0, 0);
    text_color(0, TextWhite);
    put_string(shown_name(split_path(kept_view->doll.cnf_path).second) + ":\n");
    // room: 79
    put_string(tr("動かした位置を保存せずに終わります。\n"));
    const bool yes = ask_yes_no() == 1;
    text_color(0, 7);
    clear_screen(ClearText);
    mouse_cursor(1);
    return yes;
}

ViewerEnd view_doll_set(const std::string& cnf_path) {
    // A yes to closing the window asks about moved positions too; after the
    // viewer, about those of a set waiting for the way back from the painter.
    set_quit_check(viewer_confirm_drop_positions);
    struct Closed {
        ~Closed() { set_quit_check(viewer_confirm_drop_kept_set); }
    } closed;
    // A window key pressed before means nothing here.
    machine.window_command = WindowCommandNone;
    std::unique_ptr<View> owned = view_for(cnf_path);
    View& view = *owned;
    active_view = &view;
    show_view(view);
    wait_release();

    ViewerEnd end = ViewerEnd::Left;
    bool save_key_down = false;
    bool hide_key_down = false;
    bool paint_key_down = false;
    bool which_key_down = false;
    std::string which_shown;
    for (;;) {
        key_flush();
        if (key_alone(key::Esc)) {
            if (viewer_confirm_drop_positions()) break;
            while (key_held(key::Esc)) key_flush();
        }
        if (const std::optional<int> set = set_key(); set && *set != view.set) {
            if (view.loaded && view.doll.cnf.sets[*set].given) {
                view.set = *set;
                shown_set = view.set;
                view.note.clear();
                show_set(view);
            } else {
                view.note = "NO SET " + std::to_string(*set);
            }
            show_messages(view);
        }
        const bool save_now = key_alone(key::S);
        if (save_now && !save_key_down) {
            save_positions(view);
            show_messages(view);
        }
        save_key_down = save_now;
        const bool hide_now = key_alone(key::H);
        if (hide_now && !hide_key_down) {
            // The field takes the message lines' rows, or gives them back.
            view.messages = !view.messages;
            clamp_scroll(view);
            show_set(view);
            show_messages(view);
        }
        hide_key_down = hide_now;
        // While I is held, the line says which cel is under the pointer.
        const bool which_now = key_alone(key::I);
        if (which_now) {
            const std::string text = cel_under_text(view, pointer());
            if (text != which_shown) {
                which_shown = text;
                view.note = text;
                show_messages(view);
            }
        } else if (which_key_down) {
            which_shown.clear();
            view.note.clear();
            show_messages(view);
        }
        which_key_down = which_now;
        const bool paint_now = key_alone(key::E);
        if (paint_now && !paint_key_down && paint_cel_under(view, pointer())) {
            end = ViewerEnd::Paint;
            break;
        }
        paint_key_down = paint_now;
        if (const std::int16_t direction = key_direction(); direction != DirectionNone) {
            const int old_x = view.scroll_x, old_y = view.scroll_y;
            if (direction & DirectionLeft) view.scroll_x -= kScrollStep;
            if (direction & DirectionRight) view.scroll_x += kScrollStep;
            if (direction & DirectionUp) view.scroll_y -= kScrollStep;
            if (direction & DirectionDown) view.scroll_y += kScrollStep;
            clamp_scroll(view);
            if (view.scroll_x != old_x || view.scroll_y != old_y) show_set(view);
            wait_ticks(2);
        }
        if (mouse_get(MouseLeft)) {
            const Pointer at = pointer();
            if (double_click(view, at)) {
                view.last_click_us = 0;
                if (paint_cel_under(view, at)) {
                    end = ViewerEnd::Paint;
                    break;
                }
                while (mouse_get(MouseLeft)) key_flush();
                continue;
            }
            const bool plain = press_at(view, at);
            view.last_click_us =
                plain && machine.backend != nullptr ? machine.backend->now_us() : 0;
            view.last_click_x = at.x;
            view.last_click_y = at.y;
        }
    }

    mouse_cursor(0);
    wait_release();
    // E is a colour key of the painter: it must be up before the painter reads it.
    while (key_held(key::E)) key_flush();
    clear_screen(ClearText);
    show_true_color(false);
    shown_set = -1;
    active_view = nullptr;
    machine.window_command = WindowCommandNone;
    // A set whose cel is in the painter waits for the way back.
    if (end == ViewerEnd::Paint) kept_view = std::move(owned);
    return end;
}

bool viewer_keeps_set() {
    return kept_view != nullptr;
}

}  // namespace pela
