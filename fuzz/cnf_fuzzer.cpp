// Feeds arbitrary text to the CNF reader; writing the sets back unchanged
// must give the text back, and moved positions must read back as written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/cnf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Cnf cnf = read_cnf(text);
    if (cnf.width < 1 || cnf.width > kCnfMaxFieldSide || cnf.height < 1 ||
        cnf.height > kCnfMaxFieldSide || cnf.cels.size() > kCnfMaxCels ||
        cnf.palette_files.size() > kCnfMaxPaletteFiles || cnf.object_count > kCnfMaxObjects)
        __builtin_trap();
    for (const CnfCel& cel : cnf.cels)
        if (cel.object < 0 || cel.object >= cnf.object_count || cel.palette_file < 0 ||
            cel.palette_file >= kCnfMaxPaletteFiles)
            __builtin_trap();

    if (rewrite_cnf_sets(text, cnf, cnf.sets) != text) __builtin_trap();

    // Every position one step towards the origin, so that it stays readable.
    std::array<CnfSet, kCnfSets> moved = cnf.sets;
    for (CnfSet& set : moved)
        for (auto& position : set.positions)
            if (position) {
                position->x += position->x > 0 ? -1 : 1;
                position->y += position->y > 0 ? -1 : 1;
            }
    const Cnf again = read_cnf(rewrite_cnf_sets(text, cnf, moved));
    for (int s = 0; s < kCnfSets; ++s)
        if (cnf.sets[s].given && again.sets[s].positions != moved[s].positions) __builtin_trap();
    return 0;
}
