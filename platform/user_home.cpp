/*
 * Chooses the user's own directory and creates it. current_home_environment gathers the
 * candidates, choose_user_home picks one by precedence without touching the disk, and
 * make_user_home then creates the path.
 */
#include "platform/user_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pela {

namespace {

bool is_set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// The directory must not be empty, since back() needs a character; the callers test with is_set
// first.
std::string with_separator(std::string directory) {
    if (directory.back() != '/') directory.push_back('/');
    return directory;
}

}  // namespace

std::optional<std::string> choose_user_home(const HomeEnvironment& environment) {
    if (is_set(environment.pela_home)) return with_separator(environment.pela_home);
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (is_set(environment.xdg_data_home) && environment.xdg_data_home[0] == '/')
        return with_separator(environment.xdg_data_home) + "pela/";
    if (is_set(environment.user_home))
        return with_separator(environment.user_home) + ".local/share/pela/";
    return std::nullopt;
}

// The pointers are borrowed from the environment and the password entry, so use the result before
// either is changed or read anew.
HomeEnvironment current_home_environment() {
    HomeEnvironment environment;
    environment.pela_home = std::getenv("PELA_HOME");
    environment.xdg_data_home = std::getenv("XDG_DATA_HOME");
    environment.user_home = std::getenv("HOME");
    if (!is_set(environment.user_home)) {
        if (const passwd* entry = ::getpwuid(::getuid())) environment.user_home = entry->pw_dir;
    }
    return environment;
}

std::string make_user_home(const std::string& home) {
    // Each directory from the top down; the ones that exist stay as they are.
    auto make = [](const std::string& directory) -> std::string {
        struct stat info {};
        if (::stat(directory.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) ? "" : directory + ": " + std::strerror(ENOTDIR);
        if (::mkdir(directory.c_str(), 0700) == 0) return {};
        // errno is saved at once because the lstat and stat calls below may overwrite it.
        const int error = errno;
        // Made meanwhile by another process: used. A link to nothing is no home.
        if (::lstat(directory.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return directory + ": a link to nothing";
        if (error == EEXIST && ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return {};
        return directory + ": " + std::strerror(error);
    };
    // Starting at 1 skips the root's slash. "/a/b/" makes "/a" and "/a/b", and the last call finds
    // the whole path already there.
    for (std::size_t end = home.find('/', 1); end != std::string::npos;
         end = home.find('/', end + 1)) {
        if (std::string reason = make(home.substr(0, end)); !reason.empty()) return reason;
    }
    return make(home);
}

}  // namespace pela
