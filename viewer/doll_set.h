// A doll set in memory: its CNF, the cels and palette files it names, and
// where the user has moved the objects. The viewer draws and changes this;
// only an explicit save writes the positions back to the CNF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/cnf.h"
#include "viewer/set_files.h"

namespace pela {

struct DollSet {
    std::string cnf_path;  // the file read, for the save
    std::string cnf_text;  // its bytes, so that a save keeps every other line
    Cnf cnf;
    std::vector<std::optional<SetPalette>> palettes;  // by palette file number
    std::vector<std::optional<SetCel>> cels;          // by cel line, as cnf.cels
    std::array<CnfSet, kCnfSets> sets{};              // positions now (moved by the user)
    std::vector<int> fix;                             // by object: clicks left before it moves
    std::vector<std::string> missing;                 // cel and palette files the directory lacks
    std::vector<std::string> unreadable;  // present, but no cel or palette file the viewer knows
};

// Reads the CNF and, from its directory, every cel and palette file it names
// (names found ignoring case; a name with a directory part is not followed).
// Nothing when the CNF itself cannot be read, or is larger than kCnfMaxBytes.
std::optional<DollSet> load_doll_set(const std::string& cnf_path);

// A set built from a CNF text and files already in memory (tests, benchmarks).
DollSet make_doll_set(std::string cnf_text, std::vector<std::optional<SetPalette>> palettes,
                      std::vector<std::optional<SetCel>> cels);

// The set's CNF text with the current positions in its set lines.
std::string doll_set_cnf_with_positions(const DollSet& doll);

// Draws set `set` into `field` (cnf.width x cnf.height pixels, rows from the
// top, 0x00RRGGBB): the background, then the cels from the last listed to the
// first, each at its object's position plus its own offsets, colour 0
// transparent, in the set's palette group of its palette file.
void render_set(const DollSet& doll, int set, std::uint32_t* field);

// The object whose visible pixel lies at field point (x, y) in set `set`,
// the topmost one; nothing over the background.
std::optional<int> object_at(const DollSet& doll, int set, int x, int y);

// What a click on `object` does to it: a fixed object loses one of its fix
// and stays; true when it may move now.
bool click_object(DollSet& doll, int object);

// Moves every cel of `object` by (dx, dy) in set `set`, no further past an
// edge of the field than it already stands.
void move_object(DollSet& doll, int set, int object, int dx, int dy);

// The colour around the field: entry `border` of palette file 0 in the set's group.
std::uint32_t border_color(const DollSet& doll, int set);

}  // namespace pela
