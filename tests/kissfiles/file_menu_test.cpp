/*
 * Checks the steps from a typed name to a file on disk: joining directory and name, accepting or
 * refusing the name, listing the files of one kind, and finding an existing file whatever its
 * case. The path and name tests are plain tables without any machine state. The list tests work on
 * real files in a temporary directory and read the result back from the machine's text screen, so
 * they set editor.file_dir and the cursor position before they call list_files.
 */
#include "kissfiles/file_menu.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

TEST(FilePath, JoinsDirectoryAndNameWithSlashes) {
    struct Case {
        const char* directory;
        const char* name;
        const char* path;
    };
    // Back slashes turn into slashes, and a separator is added only when the directory lacks one.
    // An empty directory adds none, so the name stays relative instead of landing in the root.
    const Case cases[] = {
        {"A:\\KISS\\", "NAME.CEL", "A:/KISS/NAME.CEL"},
        {"A:\\KISS", "NAME.CEL", "A:/KISS/NAME.CEL"},
        {"", "NAME.CEL", "NAME.CEL"},
        {"/home/u/dolls", "X.KCF", "/home/u/dolls/X.KCF"},
        {"/home/u/dolls/", "X.KCF", "/home/u/dolls/X.KCF"},
        {"\\", "X.KCF", "/X.KCF"},
        {"dolls\\new\\", "X.CEL", "dolls/new/X.CEL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_file_path(c.directory, c.name), c.path) << c.directory;
}

TEST(FilePath, LongDirectoryIsNotCut) {
    // file_dir holds 255 characters; the path to the file must not lose its name.
    const std::string directory(255, 'd');
    // The full path is 255 + 1 + 12 = 268 characters, longer than the directory field itself.
    EXPECT_EQ(build_file_path(directory, "ABCDEFGH.CEL"), directory + "/ABCDEFGH.CEL");
}

TEST(FileName, OnlyUnderscoreDigitsAndLettersUpToEight) {
    struct Case {
        const char* typed;
        const char* name;  // nullptr when refused
    };
    // Accepted names come back in capitals. Dot and slash are refused, so a typed name can carry
    // neither an extension nor a path.
    const Case cases[] = {
        {"abc", "ABC"},         {"Doll_01", "DOLL_01"}, {"ABCDEFGH", "ABCDEFGH"}, {"_", "_"},
        {"ABCDEFGHI", nullptr}, {"", nullptr},          {"A.B", nullptr},         {"A-B", nullptr},
        {"A B", nullptr},       {"ABC.CEL", nullptr},   {"..", nullptr},          {"a/b", nullptr},
        {"\xB1\xB2", nullptr},  // half-width kana
    };
    for (const Case& c : cases) {
        const auto name = check_file_name(c.typed);
        if (c.name == nullptr) {
            EXPECT_FALSE(name.has_value()) << c.typed;
        } else {
            // This must stop the test on failure, because the next line dereferences the optional.
            ASSERT_TRUE(name.has_value()) << c.typed;
            EXPECT_EQ(*name, c.name) << c.typed;
        }
    }
}

class FileListTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pela_list_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        // touch and the tests append file names directly, so the directory must end in a slash.
        directory += "/";
    }
    void TearDown() override {
        std::filesystem::remove_all(directory);
        FreshMachine::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a test lists it.
    void touch(const std::string& name) { std::ofstream(directory + name) << "x"; }

    std::string directory;
};

TEST_F(FileListTest, MatchesTheExtensionInAnyCaseSortedByName) {
    // The stem may have one to eight characters and no dot of its own: LONGNAME9 has nine,
    // two.dots has an extra dot and .cel has no stem. DIR.CEL fits by name but is a directory, so
    // it is left out too.
    for (const char* name : {"b.cel", "A.CEL", "c.Cel", "x.kcf", "LONGNAME9.CEL", "two.dots.cel",
                             "celfile", "a.celx", ".cel", "ABCDEFGH.CEL"})
        touch(name);
    ::mkdir((directory + "DIR.CEL").c_str(), 0700);
    EXPECT_EQ(matching_files(directory, FileKind::Cel),
              (std::vector<std::string>{"A.CEL", "ABCDEFGH.CEL", "b.cel", "c.Cel"}));
    EXPECT_EQ(matching_files(directory, FileKind::Kcf), (std::vector<std::string>{"x.kcf"}));
}

TEST_F(FileListTest, PrintsDirectoryAsConfiguredAndTheCurrentNameInYellow) {
    for (const char* name : {"abc.cel", "DOLL.CEL", "ZED.CEL"}) touch(name);
    set_field(editor.file_dir, directory.c_str());
    set_field(editor.cel_name, "ABC.CEL");  // saved as ABC, found as abc.cel on disk
    // Starting at the top left puts the directory on row 0, the names on row 1 and the prompt on
    // row 2, where the checks below look.
    locate(0, 0);
    EXPECT_EQ(list_files(FileKind::Cel), 3);
    const TextPlane& text = machine.text;
    EXPECT_EQ(text.row_text(0).substr(0, directory.size()), directory);
    // Three names of 16 columns each: "%12s" and four spaces.
    EXPECT_EQ(text.text_from(0, 1).substr(0, 48),
              "     abc.cel        DOLL.CEL         ZED.CEL    ");
    // Names are right-aligned in 12 columns, so the 7 letters of abc.cel begin at column 5.
    // DOLL.CEL begins at 16 + 4 = 20 and ZED.CEL at 32 + 5 = 37.
    EXPECT_EQ(text.at(5, 1).color, 6) << "the current cel in yellow";
    EXPECT_EQ(text.at(20, 1).color, 7);
    EXPECT_EQ(text.at(37, 1).color, 7);
    // substr counts bytes: these five characters take three bytes each in UTF-8.
    EXPECT_EQ(text.text_from(0, 2).substr(0, 15), "ファイル名");
}

TEST_F(FileListTest, EmptyListSaysSoAndCountsNothing) {
    // A file of the other kind shows that the count follows the extension and not the directory's
    // contents.
    touch("only.kcf");
    set_field(editor.file_dir, directory.c_str());
    locate(0, 0);
    EXPECT_EQ(list_files(FileKind::Cel), 0);
    EXPECT_EQ(machine.text.text_from(0, 1).substr(0, 39), "該当ファイルは存在しません");
}

TEST_F(FileListTest, BackSlashDirectoryIsSearchedWithSlashesButShownAsTyped) {
    touch("ONE.KCF");
    std::string typed = directory;
    for (char& c : typed)
        if (c == '/') c = '\\';
    set_field(editor.file_dir, typed.c_str());
    locate(0, 0);
    EXPECT_EQ(list_files(FileKind::Kcf), 1);
    EXPECT_EQ(machine.text.row_text(0).substr(0, typed.size()), typed);
}

TEST_F(FileListTest, TypedNameFindsTheFileInAnyCase) {
    touch("abc.cel");
    EXPECT_EQ(resolve_existing(build_file_path(directory, "ABC.CEL")), directory + "abc.cel");
    // With no match on disk the path comes back as given, so it can still name a new file.
    EXPECT_EQ(resolve_existing(build_file_path(directory, "NEW.CEL")), directory + "NEW.CEL");
}

}  // namespace
}  // namespace pela
