// pela-headless [--program-path PATH] [--mouse-kind 1|2] [--no-mouse]
//               [--no-graphics] SCRIPT
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/headless_runner.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: pela-headless [--program-path PATH] [--mouse-kind 1|2] [--no-mouse]\n"
                 "                     [--no-graphics] SCRIPT\n");
    return pela::headless::kStatusScriptError;
}

std::string own_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    pela::headless::RunOptions options;
    options.program_path = own_path();
    const char* script = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program-path" && i + 1 < argc) {
            options.program_path = argv[++i];
        } else if (arg == "--mouse-kind" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind != "1" && kind != "2") return usage();
            options.mouse_kind = kind[0] - '0';
        } else if (arg == "--no-mouse") {
            options.no_mouse = true;
        } else if (arg == "--no-graphics") {
            options.no_graphics = true;
        } else if (!script && (arg == "-" || arg[0] != '-')) {
            script = argv[i];
        } else {
            return usage();
        }
    }
    if (!script) return usage();

    std::stringstream source;
    if (std::strcmp(script, "-") == 0) {
        source << std::cin.rdbuf();
    } else {
        std::ifstream file(script, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s:0: cannot read the script\n", script);
            return pela::headless::kStatusScriptError;
        }
        source << file.rdbuf();
    }
    options.script_name = script;
    return pela::headless::run_script(source.str(), options);
}
