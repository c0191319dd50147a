/*
 * Defines the start-up colours, one row a component, so a colour reads down its column: colour 1
 * is 0, 0, 15.
 */
#include "formats/palette_group.h"

namespace pela {

const PaletteGroup default_palette = {
    // colour:   0  1   2   3  4   5   6   7  8  9  10  11 12  13  14  15
    /* r */ {{0, 0, 15, 15, 0, 0, 15, 10, 7, 0, 10, 10, 0, 0, 10, 15}},
    /* g */ {{0, 0, 0, 0, 15, 15, 15, 10, 7, 0, 0, 0, 10, 10, 10, 15}},
    /* b */ {{0, 15, 0, 15, 0, 15, 0, 10, 7, 10, 0, 10, 0, 10, 0, 15}},
};

}  // namespace pela
