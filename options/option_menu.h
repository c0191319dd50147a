// The OPTION pull-down and the outside programs it starts.
#pragma once

#include <cstdint>

namespace pela {

void option_menu();
std::int16_t edit_cnf();
std::int16_t run_kiss_viewer();
std::int16_t run_shell();

}  // namespace pela
