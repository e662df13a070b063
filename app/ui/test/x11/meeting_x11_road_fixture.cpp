/*
 * Drives the real meeting window against the whole stack and the fake room, with the UI on a
 * manual clock. SetUp signs in, installs the test's sound, devices and clock, and builds the
 * window over a model on the shared RTC facade; TearDown leaves the meeting and takes it all down
 * in a fixed order. The waiting helpers run Qt's events on the test's thread between looks, and
 * models that go by the clock move when AdvanceUi moves it. A test's steps build on each other:
 * CallIntoConference brings up the card, AcceptAtTheCard opens the window from it, BecomeChair
 * needs the joined meeting.
 */
#include "meeting_x11_road_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <future>
#include <utility>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "calling/meetingcalledviewcontroller.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/whole_stack.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "shell/screensaverwatch.h"
#include "zurtest/message_bus.h"

namespace meetingx11road {

namespace meeting_x11_road_local {

void RoadSetting(const char* key, bool on) {
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
}

// Looks at the top-level widgets themselves as well as their children, since findChildren leaves
// out the widget it is called on. A visible match wins at once; otherwise the first hidden one is
// returned, so a result can be hidden, and null means no widget has the name.
QWidget* RoadFindNamed(const QString& name) {
  QWidget* hidden = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    std::vector<QWidget*> candidates;
    if (top->objectName() == name) candidates.push_back(top);
    for (QWidget* w : top->findChildren<QWidget*>(name)) candidates.push_back(w);
    for (QWidget* w : candidates) {
      if (w->isVisible()) return w;
      if (hidden == nullptr) hidden = w;
    }
  }
  return hidden;
}

}  // namespace meeting_x11_road_local

// ---- the sound output

bool RoadSoundOutput::start(std::shared_ptr<const orbui::SoundClip> clip, bool loop) {
  std::lock_guard<std::mutex> guard(lock_);
  // The log keeps the way of playing with the clip's name: a clip "ring" started with loop is
  // logged as "ring:loop", without it as "ring:once".
  started_.push_back(clip->name + (loop ? ":loop" : ":once"));
  playing_ = true;
  return true;
}

void RoadSoundOutput::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  playing_ = false;
}

// Logs the clip and returns at once without waiting for any sound; playing_ stays as it was.
bool RoadSoundOutput::playToEnd(const orbui::SoundClip& clip) {
  std::lock_guard<std::mutex> guard(lock_);
  started_.push_back(clip.name + ":toEnd");
  return true;
}

// Returns a copy made under the lock, so the caller can walk it while further sounds are logged.
std::vector<std::string> RoadSoundOutput::Started() const {
  std::lock_guard<std::mutex> guard(lock_);
  return started_;
}

bool RoadSoundOutput::Playing() const {
  std::lock_guard<std::mutex> guard(lock_);
  return playing_;
}

// ---- the devices

bool RoadDevices::startDesktopCapturerWithExcludedWindowId(uint64_t windowId) {
  (void)RtcDevicesDouble::startDesktopCapturerWithExcludedWindowId(windowId);
  excludedWindowId = windowId;
  mtrtcmphost::RtcHelper& facade = mtrtcmphost::RtcHelper::sharedInstance();
  // The facade's call blocks a thread of its own while this one keeps pumping; the zero wait only
  // asks whether the call is over, so the pump is not held up.
  std::future<bool> started = std::async(
      std::launch::async, [&facade, windowId] { return facade.startDesktopCapturerWithExcludedWindowId(windowId); });
  (void)pump_([&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // The result is the facade's, not the double's. If the pump gives up at its limit, get() still
  // waits for the call to return.
  captureStarted = started.get();
  return captureStarted;
}

void RoadDevices::stopDesktopCapturer() {
  RtcDevicesDouble::stopDesktopCapturer();
  mtrtcmphost::RtcHelper& facade = mtrtcmphost::RtcHelper::sharedInstance();
  std::future<void> stopped = std::async(std::launch::async, [&facade] { facade.stopDesktopCapturer(); });
  (void)pump_([&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  stopped.get();
  // Cleared after the facade's stop has returned, not when it was asked for.
  captureStarted = false;
}

// ---- the fixture

void MeetingX11Road::SetUp() {
  AgendaRoad::SetUp();
  // A fatal failure in the base's SetUp leaves only that function, so it has to be asked for here
  // before anything is built on the stack.
  if (HasFatalFailure()) return;
  // Installed before sign-in and before the models are made. Clock holds a plain pointer to it, so
  // clock_ must outlive the installation.
  clock_ = std::make_unique<orb::ManualClock>();
  orb::Clock::install(clock_.get());
  sound_ = std::make_shared<RoadSoundOutput>();
  orbui::ShellSoundPlayer::setOutput(sound_);
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // The meetings tab asks for the virtual meeting rooms after every call:
  // the platform has none.
  ASSERT_TRUE(stack_->Web().AddRoute(R"({"method": "GET", "path": "/api/v1/mc/virtual_meeting_rooms", "status": 200,)"
                                     R"( "body": "{\"success\": true, \"virtual_meeting_rooms\": []}"})"));
  // The user's settings: the bell on, the microphone on, the camera off.
  orb::ConfigFileController::createSystemSettingConfigFile();
  meeting_x11_road_local::RoadSetting("VideoConferenceBell", true);
  meeting_x11_road_local::RoadSetting("MicrophoneState", true);
  meeting_x11_road_local::RoadSetting("LocalCameraState", false);

  // The window's devices: the stand-in's lists, the real capture.
  devices_ = std::make_unique<RoadDevices>(
      [this](const std::function<bool()>& done) { return stack_->PumpUntil(done, orbagendaroad::kWait); });
  // The window over the meeting model the road's facade serves, and the
  // meeting list's screen over its list model.
  orbui::MeetingViewController::setModelFactory([] {
    orb::MeetingModel::Deps deps;
    deps.rtcHelper = &mtrtcmphost::RtcHelper::sharedInstance();
    return std::make_shared<orb::MeetingModel>(deps);
  });
  view_ = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
  window_ = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
  // The factory is shared by the class, so it is taken back once the view is made; a view made
  // later does not get this test's model.
  orbui::MeetingViewController::setModelFactory(nullptr);
  listView_ = orbui::OrbViewController::newInstance<orbui::MeetingListViewController>();
  meeting_ = view_->meetingModel();
  list_ = listView_->meetingListModel();
  card_ = orbui::OrbViewController::shareInstance<orbui::MeetingCalledViewController>();
  cardWindow_ = orbui::OrbMacWindowController::shareInstance<orbui::MeetingCalledWindowController>();
  message_ = orbui::MeetingMessageViewController::shareInstance();
  // A condition that is true from the start still gets one round of events, which settles what
  // building the windows has queued. TearDown and AdvanceUi use the same idiom.
  ASSERT_TRUE(UiUntil([] { return true; }));
}

void MeetingX11Road::TearDown() {
  // TearDown also runs when SetUp stopped halfway, hence the null checks here and below.
  if (stack_ && list_ && orb::OrbModel::getIsInMeeting()) {
    list_->quitMeeting();
    (void)stack_->AwaitNote("2028");
    (void)UiUntil([] { return !orb::OrbModel::getIsInMeeting(); });
  }
  if (card_ != nullptr) card_->closeMeetingCalledView();
  if (message_ != nullptr) message_->hideMessageWindow();
  if (view_ != nullptr && !view_->isMeetingViewClosed) view_->closeMeetingView();
  // The model is cleared after the view is closed and while the stack is still up; one more round
  // of events then delivers what both have queued.
  if (meeting_) meeting_->clearMeetingModel();
  if (stack_) (void)UiUntil([] { return true; });
  orbui::OrbViewController::releaseInstance<orbui::MeetingListViewController>();
  orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
  orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
  // These are plain pointers to the instances just released; they must not be used from here on.
  view_ = nullptr;
  window_ = nullptr;
  listView_ = nullptr;
  // Deferred deletions are not part of an ordinary round of events here, so they are asked for by
  // type, while the devices, the stack and the clock still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  watchOwner_.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("meeting-road-watch"));
  QDBusConnection::disconnectFromBus(QStringLiteral("meeting-road-screensaver"));
  devices_.reset();
  (void)mtc::platform::MainQueue::drain();
  orbui::ShellSoundPlayer::setOutput(nullptr);
  AgendaRoad::TearDown();
  // Uninstalled after the base's TearDown and before clock_ is destroyed, or Clock would be left
  // with a dangling pointer.
  orb::Clock::install(nullptr);
  clock_.reset();
}

// Each look first delivers the posted events, then handles others for up to 5 ms, then asks done.
// The limit is real time; the manual clock stands still meanwhile.
bool MeetingX11Road::UiUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return Until(
      [&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
      },
      limit);
}

// Moves the clock by a second at most and runs the UI after each step, so a timer that is set
// again on firing gets its turn each second. 2500 ms goes as 1000, 1000 and 500; zero or less does
// nothing.
void MeetingX11Road::AdvanceUi(int64_t ms) {
  while (ms > 0) {
    const int64_t step = ms < 1000 ? ms : 1000;
    clock_->advance(step);
    ms -= step;
    (void)UiUntil([] { return true; });
  }
}

// Looks once more than it ticks: with seconds = 2 it is look, tick, look, tick, look. Each look
// may take up to 500 ms of real time, and no tick follows the last.
bool MeetingX11Road::UiUntilTicking(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i <= seconds; ++i) {
    if (UiUntil(done, std::chrono::milliseconds(500))) return true;
    if (i < seconds) AdvanceUi(1000);
  }
  return false;
}

std::vector<std::string> MeetingX11Road::RoadErrorLines() const {
  return stack_->ErrorLines();
}

// Puts two connections on a private bus, one playing the screen saver and one for the watch. The
// service name is registered before the watch starts.
void MeetingX11Road::StartScreenSaver() {
  ASSERT_FALSE(busDir_.path().empty());
  const std::string socket = busDir_.path() + "/session_bus_socket";
  busAddress_ = QString::fromStdString("unix:path=" + socket);
  ASSERT_TRUE(zurtest::StartMessageBus(sessionBus_, busAddress_.toStdString()));
  QDBusConnection saver = QDBusConnection::connectToBus(busAddress_, QStringLiteral("meeting-road-screensaver"));
  ASSERT_TRUE(saver.isConnected());
  ASSERT_TRUE(saver.registerService(QString::fromLatin1(orbui::ScreenSaverWatch::kService)));
  QDBusConnection watched = QDBusConnection::connectToBus(busAddress_, QStringLiteral("meeting-road-watch"));
  ASSERT_TRUE(watched.isConnected());
  watchOwner_ = std::make_unique<QObject>();
  orbui::ScreenSaverWatch* watch = orbui::watchScreenSaverForMeetings(watchOwner_.get(), watched);
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(watch->started());
}

bool MeetingX11Road::ScreenSaverActive(bool active) {
  // Picks up the connection by the name StartScreenSaver gave it, so that must have run first. A
  // true result means the signal was queued for sending, not that the watch has seen it.
  QDBusConnection saver(QStringLiteral("meeting-road-screensaver"));
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(orbui::ScreenSaverWatch::kPath),
                                                   QString::fromLatin1(orbui::ScreenSaverWatch::kInterface),
                                                   QString::fromLatin1(orbui::ScreenSaverWatch::kSignal));
  signal << active;
  return saver.send(signal);
}

void MeetingX11Road::SlidesPeerLikeTheRoomsPeer() {
  std::string program;
  for (const std::string& arg : RoadOptions().rtcArgs) {
    const size_t eq = arg.find('=');
    // The part before the first '=' must equal the terminal in full; the rest is the path, even
    // with a further '=' in it. With several matches the last one counts.
    if (eq != std::string::npos && arg.compare(0, eq, orbagendaroad::kRoadMediaTerminal) == 0) {
      program = arg.substr(eq + 1);
    }
  }
  ASSERT_FALSE(program.empty()) << "the room terminal's media peer is not named";
  const Json::Value answer = stack_->Rtc().Cmd(Options({{"cmd", "slides_peer"}, {"path", program}}));
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
}

// A fatal failure here ends only Play; a caller that must stop too wraps it in
// ASSERT_NO_FATAL_FAILURE. The same goes for the steps below.
void MeetingX11Road::Play(const std::string& msgid, const Json::Value& options) {
  ASSERT_FALSE(stack_->Rtc().Play(msgid, options).empty()) << msgid;
}

// An empty list gives an empty object rather than null, and a key given twice keeps its last
// value.
Json::Value MeetingX11Road::Options(std::initializer_list<std::pair<const char*, Json::Value>> pairs) {
  Json::Value out(Json::objectValue);
  for (const auto& [key, value] : pairs) out[key] = value;
  return out;
}

std::vector<Json::Value> MeetingX11Road::Frames(const std::string& msgid) { return stack_->Rtc().Messages(msgid); }

bool MeetingX11Road::FramesCame(const std::string& msgid, size_t count) {
  return UiUntil([&] { return stack_->Rtc().Count(msgid) >= count; });
}

QWidget* MeetingX11Road::Named(const char* name) {
  return meeting_x11_road_local::RoadFindNamed(QString::fromUtf8(name));
}

// Refuses a widget the user could not click, so a test cannot pass on a hidden or disabled button.
// True means the click was sent, not that anything came of it.
bool MeetingX11Road::Click(QWidget* widget) {
  if (widget == nullptr || !widget->isVisible() || !widget->isEnabled()) return false;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  return true;
}

// ---- steps

void MeetingX11Road::CallIntoConference(const std::string& name, const std::string& e164) {
  Json::Value call(Json::objectValue);
  call["cmd"] = "call_conference";
  call["conference"] = e164;
  call["name"] = name;
  const Json::Value answer = stack_->Rtc().Cmd(call);
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  const QString shown = QString::fromStdString(name);
  // Waits for the name as well as the card, so a card still showing another invitation does not
  // count.
  ASSERT_TRUE(UiUntil([&] { return cardWindow_->isVisible() && card_->meetingNameLabel->text() == shown; }))
      << "the card does not show the invitation; card shown " << cardWindow_->isVisible() << " name \""
      << card_->meetingNameLabel->text().toStdString() << "\"; " << stack_->Rtc().Log();
}

void MeetingX11Road::AcceptAtTheCard() {
  ASSERT_TRUE(Click(card_->acceptButton));
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(UiUntil([&] { return window_->isVisible() && !view_->isMeetingViewClosed && !cardWindow_->isVisible(); }))
      << "the meeting window did not open; window shown " << window_->isVisible() << ", view closed "
      << view_->isMeetingViewClosed << ", card shown " << cardWindow_->isVisible();
  // Waits with the clock ticking, since the members may arrive with a refresh that is due only as
  // the manual clock moves on.
  ASSERT_TRUE(UiUntilTicking([&] {
    return Member(orbagendaroad::kRoadMediaTer) != nullptr && Member(orbagendaroad::kRoadListedTer) != nullptr;
  })) << "the room's terminals are not members; members "
      << meeting_->meetingMemberArray().size();
}

void MeetingX11Road::BecomeChair() {
  meeting_->applyChairman();
  // First the request has to reach the room, then the grant has to come back into the model; the
  // two waits tell which half failed.
  ASSERT_TRUE(FramesCame("applyChair_req")) << stack_->Rtc().Log();
  ASSERT_TRUE(UiUntil([&] { return meeting_->meetingDetailData()->isManager(); })) << "the chair was not granted";
}

}  // namespace meetingx11road
