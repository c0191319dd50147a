// The save-under work file "PELABUFF.TMP" in work_dir: what a pop-up covers,
// one byte a pixel, rows from the top.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

// Writes the rectangle's colour indexes to the work file (shutdown(-6) when
// it cannot be created).
void save_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Puts them back with put_pixel (shutdown(-6) when it cannot be opened).
void restore_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void delete_under_file();
std::string under_file_path();

}  // namespace pela
