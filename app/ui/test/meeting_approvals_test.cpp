// The chair's approval panels and the requesting side on the real meeting
// model (adapters and client API over the bus harness): requests to speak,
// for the chair and to cooperate fed by number, listed in one panel per
// kind, answered, refused, timed out on the manual clock; the answers as the
// bus messages the model sends; this terminal's own request's controls and
// notices.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "golden.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_approvals_fixture.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "shown_counter.h"

namespace orbuitest {
namespace {

using orbui::ApproveManagerViewController;
using orbui::ApproveOperaterViewController;
using orbui::ApproveSpeakerViewController;

// How often stderr carried the text (the console log's copy of each line).
int ApprovalsCountIn(const std::string& out, const std::string& text) {
  // Matches are counted without overlap: the search resumes past the whole match, so "aa" in
  // "aaaa" counts twice. The text must not be empty, or the position would never advance and the
  // loop would not end.
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
  return n;
}

// Adds no set-up of its own, so a test starts with this terminal as chair and Bob, Carol and Dave
// as members. The panels are shared instances reached through static getters, not objects a test
// creates, so their rows and open state are properties of the process and not of one test.
class MeetingApprovalsTest : public MeetingApprovalsFixture {
 protected:
  ApproveSpeakerViewController* SpeakPanel() { return ApproveSpeakerViewController::shareInstance(); }
  ApproveManagerViewController* ChairPanel() { return ApproveManagerViewController::shareInstance(); }
  ApproveOperaterViewController* CooperationPanel() { return ApproveOperaterViewController::shareInstance(); }
  // Null while the panel for requests to speak is closed; the tests use that as the sign that the
  // window is gone and not merely empty.
  QWidget* SpeakWindow() { return view->approvalPanelWindow(1); }
  // The answers the model sent (the meeting clock's own requests aside).
  int Answers() {
    // Sums the five messages that carry an answer to a request. The tests call this after
    // ExpectPosted and still want zero, so a matched message has to be out of the count by then;
    // what remains would be an answer nobody expected.
    int n = 0;
    for (const char* name : {ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd,
                             ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, ev::Ev_MT_BLL_DCS_Add_Operator_Req,
                             ev::Ev_MT_BLL_DCS_RejectOperator_Cmd}) {
      n += PostedCount(name);
    }
    return n;
  }
};

// ---- requests to speak

TEST_F(MeetingApprovalsTest, ThreeRequestsOneListAgreeingToTheSecondMakesItSpeaker) {
  // Has to exist before the first request, since it is to see the one show that request causes.
  ShownCounter shown(SpeakPanel());
  AskToSpeak(2);
  ASSERT_NE(SpeakWindow(), nullptr);
  // A QPointer turns null when its widget is deleted, so the later comparison also fails if the
  // window was destroyed and a new one built at the same address.
  QPointer<QWidget> window = SpeakWindow();
  EXPECT_EQ(SpeakPanel()->rowNames(), QStringList{QStringLiteral("Bob")});
  AskToSpeak(3);
  AskToSpeak(4);
  ASSERT_TRUE(SpeakPanel()->isViewInSuperview());
  // One panel for all: shown once, filled again at each later request.
  EXPECT_EQ(SpeakWindow(), window.data());
  EXPECT_EQ(shown.shows(), 1);
  EXPECT_EQ(shown.hides(), 0);
  EXPECT_EQ(SpeakPanel()->rowNames(),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}));
  EXPECT_EQ(Answers(), 0);

  ClearPosted();
  // Rows count from zero in order of arrival: row 1 is Carol, terminal 3, which is the id the
  // message below must carry.
  SpeakPanel()->agreeButtonClickedAtRow(1);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 3"}}));
  // Together with the line above this says exactly one answer went out: Bob and Dave get no
  // message of their own.
  EXPECT_EQ(Answers(), 0);
  // Agreeing to one request empties the whole list, not just the chosen row, because one member
  // gets the floor.
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
  EXPECT_EQ(SpeakWindow(), nullptr);
  // The minute has nothing left to drop.
  EXPECT_EQ(view->approveSpeakerTimer, nullptr);
  advance(60000);
  EXPECT_EQ(Answers(), 0);
}

TEST_F(MeetingApprovalsTest, UnansweredRequestsAreDroppedSilentlyAMinuteAfterTheLatest) {
  AskToSpeak(2);
  AskToSpeak(3);
  advance(30000);
  AskToSpeak(4);
  // Dave's request at 30 s restarts the minute, so the three requests live until 90 s. The clock
  // stands at 89.999 s here with the list whole, and the next millisecond drops it.
  advance(59999);
  EXPECT_TRUE(SpeakPanel()->isViewInSuperview());
  EXPECT_EQ(model->applySpeakMemberArray().size(), 3u);
  advance(1);
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_EQ(SpeakWindow(), nullptr);
  EXPECT_TRUE(SpeakPanel()->rowNames().isEmpty());
  EXPECT_EQ(Answers(), 0);
}

TEST_F(MeetingApprovalsTest, ARepeatedRequestAddsNoRowButStartsTheMinuteAgain) {
  AskToSpeak(2);
  advance(40000);
  AskToSpeak(2);
  // The list is keyed by member: Bob's second request finds his row and adds none.
  EXPECT_EQ(SpeakPanel()->rowCount(), 1);
  advance(40000);  // 80 s after the first, 40 s after the repeat
  EXPECT_TRUE(SpeakPanel()->isViewInSuperview());
  // 100 s after the first request and 60 s after the repeat, so the minute counted from the repeat
  // is over.
  advance(20000);
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
}

struct ApprovalsRejectCase {
  // Printed with a failing check to tell which row of the table failed.
  const char* what;
  // How many members ask, starting at terminal 2: three requests are Bob, Carol and Dave in that
  // order.
  int requests;
  // The zero-based row refused, which must be below the number of requests.
  int rejected;
  // Compared while the panel stays open; a case that closes it leaves this empty.
  QStringList rowsLeft;
  bool open;
};

TEST_F(MeetingApprovalsTest, ARefusalRemovesItsRowAndSendsNothing) {
  const ApprovalsRejectCase cases[] = {
      {"the only row: closed", 1, 0, {}, false},
      {"one of two: one left", 2, 0, {QStringLiteral("Carol")}, true},
      {"the second of three", 3, 1, {QStringLiteral("Bob"), QStringLiteral("Dave")}, true},
  };
  for (const ApprovalsRejectCase& c : cases) {
    for (int i = 0; i < c.requests; ++i) AskToSpeak(2 + static_cast<uint32_t>(i));
    // For the third case row 1 is Carol, so Bob and Dave stay and keep their order.
    SpeakPanel()->rejectButtonClickedAtRow(c.rejected);
    drain();
    EXPECT_EQ(SpeakPanel()->isViewInSuperview(), c.open) << c.what;
    if (c.open) {
      EXPECT_EQ(SpeakPanel()->rowNames(), c.rowsLeft) << c.what;
    }
    EXPECT_EQ(Answers(), 0);
    // Drops the rows the case left over, so that the next one starts from an empty list and its
    // row numbers hold.
    view->rejectAllApplySpeaker();
    drain();
  }
}

TEST_F(MeetingApprovalsTest, AgreeingAfterARefusalNamesTheMemberOfTheRow) {
  AskToSpeak(2);
  AskToSpeak(3);
  AskToSpeak(4);
  SpeakPanel()->rejectButtonClickedAtRow(0);
  drain();
  ASSERT_EQ(SpeakPanel()->rowNames(), (QStringList{QStringLiteral("Carol"), QStringLiteral("Dave")}));
  ClearPosted();
  // With Bob's row gone Carol has moved to row 0 and Dave to row 1. The answer must follow the
  // rows as they stand now and name terminal 4; an index into the original order would name Carol,
  // terminal 3.
  SpeakPanel()->agreeButtonClickedAtRow(1);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 4"}}));
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
}

TEST_F(MeetingApprovalsTest, AnAnswerPastTheRowsSendsNothing) {
  AskToSpeak(2);
  // One row exists, so index 5 names nobody. The second argument is the answer: false refuses and
  // leaves Bob's row, true agrees.
  view->applySpeakerApproveAtIndex(5, false);
  drain();
  EXPECT_EQ(SpeakPanel()->rowCount(), 1);
  view->applySpeakerApproveAtIndex(5, true);
  drain();
  EXPECT_EQ(Answers(), 0);
  // The accept empties the list all the same.
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
}

TEST_F(MeetingApprovalsTest, TheCloseButtonOnlyClosesTheWindow) {
  AskToSpeak(2);
  SpeakPanel()->closeButtonClicked();
  drain();
  EXPECT_EQ(SpeakWindow(), nullptr);
  // Closing is not an answer: Bob's request stays in the model and its minute runs on, so 60 s
  // later it is dropped without a message.
  EXPECT_EQ(model->applySpeakMemberArray().size(), 1u);
  advance(60000);
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_EQ(Answers(), 0);
}

TEST_F(MeetingApprovalsTest, APanelOpenAtTheCloseGoesAndTheNextMeetingShowsItAgain) {
  AskToSpeak(2);
  // A second kind of request, so that the close has two panels to take down.
  AskToCooperate("3001", "Erin");
  ASSERT_NE(SpeakWindow(), nullptr);
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(SpeakPanel()->isViewInSuperview());
  EXPECT_FALSE(CooperationPanel()->isViewInSuperview());
  EXPECT_EQ(SpeakWindow(), nullptr);
  MeetingWindowFixture::OpenMeeting();
  // The request carries terminal ids and no name, so the reopened meeting needs Bob among its
  // members for the row to show him.
  AddMember(1, 2, "2002", "Bob");
  AskToSpeak(2);
  ASSERT_NE(SpeakWindow(), nullptr);
  EXPECT_EQ(SpeakPanel()->rowNames(), QStringList{QStringLiteral("Bob")});
}

// ---- requests for the chair

TEST_F(MeetingApprovalsTest, AgreeingToAChairRequestHandsTheChairOverAndClosesTheCooperationPanel) {
  // Opened before the chair requests, so that its closing below is caused by the handover.
  AskToCooperate("3001", "Erin");
  ASSERT_TRUE(CooperationPanel()->isViewInSuperview());
  AskForTheChair(2);
  AskForTheChair(3);
  ASSERT_EQ(ChairPanel()->rowNames(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  ClearPosted();
  // Row 1 is Carol, terminal 3, the id expected in the transfer.
  ChairPanel()->agreeButtonClickedAtRow(1);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 3"}}));
  EXPECT_FALSE(ChairPanel()->isViewInSuperview());
  // Erin was never answered; her panel goes because the right to answer passes to the new chair.
  EXPECT_FALSE(CooperationPanel()->isViewInSuperview());
  EXPECT_TRUE(model->applyChairMemberArray().empty());
}

TEST_F(MeetingApprovalsTest, ChairRequestsTimeOutCooperationRequestsWait) {
  AskForTheChair(2);
  AskToCooperate("3001", "Erin");
  // One minute covers both requests. The chair request is dropped without an answer, while Erin's
  // has no time limit and keeps its panel.
  advance(60000);
  EXPECT_FALSE(ChairPanel()->isViewInSuperview());
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  EXPECT_TRUE(CooperationPanel()->isViewInSuperview());
  EXPECT_EQ(CooperationPanel()->rowNames(), QStringList{QStringLiteral("Erin")});
  EXPECT_EQ(Answers(), 0);
}

// ---- requests to cooperate

TEST_F(MeetingApprovalsTest, EachCooperationAnswerGoesOutAndLeavesItsRow) {
  AskToCooperate("3001", "Erin");
  AskToCooperate("3002", "Frank");
  AskToCooperate("3003", "Gina");
  ClearPosted();
  // Row 1 is Frank. Unlike a request to speak, agreeing here removes that row alone, since several
  // members can cooperate at once.
  CooperationPanel()->agreeButtonClickedAtRow(1);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_Add_Operator_Req));
  EXPECT_EQ(Answers(), 0);
  EXPECT_EQ(CooperationPanel()->rowNames(), (QStringList{QStringLiteral("Erin"), QStringLiteral("Gina")}));
  // Reject all: one refusal for the two not answered, none for Frank.
  ClearPosted();
  // The two refusals travel as one message listing 3001 and 3003; the zero count after it shows
  // there was no second message per member.
  CooperationPanel()->rejectAllButtonClicked();
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd,
                           {{"mt.TDCSOperator", "operlist { e164: \"3001\" } operlist { e164: \"3003\" }"}}));
  EXPECT_EQ(Answers(), 0);
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  EXPECT_FALSE(CooperationPanel()->isViewInSuperview());
}

TEST_F(MeetingApprovalsTest, TheLastCooperationAnswerClosesThePanel) {
  AskToCooperate("3001", "Erin");
  ClearPosted();
  ClearPosted();
  // Erin's is the sole row, so refusing it leaves the list empty and that closes the panel. In
  // contrast to a refused request to speak, this refusal is sent.
  CooperationPanel()->rejectButtonClickedAtRow(0);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd));
  EXPECT_EQ(Answers(), 0);
  EXPECT_FALSE(CooperationPanel()->isViewInSuperview());
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  // The same member asks again: a new row.
  AskToCooperate("3001", "Erin");
  EXPECT_EQ(CooperationPanel()->rowNames(), QStringList{QStringLiteral("Erin")});
}

// ---- where the panel stands

struct ApprovalsPlaceCase {
  const char* what;
  bool fullScreen;
  bool sharing;
  // The panel's top left corner in screen coordinates. With a size of 462 by 300 the corner (729,
  // 390) puts the centre at 729 + 231 = 960 and 390 + 150 = 540. In a window the corner (729, 310)
  // puts it at (960, 460), 30 above a middle at 490.
  QPoint origin;
};

TEST_F(MeetingApprovalsTest, ThePanelStandsOverTheWindowOrTheScreen) {
  const ApprovalsPlaceCase cases[] = {
      {"in a window: 30 above the middle", false, false, QPoint(729, 310)},
      {"in full screen: the screen's centre", true, false, QPoint(729, 390)},
      {"while sharing: the screen's centre", false, true, QPoint(729, 390)},
  };
  for (const ApprovalsPlaceCase& c : cases) {
    // Both flags are set before the request, because the request is what opens and places the
    // panel.
    view->isFullScreen = c.fullScreen;
    model->meetingDetailData()->setIsSharing(c.sharing);
    AskToSpeak(2);
    ASSERT_NE(SpeakWindow(), nullptr) << c.what;
    EXPECT_EQ(SpeakWindow()->geometry(), QRect(c.origin, QSize(462, 300))) << c.what;
    // Closes the panel, so the next case opens it afresh instead of refilling one that already
    // stands in place.
    view->rejectAllApplySpeaker();
    drain();
  }
  view->isFullScreen = false;
  model->meetingDetailData()->setIsSharing(false);
}

// ---- the requesting side

TEST_F(MeetingApprovalsTest, MadeSpeakerWhileAskingGivesTheFloorUnmuted) {
  auto detail = model->meetingDetailData();
  // From here the terminal plays an ordinary member: a chair would not ask for the floor. It
  // starts muted so that the unmuting can be seen.
  detail->setIsManager(false);
  detail->setIsMute(true);
  view->applySpeakerButtonClicked();
  drain();
  ASSERT_NE(view->applySpeakerTimer, nullptr);
  ClearPosted();
  // The floor arrives while the request is still pending; that combination is what the display
  // update treats as success.
  detail->setIsSpeaker(true);
  testing::internal::CaptureStderr();
  view->displayApplySpeakerViewState();
  // Drained before the capture ends, so that notices from queued steps are in the text too.
  drain();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ApprovalsCountIn(out, "发言申请成功"), 1);
  EXPECT_FALSE(view->isApplyingSpeaker);
  EXPECT_EQ(view->applySpeakerTimer, nullptr);
  EXPECT_FALSE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  // Speaker again without a request: no notice.
  testing::internal::CaptureStderr();
  // Still speaker, but the pending flag was cleared by the first update, so there is nothing to
  // announce.
  view->displayApplySpeakerViewState();
  drain();
  EXPECT_EQ(ApprovalsCountIn(testing::internal::GetCapturedStderr(), "发言申请成功"), 0);
  EXPECT_EQ(Answers(), 0);
}

// The other requesters of an agreed list hear of it from their own minute.
TEST_F(MeetingApprovalsTest, AnUnansweredOwnRequestEndsWithTheRefusalAfterAMinute) {
  auto detail = model->meetingDetailData();
  detail->setIsManager(false);
  detail->setIsSpeaker(false);
  // Puts the sharing toolbar into its applying look first; otherwise the normal look checked at
  // the end would prove nothing.
  orbui::MeetingSharingViewController::shareInstance()->meetingSharingViewSetApplyButtonStateIsApplying();
  view->applySpeakerButtonClicked();
  drain();
  ASSERT_TRUE(view->isApplyingSpeaker);
  testing::internal::CaptureStderr();
  advance(59999);
  // The short text matches a log line of whatever form, so zero rules out an early refusal
  // altogether. The check after the minute uses the longer text to count the alert itself.
  EXPECT_EQ(ApprovalsCountIn(testing::internal::GetCapturedStderr(), "管理方拒绝了您的发言申请"), 0);
  testing::internal::CaptureStderr();
  advance(1);
  EXPECT_EQ(
      ApprovalsCountIn(testing::internal::GetCapturedStderr(), "showAlertView alertString = 管理方拒绝了您的发言申请"),
      1);
  EXPECT_FALSE(view->isApplyingSpeaker);
  EXPECT_EQ(view->applySpeakerTimer, nullptr);
  // The sharing toolbar's button is back to its normal look.
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  EXPECT_EQ(sharing->applySpeakerLabel->text(), QStringLiteral("申请发言"));
  EXPECT_TRUE(sharing->applySpeakerButton->isEnabled());
}

// Until the room's information tells its mode the toolbar offers no 申请发言
// (the mode kept from before, or none, is not the room's); the room's
// first information shows it for a room without a mix even where the mode
// kept matched, and a mix hides it.
TEST_F(MeetingApprovalsTest, TheApplyControlWaitsForTheRoomsMode) {
  orb::OrbModel::setRegisterProtocol(2);
  // Forgets what the room has told so far, so the control has to wait for the information
  // delivered below.
  model->clearMeetingModel();
  auto detail = model->meetingDetailData();
  // The same value a room without a mix has, so the first information brings no change of mode and
  // the control must still appear.
  detail->setMixType(0);
  orbui::MeetingTabbarViewController* bar = view->meetingTabbarViewController;
  ASSERT_NE(bar, nullptr);
  view->displayApplySpeakerViewState();
  drain();
  // isHidden() tells the widget's own state and does not depend on its window being on screen. The
  // text after each check describes the failure, not the expected result.
  EXPECT_TRUE(bar->applySpeakerButtonView->isHidden()) << "offered before the room said who may speak";
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", "conf_e164: \"7000\" mix_param { discuss_mode: emMcuNoMix }"}});
  drain();
  EXPECT_FALSE(bar->applySpeakerButtonView->isHidden()) << "a room without a mix offers no 申请发言";
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf,
          {{"mt.TMtConfInfo", "conf_e164: \"7000\" mix_param { discuss_mode: emMcuWholeMix }"}});
  drain();
  EXPECT_TRUE(bar->applySpeakerButtonView->isHidden()) << "a discussion offers 申请发言";
}

TEST_F(MeetingApprovalsTest, AMixHidesTheApplyControlOnBothBars) {
  auto detail = model->meetingDetailData();
  // Shown by hand first, so that the mix has something to hide.
  orbui::MeetingSharingViewController::shareInstance()->meetingSharingViewShowApplySpeakerView(true, false);
  ASSERT_TRUE(orbui::MeetingSharingViewController::shareInstance()->isApplySpeakerShown());
  detail->setMixType(1);
  view->displayApplySpeakerViewState();
  EXPECT_FALSE(orbui::MeetingSharingViewController::shareInstance()->isApplySpeakerShown());
  detail->setMixType(0);
  view->displayApplySpeakerViewState();
  EXPECT_TRUE(orbui::MeetingSharingViewController::shareInstance()->isApplySpeakerShown());
}

struct ApprovalsRefusalCase {
  const char* what;
  bool audience;
  bool speaker;
  // How many alerts the refusal may raise: none for a member who holds the floor by then.
  int notices;
};

// An audience member's refused request shows the refusal once, not twice.
TEST_F(MeetingApprovalsTest, ARefusedRequestShowsTheRefusalOnce) {
  const ApprovalsRefusalCase cases[] = {
      {"audience, not speaker", true, false, 1},
      {"a member, not speaker", false, false, 1},
      {"a member with the floor", false, true, 0},
  };
  auto detail = model->meetingDetailData();
  for (const ApprovalsRefusalCase& c : cases) {
    detail->setIsAudience(c.audience);
    detail->setIsSpeaker(c.speaker);
    // Set directly instead of sending a request, so no minute is running and the refusal below is
    // the one possible source of the alert.
    view->isApplyingSpeaker = true;
    testing::internal::CaptureStderr();
    // The model's refusal of an audience member's request.
    model->meetingTypeRjkBlock_.raise();
    drain();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ApprovalsCountIn(out, "showAlertView alertString = 管理方拒绝了您的发言申请"), c.notices) << c.what;
    EXPECT_FALSE(view->isApplyingSpeaker) << c.what;
  }
  detail->setIsAudience(false);
  detail->setIsSpeaker(false);
}

TEST_F(MeetingApprovalsTest, TheChairRequestsTimeOutFailsOnlyWhileNotManager) {
  auto detail = model->meetingDetailData();
  for (bool manager : {false, true}) {
    // Each turn asks as a member; the role the turn is about is set after the request and before
    // the minute ends.
    detail->setIsManager(false);
    view->applyManagerAction();
    drain();
    ASSERT_TRUE(view->isApplyingManager);
    detail->setIsManager(manager);
    testing::internal::CaptureStderr();
    advance(60000);
    const std::string out = testing::internal::GetCapturedStderr();
    // A terminal that became chair in the meantime got what it asked for, so its minute ends
    // without the failure notice; the pending flag and the timer are cleared either way.
    EXPECT_EQ(ApprovalsCountIn(out, "申请管理权失败"), manager ? 0 : 1) << manager;
    EXPECT_FALSE(view->isApplyingManager);
    EXPECT_EQ(view->applyManagerTimer, nullptr);
    EXPECT_TRUE(view->meetingManageView->isHidden());
  }
}

// ---- the panel over the window

TEST_F(MeetingApprovalsTest, GoldenApprovalPanelOverTheWindow) {
  AskToSpeak(2);
  AskToSpeak(3);
  AskToSpeak(4);
  QWidget* panelWindow = SpeakWindow();
  ASSERT_NE(panelWindow, nullptr);
  // The panel is a window of its own and is not part of this grab, so it is grabbed separately and
  // painted in.
  QImage shot = grabWidget(window);
  const QImage panel = grabWidget(panelWindow);
  QPainter painter(&shot);
  // Both corners are screen positions; their difference is the panel's place within the picture of
  // the meeting window.
  painter.drawImage(panelWindow->geometry().topLeft() - window->geometry().topLeft(), panel);
  // Ends the painting before the picture is compared, as an image should not be handed on while a
  // painter is active on it.
  painter.end();
  expectMatchesGolden(shot, "approval_panel");
}

}  // namespace
}  // namespace orbuitest
