#include <gtest/gtest.h>

#include "shell/editor_state.h"
#include "support/fresh_machine.h"
#include "tools/tools.h"

namespace pela {
namespace {

class CopyWorkFileTest : public testing::FreshMachine {};

TEST_F(CopyWorkFileTest, PathFollowsTheDirectoryRule) {
    struct Case {
        const char* work_dir;
        const char* path;
    };
    const Case cases[] = {
        {"", "PELACOPY.TMP"},
        {"/tmp", "/tmp/PELACOPY.TMP"},
        {"/tmp/", "/tmp/PELACOPY.TMP"},
        {"A:\\WORK", "A:/WORK/PELACOPY.TMP"},
        {"A:\\WORK\\", "A:/WORK/PELACOPY.TMP"},
        {"dir\\sub/x", "dir/sub/x/PELACOPY.TMP"},
    };
    for (const Case& c : cases) {
        set_field(editor.work_dir, c.work_dir);
        EXPECT_EQ(copy_work_file_path(), c.path) << "work_dir \"" << c.work_dir << "\"";
    }
}

}  // namespace
}  // namespace pela
