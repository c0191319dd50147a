// pela-cel: cels and palette files to and from PNG, and a report on the files
// of a doll set, for doll makers who draw part of their work elsewhere.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "celtool/file_report.h"
#include "celtool/png_convert.h"
#include "kissfiles/cel_format.h"
#include "kissfiles/kcf_format.h"
#include "platform/host_files.h"

#ifndef PELA_VERSION
#define PELA_VERSION "1.0.0"
#endif

namespace {

using namespace pela;

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
// Big enough for any cel or palette the program handles, and for their PNGs.
constexpr std::size_t kMaxInputBytes = 64u << 20;

constexpr const char* kUsage =
    "usage: pela-cel to-png CEL [--palette KCF] [--group N] OUT.png\n"
    "       pela-cel from-png IN.png OUT.CEL [--palette OUT.KCF]\n"
    "       pela-cel info FILE...\n"
    "       pela-cel --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "  to-png    an indexed PNG of the cel, colour 0 transparent, in the colours of\n"
    "            group N (0 to 9, default 0) of the palette file, or of the default\n"
    "            palette; the cel's offsets go into the PNG's oFFs chunk\n"
    "  from-png  a KiSS/GS cel of an indexed PNG of at most 16 colours, or of a\n"
    "            true-colour one with at most 16 distinct colours, at most 640 x 400;\n"
    "            its transparent colour (else its first) becomes colour 0; with\n"
    "            --palette, its colours become a one-group palette file (each level\n"
    "            rounded to the nearest of 16)\n"
    "  info      format, size, offsets, colours used and problems of each file,\n"
    "            and whether the paint program loads it\n"
    "\n"
    "Files are replaced only by complete new ones. Exit status: 0 done, 1 a file\n"
    "could not be read, converted or written, 2 a usage error.\n";

int usage_error(const std::string& why) {
    std::fprintf(stderr, "pela-cel: %s\n%s", why.c_str(), kUsage);
    return kStatusUsage;
}

int failure(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "pela-cel: %s: %s\n", path.c_str(), why.c_str());
    return kStatusFailed;
}

std::optional<std::vector<std::uint8_t>> read_input(const std::string& path) {
    return read_file(path, kMaxInputBytes);
}

// Why a file could not be read, in the system's words where it has them.
std::string unreadable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "cannot be read: not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    return "cannot be read";
}

bool write_output(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Paths typed on the command line: a link is followed wherever it leads.
    const std::string reason = write_file_replacing(path, bytes, LinkRule::Follow);
    if (reason.empty()) return true;
    failure(path, "cannot be written: " + reason);
    return false;
}

// Arguments of one command: plain words in order, and the values of options.
struct Arguments {
    std::vector<std::string> words;
    std::optional<std::string> palette;
    std::optional<std::string> group;
    std::string error;
};

Arguments split_arguments(int argc, char** argv, bool takes_group) {
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        std::optional<std::string>* option = nullptr;
        if (word == "--palette") option = &arguments.palette;
        if (word == "--group" && takes_group) option = &arguments.group;
        if (option != nullptr) {
            if (i + 1 >= argc) {
                arguments.error = std::string(word) + " needs a value";
                return arguments;
            }
            *option = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            arguments.error = "unknown option " + std::string(word);
            return arguments;
        } else {
            arguments.words.emplace_back(word);
        }
    }
    return arguments;
}

int to_png(int argc, char** argv) {
    const Arguments arguments = split_arguments(argc, argv, true);
    if (!arguments.error.empty()) return usage_error(arguments.error);
    if (arguments.words.size() != 2) return usage_error("to-png takes a cel and a PNG to write");
    int group = 0;
    if (arguments.group) {
        const std::string& text = *arguments.group;
        if (text.size() != 1 || text[0] < '0' || text[0] > '9')
            return usage_error("--group takes a group 0 to 9");
        group = text[0] - '0';
    }
    const std::string& cel_path = arguments.words[0];
    const std::string& png_path = arguments.words[1];

    const auto cel_bytes = read_input(cel_path);
    if (!cel_bytes) return failure(cel_path, unreadable(cel_path));
    const CelReadResult cel = read_cel(*cel_bytes);
    if (cel.status != CelStatus::Ok) return failure(cel_path, cel_status_message(cel.status));

    PaletteGroups groups;
    groups.fill(default_palette);
    if (arguments.palette) {
        const auto kcf_bytes = read_input(*arguments.palette);
        if (!kcf_bytes) return failure(*arguments.palette, unreadable(*arguments.palette));
        const KcfReadResult kcf = read_kcf(*kcf_bytes, groups);
        if (kcf.status != KcfStatus::Ok)
            return failure(*arguments.palette, kcf_status_message(kcf.status));
        groups = kcf.palettes;
    }
    PlacedCel placed{cel.image, cel.header.x_offset, cel.header.y_offset};
    const std::vector<std::uint8_t> png = cel_to_png(placed, groups[group]);
    if (png.empty()) return failure(png_path, "the PNG could not be made");
    return write_output(png_path, png) ? 0 : kStatusFailed;
}

int from_png(int argc, char** argv) {
    const Arguments arguments = split_arguments(argc, argv, false);
    if (!arguments.error.empty()) return usage_error(arguments.error);
    if (arguments.words.size() != 2) return usage_error("from-png takes a PNG and a cel to write");
    const std::string& png_path = arguments.words[0];
    const std::string& cel_path = arguments.words[1];

    const auto png_bytes = read_input(png_path);
    if (!png_bytes) return failure(png_path, unreadable(png_path));
    const PngToCelResult converted = png_to_cel(*png_bytes);
    if (!converted.ok) return failure(png_path, converted.message);

    if (!write_output(cel_path, encode_placed_cel(converted.cel))) return kStatusFailed;
    if (arguments.palette &&
        !write_output(*arguments.palette, encode_one_group_palette(converted.colors)))
        return kStatusFailed;
    return 0;
}

int info(int argc, char** argv) {
    if (argc < 3) return usage_error("info takes one or more files");
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        const auto bytes = read_input(path);
        if (!bytes) {
            status = failure(path, unreadable(path));
            continue;
        }
        const FileReport report = describe_kiss_file(path, *bytes);
        std::printf("%s: %s\n", path.c_str(), report.summary.c_str());
        for (const std::string& problem : report.problems)
            std::printf("  problem: %s\n", problem.c_str());
        if (!report.verdict.empty()) std::printf("  %s\n", report.verdict.c_str());
        if (report.kind == KissFileKind::Unknown) status = kStatusFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage_error("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    if (command == "--version") {
        std::printf("pela-cel %s\n", PELA_VERSION);
        return 0;
    }
    if (command == "to-png") return to_png(argc, argv);
    if (command == "from-png") return from_png(argc, argv);
    if (command == "info") return info(argc, argv);
    return usage_error("unknown command " + std::string(command));
}
