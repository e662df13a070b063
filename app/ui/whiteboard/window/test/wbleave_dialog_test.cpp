// The data-meeting window's leave dialog: which of the three dialogs a user
// sees, what each answer sends, when the meeting window learns of the
// choice, and the members' drawing rights in the meeting's member list.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "wbleave_fixture.h"

namespace wbleave_dialog_test {

// ---- which dialog

struct WbLeaveWhichCase {
  // Becomes the suffix of the test's name through the generator at the end of the instantiation,
  // so it must be unique among the cases and hold only letters, digits and underscores.
  const char* name;
  bool manager;
  std::vector<dmtest::BoardSpec> boards;
  std::vector<std::string> drawnOn;  // boards given a line
  std::vector<std::string> saved;    // boards marked saved
  const char* dialog;                // "alert", "manager" or "save"
  // The manager branch does not read it; that dialog is recognised by the texts of its two
  // buttons.
  const char* title;                 // the alert's or the save dialog's title
};

class WbLeaveWhichDialogTest : public wbleavetest::WbLeaveFixture,
                               public ::testing::WithParamInterface<WbLeaveWhichCase> {};

TEST_P(WbLeaveWhichDialogTest, TheCloseButtonShowsTheDialogOfTheCase) {
  const WbLeaveWhichCase& c = GetParam();
  // The role is set in the ongoing meeting and in the meeting's detail, so that both agree
  // whichever one the page asks.
  SetManager(c.manager);
  Detail()->setIsManager(c.manager);
  JoinWithBoards(c.boards);
  // Lines go in before the saved marks, because a new line clears the mark of its board.
  for (const std::string& tab : c.drawnOn) DrawOn(tab);
  for (const std::string& tab : c.saved) ASSERT_TRUE(model->setBoardSaved(tab, true));
  // The close is refused: the window stays open and asks first, and the dialog appears in its
  // place.
  EXPECT_FALSE(window->windowShouldClose());
  drain();
  const std::string dialog = c.dialog;
  // The three comparisons together demand that exactly the expected dialog is up and the other two
  // are not. They are fatal because the branches below read the widgets of the shown dialog.
  ASSERT_EQ(Alert()->isShown(), dialog == "alert");
  ASSERT_EQ(ManagerDialog()->isShown(), dialog == "manager");
  ASSERT_EQ(SaveDialog()->isShown(), dialog == "save");
  const QRect pageRect = page->rect();
  if (dialog == "alert") {
    EXPECT_EQ(Alert()->parentWidget(), page);
    EXPECT_EQ(Alert()->alertTitleLabel()->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(Alert()->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_EQ(Alert()->cancelButton()->text(), QStringLiteral("取消"));
    // The dialog has a fixed size and is centred in the page with integer division: a page 1001
    // wide puts it at x = (1001 - 328) / 2 = 336.
    EXPECT_EQ(Alert()->geometry(), QRect((pageRect.width() - 328) / 2, (pageRect.height() - 144) / 2, 328, 144));
  } else if (dialog == "manager") {
    EXPECT_EQ(ManagerDialog()->parentWidget(), page);
    EXPECT_EQ(ManagerDialog()->endDataMeetingButton->text(), QStringLiteral("结束协作"));
    EXPECT_EQ(ManagerDialog()->exitDataMeetingButton->text(), QStringLiteral("退出协作"));
    EXPECT_EQ(ManagerDialog()->geometry(),
              QRect((pageRect.width() - 395) / 2, (pageRect.height() - 164) / 2, 395, 164));
  } else {
    EXPECT_EQ(SaveDialog()->parentWidget(), page);
    EXPECT_EQ(SaveDialog()->titleLabel->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(SaveDialog()->saveButton->text(), QStringLiteral("保存"));
    EXPECT_EQ(SaveDialog()->donotSaveButton->text(), QStringLiteral("不保存"));
    EXPECT_EQ(SaveDialog()->geometry(), QRect((pageRect.width() - 395) / 2, (pageRect.height() - 136) / 2, 395, 136));
  }
  // Showing a dialog sends nothing and decides nothing.
  EXPECT_TRUE(NoLeaveNorRelease());
  // The flag turns true only with an answer that leaves or ends the data meeting, so a dialog that
  // is merely shown must keep it false.
  EXPECT_FALSE(view->isQuitDataMeeting);
}

// A single board counts as unsaved only once something is drawn on it, and the question then names
// its number. With several boards one missing saved mark is enough: in ThreeBoardsOneUnsaved
// nobody draws, yet T2 brings up the save dialog, with the question about all boards. Once all
// three are marked, the plain alert returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, WbLeaveWhichDialogTest,
    ::testing::Values(
        WbLeaveWhichCase{
            "MemberWithAnEmptyBoard", false, {dmtest::Board("T1", 1)}, {}, {}, "alert", "您确定退出数据协作吗？"},
        WbLeaveWhichCase{"MemberWithoutBoards", false, {}, {}, {}, "alert", "您确定退出数据协作吗？"},
        WbLeaveWhichCase{"ManagerWithAnEmptyBoard", true, {dmtest::Board("T1", 1)}, {}, {}, "manager", ""},
        WbLeaveWhichCase{
            "MemberWithADrawnBoard", false, {dmtest::Board("T7", 7)}, {"T7"}, {}, "save", "是否保存白板7?"},
        // A manager with something to lose is only offered to save.
        WbLeaveWhichCase{
            "ManagerWithADrawnBoard", true, {dmtest::Board("T7", 7)}, {"T7"}, {}, "save", "是否保存白板7?"},
        WbLeaveWhichCase{"ThreeBoardsOneUnsaved",
                         false,
                         {dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)},
                         {},
                         {"T1", "T3"},
                         "save",
                         "是否保存所有白板?"},
        WbLeaveWhichCase{"ThreeBoardsAllSaved",
                         false,
                         {dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)},
                         {},
                         {"T1", "T2", "T3"},
                         "alert",
                         "您确定退出数据协作吗？"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what each answer does

class WbLeaveAnswersTest : public wbleavetest::WbLeaveFixture {};

TEST_F(WbLeaveAnswersTest, AMembersConfirmationLeavesOnceOnlyTheDataMeeting) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // Asks the page directly, without the window's close button in front; the dialog is chosen from
  // the same state.
  page->showExitDataMeetingAlertView();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  // Scope 1 leaves the data meeting only; 0 would take the meeting along.
  EXPECT_TRUE(TakeLeave(1));
  EXPECT_EQ(ReleasesPosted(), 0);
  EXPECT_TRUE(view->isQuitDataMeeting);
  EXPECT_FALSE(Alert()->isShown());
  // The window stays until the conference confirms.
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WbLeaveAnswersTest, AMembersCancelSendsNothing) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  page->showExitDataMeetingAlertView();
  ASSERT_TRUE(Press(Alert()->cancelButton()));
  EXPECT_TRUE(NoLeaveNorRelease());
  // Still undecided, so a later close asks again and the automatic save stays possible.
  EXPECT_FALSE(view->isQuitDataMeeting);
}

struct WbLeaveManagerCase {
  const char* name;
  // Index into the array of buttons built in the test, so the two orders have to match.
  int button;  // 0 end, 1 leave, 2 back
  int releases;
  int leaves;
  // The expected isQuitDataMeeting after the press.
  bool decided;
};

class WbLeaveManagerTest : public wbleavetest::WbLeaveFixture,
                           public ::testing::WithParamInterface<WbLeaveManagerCase> {};

TEST_P(WbLeaveManagerTest, TheManagersAnswer) {
  const WbLeaveManagerCase& c = GetParam();
  JoinAsManager({dmtest::Board("T1", 1)});
  page->showExitDataMeetingAlertView();
  ASSERT_TRUE(ManagerDialog()->isShown());
  // Built after the dialog is shown, in the order of the case's button numbers.
  QPushButton* buttons[] = {ManagerDialog()->endDataMeetingButton, ManagerDialog()->exitDataMeetingButton,
                            ManagerDialog()->backButton};
  ASSERT_TRUE(Press(buttons[c.button]));
  drain();
  // Both counts are read before either Take call, because taking a message also takes whatever was
  // posted ahead of it.
  EXPECT_EQ(ReleasesPosted(), c.releases);
  EXPECT_EQ(LeavesPosted(), c.leaves);
  if (c.leaves == 1) {
    EXPECT_TRUE(TakeLeave(1));
  }
  if (c.releases == 1) {
    EXPECT_TRUE(TakeRelease());
  }
  EXPECT_EQ(view->isQuitDataMeeting, c.decided);
  // Each of the three answers closes the dialog, going back included.
  EXPECT_FALSE(ManagerDialog()->isShown());
}

// Ending sends one release and no leave, leaving sends one leave and no release, and going back
// sends neither and leaves the choice open.
INSTANTIATE_TEST_SUITE_P(Cases, WbLeaveManagerTest,
                         ::testing::Values(WbLeaveManagerCase{"EndForEverybody", 0, 1, 0, true},
                                           WbLeaveManagerCase{"LeaveAlone", 1, 0, 1, true},
                                           WbLeaveManagerCase{"Back", 2, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WbLeaveAnswersTest, DoNotSaveLeavesAtOnceWithoutAFile) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  page->showExitDataMeetingAlertView();
  ASSERT_TRUE(SaveDialog()->isShown());
  ASSERT_TRUE(Press(SaveDialog()->donotSaveButton));
  EXPECT_TRUE(TakeLeave(1));
  EXPECT_TRUE(view->isQuitDataMeeting);
  // SetUp empties the panel's seam, so the count starts at zero in each test.
  EXPECT_EQ(orbui::NDFilePanel::shownCount(), 0);
  // Leaving without saving must not mark the board as saved.
  EXPECT_FALSE(IsSaved("T7"));
}

TEST_F(WbLeaveAnswersTest, ACancelledSavePanelLeavesNothingAndKeepsTheAutomaticSave) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  page->showExitDataMeetingAlertView();
  // The answer is laid down before the press because the panel takes it when it opens; no value
  // stands for a cancelled panel.
  orbui::NDFilePanel::setNextFileName(std::nullopt);
  ASSERT_TRUE(Press(SaveDialog()->saveButton));
  drain();
  EXPECT_EQ(orbui::NDFilePanel::shownCount(), 1);
  EXPECT_TRUE(NoLeaveNorRelease());
  // The user may still lose the board: the meeting window saves it when the
  // conference ends without a choice.
  EXPECT_FALSE(view->isQuitDataMeeting);
  EXPECT_FALSE(IsSaved("T7"));
  // The automatic save needs a data meeting that is still joined.
  EXPECT_TRUE(Detail()->isDataMeetingJoined());
}

TEST_F(WbLeaveAnswersTest, ASavedBoardLeavesAfterItsFileIsWritten) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  // The folder and the picture in it are removed when this object goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("board7.png"));
  page->showExitDataMeetingAlertView();
  orbui::NDFilePanel::setNextFileName(path);
  ASSERT_TRUE(Press(SaveDialog()->saveButton));
  drain();
  // Fatal, since a leave without the file would mean that the drawing is lost.
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(TakeLeave(1));
  EXPECT_TRUE(view->isQuitDataMeeting);
  // The proposed name: the board's number and the time stamp.
  ASSERT_TRUE(orbui::NDFilePanel::lastRequest().has_value());
  EXPECT_TRUE(orbui::NDFilePanel::lastRequest()->suggestedName.startsWith(QStringLiteral("白板7")));
  // The stamp has 14 digits, year to second. QString counts UTF-16 units, so 白板7 is 3 and the
  // whole name 17.
  EXPECT_EQ(orbui::NDFilePanel::lastRequest()->suggestedName.size(), QStringLiteral("白板7").size() + 14);
}

TEST_F(WbLeaveAnswersTest, WithoutAJoinedDataMeetingNothingIsSentAndNothingDecided) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // Cleared after the join, so the board is there but the data meeting is not: the dialog still
  // appears, and its confirmation has nothing to leave.
  Detail()->setIsDataMeetingJoined(false);
  page->showExitDataMeetingAlertView();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  EXPECT_TRUE(NoLeaveNorRelease());
  EXPECT_FALSE(view->isQuitDataMeeting);
  // The release has the same precondition and must stop in the same way.
  page->releaseDataMeetingFromWindow();
  EXPECT_TRUE(NoLeaveNorRelease());
  EXPECT_FALSE(view->isQuitDataMeeting);
}

// ---- members' drawing rights

class WbLeaveMemberRightsTest : public wbleavetest::WbLeaveFixture {};

TEST_F(WbLeaveMemberRightsTest, TheRightMarksTheMemberOfThatNumberOnly) {
  SetMeetingMembers(3, 1, 1, 2);
  std::vector<orb::MeetingMemberDataPtr> members;
  {
    // The class has a board model under the same name, hence the qualified one. The pointers are
    // copied under the array's mutex, and the inner scope frees it before the page is called:
    // std::mutex is not recursive, so a lookup that locks it again on this thread would hang.
    std::lock_guard<std::mutex> guard(orbmeetingtest::MeetingModelTest::model->meetingMemberCondition_);
    members = orbmeetingtest::MeetingModelTest::model->meetingMemberArray_;
  }
  // Fatal because the next lines index the first three members.
  ASSERT_EQ(members.size(), 3u);
  members[0]->setE164(dmtest::kSelfE164);
  members[1]->setE164(dmtest::kPeerE164);
  members[2]->setE164("0512110000003");
  // Reads the members anew at each call, so one lambda serves before and after each change.
  auto flags = [&members] {
    std::vector<bool> out;
    for (const auto& m : members) out.push_back(m->isDcsOper());
    return out;
  };
  // Only the second member has this number, so the flags become false, true, false.
  page->updateDataMeetingMemberDcsOperatorStateChaged(dmtest::kPeerE164, true);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
  // A number of no member changes nothing.
  page->updateDataMeetingMemberDcsOperatorStateChaged("0512119999999", true);
  page->updateDataMeetingMemberDcsOperatorStateChaged("", false);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
  // Taking the right away works by the same number and restores the starting state.
  page->updateDataMeetingMemberDcsOperatorStateChaged(dmtest::kPeerE164, false);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
}

}  // namespace wbleave_dialog_test
