// The meeting window's road on the private X server, through the whole
// stack and the fake room: the room calls this terminal into a conference,
// the incoming-call card shows the name and rings, acceptButton opens the
// meeting window; the toolbar mutes the microphone (the codec's mute, the
// stack's answer, the mute image); the chair is offered the prolongation
// and chooses "60分钟" (delayConfTime_req 60, the end time moved); three
// terminals ask to speak (one list; the second agreed: specSpeaker_req with
// its label, the list emptied, the panel closed), three more are left
// unanswered (a minute on the window's clock drops them, nothing sent);
// three short messages run three ticker cycles; the screen is shared (the
// content stream, the capture without the sharing panel, the slides peer's
// frames) and the share stopped; the recording's start reaches the badge;
// the session's screen saver turns active (the meeting left, the window
// closed); a second meeting, whose chair ends it at the prompt ("结束会议":
// dropConference).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <vector>

#include "calling/meetingcalledviewcontroller.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_x11_fixture.h"
#include "meeting_x11_road_fixture.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

#if !defined(__SANITIZE_THREAD__)

namespace meetingx11road {
namespace meeting_x11_road_test_local {

constexpr char kRoadMeetingName[] = "周例会";
// A third terminal the room takes in for the requests to speak.
constexpr char kRoadThirdTerminal[] = "192,5";
constexpr uint32_t kRoadThirdTer = 5;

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
  bool WindowClosed() {
    return UiUntil([&] { return !window_->isVisible() && view_->isMeetingViewClosed; });
  }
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
  // The room lets its speaker talk: once its information has told the window
  // so, this terminal is made the speaker, whose microphone is its own to
  // switch (anyone else is asked to request the floor first).
  ASSERT_TRUE(UiUntil([&] { return meeting_->isRoomModeKnown(); })) << "the room's information never came";
  Play("simpleConfInfo_ind", Options({{"speaker", "192,2"}}));
  ASSERT_TRUE(UiUntil([&] { return meeting_->meetingDetailData()->isSpeaker() && view_->isCanShowTemporaryMicrophoneWindow(); }))
      << "this terminal was not made the speaker";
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

  // ---- three ask to speak: one list of three; the second agreed
  const Json::Value added = stack_->Rtc().Cmd(Options({{"cmd", "add"}, {"label", kRoadThirdTerminal}}));
  ASSERT_TRUE(added["ok"].asBool()) << added;
  ASSERT_TRUE(UiUntilTicking([&] { return Member(kRoadThirdTer) != nullptr; })) << "the third terminal is no member";
  auto* speakers = orbui::ApproveSpeakerViewController::shareInstance();
  // One request at a time: three peers' requests sent at once may reach the room in any order.
  int asked = 0;
  for (const char* label :
       {orbagendaroad::kRoadMediaTerminal, orbagendaroad::kRoadListedTerminal, kRoadThirdTerminal}) {
    Play("applySpeaker_ind", Options({{"label", label}}));
    ++asked;
    ASSERT_TRUE(UiUntil([&] { return speakers->isViewInSuperview() && speakers->rowCount() == asked; }))
        << "the requests are not listed: " << speakers->rowNames().join(QStringLiteral(", ")).toStdString();
  }
  EXPECT_EQ(speakers->rowNames(),
            (QStringList{QStringLiteral("terminal 3"), QStringLiteral("terminal 4"), QStringLiteral("terminal 5")}));
  const size_t speakerAsksBefore = stack_->Rtc().Count("specSpeaker_req");
  const QList<QPushButton*> agree = speakers->findChildren<QPushButton*>(QStringLiteral("agreeButton"));
  ASSERT_EQ(agree.size(), 3);
  ASSERT_TRUE(Click(agree[1]));
  ASSERT_TRUE(FramesCame("specSpeaker_req", speakerAsksBefore + 1)) << stack_->Rtc().Log();
  EXPECT_TRUE(FrameLabelIs(Frames("specSpeaker_req").back(), orbagendaroad::kRoadMcu, orbagendaroad::kRoadListedTer));
  ASSERT_TRUE(UiUntil([&] { return meeting_->applySpeakMemberArray().empty() && !speakers->isViewInSuperview(); }))
      << "the list stays";

  // ---- three more left unanswered: a minute on the window's clock drops them
  for (const char* label :
       {orbagendaroad::kRoadMediaTerminal, orbagendaroad::kRoadListedTerminal, kRoadThirdTerminal}) {
    Play("applySpeaker_ind", Options({{"label", label}}));
  }
  ASSERT_TRUE(UiUntil([&] { return speakers->isViewInSuperview() && speakers->rowCount() == 3; }))
      << "the second requests are not listed";
  const size_t speakerAsksAfter = stack_->Rtc().Count("specSpeaker_req");
  AdvanceUi(59'000);
  EXPECT_TRUE(speakers->isViewInSuperview());
  AdvanceUi(1'000);
  ASSERT_TRUE(UiUntil([&] { return meeting_->applySpeakMemberArray().empty() && !speakers->isViewInSuperview(); }))
      << "the unanswered list stays";
  EXPECT_EQ(stack_->Rtc().Count("specSpeaker_req"), speakerAsksAfter);

  // ---- three short messages: three cycles of the ticker, one after the other
  const char* const texts[] = {"会场消息：请各位注意", "会场消息：请各位注意", "第三条消息"};
  for (const char* text : texts) {
    Play("simpleMsg_ind", Options({{"text", text}, {"src", orbagendaroad::kRoadListedTerminal}}));
  }
  ASSERT_TRUE(UiUntil([&] { return view_->systemMessageCycle() != 0; })) << "no ticker cycle";
  std::vector<uint64_t> cycles;
  for (int second = 0; second < 180; ++second) {
    const uint64_t cycle = view_->systemMessageCycle();
    if (cycle != 0 && (cycles.empty() || cycles.back() != cycle)) cycles.push_back(cycle);
    if (cycles.size() == 3 && cycle == 0) break;
    AdvanceUi(1'000);
  }
  EXPECT_EQ(cycles.size(), 3u);
  EXPECT_EQ(view_->systemMessageCycle(), 0u);

  // ---- sharing: the content stream, then the capture without the sharing panel
  ASSERT_NO_FATAL_FAILURE(SlidesPeerLikeTheRoomsPeer());
  ASSERT_TRUE(Click(tabbar->shareButton));
  QWidget* confirm = Named("confirmShareScreenButton");
  ASSERT_NE(confirm, nullptr);
  ASSERT_TRUE(UiUntil([&] { return confirm->isVisible(); })) << "no sharing prompt";
  ASSERT_TRUE(Click(confirm));
  // The model sends the conference's command for its own content stream.
  ASSERT_TRUE(stack_->AwaitNote("2040").has_value()) << "the content stream did not start";
  ASSERT_TRUE(UiUntil([&] { return devices_->captureStarted; })) << "the capture did not start";
  ASSERT_NE(view_->meetingSharingPanel, nullptr);
  EXPECT_EQ(devices_->excludedWindowId, static_cast<uint64_t>(view_->meetingSharingPanel->winId()));
  Json::Value slides;
  ASSERT_TRUE(UiUntil([&] {
    Json::Value request;
    request["cmd"] = "frames";
    slides = stack_->Rtc().SlidesPeer(request);
    return slides["frames"].size() > 0;
  })) << "the slides peer decodes nothing: "
      << slides;
  // The whole screen of the private server.
  Json::Value frame;
  for (const Json::Value& f : slides["frames"]) frame = f;
  EXPECT_EQ(frame["width"].asInt(), meetingx11::kScreenWidth) << slides;
  EXPECT_EQ(frame["height"].asInt(), meetingx11::kScreenHeight) << slides;
  // Stopped on the sharing toolbar (the meeting window is hidden while the
  // screen is shared; the toolbar's buttons are the panel's actions).
  orbui::MeetingSharingViewController::shareInstance()->buttonClickedWithTag(
      orbui::MeetingSharingViewController::kTagStopShare);
  ASSERT_TRUE(UiUntil([&] { return !devices_->captureStarted && !meeting_->meetingDetailData()->isSharing(); }))
      << "the share does not stop";

  // ---- recording: the badge told the start's result
  ASSERT_TRUE(Click(tabbar->recordStatusButton));
  orbui::RecStatusViewController* badge = orbui::RecStatusViewController::shareInstance();
  ASSERT_TRUE(UiUntil([badge] { return badge->recordIsWorking() && badge->isTicking(); }))
      << "the badge was not told; " << badge->statusText().toStdString();

  // ---- the screen saver turns active: the meeting is left, the window closed
  ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
  const size_t byes = stack_->Rtc().Count("bye");
  ASSERT_TRUE(ScreenSaverActive(true));
  ASSERT_TRUE(FramesCame("bye", byes + 1)) << stack_->Rtc().Log();
  ASSERT_TRUE(WindowClosed()) << "the meeting window stays";
  ASSERT_TRUE(UiUntil([] { return !orb::OrbModel::getIsInMeeting(); }));
  EXPECT_EQ(stack_->Rtc().Count("dropConference"), 0u);
  // The media of the call are gone before the next call comes.
  ASSERT_TRUE(UiUntil([&] { return meeting_->playedRtcStreamsArray().empty(); }));
  ASSERT_TRUE(ScreenSaverActive(false));

  // ---- a second meeting, chair granted: "结束会议" ends it for everyone
  ASSERT_NO_FATAL_FAILURE(CallIntoConference("第二个会议", mtstacktest::kMeetingE164));
  ASSERT_NO_FATAL_FAILURE(AcceptAtTheCard());
  ASSERT_NO_FATAL_FAILURE(BecomeChair());
  // The first meeting's end reports are taken: the next one is this end's.
  for (size_t left = stack_->PendingNotes("2028").size(); left > 0; --left) (void)stack_->AwaitNote("2028");
  ASSERT_NO_FATAL_FAILURE(LeaveAtThePrompt("managerEndConfirmButton"));
  ASSERT_TRUE(FramesCame("dropConference")) << stack_->Rtc().Log();
  // The room ends the conference for everyone (its bye): the end is
  // reported and the window closes without waiting out its forced close.
  ASSERT_TRUE(stack_->AwaitNote("2028").has_value()) << "no end report; " << stack_->Rtc().Log();
  ASSERT_TRUE(WindowClosed()) << "the meeting window stays";
  ASSERT_TRUE(UiUntil([] { return !orb::OrbModel::getIsInMeeting(); }));

  for (const std::string& line : RoadErrorLines()) ADD_FAILURE() << line;
}

}  // namespace meeting_x11_road_test_local
}  // namespace meetingx11road

#endif  // !defined(__SANITIZE_THREAD__)
