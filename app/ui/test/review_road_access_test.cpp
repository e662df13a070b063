// A screen reader's action on the two-state buttons does what a click
// does: the meeting toolbar's share and recording, the participant panel's
// mute-all and a row's microphone. Each action, the toggle or the press,
// sends the request once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_sharing_fixture.h"
#include "mtmsg/msgnames.h"
#include "panel_member_fixture.h"

namespace orbuitest {
namespace review_road_access_test_local {

// The button's accessible action by name; false when it offers none such.
bool ReviewRoadAct(QAbstractButton* button, const QString& action) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
  // Callers wrap the result in ASSERT_TRUE, so a missing interface fails the test instead of
  // crashing it. doAction() returns nothing, so true means only that the action was handed over;
  // the posted messages show whether it had an effect.
  if (a == nullptr || a->actionInterface() == nullptr) return false;
  a->actionInterface()->doAction(action);
  return true;
}

// The actions a two-state button offers: the toggle, and the press does the
// same.
const QString& ReviewRoadToggle() { return QAccessibleActionInterface::toggleAction(); }
const QString& ReviewRoadPress() { return QAccessibleActionInterface::pressAction(); }

// One run of a parameterised test: the suffix of its name, and which of the two actions it
// performs. The QString is looked up when the test asks for it, so the static table holds just a
// literal and a flag.
struct ReviewRoadActionCase {
  const char* name;
  bool toggle;
  QString action() const { return toggle ? ReviewRoadToggle() : ReviewRoadPress(); }
};

// Googletest accepts only letters, digits and underscores here, without duplicates; the first
// case's tests end in "/toggle", the second's in "/press".
std::string ReviewRoadActionName(const ::testing::TestParamInfo<ReviewRoadActionCase>& info) { return info.param.name; }

const ReviewRoadActionCase kReviewRoadActions[] = {{"toggle", true}, {"press", false}};

// ---- the meeting toolbar

class ReviewRoadToolbarAccessTest : public MeetingSharingFixture,
                                    public ::testing::WithParamInterface<ReviewRoadActionCase> {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    if (HasFatalFailure()) return;
    // The counts below start from zero here, after the fixture has posted its own messages.
    ClearPosted();
  }
  orbui::MeetingTabbarViewController* Bar() { return view->meetingTabbarViewController; }
};

TEST_P(ReviewRoadToolbarAccessTest, TheShareButtonsActionAsksAndTheConfirmSharesOnce) {
  orbui::MeetingTabbarButton* share = Bar()->shareButton;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(share);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->actionInterface(), nullptr);
  EXPECT_TRUE(a->actionInterface()->actionNames().contains(ReviewRoadToggle()));
  EXPECT_TRUE(a->state().checkable);
  const bool checked = share->isChecked();
  // The prompt has to be hidden beforehand, or finding it shown afterwards would prove nothing
  // about the action.
  ASSERT_TRUE(view->confirmShareScreenAlertView->isHidden());
  ASSERT_TRUE(ReviewRoadAct(share, GetParam().action()));
  drain();
  EXPECT_FALSE(view->confirmShareScreenAlertView->isHidden()) << "the prompt, as for a click";
  EXPECT_EQ(share->isChecked(), checked) << "the bar keeps its state until the conference answers";
  view->confirmShareScreenButton->click();
  drain();
  // Nothing was cleared since SetUp, so the one request covers both steps: an action that shared
  // at once, without waiting for the confirm, would make it two.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 1);
}

TEST_P(ReviewRoadToolbarAccessTest, TheRecordingButtonsActionStartsTheRecordingOnce) {
  orbui::MeetingTabbarButton* record = Bar()->recordStatusButton;
  const bool checked = record->isChecked();
  ASSERT_TRUE(ReviewRoadAct(record, GetParam().action()));
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStartRecord_Req), 1);
  // Doing the action must not flip the button by itself: the request is out, but no answer has
  // been fed in yet.
  EXPECT_EQ(record->isChecked(), checked);
}

INSTANTIATE_TEST_SUITE_P(Actions, ReviewRoadToolbarAccessTest, ::testing::ValuesIn(kReviewRoadActions),
                         ReviewRoadActionName);

// ---- the participant panel

class ReviewRoadMemberAccessTest : public PanelMemberFixture,
                                   public ::testing::WithParamInterface<ReviewRoadActionCase> {
 protected:
  // Makes the local user a manager and lists two other terminals, 3 and 4, so that a request sent
  // for the wrong row can be told from the right one. Clearing comes last, to drop anything that
  // showing and refreshing the panel posted.
  void ShowChairPanel() {
    Detail().setIsManager(true);
    PutMembers({{3, "terminal 3", "terminal3", "t3"}, {4, "terminal 4", "terminal4", "t4"}});
    ShowPanel();
    Refresh();
    ClearPosted();
  }
  // Finds a row by the name it shows, so the tests do not depend on the panel's sort order; -1
  // when no row matches, which the caller must check before using it as an index.
  int RowOf(const QString& name) {
    for (int row = 0; row < Rows(); ++row) {
      if (NameAt(row) == name) return row;
    }
    return -1;
  }
};

TEST_P(ReviewRoadMemberAccessTest, MuteAllsActionMutesTheConferenceOnce) {
  ShowChairPanel();
  QPushButton* all = Panel()->setAllMuteButton;
  ASSERT_FALSE(all->isHidden());
  ASSERT_TRUE(ReviewRoadAct(all, GetParam().action()));
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd), 1);
  // The count shows a single request, the value that it mutes rather than unmutes.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: true"}}));
}

TEST_P(ReviewRoadMemberAccessTest, ARowsMicrophoneActionMutesTheTerminalOnce) {
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 3"));
  ASSERT_GE(row, 0);
  // The pointer goes over the row first; the cell and its microphone button are looked up after
  // that, and the button must be showing by then.
  Panel()->mouseMovedAt(RowPoint(row));
  ASSERT_NE(Cell(row), nullptr);
  QPushButton* mic = Cell(row)->microphoneButton;
  ASSERT_FALSE(mic->isHidden());
  ASSERT_TRUE(ReviewRoadAct(mic, GetParam().action()));
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd), 1);
  // ter_id 3 is the id PutMembers gave "terminal 3"; acting on the other row would carry 4 and
  // fail here.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
                           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"}}));
}

// Each of the two panel tests runs once per action, four runs in all.
INSTANTIATE_TEST_SUITE_P(Actions, ReviewRoadMemberAccessTest, ::testing::ValuesIn(kReviewRoadActions),
                         ReviewRoadActionName);

}  // namespace review_road_access_test_local
}  // namespace orbuitest
