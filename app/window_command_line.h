// The command line of the window program, `pela [OPTION]... [DIRECTORY]`, as
// a plain decision: what the arguments ask for, without looking at the disk.
// A new option is one row of the table in window_command_line.cpp and, where
// it carries a value, one field here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/texts.h"

namespace pela {

struct WindowCommandLine {
    enum class Action {
        Run,      // open the window
        Help,     // print the help on standard output, exit 0
        Version,  // print the version on standard output, exit 0
        Refuse,   // print `problem` and the usage on standard error, exit 2
    };
    Action action = Action::Run;
    std::string directory;  // DIRECTORY as given: the file directory for this run; "" for none
    std::string view;       // --view FILE.CNF as given: the doll-set viewer alone; "" for none
    std::string problem;    // what is wrong with the command line, for Refuse
    std::optional<Language> language;  // --lang: the texts' language; none: the desktop's
};

// Decides from the arguments after the program name. Options come in any
// order before or after DIRECTORY, as --name VALUE or --name=VALUE; "--"
// ends the options. The first problem found refuses the whole line.
WindowCommandLine parse_window_command_line(std::span<const std::string_view> arguments);

// The short usage that follows a refusal on standard error.
std::string window_usage();
// What --help prints: the usage, what the program does, a line an option.
std::string window_help();

}  // namespace pela
