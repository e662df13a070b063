#pragma once
// The road of the desktop's application core through the whole stack, for
// the road test and the login benchmark:
//
//   orbroad::Road road;                  // temporary HOME and XDG folders
//   ASSERT_TRUE(road.Start());           // prosody, the fakes, the app model's start
//   ASSERT_TRUE(road.LogIn());           // the login model to (YES, 0)
//   ASSERT_TRUE(road.LogOut());          // the user's logout to (NO, YES)
//   ASSERT_TRUE(road.Stop());            // the app model's stop, then StopAll
//
// Behind the models: the real stack (mtstacktest::WholeStack with
// adapterOwner and startByModel: only the fakes, the bus and the owner come
// up; the start is the application model's, with the media bridge program
// of the build as its child), the fake address server naming the test's
// prosody (TLS, its CA trusted) as the XMPP server with an account of the
// road, the fake web API and the fake RTC server with the second media
// peer. The models' queues run on their own threads and in real time; the
// main queue (the login timers) is drained while the road waits. Every wait
// is bounded (mtstacktest::kWait).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb/appdelegatemodel.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "xmpptest/prosody.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbroad {

// The XMPP account the address server names (the road's own password).
inline constexpr char kXmppUser[] = "alice";
inline constexpr char kXmppPwd[] = "Xp-road-8191-secret";
// The desktop shell's terminal type (the RTC desktop) and version text.
inline constexpr int32_t kOrbRtcType = 3;
inline constexpr char kShellVersion[] = "8.0.0.3.4";
// The registration's protocol (RTC) and its success reason.
inline constexpr int32_t kRtcProtocol = 5;
inline constexpr int32_t kRegistered = 100;

// What the models' callbacks reported (on their queues), and what the road
// saw at the time.
struct Reports {
  mutable std::mutex lock;
  std::vector<std::pair<bool, int32_t>> loginResults;
  std::vector<std::chrono::steady_clock::time_point> loginResultTimes;
  std::vector<std::pair<bool, int32_t>> prepareResults;
  std::vector<std::pair<bool, bool>> logoutResults;
  std::vector<int32_t> loginStates;
  // For each login result: whether the registration's success (2115 with
  // reason 100) had been posted before it.
  std::vector<bool> registeredBefore;
  int imLogout = 0;
  // When the first notification of these names was posted: "1379" (the
  // address server's result), "2115" (the registration's), "5029" (the IM
  // login's).
  std::map<std::string, std::chrono::steady_clock::time_point> firstPosted;
};

class Road {
 public:
  Road() : root_("orbroad") {
    home_ = root_.path() + "/home";
    for (const std::string& dir : {home_, home_ + "/.config", home_ + "/.local", home_ + "/.local/share",
                                   home_ + "/.local/state", home_ + "/.cache"}) {
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    }
    env_.Set("HOME", home_);
    env_.Set("XDG_CONFIG_HOME", home_ + "/.config");
    env_.Set("XDG_DATA_HOME", home_ + "/.local/share");
    env_.Set("XDG_STATE_HOME", home_ + "/.local/state");
    env_.Set("XDG_CACHE_HOME", home_ + "/.cache");
    // No session bus: the road never reaches the user's own keyring (saving
    // the password is off here).
    env_.Unset("DBUS_SESSION_BUS_ADDRESS");
    // The road runs on loopback: the network counts as reachable whatever
    // interfaces the machine has.
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::OrbModel::resetProcessStateForTest();
  }

  ~Road() {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The models leave before the stack (whose end stops what they left
    // running and ends the owner).
    login_.reset();
    if (app_) app_->clearAppDelegateModel();
    app_.reset();
    (void)mtc::platform::MainQueue::drain();
    stack_.reset();
    prosody_.reset();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orb::OrbModel::resetProcessStateForTest();
  }

  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;

  const std::string& Home() const { return home_; }
  // The road's prosody (after Start()).
  xmpptest::Prosody& Server() { return *prosody_; }
  mtstacktest::WholeStack& Stack() { return *stack_; }
  orb::AppDelegateModel& App() { return *app_; }
  orb::LoginModel& Login() { return *login_; }
  orb::OwnerServiceHost& Host() { return *host_; }
  const Reports& Seen() const { return reports_; }

  // Pumps the bus, draining the main queue, until done() holds (at most
  // `limit`).
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = mtstacktest::kWait) {
    return stack_->PumpUntil(
        [&] {
          (void)mtc::platform::MainQueue::drain();
          return done();
        },
        limit, std::chrono::milliseconds(1));
  }

  // The prosody with the road's account, the fakes, the application model
  // prepared and its start (type 3) run as the shell runs it (off the test
  // thread, which pumps the bus meanwhile); then the address server's ports
  // set and the start results of the modules the login needs. `prosody`
  // brings a road's own accounts, modules and configuration lines (the
  // server always has TLS and the road's account); a `niid` gives the
  // address server's account that identifier (the account's folders are
  // named after it).
  ::testing::AssertionResult Start(xmpptest::ProsodyOptions prosody = {}, const std::string& niid = {}) {
    prosody.tls = true;
    prosody.users.emplace_back(kXmppUser, kXmppPwd);
    prosody_ = std::make_unique<xmpptest::Prosody>(prosody);
    if (!prosody_->Start()) return ::testing::AssertionFailure() << "prosody did not start";

    mtstacktest::WholeStackOptions options;
    options.adapterOwner = true;
    options.startByModel = true;
    options.xmppPort = prosody_->Port();
    options.xmppCaFile = prosody_->CaFile();
    options.apsMtInfo = std::string("{\"m_szJID\": \"") + kXmppUser + "@" + xmpptest::Prosody::kDomain +
                        "\", \"m_szXmppPwd\": \"" + kXmppPwd + "\"" +
                        (niid.empty() ? std::string() : ", \"m_szNiid\": \"" + niid + "\"") + "}";
    stack_ = std::make_unique<mtstacktest::WholeStack>(options);
    if (!stack_->Up()) return ::testing::AssertionFailure() << "the fakes did not come up";
    // The meeting API's version, which the login asks for after the
    // registration, as the platform answers it.
    if (!stack_->Web().SetRoutes(mtstacktest::WholeStack::WebRoutes(
            R"({"method": "GET", "path": "/api/v1/mc/version", "status": 200,)"
            R"( "body": "{\"success\":true,\"version\":\"5.2.1\",\"api_level\":3}"})"))) {
      return ::testing::AssertionFailure() << "the web API's routes";
    }

    // The model's base is under the temporary HOME, never elsewhere.
    const std::string base = orb::ConfigFileController::configFilePathInApplicationSupport();
    if (base.rfind(home_ + "/", 0) != 0) {
      return ::testing::AssertionFailure() << "the configuration folder is not under the temporary HOME: \"" << base
                                           << "\"";
    }
    host_ = std::make_shared<orb::OwnerServiceHost>(mtstacktest::WholeStack::BridgeProgram());
    app_ = std::make_shared<orb::AppDelegateModel>(host_);
    app_->initAppDelegateModel();
    stack_->Bus().Call([this] { app_->startService(kOrbRtcType, kShellVersion); });
    if (!orb::OrbModel::getMtStarted()) return ::testing::AssertionFailure() << "the model's start: MtStarted NO";
    if (!stack_->ModelStarted(base)) {
      return ::testing::AssertionFailure() << "the stack of the model's start";
    }
    for (const char* alias : {"rest", "im", "mtrtcservice"}) {
      const std::optional<mtstacktest::ApiNote> started =
          stack_->AwaitNote("1175", [&](const mtstacktest::ApiNote& n) { return StartedAlias(n) == alias; });
      int32_t ok = 0;
      if (!started || !started->Get("BOOL32", &ok) || ok != 1) {
        return ::testing::AssertionFailure() << "no start result of " << alias;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The login model made (its observers registered, the callbacks set) and
  // the address server in the settings, as the login page leaves them.
  void MakeLoginModel() {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("AutoConfigServerAddress", orb::PlistValue(false));
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue("127.0.0.1"));
    login_ = orb::LoginModel::create();
    login_->loginResultBlock = [this](bool success, int32_t code) {
      const auto now = std::chrono::steady_clock::now();
      const bool registered = RegisteredNoted();
      std::lock_guard<std::mutex> g(reports_.lock);
      reports_.loginResults.emplace_back(success, code);
      reports_.loginResultTimes.push_back(now);
      reports_.registeredBefore.push_back(registered);
    };
    login_->loginPrepareBlock = [this](bool ok, int32_t reason) {
      std::lock_guard<std::mutex> g(reports_.lock);
      reports_.prepareResults.emplace_back(ok, reason);
    };
    login_->logoutResultBlock = [this](bool done, bool initiative) {
      std::lock_guard<std::mutex> g(reports_.lock);
      reports_.logoutResults.emplace_back(done, initiative);
    };
    login_->loginStateBlock = [this](int32_t state) {
      std::lock_guard<std::mutex> g(reports_.lock);
      reports_.loginStates.push_back(state);
    };
    for (const char* name : {"1379", "2115", "5029"}) {
      mtc::platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const mtc::platform::Notification& note) {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> g(reports_.lock);
            reports_.firstPosted.emplace(note.name, now);
          });
    }
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, "ImLogout", [this](const mtc::platform::Notification&) {
          std::lock_guard<std::mutex> g(reports_.lock);
          ++reports_.imLogout;
        });
  }

  // The user's login (initiative and foreground YES) with the fake's
  // account, up to its first result; success when it is (YES, 0) and the
  // registration is in the data store.
  ::testing::AssertionResult LogIn() {
    if (!login_) MakeLoginModel();
    const size_t before = LoginResultCount();
    // As the login page leaves it: the server typed in (the setting), not
    // the edition's default.
    login_->loginData()->setIsAutoLoginAddress(false);
    login_->loginData()->setUserName(apstest::kFakeUser);
    login_->loginData()->setPassword(std::string_view(apstest::kFakePassword));
    login_->login(true, true);
    if (!Until([&] { return LoginResultCount() > before || PrepareFailed(); })) {
      const auto address = orb::ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress");
      return ::testing::AssertionFailure() << "no login result (\"ServerAddress\" "
                                           << (address ? address->stringValue() : std::string("none"))
                                           << ", state " << login_->loginState()
                                           << "); the RTC server: " << stack_->Rtc().Log();
    }
    if (PrepareFailed()) {
      std::lock_guard<std::mutex> g(reports_.lock);
      return ::testing::AssertionFailure() << "the login could not start: (" << reports_.prepareResults.back().first
                                           << ", " << reports_.prepareResults.back().second << ")";
    }
    const std::pair<bool, int32_t> result = LastLoginResult();
    if (!result.first || result.second != 0) {
      return ::testing::AssertionFailure() << "the login result (" << result.first << ", " << result.second << ")";
    }
    if (!Until(mtstacktest::RtcRegistered)) return ::testing::AssertionFailure() << "the registration";
    return ::testing::AssertionSuccess();
  }

  // The user's logout, up to its result.
  ::testing::AssertionResult LogOut() {
    const size_t before = LogoutResultCount();
    login_->logout(true, false);
    if (!Until([&] { return LogoutResultCount() > before; })) {
      return ::testing::AssertionFailure() << "no logout result";
    }
    return ::testing::AssertionSuccess();
  }

  // The application model's stop (off the test thread, the bus pumped);
  // then StopAll's result (0: the stack stopped, no bridge child left).
  int Stop() {
    stack_->Bus().Call([this] { app_->stopService(); });
    return stack_->StopAll();
  }

  // Every regular file under the temporary HOME (the stack's base among
  // them) that holds `secret`.
  std::vector<std::string> FilesHolding(const std::string& secret) const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_, ec)) {
      std::error_code typeEc;
      if (!entry.is_regular_file(typeEc)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find(secret) != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
  }

  size_t LoginResultCount() const {
    std::lock_guard<std::mutex> g(reports_.lock);
    return reports_.loginResults.size();
  }
  std::pair<bool, int32_t> LastLoginResult() const {
    std::lock_guard<std::mutex> g(reports_.lock);
    return reports_.loginResults.empty() ? std::pair<bool, int32_t>{false, -1} : reports_.loginResults.back();
  }
  bool PrepareFailed() const {
    std::lock_guard<std::mutex> g(reports_.lock);
    return !reports_.prepareResults.empty();
  }
  size_t LogoutResultCount() const {
    std::lock_guard<std::mutex> g(reports_.lock);
    return reports_.logoutResults.size();
  }

  // The ERROR lines of the component log (a normal road logs none).
  std::vector<std::string> ErrorLines() const { return stack_->ErrorLines(); }

  // The registration's success has been posted (2115: RTC, reason 100).
  bool RegisteredNoted() const {
    for (const mtstacktest::ApiNote& note : stack_->Notes()) {
      if (note.name != "2115" || !note.info || note.info->size() < 2) continue;
      int32_t protocol = 0;
      int32_t reason = 0;
      if (note.info->begin()->second.get(&protocol) && std::next(note.info->begin())->second.get(&reason) &&
          protocol == kRtcProtocol && reason == kRegistered) {
        return true;
      }
    }
    return false;
  }

 private:
  // The module a "1175" names.
  static std::string StartedAlias(const mtstacktest::ApiNote& note) {
    TSrvKeepLiveInfo_Api info{};
    if (!note.Get("TSrvKeepLiveInfo_Api", &info)) return {};
    return std::string(info.achSysalias, strnlen(info.achSysalias, sizeof info.achSysalias));
  }

  zurtest::TempDir root_;
  zurtest::ScopedEnv env_;
  std::string home_;
  std::unique_ptr<xmpptest::Prosody> prosody_;
  std::unique_ptr<mtstacktest::WholeStack> stack_;
  std::shared_ptr<orb::OwnerServiceHost> host_;
  std::shared_ptr<orb::AppDelegateModel> app_;
  std::shared_ptr<orb::LoginModel> login_;
  Reports reports_;
};

}  // namespace orbroad
