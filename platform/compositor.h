// Turns the machine's visible state into RGB pixels: graphics page 0 through
// the hardware palette (when the graphics layer is on; the true-colour
// picture instead while that is on), the text plane over it
// (when on), the pointer on top (while the driver shows it). Both backends use
// this one function, so the window and a saved screen show the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/virtual_machine.h"

namespace pela {

inline constexpr int kFramePixels = kScreenWidth * kScreenHeight;

// out: 640 x 400 pixels, rows from the top, each 0x00RRGGBB.
// blink_on: whether blinking text is in its visible half-period.
// draw_pointer: false leaves the pointer out even while the driver shows it
// (the window, while the host's cursor is over its border).
void compose_frame(const VirtualMachine& vm, std::uint32_t* out, bool blink_on = true,
                   bool draw_pointer = true);

// Rows first_row..end_row - 1 of the same frame alone, pixel for pixel what
// compose_frame gives there; the rest of `out` is left as it is. Given
// columns first_column..end_column - 1, at least those (the composing goes
// by 128 pixels, or the whole width). pointer_shown: whether the frame has
// the pointer at its place, whatever the driver shows this moment (the
// window decides it with PointerSeen).
void compose_frame_rows(const VirtualMachine& vm, std::uint32_t* out, int first_row, int end_row,
                        bool blink_on = true, bool pointer_shown = true, int first_column = 0,
                        int end_column = kScreenWidth);

// The graphics layer alone (the display page through the palette), by the
// fastest method the processor offers or by the plain one that every
// processor runs; both give the same pixels.
enum class GraphicsPath { Fastest, Plain };
void compose_graphics_layer(const VirtualMachine& vm, std::uint32_t* out, GraphicsPath path);

// A 640 x 400 frame as the bytes of a PNG file; empty when it cannot be made.
std::vector<std::uint8_t> encode_frame_png(const std::uint32_t* frame);

// Writes a 640 x 400 frame as a PNG file; false when it cannot be written.
bool save_frame_png(const char* path, const std::uint32_t* frame);

}  // namespace pela
