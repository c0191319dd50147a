/*
 * Draws lines, boxes and circles on the access page by separating the path from the pen. The
 * visit_ templates produce the points of a shape, and a lambda hands each point to put_pixel,
 * which respects protected colours, or to xor_pixel, which does not. The public functions check
 * their arguments first and return 0 without drawing when they refuse. fill_box_bytes stands
 * apart: it writes whole bytes and skips the protect test.
 */
#include "raster/primitives.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/virtual_machine.h"
#include "state/protect_flags.h"

namespace pela {

namespace {

bool valid_color(int color) {
    return color >= 0 && color <= 15;
}
bool valid_plane(int plane) {
    return plane >= 0 && plane <= 3;
}
bool corners_on_screen(int x1, int y1, int x2, int y2) {
    return on_screen(x1, y1) && on_screen(x2, y2);
}

// The points of a line, in the order the drawing visits them: always along
// the increasing major coordinate, so both directions give the same pixels.
template <typename Visit>
void visit_line(int x1, int y1, int x2, int y2, Visit&& visit) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    // Direction of the minor coordinate as the major one rises. It is 1 only when both coordinates
    // grow together; the branches below correct it when the ends are swapped. A level or upright
    // line also gets -1, but its error term never goes negative, so the step is not used.
    int step = (x2 > x1 && y2 > y1) ? 1 : -1;
    if (dy < dx) {
        int start_row = y1;
        if (x2 < x1) {
            std::swap(x1, x2);
            if (y2 < y1) step = 1;
            // The walk now begins at the second end, so it needs that end's row; y1 and y2
            // themselves are not swapped.
            start_row = y2;
        }
        // Starting at half of dx centres the steps. From (0,0) to (4,2), err starts at 2 and goes
        // 0, then -2, which becomes 2 with a step, so columns 0 to 4 get rows 0, 0, 1, 1, 2.
        int err = dx / 2;
        int y = start_row;
        for (int x = x1; x <= x2; ++x) {
            visit(x, y);
            err -= dy;
            if (err < 0) {
                err += dx;
                y += step;
            }
        }
    } else {
        // The same walk with the axes exchanged. Exact diagonals and single points come here too;
        // a point has dy 0 and is visited once.
        int start_col = x1;
        if (y2 < y1) {
            std::swap(y1, y2);
            if (x2 < x1) step = 1;
            start_col = x2;
        }
        int err = dy / 2;
        int x = start_col;
        for (int y = y1; y <= y2; ++y) {
            visit(x, y);
            err -= dx;
            if (err < 0) {
                err += dy;
                x += step;
            }
        }
    }
}

template <typename Visit>
void visit_box(int x1, int y1, int x2, int y2, Visit&& visit) {
    // A box without width or height is one line. Walking its sides would visit the same pixels
    // twice, and an xor would cancel itself.
    if (x1 == x2 || y1 == y2) {
        visit_line(x1, y1, x2, y2, visit);
        return;
    }
    visit_line(x1, y1, x2, y1, visit);
    visit_line(x2, y1, x2, y2, visit);
    visit_line(x2, y2, x1, y2, visit);
    visit_line(x1, y2, x1, y1, visit);
}

// Eight-way midpoint circle; off-screen points are the visitor's business.
template <typename Visit>
void visit_circle(int cx, int cy, int r, Visit&& visit) {
    // One eighth of the circle is walked and mirrored. For r = 5 the pairs (x, i) are (5,0),
    // (5,1), (5,2), (4,3): f runs 5, 4, 1, then -4, which moves x in to 4 and sets f to 4. Where
    // mirrored points coincide, as at i = 0, the visitor gets the same pixel more than once.
    int i = 0, x = r, f = r;
    while (i <= x) {
        visit(cx + x, cy + i);
        visit(cx + x, cy - i);
        visit(cx - x, cy + i);
        visit(cx - x, cy - i);
        visit(cx + i, cy + x);
        visit(cx + i, cy - x);
        visit(cx - i, cy + x);
        visit(cx - i, cy - x);
        f -= 2 * i + 1;
        if (f < 0) {
            --x;
            f += 2 * x;
        }
        ++i;
    }
}

}  // namespace

ColorIndex get_pixel(std::int16_t x, std::int16_t y) {
    // Off-screen reads give 0, which is also a valid colour, so callers that must tell them apart
    // test on_screen first.
    if (!on_screen(x, y)) return 0;
    const int offset = pixel_offset(x, y);
    const std::uint8_t mask = pixel_mask(x);
    ColorIndex color = 0;
    for (int p = 0; p < kPlaneCount; ++p)
        if (machine.plane_read(p)[offset] & mask) color |= static_cast<ColorIndex>(1 << p);
    return color;
}

std::int16_t put_pixel(std::int16_t x, std::int16_t y, std::int16_t color) {
    if (!on_screen(x, y)) return 0;
    // One look at the page for the protect test and the write: this is the
    // inner step of every shape, so it reads the planes directly instead of
    // going through get_pixel.
    auto& planes = machine.pages[machine.access_page].planes;
    const int offset = pixel_offset(x, y);
    const std::uint8_t mask = pixel_mask(x);
    int present = 0;
    for (int p = 0; p < kPlaneCount; ++p)
        if (planes[p][offset] & mask) present |= 1 << p;
    // Protection goes by the colour already on the page, not by the one being drawn.
    if (protect_flags()[present] == 1) return 0;
    // A pixel that keeps its colour is no change to show (a stroke held
    // still puts the same pixel on every pass).
    if (present == (color & 0x0F)) return 1;
    ++machine.change_count;
    for (int p = 0; p < kPlaneCount; ++p) {
        // Only the low four bits of the colour are used, one per plane; the mask leaves the other
        // seven pixels of the byte alone.
        std::uint8_t& byte = planes[p][offset];
        if (color & (1 << p))
            byte |= mask;
        else
            byte &= static_cast<std::uint8_t>(~mask);
    }
    return 1;
}

std::int16_t fill_box_bytes(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t color) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_color(color)) return 0;
    // The loops below only count upwards, so the corners are put in order first.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Bytes that keep their value are no change to show (zoom repaints its
    // protect markers on every pass).
    bool changed = false;
    // Columns are rounded out to whole bytes: x from 3 to 9 covers bytes 0 and 1, so pixels 0 to
    // 15 are painted.
    for (int p = 0; p < kPlaneCount; ++p) {
        const std::uint8_t value = (color & (1 << p)) ? 0xFF : 0x00;
        Plane& plane = machine.pages[machine.access_page].planes[p];
        for (int y = y1; y <= y2; ++y)
            for (int column = x1 / 8; column <= x2 / 8; ++column) {
                std::uint8_t& byte = plane[y * 80 + column];
                changed |= byte != value;
                byte = value;
            }
    }
    // Counted once for the whole box, however many bytes changed.
    if (changed) ++machine.change_count;
    return 1;
}

std::int16_t draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::int16_t color) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_color(color)) return 0;
    visit_line(x1, y1, x2, y2, [color](int x, int y) {
        put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), color);
    });
    // Protected pixels are skipped silently; 1 means that the arguments were accepted.
    return 1;
}

std::int16_t draw_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t color) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_color(color)) return 0;
    visit_box(x1, y1, x2, y2, [color](int x, int y) {
        put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), color);
    });
    return 1;
}

std::int16_t fill_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t color) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_color(color)) return 0;
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Only the rows need sorting, since visit_line takes the columns in either order.
    for (int y = top; y <= bottom; ++y)
        draw_line(x1, static_cast<std::int16_t>(y), x2, static_cast<std::int16_t>(y), color);
    return 1;
}

std::int16_t draw_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, std::int16_t color) {
    if (!on_screen(cx, cy) || !valid_color(color) || r < 1) return 0;
    visit_circle(cx, cy, r, [color](int x, int y) {
        // Only the centre has to be on screen, so the circle is clipped point by point, before the
        // coordinates are narrowed.
        if (on_screen(x, y))
            put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), color);
    });
    return 1;
}

std::int16_t xor_pixel(std::int16_t x, std::int16_t y, PlaneBit plane) {
    if (!on_screen(x, y) || !valid_plane(plane)) return 0;
    ++machine.change_count;
    // Flipping one plane's bit is its own inverse: on plane 3, colour 5 becomes 13, and a second
    // call brings back 5.
    machine.pages[machine.access_page].planes[plane][pixel_offset(x, y)] ^= pixel_mask(x);
    return 1;
}

std::int16_t xor_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      PlaneBit plane) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_plane(plane)) return 0;
    // Each pixel is visited once, so repeating the call, even with the ends exchanged, restores
    // the page.
    visit_line(x1, y1, x2, y2, [plane](int x, int y) {
        xor_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), plane);
    });
    return 1;
}

std::int16_t xor_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     PlaneBit plane) {
    if (!corners_on_screen(x1, y1, x2, y2) || !valid_plane(plane)) return 0;
    visit_box(x1, y1, x2, y2, [plane](int x, int y) {
        xor_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), plane);
    });
    return 1;
}

std::int16_t xor_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, PlaneBit plane) {
    if (!on_screen(cx, cy) || !valid_plane(plane) || r < 1) return 0;
    visit_circle(cx, cy, r, [plane](int x, int y) {
        if (on_screen(x, y))
            xor_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), plane);
    });
    return 1;
}

}  // namespace pela
