#pragma once
// The meeting window's tests on the real meeting model: a fresh meeting
// window and view over the test's model (orbmeetingtest::MeetingModelTest,
// its adapters and client API over the bus harness), released again at the
// end, and the toolbar's devices.
//
//   class MeetingPagesTest : public orbuitest::MeetingWindowFixture {
//    protected:
//     void SetUp() override {
//       SetUpMeetingPage();
//       if (HasFatalFailure()) return;
//       ...
//     }
//     void TearDown() override { TearDownMeetingPage(); }
//   };

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <QRect>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyboardaccess.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meeting_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"

namespace orbuitest {

class MeetingWindowFixture : public GuiTestOn<orbmeetingtest::MeetingModelTest> {
 protected:
  // A test's SetUp starts with one of these (then returns on a fatal
  // failure): the fixture's own set-up and a fresh page (NewMeetingPage) or
  // a bare window and view (NewMeetingWindow).
  void SetUpMeetingPage(const QRect& mainScreen = QRect(0, 0, 1920, 1080)) {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    NewMeetingPage(mainScreen);
  }
  void SetUpMeetingWindow() {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    NewMeetingWindow();
  }
  // The same with the stand-ins' calls so far cleared and the events
  // drained.
  void SetUpQuietMeetingPage() {
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    drain();
  }
  // The same over the register protocol given (the page reads it when it
  // is made).
  void SetUpMeetingPageOn(int registerProtocol) {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    orb::OrbModel::setRegisterProtocol(registerProtocol);
    NewMeetingPage();
  }
  // A bare window and view and the meeting opened, the stand-ins' calls
  // before it cleared.
  void SetUpOpenMeetingWindow() {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    OpenMeeting();
  }
  // A test's TearDown ends with this: the meeting over, its window and view
  // gone, the fixture's own tear-down.
  void TearDownMeetingPage() {
    LeaveMeetingPage();
    MeetingWindowFixture::TearDown();
  }

  // The window and view of an earlier test go; new ones are made over this
  // test's model (the fixture keeps the model: the view's pointer does not
  // own it).
  void NewMeetingWindow() {
    ReleaseWindow();
    orbmeetingtest::MeetingModelProbe* probe = model.get();
    orbui::MeetingViewController::setModelFactory(
        [probe] { return std::shared_ptr<orb::MeetingModel>(probe, [](orb::MeetingModel*) {}); });
    view = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
    window = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
    orbui::MeetingViewController::setModelFactory(nullptr);
    ASSERT_EQ(window->meetingViewController, view);
    ASSERT_EQ(view->meetingModel().get(), probe);
  }
  // A fresh window and view as the meeting pages' tests start them (the
  // toolbar reads the devices from rtcDevices): the main screen at that
  // frame, the run's speaker window hidden.
  void NewMeetingPage(const QRect& mainScreen = QRect(0, 0, 1920, 1080)) {
    NewMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(mainScreen);
    orbui::MeetingSpeakerWindowController::shareInstance()->hide();
  }
  // The meeting is over and its window and view go (the end of a test).
  void LeaveMeetingPage() {
    orb::OrbModel::setIsInMeeting(false);
    ReleaseWindow();
  }
  // The window and view go, the events they leave drained (a test whose
  // other pages hold the view's model lets them go first, then calls this).
  virtual void ReleaseWindow() {
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
    drain();
  }

  // The meeting starts: the window opens at its standard frame and the view
  // opens, as the meeting list does it; the bus's posts so far are cleared.
  void OpenMeeting() {
    orb::OrbModel::setIsInMeeting(true);
    window->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window->showWindow();
    view->initMeetingViewWithType(0);
    drain();
    ASSERT_FALSE(view->isMeetingViewClosed);
    ClearPosted();
  }
  // The room's information as a meeting hears it after the join: no mix,
  // the chair and the speaker as the record holds them.
  void RoomInformation() {
    const auto detail = model->meetingDetailData();
    const TMtId_Api mine = model->myMeetingMemberId();
    const std::string me = "{ mcu_id: " + std::to_string(mine.dwMcuId) + " ter_id: " + std::to_string(mine.dwTerId) + " }";
    std::string info = "conf_e164: \"" + detail->e164Text() + "\" audience_num: " + std::to_string(detail->totalMemberNum());
    if (detail->isManager()) info += " chairman " + me;
    if (detail->isSpeaker()) info += " speaker " + me;
    const bool manager = detail->isManager();
    const bool speaker = detail->isSpeaker();
    Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", info}});
    drain();
    detail->setIsManager(manager);
    detail->setIsSpeaker(speaker);
  }
  // c members as the model keeps them: the local terminal first
  // (localMcu,localTer, "me"), then roomMcu,2 "terminal 2", roomMcu,3, ...
  void SetMeetingMembers(int c, uint32_t localMcu, uint32_t localTer, uint32_t roomMcu) {
    std::vector<orb::MeetingMemberDataPtr> members;
    for (int i = 0; i < c; ++i) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      const bool local = i == 0;
      m->setMcuId(local ? localMcu : roomMcu);
      m->setTerminalId(local ? localTer : static_cast<uint32_t>(i + 1));
      m->setName(local ? std::string("me") : "terminal " + std::to_string(i + 1));
      members.push_back(m);
    }
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
  }
  // The window the meeting's notices show in, and the notice showing now
  // ("" when none).
  static orbui::NDShowMessageWindowController* Toast() {
    return orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  }
  static QString ToastText() { return Toast()->isShowMessage() ? Toast()->messageText() : QString(); }
  // How often the bus carried a message of that name.
  int PostedCount(std::string_view name) {
    int n = 0;
    for (const std::string& posted : PostedNames()) n += posted == name ? 1 : 0;
    return n;
  }

  // A press and release of `key` as the desktop sends them to the meeting
  // window, the keyboard's focus mark on (as in the application).
  void KeyToTheWindow(int key) {
    orbui::keyboardaccess::installFocusRing();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    drain();
  }

  orbui::MeetingViewController* view = nullptr;
  orbui::MeetingWindowController* window = nullptr;
  // The media bridge's devices and capture for the window (one microphone
  // "Mic", one loudspeaker "Speaker", one camera "Camera"), for the test's
  // life.
  RtcDevicesDouble rtcDevices;
};

// The tests whose meeting list holds the view's model: the list goes with
// the view. A released page that lies in the main window would live on and
// keep answering its model: it is deleted.
class MeetingWithListFixture : public MeetingWindowFixture {
 protected:
  void ReleaseWindow() override {
    QPointer<QWidget> list = orbui::OrbViewController::registeredInstance<orbui::MeetingListViewController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingListViewController>();
    MeetingWindowFixture::ReleaseWindow();
    delete list.data();
  }
};

}  // namespace orbuitest
