// The save-under work file "PELABUFF.TMP" in work_dir: what a pop-up covers,
// one byte a pixel (its colour index), rows from the top, each from the left.
// Rectangles are inclusive, x1 <= x2 and y1 <= y2, on the access page.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

// Writes the rectangle's colour indexes to the work file (shutdown(-6) when
// it cannot be created or written).
void save_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Puts them back with put_pixel (shutdown(-6) when it cannot be opened again
// or no longer holds the whole rectangle).
void restore_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void delete_under_file();
// work_dir with back-slashes made slashes, a slash added unless it is empty
// or ends in one, then "PELABUFF.TMP".
std::string under_file_path();

}  // namespace pela
