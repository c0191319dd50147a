#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

// Asks the host window to close once the viewer shows its picture.
class CloseWindowBackend : public QuietBackend {
  public:
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        if (machine.true_color_shown && ++polls_ == 100) {
            shown_set = viewer_shown_set();
            machine.close_requested = true;
        }
    }
    int shown_set = -2;

  private:
    int polls_ = 0;
};

class ViewerTest : public testing::FreshMachineOn<CloseWindowBackend> {};

TEST_F(ViewerTest, ClosingTheWindowEndsTheViewerAndNotTheProgram) {
    graphics_init();
    mouse_init();
    view_doll_set("/nonexistent/KISS.CNF");
    EXPECT_EQ(backend.shown_set, 0);
    EXPECT_FALSE(machine.close_requested) << "the close was the viewer's, not the program's";
    EXPECT_FALSE(machine.true_color_shown);
    EXPECT_EQ(viewer_shown_set(), -1);
    EXPECT_EQ(machine.text.row_text(23), std::string(80, ' '));
}

}  // namespace
}  // namespace pela
