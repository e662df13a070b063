#pragma once
// The shell's tests: the delegate over recording ports (the other screens)
// and a recording service host, on the view tests' fixture (real adapters
// and client API over the bus harness, manual clock, drained queues).
//
//   class ShellDelegateTest : public shelltest::ShellTest {};
//   TEST_F(ShellDelegateTest, ...) {
//     orbui::AppDelegate& app = Launch();          // the launch, the start on its worker
//     drain();                                     // the start's end on the main queue
//     EXPECT_EQ(Ports().Count("autoLogin"), 1);
//   }

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/appdelegatemodel.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "shell/appdelegate.h"
#include "shell/shelllog.h"

namespace shelltest {

// The other screens, as the delegate calls them: each call by name, in order.
class RecordingPorts : public orbui::ShellPorts {
 public:
  void initWindow() override { Note("initWindow"); }
  std::vector<QWidget*> menuWindows() override {
    std::vector<QWidget*> out;
    for (auto& w : windows) out.push_back(w.get());
    return out;
  }
  void showLoginWindow() override { Note("showLoginWindow"); }
  void showMainWindow() override { Note("showMainWindow"); }
  void orderMainWindowFront() override { Note("orderMainWindowFront"); }
  void makeMeetingWindowToFront() override { Note("makeMeetingWindowToFront"); }
  void showEndMeetingAlert() override { Note("showEndMeetingAlert"); }
  bool isMeetingSharing() override { return sharing; }
  void showSharingConfirmEndMeeting() override { Note("showSharingConfirmEndMeeting"); }
  bool isMeetingPasswordPromptShown() override { return passwordPrompt; }
  void quitMeetingForTermination() override {
    Note("quitMeetingForTermination");
    if (quitEndsMeeting) orb::OrbModel::setIsInMeeting(false);
  }
  void meetingViewReceiveSleepNote() override { Note("meetingViewReceiveSleepNote"); }
  void loginViewWillSleep() override { Note("loginViewWillSleep"); }
  void loginViewDidWake() override { Note("loginViewDidWake"); }
  bool isAutoLogin() override {
    Note("isAutoLogin");
    return autoLoginSet;
  }
  void autoLogin() override { Note("autoLogin"); }
  void fillLoginFields(const std::string&, const std::string&) override { Note("fillLoginFields"); }
  void setLoginWindowEnabled(bool enabled) override {
    Note(enabled ? "setLoginWindowEnabled 1" : "setLoginWindowEnabled 0");
  }
  void initMeetingCallingViewWithNotifyData(std::shared_ptr<orb::MeetingNotifyData> data) override {
    Note("initMeetingCallingViewWithNotifyData");
    callingData = std::move(data);
  }
  void joinURLNotifyMeeting() override {
    // The join goes through the calling window, which holds the link's data.
    Note(callingData != nullptr ? "joinURLNotifyMeeting" : "joinURLNotifyMeeting without the calling window");
  }
  void closeChatMessageAlertView() override { Note("closeChatMessageAlertView"); }
  bool checkUpgrade() override {
    Note("checkUpgrade");
    return upgradeOffered;
  }
  void showStartFailure(const QString& reason, std::function<void()> closed) override {
    Note("showStartFailure");
    startFailure = reason.toStdString();
    if (closeStartFailure) {
      closed();
    } else {
      startFailureClosed = std::move(closed);
    }
  }

  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  void Note(const std::string& call) { calls.push_back(call); }

  std::vector<std::string> calls;
  std::vector<std::unique_ptr<QWidget>> windows;
  std::shared_ptr<orb::MeetingNotifyData> callingData;
  bool sharing = false;
  bool passwordPrompt = false;
  bool autoLoginSet = false;
  bool upgradeOffered = false;
  bool quitEndsMeeting = true;
  // The start-failure window: its text; closed at once unless asked.
  std::string startFailure;
  bool closeStartFailure = true;
  std::function<void()> startFailureClosed;
};

// The stack start's host: each call by name; a step can throw or fail.
class RecordingHost : public orb::ServiceHost {
 public:
  void mtStart(const TTerminalInfo_Api&) override { Step("mtStart"); }
  void createApiInstances() override { Step("createApiInstances"); }
  bool startMediaBridge(const std::string&, const std::string&) override {
    Step("startMediaBridge");
    return bridgeStarts;
  }
  void stopMediaBridge() override { Note("stopMediaBridge"); }
  void mtStop() override { Note("mtStop"); }

  int Count(const std::string& call) const {
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(call);
  }
  void Step(const std::string& call) {
    Note(call);
    if (call == throwAt) throw std::runtime_error("the fake's " + call + " broke");
  }

  mutable std::mutex lock;
  std::vector<std::string> calls;
  std::string throwAt;
  bool bridgeStarts = true;
};

class ShellTest : public orbuitest::GuiTest {
 protected:
  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    orbui::setShellLogObserver([this](const std::string& line) {
      std::lock_guard<std::mutex> g(logLock_);
      log_.push_back(line);
    });
  }
  void TearDown() override {
    drain();
    // The delegate's model goes (its observers and crash handler with it).
    orbui::AppDelegate::releaseForTesting();
    drain();
    orbui::setShellLogObserver(nullptr);
    orb::OrbModel::setIsInMeeting(false);
    orb::NDVersionUtil::resetForTesting();
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 0);
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 1);
    orbuitest::GuiTest::TearDown();
  }

  // The options of a delegate that reaches nothing outside the test.
  orbui::AppDelegate::Options QuietOptions() {
    orbui::AppDelegate::Options o;
    o.host = host_;
    o.readOwnerReport = false;
    o.ports = ports_;
    o.instancePath = QStringLiteral("-");
    o.watchSleep = false;
    o.forcedExit = false;
    return o;
  }
  // A fresh delegate, launched; the start waits on its worker queue until
  // the next drain.
  orbui::AppDelegate& Launch() {
    orbui::AppDelegate& app = orbui::AppDelegate::resetForTesting(QuietOptions());
    app.applicationDidFinishLaunching();
    return app;
  }
  // Launch and the start's end.
  orbui::AppDelegate& Started() {
    orbui::AppDelegate& app = Launch();
    drain();
    return app;
  }

  bool Logged(const std::string& part) const {
    std::lock_guard<std::mutex> g(logLock_);
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  int LogCount(const std::string& line) const {
    std::lock_guard<std::mutex> g(logLock_);
    return static_cast<int>(std::count(log_.begin(), log_.end(), line));
  }
  std::vector<std::string> LogLines() const {
    std::lock_guard<std::mutex> g(logLock_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> g(logLock_);
    log_.clear();
  }

  RecordingPorts& Ports() { return *ports_; }
  RecordingHost& Host() { return *host_; }

  std::shared_ptr<RecordingPorts> ports_ = std::make_shared<RecordingPorts>();
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();

 private:
  mutable std::mutex logLock_;
  std::vector<std::string> log_;
};

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace shelltest
