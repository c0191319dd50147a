// A doll set in memory: its CNF, the cels and palette files it names, and
// where the user has moved the objects. The viewer draws and changes this;
// only an explicit save writes the positions back to the CNF.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/cnf.h"
#include "formats/set_files.h"
#include "platform/host_files.h"

namespace pela {

// What one set may take: the decoded pixels of its cel files (each file is
// decoded once, however many lines name it), and the pixels of all its cel
// lines together, which bounds the work of drawing a set. Real sets take a
// few megabytes; files past either bound are not read.
struct DollSetLimits {
    std::size_t cel_bytes = std::size_t{128} << 20;    // decoded pixels of all cel files
    std::size_t line_pixels = std::size_t{256} << 20;  // pixels of all cel lines
};

struct DollSet {
    std::string cnf_path;  // the file read, for the save
    std::string cnf_text;  // its bytes, so that a save keeps every other line
    Cnf cnf;
    std::vector<std::optional<SetPalette>> palettes;  // by palette file number
    // By cel line, as cnf.cels; lines naming one file share its cel.
    std::vector<std::shared_ptr<const SetCel>> cels;
    std::array<CnfSet, kCnfSets> sets{};  // positions now (moved by the user)
    std::vector<int> fix;                 // by object: clicks left before it moves
    std::vector<std::string> missing;     // cel and palette files the directory lacks
    std::vector<std::string> unreadable;  // present, but no cel or palette file the viewer knows
    std::vector<std::string> over_limit;  // cel files left out: the set would take too much
    // What was read from disk, by cel line, so that a file changed since can
    // be read again: its path ("" when missing) and its stamp at that time.
    std::vector<std::string> cel_paths;
    std::vector<std::optional<FileStamp>> cel_stamps;
    std::vector<std::string> palette_paths;  // the same by palette file number
    std::vector<std::optional<FileStamp>> palette_stamps;
    std::optional<FileStamp> cnf_stamp;
    DollSetLimits limits;  // what it was read within; cels read again stay within it
};

// Reads the CNF (found ignoring the case of its name) and, from its
// directory, every cel and palette file it names (names found ignoring case;
// a name with a directory part is not followed), within the bounds above.
// Nothing when the CNF itself cannot be read, or is larger than kCnfMaxBytes.
std::optional<DollSet> load_doll_set(const std::string& cnf_path, DollSetLimits limits = {});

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

// Reads again every cel and palette file of a set read from disk that changed there
// since (or that was missing and now is there): the lines naming it share the
// new cel. Gives the names read again; one that no longer reads is noted
// as unreadable and drawn no more, and one that would take the set beyond
// its limits (the old cel's share given back first) as over the limit.
std::vector<std::string> reread_changed_cels(DollSet& doll);

// The cel line whose visible pixel lies at field point (x, y) in set `set`,
// the topmost one; nothing over the background.
std::optional<std::size_t> cel_line_at(const DollSet& doll, int set, int x, int y);

// The object whose visible pixel lies at field point (x, y) in set `set`,
// the topmost one; nothing over the background.
std::optional<int> object_at(const DollSet& doll, int set, int x, int y);

// What a click on `object` does to it: a fixed object loses one of its fix
// and stays; true when it may move now.
bool click_object(DollSet& doll, int object);

// Moves every cel of `object` by (dx, dy) in set `set`, no further past an
// edge of the field than it already stands.
void move_object(DollSet& doll, int set, int object, int dx, int dy);

// Whether an object stands elsewhere than the CNF (as last read or saved) puts it.
bool positions_moved(const DollSet& doll);

// The colour around the field: entry `border` of palette file 0 in the set's group.
std::uint32_t border_color(const DollSet& doll, int set);

}  // namespace pela
