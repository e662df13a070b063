// The meeting view's prompts by keyboard: with the leave prompt (or the
// chair's leave-or-end prompt) up, Escape cancels it and the meeting goes
// on; Return or keypad Enter takes the default button, leaving the meeting
// (the chair leaves, the meeting is not ended for all). The keys come to
// the meeting window as the desktop sends them. Escape on the statistics
// closes them.
#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "meeting/meetingmessageviewcontroller.h"
#include "meeting_window_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest {
namespace meeting_promptkeys_test {

class MeetingPromptKeysTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    if (HasFatalFailure()) return;
    ClearPosted();
  }
  void TearDown() override { TearDownMeetingPage(); }

  // A press and release of `key` on the meeting window.
  void Press(int key) {
    ASSERT_NE(window->windowHandle(), nullptr);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    drain();
  }
};

struct PromptKeysCase {
  const char* name;
  bool chair;
  int confirmKey;
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const PromptKeysCase& c) { return os << c.name; }

class MeetingPromptKeysCases : public MeetingPromptKeysTest, public ::testing::WithParamInterface<PromptKeysCase> {};

TEST_P(MeetingPromptKeysCases, EscapeCancelsAndReturnLeaves) {
  const PromptKeysCase& c = GetParam();
  model->meetingDetailData()->setIsManager(c.chair);
  QWidget* prompt = c.chair ? view->managerEndMeetingAlertView : view->confirmEndMeetingAlertView;

  view->showEndMeetingAlertViewWithTerminateAPP(false);
  ASSERT_TRUE(prompt->isVisible());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(prompt->isVisible()) << "Escape leaves the prompt up";
  EXPECT_TRUE(view->needExecuteButtonAction()) << "the meeting view takes input again";
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  EXPECT_FALSE(view->isMeetingViewClosed);

  view->showEndMeetingAlertViewWithTerminateAPP(false);
  ASSERT_TRUE(prompt->isVisible());
  Press(c.confirmKey);
  EXPECT_FALSE(prompt->isVisible());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1) << "the default button leaves the meeting";
  EXPECT_NE(view->closeMeetingTimer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Prompts, MeetingPromptKeysCases,
                         ::testing::Values(PromptKeysCase{"participant_return", false, Qt::Key_Return},
                                           PromptKeysCase{"participant_enter", false, Qt::Key_Enter},
                                           PromptKeysCase{"chair_return", true, Qt::Key_Return}),
                         [](const ::testing::TestParamInfo<PromptKeysCase>& info) { return info.param.name; });

TEST_F(MeetingPromptKeysTest, WithoutAPromptReturnAndEscapeLeaveTheMeetingAlone) {
  Press(Qt::Key_Return);
  Press(Qt::Key_Escape);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  EXPECT_FALSE(view->isMeetingViewClosed);
}

TEST_F(MeetingPromptKeysTest, EscapeClosesTheStatistics) {
  view->openQualityMonitorView();
  drain();
  ASSERT_TRUE(view->isQualityMonitorViewShow);
  ASSERT_NE(view->meetingExtendNsPanel, nullptr);
  ASSERT_TRUE(view->meetingExtendNsPanel->isVisible());
  ASSERT_NE(view->meetingExtendNsPanel->windowHandle(), nullptr);
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view->meetingExtendNsPanel->windowHandle(), &event);
  }
  drain();
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_FALSE(view->meetingExtendNsPanel->isVisible());
  EXPECT_FALSE(view->isMeetingViewClosed);
}

}  // namespace meeting_promptkeys_test
}  // namespace orbuitest
