// The save-under work file "PELABUFF.TMP" in work_dir: what a pop-up covers,
// one byte a pixel (its colour index), rows from the top, each from the left.
// Rectangles are inclusive, x1 <= x2 and y1 <= y2, on the access page.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

// Writes the rectangle's colour indexes to the work file and keeps a copy of
// them in memory. False when the file cannot be created or fully written: the
// work-file message has been shown, no file is left and the caller must not
// open its pop-up.
[[nodiscard]] bool save_under(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Puts the rectangle back with put_pixel from the work file. When the file
// cannot be opened again or no longer holds exactly the rectangle, the pixels
// come from the memory copy instead, the work-file message is shown and the
// result is false: the picture is whole either way, but the command should be
// abandoned.
[[nodiscard]] bool restore_under(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                 std::int16_t y2);
// Removes the work file and lets the memory copy go.
void delete_under_file();
// work_dir with back-slashes made slashes, a slash added unless it is empty
// or ends in one, then "PELABUFF.TMP".
std::string under_file_path();

// "作業用ファイルエラー" on the bottom text row with a beep, a 200-tick pause,
// then the row is cleared again. For every command whose work file fails.
void show_work_file_error();

}  // namespace pela
