// The tool bar and the drawing right: its heights with and without the
// right, collapsing, the request for the right and its 30 one-second ticks,
// and every tool tip of the window's buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <string>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "wb/whiteboardview.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbtoolbar_rights_test {

using orbui::DataMeetingViewController;

// Each test starts in a conference with the single board T1. The helpers drain after they act, so
// the checks that follow see the settled window.
class WbToolbarRightsTest : public wbwintest::WbWindowFixture {
 protected:
  // A fatal failure in the base SetUp returns from that function only. Without this check the join
  // would run on a fixture that is only partly built.
  void SetUp() override {
    WbWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    JoinWithBoards({dmtest::Board("T1", 1)});
  }
  // The default view is applied after the grant because the bar and the tools are laid out for the
  // right held at that moment. The ASSERT ends this helper only; the calling test continues after
  // a failure.
  void SetRights(bool granted) {
    GrantRights(granted);
    page->displayDefaultView();
    drain();
    ASSERT_EQ(model->isEnableOperate(), granted);
  }
  // The result of the click is kept across the drain, so callers can assert that the click landed
  // before they check its effects.
  bool Press(QWidget* w) {
    const bool ok = orbuitest::clickWidget(w);
    drain();
    return ok;
  }
  // The toast is a shared instance and may still hold an old text. The text counts only while the
  // toast is showing; otherwise the result is an empty string.
  QString Hint() {
    auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return toast->isShowMessage() ? toast->messageText() : QString();
  }
};

TEST_F(WbToolbarRightsTest, TheBarsHeightsAndButtonsFollowTheRight) {
  struct Case {
    bool granted;
    double list, bar;
    bool applyShown, drawingShown, boardsEnabled;
  };
  // The third row repeats the first, to prove that the bar grows back after a withdrawal. With the
  // right, the bar is 567 high, which is the list's 533 plus 34; without it the list is 0 and the
  // bar is 53.
  const Case cases[] = {
      {true, 533, 567, false, true, true}, {false, 0, 53, true, false, false}, {true, 533, 567, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granted);
    SetRights(c.granted);
    EXPECT_EQ(page->operationButtonListViewHeightConstraint, c.list);
    EXPECT_EQ(page->toolBarViewHeightConstraint, c.bar);
    EXPECT_EQ(page->toolBarView->height(), static_cast<int>(c.bar));
    EXPECT_EQ(page->operationButtonListView->isVisible(), c.list > 0);
    EXPECT_EQ(page->applyOperationButton->isVisible(), c.applyShown);
    EXPECT_EQ(page->scalabilityButton->isVisible(), !c.applyShown);
    // isHidden reports the view's own hidden flag, whereas isVisible would also depend on its
    // parents being shown.
    EXPECT_EQ(!page->drawingView->isHidden(), c.drawingShown);
    EXPECT_EQ(page->createWhiteBoardButton->isEnabled(), c.boardsEnabled);
    EXPECT_EQ(page->deleteAllBoardButton->isEnabled(), c.boardsEnabled);
    if (c.granted) {
      EXPECT_TRUE(page->pencilButton->isChecked());
      // Tag 1001 belongs to the pencil button, so the remembered tool has to agree with the
      // checked button above.
      EXPECT_EQ(page->lastOperationButtonTag, 1001u);
      EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingPencil);
      EXPECT_EQ(page->scaleButton->text(), QStringLiteral("100%"));
      EXPECT_FALSE(page->scaleButton->isChecked());
      EXPECT_EQ(page->scalabilityButton->toolTip(), QStringLiteral("收起工具栏"));
      // The defaults of the four pop-ups.
      EXPECT_TRUE(page->popupChoice(401)->isChecked());
      // Choice 502 is red, which matches the model's 0xFFFF0000 and the button's picture below. In
      // the same way 401 stands for 2px and 203 for the straight line.
      EXPECT_TRUE(page->popupChoice(502)->isChecked());
      EXPECT_TRUE(page->popupChoice(203)->isChecked());
      EXPECT_TRUE(page->popupChoice(301)->isChecked());
      EXPECT_EQ(model->lineWidth(), 2u);
      EXPECT_EQ(model->lineColor(), 0xFFFF0000u);
      EXPECT_EQ(page->lineWidthButton->imageName(), QStringLiteral("粗细-2px"));
      EXPECT_EQ(page->chooseColorButton->imageName(), QStringLiteral("红色"));
      EXPECT_EQ(page->shapeButton->imageName(), QStringLiteral("直线"));
    }
  }
}

// SetRights is avoided here because it calls displayDefaultView itself, which would hide whether
// the bar follows the grant on its own.
TEST_F(WbToolbarRightsTest, TheConferencesGrantAndWithdrawalReshapeTheBarByThemselves) {
  GrantRights(true);
  EXPECT_EQ(page->toolBarView->height(), 567);
  EXPECT_FALSE(page->drawingView->isHidden());
  GrantRights(false);
  EXPECT_EQ(page->toolBarView->height(), 53);
  EXPECT_TRUE(page->drawingView->isHidden());
}

TEST_F(WbToolbarRightsTest, DefaultsComeBackAfterOtherChoices) {
  SetRights(true);
  // The handlers are called directly with choice tags: 403 is 9px, 506 is blue and 201 is the
  // rectangle. All three differ from the defaults, so each reset can be seen.
  page->chooseLineWidthButtonClicked(403);
  page->chooseLineColorButtonClicked(506);
  page->chooseDrawingShapeButtonClicked(201);
  // This only checks the button and does not go through a choice handler. It stays checked after
  // the reset, so 301 and 302 can both be on at the same time.
  page->popupChoice(302)->setChecked(true);
  page->displayDefaultView();
  EXPECT_EQ(model->lineWidth(), 2u);
  EXPECT_EQ(model->lineColor(), 0xFFFF0000u);
  // Width and colour are held by both the model and the drawing view, so a reset has to reach both
  // copies.
  EXPECT_EQ(page->drawingView->lineWidth, 2u);
  EXPECT_EQ(page->drawingView->lineColor.rgba(), 0xFFFF0000u);
  EXPECT_FALSE(page->popupChoice(403)->isChecked());
  EXPECT_FALSE(page->popupChoice(506)->isChecked());
  EXPECT_FALSE(page->popupChoice(201)->isChecked());
  // The erase default only switches 301 on.
  EXPECT_TRUE(page->popupChoice(301)->isChecked());
  EXPECT_TRUE(page->popupChoice(302)->isChecked());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingPencil);
}

TEST_F(WbToolbarRightsTest, WithdrawnRightsHideTheDrawingViewAndItsScaleStays) {
  SetRights(true);
  page->whiteBoardView()->zoomAllContents(1.5, true);
  // The board's zoom reaches the drawing view and the scale text through this call: 1.5 becomes a
  // totalScale of 1.5 and the text "150%".
  page->setDrawingViewScale();
  ASSERT_DOUBLE_EQ(page->drawingView->totalScale, 1.5);
  ASSERT_EQ(page->scaleButton->text(), QStringLiteral("150%"));

  SetRights(false);
  EXPECT_TRUE(page->drawingView->isHidden());
  // The board itself is zoomed to 2.0, yet the same update call must leave the drawing view at 1.5
  // and the text at 150% while the right is missing.
  page->whiteBoardView()->zoomAllContents(2.0, true);
  page->setDrawingViewScale();
  EXPECT_DOUBLE_EQ(page->drawingView->totalScale, 1.5);
  EXPECT_EQ(page->scaleButton->text(), QStringLiteral("150%"));
}

TEST_F(WbToolbarRightsTest, CollapsingLeavesTheGripAndRestoresTheLastTool) {
  SetRights(true);
  // The shape tool is picked because it opens a pop-up and is not the default. Collapsing then has
  // a pop-up to close, and expanding has a tool other than the pencil to bring back.
  ASSERT_TRUE(Press(page->shapeButton));
  ASSERT_TRUE(page->shapePopupView->isVisible());
  ASSERT_TRUE(Press(page->scalabilityButton));
  EXPECT_EQ(page->operationButtonListViewHeightConstraint, 0);
  // The bar loses exactly the list's height: 567 minus 533 leaves the 34 that hold the collapse
  // button.
  EXPECT_EQ(page->toolBarViewHeightConstraint, 34);
  EXPECT_EQ(page->toolBarView->height(), 34);
  EXPECT_FALSE(page->operationButtonListView->isVisible());
  EXPECT_TRUE(page->scalabilityButton->isVisible());
  // Collapsing unchecks the tool button, but the choice is remembered, because the second press
  // checks it again.
  EXPECT_FALSE(page->shapeButton->isChecked());
  EXPECT_FALSE(page->shapePopupView->isVisible());
  EXPECT_EQ(page->scalabilityButton->toolTip(), QStringLiteral("展开工具栏"));
  EXPECT_EQ(page->scalabilityButton->accessibleName(), QStringLiteral("展开工具栏"));

  ASSERT_TRUE(Press(page->scalabilityButton));
  EXPECT_EQ(page->operationButtonListViewHeightConstraint, 533);
  EXPECT_EQ(page->toolBarViewHeightConstraint, 567);
  EXPECT_EQ(page->toolBarView->height(), 567);
  EXPECT_TRUE(page->operationButtonListView->isVisible());
  EXPECT_TRUE(page->shapeButton->isChecked());
  // Only the tool comes back on expanding; its pop-up stays closed until the user opens it.
  EXPECT_FALSE(page->shapePopupView->isVisible());
  EXPECT_EQ(page->scalabilityButton->toolTip(), QStringLiteral("收起工具栏"));
}

TEST_F(WbToolbarRightsTest, TheRequestGivesUpOnThe30thTickNotThe29th) {
  SetRights(false);
  ASSERT_TRUE(page->applyOperationButton->isVisible());
  EXPECT_EQ(page->applyOperationButton->text(), QStringLiteral("申请权限"));
  ASSERT_TRUE(Press(page->applyOperationButton));
  // One press sends exactly one request, and the disabled button keeps a second click from sending
  // another while the first is pending.
  EXPECT_EQ(forwarders->Count("DCSApplyOperReq"), 1u);
  EXPECT_FALSE(page->applyOperationButton->isEnabled());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("数据协作权限，申请中..."));
  EXPECT_TRUE(page->applyOperateTimer.isActive());

  // After 29 simulated seconds the counter stands at 29 and the request is still open: button
  // disabled, title unchanged.
  advance(29 * 1000);
  EXPECT_EQ(page->timeCount, 29);
  EXPECT_FALSE(page->applyOperationButton->isEnabled());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("数据协作权限，申请中..."));
  // Another hint may be on show at this point; only the failure text would be wrong.
  EXPECT_NE(Hint(), QStringLiteral("申请数据协作方失败"));

  advance(1000);
  // The 30th tick does not leave 30 behind. Giving up sets the counter back to 0, stops the timer,
  // enables the button and restores the title.
  EXPECT_EQ(page->timeCount, 0);
  EXPECT_TRUE(page->applyOperationButton->isEnabled());
  EXPECT_FALSE(page->applyOperateTimer.isActive());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("电子白板"));
  EXPECT_EQ(Hint(), QStringLiteral("申请数据协作方失败"));
  // Five more seconds would raise the counter to 5 if the timer were still running.
  advance(5000);
  EXPECT_EQ(page->timeCount, 0);
}

TEST_F(WbToolbarRightsTest, AskingAgainWhileWaitingCountsFromZeroOnTheSameTimer) {
  SetRights(false);
  ASSERT_TRUE(Press(page->applyOperationButton));
  advance(10 * 1000);
  ASSERT_EQ(page->timeCount, 10);
  // The button is disabled while waiting; the action itself may run again.
  page->applyOperationButtonClicked();
  EXPECT_EQ(forwarders->Count("DCSApplyOperReq"), 2u);
  // Asking again sends a second request and starts the wait over, dropping the 10 seconds already
  // counted.
  EXPECT_EQ(page->timeCount, 0);
  // This is 39 seconds after the first request. Had the count gone on from 10, the wait would have
  // ended 20 seconds into this step. Had a second timer been added, the counter would run ahead of
  // 29.
  advance(29 * 1000);
  EXPECT_EQ(page->timeCount, 29);
  EXPECT_TRUE(page->applyOperateTimer.isActive());
  advance(1000);
  EXPECT_FALSE(page->applyOperateTimer.isActive());
  EXPECT_TRUE(page->applyOperationButton->isEnabled());
}

TEST_F(WbToolbarRightsTest, EveryButtonAndChoiceHasItsToolTip) {
  SetRights(true);
  page->displayButtonsToolTip();
  struct Case {
    const char* name;
    const char* tip;
  };
  const Case buttons[] = {
      {"pencilButton", "铅笔"},
      {"shapeButton", "形状"},
      {"eraseButton", "矩形擦除"},
      {"lineWidthButton", "线宽"},
      {"chooseColorButton", "颜色"},
      {"dragScreenButton", "抓手"},
      {"undoButton", "撤销"},
      {"redoButton", "还原"},
      {"chooseImageButton", "选择图片"},
      {"insertImageButton", "插入图片"},
      {"scaleButton", "缩放比"},
      {"createWhiteBoardButton", "新建白板"},
      {"saveBoardButton", "将当前页保存为图片"},
      {"operationerButton", "协作人员列表"},
      {"deleteAllBoardButton", "一键删除所有白板"},
      {"applyOperationButton", "申请权限"},
  };
  for (const Case& c : buttons) {
    SCOPED_TRACE(c.name);
    // The lookup goes by object name, so the strings in the table must match the names set on the
    // widgets. The ASSERT below guards the dereferences that follow.
    auto* b = page->findChild<QAbstractButton*>(QString::fromUtf8(c.name));
    ASSERT_TRUE(b != nullptr);
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
    // Found by the road through its accessible name (or its text).
    EXPECT_TRUE(b->accessibleName() == QString::fromUtf8(c.tip) || !b->text().isEmpty());
  }
  const Case choices[] = {
      {"201", "矩形"}, {"202", "椭圆"}, {"203", "直线"}, {"301", "矩形擦除"}, {"302", "清除屏幕"}, {"401", "2px"},
      {"402", "6px"},  {"403", "9px"},  {"501", "白色"}, {"502", "红色"},     {"503", "棕色"},     {"504", "黄色"},
      {"505", "绿色"}, {"506", "蓝色"}, {"507", "紫色"}, {"508", "自定义"},   {"601", "50%"},      {"602", "75%"},
      {"603", "100%"}, {"604", "125%"}, {"605", "150%"}, {"606", "200%"},     {"607", "300%"},
  };
  for (const Case& c : choices) {
    SCOPED_TRACE(c.name);
    // The name column holds the choice's tag as text here, so one Case type serves both tables;
    // "201" becomes tag 201.
    orbui::WbImageButton* b = page->popupChoice(std::stoi(c.name));
    ASSERT_TRUE(b != nullptr);
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
    EXPECT_EQ(b->accessibleName(), QString::fromUtf8(c.tip));
  }
  // The font sizes lie outside the table: they keep their own tip.
  page->popupChoice(101)->setToolTip(QStringLiteral("小号"));
  // Running the tip pass again must not overwrite the tip set by hand on 101.
  page->displayButtonsToolTip();
  EXPECT_EQ(page->popupChoice(101)->toolTip(), QStringLiteral("小号"));
}

TEST_F(WbToolbarRightsTest, OpeningTheDataMeetingBindsTheModelAndShowsTheDefaults) {
  SetRights(true);
  // 9px is chosen first so that the return to 2px at the end shows a real reset and not an
  // untouched default.
  page->chooseLineWidthButtonClicked(403);
  model->clearModel();
  // Requests recorded earlier are dropped, so the count of one below belongs to the opening alone.
  forwarders->Clear();
  page->initDataMeetingView();
  drain();
  // The model was emptied above, so the meeting number can only have been put back by
  // initDataMeetingView.
  EXPECT_EQ(model->meetingE164(), dmtest::kMeetingE164);
  EXPECT_EQ(forwarders->Count("DCSGetAllWhiteBoardReq"), 1u);
  // clearModel took the right: the bar asks for it.
  EXPECT_EQ(page->toolBarViewHeightConstraint, 53);
  EXPECT_TRUE(page->applyOperationButton->isVisible());
  SetRights(true);
  EXPECT_EQ(model->lineWidth(), 2u);
  EXPECT_TRUE(page->popupChoice(401)->isChecked());
}

TEST_F(WbToolbarRightsTest, ToolButtonsAreTaggedInTheirOrder) {
  const char* names[] = {"pencilButton",    "textBoxButton",     "shapeButton",       "eraseButton",
                         "lineWidthButton", "chooseColorButton", "dragScreenButton",  "undoButton",
                         "redoButton",      "chooseImageButton", "insertImageButton", "scaleButton"};
  // Tags run on from 1001 in the order of the array, so pencilButton is 1001 and scaleButton, the
  // twelfth, is 1012. Moving a name in the array changes the tag it is checked against.
  int tag = 1001;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(page->toolButton(tag) != nullptr);
    EXPECT_EQ(page->toolButton(tag)->objectName(), QString::fromUtf8(name));
    ++tag;
  }
  // 1013 is the first tag past the last tool and gives null. The two lookups do not overlap: 1001
  // is a tool button but no pop-up choice.
  EXPECT_EQ(page->toolButton(1013), nullptr);
  EXPECT_EQ(page->popupChoice(1001), nullptr);
  for (int t : {101, 103, 201, 203, 301, 302, 401, 403, 501, 508, 601, 607})
    EXPECT_NE(page->popupChoice(t), nullptr) << t;
  // These tags lie just outside the groups, so they catch a range that is one too wide: 103 is
  // found above while 104 must give null, and likewise 607 and 608.
  for (int t : {100, 104, 204, 303, 404, 509, 608}) EXPECT_EQ(page->popupChoice(t), nullptr) << t;
}

}  // namespace wbtoolbar_rights_test
