// The tool bar when the conference withdraws the drawing right while one of
// its pop-ups is open: the pop-up closes with the buttons, and the right
// given back shows the bar in its defaults with nothing left open.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "wbwindow_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardimages.h"

namespace review_toolbar_test {

using orbui::DataMeetingViewController;

class ReviewToolbarRightsTest : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    WbWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    JoinWithBoards({dmtest::Board("T1", 1)});
    GrantRights(true);
    drain();
    ASSERT_TRUE(model->isEnableOperate());
  }

  // The six pop-ups' visibility, in the bar's order (text box to zoom).
  std::string OpenPopups() const {
    std::string out;
    for (QWidget* popup : {page->textBoxPopupView, page->shapePopupView, page->erasePopupView, page->lineWidthPopupView,
                           page->chooseColorPopupView, page->scalePopupView}) {
      out += popup->isVisible() ? '1' : '0';
    }
    return out;
  }
};

TEST_F(ReviewToolbarRightsTest, AWithdrawnRightClosesTheOpenPopupAndTheGrantShowsTheDefaults) {
  struct Case {
    int tag;
    const char* open;  // the pop-ups open after the click
  };
  const Case cases[] = {{1002, "100000"}, {1003, "010000"}, {1004, "001000"},
                        {1005, "000100"}, {1006, "000010"}, {1012, "000001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(orbuitest::clickWidget(page->toolButton(c.tag)));
    drain();
    ASSERT_EQ(OpenPopups(), c.open);

    GrantRights(false);
    drain();
    ASSERT_FALSE(model->isEnableOperate());
    EXPECT_EQ(page->toolBarView->height(), 53);
    EXPECT_EQ(OpenPopups(), "000000");
    EXPECT_FALSE(page->textBoxButton->isChecked());

    GrantRights(true);
    drain();
    EXPECT_EQ(OpenPopups(), "000000");
    for (int tag = 1001; tag <= 1012; ++tag) {
      EXPECT_EQ(page->toolButton(tag)->isChecked(), tag == 1001) << tag;
    }
    EXPECT_EQ(page->lastOperationButtonTag, 1001u);
  }
}

// Collapsing keeps the text box as it is (the bar's clearing leaves it), the
// withdrawal does not.
TEST_F(ReviewToolbarRightsTest, CollapsingLeavesTheTextBoxOpenTheWithdrawalClosesIt) {
  ASSERT_TRUE(orbuitest::clickWidget(page->textBoxButton));
  drain();
  ASSERT_TRUE(orbuitest::clickWidget(page->scalabilityButton));
  drain();
  EXPECT_EQ(page->toolBarView->height(), 34);
  EXPECT_TRUE(page->textBoxButton->isChecked());
  EXPECT_EQ(OpenPopups(), "100000");

  GrantRights(false);
  drain();
  EXPECT_EQ(OpenPopups(), "000000");
  EXPECT_FALSE(page->textBoxButton->isChecked());
}

// Every tool button is found by a screen reader's name: its tool tip, or
// for the text box (which has none) its own.
TEST_F(ReviewToolbarRightsTest, EveryToolButtonHasAnAccessibleName) {
  page->displayButtonsToolTip();
  for (int tag = 1001; tag <= 1012; ++tag) {
    SCOPED_TRACE(tag);
    orbui::WbImageButton* b = page->toolButton(tag);
    ASSERT_TRUE(b != nullptr);
    EXPECT_FALSE(b->accessibleName().isEmpty());
    if (tag != 1002) EXPECT_EQ(b->accessibleName(), b->toolTip());
  }
  EXPECT_EQ(page->textBoxButton->accessibleName(), QStringLiteral("文本框"));
  EXPECT_TRUE(page->textBoxButton->toolTip().isEmpty());
}

}  // namespace review_toolbar_test
