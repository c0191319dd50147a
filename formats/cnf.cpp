/*
 * Turns the text of a configuration file into a Cnf, and puts changed sets back into that text.
 * Reading goes line by line: the first character of a line picks the method that reads it, and a
 * cursor takes numbers and names from the rest. Reading a set also records the byte range of each
 * of its lines. Rewriting replaces those ranges and copies everything between them, so it needs
 * the very text the Cnf was read from.
 */
#include "formats/cnf.h"

#include <algorithm>

namespace pela {

namespace {

constexpr std::size_t kMaxProblems = 200;
// Longest rewritten line in characters, not counting the trailing comment, which may run past it.
constexpr std::size_t kRewriteWidth = 72;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor over one line, with the few token readers the lines need.
class LineCursor {
  public:
    explicit LineCursor(std::string_view line) : line_(line) {}

    bool at_end() const { return at_ >= line_.size(); }
    // The '\0' at the end is no digit and no character the readers ask for, so they need no end
    // test of their own.
    char peek() const { return at_end() ? '\0' : line_[at_]; }
    // May leave at_ one past the end, which at_end() and rest() allow for.
    void advance() { ++at_; }
    std::string_view rest() const { return line_.substr(std::min(at_, line_.size())); }

    void skip_blanks() {
        while (!at_end() && is_blank(line_[at_])) ++at_;
    }

    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }

    // A decimal number with an optional minus sign; nothing when none stands
    // here or it has more digits than any position or count needs.
    std::optional<int> number() {
        const std::size_t start = at_;
        const bool negative = take('-');
        int value = 0;
        int digits = 0;
        while (is_digit(peek())) {
            value = value * 10 + (peek() - '0');
            advance();
            // The sixth digit refuses the number and puts the cursor back, so 99999 is the largest
            // value and the int cannot overflow.
            if (++digits > 5) {
                at_ = start;
                return std::nullopt;
            }
        }
        if (digits == 0) {
            at_ = start;
            return std::nullopt;
        }
        return negative ? -value : value;
    }

    // A file name: everything up to a blank or a comment.
    std::string_view word() {
        // Leading blanks are the caller's to skip; an empty result means that a blank, a comment
        // or the end stands here.
        const std::size_t start = at_;
        while (!at_end() && !is_blank(line_[at_]) && line_[at_] != ';') ++at_;
        return line_.substr(start, at_ - start);
    }

    // Nothing left but blanks or a comment.
    bool only_comment_left() {
        // Moves past the blanks even when the answer is no, so the caller's next take() meets a
        // real character.
        skip_blanks();
        return at_end() || peek() == ';';
    }

  private:
    std::string_view line_;
    std::size_t at_ = 0;
};

class CnfReader {
  public:
    // Good for one read(), which moves the result out. The text is viewed, not copied, and must
    // outlive the reader.
    explicit CnfReader(std::string_view text) : text_(text) {}

    Cnf read() {
        // The first line end decides for the whole file; a text without one keeps the default CR
        // LF.
        const std::size_t first_newline = text_.find('\n');
        if (first_newline != std::string_view::npos)
            cnf_.line_end = first_newline > 0 && text_[first_newline - 1] == '\r' ? "\r\n" : "\n";
        std::size_t begin = 0;
        int number = 0;
        while (begin < text_.size()) {
            std::size_t end = text_.find('\n', begin);
            const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
            if (end == std::string_view::npos) end = text_.size();
            // Leaving the CR out of the range lets a replaced set line keep its own line end.
            if (end > begin && text_[end - 1] == '\r') --end;
            ++number;
            // A DOS end-of-file mark ends the text.
            if (end > begin && text_[begin] == '\x1A') break;
            read_line(number, begin, end);
            begin = next;
        }
        // Only cels that were kept count: objects 0 and 7 alone give 8.
        for (const CnfCel& cel : cnf_.cels)
            cnf_.object_count = std::max(cnf_.object_count, cel.object + 1);
        return std::move(cnf_);
    }

  private:
    // One note a line: the first thing found wrong on it.
    void problem(int line, const char* what) {
        // Lines are read in rising order, so comparing with the latest note is enough.
        if (!cnf_.problems.empty() && cnf_.problems.back().line == line) return;
        if (cnf_.problems.size() < kMaxProblems) cnf_.problems.push_back({line, what});
    }

    void read_line(int number, std::size_t begin, std::size_t end) {
        const std::string_view line = text_.substr(begin, end - begin);
        LineCursor cursor(line);
        if (line.empty() || is_blank(line[0])) {
            // While a set is open, an empty line also counts as a continuation and adds its range
            // to the set.
            if (open_set_ >= 0) {
                read_positions(number, cursor, begin, end, false);
                return;
            }
            if (!cursor.only_comment_left()) problem(number, "line not understood");
            return;
        }
        const char kind = line[0];
        if (kind == ';') return;  // a comment, FKiSS `;@` lines included
        // Any line that gets this far closes the open set. Comment lines have returned already, so
        // positions may go on after one.
        open_set_ = -1;
        cursor.advance();
        switch (kind) {
            case '(':
                read_field(number, cursor);
                return;
            case '[':
                read_border(number, cursor);
                return;
            case '=':
                return;  // a memory hint for old viewers
            case '%':
                read_palette_file(number, cursor);
                return;
            case '#':
                read_cel(number, cursor);
                return;
            case '$':
                read_set(number, cursor, begin, end);
                return;
            default:
                problem(number, "line not understood");
        }
    }

    void read_field(int number, LineCursor& cursor) {
        cursor.skip_blanks();
        const std::optional<int> width = cursor.number();
        cursor.skip_blanks();
        const bool comma = cursor.take(',');
        cursor.skip_blanks();
        const std::optional<int> height = cursor.number();
        cursor.skip_blanks();
        // Both sides are checked before either is stored, so a bad line leaves the size as it was.
        // Blanks around the numbers are fine, and text after the `)` is ignored.
        if (!width || !comma || !height || !cursor.take(')') || *width < 1 ||
            *width > kCnfMaxFieldSide || *height < 1 || *height > kCnfMaxFieldSide) {
            problem(number, "bad field size");
            return;
        }
        cnf_.width = *width;
        cnf_.height = *height;
    }

    void read_border(int number, LineCursor& cursor) {
        cursor.skip_blanks();
        const std::optional<int> color = cursor.number();
        if (!color || *color < 0 || *color > 255) {
            problem(number, "bad border colour");
            return;
        }
        cnf_.border = *color;
    }

    void read_palette_file(int number, LineCursor& cursor) {
        cursor.skip_blanks();
        const std::string_view name = cursor.word();
        if (name.empty()) {
            problem(number, "palette file without a name");
            return;
        }
        if (cnf_.palette_files.size() >= kCnfMaxPaletteFiles) {
            problem(number, "too many palette files");
            return;
        }
        // The index a cel refers to is the place among the names kept here; a `%` line without a
        // name takes no index.
        cnf_.palette_files.emplace_back(name);
    }

    void read_cel(int number, LineCursor& cursor) {
        CnfCel cel;
        cel.line = number;
        // The number must follow the `#` directly, as blanks are not skipped here.
        const std::optional<int> object = cursor.number();
        if (!object || *object < 0 || *object >= kCnfMaxObjects) {
            problem(number, "bad object number");
            return;
        }
        cel.object = *object;
        // A `.` with no number or a negative one after it gives 0, an object that is not fixed.
        if (cursor.take('.')) cel.fix = std::max(0, cursor.number().value_or(0));
        cursor.skip_blanks();
        const std::string_view name = cursor.word();
        if (name.empty()) {
            problem(number, "cel without a file name");
            return;
        }
        cel.file = name;
        bool understood = true;
        bool set_list = false;
        while (!cursor.only_comment_left()) {
            if (cursor.take('*')) {
                const std::optional<int> palette = cursor.number();
                // An index out of range is noted, but the cel is kept with the palette file it had
                // so far.
                if (palette && *palette >= 0 && *palette < kCnfMaxPaletteFiles)
                    cel.palette_file = *palette;
                else
                    understood = false;
            } else if (cursor.take(':')) {
                // A `:` with no set after it puts the cel in none: such a
                // cel is shown only by FKiSS, which this viewer ignores.
                if (!set_list) cel.sets = 0;
                // A second `:` on the line adds its sets to those of the first instead of clearing
                // them.
                set_list = true;
                for (;;) {
                    cursor.skip_blanks();
                    if (!is_digit(cursor.peek())) break;
                    // Each digit is a set of its own: `:0 2 5` gives 1 + 4 + 32 = 0x25, and `:10`
                    // means sets 1 and 0.
                    cel.sets = static_cast<std::uint16_t>(cel.sets | 1u << (cursor.peek() - '0'));
                    cursor.advance();
                }
            } else {
                understood = false;
                // The loop test left the cursor on a character that is neither blank nor `;`, so
                // word() takes at least one and the loop must end. A `;` is not stepped over, or
                // the comment would be read as more options.
                cursor.word();
                if (cursor.peek() != ';') cursor.advance();
            }
        }
        if (!understood) problem(number, "part of a cel line not understood");
        if (cnf_.cels.size() >= kCnfMaxCels) {
            problem(number, "too many cels");
            return;
        }
        cnf_.cels.push_back(std::move(cel));
    }

    void read_set(int number, LineCursor& cursor, std::size_t begin, std::size_t end) {
        const int index = set_count_;
        // Sets are numbered by the order of their `$` lines. An eleventh leaves no set open, so
        // positions on lines continuing it are not read.
        if (index >= kCnfSets) {
            problem(number, "more than ten sets");
            return;
        }
        ++set_count_;
        CnfSet& set = cnf_.sets[index];
        set.given = true;
        cursor.skip_blanks();
        const std::optional<int> group = cursor.number();
        if (group && *group >= 0 && *group <= 9) {
            set.palette_group = *group;
        } else {
            // The group stays 0 and the positions are still read.
            problem(number, "bad palette group");
        }
        // Must come before read_positions(), which finds its set through open_set_.
        open_set_ = index;
        read_positions(number, cursor, begin, end, true);
    }

    // Positions `X,Y` and `*` until the end of the line or a comment.
    void read_positions(int number, LineCursor& cursor, std::size_t begin, std::size_t end,
                        bool first_line) {
        CnfSet& set = cnf_.sets[open_set_];
        // Recorded before parsing, so a line with a bad position is also replaced when the set is
        // rewritten.
        set.spans.emplace_back(begin, end);
        bool understood = true;
        for (;;) {
            cursor.skip_blanks();
            if (cursor.at_end()) break;
            if (cursor.peek() == ';') {
                if (first_line) set.trailing_comment = cursor.rest();
                break;
            }
            if (set.positions.size() >= kCnfMaxObjects) {
                understood = false;
                break;
            }
            if (cursor.take('*')) {
                // The place in the list is the object number, so a `*` needs an entry too: `$3
                // 10,20 * 5,6` puts object 0 at 10,20 and object 2 at 5,6.
                set.positions.emplace_back(std::nullopt);
                continue;
            }
            const std::optional<int> x = cursor.number();
            cursor.skip_blanks();
            const bool comma = cursor.take(',');
            cursor.skip_blanks();
            const std::optional<int> y = cursor.number();
            // A bad pair ends the reading of this line; the positions before it stay.
            if (!x || !comma || !y) {
                understood = false;
                break;
            }
            set.positions.push_back(CnfPosition{*x, *y});
        }
        if (!understood) problem(number, "bad object position");
    }

    std::string_view text_;
    Cnf cnf_;
    int set_count_ = 0;
    int open_set_ = -1;  // the set whose continuation lines may follow, or -1
};

// Compares only what the caller can change; ranges and comments do not count as a difference.
bool same_set(const CnfSet& a, const CnfSet& b) {
    return a.palette_group == b.palette_group && a.positions == b.positions;
}

// The set's lines as this program writes them: `$G` and the positions,
// continued on lines that begin with a blank, the old comment at the end.
std::string format_set(const CnfSet& set, const std::string& line_end) {
    std::string text = "$" + std::to_string(set.palette_group);
    std::size_t line_start = 0;
    for (const std::optional<CnfPosition>& position : set.positions) {
        const std::string token =
            position ? std::to_string(position->x) + "," + std::to_string(position->y) : "*";
        // The 1 is the blank before the token. With `$0` and tokens of 7 characters, eight fit on
        // the first line (2 + 8 x 8 = 66), as a ninth would make 74; a continuation line holds
        // nine, exactly 72.
        if (text.size() - line_start + 1 + token.size() > kRewriteWidth) {
            text += line_end;
            line_start = text.size();
        }
        text += " " + token;
    }
    if (!set.trailing_comment.empty()) text += " " + set.trailing_comment;
    return text;
}

}  // namespace

Cnf read_cnf(std::string_view text) {
    // Cutting off the tail leaves the recorded offsets valid in the caller's full text.
    if (text.size() > kCnfMaxBytes) text = text.substr(0, kCnfMaxBytes);
    return CnfReader(text).read();
}

std::string rewrite_cnf_sets(std::string_view text, const Cnf& cnf,
                             const std::array<CnfSet, kCnfSets>& sets) {
    struct Replacement {
        std::size_t begin, end;
        std::string with;
    };
    std::vector<Replacement> replacements;
    for (int s = 0; s < kCnfSets; ++s) {
        const CnfSet& old_set = cnf.sets[s];
        if (!old_set.given || old_set.spans.empty() || same_set(old_set, sets[s])) continue;
        CnfSet written = sets[s];
        // The comment comes from the file, whatever the caller's set holds.
        written.trailing_comment = old_set.trailing_comment;
        // The new lines all go where the `$` line stood. Its range has no line end and
        // format_set() adds none after the last line, so the old one still follows.
        replacements.push_back(
            {old_set.spans[0].first, old_set.spans[0].second, format_set(written, cnf.line_end)});
        // Continuation lines go, each with its line end.
        for (std::size_t i = 1; i < old_set.spans.size(); ++i) {
            // The range stops before the CR or LF, so the search from there finds this line's own
            // end. Comment lines between continuation lines are in no range and stay.
            const std::size_t newline = text.find('\n', old_set.spans[i].second);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
            replacements.push_back({old_set.spans[i].first, end, {}});
        }
    }
    // The copy below only moves forward, so the ranges must be in rising order.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t at = 0;
    for (const Replacement& r : replacements) {
        if (r.begin < at || r.end > text.size()) continue;  // spans never overlap; stay safe
        out.append(text.substr(at, r.begin - at));
        out += r.with;
        at = r.end;
    }
    // The rest after the last replacement, or the whole text when no set changed.
    out.append(text.substr(at));
    return out;
}

}  // namespace pela
