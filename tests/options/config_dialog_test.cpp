/*
 * Checks the rules for what the CONFIG settings accept and the bytes they are saved as.
 * Directories and names are tested as plain text; the save tests fill the editor's fields and
 * compare config_bytes and config_file_path with exact results. start_dir decides only where the
 * file goes, while the directory written into it comes from file_dir, or from config_file_dir when
 * that is set.
 */
#include <string>
#include <vector>

#include "options/config_file.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

TEST(ConfigDirectory, ALongerDirectoryGetsOneSeparator) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"/", "/"},        {"abc", "abc"},     {"A:\\", "A:\\"},     {"abcd", "abcd/"},
        {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"Kiss\\", "Kiss\\"}, {"My Dolls", "My Dolls/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(directory_to_store(c.typed), c.stored) << "typed=" << c.typed;
}

TEST(ConfigDirectory, BackSlashesAreEnteredAsSlashes) {
    EXPECT_EQ(directory_to_enter("kiss\\dolls\\"), "kiss/dolls/");
    EXPECT_EQ(directory_to_enter("Mixed/Case"), "Mixed/Case");
}

TEST(ConfigName, OnlyUnderscoreDigitsAndCapitals) {
    struct Case {
        const char* name;
        bool valid;
    };
    // The single signs are the neighbours of the allowed ranges in ASCII: / and : around the
    // digits, @ and [ around the capitals. Small letters are refused here, not converted.
    const Case cases[] = {
        {"KISS", true}, {"DOLL_01", true}, {"_", true},     {"KISS.CNF", false}, {"MY-DOLL", false},
        {"A B", false}, {"kiss", false},   {"\xb1", false}, {"Z9", true},        {"@", false},
        {"[", false},   {"`", false},      {"/", false},    {":", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_cnf_name(c.name), c.valid) << "name=" << c.name;
}

using SaveConfigTest = testing::FreshMachine;

TEST_F(SaveConfigTest, ThreeStringsEachEndedByAZeroByte) {
    set_field(editor.start_dir, "A:\\");
    set_field(editor.file_dir, "A:\\");
    set_field(editor.cnf_name, "KISS.CNF");
    set_field(editor.editor_name, "VZ");
    // The length must be given, or the string would end at the first zero byte: 3 + 1 + 8 + 1 + 2
    // + 1 = 16.
    const std::string expected("A:\\\0KISS.CNF\0VZ\0", 16);
    const std::vector<std::uint8_t> bytes = config_bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(config_file_path(), "A:/PELA.CFG");

    set_field(editor.file_dir, "");
    set_field(editor.start_dir, "/home/doll/");
    // An empty directory still writes its zero byte, so the two strings after it keep their order.
    EXPECT_EQ(config_bytes().size(), 1u + 9u + 3u);
    EXPECT_EQ(config_file_path(), "/home/doll/PELA.CFG");
    // Without a start directory the path is the bare name, relative to the current directory.
    set_field(editor.start_dir, "");
    EXPECT_EQ(config_file_path(), "PELA.CFG");
}

// A directory given for one run (pela DIR) is neither shown as the setting
// that RETURN keeps nor saved: the home's lasting one is, both times.
TEST_F(SaveConfigTest, ARunsOwnDirectoryIsNotTheOneShownAndSaved) {
    set_field(editor.file_dir, "/tmp/for-this-run/");
    set_field(editor.config_file_dir, "/home/doll/Cels/");
    set_field(editor.cnf_name, "KISS.CNF");
    set_field(editor.editor_name, "VZ");
    EXPECT_STREQ(saved_file_dir(), "/home/doll/Cels/");
    const std::vector<std::uint8_t> bytes = config_bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              std::string("/home/doll/Cels/\0KISS.CNF\0VZ\0", 29));
    // Once config_file_dir is empty, file_dir is the one shown.
    set_field(editor.config_file_dir, "");  // a directory typed in CONFIG is the lasting one
    EXPECT_STREQ(saved_file_dir(), "/tmp/for-this-run/");
}

}  // namespace
}  // namespace pela
