#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pela {
namespace {

class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pela-host-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    std::string dir;
};

TEST_F(HostFilesTest, ExistingFilesAnswerToAnyCase) {
    write("abc.cel", "x");
    write("ABC.KCF", "y");
    EXPECT_EQ(find_existing_file(dir, "ABC.CEL"), dir + "/abc.cel");
    EXPECT_EQ(find_existing_file(dir + "/", "abc.kcf"), dir + "/ABC.KCF");
    EXPECT_EQ(find_existing_file(dir, "NONE.CEL"), std::nullopt);
    EXPECT_EQ(resolve_existing(dir + "/Abc.Cel"), dir + "/abc.cel");
    EXPECT_EQ(resolve_existing(dir + "/NEW.CEL"), dir + "/NEW.CEL");
}

TEST_F(HostFilesTest, ReplacingWritesTheWholeFileOrLeavesTheOldOne) {
    write("A.KCF", "old");
    ::chmod((dir + "/A.KCF").c_str(), 0640);
    EXPECT_EQ(write_file_replacing(dir + "/A.KCF", bytes("new contents")), "");
    EXPECT_EQ(read("A.KCF"), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/A.KCF").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's permissions are kept";

    // A directory that does not exist: refused with a reason, nothing else touched.
    EXPECT_NE(write_file_replacing(dir + "/missing/A.KCF", bytes("x")), "");
    EXPECT_EQ(read("A.KCF"), "new contents");
}

TEST_F(HostFilesTest, ReplacingThroughALinkKeepsTheLink) {
    write("REAL.CEL", "old");
    ASSERT_EQ(::symlink((dir + "/REAL.CEL").c_str(), (dir + "/LINK.CEL").c_str()), 0);
    EXPECT_EQ(write_file_replacing(dir + "/LINK.CEL", bytes("new")), "");
    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/LINK.CEL").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read("REAL.CEL"), "new");
}

TEST_F(HostFilesTest, WorkFilesNeverWriteThroughALinkAndArePrivate) {
    write("victim", "keep me");
    const std::string work = dir + "/PELABUFF.TMP";
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), work.c_str()), 0);
    const int fd = create_work_file(work);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "w", 1), 1);
    ::close(fd);
    EXPECT_EQ(read("victim"), "keep me");
    struct stat info {};
    ASSERT_EQ(::lstat(work.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pela
