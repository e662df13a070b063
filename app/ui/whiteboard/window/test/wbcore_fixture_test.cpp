// The window tests' fixture itself: a fresh page in a shown window, the
// boards joined, the drawing right granted, nothing left behind.
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "wbwindow_fixture.h"

namespace wbcore_fixture_test {

// Adds nothing to the window fixture, so these cases exercise the same set-up and helpers that the
// other window tests build on.
class WbCoreFixtureTest : public wbwintest::WbWindowFixture {};

TEST_F(WbCoreFixtureTest, AFreshPageIsShownInItsWindowAt1080By720) {
  // ASSERT leaves the test here if either pointer is null; an EXPECT would go on and dereference
  // it below.
  ASSERT_NE(page, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(window->size(), QSize(1080, 720));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("电子白板"));
  EXPECT_EQ(orbui::DataMeetingViewController::shareInstance(), page);
  EXPECT_EQ(orbui::DataMeeingWindowController::shareInstance(), window);
  EXPECT_EQ(page->dataMeetingModel, model);
  EXPECT_NE(meetingModel(), nullptr);
}

TEST_F(WbCoreFixtureTest, JoinWithBoardsBindsTheMeetingAndListsTheBoards) {
  // The last argument counts from zero: 1 makes the second board, T2, the current one, although T2
  // itself was built with the number 2.
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)}, 1);
  EXPECT_EQ(model->meetingE164(), dmtest::kMeetingE164);
  EXPECT_EQ(model->meetingName(), dmtest::kMeetingName);
  EXPECT_EQ(dmtest::TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T2", "T3"}));
  ASSERT_NE(model->currentBoardData(), nullptr);
  EXPECT_EQ(model->currentBoardData()->tabId, "T2");
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_TRUE(forwarders->Requests().empty());
}

TEST_F(WbCoreFixtureTest, GrantRightsAndTakeThemBack) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  EXPECT_FALSE(model->isEnableOperate());
  GrantRights();
  EXPECT_TRUE(model->isEnableOperate());
  GrantRights(false);
  EXPECT_FALSE(model->isEnableOperate());
}

TEST_F(WbCoreFixtureTest, SetManagerMarksTheOngoingMeeting) {
  SetManager(true);
  EXPECT_TRUE(orb::OrbModel::getOngoingMeetingDetailData()->isManager());
  SetManager(false);
  EXPECT_FALSE(orb::OrbModel::getOngoingMeetingDetailData()->isManager());
}

TEST_F(WbCoreFixtureTest, ANewWindowReplacesTheOldPageOverTheSameModel) {
  QPointer<orbui::DataMeetingViewController> old = page;
  NewDataMeetingWindow();
  // An ASSERT inside a helper returns from that helper alone, so the test has to look for the
  // failure itself before it uses the new page.
  ASSERT_FALSE(HasFatalFailure());
  // A QPointer turns null once its object is destroyed, which shows the old page was deleted and
  // not merely swapped out of the fixture.
  EXPECT_TRUE(old.isNull());
  EXPECT_NE(page, nullptr);
  EXPECT_EQ(page->dataMeetingModel, model);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace wbcore_fixture_test
