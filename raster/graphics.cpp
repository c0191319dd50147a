/*
 * Keeps the screen's state in the shared machine object: the graphics mode, visibility, the access
 * and display pages and the palette. The setters for visibility, pages and palette check their
 * arguments before writing, so a refused call returns 0 and changes nothing, while an accepted one
 * raises change_count. Start-up colours and palette groups both go through set_palette_entry and
 * its range check.
 */
#include "raster/graphics.h"

#include "platform/text_output.h"
#include "platform/virtual_machine.h"

namespace pela {

namespace {

// The palette the screen shows from graphics_init until start-up loads its own.
constexpr PaletteLevels kStartupPalette[16] = {
    {0, 0, 0},   {0, 0, 15},   {15, 0, 0}, {15, 0, 15},  {0, 15, 0}, {0, 15, 15},
    {15, 15, 0}, {15, 15, 15}, {8, 8, 8},  {0, 0, 8},    {8, 0, 0},  {8, 0, 8},
    {0, 8, 0},   {0, 8, 8},    {8, 8, 0},  {12, 12, 12},
};

}  // namespace

std::int16_t graphics_init() {
    if (!machine.has_graphics) return 0;
    machine.graphics_mode = true;
    machine.graphics_shown = true;
    // This call and the palette loop raise change_count, so the two flags set above need no count
    // of their own.
    select_pages(0, 0);
    for (int i = 0; i < 16; ++i)
        set_palette_entry(static_cast<std::int16_t>(i), kStartupPalette[i].r, kStartupPalette[i].g,
                          kStartupPalette[i].b);
    return 1;
}

void graphics_shutdown() {
    machine.graphics_mode = false;
    ++machine.change_count;
}

std::int16_t show_graphics(std::int16_t on) {
    if (on != 0 && on != 1) return 0;
    machine.graphics_shown = on == 1;
    ++machine.change_count;
    return 1;
}

std::int16_t select_pages(std::int16_t access_page, std::int16_t display_page) {
    if (access_page < 0 || access_page > 1 || display_page < 0 || display_page > 1) return 0;
    machine.access_page = access_page;
    machine.display_page = display_page;
    ++machine.change_count;
    return 1;
}

std::int16_t set_palette_entry(std::int16_t index, std::int16_t r, std::int16_t g, std::int16_t b) {
    auto level = [](std::int16_t v) { return v >= 0 && v <= 15; };
    if (!level(index) || !level(r) || !level(g) || !level(b)) return 0;
    machine.palette[index] = PaletteLevels{
        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    ++machine.change_count;
    return 1;
}

std::int16_t load_palette_entry(const PaletteGroup& group, int color) {
    // Tested before the group's arrays are indexed; the levels are left for set_palette_entry to
    // check.
    if (color < 0 || color > 15) return 0;
    return set_palette_entry(static_cast<std::int16_t>(color), group.r[color], group.g[color],
                             group.b[color]);
}

void load_palette_group(const PaletteGroup& group) {
    // An entry with a level outside 0..15 is refused and keeps its old colour, while the others
    // still load.
    for (int c = 0; c < 16; ++c) load_palette_entry(group, c);
}

void clear_planes() {
    for (int p = 0; p < kPlaneCount; ++p) machine.plane(p).fill(0);
}

std::int16_t clear_screen(std::int16_t target) {
    if (target < ClearText || target > ClearBoth) return 0;
    // The target is a set of bits: 3 holds both, so both branches run.
    if (target & ClearGraphics) clear_planes();
    if (target & ClearText) {
        // The ANSI sequence that erases the text display, sent byte by byte.
        for (char c : std::string_view("\x1b[2J")) put_char(static_cast<std::uint8_t>(c));
    }
    return 1;
}

}  // namespace pela
