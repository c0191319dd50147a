// Placeholders until the effects land.
#include "effects/effect_menu.h"
#include "effects/snapshot.h"
#include "effects/work_file.h"

namespace pela {

// These bodies touch no pixel, file or editor state. effect_menu() is also defined in
// effect_menu.cpp, so one program cannot link both files.
void fix_snapshot() {}
void undo_snapshot() {}
void clear_screen_command() {}
void effect_menu() {}
void save_under(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void restore_under(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void delete_under_file() {}
std::string under_file_path() { return {}; }

}  // namespace pela
