// The meeting window's road on the private X server, through the whole
// stack and the fake room: the room calls this terminal into a conference,
// the incoming-call card shows the name and rings, acceptButton opens the
// meeting window; the toolbar mutes the microphone (the codec's mute, the
// stack's answer, the mute image); the chair is offered the prolongation
// and chooses "60分钟" (delayConfTime_req 60, the end time moved); the
// meeting is left at the window's prompt; a second meeting, whose chair
// ends it at the prompt ("结束会议": dropConference).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "calling/meetingcalledviewcontroller.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_x11_road_fixture.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

#if !defined(__SANITIZE_THREAD__)

namespace meetingx11road {
namespace meeting_x11_road_test_local {

constexpr char kRoadMeetingName[] = "周例会";

class MeetingX11RoadTest : public MeetingX11Road {
 protected:
  // The meeting ends at the window's leave prompt: the chair's choice
  // (managerEndConfirmButton "结束会议", or managerEndQuitButton "离开会议").
  void LeaveAtThePrompt(const char* choice) {
    auto* tabbar = view_->meetingTabbarViewController.data();
    ASSERT_NE(tabbar, nullptr);
    ASSERT_TRUE(Click(tabbar->endMeetingButton));
    QWidget* prompt = Named("managerEndMeetingAlertView");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(UiUntil([&] { return prompt->isVisible(); })) << "no leave prompt";
    ASSERT_TRUE(Click(Named(choice)));
    EXPECT_FALSE(prompt->isVisible());
  }
  bool WindowClosed() { return UiUntil([&] { return !window_->isVisible() && view_->isMeetingViewClosed; }); }
};

TEST_F(MeetingX11RoadTest, TheWindowRoad) {
  // ---- the call: the card with the name, ringing; accepted: the window
  ASSERT_NO_FATAL_FAILURE(CallIntoConference(kRoadMeetingName, mtstacktest::kMeetingE164));
  EXPECT_TRUE(sound_->Playing());
  ASSERT_FALSE(sound_->Started().empty());
  EXPECT_EQ(sound_->Started().back(), "Outgoingring:loop");
  ASSERT_NO_FATAL_FAILURE(AcceptAtTheCard());
  EXPECT_FALSE(sound_->Playing());
  EXPECT_TRUE(card_->meetingNameLabel->text().isEmpty());

  // ---- the toolbar's microphone: the codec muted, the stack's answer, the image
  auto* tabbar = view_->meetingTabbarViewController.data();
  ASSERT_NE(tabbar, nullptr);
  ASSERT_FALSE(meeting_->meetingDetailData()->isMute());
  stack_->Watch().Subscribe({ev::Ev_MT_BLL_CodecMute_Cmd});
  (void)UiUntil([] { return true; });
  stack_->Watch().Clear();
  ASSERT_TRUE(Click(tabbar->microphoneButton));
  EXPECT_TRUE(stack_->Watch().Await(ev::Ev_MT_BLL_CodecMute_Cmd, orbagendaroad::kWait).Found());
  ASSERT_TRUE(stack_->AwaitNote("2160").has_value()) << "no mute answer";
  ASSERT_TRUE(UiUntil([&] { return meeting_->meetingDetailData()->isMute(); })) << "the model is not muted";
  ASSERT_TRUE(UiUntil([&] { return tabbar->microphoneButton->imageName().startsWith(QStringLiteral("静音-开启")); }))
      << "the microphone shows " << tabbar->microphoneButton->imageName().toStdString();

  // ---- the chair is offered the prolongation: "60分钟"
  ASSERT_NO_FATAL_FAILURE(BecomeChair());
  meeting_->meetingDetailData()->setMeetingEndTime(std::string("23:40"));
  Play("confWillEnd_ind", Options({{"time", 5}}));
  auto* messageWindow = orbui::OrbMacWindowController::shareInstance<orbui::MeetingMessageWindowController>();
  ASSERT_TRUE(UiUntil([&] { return messageWindow->isVisible() && message_->isDelayMeeting(); }))
      << "no prolongation offered";
  EXPECT_EQ(message_->messageLabel->text(), QStringLiteral("当前会议将在23:40结束，是否延长会议？"));
  QComboBox* minutes = message_->timePopUpButton;
  const int sixty = minutes->findText(QStringLiteral("60分钟"));
  ASSERT_EQ(sixty, 1);
  minutes->setCurrentIndex(sixty);
  emit minutes->activated(sixty);
  ASSERT_TRUE(Click(message_->delayButton));
  ASSERT_TRUE(FramesCame("delayConfTime_req")) << stack_->Rtc().Log();
  EXPECT_EQ(Frames("delayConfTime_req").back()["data"]["time"].asUInt(), 60u);
  EXPECT_EQ(meeting_->meetingDetailData()->meetingEndTimeText(), "00:40");
  EXPECT_FALSE(messageWindow->isVisible());
  EXPECT_TRUE(stack_->AwaitNote("2067").has_value()) << "no prolongation result";
  EXPECT_TRUE(stack_->AwaitNote("2065").has_value()) << "no prolongation notice";

  // ---- the first meeting left at the prompt
  ASSERT_NO_FATAL_FAILURE(LeaveAtThePrompt("managerEndQuitButton"));
  ASSERT_TRUE(WindowClosed()) << "the meeting window stays";
  ASSERT_TRUE(stack_->AwaitNote("2028").has_value()) << "the conference did not end";
  ASSERT_TRUE(UiUntil([] { return !orb::OrbModel::getIsInMeeting(); }));
  EXPECT_EQ(stack_->Rtc().Count("dropConference"), 0u);
  // The room has the hang-up and the media of the call are gone before the
  // next call comes.
  ASSERT_TRUE(FramesCame("bye")) << stack_->Rtc().Log();
  ASSERT_TRUE(UiUntil([&] { return meeting_->playedRtcStreamsArray().empty(); }));

  // ---- a second meeting, chair granted: "结束会议" ends it for everyone
  ASSERT_NO_FATAL_FAILURE(CallIntoConference("第二个会议", mtstacktest::kMeetingE164));
  ASSERT_NO_FATAL_FAILURE(AcceptAtTheCard());
  ASSERT_NO_FATAL_FAILURE(BecomeChair());
  ASSERT_NO_FATAL_FAILURE(LeaveAtThePrompt("managerEndConfirmButton"));
  ASSERT_TRUE(FramesCame("dropConference")) << stack_->Rtc().Log();
  // The room acknowledges the end and sends nothing more: the window closes
  // itself 10 s later on its own clock.
  EXPECT_TRUE(window_->isVisible());
  AdvanceUi(10'000);
  ASSERT_TRUE(WindowClosed()) << "the meeting window stays";
  ASSERT_TRUE(UiUntil([] { return !orb::OrbModel::getIsInMeeting(); }));

  for (const std::string& line : RoadErrorLines()) ADD_FAILURE() << line;
}

}  // namespace meeting_x11_road_test_local
}  // namespace meetingx11road

#endif  // !defined(__SANITIZE_THREAD__)
