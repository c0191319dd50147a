// pela-cel: cels and palette files to and from PNG, and a report on the files
// of a doll set, for doll makers who draw part of their work elsewhere.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "celtool/file_report.h"
#include "formats/cel_format.h"
#include "formats/kcf_format.h"
#include "formats/palette_group.h"
#include "formats/set_files.h"
#include "formats/true_color_cel.h"
#include "image/cel_png.h"
#include "platform/host_files.h"

#ifndef PELA_VERSION
// Used when the build does not define a version itself; --version prints it.
#define PELA_VERSION "1.0.0"
#endif

namespace {

using namespace pela;

// One failed file is enough for this status, even when the others in the same run went well.
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
// Big enough for any cel or palette the program handles, and for their PNGs.
constexpr std::size_t kMaxInputBytes = kInputLimitBytes;

// Goes to standard error after a usage error, and to standard output ahead of kHelp for --help.
constexpr const char* kUsage =
    "usage: pela-cel to-png CEL [--palette KCF] [--group N] OUT.png\n"
    "       pela-cel to-png CEL... --out DIR [--palette KCF] [--group N]\n"
    "       pela-cel from-png IN.png OUT.CEL [--palette OUT.KCF]\n"
    "       pela-cel info FILE...\n"
    "       pela-cel --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "  to-png    a PNG of each cel the set viewer draws: a 4-bit or old headerless\n"
    "            cel becomes an indexed PNG of 16 colours, an 8-bit one of 256\n"
    "            (it needs its palette file), colour 0 transparent, in the colours\n"
    "            of group N (0 to 9, default 0) of the palette file (a group the\n"
    "            file lacks is its group 0), or of the default palette; a 32-bit\n"
    "            cel becomes an RGBA PNG. The cel's offsets go into the PNG's oFFs\n"
    "            chunk. With --out, every cel named becomes DIR/NAME.png\n"
    "  from-png  a KiSS/GS cel of an indexed PNG of at most 16 colours, or of a\n"
    "            true-colour one with at most 16 distinct colours, at most 640 x 400;\n"
    "            its transparent colour becomes colour 0; an opaque PNG of at most\n"
    "            15 colours keeps them all as colours 1 to 15, one of 16 has its\n"
    "            first colour made transparent (and is told so); with --palette,\n"
    "            its colours become a one-group palette file (each level rounded\n"
    "            to the nearest of 16), written together with the cel or not at all\n"
    "  info      format, size, offsets, colours used and problems of each file,\n"
    "            and whether the paint program, or pela-cel, takes it\n"
    "\n"
    "Files are replaced only by complete new ones; input files above 64 MiB are\n"
    "refused. Exit status: 0 done, 1 a file could not be read, converted or\n"
    "written (for info: a file nothing here takes), 2 a usage error.\n";

// Hands back the exit status, so that a caller can report and leave in one statement.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "pela-cel: %s\n%s", why.c_str(), kUsage);
    return kStatusUsage;
}

// Used both to leave a command at once and, inside the loops over files, only to record the
// failure and go on.
int failure(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "pela-cel: %s: %s\n", path.c_str(), why.c_str());
    return kStatusFailed;
}

// Why a file could not be read, in the system's words where it has them.
std::string unreadable(const std::string& path) {
    // read_file gave no reason, so the path is examined again here. The order goes from the
    // general to the particular: does it exist, is it a plain file, may it be read. Each errno is
    // used right after the call that set it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    // A directory passes stat without an error, so there is no system message to quote and the
    // words are our own.
    if (!S_ISREG(info.st_mode)) return "cannot be read: not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    // Reached when all the tests pass although the read failed, for instance because the file
    // changed in between.
    return "cannot be read";
}

// A whole input file, or why not: one larger than any file of a doll set is
// refused rather than read in part.
struct Input {
    // Without a value when the read failed, which keeps a failure distinct from a file of no
    // bytes. Callers test this first and then show the error.
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string error;
};

Input read_input(const std::string& path) {
    Input input;
    ReadFailure why = ReadFailure::None;
    input.bytes = read_file(path, kMaxInputBytes, &why);
    // Told apart first, because unreadable() would find nothing wrong with a file that is merely
    // too large. The text names 64 MiB itself, as kHelp does, and must follow kMaxInputBytes.
    if (why == ReadFailure::TooLarge)
        input.error = "larger than 64 MiB: too large for a file of a doll set";
    else if (!input.bytes)
        input.error = unreadable(path);
    return input;
}

// Prints its own message on failure, so callers only turn the result into a status and must not
// report it a second time.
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
    std::optional<std::string> out;
    // Empty when the arguments were understood. Otherwise the fields hold just what was read
    // before the bad word.
    std::string error;
};

// Starts at 2, past the program's name and the command. Without to_png_options, --group and --out
// end up as unknown options, which is how from-png rejects them.
Arguments split_arguments(int argc, char** argv, bool to_png_options) {
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Points at the field that takes the next word, or stays null when this word is no option
        // with a value. An option given twice keeps its last value.
        std::optional<std::string>* option = nullptr;
        if (word == "--palette") option = &arguments.palette;
        if (word == "--group" && to_png_options) option = &arguments.group;
        if (word == "--out" && to_png_options) option = &arguments.out;
        if (option != nullptr) {
            // The value is the next word whatever it looks like, even one that begins with a dash;
            // only the end of the line counts as missing.
            if (i + 1 >= argc) {
                arguments.error = std::string(word) + " needs a value";
                return arguments;
            }
            *option = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            arguments.error = "unknown option " + std::string(word);
            return arguments;
        } else {
            // A single "-" also lands here, since an option needs at least two characters.
            arguments.words.emplace_back(word);
        }
    }
    return arguments;
}

// The colours to-png draws a cel in: group `group` of a palette file as the
// viewer reads it, or the default palette.
struct Colors {
    // The position is the colour number. Its length is 16 for the default palette, and whatever
    // the file holds otherwise.
    std::vector<std::uint32_t> rgb;  // colour 0 first
    // An 8-bit cel is converted only when this is set, because the default palette supplies just
    // 16 colours.
    bool from_file = false;
};

// A PNG of one cel file, or the reason it cannot be made.
struct Converted {
    std::vector<std::uint8_t> png;
    std::string error;
    std::string note;  // said, but the PNG is made all the same
};

// Tries the formats in turn: the cels with colour numbers first, then the 32-bit ones, and last
// the paint program's reader, which is asked only for its reason to refuse. Success is an empty
// error together with a PNG; a note can go with either a made PNG or a failed one.
Converted cel_file_to_png(std::span<const std::uint8_t> bytes, const Colors& colors) {
    Converted converted;
    if (const auto cel = read_set_cel(bytes)) {
        if (cel->bits == 8 && !colors.from_file) {
            converted.error =
                "an 8-bit cel has the colours of its 256-colour palette file: give it with "
                "--palette";
            return converted;
        }
        if (cel->bits == 8) {
            const int highest =
                *std::max_element(cel->image.pixels.begin(), cel->image.pixels.end());
            // The highest number is compared with a count, so colour 255 fits a palette of 256
            // while colour 16 does not fit one of 16. That case gives a note and the PNG is still
            // made.
            if (highest >= static_cast<int>(colors.rgb.size()))
                converted.note = "the cel uses colours up to " + std::to_string(highest) +
                                 ", the palette file has " + std::to_string(colors.rgb.size()) +
                                 ": the others are black";
        }
        const PlacedCel placed{cel->image, cel->x_offset, cel->y_offset};
        converted.png = indexed_cel_to_png(placed, cel->bits, colors.rgb);
    } else if (const auto true_color = read_true_color_cel(bytes)) {
        // The colours given to this function play no part here: a true-colour cel carries its own.
        converted.png = true_color_cel_to_png(*true_color);
    } else {
        // The paint program's own words for a cel it refuses.
        const CelReadResult refused = read_cel(bytes);
        // If that reader accepts the bytes it has no reason to offer, so a plain "not a cel"
        // stands in for the message.
        converted.error =
            refused.status == CelStatus::Ok ? "not a cel" : cel_status_message(refused.status);
        return converted;
    }
    // An empty result is how the PNG makers report failure, and it is caught here for both kinds.
    if (converted.png.empty()) converted.error = "the PNG could not be made";
    return converted;
}

// DIR/NAME.png for a cel NAME.CEL (any case of the extension, or none).
std::string png_name_in(const std::string& directory, const std::string& cel_path) {
    std::string name = split_path(cel_path).second;
    const std::size_t dot = name.rfind('.');
    // Cuts at the last dot alone, so "a.b.CEL" becomes "a.b.png". A dot in first place is part of
    // the name: ".CEL" becomes ".CEL.png".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return join_path(directory, name + ".png");
}

// The arguments, the directory and the palette are all checked before the first cel is read, so a
// mistake in any of them leaves no PNG written. After that each cel succeeds or fails by itself.
int to_png(int argc, char** argv) {
    const Arguments arguments = split_arguments(argc, argv, true);
    if (!arguments.error.empty()) return usage_error(arguments.error);
    // The meaning of the plain words depends on --out: with it every word is a cel and one is
    // enough, without it there must be exactly a cel and a PNG.
    if (arguments.out ? arguments.words.empty() : arguments.words.size() != 2)
        return usage_error(arguments.out ? "to-png --out takes one or more cels"
                                         : "to-png takes a cel and a PNG to write");
    int group = 0;
    if (arguments.group) {
        const std::string& text = *arguments.group;
        // Exactly one digit is accepted, so an empty text, "12" and "-1" are all refused without
        // any number parsing.
        if (text.size() != 1 || text[0] < '0' || text[0] > '9')
            return usage_error("--group takes a group 0 to 9");
        group = text[0] - '0';
    }
    if (arguments.out) {
        struct stat info {};
        // The directory must exist already; it is not created. stat follows links, so a link to a
        // directory will do.
        if (::stat(arguments.out->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return failure(*arguments.out, "not a directory");
    }

    Colors colors;
    if (arguments.palette) {
        const Input kcf = read_input(*arguments.palette);
        if (!kcf.bytes) return failure(*arguments.palette, kcf.error);
        const auto palette = read_set_palette(*kcf.bytes);
        if (!palette) return failure(*arguments.palette, "not a palette file");
        colors.from_file = true;
        // Takes the colours of the chosen group in order, so that the index in rgb equals the
        // colour number.
        for (int c = 0; c < palette->colors; ++c) colors.rgb.push_back(palette->color(group, c));
    } else {
        for (int c = 0; c < 16; ++c) colors.rgb.push_back(rgb_of_color(default_palette, c));
    }

    // One cel and its PNG, or each cel into the directory; a cel that fails
    // does not stop the others.
    std::vector<std::pair<std::string, std::string>> jobs;
    if (arguments.out) {
        for (const std::string& cel : arguments.words)
            jobs.emplace_back(cel, png_name_in(*arguments.out, cel));
    } else {
        jobs.emplace_back(arguments.words[0], arguments.words[1]);
    }
    // Changes only from 0 to a failure, and a later success does not set it back.
    int status = 0;
    std::set<std::string> written;
    for (const auto& [cel_path, png_path] : jobs) {
        const Input cel = read_input(cel_path);
        if (!cel.bytes) {
            status = failure(cel_path, cel.error);
            continue;
        }
        const Converted converted = cel_file_to_png(*cel.bytes, colors);
        if (!converted.error.empty()) {
            status = failure(cel_path, converted.error);
            continue;
        }
        // Two cels of the same name from different directories, say a/X.CEL and b/X.CEL, both lead
        // to DIR/X.png; the second is refused rather than replacing the first. The name is entered
        // only after a conversion succeeded, so a cel that failed does not block the next one.
        // Paths are compared as text.
        if (!written.insert(png_path).second) {
            status = failure(cel_path, png_path + " was already made from another cel");
            continue;
        }
        // A note leaves the status alone, as the PNG is still written.
        if (!converted.note.empty())
            std::fprintf(stderr, "pela-cel: %s: %s\n", cel_path.c_str(), converted.note.c_str());
        if (!write_output(png_path, converted.png)) status = kStatusFailed;
    }
    return status;
}

// Equal text is enough even when nothing exists there yet. Otherwise device and inode decide,
// which finds one file behind two spellings, a link or a second hard link. Both must exist for
// that, so differing names of which one is new count as two files.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The cel and its palette file together or neither: the palette file is
// written first, and when the cel then cannot be written the palette file is
// put back as it was (or removed when there was none).
bool write_cel_and_palette(const std::string& cel_path, std::span<const std::uint8_t> cel,
                           const std::string& palette_path, std::span<const std::uint8_t> palette) {
    struct stat info {};
    // Remembered before anything is written, since afterwards the palette file exists in either
    // case.
    const bool existed = ::stat(palette_path.c_str(), &info) == 0;
    std::optional<std::vector<std::uint8_t>> old;
    if (existed) {
        // The old content is held in memory, as the write below replaces it on disk. If it cannot
        // be read the way back is lost, so the function gives up with both files untouched.
        old = read_file(palette_path, kMaxInputBytes);
        if (!old) {
            failure(palette_path,
                    "cannot be written: the old file cannot be read to put it back should the "
                    "cel fail");
            return false;
        }
    }
    // Nothing has to be undone when this first write fails, and write_output has already told the
    // user.
    if (!write_output(palette_path, palette)) return false;
    if (write_output(cel_path, cel)) return true;
    std::string undone;
    // Holds a value exactly when the palette file existed before, because an unreadable old file
    // has returned above.
    if (old) {
        undone = write_file_replacing(palette_path, *old, LinkRule::Follow);
    } else {
        // The new file is removed where it was made, through a link if one named it.
        char* target = ::realpath(palette_path.c_str(), nullptr);
        // realpath allocates the name it returns, hence the free below, which also accepts null.
        // The error text is copied before that call can change errno.
        if (target == nullptr || ::unlink(target) != 0) undone = std::strerror(errno);
        std::free(target);
    }
    // An empty text means the way back worked. The user hears of either outcome, after the message
    // about the cel itself.
    if (undone.empty())
        std::fprintf(stderr, "pela-cel: %s: left as it was, since the cel could not be written\n",
                     palette_path.c_str());
    else
        failure(palette_path, "written, but could not be put back as it was: " + undone);
    // False even when the palette file was restored, because the cel was not written.
    return false;
}

int from_png(int argc, char** argv) {
    const Arguments arguments = split_arguments(argc, argv, false);
    if (!arguments.error.empty()) return usage_error(arguments.error);
    if (arguments.words.size() != 2) return usage_error("from-png takes a PNG and a cel to write");
    const std::string& png_path = arguments.words[0];
    const std::string& cel_path = arguments.words[1];
    // Tested before any work: with one file for both, the cel would replace the palette just
    // written.
    if (arguments.palette && same_file(cel_path, *arguments.palette))
        return usage_error("the cel and the palette file must be two files");

    const Input png = read_input(png_path);
    if (!png.bytes) return failure(png_path, png.error);
    const PngToCelResult converted = png_to_cel(*png.bytes);
    // A refused PNG ends the command before either output is touched.
    if (!converted.ok) return failure(png_path, converted.message);
    if (!converted.note.empty())
        std::fprintf(stderr, "pela-cel: %s: %s\n", png_path.c_str(), converted.note.c_str());

    // Both files are made in memory before either is written.
    const std::vector<std::uint8_t> cel = encode_placed_cel(converted.cel);
    // Without --palette there is a single file to write and nothing to put back.
    if (!arguments.palette) return write_output(cel_path, cel) ? 0 : kStatusFailed;
    const std::vector<std::uint8_t> palette = encode_one_group_palette(converted.colors);
    return write_cel_and_palette(cel_path, cel, *arguments.palette, palette) ? 0 : kStatusFailed;
}

int info(int argc, char** argv) {
    // The program's name and the command count too, so a first file means an argc of 3. No options
    // are split off here: every further word is taken as a file, even one with a leading dash.
    if (argc < 3) return usage_error("info takes one or more files");
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        const Input input = read_input(path);
        if (!input.bytes) {
            // Unreadable files are reported on standard error while the reports go to standard
            // output, and the loop carries on with the next file.
            status = failure(path, input.error);
            continue;
        }
        const FileReport report = describe_kiss_file(path, *input.bytes);
        std::printf("%s: %s\n", path.c_str(), report.summary.c_str());
        for (const std::string& problem : report.problems)
            std::printf("  problem: %s\n", problem.c_str());
        if (!report.verdict.empty()) std::printf("  %s\n", report.verdict.c_str());
        // Listed problems, or a verdict that the paint program refuses the file, do not change the
        // status. An 8-bit cel therefore still gives 0, while a file that is no known format gives
        // 1.
        if (report.refused) status = kStatusFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first, since argv[1] is null without a command and a string_view cannot be built
    // from null.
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
    // The commands get the full argument list and skip the first two entries themselves. Their
    // result is the exit status.
    if (command == "to-png") return to_png(argc, argv);
    if (command == "from-png") return from_png(argc, argv);
    if (command == "info") return info(argc, argv);
    return usage_error("unknown command " + std::string(command));
}
