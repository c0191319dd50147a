// Placeholders until the FILE menu lands.
#include "kissfiles/file_menu.h"

namespace pela {

void file_menu() {}
std::string build_file_path(const std::string& directory, const std::string& name) {
    return directory + name;
}
std::string build_file_path(const std::string& name) { return name; }

}  // namespace pela
