// pela-headless [--program-path PATH] [--mouse-kind 1|2] [--no-mouse]
//               [--no-graphics] [--view FILE.CNF] [--lang ja|en] SCRIPT
// pela-headless --help | --version
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/headless_runner.h"
#include "platform/host_files.h"
#include "platform/texts.h"

namespace {

// Exit status of a command line that cannot be run.
constexpr int kStatusUsage = 2;

constexpr const char* kUsage =
    "usage: pela-headless [--program-path PATH] [--mouse-kind 1|2] [--no-mouse]\n"
    "                     [--no-graphics] [--view FILE.CNF] [--lang ja|en]\n"
    "                     [--recovery] SCRIPT\n"
    "       pela-headless --help | --version\n";

constexpr const char* kHelp =
    "Runs the program on a virtual machine, its input read from SCRIPT (- for\n"
    "standard input) and its time from a virtual clock.\n"
    "\n"
    "  --program-path PATH  the path start-up takes as the program's own\n"
    "                       (default: this runner's path)\n"
    "  --mouse-kind 1|2     the kind of mouse driver start-up finds (default 1)\n"
    "  --no-mouse           start-up finds no mouse driver\n"
    "  --no-graphics        start-up finds no 16-colour graphics\n"
    "  --view FILE.CNF      run the doll-set viewer alone on FILE.CNF, not the\n"
    "                       paint program\n"
    "  --lang ja|en         the language of the program's texts (default ja,\n"
    "                       the original texts)\n"
    "  --recovery           keep a recovery file in the program's home and offer\n"
    "                       one left by a run that did not end, as the window does\n"
    "  --help               print this help and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "Exit status: the program's own when it ended; 0 when the script ran out;\n"
    "2 a bad command line; 3 a failed check; 4 an error in the script;\n"
    "128 + N when signal N ended the run (with --recovery).\n";

// Prints the reason and then the short usage to standard error, and hands back the status, so a
// caller can refuse with a single return.
int usage_error(const std::string& reason) {
    std::fprintf(stderr, "pela-headless: %s\n%s", reason.c_str(), kUsage);
    return kStatusUsage;
}

// The path of the running executable, read from the kernel's link rather than from argv[0], which
// need not hold a path. Empty when the link cannot be read.
std::string own_path() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for the one added below. A
    // path that does not fit is cut without an error.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

// Reads the command line first and the script after it, so a bad option is reported with status 2
// before the script is opened. The path found here is a default that --program-path replaces.
int main(int argc, char** argv) {
    pela::headless::RunOptions options;
    options.program_path = own_path();
    const char* script = nullptr;
    // Scripts see the original texts unless they ask for another language.
    pela::Language language = pela::Language::Japanese;
    // Arguments are taken left to right and the first problem ends the run. An option given twice
    // keeps its later value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The branch for a missing value stands ahead of those that use argv[++i], so they cannot
        // step past the last argument: with "--lang" last, i + 1 equals argc and the line is
        // refused. The next argument is the value whatever it looks like, so "--view --no-mouse"
        // views a file called "--no-mouse".
        const bool has_value = i + 1 < argc;
        // Acts as soon as it is reached: a bad option before it is still refused, and what follows
        // it is not looked at.
        if (arg == "--help") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        } else if (arg == "--version") {
            std::printf("pela-headless %s\n", PELA_VERSION);
            return 0;
        } else if ((arg == "--program-path" || arg == "--mouse-kind" || arg == "--view" ||
                    arg == "--lang") &&
                   !has_value) {
            return usage_error(arg + " needs a value");
        } else if (arg == "--program-path") {
            options.program_path = argv[++i];
        } else if (arg == "--mouse-kind") {
            const std::string kind = argv[++i];
            if (kind != "1" && kind != "2") return usage_error("the mouse kind is 1 or 2");
            // The check above leaves one digit, so '2' - '0' gives 2.
            options.mouse_kind = kind[0] - '0';
        } else if (arg == "--view") {
            options.view_cnf = argv[++i];
        } else if (arg == "--no-mouse") {
            options.no_mouse = true;
        } else if (arg == "--recovery") {
            options.recovery = true;
        } else if (arg == "--no-graphics") {
            options.no_graphics = true;
        } else if (arg == "--lang") {
            const auto chosen = pela::parse_language(argv[++i]);
            if (!chosen) return usage_error("the language is ja or en");
            language = *chosen;
        } else if (arg != "-" && arg.starts_with("-")) {
            // A lone "-" is let through as the script name for standard input. A script whose name
            // starts with a dash needs a path such as ./-name.
            return usage_error("unknown option '" + arg + "'");
        } else if (script) {
            return usage_error("one SCRIPT only");
        } else {
            script = argv[i];
        }
    }
    if (!script) return usage_error("no SCRIPT given");
    // Looked up from the real executable, not from options.program_path, so --program-path does
    // not move the search for the texts.
    const std::string locale_dir =
        pela::locale_dir_for(pela::split_path(own_path()).first, pela::installed_locale_dir());
    // A failure here costs a message and the run goes on.
    if (!pela::set_language(language, locale_dir))
        std::fprintf(stderr, "pela-headless: no English texts in %s; the original ones show\n",
                     locale_dir.c_str());

    std::stringstream source;
    if (std::strcmp(script, "-") == 0) {
        source << std::cin.rdbuf();
    } else {
        // A folder opens but reads as an empty script, which would pass.
        std::error_code error;
        std::ifstream file(script, std::ios::binary);
        if (!file || std::filesystem::is_directory(script, error)) {
            std::fprintf(stderr, "%s:0: cannot read the script\n", script);
            return pela::headless::kStatusScriptError;
        }
        // An empty file inserts nothing and sets the fail bit on source, but str() still gives the
        // empty text, so the stream's state is not tested.
        source << file.rdbuf();
    }
    options.script_name = script;
    return pela::headless::run_script(source.str(), options);
}
