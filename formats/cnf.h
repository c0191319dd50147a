// The KiSS configuration file (.CNF) of a doll set: a text file whose lines
// say how big the play field is, which palette files and cels the set has,
// which object each cel belongs to and where every object stands in each of
// the ten sets. Read leniently, as doll makers wrote them by hand: a line
// that cannot be read is noted with its number and skipped. Pure: no files.
//
// Positions are field pixels, (0, 0) the field's top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pela {

inline constexpr int kCnfSets = 10;
inline constexpr int kCnfMaxObjects = 1024;  // object numbers 0..1023
inline constexpr int kCnfMaxCels = 4096;
inline constexpr int kCnfMaxPaletteFiles = 16;
inline constexpr int kCnfMaxFieldSide = 2048;
inline constexpr int kCnfDefaultWidth = 448;  // the play field when the file gives none
inline constexpr int kCnfDefaultHeight = 320;
inline constexpr std::size_t kCnfMaxBytes = 1 << 20;  // more than any set's CNF needs

struct CnfPosition {
    int x = 0;
    int y = 0;

    bool operator==(const CnfPosition&) const = default;
};

// One `#` line: a cel and the object it belongs to.
struct CnfCel {
    int object = 0;              // 0..kCnfMaxObjects - 1; cels of one object move together
    int fix = 0;                 // > 0: the object is fixed; each click lowers it by one
    std::string file;            // the cel's file name as written (8.3, any case)
    int palette_file = 0;        // index into Cnf::palette_files
    std::uint16_t sets = 0x3FF;  // bit s: the cel appears in set s (all ten without a `:`,
                                 // none after a `:` with no set number)
    int line = 0;                // 1-based line number in the file
};

// One `$` line with its continuation lines: a set.
struct CnfSet {
    bool given = false;
    int palette_group = 0;  // 0..9
    // By object number. An entry without a value is a `*`: the object has no
    // place of its own and stands at the origin, as public viewers draw it.
    // An object beyond the list is not shown.
    std::vector<std::optional<CnfPosition>> positions;
    // Byte ranges [begin, end) of the set's lines in the text, line ends excluded,
    // so that the set can be written back without touching any other line.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::string trailing_comment;  // a `;` comment on the set's first line, kept on rewrite

    // Where the object stands in this set; nothing when the list ends before it.
    std::optional<CnfPosition> position(int object) const {
        if (object < 0 || object >= static_cast<int>(positions.size())) return std::nullopt;
        return positions[object].value_or(CnfPosition{});
    }
};

struct CnfProblem {
    int line = 0;      // 1-based
    std::string what;  // short, for the viewer's message line
};

struct Cnf {
    int width = kCnfDefaultWidth;
    int height = kCnfDefaultHeight;
    int border = 0;  // palette entry of palette file 0 drawn around the field
    std::vector<std::string> palette_files;
    std::vector<CnfCel> cels;  // in file order: the first is drawn on top
    std::array<CnfSet, kCnfSets> sets{};
    int object_count = 0;  // highest object number of any cel, plus one
    std::vector<CnfProblem> problems;
    std::string line_end = "\r\n";  // what the file's lines end with, for a rewrite
};

// Reads the text of a CNF file. Never fails: what cannot be read is in `problems`.
[[nodiscard]] Cnf read_cnf(std::string_view text);

// The text with the set lines of `sets` in place of those of `cnf` (read from
// `text`): a set whose positions and group are unchanged keeps its lines byte
// for byte, every other line is kept byte for byte. A set the file did not
// have is not added.
std::string rewrite_cnf_sets(std::string_view text, const Cnf& cnf,
                             const std::array<CnfSet, kCnfSets>& sets);

}  // namespace pela
