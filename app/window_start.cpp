#include "app/window_start.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/window_command_line.h"
#include "platform/host_files.h"
#include "platform/texts.h"
#include "platform/user_home.h"

namespace pela {

namespace {

// The exit status of a command line that cannot be run.
constexpr int kStatusUsage = 2;
// The exit status when there is nowhere to keep the user's settings and files.
constexpr int kStatusNoHome = 1;
// The directory fields hold 255 characters.
constexpr std::size_t kDirectoryFieldMax = 255;

// DIRECTORY as the file directory field keeps it: absolute, so that it still
// names the same place after start-up changes into the home, with a
// separator at the end. Nothing (and a reason) when it cannot be used.
std::optional<std::string> file_directory_for(const std::string& given, std::string& reason) {
    DIR* dir = ::opendir(given.c_str());
    if (!dir) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    ::closedir(dir);
    // Its files are reached through it too (root may search any directory).
    if (::access(given.c_str(), X_OK) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    char* real = ::realpath(given.c_str(), nullptr);
    if (!real) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string directory = real;
    std::free(real);
    if (directory.back() != '/') directory.push_back('/');
    if (directory.size() > kDirectoryFieldMax) {
        reason = "the path is longer than 255 characters";
        return std::nullopt;
    }
    return directory;
}

// The texts in the language asked for, else the desktop's: the originals for
// a Japanese locale, English for any other.
void choose_language(std::optional<Language> asked) {
    const Language language = asked.value_or(language_from_locale(
        std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
    char* own = ::realpath("/proc/self/exe", nullptr);
    const std::string own_path = own ? own : "";
    std::free(own);
    const std::string locale_dir =
        locale_dir_for(split_path(own_path).first, installed_locale_dir());
    if (!set_language(language, locale_dir))
        std::fprintf(stderr, "pela: no English texts in %s; the original ones show\n",
                     locale_dir.c_str());
}

}  // namespace

std::optional<int> prepare_window_run(int argc, char** argv, WindowRun& run) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const WindowCommandLine line = parse_window_command_line(arguments);
    switch (line.action) {
        case WindowCommandLine::Action::Help:
            std::fputs(window_help().c_str(), stdout);
            return 0;
        case WindowCommandLine::Action::Version:
            std::printf("pela %s\n", PELA_VERSION);
            return 0;
        case WindowCommandLine::Action::Refuse:
            std::fprintf(stderr, "pela: %s\n%s", line.problem.c_str(), window_usage().c_str());
            return kStatusUsage;
        case WindowCommandLine::Action::Run:
            break;
    }

    if (!line.directory.empty()) {
        std::string reason;
        const auto directory = file_directory_for(line.directory, reason);
        if (!directory) {
            std::fprintf(stderr, "pela: cannot use %s as the file directory: %s\n",
                         line.directory.c_str(), reason.c_str());
            return kStatusUsage;
        }
        run.settings.file_dir = *directory;
    }

    if (!line.view.empty()) {
        // Absolute, since start-up changes into the home.
        char* real = ::realpath(line.view.c_str(), nullptr);
        if (!real) {
            std::fprintf(stderr, "pela: cannot open %s: %s\n", line.view.c_str(),
                         std::strerror(errno));
            return kStatusUsage;
        }
        run.settings.view_cnf = real;
        std::free(real);
    }

    const std::optional<std::string> home = choose_user_home(current_home_environment());
    if (!home) {
        std::fprintf(stderr, "pela: no home directory: set HOME or PELA_HOME\n");
        return kStatusNoHome;
    }
    if (const std::string reason = make_user_home(*home); !reason.empty()) {
        std::fprintf(stderr, "pela: cannot make the home %s: %s\n", home->c_str(), reason.c_str());
        return kStatusNoHome;
    }
    // Start-up takes the program's directory from its path: a name in the home.
    run.program_path = *home + "pela";
    choose_language(line.language);
    return std::nullopt;
}

}  // namespace pela
