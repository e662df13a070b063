// The watermark's popup beside the participant panel: once on screen, a click
// inside it leaves the chair's menu open, and the panel closes it on mute-all
// and on a click outside the menu and the popup.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "panel_member_fixture.h"

namespace orbuitest {
namespace review_watermark_local {

using orbui::WaterMarkExtendViewController;
using orbui::WaterMarkExtendWindowController;

class ReviewWaterMarkPopupTest : public PanelMemberFixture {
 protected:
  void SetUp() override {
    PanelMemberFixture::SetUp();
    if (HasFatalFailure()) return;
    Detail().setIsManager(true);
    PutMembers({{3, "terminal 3", "terminal3", "t3", "2220003"},
                {4, "terminal 4", "terminal4", "t4", "2220004"},
                {5, "terminal 5", "terminal5", "t5", "2220005"}});
    ShowPanel();
    Refresh();
  }
  void TearDown() override {
    Popup()->hide();
    drain();
    PanelMemberFixture::TearDown();
  }
  WaterMarkExtendWindowController* Popup() { return WaterMarkExtendWindowController::shareInstance(); }
  WaterMarkExtendViewController* Extend() { return Popup()->extendViewController(); }
  // The chair's watermark command, then the popup on screen away from the panel.
  void OpenPopup() {
    Panel()->waterMarkButton->click();
    ASSERT_TRUE(Panel()->isShowWaterMarkButton);
    Popup()->setGeometry(1500, 100, 120, 36);
    Popup()->orderFront();
    drain();
    ASSERT_TRUE(Popup()->isVisible());
  }
  void OpenMenu() {
    Panel()->mouseMovedAt(RowPoint(2));
    Cell(2)->moreButton->click();
    ASSERT_FALSE(Panel()->moreView->isHidden());
  }
};

TEST_F(ReviewWaterMarkPopupTest, AClickInsideThePopupKeepsTheChairsMenuOpen) {
  OpenPopup();
  if (HasFatalFailure()) return;
  ASSERT_NE(Extend(), nullptr);
  OpenMenu();
  if (HasFatalFailure()) return;
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    QTest::mousePress(Extend(), button, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(Extend(), button, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(Panel()->moreView->isHidden()) << button;
    EXPECT_TRUE(Popup()->isVisible()) << button;
    EXPECT_TRUE(Panel()->isShowWaterMarkButton) << button;
  }
}

TEST_F(ReviewWaterMarkPopupTest, MuteAllAndAnOutsideClickCloseThePopup) {
  // Mute-all.
  OpenPopup();
  if (HasFatalFailure()) return;
  Panel()->setAllMuteButton->click();
  drain();
  EXPECT_FALSE(Popup()->isVisible());
  EXPECT_FALSE(Panel()->isShowWaterMarkButton);
  // A click outside the menu and the popup: both go.
  OpenPopup();
  if (HasFatalFailure()) return;
  OpenMenu();
  if (HasFatalFailure()) return;
  QTest::mousePress(Panel()->meetingMemberTitleLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::mouseRelease(Panel()->meetingMemberTitleLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  drain();
  EXPECT_TRUE(Panel()->moreView->isHidden());
  EXPECT_FALSE(Popup()->isVisible());
  EXPECT_FALSE(Panel()->isShowWaterMarkButton);
}

}  // namespace review_watermark_local
}  // namespace orbuitest
