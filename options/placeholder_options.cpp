// Placeholders until the OPTION menu lands.
#include "options/config_file.h"
#include "options/option_menu.h"

namespace pela {

void option_menu() {}
std::int16_t edit_cnf() { return 1; }
std::int16_t run_kiss_viewer() { return 1; }
std::int16_t run_shell() { return 1; }
std::int16_t config_dialog() { return 1; }
void save_config() {}

}  // namespace pela
