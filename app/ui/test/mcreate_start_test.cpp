// The start-meeting form's create road over its real CreateMeetingModel on
// the fake adapters: the busy checks (nothing asked of the platform), the
// name check as the bus message posted and its answer fed by number, the
// start (the calling window with the name, the media bridge told, the
// creating flag, the form and the main window gone), the create request and
// the meeting window's join 2 s later, the calling window's cancel within
// the 2 s, and the personal meeting room's start in edition 2.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "mcreate_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "structrest.pb.h"
#include "toast_fixture.h"

namespace mcreatetest {

// Base of the tests here. A start runs in a fixed order: create is pressed, the name check goes
// out on the bus, AnswerNameCheck feeds the answer, the calling window shows, and the manual clock
// must then pass 2 s before the request and the join are made. Nothing moves by itself, so a test
// can stop at each stage and look.
class MCreateStartTest : public MCreateFormTest {
 protected:
  // Opens the form, names the meeting and presses create: the name check
  // is asked with the name.
  void PressCreateWithName(const QString& name) {
    // An ASSERT in a helper leaves just the helper, so callers wrap this method in
    // ASSERT_NO_FATAL_FAILURE too; otherwise they would run on without a form.
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    form->meetingNameTextField->setText(name);
    ASSERT_TRUE(Press(form->createMeetingButton));
    // TakeBody takes the message out of the record, so a later CountPosted of the same event
    // counts what was posted after this point.
    const auto verify = TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
    ASSERT_TRUE(verify.has_value());
    EXPECT_EQ(verify->conf_name(), name.toStdString());
    // The model already holds the name while the platform's answer is still due.
    EXPECT_EQ(form->ownCreateMeetingModel()->meetingName(), std::optional<std::string>(name.toStdString()));
  }
  orbui::MeetingCallingViewController* Calling() {
    return orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  }
};

TEST_F(MCreateStartTest, AFreeNameStartsAndTheRequestFollowsTwoSecondsLater) {
  // The two flags differ on purpose: if camera and microphone were swapped on the way, the checks
  // below would fail.
  StoreFlag("LocalCameraState", true);
  StoreFlag("MicrophoneState", false);
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("周会A")));
  EXPECT_TRUE(FormShown());  // until the platform answers
  AnswerNameCheck(true);

  // No clock step lies between the answer and this check: the calling window comes with the
  // answer, and just the request waits.
  EXPECT_TRUE(CallingShown());
  EXPECT_TRUE(Calling()->meetingNameLabel->text().contains(QStringLiteral("周会A")));
  const auto configs = Configs();
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_TRUE(configs[0].isCameraOn);
  EXPECT_FALSE(configs[0].isMicrophoneOn);
  EXPECT_EQ(configs[0].staticImageWidth, 1280u);
  EXPECT_EQ(configs[0].staticImageHeight, 704u);
  EXPECT_TRUE(orb::OrbModel::getIsCreatingMeeting());
  EXPECT_FALSE(FormShown());
  EXPECT_FALSE(mainWindow->window()->isVisible());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Alice的会议"));

  // 1999 ms and then 1 ms pin the delay at exactly 2000 ms: nothing has gone out one millisecond
  // before.
  advance(1999);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_TRUE(Joins().empty());
  advance(1);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  // The form's field was back at its default name before the request went out, so this name comes
  // from what was kept at the start and not from the field.
  EXPECT_EQ(request->name(), "周会A");
  EXPECT_EQ(request->password(), "");
  // One join as a pair, the camera switch first and the microphone second: camera on and
  // microphone off give {1, 0}.
  EXPECT_EQ(Joins(), (std::vector<std::pair<int64_t, int64_t>>{{1, 0}}));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req), 0u);
}

TEST_F(MCreateStartTest, ThePasswordTypedGoesWithTheRequest) {
  // PressCreateWithName would press create at once; the password has to be in before that, so the
  // steps are written out here.
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // The switch is turned on first, then the password field takes typing.
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("2468")));
  form->meetingNameTextField->setText(QStringLiteral("会议#1"));
  ASSERT_TRUE(Press(form->createMeetingButton));
  AnswerNameCheck(true);
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name(), "会议#1");
  EXPECT_EQ(request->password(), "2468");
}

TEST_F(MCreateStartTest, CancelWithinTwoSecondsSendsNoConferenceRequest) {
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Weekly")));
  AnswerNameCheck(true);
  ASSERT_TRUE(CallingShown());
  // 1500 of the 2000 ms are gone, so the delayed start is still pending when cancel is pressed.
  advance(1500);
  ASSERT_TRUE(Press(Calling()->cancelButton));
  EXPECT_FALSE(orb::OrbModel::getIsCreatingMeeting());
  // Runs far past the moment the start was due (500 ms from here), so a timer that outlived the
  // cancel would show in the counts.
  advance(5000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  // Both roads to a conference are counted, the ordinary one and the personal room's.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req), 0u);
  EXPECT_TRUE(Joins().empty());
}

// The platform refuses the name: the form stays with what was typed and the
// reason beside the name; a new name typed puts the reason away and is
// asked again.
TEST_F(MCreateStartTest, ATakenNameKeepsTheFormWithTheReasonBesideTheName) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // The form opens with a default name in the field and Commit adds to what is there, so the field
  // is emptied first.
  form->meetingNameTextField->clear();
  Commit(form->meetingNameTextField, QStringLiteral("周会"));
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("2468")));
  ASSERT_TRUE(Press(form->createMeetingButton));
  // Takes the first check out of the record, so the one taken after the second press is certain to
  // be the new one.
  ASSERT_TRUE(TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req).has_value());
  AnswerNameCheck(false);
  EXPECT_TRUE(FormShown()) << "the refusal closed the form";
  EXPECT_FALSE(CallingShown());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("周会"));
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("2468"));
  ASSERT_TRUE(form->meetingNameReasonLabel->isVisible());
  EXPECT_EQ(form->meetingNameReasonLabel->text(), QStringLiteral("会议名称已存在，请修改后发起。"));
  // Beside the name, inside the panel, over nothing else.
  const QRect reason(form->meetingNameReasonLabel->mapTo(form->createMeetingView, QPoint(0, 0)),
                     form->meetingNameReasonLabel->size());
  EXPECT_TRUE(form->createMeetingView->rect().contains(reason));
  // The reason's rectangle was mapped into createMeetingView while pos() is relative to a widget's
  // parent, so this comparison needs the name view and the title view to be direct children of
  // that panel.
  EXPECT_FALSE(reason.intersects(QRect(form->meetingNameView->pos(), form->meetingNameView->size())));
  EXPECT_FALSE(reason.intersects(QRect(form->titleView->pos(), form->titleView->size())));
  EXPECT_EQ(form->window()->focusWidget(), form->meetingNameTextField) << "the keyboard is not in the name";
  // Well past the 2 s delay: a start set going in spite of the refusal would have posted its
  // request by now.
  advance(5000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_TRUE(Configs().empty());

  // Another name typed: the reason goes; create asks the platform again.
  form->meetingNameTextField->end(false);
  // Commit inserts at the cursor, which was just moved to the end: 周会 becomes 周会二, the name
  // expected in the next check.
  Commit(form->meetingNameTextField, QStringLiteral("二"));
  EXPECT_FALSE(form->meetingNameReasonLabel->isVisible());
  ASSERT_TRUE(Press(form->createMeetingButton));
  const auto again = TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->conf_name(), "周会二");
  AnswerNameCheck(false);
  EXPECT_TRUE(FormShown());
  // A second refusal shows the reason again after typing had hidden it.
  EXPECT_TRUE(form->meetingNameReasonLabel->isVisible());
  // Closed and opened again: the default name, no reason.
  ASSERT_TRUE(Press(form->closeViewButton));
  EXPECT_FALSE(FormShown());
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Alice的会议"));
  EXPECT_FALSE(form->meetingNameReasonLabel->isVisible());
}

TEST_F(MCreateStartTest, ADoublePressAsksTheNameOnce) {
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Weekly")));
  // The first check is still unanswered and was already taken from the record, so a count of 0
  // means that this press posted nothing.
  ASSERT_TRUE(Press(form->createMeetingButton));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConfNameVerify_Req), 0u);
  AnswerNameCheck(false);
  // Answered: the next show asks again.
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Weekly 2")));
  // Answers the second check too, so that the test does not end with a name check pending.
  AnswerNameCheck(false);
}

// ---- the busy checks

struct MCreateBusyCase {
  // Goes into the failure trace and takes no part in the checks.
  const char* what;
  bool network;
  bool inMeeting;
  // Outranks inMeeting: in the third case both are set and the message expected is the incoming
  // call's.
  bool incoming;
  bool right;
  const char* message;
  // True just for the missing right, where the form stays with its input; the other refusals close
  // it.
  bool staysOpen;
};

TEST_F(MCreateStartTest, BusyChecksRefuseWithTheirMessageAndAskNothing) {
  const MCreateBusyCase cases[] = {
      {"no network", false, false, false, true, "网络异常，请检查网络设置。", false},
      {"in a meeting", true, true, false, true, "当前正在会议中", false},
      {"an invitation coming in", true, true, true, true, "当前已有一路通话", false},
      {"no right to create", true, false, false, false, "无自主创会权限，无法进行创建会议", true},
  };
  for (const MCreateBusyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    form->meetingNameTextField->setText(QStringLiteral("Kept input"));
    // A lambda cannot capture a struct's field by itself, so the value is copied to a local; the
    // monitor then holds no reference to the case.
    const bool network = c.network;
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [network] { return network ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
    // The states change after the form is open, so what counts is how they stand when create is
    // pressed.
    orb::OrbModel::setIsInMeeting(c.inMeeting);
    orb::OrbModel::setIsMeetingInComing(c.incoming);
    SetCreateRight(c.right);
    ASSERT_TRUE(Press(form->createMeetingButton));
    EXPECT_EQ(ToastText(), QString::fromUtf8(c.message));
    EXPECT_EQ(FormShown(), c.staysOpen);
    if (c.staysOpen) EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Kept input"));
    EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConfNameVerify_Req), 0u);
    // Network, meeting flags and right are shared by the whole process; they go back to the free
    // state here, or the next case would be refused for this one's reason.
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    SetCreateRight(true);
    // Puts the toast away so that the next case reads its own message.
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    // The last case leaves the form open, so it is closed here whichever way the case went.
    form->closeCreateViewButtonClicked();
    drain();
  }
}

// ---- devices and the personal meeting room

// The microphone muted in a conference is off at the next meeting's start.
TEST_F(MCreateStartTest, AMuteInAConferenceStartsTheNextMeetingWithTheMicrophoneOff) {
  StoreFlag("LocalCameraState", true);
  // The stored microphone flag starts as on, so the off seen at the start below can come just from
  // the mute in the conference.
  StoreFlag("MicrophoneState", true);
  const std::shared_ptr<orb::MeetingModel> meeting = orbui::MeetingViewController::shareInstance()->meetingModel();
  ASSERT_NE(meeting, nullptr);
  meeting->meetingConfigData()->setCurrentMemberNumberType(0);
  meeting->meetingConfigData()->setIsMute(false);
  // Toggles from the unmuted state set above, so the result is muted.
  meeting->changeTerminalMute();
  drain();
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Muted")));
  AnswerNameCheck(true);
  const auto configs = Configs();
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_FALSE(configs[0].isMicrophoneOn);
  EXPECT_TRUE(configs[0].isCameraOn);
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  EXPECT_EQ(Joins(), (std::vector<std::pair<int64_t, int64_t>>{{1, 0}}));
  // The meeting model's own state is left as the other tests find it.
  meeting->meetingConfigData()->setIsMute(false);
}


TEST_F(MCreateStartTest, ADeniedCameraStartsOffButTheMeetingWindowGetsTheSwitch) {
  StoreFlag("LocalCameraState", true);
  StoreFlag("MicrophoneState", true);
  // Camera refused, microphone granted.
  SetPermissions(false, true);
  ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Camera")));
  AnswerNameCheck(true);
  const auto configs = Configs();
  ASSERT_EQ(configs.size(), 1u);
  // The start needs both the switch and the permission: the switch is on, the permission is
  // missing, so the camera is off here.
  EXPECT_FALSE(configs[0].isCameraOn);
  EXPECT_TRUE(configs[0].isMicrophoneOn);
  EXPECT_TRUE(form->cameraSwitchButton->isChecked());
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  // The join carries the camera switch as the user left it, 1, although the start's config said
  // off.
  EXPECT_EQ(Joins(), (std::vector<std::pair<int64_t, int64_t>>{{1, 1}}));
}

struct MCreateRoomStartCase {
  const char* what;
  // Decides together with record: edition 2 and a record lead to the room's request, and lacking
  // either one leads to the ordinary one.
  int32_t edition;
  bool record;
  const char* request;
};

TEST_F(MCreateStartTest, EditionTwoStartsInThePersonalRoomOnlyWithARecord) {
  const MCreateRoomStartCase cases[] = {
      {"edition 2 with a room", 2, true, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req},
      {"edition 2 without a room", 2, false, ev::Ev_MT_BLL_RestCreateConference_Req},
      {"edition 1 with a room", 1, true, ev::Ev_MT_BLL_RestCreateConference_Req},
  };
  for (const MCreateRoomStartCase& c : cases) {
    SCOPED_TRACE(c.what);
    orb::NDVersionUtil::setNovadeskCustomer(c.edition);
    // The room setting is on in each case, so the outcome differs by edition and record alone.
    orb::ConfigFileController::modifyLocalConfigValueOnKey("PersonalMeetingRoomState", orb::PlistValue(true));
    if (c.record) {
      SetRoom("0512999", "");
    } else {
      orb::OrbModel::setPersonalMeetingRoom(nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(PressCreateWithName(QStringLiteral("Room")));
    // The password row is hidden in the first case and visible in the other two.
    EXPECT_EQ(form->meetingPasswordView->isVisible(), !(c.edition == 2 && c.record));
    AnswerNameCheck(true);
    advance(orbui::CreateMeetingViewController::kStartDelayMs);
    EXPECT_EQ(CountPosted(c.request), 1u);
    // The second and third cases expect the same request; without clearing, the third would count
    // 2.
    ClearPosted();
    // The start left the creating flag set, the calling window open and the main window hidden;
    // all three are undone before the next case opens the form.
    orb::OrbModel::setIsCreatingMeeting(false);
    Calling()->closeMeetingCallingView();
    mainWindow->showCentredAndActivate();
    drain();
  }
}

}  // namespace mcreatetest
