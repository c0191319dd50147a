/*
 * Checks how files are found, read and replaced by working on real files in a scratch directory.
 * The tests set up files, links, FIFOs and folders with plain system calls, call the function,
 * then look at the disk again with stat, lstat or a directory listing, so a result is not taken on
 * the function's word alone. A save answers with a string, empty for success and a reason
 * otherwise. Two tests fork: one to have a save killed midway, one to get the process id of a
 * process that has ended.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/texts.h"
#include "support/scratch_directory.h"

namespace pela {
namespace {

class HostFilesTest : public testing::ScratchDirectory {
  protected:
    // Binary mode on both sides keeps the bytes exact. Neither helper reports an error: a file
    // that cannot be opened reads as an empty string, which then fails the comparison with the
    // expected text.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::uint8_t> bytes(const std::string& text) {
        return {text.begin(), text.end()};
    }
    // Every entry of the directory, hidden ones too, in name order.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir.c_str());
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
        // readdir gives names in no fixed order, so they are sorted for comparison with a fixed
        // list. The order is by byte, which puts hidden names, starting with a dot, before those
        // starting with a letter.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostFilesTest, ExistingFilesAnswerToAnyCase) {
    write("abc.cel", "x");
    write("ABC.KCF", "y");
    // The answer carries the spelling found on disk, not the one asked for. A slash at the end of
    // the directory, as in the next call, must not be doubled in the result.
    EXPECT_EQ(find_existing_file(dir, "ABC.CEL"), dir + "/abc.cel");
    EXPECT_EQ(find_existing_file(dir + "/", "abc.kcf"), dir + "/ABC.KCF");
    EXPECT_EQ(find_existing_file(dir, "NONE.CEL"), std::nullopt);
    EXPECT_EQ(resolve_existing(dir + "/Abc.Cel"), dir + "/abc.cel");
    // With no match resolve_existing gives the path back unchanged, where find_existing_file gives
    // nullopt, so a caller can go on to create the file under the name it asked for.
    EXPECT_EQ(resolve_existing(dir + "/NEW.CEL"), dir + "/NEW.CEL");
}

TEST_F(HostFilesTest, ReplacingWritesTheWholeFileOrLeavesTheOldOne) {
    write("A.KCF", "old");
    ::chmod((dir + "/A.KCF").c_str(), 0640);
    EXPECT_EQ(write_file_replacing(dir + "/A.KCF", bytes("new contents")), "");
    EXPECT_EQ(read("A.KCF"), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/A.KCF").c_str(), &info), 0);
    // 0640 differs from the 0600 of a private temporary and from the common default of 0644, so
    // the check passes only if the mode is carried over from the old file.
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
    // lstat looks at the link itself. stat would follow it and could not tell a kept link from a
    // regular file put in its place.
    ASSERT_EQ(::lstat((dir + "/LINK.CEL").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read("REAL.CEL"), "new");
}

// A save never writes outside the folder it was asked to write in: a link to
// a file of the same folder (however it is spelt) is written through, one that
// leads elsewhere is refused and its target kept. A command line's path
// follows any link.
TEST_F(HostFilesTest, LinksAreWrittenThroughOnlyInsideTheFolder) {
    ASSERT_EQ(::mkdir((dir + "/set").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/victim").c_str(), 0700), 0);
    write("victim/notes.txt", "keep me");
    write("set/REAL.CEL", "old");
    struct Link {
        const char* name;
        const char* target;
        bool written;
    };
    // The table below keeps only a pointer into this string, so it has to live as long as the
    // table.
    const std::string absolute = dir + "/victim/notes.txt";
    // ROUND.CEL climbs out of the folder and comes back, so the place reached counts, not the
    // spelling. Chains count by their end: CHAIN.CEL leads through SHARED.CEL to REAL.CEL and is
    // written, while VIA.CEL leads through HAT.CEL to the victim folder and is refused. NEW.CEL
    // names a target that does not exist yet, and LOOP.CEL never reaches a file.
    const Link links[] = {
        {"SHARED.CEL", "REAL.CEL", true},        {"ROUND.CEL", "../set/REAL.CEL", true},
        {"CHAIN.CEL", "SHARED.CEL", true},       {"HAT.CEL", "../victim/notes.txt", false},
        {"ABS.CEL", absolute.c_str(), false},    {"VIA.CEL", "HAT.CEL", false},
        {"NEW.CEL", "../victim/new.txt", false}, {"LOOP.CEL", "LOOP.CEL", false},
    };
    // A symbolic link may be made before its target exists, so the order of the table does not
    // matter here.
    for (const Link& link : links)
        ASSERT_EQ(::symlink(link.target, (dir + "/set/" + link.name).c_str()), 0);
    for (const Link& link : links) {
        // Each link writes its own name as the contents, so REAL.CEL shows which save came last.
        // After CHAIN.CEL it must hold "CHAIN.CEL", and text left by ROUND.CEL would not pass.
        const std::string reason =
            write_file_replacing(dir + "/set/" + link.name, bytes(link.name));
        EXPECT_EQ(reason.empty(), link.written) << link.name << ": " << reason;
        struct stat info {};
        ASSERT_EQ(::lstat((dir + "/set/" + link.name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.name << " stays a link";
        if (link.written) {
            EXPECT_EQ(read("set/REAL.CEL"), link.name);
        }
    }
    EXPECT_EQ(write_file_replacing(dir + "/set/HAT.CEL", bytes("x")),
              tr("リンク先がこのフォルダの外にあります"))
        << "the reason says why";
    EXPECT_EQ(read("victim/notes.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir + "/victim/new.txt"));

    // The same link was refused just above without a rule argument, so confinement to the folder
    // is the default and following links has to be asked for.
    EXPECT_EQ(write_file_replacing(dir + "/set/HAT.CEL", bytes("typed"), LinkRule::Follow), "");
    EXPECT_EQ(read("victim/notes.txt"), "typed");
}

TEST_F(HostFilesTest, WorkFilesNeverWriteThroughALinkAndArePrivate) {
    write("victim", "keep me");
    const std::string work = dir + "/PELABUFF.TMP";
    // The link stands at the work file's name before the call. Opening that path in the ordinary
    // way would follow it and overwrite the victim, so the link itself has to give way to a new
    // regular file.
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

TEST_F(HostFilesTest, OnlyRegularFilesAreRead) {
    write("A.CFG", "0123456789");
    EXPECT_EQ(read_file(dir + "/A.CFG", 100), bytes("0123456789"));
    // A file longer than the limit is refused, never cut short.
    ReadFailure failure = ReadFailure::None;
    // The limit is inclusive: the ten bytes pass with a limit of 10 and are refused with 9.
    EXPECT_EQ(read_file(dir + "/A.CFG", 10, &failure), bytes("0123456789"));
    EXPECT_EQ(failure, ReadFailure::None);
    EXPECT_EQ(read_file(dir + "/A.CFG", 9, &failure), std::nullopt);
    EXPECT_EQ(failure, ReadFailure::TooLarge);
    // The variable still holds TooLarge from the call before, so Unreadable can only come from
    // this one.
    EXPECT_EQ(read_file(dir + "/NONE.CFG", 9, &failure), std::nullopt);
    EXPECT_EQ(failure, ReadFailure::Unreadable);
    // Opening a FIFO for reading normally blocks until a writer turns up, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir + "/FIFO.CFG").c_str(), 0600), 0);
    EXPECT_EQ(read_file(dir + "/FIFO.CFG", 100), std::nullopt) << "a FIFO must not be waited on";
    ASSERT_EQ(::mkdir((dir + "/DIR.CFG").c_str(), 0700), 0);
    EXPECT_EQ(read_file(dir + "/DIR.CFG", 100), std::nullopt);
    // The null device opens and reads as empty. nullopt, not an empty vector, shows that the kind
    // of file is what counts.
    EXPECT_EQ(read_file("/dev/null", 100), std::nullopt);
    EXPECT_EQ(read_file(dir + "/NONE.CFG", 100), std::nullopt);
}

TEST_F(HostFilesTest, AFileWithoutWritePermissionIsNotReplaced) {
    // Root passes every access test: the permission bits decide, for root too.
    write("RO.CEL", "old");
    ::chmod((dir + "/RO.CEL").c_str(), 0444);
    // Renaming a new file over an old one needs write permission on the directory only, so the
    // file's own bits have to be looked at separately. The link below must not offer a way around
    // that.
    EXPECT_NE(write_file_replacing(dir + "/RO.CEL", bytes("new")), "");
    EXPECT_EQ(read("RO.CEL"), "old");

    ASSERT_EQ(::symlink((dir + "/RO.CEL").c_str(), (dir + "/LINK.CEL").c_str()), 0);
    EXPECT_NE(write_file_replacing(dir + "/LINK.CEL", bytes("new")), "");
    EXPECT_EQ(read("RO.CEL"), "old");
    // A refused save must also leave no temporary behind, hidden or not.
    EXPECT_EQ(entries(), (std::vector<std::string>{"LINK.CEL", "RO.CEL"}));
}

TEST_F(HostFilesTest, OnlyAFileIsReplacedNeverADirectoryOrFifo) {
    // A link among a doll set's files may name anything; a device is left out
    // here because a failure would replace it on the machine running the test.
    ASSERT_EQ(::mkfifo((dir + "/PIPE").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/FOLDER").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir + "/PIPE").c_str(), (dir + "/TO_PIPE.CEL").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/FOLDER").c_str(), (dir + "/TO_DIR.CEL").c_str()), 0);
    // Both link targets lie in the same folder, so the rule about links leading outside is not a
    // ground for refusal here. The kind of the target is, whether it is reached by a link or named
    // directly.
    for (const char* name : {"TO_PIPE.CEL", "TO_DIR.CEL", "PIPE", "FOLDER"})
        EXPECT_NE(write_file_replacing(dir + "/" + name, bytes("new")), "") << name;

    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/PIPE").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat((dir + "/FOLDER").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(entries(), (std::vector<std::string>{"FOLDER", "PIPE", "TO_DIR.CEL", "TO_PIPE.CEL"}));
}

TEST_F(HostFilesTest, ASaveKilledHalfWayLeavesOnlyTheOldFile) {
    write("A.CEL", "old");
    // The save runs in a child because the signal ends the whole process, which would otherwise be
    // the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit kills the save inside its write (SIGXFSZ), without a core file.
        ::prctl(PR_SET_DUMPABLE, 0);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The save is 1,048,576 bytes against a limit of 4096, so it cannot finish. If it returned
        // all the same, the _exit(0) after it would end the child normally and the WIFSIGNALED
        // check would fail. _exit also keeps the child from running the test program's own
        // clean-up.
        static_cast<void>(
            write_file_replacing(dir + "/A.CEL", std::vector<std::uint8_t>(1 << 20, 0x5A)));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(read("A.CEL"), "old");

    // Tries whether this file system offers unnamed files. Where it does, a killed save must leave
    // no name at all. Where it does not, a named leftover is allowed until the next save.
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe >= 0) {
        ::close(probe);
        EXPECT_EQ(entries(), std::vector<std::string>{"A.CEL"})
            << "the unnamed file went with the save";
    }
    // Where the file system has no unnamed files, the next save clears what was left.
    EXPECT_EQ(write_file_replacing(dir + "/A.CEL", bytes("new")), "");
    EXPECT_EQ(read("A.CEL"), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"A.CEL"});
}

TEST_F(HostFilesTest, ASaveRemovesOnlyTemporariesThatTheirSaveLeftBehind) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    // Waiting is needed for more than order: a child that has ended keeps its process id until it
    // is collected, and would still look alive to a check by id.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    // The parent of the test program stands in for another process that is still running.
    const std::string alive = std::to_string(::getppid());
    // Each name misses the pattern of an abandoned temporary in one way: its process is alive, it
    // has no process id part, the id is not a number, the last part has three characters and not
    // six, or the leading dot is absent.
    const std::vector<std::string> kept = {
        ".B.KCF.pela-" + alive + ".Qw3rTy",  // a save still running in another process
        ".C.CEL.XXXXXX",                     // not one of ours
        ".D.CEL.pela-12x.abcdef",
        ".E.CEL.pela-" + dead + ".abc",
        "F.CEL.pela-" + dead + ".abcdef",
    };
    for (const std::string& name : kept) write(name, "x");
    // These two fit the pattern in full. The second belongs to Z.KCF, yet the save of A.CEL must
    // remove it as well: leftovers are cleared for the whole folder, not just for the file being
    // saved.
    write(".A.CEL.pela-" + dead + ".abcdef", "left by a killed save");
    write(".Z.KCF.pela-" + dead + ".a1B2c3", "left by a killed save");
    ASSERT_EQ(::mkdir((dir + "/.G.CEL.pela-" + dead + ".abcdef").c_str(), 0700), 0);

    EXPECT_EQ(write_file_replacing(dir + "/A.CEL", bytes("new")), "");
    std::vector<std::string> expected = kept;
    expected.push_back(".G.CEL.pela-" + dead + ".abcdef");  // a directory is no file of ours
    expected.push_back("A.CEL");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

}  // namespace
}  // namespace pela
