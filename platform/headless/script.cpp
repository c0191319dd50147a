/*
 * Turns script text into one flat list of lines ready to run, or stops at the first error and
 * records its file and line. The parser cuts each line into tokens, looks up the command's form
 * and lets that form decide how the arguments are read and where in the ScriptLine they go. An
 * include parses another file on the spot into the same list, and a shorthand command is replaced
 * by its steps, so neither is left at run time. The lines keep pointers into the command table and
 * the caller's state fields, so both must outlive the result.
 */
#include "platform/headless/script.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/headless/script_commands.h"
#include "platform/key_codes.h"

namespace pela::headless {

namespace {

// Half-width katakana in byte order 0xA1..0xDF, and the full-width forms that
// map onto them one to one.
constexpr std::u32string_view kHalfWidthKana =
    U"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
// A character's position here is also its position in the half-width string, so the two must keep
// the same order. Voiced kana written as one character, such as ガ, have no entry.
constexpr std::u32string_view kFullWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    U"マミムメモヤユヨラリルレロワン゛゜";

// A cursor over one line. The readers skip leading space and leave pos_ just after what they took,
// so they must be called in argument order. It holds a view, so the line's string must outlive it.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

    bool at_end() {
        skip_space();
        // A '#' counts as a comment where a token would start, so the rest of the line reads as
        // its end.
        return pos_ >= line_.size() || line_[pos_] == '#';
    }

    std::optional<std::string> word() {
        skip_space();
        if (at_end()) return std::nullopt;
        const std::size_t start = pos_;
        // Runs up to the next space, so a '#' inside a word stays part of it.
        while (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_])))
            ++pos_;
        return std::string(line_.substr(start, pos_ - start));
    }

    // A decimal integer; out_of_range is set when it does not fit a long.
    std::optional<long> number(bool& out_of_range) {
        skip_space();
        const std::size_t start = pos_;
        if (pos_ < line_.size() && line_[pos_] == '-') ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        // The number must end at a space, a comment or the end of the line: "12#note" gives 12,
        // while "12ab" and a lone "-" are refused. The cursor goes back to the start on refusal.
        if (pos_ == digits ||
            (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_])) &&
             line_[pos_] != '#')) {
            pos_ = start;
            return std::nullopt;
        }
        long value = 0;
        const auto [end, error] = std::from_chars(line_.data() + start, line_.data() + pos_, value);
        // The characters are known to be a valid integer here, so a failure means that the value
        // is too large or too small. The flag lets the caller word that error differently.
        if (error != std::errc() || end != line_.data() + pos_) {
            out_of_range = true;
            return std::nullopt;
        }
        return value;
    }

    // A double-quoted string with the escapes \n \r \t \" \\ \xHH. When `escaped` is
    // given it receives, for every byte of the result, whether it came from \xHH.
    std::optional<std::string> quoted(std::string& error, std::vector<bool>* escaped = nullptr) {
        skip_space();
        if (pos_ >= line_.size() || line_[pos_] != '"') {
            error = "expected a string in double quotes";
            return std::nullopt;
        }
        ++pos_;
        std::string out;
        while (pos_ < line_.size() && line_[pos_] != '"') {
            char c = line_[pos_++];
            if (c != '\\') {
                out.push_back(c);
                // One flag goes in for each byte put into out; typed_bytes indexes both by the
                // same position.
                if (escaped) escaped->push_back(false);
                continue;
            }
            // A backslash as the last character leaves the cursor at the end, where the check
            // after the loop reports an unterminated string.
            if (pos_ >= line_.size()) break;
            c = line_[pos_++];
            switch (c) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case 'x': {
                    if (pos_ + 2 > line_.size() ||
                        !std::isxdigit(static_cast<unsigned char>(line_[pos_])) ||
                        !std::isxdigit(static_cast<unsigned char>(line_[pos_ + 1]))) {
                        error = "\\x needs two hexadecimal digits";
                        return std::nullopt;
                    }
                    out.push_back(static_cast<char>(
                        std::stoi(std::string(line_.substr(pos_, 2)), nullptr, 16)));
                    // This case pushes its own flag and continues, so that the shared push after
                    // the switch does not add a second one for the same byte.
                    if (escaped) escaped->push_back(true);
                    pos_ += 2;
                    continue;
                }
                default:
                    error = std::string("unknown escape \\") + c;
                    return std::nullopt;
            }
            if (escaped) escaped->push_back(false);
        }
        // The loop stops either on the closing quote or at the end of the line; the second means
        // the quote never came.
        if (pos_ >= line_.size()) {
            error = "unterminated string";
            return std::nullopt;
        }
        ++pos_;
        return out;
    }

    // A path: a quoted string, or a bare word.
    std::optional<std::string> path(std::string& error) {
        skip_space();
        if (pos_ < line_.size() && line_[pos_] == '"') return quoted(error);
        // A missing word leaves error untouched. Callers tell it from a bad quoted string by
        // testing whether error is empty, and then supply their own message.
        return word();
    }

  private:
    void skip_space() {
        while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
    }
    std::string_view line_;
    std::size_t pos_ = 0;
};

// The length of the UTF-8 sequence that starts at text[i], or 0 when the
// byte there does not start a well-formed sequence.
std::size_t utf8_sequence_length(const std::string& text, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. 0xC0 and 0xC1 could only start overlong forms and 0xF5 and
    // above would pass the end of Unicode, so they count as no start at all, like a stray
    // continuation byte.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

char32_t decode_utf8_at(const std::string& text, std::size_t i, std::size_t length) {
    // Indexed by sequence length; the mask strips the bits of the lead byte that encode that
    // length. For E3 82 A2, 0xE3 & 0x0F is 3, then 3 << 6 | 0x02 is 0xC2, then 0xC2 << 6 | 0x22 is
    // 0x30A2, the katakana ア. The length must be one that utf8_sequence_length returned, and not
    // 0.
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(text[i]) & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k)
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return value;
}

// The bytes `type` puts into the keyboard buffer: ASCII as it is, other
// characters as their half-width katakana byte where they have one (others
// are left out). A byte written as \xHH, and a byte that is not UTF-8, goes
// in as itself.
std::string typed_bytes(const std::string& text, const std::vector<bool>& escaped) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Length 0 sends an escaped byte out alone, so that a written \xE3 is not joined with the
        // bytes after it into one character.
        const std::size_t length = escaped[i] ? 0 : utf8_sequence_length(text, i);
        if (length <= 1) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        const char32_t ch = decode_utf8_at(text, i, length);
        i += length;
        auto at = kHalfWidthKana.find(ch);
        if (at == std::u32string_view::npos) at = kFullWidthKana.find(ch);
        // ア stands at position 16 in the full-width string, so it becomes 0xA1 + 16 = 0xB1. A
        // character found in neither string adds nothing.
        if (at != std::u32string_view::npos) out.push_back(static_cast<char>(0xA1 + at));
    }
    return out;
}

// A row of expect-pixels: hex digits only, perhaps indented, perhaps with a
// comment after them.
std::optional<std::string> pixel_row(std::string_view line) {
    Tokenizer tokens(line);
    if (tokens.at_end()) return std::nullopt;
    const std::string word = *tokens.word();
    for (const char c : word)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // A second word means that this is not a row, so the caller ends the block here and parses the
    // line as an ordinary command.
    if (!tokens.at_end()) return std::nullopt;
    return word;
}

std::vector<std::string> split_lines(const std::string& source) {
    std::vector<std::string> lines;
    std::istringstream input(source);
    std::string raw;
    while (std::getline(input, raw)) {
        // Lets files with CR LF line ends parse like the others. Blank lines are kept, because the
        // position in the list gives the line number.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(raw);
    }
    return lines;
}

// Only a regular file: a folder reads as nothing, a pipe may never end.
std::optional<std::string> read_from_disk(const std::string& path) {
    std::error_code error;
    // The error_code form returns false for a missing path instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    // Asks the file and not text for its state: copying an empty file sets the fail bit on text,
    // yet is a good read of an empty script.
    if (file.bad()) return std::nullopt;
    return text.str();
}

// Counts the mandatory plain numbers and times for the error message, 5 for expect-rect; keys and
// choices are not included.
int required_numbers(const CommandForm& form) {
    int count = 0;
    for (const ArgumentForm& arg : form.arguments)
        if (!arg.optional && (arg.kind == ArgKind::Number || arg.kind == ArgKind::Ms)) ++count;
    return count;
}

// Includes deeper than this are refused: a cycle through links that the
// path check cannot see ends here.
constexpr int kMaxIncludeDepth = 16;

// Parses the top file and, through include, the files under it. The result and the chain of open
// files are shared by all levels of the recursion. It keeps a reference to the options, which must
// outlive it.
class Parser {
  public:
    explicit Parser(const ParseOptions& options) : options_(options) {
        // Normalized in the same way as include targets, so that "./a" and "a" compare equal when
        // a script includes itself. Standard input has no path that an include could name.
        if (options.script_name != "-")
            open_files_.push_back(std::filesystem::path(options.script_name).lexically_normal());
    }

    // Parses one file into result; false at the first error.
    bool parse_file(const std::string& source, std::shared_ptr<const SourceFile> file, int depth);

    ParseResult result;

  private:
    // Returns false so that callers can record the error and leave in one statement.
    bool fail(const SourceFile& file, int line_number, const std::string& reason) {
        result.error = reason;
        result.error_file = file.name;
        result.error_line = line_number;
        return false;
    }
    bool include(Tokenizer& tokens, const std::shared_ptr<const SourceFile>& file, int line_number,
                 int depth);
    bool argument(const ArgumentForm& arg, Tokenizer& tokens, ScriptLine& line,
                  std::string& error) const;
    bool pixel_rows(const std::vector<std::string>& lines, std::size_t& index, ScriptLine& line,
                    std::string& error) const;

    const ParseOptions& options_;
    std::vector<std::string> open_files_;  // the chain of includes being parsed
};

bool Parser::parse_file(const std::string& source, std::shared_ptr<const SourceFile> file,
                        int depth) {
    const std::vector<std::string> lines = split_lines(source);
    // pixel_rows moves index on past the rows it takes, so the loop goes on with the line after
    // them.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int line_number = static_cast<int>(index) + 1;
        Tokenizer tokens(lines[index]);
        if (tokens.at_end()) continue;
        const std::string name = *tokens.word();
        // Handled ahead of the command table, because it changes what is parsed and leaves no line
        // to run.
        if (name == "include") {
            if (!include(tokens, file, line_number, depth)) return false;
            continue;
        }
        const CommandForm* form = find_command(name);
        if (!form) return fail(*file, line_number, "unknown command '" + name + "'");
        ScriptLine line;
        line.command = form;
        line.source = file;
        line.line_number = line_number;
        std::string error;
        for (const ArgumentForm& arg : form->arguments) {
            // The rows stand on the following lines. They are read once the rest of this line has
            // proved good.
            if (arg.kind == ArgKind::PixelRows) continue;
            if (!argument(arg, tokens, line, error)) return fail(*file, line_number, error);
        }
        if (!tokens.at_end()) return fail(*file, line_number, "unexpected text after the command");
        // On a row of the wrong width index already stands at that row, so the error names it;
        // with no rows at all it still stands at the command.
        if (!form->arguments.empty() && form->arguments.back().kind == ArgKind::PixelRows &&
            !pixel_rows(lines, index, line, error))
            return fail(*file, static_cast<int>(index) + 1, error);
        // A shorthand adds its steps in its own place, and the line itself is not kept.
        if (form->expand) {
            form->expand(line, result.lines);
        } else {
            result.lines.push_back(std::move(line));
        }
    }
    return true;
}

bool Parser::include(Tokenizer& tokens, const std::shared_ptr<const SourceFile>& file,
                     int line_number, int depth) {
    std::string error;
    const auto path = tokens.path(error);
    if (!path) return fail(*file, line_number, error.empty() ? "'include' needs a path" : error);
    if (!tokens.at_end()) return fail(*file, line_number, "unexpected text after the command");
    // Relative to the folder of the including file; standard input's folder
    // is the current one.
    std::filesystem::path target(*path);
    // In tests/main, an include of lib/a becomes tests/lib/a. An absolute path is taken as it is.
    if (target.is_relative() && file->name != "-")
        target = std::filesystem::path(file->name).parent_path() / target;
    const std::string name = target.lexically_normal().string();
    // Compares with the files still open, not with every file read so far, so a script may include
    // the same file twice in a row but not from within itself.
    for (const std::string& open : open_files_)
        if (open == name) return fail(*file, line_number, "'" + name + "' includes itself");
    // The top file has depth 0, so 16 nested includes pass and a file at depth 16 can include
    // nothing further.
    if (depth >= kMaxIncludeDepth)
        return fail(*file, line_number,
                    "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
    const auto source = options_.read_file ? options_.read_file(name) : read_from_disk(name);
    if (!source) return fail(*file, line_number, "cannot read '" + name + "'");
    auto included = std::make_shared<SourceFile>();
    included->name = name;
    // Each file keeps its includer alive, so the chain of names can still be printed while the
    // script runs.
    included->included_from = file;
    included->included_at = line_number;
    // Pushed for just as long as the file is being parsed, and popped on failure too.
    open_files_.push_back(name);
    const bool ok = parse_file(*source, included, depth + 1);
    open_files_.pop_back();
    return ok;
}

// Reads one argument as its form says and stores it in the line. Numbers, times, keys and choices
// are appended to line.numbers, while texts and paths share line.text.
bool Parser::argument(const ArgumentForm& arg, Tokenizer& tokens, ScriptLine& line,
                      std::string& error) const {
    const std::string name(line.name());
    const bool at_end = tokens.at_end();
    if (at_end && arg.optional) {
        // The fallback takes the argument's place in numbers, so handlers can use fixed positions
        // whether or not it was written: tap without a time still has numbers[1] = 60.
        line.numbers.push_back(arg.fallback);
        return true;
    }
    switch (arg.kind) {
        case ArgKind::Number:
        case ArgKind::Ms: {
            if (at_end) {
                error = "'" + name + "' needs " + std::to_string(required_numbers(*line.command)) +
                        " number(s)";
                return false;
            }
            bool out_of_range = false;
            const auto value = tokens.number(out_of_range);
            if (!value) {
                error = out_of_range ? "number out of range" : "expected a number";
                return false;
            }
            // wait_ms and wait_for_text convert the time to an unsigned type, where a negative
            // value would become an enormous wait.
            if (arg.kind == ArgKind::Ms && *value < 0) {
                error = "a time in ms cannot be negative";
                return false;
            }
            line.numbers.push_back(*value);
            return true;
        }
        case ArgKind::Key: {
            const auto key_name = tokens.word();
            if (!key_name) {
                error = "'" + name + "' needs a key name";
                return false;
            }
            const auto code = key_code_by_name(*key_name);
            if (!code) {
                error = "unknown key '" + *key_name + "'";
                return false;
            }
            line.numbers.push_back(*code);
            return true;
        }
        case ArgKind::Choice: {
            const auto word = tokens.word();
            int count = 0;
            // Unused slots of choices are empty and end the list. When no word matches, count is
            // left at the number of real choices, which the message below needs.
            for (; count < static_cast<int>(arg.choices.size()) && !arg.choices[count].empty();
                 ++count)
                if (word && *word == arg.choices[count]) {
                    line.numbers.push_back(count);
                    return true;
                }
            error = "expected " + std::string(arg.choices[0]);
            // Puts commas between the choices and "or" before the last: "expected TERM, HUP or
            // INT".
            for (int i = 1; i < count; ++i)
                error += (i + 1 < count ? ", " : " or ") + std::string(arg.choices[i]);
            return false;
        }
        case ArgKind::Text:
        case ArgKind::Typed: {
            std::vector<bool> escaped;
            // Typed text alone needs the flags, because typed_bytes must tell a byte written as
            // \xHH from an ordinary character.
            const auto text = tokens.quoted(error, arg.kind == ArgKind::Typed ? &escaped : nullptr);
            if (!text) return false;
            line.text = arg.kind == ArgKind::Typed ? typed_bytes(*text, escaped) : *text;
            return true;
        }
        case ArgKind::Path: {
            const auto path = tokens.path(error);
            if (!path) {
                if (error.empty()) error = "'" + name + "' needs a path";
                return false;
            }
            line.text = *path;
            return true;
        }
        case ArgKind::NumberField:
        case ArgKind::TextField: {
            const bool numeric = arg.kind == ArgKind::NumberField;
            const auto field = tokens.word();
            if (!field) {
                error = "'" + name + "' needs a field name";
                return false;
            }
            const auto found = find_state_field(options_.fields, *field);
            // The field must have the reader that this command calls, so a text field in
            // expect-state is refused here and the handlers can call the reader without testing
            // it.
            if (!found || (numeric ? !found->field->number : !found->field->text)) {
                error = std::string(numeric ? "unknown state field '" : "unknown string field '") +
                        *field + "'";
                return false;
            }
            line.field = *field;
            line.state_field = *found;
            return true;
        }
        // Not reached from parse_file, which leaves this kind to pixel_rows.
        case ArgKind::PixelRows:
            break;
    }
    return true;
}

// Takes the rows that follow lines[index] and leaves index at the last one.
bool Parser::pixel_rows(const std::vector<std::string>& lines, std::size_t& index, ScriptLine& line,
                        std::string& error) const {
    while (index + 1 < lines.size()) {
        auto row = pixel_row(lines[index + 1]);
        // The first line that is not a row ends the block, a blank line or a comment included.
        if (!row) break;
        ++index;
        // Equal widths are a rule that expect_pixels relies on, since it takes the width from the
        // first row.
        if (!line.rows.empty() && row->size() != line.rows[0].size()) {
            error = "a row of " + std::to_string(line.rows[0].size()) + " pixels, as the first";
            return false;
        }
        line.rows.push_back(std::move(*row));
    }
    if (line.rows.empty()) {
        error = "'" + std::string(line.name()) + "' needs rows of hex digits on the lines after it";
        return false;
    }
    return true;
}

}  // namespace

std::string_view ScriptLine::name() const {
    return command ? command->name : std::string_view();
}

// Tries the patterns in table order and returns the first that fits the whole name, with its
// indexes. The pointer in the result leads into the caller's table.
std::optional<FieldRef> find_state_field(StateFields fields, std::string_view name) {
    for (const StateField& field : fields) {
        FieldRef found{&field, {}};
        std::size_t at = 0;
        int index = 0;
        bool matches = true;
        for (std::size_t p = 0; p < field.pattern.size() && matches; ++p) {
            if (field.pattern[p] != '#') {
                // An ordinary pattern character must equal the next character of the name; at
                // moves along the name and p along the pattern.
                matches = at < name.size() && name[at++] == field.pattern[p];
                continue;
            }
            // A decimal index below its limit.
            const std::size_t digits = at;
            while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) ++at;
            const std::string_view number = name.substr(digits, at - digits);
            int value = 0;
            const auto [end, failure] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            // No digits, an overflow or an index at its limit all fail the match: with a limit of
            // 16, 15 fits and 16 does not. The test of index comes first because it guards both
            // two-element arrays.
            matches = index < 2 && !number.empty() && failure == std::errc() &&
                      end == number.data() + number.size() && value < field.limits[index];
            if (matches) found.indexes[index++] = value;
        }
        // The name must be used up as well, or a field followed by extra characters would pass.
        if (matches && at == name.size()) return found;
    }
    return std::nullopt;
}

ParseResult parse_script(const std::string& source, const ParseOptions& options) {
    Parser parser(options);
    auto top = std::make_shared<SourceFile>();
    top->name = options.script_name;
    // The returned flag is not needed: a failure has set result.error. Lines read before the error
    // stay in the result, so callers must look at error first.
    parser.parse_file(source, top, 0);
    return std::move(parser.result);
}

}  // namespace pela::headless
