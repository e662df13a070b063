/*
 * Puts the process into a state where the form can start a meeting, and takes that state down
 * again after each test. SetUp installs start ports whose lambdas write to one locked record;
 * Configs and Joins read it back, and SetPermissions changes what the permission ports answer.
 * Tests act on the form's widgets through Press, TypeInto and Commit, each of which drains before
 * results are checked. Requests are picked off the bus with TakeBody, and AnswerNameCheck feeds
 * the reply. The controllers and the model state are shared by the whole process, so whatever a
 * test changes there must be reset in TearDown.
 */
#pragma once
// The start-meeting form's tests: the form laid over the shown main page as
// the main window lays it, over its real CreateMeetingModel on the fake
// adapters (requests read as the bus messages posted, the name check's
// answer fed by number), the signed-in user Alice with the right to create
// meetings, the network up, and the start's hand-overs recorded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/versionutil.h"
#include "schedule_fixture.h"
#include "toast_fixture.h"

namespace mcreatetest {

using orbuitest::CallingShown;
using orbuitest::ToastText;

// What the form handed on when a meeting started.
struct MCreateStarts {
  // Guards every member below; the port lambdas and the fixture's accessors all take it.
  std::mutex lock;
  // One entry for each call of the first port, in call order.
  std::vector<mtrtcmphost::RtcConfigData> configs;
  // Camera and microphone values of each join, first and second in the pair as the port received
  // them.
  std::vector<std::pair<int64_t, int64_t>> joins;
  // Read each time the form asks, so a change made after SetUp still counts.
  bool cameraPermitted = true;
  bool microphonePermitted = true;
};

class MCreateFormTest : public orbuitest::ScheduleGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ScheduleGuiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // Starts without an edition; tests of the personal room row choose theirs before opening the
    // form.
    orb::NDVersionUtil::setNovadeskCustomer(-1);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::ConfigFileController::createSystemSettingConfigFile();
    SetUser("Alice", "alice01");
    SetCreateRight(true);
    // The lambdas capture this copy of the pointer and not the fixture, because the ports are
    // static and may be called when the fixture is gone. The shared ownership keeps the record
    // alive for them.
    auto starts = starts_;
    // The ports go by position: configuration, camera permission, microphone permission, join. The
    // two permission lambdas have the same signature, so their order matters.
    orbui::CreateMeetingViewController::setStartPortsForTest(
        orbui::CreateMeetingViewController::StartPorts{[starts](const mtrtcmphost::RtcConfigData& c) {
                                                         std::lock_guard<std::mutex> g(starts->lock);
                                                         starts->configs.push_back(c);
                                                       },
                                                       [starts] {
                                                         std::lock_guard<std::mutex> g(starts->lock);
                                                         return starts->cameraPermitted;
                                                       },
                                                       [starts] {
                                                         std::lock_guard<std::mutex> g(starts->lock);
                                                         return starts->microphonePermitted;
                                                       },
                                                       [starts](int64_t camera, int64_t microphone) {
                                                         std::lock_guard<std::mutex> g(starts->lock);
                                                         starts->joins.emplace_back(camera, microphone);
                                                       }});
    mainWindow = orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
    form = orbui::OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
    // The form is a shared instance: the model and the parent left by an earlier test are dropped
    // before this one uses it.
    form->setCreateMeetingModel(nullptr);
    form->removeFromSuperview();
    mainWindow->showCentredAndActivate();
    master->homepageButtonClicked();
    drain();
    // Messages posted while the main page came up are discarded, so that counts and TakeBody see
    // the test's own requests.
    ClearPosted();
  }
  void TearDown() override {
    // Has to come before the close: the form refuses to close while a member is being added.
    form->isAddingMember = false;
    form->closeCreateViewButtonClicked();
    // The pointer can be null, so the view is touched just when it exists. It may have been laid
    // over the form, hence the detaching.
    if (auto* settings =
            orbui::OrbViewController::registeredInstance<orbui::PersonalMeetingRoomSettingViewController>()) {
      settings->hide();
      settings->setParent(nullptr);
    }
    orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    mainWindow->hide();
    orb::OrbModel::setIsCreatingMeeting(false);
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::setPersonalMeetingRoom(nullptr);
    orb::NDVersionUtil::setNovadeskCustomer(-1);
    // Work still queued runs while the recording ports and the network answer are in place; they
    // are removed after that.
    drain();
    ClearPosted();
    orbui::CreateMeetingViewController::setStartPortsForTest({});
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbuitest::ScheduleGuiTest::TearDown();
  }

  // ---- the process state
  static void SetUser(const std::string& contactName, const std::string& userName) {
    // Only the two names vary. The form titles a meeting with the contact name and falls back to
    // the login name when the former is empty, so tests can pass "" for it.
    auto self = std::make_shared<orb::ContactData>();
    self->name = contactName;
    self->sort = contactName;
    self->e164 = "0512100";
    self->jid = "alice@orb.test";
    self->niid = "niid-alice";
    // Carries the same jid, e164 and niid as the contact, so both records describe one user.
    TMTUserInfoFromAps_Api aps{};
    orbagendatest::SetApiText(aps.achJid, *self->jid);
    orbagendatest::SetApiText(aps.achE164, *self->e164);
    orbagendatest::SetApiText(aps.achNiid, *self->niid);
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    orb::OrbModel::setLoginUserContactData(self);
    auto login = std::make_shared<orb::LoginData>();
    login->setUserName(userName);
    orb::OrbModel::setLoginData(login);
  }
  static void SetCreateRight(bool allowed) {
    auto p = std::make_unique<TMtUserPrevilege_Api>();
    // Zeroing leaves every other right off, so bEnableAutoCreateMeeting is the one that varies.
    std::memset(static_cast<void*>(p.get()), 0, sizeof *p);
    p->bEnableAutoCreateMeeting = allowed ? 1 : 0;
    orb::OrbModel::setLoginUserPrevilege(*p);
  }
  // Call it before OpenForm when the form should start with the value, since the device switches
  // are set from the stored flags on show.
  static void StoreFlag(const char* key, bool on) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
  }
  // Gives nullopt for a key with no value, which keeps "never stored" apart from a stored false.
  static std::optional<bool> StoredFlag(const char* key) {
    const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
    if (!v) return std::nullopt;
    return v->boolValue();
  }
  // Replaces the whole record; an empty password means a room without one. A form already open
  // shows the change after updatePersonalMeetingRoomView.
  static void SetRoom(const std::string& e164, const std::string& password) {
    auto room = std::make_shared<orb::PersonalMeetingRoomData>();
    room->roomId = std::string("pmr-8841");
    room->meetingE164 = e164;
    room->password.assign(password);
    orb::OrbModel::setPersonalMeetingRoom(room);
  }

  // ---- the form
  // As the main window shows it: over its whole page, then reset.
  void OpenForm() {
    // The form needs its parent first, then the reset. The assertions below end just this helper,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    form->addToView(master);
    form->initCreateMeetingView();
    drain();
    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(form->parentWidget(), master);
  }
  // A click on the widget / keystrokes into it, then a drain.
  bool Press(QWidget* widget) {
    // Keeps the click's result over the drain, so that a test can assert that the click went
    // through.
    const bool ok = orbuitest::clickWidget(widget);
    drain();
    return ok;
  }
  bool TypeInto(QWidget* widget, const QString& text) {
    const bool ok = orbuitest::typeIntoWidget(widget, text);
    drain();
    return ok;
  }
  // Text as an input method commits it (CJK characters arrive so), then a
  // drain.
  void Commit(QWidget* widget, const QString& text) {
    widget->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent event;
    event.setCommitString(text);
    // Delivered synchronously, which is why the event can live on the stack.
    QCoreApplication::sendEvent(widget, &event);
    drain();
  }
  bool FormShown() const { return form->isViewInSuperview(); }

  // ---- the bus
  // The body of the first message of that name posted and not taken yet,
  // taken (the others stay).
  template <class Body>
  std::optional<Body> TakeBody(const char* name) {
    // Draining first lets requests still queued reach the bus before the search.
    drain();
    mtbustest::Expectation got = access_.Prepone(name);
    if (!got.Found()) return std::nullopt;
    const auto* b = got.Msg().GetBody<Body>(0);
    // The message is already taken at this point, so a second call will not find it again.
    if (b == nullptr) return std::nullopt;
    // Returns a copy, so the result does not depend on the message's lifetime. Body must be the
    // type that belongs to the message name.
    return *b;
  }
  // The platform's answer to the name check: free or taken.
  void AnswerNameCheck(bool nameFree) {
    TRestErrorInfo_Api err{};
    err.dwErrorid = orbagendatest::kRestOk;
    // One parameter is in use, Params[0]: 1 says the name is free, 0 that it is taken.
    err.dwParamsNum = 1;
    err.Params[0] = nameFree ? 1 : 0;
    Feed(orb::CreateMeetingModel::kConfNameVerifyEvent, err);
    drain();
  }

  std::vector<mtrtcmphost::RtcConfigData> Configs() {
    std::lock_guard<std::mutex> g(starts_->lock);
    // A copy made under the lock, so the caller can look through it without holding the lock.
    return starts_->configs;
  }
  std::vector<std::pair<int64_t, int64_t>> Joins() {
    std::lock_guard<std::mutex> g(starts_->lock);
    return starts_->joins;
  }
  void SetPermissions(bool camera, bool microphone) {
    std::lock_guard<std::mutex> g(starts_->lock);
    starts_->cameraPermitted = camera;
    starts_->microphonePermitted = microphone;
  }

  // Shared instances, not owned here; null until SetUp has fetched them.
  orbui::MasterWindowController* mainWindow = nullptr;
  orbui::MasterViewController* master = nullptr;
  orbui::CreateMeetingViewController* form = nullptr;

 private:
  std::shared_ptr<MCreateStarts> starts_ = std::make_shared<MCreateStarts>();
};

}  // namespace mcreatetest
