#include "platform/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/key_codes.h"

namespace pela::headless {

namespace {

// Half-width katakana in byte order 0xA1..0xDF, and the full-width forms that
// map onto them one to one.
constexpr std::u32string_view kHalfWidthKana =
    U"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
constexpr std::u32string_view kFullWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

class Tokenizer {
public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

    bool at_end() {
        skip_space();
        return pos_ >= line_.size() || line_[pos_] == '#';
    }

    std::optional<std::string> word() {
        skip_space();
        if (at_end()) return std::nullopt;
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        return std::string(line_.substr(start, pos_ - start));
    }

    // A decimal integer; out_of_range is set when it does not fit a long.
    std::optional<long> number(bool& out_of_range) {
        skip_space();
        const std::size_t start = pos_;
        if (pos_ < line_.size() && line_[pos_] == '-') ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        if (pos_ == digits || (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_])) &&
                               line_[pos_] != '#')) {
            pos_ = start;
            return std::nullopt;
        }
        long value = 0;
        const auto [end, error] = std::from_chars(line_.data() + start, line_.data() + pos_, value);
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
                if (escaped) escaped->push_back(false);
                continue;
            }
            if (pos_ >= line_.size()) break;
            c = line_[pos_++];
            switch (c) {
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case 'x': {
                    if (pos_ + 2 > line_.size() || !std::isxdigit(static_cast<unsigned char>(line_[pos_])) ||
                        !std::isxdigit(static_cast<unsigned char>(line_[pos_ + 1]))) {
                        error = "\\x needs two hexadecimal digits";
                        return std::nullopt;
                    }
                    out.push_back(static_cast<char>(std::stoi(std::string(line_.substr(pos_, 2)), nullptr, 16)));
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
        if (at != std::u32string_view::npos) out.push_back(static_cast<char>(0xA1 + at));
    }
    return out;
}

bool known_numeric_field(const std::string& field) {
    static const char* const kPlain[] = {"tool",     "draw_color", "palette_group", "idle",
                                         "zoom_active", "info_col", "info_row",     "info_attr",
                                         "mouse_x",  "mouse_y"};
    for (const char* name : kPlain)
        if (field == name) return true;
    int i = 0, g = 0, c = 0;
    char channel = 0;
    int consumed = 0;
    if (std::sscanf(field.c_str(), "protect[%d]%n", &i, &consumed) == 1 &&
        consumed == static_cast<int>(field.size()))
        return i >= 0 && i < 16;
    consumed = 0;
    if (std::sscanf(field.c_str(), "palettes[%d].%c[%d]%n", &g, &channel, &c, &consumed) == 3 &&
        consumed == static_cast<int>(field.size()))
        return g >= 0 && g < 10 && c >= 0 && c < 16 && (channel == 'r' || channel == 'g' || channel == 'b');
    return false;
}

bool known_string_field(const std::string& field) {
    static const char* const kNames[] = {"cel_name", "kcf_name", "cnf_name",  "editor_name",
                                         "file_dir", "work_dir", "start_dir", "exe_dir"};
    for (const char* name : kNames)
        if (field == name) return true;
    return false;
}

}  // namespace

bool runs_after_end(Command command) {
    switch (command) {
        case Command::ExpectPixel:
        case Command::ExpectRect:
        case Command::ExpectText:
        case Command::ExpectState:
        case Command::ExpectString:
        case Command::ExpectPalette:
        case Command::ExpectMouse:
        case Command::ExpectFile:
        case Command::ExpectNoFile:
        case Command::ExpectDisplay:
        case Command::SaveScreen:
        case Command::SavePixels:
        case Command::SaveText:
        case Command::WaitText:
            return true;
        default:
            return false;
    }
}

ParseResult parse_script(const std::string& source) {
    ParseResult result;
    std::istringstream input(source);
    std::string raw;
    int line_number = 0;
    auto fail = [&](const std::string& reason) {
        result.error = reason;
        result.error_line = line_number;
        return result;
    };
    while (std::getline(input, raw)) {
        ++line_number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Tokenizer tokens(raw);
        if (tokens.at_end()) continue;
        const std::string name = *tokens.word();
        ScriptLine line;
        line.line_number = line_number;
        std::string error;

        auto numbers = [&](int required, int optional) -> bool {
            for (int i = 0; i < required + optional; ++i) {
                if (tokens.at_end()) {
                    if (i < required) {
                        error = "'" + name + "' needs " + std::to_string(required) + " number(s)";
                        return false;
                    }
                    break;
                }
                bool out_of_range = false;
                const auto value = tokens.number(out_of_range);
                if (!value) {
                    error = out_of_range ? "number out of range" : "expected a number";
                    return false;
                }
                line.numbers.push_back(*value);
            }
            return true;
        };
        // A time in virtual milliseconds must not be negative.
        auto duration_ok = [&](std::size_t index) -> bool {
            if (index >= line.numbers.size() || line.numbers[index] >= 0) return true;
            error = "a time in ms cannot be negative";
            return false;
        };
        auto string_arg = [&](std::vector<bool>* escaped = nullptr) -> bool {
            const auto text = tokens.quoted(error, escaped);
            if (!text) return false;
            line.text = *text;
            return true;
        };
        auto key_arg = [&]() -> std::optional<int> {
            const auto key_name = tokens.word();
            if (!key_name) {
                error = "'" + name + "' needs a key name";
                return std::nullopt;
            }
            const auto code = key_code_by_name(*key_name);
            if (!code) error = "unknown key '" + *key_name + "'";
            return code;
        };
        auto button_arg = [&](bool optional) -> std::optional<int> {
            if (optional && tokens.at_end()) return 0;
            const auto button = tokens.word();
            if (button && *button == "left") return 0;
            if (button && *button == "right") return 1;
            error = "expected left or right";
            return std::nullopt;
        };
        auto push = [&](Command command, std::vector<long> values = {}) {
            ScriptLine extra = line;
            extra.command = command;
            if (!values.empty()) extra.numbers = std::move(values);
            result.lines.push_back(extra);
        };

        bool ok = true;
        if (name == "wait") {
            ok = numbers(1, 0) && duration_ok(0);
            if (ok) push(Command::Wait);
        } else if (name == "wait-text") {
            ok = string_arg() && numbers(0, 1) && duration_ok(0);
            if (ok) {
                if (line.numbers.empty()) line.numbers.push_back(5000);
                push(Command::WaitText);
            }
        } else if (name == "move") {
            ok = numbers(2, 0);
            if (ok) push(Command::Move);
        } else if (name == "press" || name == "release") {
            const auto button = button_arg(false);
            ok = button.has_value();
            if (ok) push(name == "press" ? Command::Press : Command::Release, {*button});
        } else if (name == "click") {
            ok = numbers(2, 0);
            std::optional<int> button;
            if (ok) {
                button = button_arg(true);
                ok = button.has_value();
            }
            if (ok) {
                const long x = line.numbers[0], y = line.numbers[1];
                push(Command::Move, {x, y});
                push(Command::Press, {*button});
                push(Command::Wait, {40});
                push(Command::Release, {*button});
                push(Command::Wait, {40});
            }
        } else if (name == "keydown" || name == "keyup") {
            const auto code = key_arg();
            ok = code.has_value();
            if (ok) push(name == "keydown" ? Command::KeyDown : Command::KeyUp, {*code});
        } else if (name == "tap") {
            const auto code = key_arg();
            ok = code.has_value() && numbers(0, 1) && duration_ok(0);
            if (ok) {
                const long hold = line.numbers.empty() ? 60 : line.numbers[0];
                push(Command::KeyDown, {*code});
                push(Command::Wait, {hold});
                push(Command::KeyUp, {*code});
                push(Command::Wait, {60});
            }
        } else if (name == "type") {
            std::vector<bool> escaped;
            ok = string_arg(&escaped);
            if (ok) {
                line.text = typed_bytes(line.text, escaped);
                push(Command::Type);
            }
        } else if (name == "expect-pixel") {
            ok = numbers(3, 0);
            if (ok) push(Command::ExpectPixel);
        } else if (name == "expect-rect") {
            ok = numbers(5, 0);
            if (ok) push(Command::ExpectRect);
        } else if (name == "expect-text") {
            ok = numbers(2, 0) && string_arg();
            if (ok) push(Command::ExpectText);
        } else if (name == "expect-state") {
            const auto field = tokens.word();
            ok = field.has_value() && known_numeric_field(*field);
            if (!ok) error = "unknown state field '" + field.value_or("") + "'";
            if (ok) {
                line.field = *field;
                ok = numbers(1, 0);
            }
            if (ok) push(Command::ExpectState);
        } else if (name == "expect-string") {
            const auto field = tokens.word();
            ok = field.has_value() && known_string_field(*field);
            if (!ok) error = "unknown string field '" + field.value_or("") + "'";
            if (ok) {
                line.field = *field;
                ok = string_arg();
            }
            if (ok) push(Command::ExpectString);
        } else if (name == "expect-palette") {
            ok = numbers(4, 0);
            if (ok) push(Command::ExpectPalette);
        } else if (name == "expect-mouse") {
            ok = numbers(2, 0);
            if (ok) push(Command::ExpectMouse);
        } else if (name == "expect-file") {
            const auto path = tokens.path(error);
            ok = path.has_value();
            if (!ok) error = "expect-file needs a path";
            if (ok) {
                line.text = *path;
                ok = numbers(0, 1);
            }
            if (ok) {
                if (line.numbers.empty()) line.numbers.push_back(-1);
                push(Command::ExpectFile);
            }
        } else if (name == "expect-display") {
            // expect-display graphics|text on|off: whether that layer is shown.
            const auto layer = tokens.word();
            const auto state = tokens.word();
            ok = layer && (*layer == "graphics" || *layer == "text") && state &&
                 (*state == "on" || *state == "off");
            if (!ok) error = "expected graphics or text, then on or off";
            if (ok) push(Command::ExpectDisplay, {*layer == "text" ? 1 : 0, *state == "on" ? 1 : 0});
        } else if (name == "expect-no-file" || name == "save-screen" || name == "save-text" ||
                   name == "save-pixels") {
            const auto path = tokens.path(error);
            ok = path.has_value();
            if (!ok) error = "'" + name + "' needs a path";
            if (ok) line.text = *path;
            if (ok && name == "save-pixels") {
                ok = numbers(0, 1);
                if (ok && line.numbers.empty()) line.numbers.push_back(0);
                if (ok && line.numbers[0] != 0 && line.numbers[0] != 1) {
                    ok = false;
                    error = "the page is 0 or 1";
                }
            }
            if (ok) {
                push(name == "expect-no-file" ? Command::ExpectNoFile
                     : name == "save-screen"  ? Command::SaveScreen
                     : name == "save-text"    ? Command::SaveText
                                              : Command::SavePixels);
            }
        } else {
            return fail("unknown command '" + name + "'");
        }
        if (!ok) return fail(error);
        if (!tokens.at_end()) return fail("unexpected text after the command");
    }
    return result;
}

}  // namespace pela::headless
