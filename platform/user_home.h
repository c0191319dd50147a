// The window program's own directory on this host: a home of its own for each
// user, where PELA.CFG lives and where files go at first, wherever the
// program is installed.
#pragma once

#include <optional>
#include <string>

namespace pela {

// The environment that decides the home; a null or empty value counts as unset.
struct HomeEnvironment {
    const char* pela_home = nullptr;      // $PELA_HOME: the home itself
    const char* xdg_data_home = nullptr;  // $XDG_DATA_HOME: used only when absolute
    const char* user_home = nullptr;      // $HOME, else the user's entry in the password file
};

// $PELA_HOME if set, else $XDG_DATA_HOME/pela/, else ~/.local/share/pela/,
// always ending in a separator. Nothing when not even the user's home is known.
std::optional<std::string> choose_user_home(const HomeEnvironment& environment);

// This process's environment, for choose_user_home.
HomeEnvironment current_home_environment();

// Creates the home and every missing directory above it, each readable only
// by the user (mode 0700); an existing directory (or a link to one) is left as
// it is. Returns "" when the home is a directory, else a short reason (a file
// or a link to nothing in the way included).
std::string make_user_home(const std::string& home);

}  // namespace pela
