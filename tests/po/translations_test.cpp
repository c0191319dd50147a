// The English catalogue against the texts the sources mark: every text has a
// translation, and every translation fits the room its comment (or, without
// one, its original) gives it on the text plane. See platform/texts.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_plane.h"
#include "platform/texts.h"

namespace pela {
namespace {

// Reads PO files into maps by msgid and checks them against each other: the template supplies the
// texts and their room rules, the English file the translations, and room_problem turns each pair
// into a complaint or an empty string. A separate scan takes the string literals from the source
// folders and looks for the Japanese ones inside the template's msgids. The remaining tests cover
// choosing a language, finding the catalogue's folder and looking texts up. The chosen language
// outlives a test, so the tests that switch it share a fixture that puts Japanese back.
struct PoEntry {
    std::string id;
    std::string text;  // msgstr
    std::vector<std::string>
        rooms;  // each "room:" comment's words (a text shown in several places)
    // A fuzzy entry counts as untranslated, even when it has a text.
    bool fuzzy = false;
    int line = 0;
};

// Takes what lies between the first and the last quote, so a keyword such as msgid in front needs
// no stripping. It serves both PO lines and C++ literals; without two quotes the result is empty.
std::string unquote(const std::string& quoted) {
    std::string out;
    const std::size_t first = quoted.find('"');
    const std::size_t last = quoted.rfind('"');
    if (first == std::string::npos || last <= first) return out;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (quoted[i] != '\\' || i + 1 >= last) {
            out.push_back(quoted[i]);
            continue;
        }
        const char c = quoted[++i];
        out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
    }
    return out;
}

// The live entries of a PO or POT file, by msgid; obsolete ones are left out.
std::map<std::string, PoEntry> read_po(const std::string& path) {
    std::map<std::string, PoEntry> entries;
    std::ifstream file(path);
    // A failed EXPECT lets the function go on and return an empty map; an ASSERT cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(file) << "cannot read " << path;
    PoEntry entry;
    // The string that continuation lines are appended to. It points into `entry`, and null means
    // that such lines are ignored.
    std::string* field = nullptr;
    int number = 0;
    // Stores the entry gathered so far and starts afresh. The PO header has an empty msgid and is
    // dropped here, as is the nothing between two blank lines; a repeated msgid replaces the
    // earlier entry.
    const auto finish = [&] {
        if (!entry.id.empty()) entries[entry.id] = entry;
        entry = PoEntry{};
        field = nullptr;
    };
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (line.empty()) {
            finish();
        } else if (line.starts_with("#. room:")) {
            // The eight characters of the prefix go; the space after them is skipped later, when
            // room_problem reads the rule as a word.
            entry.rooms.push_back(line.substr(8));
        } else if (line.starts_with("#,")) {
            if (line.find("fuzzy") != std::string::npos) entry.fuzzy = true;
        } else if (line.starts_with("msgid ")) {
            entry.line = number;
            field = &entry.id;
            *field = unquote(line);
        } else if (line.starts_with("msgstr ")) {
            field = &entry.text;
            *field = unquote(line);
        } else if (line.starts_with("\"") && field) {
            *field += unquote(line);
        } else if (!line.starts_with("#")) {
            // Lines starting with # match no branch here, so an obsolete "#~ msgid" sets no id and
            // finish drops its entry.
            field = nullptr;  // msgctxt and plural forms are not used
        }
    }
    // The last entry may end with the file instead of a blank line.
    finish();
    return entries;
}

// Gives one row more than there are newlines: "Setting\n" becomes "Setting" and an empty row, and
// an empty text is one empty row.
std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    rows.push_back(text.substr(start));
    return rows;
}

// Why `translation` does not fit the room `room` gives beside `original`;
// empty when it fits.
std::string room_problem(const std::string& original, const std::string& translation,
                         const std::string& room) {
    const std::vector<std::string> from = rows_of(original);
    const std::vector<std::string> to = rows_of(translation);
    // Only the first word is the rule; further words in the comment are ignored.
    std::istringstream words(room);
    std::string rule;
    words >> rule;
    // W, WxH or M..W
    int least = 0, width = 0, height = 0;
    std::istringstream size(rule);
    bool sized = static_cast<bool>(size >> width);
    if (sized && size.peek() == 'x') sized = static_cast<bool>(size.ignore() >> height);
    // For "6..10" the 6 read as the width becomes the least, the two dots are skipped and 10
    // becomes the width. A least above the width makes the rule invalid.
    if (sized && size.peek() == '.') {
        least = width;
        sized = size.ignore(2) && size >> width && least <= width;
    }
    // Reading the last number runs into the end of the string, so anything left over, as in "12a",
    // spoils the rule.
    if (sized && !size.eof()) sized = false;
    // Only WxH lets a translation break its rows differently; under the other rules the row count
    // must stay the original's.
    const bool reflowed = sized && height > 0;
    if (!rule.empty() && rule != "same" && !sized) return "the room \"" + room + "\" is not a rule";

    if (reflowed) {
        // A closing newline ends the last row rather than starting a new one.
        const std::size_t used = to.size() - (to.size() > 1 && to.back().empty() ? 1 : 0);
        // "Page\nof help\n" splits into three rows, the last one empty, so two are used and 8x2
        // holds them.
        if (used > static_cast<std::size_t>(height))
            return std::to_string(used) + " rows where " + std::to_string(height) + " fit";
    } else if (to.size() != from.size()) {
        return std::to_string(to.size()) + " rows where the original has " +
               std::to_string(from.size());
    }
    for (std::size_t i = 0; i < to.size(); ++i) {
        const int cells = text_width(to[i]);
        // A reflowed text can have more rows than its original. The 0 then does no harm, because a
        // sized rule takes its limit from the width.
        const int original_cells = i < from.size() ? text_width(from[i]) : 0;
        const int limit = sized ? width : original_cells;
        const std::string where = "row " + std::to_string(i + 1) + " \"" + to[i] + "\" is " +
                                  std::to_string(cells) + " cells";
        // Widths are compared with the placeholders as written: "組 %1d 終" is 2+1+3+1+2 = 9 cells,
        // and so is "Gr %1d En".
        if (rule == "same" && cells != original_cells)
            return where + ", the original's " + std::to_string(original_cells);
        if (cells > limit) return where + ", the room " + std::to_string(limit);
        // The empty row after a closing newline shows nothing and is excused from the least width.
        // A wholly empty translation is not, since its only row has index 0.
        const bool closing =
            i + 1 == to.size() && i > 0 && to[i].empty();  // after a closing newline
        if (cells < least && !closing)
            return where + ", at least " + std::to_string(least) + " must be";
    }
    return "";
}

TEST(Translations, EveryTextHasAnEnglishTranslationThatFitsItsRoom) {
    const std::map<std::string, PoEntry> marked = read_po(PELA_POT_FILE);
    const std::map<std::string, PoEntry> english = read_po(PELA_EN_PO);
    // An empty template would let the loop below pass without checking anything.
    ASSERT_GT(marked.size(), 30u) << "the template holds the marked texts";
    for (const auto& [id, original] : marked) {
        const auto found = english.find(id);
        if (found == english.end() || found->second.text.empty() || found->second.fuzzy) {
            ADD_FAILURE() << "no English text for \"" << id << "\" (" PELA_POT_FILE ":"
                          << original.line << ")";
            continue;
        }
        std::vector<std::string> rooms = original.rooms;
        // An empty room stands for no comment, so room_problem measures against the original's own
        // rows.
        if (rooms.empty()) rooms.push_back("");
        // A text shown in several places must fit each of them.
        for (const std::string& room : rooms)
            EXPECT_EQ(room_problem(id, found->second.text, room), "")
                << "\"" << id << "\" (" PELA_EN_PO ":" << found->second.line << ")";
    }
}

// Whether a UTF-8 text holds kana or kanji: a Japanese text to be shown.
bool has_japanese(const std::string& text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Kana and kanji take three bytes in UTF-8, led by 1110xxxx. Continuation bytes never look
        // like that, so stepping one byte at a time cannot misread the middle of a character.
        if ((lead & 0xF0) != 0xE0) continue;
        const char32_t ch = (lead & 0x0F) << 12 |
                            (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6 |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        // 設 is E8 A8 AD: 0x8000 + 0xA00 + 0x2D = 0x8A2D, within the kanji range. Half-width
        // katakana lie outside both ranges and do not count.
        if ((ch >= 0x3040 && ch <= 0x30FF) || (ch >= 0x4E00 && ch <= 0x9FFF)) return true;
    }
    return false;
}

// The narrow string literals of a source line, escapes undone; comment lines
// and wide (U"", u"", L"") literals, which hold character tables, are left out.
std::vector<std::string> narrow_literals(const std::string& line) {
    std::vector<std::string> literals;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "//") == 0) return literals;
    for (std::size_t i = first; i < line.size(); ++i) {
        // Literals are skipped whole further down, so a // inside one does not end the scan.
        if (line.compare(i, 2, "//") == 0) break;
        if (line[i] == '\'') {
            // Moves to the closing quote of 'x' or '\n', so that the character '"' is not taken
            // for the start of a string.
            i += line[i + 1] == '\\' ? 3 : 2;
            continue;
        }
        if (line[i] != '"') continue;
        // Only the character just before the quote is looked at, so a u8"" literal counts as
        // narrow.
        const bool wide = i > 0 && (line[i - 1] == 'U' || line[i - 1] == 'u' || line[i - 1] == 'L');
        std::size_t end = i + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        if (!wide) literals.push_back(unquote(line.substr(i, end - i + 1)));
        // Wide literals are passed over too; otherwise their closing quote would open a false
        // literal.
        i = end;
    }
    return literals;
}

// A Japanese text that the sources show without marking it would stay
// Japanese in English: every one is in the template (a help page's lines as
// parts of their page).
TEST(Translations, EveryJapaneseTextInTheSourcesIsMarked) {
    const std::map<std::string, PoEntry> marked = read_po(PELA_POT_FILE);
    const std::filesystem::path root = PELA_SOURCE_DIR;
    int texts = 0;
    for (const char* folder : {"platform", "state", "raster", "ui", "tools", "effects", "kissfiles",
                               "options", "palette", "zoom", "viewer", "shell", "app", "celtool"}) {
        // A missing folder is passed over silently; the count at the end catches a wrong root,
        // where nothing would be scanned.
        if (!std::filesystem::is_directory(root / folder)) continue;
        for (const auto& file : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string extension = file.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream source(file.path());
            int number = 0;
            for (std::string line; std::getline(source, line);) {
                ++number;
                for (const std::string& literal : narrow_literals(line)) {
                    if (!has_japanese(literal)) continue;
                    ++texts;
                    // Searches within the msgids because adjacent literals are joined into one
                    // text, of which a source line holds only a part.
                    const bool found = std::any_of(
                        marked.begin(), marked.end(),
                        [&](const auto& e) { return e.first.find(literal) != std::string::npos; });
                    EXPECT_TRUE(found)
                        << std::filesystem::relative(file.path(), root).string() << ":" << number
                        << ": \"" << literal << "\" is not marked with tr() or N_()";
                }
            }
        }
    }
    EXPECT_GT(texts, 30) << "the sources' Japanese texts were found";
}

// "lots" and "12x" fail as malformed rules, although "Set" would fit the four cells of its
// original.
TEST(Translations, RoomRulesRefuseWhatWouldOverlapWrapOrBeCut) {
    const struct {
        const char* original;
        const char* translation;
        const char* room;
        bool fits;
    } cases[] = {
        {"設定\n", "Setting\n", "", false},     // 4 cells of room, 7 used
        {"設定です\n", "Setting\n", "", true},  // 8 of room
        {"設定\n", "Set\n\n", "", false},       // a row more
        {"設定\n", "Setting\n", "12", true},
        {"設定\n", "Settings here\n", "12", false},
        {"ページ\n", "Page\nof help\n", "8x2", true},
        {"ページ\n", "Page\nof\nhelp\n", "8x2", false},
        {"ページ\n", "Pages of help\n", "8x2", false},
        {"組 %1d 終", "Groups %1d", "same", false},
        {"組 %1d 終", "Gr %1d En", "same", true},
        {"組 %1d 終", "G %1d E", "same", false},
        {"× 組", "× Gr", "", true},  // full-width signs keep their two cells
        {"ｶﾅ", "Kana", "", false},   // half-width katakana take one cell
        {"設定", "Set", "lots", false},
        {"設定", "Set", "12x", false},
        {"設定", "Settings", "6..10", true},
        {"設定", "Set", "6..10", false},  // would leave what stood there visible
        {"設定", "Settings here", "6..10", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(room_problem(c.original, c.translation, c.room).empty(), c.fits)
            << "\"" << c.original << "\" as \"" << c.translation << "\" in room \"" << c.room
            << "\": " << room_problem(c.original, c.translation, c.room);
}

class CatalogueTest : public ::testing::Test {
  protected:
    // Runs even after a failed ASSERT has left the test early, so English does not leak into later
    // tests.
    void TearDown() override { set_language(Language::Japanese, ""); }
};

// Looked up by name, the catalogue works on a machine whose only locales are
// C and C.UTF-8, whatever the desktop's locale says.
TEST_F(CatalogueTest, EnglishComesFromTheBuildTreesCatalogue) {
    const std::map<std::string, PoEntry> english = read_po(PELA_EN_PO);
    const std::string dir = locale_dir_for(PELA_BUILD_DIR, "/nonexistent");
    // The fallback does not exist, so this shows that the build tree's own folder was chosen.
    ASSERT_EQ(dir, std::string(PELA_BUILD_DIR) + "/locale");
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    // LC_ALL names Japanese during the call, which shows that the requested language wins over the
    // environment.
    ASSERT_TRUE(set_language(Language::English, dir));
    ::unsetenv("LC_ALL");
    for (const char* text : {"お疲れさまでした。\n", "PELA.EXE 説明  (%d)\n"}) {
        // Without this check a text missing from the PO file would make at() throw.
        ASSERT_TRUE(english.contains(text)) << text;
        EXPECT_STREQ(tr(text), english.at(text).text.c_str());
    }
    EXPECT_STREQ(tr("not in the catalogue"), "not in the catalogue");
    // The text was just looked up in English, so this also shows that no earlier answer lingers
    // after the switch.
    set_language(Language::Japanese, "");
    EXPECT_STREQ(tr("お疲れさまでした。\n"), "お疲れさまでした。\n");
}

TEST_F(CatalogueTest, WithoutTheCatalogueTheOriginalsStay) {
    EXPECT_FALSE(set_language(Language::English, "/nonexistent/locale"));
    // A refused switch must leave the reported language and the lookups agreeing on Japanese.
    EXPECT_EQ(current_language(), Language::Japanese);
    EXPECT_STREQ(tr("お疲れさまでした。\n"), "お疲れさまでした。\n");
}

TEST(Translations, CatalogueIsLookedForInTheBuildTreeThenBesideAnInstalledProgram) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pela_locale_" + std::to_string(::getpid()));
    // The stub is no valid catalogue; the file's presence is enough for the lookup tested here.
    const auto catalogue = [](const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir / "en/LC_MESSAGES");
        std::ofstream(dir / "en/LC_MESSAGES/pela.mo") << "mo";
    };
    std::filesystem::create_directories(root / "bin");
    // With no catalogue in either place the fallback is returned. The steps below add the farther
    // one first and then the nearer, which must win while both exist.
    EXPECT_EQ(locale_dir_for((root / "bin").string(), "/usr/share/locale"), "/usr/share/locale");
    catalogue(root / "share/locale");
    EXPECT_EQ(locale_dir_for((root / "bin").string(), "/usr/share/locale"),
              (root / "bin/../share/locale").string());
    catalogue(root / "bin/locale");
    // The trailing slash must not show up doubled in the result, as the paths are compared as
    // strings.
    EXPECT_EQ(locale_dir_for((root / "bin/").string(), "/usr/share/locale"),
              (root / "bin/locale").string());
    std::filesystem::remove_all(root);
}

// The first variable that is set and not empty decides alone: LC_ALL, then LC_MESSAGES, then LANG.
// With fr_FR.UTF-8 in LC_ALL the Japanese values behind it no longer matter, and whatever is not
// Japanese gives English.
TEST(Translations, DesktopLocaleChoosesTheLanguage) {
    const struct {
        const char *lc_all, *lc_messages, *lang;
        Language language;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, nullptr, "en_GB.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "jam", Language::English},
        {nullptr, "ja_JP.eucJP", "en_US.UTF-8", Language::Japanese},
        {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", Language::English},
        {"", "", "ja_JP.UTF-8", Language::Japanese},  // empty counts as unset
        {"fr_FR.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"ja_JP@euro", nullptr, "en_US.UTF-8", Language::Japanese},
    };
    const auto show = [](const char* value) { return value ? value : "(unset)"; };
    for (const auto& c : cases)
        EXPECT_EQ(language_from_locale(c.lc_all, c.lc_messages, c.lang), c.language)
            << "LC_ALL=" << show(c.lc_all) << " LC_MESSAGES=" << show(c.lc_messages)
            << " LANG=" << show(c.lang);
    EXPECT_EQ(parse_language("ja"), Language::Japanese);
    EXPECT_EQ(parse_language("en"), Language::English);
    // Names are matched exactly, case included; an unknown or empty one gives no language instead
    // of a default.
    EXPECT_EQ(parse_language("EN"), std::nullopt);
    EXPECT_EQ(parse_language(""), std::nullopt);
}

}  // namespace
}  // namespace pela
