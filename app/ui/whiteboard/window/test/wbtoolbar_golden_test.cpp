// The whole data-meeting window with one board, with and without the
// drawing right (the tool bar's two faces).
#include <gtest/gtest.h>

#include "golden.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace wbtoolbar_golden_test {

class WbToolbarGoldenTest : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    WbWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    JoinWithBoards({dmtest::Board("T1", 1)});
  }
};

TEST_F(WbToolbarGoldenTest, WindowWithTheRight) {
  GrantRights(true);
  page->displayDefaultView();
  drain();
  ASSERT_EQ(window->size(), QSize(1080, 720));
  orbuitest::expectMatchesGolden(window, "wb_window_rights");
}

TEST_F(WbToolbarGoldenTest, WindowWithoutTheRight) {
  GrantRights(false);
  page->displayDefaultView();
  drain();
  ASSERT_EQ(window->size(), QSize(1080, 720));
  orbuitest::expectMatchesGolden(window, "wb_window_norights");
}

}  // namespace wbtoolbar_golden_test
