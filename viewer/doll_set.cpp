/*
 * Loads a CNF and the palette and cel files it names, draws one of its sets, finds what lies under
 * a point and moves objects, all in memory. Both ways of building a set end in
 * make_shared_doll_set, which sizes the lists to the CNF, so one cel line number or palette number
 * indexes them all. An empty entry stands for a file that could not be used: drawing and picking
 * pass over such a cel, and another palette steps in for such a palette. Moves change doll.sets,
 * while doll.cnf.sets keeps the positions as last read for comparison. A set loaded from disk also
 * carries paths and stamps, by which reread_changed_cels later finds the files that changed.
 */
#include "viewer/doll_set.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "kissfiles/file_command.h"
#include "platform/host_files.h"

namespace pela {

namespace {

constexpr std::size_t kPaletteReadLimit = 32 + kSetPaletteGroups * kSetPaletteMaxColors * 3;
constexpr std::size_t kCelReadLimit = 32 + 2048 * 2048;

// A CNF names files of its own directory; a name that reaches elsewhere is
// treated as missing rather than followed.
bool plain_file_name(const std::string& name) {
    // Both kinds of slash are refused, so `SUB/A.CEL` and `..\A.CEL` count as missing before the
    // directory is searched.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// How the attempt on one file ended. read_named_file gives the first three; its callers turn Read
// into Unreadable when the bytes do not decode, and set OverLimit from their own pixel counts.
enum class Found { Read, Missing, Unreadable, OverLimit };

// The bytes of a file the CNF names; Missing when the directory has none.
Found read_named_file(const std::string& directory, const std::string& name, std::size_t limit,
                      std::vector<std::uint8_t>& bytes, std::string* found_path = nullptr,
                      std::optional<FileStamp>* stamp = nullptr) {
    if (!plain_file_name(name)) return Found::Missing;
    const std::optional<std::string> path = find_existing_file(directory, name);
    if (!path) return Found::Missing;
    // The stamp before the bytes: a change in between is seen at the next look.
    if (found_path) *found_path = *path;
    if (stamp) *stamp = file_stamp(*path);
    auto read = read_regular_file(*path, limit);
    // The path and the stamp are already handed out here, so a file that fails to read is tried
    // again only when it changes. For Missing neither is touched.
    if (!read) return Found::Unreadable;
    bytes = std::move(*read);
    return Found::Read;
}

// Read leaves no trace; another outcome puts the name on its list. The search keeps a name there
// once when several cel lines use it.
void note(DollSet& doll, Found found, const std::string& name) {
    if (found == Found::Read) return;
    std::vector<std::string>& list = found == Found::Missing     ? doll.missing
                                     : found == Found::OverLimit ? doll.over_limit
                                                                 : doll.unreadable;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Makes the key under which the lines of one file meet; the file itself is still looked up by the
// name as the CNF spells it. The lambda takes an unsigned char because toupper is undefined for
// negative values, which bytes above 127 can be in a plain char.
std::string upper_case(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

// Bit n of cel.sets stands for set n: a value of 5 (binary 101) allows sets 0 and 2. The object
// must have a position in the set as well, which is why callers dereference position() without a
// test once this is true.
bool shown_in(const DollSet& doll, const CnfCel& cel, int set) {
    return (cel.sets >> set & 1) != 0 && doll.sets[set].position(cel.object).has_value();
}

DollSet make_shared_doll_set(std::string cnf_text, std::vector<std::optional<SetPalette>> palettes,
                             std::vector<std::shared_ptr<const SetCel>> cels) {
    DollSet doll;
    doll.cnf_text = std::move(cnf_text);
    doll.cnf = read_cnf(doll.cnf_text);
    doll.palettes = std::move(palettes);
    // A list shorter than the CNF is filled up with empty entries and a longer one is cut, so
    // later code can index by the CNF's numbers without a test.
    doll.palettes.resize(doll.cnf.palette_files.size());
    doll.cels = std::move(cels);
    doll.cels.resize(doll.cnf.cels.size());
    // A working copy: the user's moves go here, and doll.cnf.sets stays behind for positions_moved
    // to compare with.
    doll.sets = doll.cnf.sets;
    doll.fix.assign(static_cast<std::size_t>(doll.cnf.object_count), 0);
    // An object is as fixed as its most fixed cel line: lines with 0, 3 and 1 give it 3. The index
    // needs each line's object number to be below object_count.
    for (const CnfCel& cel : doll.cnf.cels)
        doll.fix[cel.object] = std::max(doll.fix[cel.object], cel.fix);
    return doll;
}

}  // namespace

// Each cel gets an owner of its own, so lines do not share here even when they name one file.
// cnf_path stays empty, which tells reread_changed_cels that there is nothing on disk to look at.
DollSet make_doll_set(std::string cnf_text, std::vector<std::optional<SetPalette>> palettes,
                      std::vector<std::optional<SetCel>> cels) {
    std::vector<std::shared_ptr<const SetCel>> shared;
    for (std::optional<SetCel>& cel : cels)
        shared.push_back(cel ? std::make_shared<const SetCel>(std::move(*cel)) : nullptr);
    return make_shared_doll_set(std::move(cnf_text), std::move(palettes), std::move(shared));
}

std::optional<DollSet> load_doll_set(const std::string& cnf_path, DollSetLimits limits) {
    // CONFIG upper-cases the name; sets unpacked from archives have kiss.cnf.
    const std::string path = resolve_existing(cnf_path);
    // Taken before the bytes are read: a CNF changed in between then no longer matches its stamp,
    // and view_for does not take the kept set for current.
    const std::optional<FileStamp> cnf_stamp = file_stamp(path);
    // A CNF beyond the limit would be cut short, and a save would lose its end.
    const auto bytes = read_regular_file(path, kCnfMaxBytes + 1);
    // One byte more than allowed was asked for, which tells a CNF of exactly kCnfMaxBytes, still
    // accepted, from a larger one.
    if (!bytes || bytes->size() > kCnfMaxBytes) return std::nullopt;
    const std::string directory = split_path(path).first;
    // This reading serves to find the files. make_shared_doll_set reads the same bytes again for
    // the set itself, so the line and palette numbers used below fit that one too.
    const Cnf cnf =
        read_cnf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));

    std::vector<std::optional<SetPalette>> palettes(cnf.palette_files.size());
    std::vector<Found> palette_found;
    std::vector<std::string> palette_paths(palettes.size());
    std::vector<std::optional<FileStamp>> palette_stamps(palettes.size());
    for (std::size_t i = 0; i < palettes.size(); ++i) {
        std::vector<std::uint8_t> file;
        Found found = read_named_file(directory, cnf.palette_files[i], kPaletteReadLimit, file,
                                      &palette_paths[i], &palette_stamps[i]);
        if (found == Found::Read) {
            palettes[i] = read_set_palette(file);
            // The bytes came but are no palette. The entry stays empty, and render_set then falls
            // back on palette file 0.
            if (!palettes[i]) found = Found::Unreadable;
        }
        palette_found.push_back(found);
    }

    // A cel file listed on several lines is read and decoded once, and every
    // line shares it; what the set takes in all is bounded.
    struct ReadCel {
        Found found = Found::Missing;
        std::shared_ptr<const SetCel> cel;
        std::string path;
        std::optional<FileStamp> stamp;
    };
    std::map<std::string, ReadCel> read_cels;
    std::vector<std::shared_ptr<const SetCel>> cels(cnf.cels.size());
    std::vector<std::string> cel_paths(cnf.cels.size());
    std::vector<std::optional<FileStamp>> cel_stamps(cnf.cels.size());
    std::vector<Found> cel_found(cnf.cels.size());
    std::size_t cel_bytes = 0;
    // cel_bytes counts a file once, line_pixels counts it for each line that gets it: a 100 x 100
    // cel on three lines adds 10000 to the first and 30000 to the second.
    std::size_t line_pixels = 0;
    for (std::size_t i = 0; i < cels.size(); ++i) {
        const std::string key = upper_case(cnf.cels[i].file);
        auto it = read_cels.find(key);
        if (it == read_cels.end()) {
            std::shared_ptr<const SetCel> cel;
            std::vector<std::uint8_t> file;
            std::string cel_path;
            std::optional<FileStamp> stamp;
            Found found = Found::OverLimit;
            // Once the files read so far fill the bound, no other is opened. Below it a file is
            // read and decoded first, since its pixel count is not known earlier.
            if (cel_bytes < limits.cel_bytes) {
                found = read_named_file(directory, cnf.cels[i].file, kCelReadLimit, file, &cel_path,
                                        &stamp);
            } else if (plain_file_name(cnf.cels[i].file)) {
                // Left unread, but its stamp kept: only a change reads it at a return.
                if (const auto found_path = find_existing_file(directory, cnf.cels[i].file)) {
                    cel_path = *found_path;
                    stamp = file_stamp(cel_path);
                }
            }
            if (found == Found::Read) {
                if (std::optional<SetCel> decoded = read_set_cel(file)) {
                    // Tested before adding, so a refused cel takes no share. With a bound of 100
                    // and 90 in use, a cel of 20 is left out, and a later one of 10 still fits.
                    if (cel_bytes + decoded->image.pixels.size() > limits.cel_bytes) {
                        found = Found::OverLimit;
                    } else {
                        cel_bytes += decoded->image.pixels.size();
                        cel = std::make_shared<const SetCel>(std::move(*decoded));
                    }
                } else {
                    found = Found::Unreadable;
                }
            }
            it = read_cels.emplace(key, ReadCel{found, std::move(cel), cel_path, stamp}).first;
        }
        // The path and stamp are set even for a line that ends up without a cel, so that the file
        // is read again only after a change.
        cel_found[i] = it->second.found;
        cel_paths[i] = it->second.path;
        cel_stamps[i] = it->second.stamp;
        if (const std::shared_ptr<const SetCel>& cel = it->second.cel) {
            const std::size_t pixels = cel->image.pixels.size();
            // The line alone is left out, not the rest of the set: a later line with a smaller cel
            // may still fit, and earlier lines keep theirs.
            if (line_pixels + pixels > limits.line_pixels) {
                cel_found[i] = Found::OverLimit;
                continue;
            }
            line_pixels += pixels;
            cels[i] = cel;
        }
    }

    DollSet doll = make_shared_doll_set(std::string(bytes->begin(), bytes->end()),
                                        std::move(palettes), std::move(cels));
    doll.cnf_path = path;
    doll.cnf_stamp = cnf_stamp;
    doll.limits = limits;
    doll.cel_paths = std::move(cel_paths);
    doll.cel_stamps = std::move(cel_stamps);
    doll.palette_paths = std::move(palette_paths);
    doll.palette_stamps = std::move(palette_stamps);
    // Noted last, as the lists live in the DollSet, which exists only now. The order is that of
    // the CNF.
    for (std::size_t i = 0; i < palette_found.size(); ++i)
        note(doll, palette_found[i], doll.cnf.palette_files[i]);
    for (std::size_t i = 0; i < cel_found.size(); ++i)
        note(doll, cel_found[i], doll.cnf.cels[i].file);
    return doll;
}

// cnf_text and cnf must belong together; save_positions replaces both after a save for that
// reason.
std::string doll_set_cnf_with_positions(const DollSet& doll) {
    return rewrite_cnf_sets(doll.cnf_text, doll.cnf, doll.sets);
}

// Nothing is checked here: `set` must be a valid set number and `field` must hold width x height
// pixels.
void render_set(const DollSet& doll, int set, std::uint32_t* field) {
    const int width = doll.cnf.width;
    const int height = doll.cnf.height;
    const int group = doll.sets[set].palette_group;
    const SetPalette* first =
        !doll.palettes.empty() && doll.palettes[0] ? &*doll.palettes[0] : nullptr;
    // Fills the whole field, so nothing of an earlier drawing shows through. Without palette file
    // 0 the background is black.
    std::fill_n(field, static_cast<std::size_t>(width) * height,
                first ? first->color(group, 0) : 0u);

    std::array<std::uint32_t, kSetPaletteMaxColors> colors{};
    // The unsigned index is tested before it is lowered: three lines run as 2, 1, 0, and an empty
    // list not at all. Going backwards leaves the first listed cel on top, as cel_line_at expects.
    for (std::size_t i = doll.cnf.cels.size(); i-- > 0;) {
        const CnfCel& line = doll.cnf.cels[i];
        if (!doll.cels[i] || !shown_in(doll, line, set)) continue;
        const SetCel& cel = *doll.cels[i];
        const CnfPosition at = *doll.sets[set].position(line.object);
        const int x0 = at.x + cel.x_offset;
        const int y0 = at.y + cel.y_offset;
        // The part of the cel inside the field.
        const int left = std::max(0, -x0);
        const int top = std::max(0, -y0);
        const int right = std::min(cel.image.width, width - x0);
        const int bottom = std::min(cel.image.height, height - y0);
        if (left >= right || top >= bottom) continue;

        // A palette number beyond the list, or one whose file could not be used, falls back on
        // palette file 0; without that one too, the cel is drawn black.
        const SetPalette* palette = line.palette_file < static_cast<int>(doll.palettes.size()) &&
                                            doll.palettes[line.palette_file]
                                        ? &*doll.palettes[line.palette_file]
                                        : first;
        // The table is shared by all cels of the drawing. A cel that is not 8 bits refreshes just
        // the first 16 entries, so its pixels must stay below 16; higher entries may be left from
        // another cel.
        const int used = cel.bits == 8 ? kSetPaletteMaxColors : 16;
        for (int c = 0; c < used; ++c) colors[c] = palette ? palette->color(group, c) : 0u;

        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* source =
                cel.image.pixels.data() + static_cast<std::size_t>(y) * cel.image.width;
            std::uint32_t* target = field + static_cast<std::size_t>(y0 + y) * width + x0;
            for (int x = left; x < right; ++x)
                if (source[x] != 0) target[x] = colors[source[x]];
        }
    }
}

std::vector<std::string> reread_changed_cels(DollSet& doll) {
    std::vector<std::string> reread;
    if (doll.cnf_path.empty()) return reread;  // made in memory
    const std::string directory = split_path(doll.cnf_path).first;
    doll.cel_paths.resize(doll.cnf.cels.size());
    doll.cel_stamps.resize(doll.cnf.cels.size());
    doll.palette_paths.resize(doll.palettes.size());
    doll.palette_stamps.resize(doll.palettes.size());
    for (std::size_t i = 0; i < doll.palettes.size(); ++i) {
        const std::string& name = doll.cnf.palette_files[i];
        if (!plain_file_name(name)) continue;
        const std::optional<std::string> path = find_existing_file(directory, name);
        // A file that has gone from the directory is passed over and its last palette stays in
        // use. The path is compared as well as the stamp, since the name may now lead to a
        // different file.
        if (!path ||
            (*path == doll.palette_paths[i] && file_stamp(*path) == doll.palette_stamps[i]))
            continue;
        std::vector<std::uint8_t> file;
        // Emptied first, so that a file that no longer reads or decodes leaves no old colours
        // behind.
        doll.palettes[i].reset();
        if (read_named_file(directory, name, kPaletteReadLimit, file, &doll.palette_paths[i],
                            &doll.palette_stamps[i]) == Found::Read)
            doll.palettes[i] = read_set_palette(file);
        // The name leaves its old list before the new outcome is noted, so a file that reads again
        // is no longer reported.
        for (std::vector<std::string>* list : {&doll.missing, &doll.unreadable})
            std::erase(*list, name);
        if (!doll.palettes[i]) note(doll, Found::Unreadable, name);
        reread.push_back(name);
    }
    // What the set's cels take now, against its limits: each file once, and
    // each line drawing one.
    std::size_t cel_bytes = 0;
    std::size_t line_pixels = 0;
    {
        std::vector<const SetCel*> counted;
        for (const std::shared_ptr<const SetCel>& cel : doll.cels) {
            if (!cel) continue;
            line_pixels += cel->image.pixels.size();
            // Lines of one file hold the same cel object, so its address tells whether it was
            // counted already.
            if (std::find(counted.begin(), counted.end(), cel.get()) != counted.end()) continue;
            counted.push_back(cel.get());
            cel_bytes += cel->image.pixels.size();
        }
    }
    std::map<std::string, bool> looked_at;  // each file once, however many lines name it
    for (std::size_t i = 0; i < doll.cnf.cels.size(); ++i) {
        const std::string& name = doll.cnf.cels[i].file;
        const std::string key = upper_case(name);
        if (looked_at.contains(key) || !plain_file_name(name)) continue;
        looked_at[key] = true;
        const std::optional<std::string> path = find_existing_file(directory, name);
        const std::optional<FileStamp> stamp = path ? file_stamp(*path) : std::nullopt;
        // The first line's path and stamp speak for all lines of the file, as loading gave them
        // the same. A file that is gone keeps its last cel.
        if (!path || (*path == doll.cel_paths[i] && stamp == doll.cel_stamps[i])) continue;
        std::vector<std::uint8_t> file;
        std::string cel_path;
        std::optional<FileStamp> read_stamp;
        std::shared_ptr<const SetCel> cel;
        // The old cel's share is given back before the new one is counted.
        std::vector<std::size_t> lines;
        // Its size is taken while it is held: the last line's reset frees it.
        std::optional<std::size_t> old_bytes;
        // Can start at i: an earlier line with this key would have put it into looked_at already.
        for (std::size_t j = i; j < doll.cnf.cels.size(); ++j) {
            if (upper_case(doll.cnf.cels[j].file) != key) continue;
            lines.push_back(j);
            if (const std::shared_ptr<const SetCel>& held = doll.cels[j]) {
                old_bytes = held->image.pixels.size();
                line_pixels -= held->image.pixels.size();
                doll.cels[j].reset();
            }
        }
        // Mirrors the way it was counted: three lines holding a cel of 10000 pixels gave 30000
        // back to line_pixels above, and give 10000 back here.
        if (old_bytes) cel_bytes -= *old_bytes;
        // Stands for a failed read as well as for bytes that are no cel; only a decoded cel
        // changes it.
        Found found = Found::Unreadable;
        if (read_named_file(directory, name, kCelReadLimit, file, &cel_path, &read_stamp) ==
            Found::Read) {
            if (std::optional<SetCel> decoded = read_set_cel(file)) {
                if (cel_bytes + decoded->image.pixels.size() > doll.limits.cel_bytes) {
                    found = Found::OverLimit;
                } else {
                    found = Found::Read;
                    cel_bytes += decoded->image.pixels.size();
                    cel = std::make_shared<const SetCel>(std::move(*decoded));
                }
            }
        }
        for (std::vector<std::string>* list : {&doll.missing, &doll.unreadable, &doll.over_limit})
            std::erase(*list, name);
        note(doll, found, name);
        // Every line of the file takes the new path and stamp, even when no cel came of it, so the
        // same bytes are not tried again at each return to the viewer.
        for (const std::size_t j : lines) {
            doll.cel_paths[j] = cel_path;
            doll.cel_stamps[j] = read_stamp;
            if (!cel) continue;
            // The bound is tested line by line, so some lines of a file may get the new cel while
            // others go without it.
            if (line_pixels + cel->image.pixels.size() > doll.limits.line_pixels) {
                note(doll, Found::OverLimit, name);
                continue;
            }
            line_pixels += cel->image.pixels.size();
            doll.cels[j] = cel;
        }
        reread.push_back(name);
    }
    return reread;
}

// The first hit is the topmost cel, because render_set draws the lines in the opposite order.
std::optional<std::size_t> cel_line_at(const DollSet& doll, int set, int x, int y) {
    for (std::size_t i = 0; i < doll.cnf.cels.size(); ++i) {
        const CnfCel& line = doll.cnf.cels[i];
        if (!doll.cels[i] || !shown_in(doll, line, set)) continue;
        const SetCel& cel = *doll.cels[i];
        const CnfPosition at = *doll.sets[set].position(line.object);
        // The point in the cel's own pixels: with the object at 100 and an offset of 10, a field x
        // of 115 is column 5.
        const int cx = x - at.x - cel.x_offset;
        const int cy = y - at.y - cel.y_offset;
        if (cx < 0 || cy < 0 || cx >= cel.image.width || cy >= cel.image.height) continue;
        // Colour 0 is a hole, so the search goes on to the cels beneath.
        if (cel.image.at(cx, cy) != 0) return i;
    }
    return std::nullopt;
}

std::optional<int> object_at(const DollSet& doll, int set, int x, int y) {
    const std::optional<std::size_t> line = cel_line_at(doll, set, x, y);
    if (!line) return std::nullopt;
    return doll.cnf.cels[*line].object;
}

// A fix of 2 takes two clicks that give false, and the third gives true. A number that is no
// object of the set gives false and changes nothing.
bool click_object(DollSet& doll, int object) {
    if (object < 0 || object >= static_cast<int>(doll.fix.size())) return false;
    if (doll.fix[object] > 0) {
        --doll.fix[object];
        return false;
    }
    return true;
}

void move_object(DollSet& doll, int set, int object, int dx, int dy) {
    std::vector<std::optional<CnfPosition>>& positions = doll.sets[set].positions;
    if (object < 0 || object >= static_cast<int>(positions.size())) return;
    const CnfPosition from = positions[object].value_or(CnfPosition{});
    // The box of the object's cels in this set: the move may not take it
    // further past an edge of the field than it already is, so that nothing
    // is dragged away where it could not be picked up again.
    bool any = false;
    // These mean nothing until `any` is true: the first cel sets the box outright, so the starting
    // zeros do not stretch it to the field's corner.
    int left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < doll.cnf.cels.size(); ++i) {
        const CnfCel& line = doll.cnf.cels[i];
        if (line.object != object || !doll.cels[i] || !shown_in(doll, line, set)) continue;
        const SetCel& cel = *doll.cels[i];
        const int x0 = from.x + cel.x_offset;
        const int y0 = from.y + cel.y_offset;
        left = any ? std::min(left, x0) : x0;
        top = any ? std::min(top, y0) : y0;
        right = any ? std::max(right, x0 + cel.image.width) : x0 + cel.image.width;
        bottom = any ? std::max(bottom, y0 + cel.image.height) : y0 + cel.image.height;
        any = true;
    }
    if (any) {
        // In a field 640 wide, a box from 10 to 110 may move by -10 to 530. One already at -20
        // gets 0 as its lower bound: it can come back but go no further out. Zero lies within both
        // ranges, so the lower bound never exceeds the upper, as std::clamp needs.
        dx = std::clamp(dx, std::min(0, -left), std::max(0, doll.cnf.width - right));
        dy = std::clamp(dy, std::min(0, -top), std::max(0, doll.cnf.height - bottom));
    }
    // Within what the CNF reader takes back, so that a saved set reads as saved.
    constexpr int kLimit = 99999;
    const CnfPosition to{std::clamp(from.x + dx, -kLimit, kLimit),
                         std::clamp(from.y + dy, -kLimit, kLimit)};
    // An object at the origin for want of a place (`*`) keeps its `*` until it moves.
    if (to != from || positions[object]) positions[object] = to;
}

// Looks through every set, not only the one shown, and compares places rather than moves: an
// object dragged away and back to its stored place counts as unmoved.
bool positions_moved(const DollSet& doll) {
    for (int s = 0; s < kCnfSets; ++s) {
        const CnfSet& now = doll.sets[s];
        const CnfSet& saved = doll.cnf.sets[s];
        // Lists of different length count as moved, which also keeps the index below valid for
        // both.
        if (now.positions.size() != saved.positions.size()) return true;
        for (std::size_t i = 0; i < now.positions.size(); ++i)
            if (now.position(static_cast<int>(i)) != saved.position(static_cast<int>(i)))
                return true;
    }
    return false;
}

// Uses the same palette file and group as the background of render_set, but the CNF's border entry
// instead of entry 0; black when that file could not be used.
std::uint32_t border_color(const DollSet& doll, int set) {
    if (doll.palettes.empty() || !doll.palettes[0]) return 0;
    return doll.palettes[0]->color(doll.sets[set].palette_group, doll.cnf.border);
}

}  // namespace pela
