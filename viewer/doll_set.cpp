#include "viewer/doll_set.h"

#include <algorithm>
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
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

enum class Found { Read, Missing, Unreadable };

template <typename T, typename Reader>
Found load_file(const std::string& directory, const std::string& name, std::size_t limit,
                Reader read, std::optional<T>& out) {
    if (!plain_file_name(name)) return Found::Missing;
    const std::optional<std::string> path = find_existing_file(directory, name);
    if (!path) return Found::Missing;
    const auto bytes = read_regular_file(*path, limit);
    if (!bytes) return Found::Unreadable;
    out = read(*bytes);
    return out ? Found::Read : Found::Unreadable;
}

void note(DollSet& doll, Found found, const std::string& name) {
    std::vector<std::string>& list = found == Found::Missing ? doll.missing : doll.unreadable;
    if (found != Found::Read && std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

bool shown_in(const DollSet& doll, const CnfCel& cel, int set) {
    return (cel.sets >> set & 1) != 0 && doll.sets[set].position(cel.object).has_value();
}

}  // namespace

DollSet make_doll_set(std::string cnf_text, std::vector<std::optional<SetPalette>> palettes,
                      std::vector<std::optional<SetCel>> cels) {
    DollSet doll;
    doll.cnf_text = std::move(cnf_text);
    doll.cnf = read_cnf(doll.cnf_text);
    doll.palettes = std::move(palettes);
    doll.palettes.resize(doll.cnf.palette_files.size());
    doll.cels = std::move(cels);
    doll.cels.resize(doll.cnf.cels.size());
    doll.sets = doll.cnf.sets;
    doll.fix.assign(static_cast<std::size_t>(doll.cnf.object_count), 0);
    for (const CnfCel& cel : doll.cnf.cels)
        doll.fix[cel.object] = std::max(doll.fix[cel.object], cel.fix);
    return doll;
}

std::optional<DollSet> load_doll_set(const std::string& cnf_path) {
    // A CNF beyond the limit would be cut short, and a save would lose its end.
    const auto bytes = read_regular_file(cnf_path, kCnfMaxBytes + 1);
    if (!bytes || bytes->size() > kCnfMaxBytes) return std::nullopt;
    const std::string directory = split_path(cnf_path).first;
    const Cnf cnf =
        read_cnf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));

    std::vector<std::optional<SetPalette>> palettes(cnf.palette_files.size());
    std::vector<Found> palette_found;
    for (std::size_t i = 0; i < palettes.size(); ++i)
        palette_found.push_back(load_file(directory, cnf.palette_files[i], kPaletteReadLimit,
                                          read_set_palette, palettes[i]));

    // A cel file listed on several lines is read once.
    std::map<std::string, std::pair<Found, std::optional<SetCel>>> read_cels;
    std::vector<std::optional<SetCel>> cels(cnf.cels.size());
    std::vector<Found> cel_found(cnf.cels.size());
    for (std::size_t i = 0; i < cels.size(); ++i) {
        std::string key = cnf.cels[i].file;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        auto it = read_cels.find(key);
        if (it == read_cels.end()) {
            std::optional<SetCel> cel;
            const Found found =
                load_file(directory, cnf.cels[i].file, kCelReadLimit, read_set_cel, cel);
            it = read_cels.emplace(key, std::make_pair(found, std::move(cel))).first;
        }
        cel_found[i] = it->second.first;
        cels[i] = it->second.second;
    }

    DollSet doll = make_doll_set(std::string(bytes->begin(), bytes->end()), std::move(palettes),
                                 std::move(cels));
    doll.cnf_path = cnf_path;
    for (std::size_t i = 0; i < palette_found.size(); ++i)
        note(doll, palette_found[i], doll.cnf.palette_files[i]);
    for (std::size_t i = 0; i < cel_found.size(); ++i)
        note(doll, cel_found[i], doll.cnf.cels[i].file);
    return doll;
}

std::string doll_set_cnf_with_positions(const DollSet& doll) {
    return rewrite_cnf_sets(doll.cnf_text, doll.cnf, doll.sets);
}

void render_set(const DollSet& doll, int set, std::uint32_t* field) {
    const int width = doll.cnf.width;
    const int height = doll.cnf.height;
    const int group = doll.sets[set].palette_group;
    const SetPalette* first =
        !doll.palettes.empty() && doll.palettes[0] ? &*doll.palettes[0] : nullptr;
    std::fill_n(field, static_cast<std::size_t>(width) * height,
                first ? first->color(group, 0) : 0u);

    std::array<std::uint32_t, kSetPaletteMaxColors> colors{};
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

        const SetPalette* palette = line.palette_file < static_cast<int>(doll.palettes.size()) &&
                                            doll.palettes[line.palette_file]
                                        ? &*doll.palettes[line.palette_file]
                                        : first;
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

std::optional<int> object_at(const DollSet& doll, int set, int x, int y) {
    for (std::size_t i = 0; i < doll.cnf.cels.size(); ++i) {
        const CnfCel& line = doll.cnf.cels[i];
        if (!doll.cels[i] || !shown_in(doll, line, set)) continue;
        const SetCel& cel = *doll.cels[i];
        const CnfPosition at = *doll.sets[set].position(line.object);
        const int cx = x - at.x - cel.x_offset;
        const int cy = y - at.y - cel.y_offset;
        if (cx < 0 || cy < 0 || cx >= cel.image.width || cy >= cel.image.height) continue;
        if (cel.image.at(cx, cy) != 0) return line.object;
    }
    return std::nullopt;
}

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
    if (object < 0 || object >= static_cast<int>(positions.size()) || !positions[object]) return;
    // The box of the object's cels in this set: the move may not take it
    // further past an edge of the field than it already is, so that nothing
    // is dragged away where it could not be picked up again.
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < doll.cnf.cels.size(); ++i) {
        const CnfCel& line = doll.cnf.cels[i];
        if (line.object != object || !doll.cels[i] || !shown_in(doll, line, set)) continue;
        const SetCel& cel = *doll.cels[i];
        const int x0 = positions[object]->x + cel.x_offset;
        const int y0 = positions[object]->y + cel.y_offset;
        left = any ? std::min(left, x0) : x0;
        top = any ? std::min(top, y0) : y0;
        right = any ? std::max(right, x0 + cel.image.width) : x0 + cel.image.width;
        bottom = any ? std::max(bottom, y0 + cel.image.height) : y0 + cel.image.height;
        any = true;
    }
    if (any) {
        dx = std::clamp(dx, std::min(0, -left), std::max(0, doll.cnf.width - right));
        dy = std::clamp(dy, std::min(0, -top), std::max(0, doll.cnf.height - bottom));
    }
    // Within what the CNF reader takes back, so that a saved set reads as saved.
    constexpr int kLimit = 99999;
    positions[object]->x = std::clamp(positions[object]->x + dx, -kLimit, kLimit);
    positions[object]->y = std::clamp(positions[object]->y + dy, -kLimit, kLimit);
}

std::uint32_t border_color(const DollSet& doll, int set) {
    if (doll.palettes.empty() || !doll.palettes[0]) return 0;
    return doll.palettes[0]->color(doll.sets[set].palette_group, doll.cnf.border);
}

}  // namespace pela
