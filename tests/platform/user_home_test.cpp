/*
 * Checks where the user's data directory is placed and how it is made. choose_user_home works only
 * from three values handed to it, so a table can cover set, empty and unset variables without
 * changing the process environment. make_user_home is run against a scratch directory with real
 * files, modes and links. It answers with an empty string on success and otherwise with a reason.
 */
#include "platform/user_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"

namespace pela {
namespace {

TEST(UserHome, ChosenFromTheEnvironment) {
    struct Case {
        const char *pela_home, *xdg_data_home, *home;
        std::optional<std::string> chosen;
    };
    // PELA_HOME comes first and is used as given, even when relative. Next comes an absolute
    // XDG_DATA_HOME with pela/ added, then HOME with .local/share/pela/ added. An empty value
    // counts as unset, and a result ends in exactly one slash.
    const Case cases[] = {
        {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/pela/"},
        {nullptr, nullptr, "/home/ann/", "/home/ann/.local/share/pela/"},
        {nullptr, "/data", "/home/ann", "/data/pela/"},
        {nullptr, "/data/", "/home/ann", "/data/pela/"},
        {nullptr, "data", "/home/ann", "/home/ann/.local/share/pela/"},  // relative: ignored
        {nullptr, "", "/home/ann", "/home/ann/.local/share/pela/"},
        {"/srv/Pela", "/data", "/home/ann", "/srv/Pela/"},  // spelling kept
        {"/srv/pela/", nullptr, nullptr, "/srv/pela/"},
        {"here", nullptr, "/home/ann", "here/"},
        {"", "/data", "/home/ann", "/data/pela/"},
        {nullptr, nullptr, nullptr, std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const HomeEnvironment environment{c.pela_home, c.xdg_data_home, c.home};
        EXPECT_EQ(choose_user_home(environment), c.chosen)
            << "PELA_HOME=" << (c.pela_home ? c.pela_home : "(unset)")
            << " XDG_DATA_HOME=" << (c.xdg_data_home ? c.xdg_data_home : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

class MakeUserHomeTest : public testing::ScratchDirectory {
  protected:
    mode_t mode_of(const std::string& path) {
        // The structure is zeroed, so after a failed stat the function still returns a defined
        // value.
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
        // sticky.
        return info.st_mode & 07777;
    }
};

TEST_F(MakeUserHomeTest, MissingDirectoriesArePrivateAndExistingOnesStayAsTheyAre) {
    ::chmod(dir.c_str(), 0755);
    // One call has to make three levels, and each must get mode 0700, not only the last.
    EXPECT_EQ(make_user_home(dir + "/.local/share/pela/"), "");
    EXPECT_EQ(mode_of(dir + "/.local"), 0700u);
    EXPECT_EQ(mode_of(dir + "/.local/share"), 0700u);
    EXPECT_EQ(mode_of(dir + "/.local/share/pela"), 0700u);
    EXPECT_EQ(mode_of(dir), 0755u);

    ::chmod((dir + "/.local/share/pela").c_str(), 0750);
    // Mode 0750 differs from what a new directory gets, so a call that reset the mode would show.
    EXPECT_EQ(make_user_home(dir + "/.local/share/pela/"), "") << "an existing home is used";
    EXPECT_EQ(mode_of(dir + "/.local/share/pela"), 0750u);
}

TEST_F(MakeUserHomeTest, AFileInTheWayIsAReason) {
    std::ofstream(dir + "/pela") << "not a directory";
    EXPECT_NE(make_user_home(dir + "/pela/"), "");
    EXPECT_NE(make_user_home(dir + "/pela/inner/"), "");
    // The reason starts with the path of the file that blocks the way, not with the deeper path
    // that was asked for.
    EXPECT_EQ(make_user_home(dir + "/pela/inner/").find(dir + "/pela: "), 0u);
}

TEST_F(MakeUserHomeTest, ALinkToNothingIsAReasonAndALinkToADirectoryAHome) {
    ASSERT_EQ(::symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);
    EXPECT_EQ(make_user_home(dir + "/dangling/"), dir + "/dangling: a link to nothing");
    // The dangling link is named whether it is the last part of the path or one in the middle.
    EXPECT_EQ(make_user_home(dir + "/dangling/inner/"), dir + "/dangling: a link to nothing");
    struct stat info {};
    // stat has to fail here, since making the directory through the link would have created its
    // target.
    EXPECT_NE(::stat((dir + "/gone").c_str(), &info), 0) << "nothing made where it points";

    ASSERT_EQ(::mkdir((dir + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir + "/real").c_str(), (dir + "/linked").c_str()), 0);
    EXPECT_EQ(make_user_home(dir + "/linked/"), "");
}

}  // namespace
}  // namespace pela
