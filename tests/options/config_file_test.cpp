/*
 * Checks how three NUL-terminated strings from a configuration file reach the global editor state,
 * first from bytes in memory and then from files on disk. Both fixtures put known defaults into
 * the editor before a test, so a field the reader leaves alone can be told from one it fills. The
 * disk tests run in a scratch directory and compare the same three fields after load_config().
 */
#include "options/config_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using namespace std::string_literals;

constexpr const char* kDefaultDir = "/home/Ann/Dolls/";

// Runs again between cases: the reader changes just the fields it has read whole, so values left
// by an earlier case would pass for results of the next.
void set_defaults() {
    set_field(editor.file_dir, kDefaultDir);
    set_field(editor.cnf_name, "KISS.CNF");
    set_field(editor.editor_name, "VZ");
}

struct Expected {
    std::string file_dir, cnf_name, editor_name;
};

void expect_fields(const Expected& e, const std::string& what) {
    EXPECT_EQ(std::string(editor.file_dir), e.file_dir) << what;
    EXPECT_EQ(std::string(editor.cnf_name), e.cnf_name) << what;
    EXPECT_EQ(std::string(editor.editor_name), e.editor_name) << what;
}

class ConfigFileTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        set_defaults();
    }
};

TEST_F(ConfigFileTest, ReadsThreeStringsAndKeepsDefaultsForWhatIsNotReadWhole) {
    // 254 characters, so that with the closing slash the directory has 255, the longest that is
    // taken. One character more and all three defaults stay: reading stops at the string that does
    // not fit, though the two after it are well formed.
    const std::string dir255(254, 'd');
    struct Case {
        const char* what;
        // Built from literals with the s suffix, which keep their length; a plain C string would
        // end at the first NUL and lose the name and the editor.
        std::string bytes;
        Expected expected;
    };
    const Case cases[] = {
        {"normal, names upper-cased, directory as spelt",
         "/srv/Kiss/dolls/\0kiss2.cnf\0vi\0"s,
         {"/srv/Kiss/dolls/", "KISS2.CNF", "VI"}},
        {"DOS style", "A:\\KISS\\\0KISS.CNF\0VZ\0"s, {"A:\\KISS\\", "KISS.CNF", "VZ"}},
        {"bytes after the third string", "/a/\0b.cnf\0ed\0junk\0more"s, {"/a/", "B.CNF", "ED"}},
        {"empty strings", "\0\0\0"s, {"", "", ""}},
        {"empty file", ""s, {kDefaultDir, "KISS.CNF", "VZ"}},
        {"ends inside the directory", "/srv/ki"s, {kDefaultDir, "KISS.CNF", "VZ"}},
        {"ends after the directory", "/srv/\0"s, {"/srv/", "KISS.CNF", "VZ"}},
        {"ends inside the name", "/srv/\0ab.c"s, {"/srv/", "KISS.CNF", "VZ"}},
        {"ends inside the editor", "/srv/\0ab.cnf\0mi"s, {"/srv/", "AB.CNF", "VZ"}},
        {"directory of 255 characters fits",
         dir255 + "/\0x.cnf\0e\0"s,
         {dir255 + "/", "X.CNF", "E"}},
        {"directory of 256 characters does not",
         dir255 + "/x\0x.cnf\0e\0"s,
         {kDefaultDir, "KISS.CNF", "VZ"}},
        {"name of 12 characters fits", "/d/\0abcdefgh.cnf\0e\0"s, {"/d/", "ABCDEFGH.CNF", "E"}},
        {"name of 13 characters does not", "/d/\0abcdefghi.cnf\0e\0"s, {"/d/", "KISS.CNF", "VZ"}},
        {"editor of 8 characters fits", "/d/\0a.cnf\0abcdefgh\0"s, {"/d/", "A.CNF", "ABCDEFGH"}},
        {"editor of 9 characters does not", "/d/\0a.cnf\0abcdefghi\0"s, {"/d/", "A.CNF", "VZ"}},
        {"only a-z are upper-cased", "/d/\0\xb1z.cnf\0\xe9x{\0"s, {"/d/", "\xb1Z.CNF", "\xe9X{"}},
    };
    for (const Case& c : cases) {
        set_defaults();
        apply_config_bytes(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
        expect_fields(c.expected, c.what);
    }
}

// Runs each test in a directory of its own, the current one while it runs.
class LoadConfigTest : public ConfigFileTest {
  protected:
    void SetUp() override {
        ConfigFileTest::SetUp();
        char templ[] = "/tmp/pela-config-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        directory_ = templ;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        // Leaves the directory before removing it, so that the process is not left in one that is
        // gone.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(directory_);
        ConfigFileTest::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before load_config() opens it.
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }

    std::filesystem::path directory_, old_;
};

TEST_F(LoadConfigTest, AMissingFileKeepsTheDefaults) {
    load_config();
    expect_fields({kDefaultDir, "KISS.CNF", "VZ"}, "no file");
}

TEST_F(LoadConfigTest, ReadsTheFileOfTheHomeWhateverItsCase) {
    write("pela.cfg", "/x/\0y.cnf\0z\0"s);
    // The current directory becomes another one below, so the values expected here have to come
    // through start_dir.
    set_field(editor.start_dir, (directory_.string() + "/").c_str());
    std::filesystem::current_path(old_);  // started elsewhere
    load_config();
    expect_fields({"/x/", "Y.CNF", "Z"}, "pela.cfg");
}

TEST_F(LoadConfigTest, ADirectoryOfThatNameIsNoFile) {
    std::filesystem::create_directory(directory_ / "PELA.CFG");
    load_config();
    expect_fields({kDefaultDir, "KISS.CNF", "VZ"}, "a directory");
}

TEST_F(LoadConfigTest, OversizedFiles) {
    write("PELA.CFG", "/x/\0y.cnf\0z\0"s + std::string(100000, 'j'));
    load_config();
    expect_fields({"/x/", "Y.CNF", "Z"}, "good strings, long tail");

    set_defaults();
    // Now the long run comes first: the directory string does not fit, so the good name and editor
    // behind it are not used either.
    write("PELA.CFG", std::string(100000, 'a') + "\0y.cnf\0z\0"s);
    load_config();
    expect_fields({kDefaultDir, "KISS.CNF", "VZ"}, "a directory string far too long");
}

}  // namespace
}  // namespace pela
