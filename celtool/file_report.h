// What a file of a doll set is and what is wrong with it: the format, size,
// offsets and colours of a cel, the groups of a palette, and the problems
// that strict KiSS viewers refuse or that make the program refuse the file.
// Pure: the file's name (for its extension) and bytes in, text out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pela {

enum class KissFileKind { Unknown, KissCel, OldCel, KissPalette, OldPalette, Png };

struct FileReport {
    KissFileKind kind = KissFileKind::Unknown;
    std::string summary;                // one line: format, size, offsets, colours
    std::vector<std::string> problems;  // one line each, none for a clean file
    std::string verdict;                // whether the program's loader takes it, and why not
    bool refused = false;               // no part of the program takes the file
};

FileReport describe_kiss_file(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace pela
