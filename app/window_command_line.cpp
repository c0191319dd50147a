/*
 * Turns the arguments into one decision record, driven by a table of options that also supplies
 * the lines of the help text. The parser splits off a name, finds its row, settles where the value
 * comes from and lets the row's function store it in the record. A problem gives back a fresh
 * record that holds the refusal, so half-read settings do not reach the caller.
 */
#include "app/window_command_line.h"

#include <algorithm>
#include <utility>

namespace pela {

namespace {

using Action = WindowCommandLine::Action;

// An empty value_name decides both how the parser treats a value and what the help shows. The
// function for such an option is called with an empty value.
struct Option {
    std::string_view name;        // with its two dashes
    std::string_view value_name;  // "" for an option without a value
    std::string_view help;
    // Takes the option (and its value) into the line; false refuses the value.
    bool (*apply)(WindowCommandLine& line, std::string_view value);
};

constexpr Option kOptions[] = {
    {"--help", "", "print this help and exit",
     [](WindowCommandLine& line, std::string_view) {
         // Parsing goes on after this, so a later mistake still refuses the line, and "--help
         // --version" ends as Version.
         line.action = Action::Help;
         return true;
     }},
    {"--version", "", "print the version and exit",
     [](WindowCommandLine& line, std::string_view) {
         line.action = Action::Version;
         return true;
     }},
    {"--view", "FILE.CNF", "show the doll set of FILE.CNF, and end when the viewer ends",
     [](WindowCommandLine& line, std::string_view value) {
         line.view = value;
         // Refuses "--view=", since an empty view means that no viewer was asked for.
         return !value.empty();
     }},
    {"--lang", "ja|en", "the texts in Japanese or English (default: the desktop's locale)",
     [](WindowCommandLine& line, std::string_view value) {
         line.language = parse_language(value);
         return line.language.has_value();
     }},
};

// Matches the whole name, with no abbreviations. The pointer is into the constant table and stays
// valid.
const Option* find_option(std::string_view name) {
    for (const Option& option : kOptions)
        if (option.name == name) return &option;
    return nullptr;
}

WindowCommandLine refused(std::string problem) {
    WindowCommandLine line;
    line.action = Action::Refuse;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

WindowCommandLine parse_window_command_line(std::span<const std::string_view> arguments) {
    WindowCommandLine line;
    bool have_directory = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!options_ended && argument == "--") {
            // Only the first "--" is dropped; a second one is taken as DIRECTORY.
            options_ended = true;
            continue;
        }
        // The size test sends an empty argument and a lone "-" here: the first is refused below,
        // the second is a directory name.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            if (have_directory) return refused("one DIRECTORY only");
            if (argument.empty()) return refused("DIRECTORY is empty");
            line.directory = argument;
            have_directory = true;
            continue;
        }
        // Splits at the first equals sign, so "--view=a=b.cnf" gives the value "a=b.cnf". Without
        // one, find gives npos and substr keeps the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const Option* option = find_option(name);
        if (!option) return refused("unknown option '" + std::string(name) + "'");
        std::string_view value;
        if (option->value_name.empty()) {
            // Tests for the sign and not for a value, so "--help=" is refused too.
            if (equals != std::string_view::npos)
                return refused(std::string(name) + " takes no value");
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument unseen, even "--" or another option's name.
            value = arguments[++i];
        } else {
            return refused(std::string(name) + " needs " + std::string(option->value_name));
        }
        // The row's own value_name words the message: "--lang=fr" gives "--lang takes ja|en, not
        // 'fr'".
        if (!option->apply(line, value))
            return refused(std::string(name) + " takes " + std::string(option->value_name) +
                           ", not '" + std::string(value) + "'");
    }
    return line;
}

std::string window_usage() {
    return "usage: pela [OPTION]... [DIRECTORY]\n"
           "       pela --view FILE.CNF\n"
           "       pela --help | --version\n";
}

std::string window_help() {
    std::string help = window_usage();
    help += "\nThe 16-colour paint program for KiSS cels and palettes, in a window.\n";
    help += "DIRECTORY is where cels and palette files go in this run (CONFIG sets\n";
    help += "the lasting one). Settings (PELA.CFG) and files live in $PELA_HOME,\n";
    help += "else $XDG_DATA_HOME/pela, else ~/.local/share/pela.\n\n";
    for (const Option& option : kOptions) {
        std::string left = "  " + std::string(option.name);
        if (!option.value_name.empty()) left += " " + std::string(option.value_name);
        // Help starts at column 23, or two spaces after a longer left part: "  --view FILE.CNF"
        // has 17 characters and is padded to 23, while one of 24 would grow to 26.
        left.resize(std::max<std::size_t>(left.size() + 2, 23), ' ');
        help += left + std::string(option.help) + "\n";
    }
    help += "\nExit status: 0 after a normal end, 1 after a failure, 2 a bad command line.\n";
    return help;
}

}  // namespace pela
