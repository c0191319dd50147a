// A cel of a doll set open in the painter: the viewer puts it into the
// picture where it sits on the screen, with its palette file's colours, and
// remembers where it came from, so that a window key saves it back into its
// file (the same rectangle, name and offsets) and another goes back to the
// set. x, y are screen pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/kcf_format.h"
#include "state/editor_state.h"
#include "viewer/doll_set.h"

namespace pela {

struct DollCel {
    std::string cnf_path;         // the set's CNF, as the viewer read it
    std::string config_cnf_path;  // the program's own CNF (settings) when it was opened
    int set = 0;
    std::string cel_path;      // the cel file on disk
    std::string cel_name;      // its name, upper case, as cel_name holds it
    std::string palette_path;  // its palette file on disk, "" when it has none
    std::string palette_name;
    PaletteGroups palettes{};  // the palette file's colours as last read or saved
    int left = 0, top = 0, width = 0, height = 0;  // its rectangle on the screen
    LoadedCel loaded;                              // editor.loaded_cel as it was opened
};

// The cel of the doll open in the painter; nothing when none is, or when a
// cel loaded since (CEL LOAD) took its place.
const DollCel* open_doll_cel();

// The open cel as a mark of the undo history's steps (0 for none), and the
// open cel following a step moved onto: a step before the one into the
// painter has none open, the title back to plain; the step into it, or one
// painted after it, has that cel open again.
std::uint32_t doll_cel_mark();
void follow_doll_cel_mark(std::uint32_t mark);

// Puts cel line `line` of set `set` into the painter with its top-left corner
// at (left, top): the picture becomes that cel alone on colour 0, the ten
// palette groups the colours of its palette file (a group the file lacks as
// its group 0, as the viewer draws it), the palette group the set's; the
// drawing colour stays. Gives "" when done, else the reason it was refused
// (the picture and the palettes then as they were).
std::string paint_doll_cel(const DollSet& doll, std::size_t line, int set, int left, int top);

// What the window's title says while a cel of the doll is open: its file
// name and set.
std::string doll_cel_title(const DollCel& cel);

// Saves the open cel back: the overwrite question of CEL SAVE, then its file
// written by the safe save with its offsets kept; when the palette file's
// colours were changed, asks whether to save it too. On the text plane over
// the picture, as CEL SAVE; when no cel of a doll is open, says so there.
void save_doll_cel();

}  // namespace pela
