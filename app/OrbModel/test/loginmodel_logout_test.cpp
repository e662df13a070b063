// The login model's network changes, logout and saved users, on the real
// adapters and client API over the bus harness (requests checked as the
// bus messages session 1 posts), the manual clock, temporary XDG folders
// and HOME, and the saved passwords in gnome-keyring on a private session
// bus (or a bus without it for the refused case).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "keyring_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orbmodel_fixture.h"

namespace loginmodel_logout_test {

using orb::LoginModel;
using orb::OrbModel;
using orbtest::PrivateSessionBus;

constexpr const char* kServer = "aps.example.net";

// What the model reported through its callbacks and the notifications it
// posted, in order ("logoutResult NO YES", "loginResult NO 21000",
// "netWork YES", "coreData none", "ImLogout", ...).
struct Reports {
  std::mutex lock;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(lock);
    return std::exchange(lines, {});
  }
};

const char* YesNo(bool v) { return v ? "YES" : "NO"; }

class LogoutModelTest : public orbtest::ModelTest {
 protected:
  virtual bool withKeyring() const { return true; }

  void SetUp() override {
    orbtest::ModelTest::SetUp();
    keyring_ = std::make_unique<PrivateSessionBus>(withKeyring(), Home());
    ASSERT_EQ(keyring_->error(), "");
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = old != nullptr;
    oldAddress_ = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring_->address().c_str(), 1);
    for (const char* name : {"ImLogout", "ImDisconnect", "ImUserDisconnect", "NetDisconnectToHangupMeeting"}) {
      mtc::platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const mtc::platform::Notification& note) { reports_.add(note.name); });
    }
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(kServer));
    OrbModel::setMtStarted(true);
    network_ = std::make_shared<bool>(true);
  }

  void TearDown() override {
    models_.clear();
    (void)Drain();
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    keyring_.reset();
    if (hadAddress_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    orbtest::ModelTest::TearDown();
  }

  // A model as the login window makes it (init reads the saved users), on
  // the test's network, its callbacks reported.
  std::shared_ptr<LoginModel> MakeModel() {
    auto model = LoginModel::create();
    orb::SystemFacts facts;
    auto network = network_;
    facts.interfaces = [network]() -> std::optional<orb::InterfaceList> {
      if (!*network) return orb::InterfaceList{};
      return orb::InterfaceList{orb::InterfaceAddress::ip("eth0", true, "10.0.0.2")};
    };
    facts.nameServers = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{"10.0.0.1"}); };
    facts.lookup4 = [](const std::string&) { return std::optional<uint32_t>(0x0500000A); };  // 10.0.0.5
    model->setSystemFacts(facts);
    model->logoutResultBlock = [this](bool done, bool initiative) {
      reports_.add(std::string("logoutResult ") + YesNo(done) + " " + YesNo(initiative));
    };
    model->loginResultBlock = [this](bool ok, int32_t code) {
      reports_.add(std::string("loginResult ") + YesNo(ok) + " " + std::to_string(code));
    };
    model->netWorkBlock = [this](bool reachable) { reports_.add(std::string("netWork ") + YesNo(reachable)); };
    model->loginCoreDataBlock = [this](const std::optional<std::string>& name, int32_t zero) {
      reports_.add("coreData " + name.value_or("none") + " " + std::to_string(zero));
    };
    (void)Drain();
    models_.push_back(model);
    return model;
  }

  // The login data a login window fills.
  static void Fill(LoginModel& m, const std::string& user, const std::string& password, bool savePassword,
                   bool autoLogin = false) {
    m.perform([=](LoginModel& q) {
      q.loginData()->setUserName(user);
      q.loginData()->setPassword(password);
      q.loginData()->setIsSavePassword(savePassword);
      q.loginData()->setIsAutoLogin(autoLogin);
      q.loginData()->setAddress(kServer);
    });
  }

  // A login under way (state 1, the login timer running), its requests
  // taken.
  void StartLogin(LoginModel& m) {
    Fill(m, "alice", "Alice-pw-1", true);
    m.login(true, true);
    (void)Drain();
    ASSERT_EQ(m.loginState(), LoginModel::kStateLoggingIn);
    ASSERT_TRUE(m.hasLoginTimer());
    ClearPosted();
    (void)reports_.take();
  }

  // The logout requests in their order: the platform API, the RTC
  // unregistration (when it is made), the IM, the agent, the APS.
  static std::vector<std::string> LogoutRequests(bool unregister) {
    std::vector<std::string> names{ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd};
    if (unregister) names.push_back(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd);
    names.push_back(ev::Ev_MT_BLL_ImLogOut_Cmd);
    names.push_back(ev::Ev_MT_BLL_AgentLogOut_Cmd);
    names.push_back(ev::Ev_MT_BLL_LogoutApsSvr_Cmd);
    return names;
  }

  // What was posted and not taken, without the local-network reports.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const std::string& name : PostedNames()) {
      if (name != ev::Ev_MT_BLL_NetInfo_Ntf) out.push_back(name);
    }
    ClearPosted();
    return out;
  }

  std::string SavedPassword(const std::string& user) {
    auto m = MakeModel();
    std::string out;
    m->perform([&](LoginModel& q) {
      if (q.loginData()->userName() == user) out = std::string(q.loginData()->password().reveal());
    });
    (void)Drain();
    return out;
  }

  std::unique_ptr<PrivateSessionBus> keyring_;
  Reports reports_;
  std::shared_ptr<bool> network_;
  std::vector<std::shared_ptr<LoginModel>> models_;

 private:
  bool hadAddress_ = false;
  std::string oldAddress_;
};

class LogoutNoKeyringTest : public LogoutModelTest {
 protected:
  bool withKeyring() const override { return false; }
};

// ---------------------------------------------------------------- logout

TEST_F(LogoutModelTest, UserLogoutReportsAtOnceEntersStateZeroAndPostsImLogout) {
  OrbModel::setImHandle(7);
  auto m = MakeModel();
  StartLogin(*m);
  m->logout(true, false);
  (void)Drain();
  EXPECT_EQ(Requests(), LogoutRequests(true));
  EXPECT_EQ(m->loginState(), LoginModel::kStateIdle);
  EXPECT_TRUE(m->logoutInitiative());
  EXPECT_FALSE(m->hasLogoutTimer());
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"logoutResult NO YES", "ImLogout"}));
}

TEST_F(LogoutModelTest, UserLogoutWithoutNetworkReportsAtOnceToo) {
  auto m = MakeModel();
  StartLogin(*m);
  *network_ = false;
  m->logout(true, false);
  (void)Drain();
  EXPECT_EQ(Requests(), LogoutRequests(true));
  EXPECT_EQ(m->loginState(), LoginModel::kStateIdle);
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"logoutResult NO YES", "ImLogout"}));
}

TEST_F(LogoutModelTest, BackgroundLogoutWithNetworkSendsTheLogoutsAndReportsNothing) {
  OrbModel::setRegisterProtocol(2);  // RTC: a background logout keeps the registration
  auto m = MakeModel();
  StartLogin(*m);
  m->logout(false, true);
  (void)Drain();
  EXPECT_EQ(Requests(), LogoutRequests(false));
  EXPECT_EQ(m->loginState(), LoginModel::kStateLoggingOut);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{});
  EXPECT_FALSE(m->hasLogoutTimer());
}

TEST_F(LogoutModelTest, BackgroundLogoutInAMeetingWaitsForTheMeeting) {
  auto m = MakeModel();
  StartLogin(*m);
  OrbModel::setIsInMeeting(true);
  m->logout(false, false);
  (void)Drain();
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_TRUE(m->netDisconnectInMeeting());
  EXPECT_EQ(m->loginState(), LoginModel::kStateLoggingIn);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"NetDisconnectToHangupMeeting"});
}

TEST_F(LogoutModelTest, LogoutWhileTheStackIsNotStartedDoesNothing) {
  auto m = MakeModel();
  StartLogin(*m);
  OrbModel::setMtStarted(false);
  m->logout(true, false);
  (void)Drain();
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_EQ(m->loginState(), LoginModel::kStateLoggingIn);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{});
}

// An automatic login refused for its password blocks the logouts (and
// makes network changes only fail a running login) until the login window
// ends the blocked state.
TEST_F(LogoutModelTest, WrongAutomaticPasswordBlocksLogoutUntilTheWindowEndsIt) {
  auto m = MakeModel();
  Fill(*m, "alice", "Alice-old-pw", true);
  m->login(false, false);
  (void)Drain();
  ASSERT_EQ(m->loginState(), LoginModel::kStateLoggingIn);
  TMtApsLoginErrcode_Api refused{};
  refused.dwHttpErrcode = 200;
  refused.dwApsErrcode = 22002;
  const TPlatformInfo_Api platform{};
  ctrltest::FeedBytes(1379, ctrltest::BytesOf(refused), ctrltest::BytesOf(platform));
  (void)Drain();
  ASSERT_TRUE(m->isAutoLoginPasswordWrong());
  ClearPosted();
  (void)reports_.take();
  m->logout(true, false);
  m->reachabilityChanged(0);
  (void)Drain();
  Advance(3'000);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_EQ(reports_.take(), std::vector<std::string>{});
  EXPECT_EQ(m->lastNetworkStatus(), 0);
  m->logoutWhenAutoLoginPasswordWrong();
  (void)Drain();
  EXPECT_FALSE(m->isAutoLoginPasswordWrong());
  EXPECT_TRUE(m->logoutInitiative());
  EXPECT_EQ(m->loginState(), LoginModel::kStateIdle);
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"logoutResult NO YES", "ImLogout"}));
}

// The registration retry 6 s after a failed registration belongs to its
// login: a logout drops it, so nothing registers again afterwards.
TEST_F(LogoutModelTest, LogoutDropsTheRegistrationRetry) {
  auto m = MakeModel();
  StartLogin(*m);
  const int32_t protocol = 5, reason = 73;
  ctrltest::FeedBytes(2115, ctrltest::BytesOf(protocol), ctrltest::BytesOf(reason));
  (void)Drain();
  ASSERT_TRUE(m->hasRegisterRetry());
  ClearPosted();
  m->logout(true, false);
  (void)Drain();
  EXPECT_FALSE(m->hasRegisterRetry());
  EXPECT_EQ(Requests(), LogoutRequests(true));
  Advance(6'000);
  Advance(6'000);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_EQ(m->loginState(), LoginModel::kStateIdle);
}

TEST_F(LogoutModelTest, LoggedInElsewhereLogsOutAndReportsAgainSixSecondsLater) {
  OrbModel::setRegisterProtocol(2);
  auto m = MakeModel();
  StartLogin(*m);
  const TImComm_Api comm{};
  ctrltest::FeedBytes(5156, ctrltest::BytesOf(comm));
  (void)Drain();
  // RTC unregistered for the other device's login.
  EXPECT_EQ(Requests(), LogoutRequests(true));
  EXPECT_FALSE(m->isImUserDisconnect());
  EXPECT_EQ(m->loginState(), LoginModel::kStateIdle);
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"ImUserDisconnect", "logoutResult NO NO", "ImDisconnect"}));
  Advance(5'999);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{});
  Advance(1);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"logoutResult YES NO"});
}

// ---------------------------------------------------------------- network changes

struct NetworkRow {
  const char* what;
  bool inMeeting;
  bool focused;        // the login window has the focus
  bool loggedIn;       // a login under way (state 1, its timer)
  bool registered;     // registered with the meeting server
  int64_t lastStatus;  // the status before (reached by a first change)
  int64_t status;      // the change
  std::vector<std::string> reportsAtOnce;
  std::vector<std::string> requestsAtOnce;
  int64_t laterMs;  // then the clock moves on this much
  std::vector<std::string> reportsLater;
  bool loginLater;  // an APS login was sent later
};

void PrintTo(const NetworkRow& row, std::ostream* os) { *os << row.what; }

class NetworkChangeTest : public LogoutModelTest, public ::testing::WithParamInterface<NetworkRow> {};

TEST_P(NetworkChangeTest, Row) {
  const NetworkRow& row = GetParam();
  auto m = MakeModel();
  Fill(*m, "alice", "Alice-pw-1", true);
  if (row.loggedIn) StartLogin(*m);
  if (row.lastStatus == 1) {
    // The model saw the network come once (as the monitor reports at start).
    OrbModel::setIsInMeeting(true);
    m->reachabilityChanged(1);
    (void)Drain();
    OrbModel::setIsInMeeting(false);
    ClearPosted();
    (void)reports_.take();
  }
  OrbModel::setIsInMeeting(row.inMeeting);
  OrbModel::setRegisterMeetingServerSuccess(row.registered);
  m->setViewControllerIsFirstResponse(row.focused);
  *network_ = row.status != 0;
  m->reachabilityChanged(row.status);
  (void)Drain();
  EXPECT_EQ(reports_.take(), row.reportsAtOnce);
  EXPECT_EQ(Requests(), row.requestsAtOnce);
  EXPECT_EQ(m->currentNetworkStatus(), row.status);
  Advance(row.laterMs);
  EXPECT_EQ(reports_.take(), row.reportsLater);
  bool apsLogin = false;
  for (const std::string& name : Requests()) apsLogin |= name == ev::Ev_MT_BLL_LoginApsSvr_Cmd;
  EXPECT_EQ(apsLogin, row.loginLater);
}

const std::vector<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkChangeTest,
    ::testing::Values(
        // The network drops in a meeting: no logout, the flag set, NO reported.
        NetworkRow{"dropInMeeting", true, false, true, true, 1, 0, {"netWork NO"}, kNone, 3'000, kNone, false},
        // It comes back in the meeting: YES, no re-login.
        NetworkRow{"backInMeeting", true, false, true, true, 0, 1, {"netWork YES"}, kNone, 3'000, kNone, false},
        // Drop with the login window focused: the running login fails at once.
        NetworkRow{"dropFocused", false, true, true, false, 1, 0, {"loginResult NO 21000"}, kNone, 3'000, kNone, false},
        // Back with the login window focused: the same, and no re-login.
        NetworkRow{"backFocused", false, true, true, false, 0, 1, {"loginResult NO 21000"}, kNone, 3'000, kNone, false},
        // Back under a working login on a reachable network: a background
        // logout, and 2 s later a login.
        NetworkRow{"changedUnderLogin",
                   false,
                   false,
                   true,
                   true,
                   1,
                   1,
                   kNone,
                   {ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, ev::Ev_MT_BLL_ImLogOut_Cmd,
                    ev::Ev_MT_BLL_AgentLogOut_Cmd, ev::Ev_MT_BLL_LogoutApsSvr_Cmd},
                   2'000,
                   kNone,
                   true},
        // Back while logged out: a login 1 s later.
        NetworkRow{"backLoggedOut", false, false, false, false, 0, 1, kNone, kNone, 1'000, kNone, true},
        // Gone while logging in: NO, the login timer stopped, a background
        // logout (no network: it ends at once).
        NetworkRow{"dropLoggingIn",
                   false,
                   false,
                   true,
                   false,
                   1,
                   0,
                   {"netWork NO", "logoutResult NO NO", "ImDisconnect"},
                   {ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, ev::Ev_MT_BLL_ImLogOut_Cmd,
                    ev::Ev_MT_BLL_AgentLogOut_Cmd, ev::Ev_MT_BLL_LogoutApsSvr_Cmd},
                   60'000,
                   kNone,
                   false}),
    [](const ::testing::TestParamInfo<NetworkRow>& info) { return std::string(info.param.what); });

TEST_F(LogoutModelTest, NetworkBackAfterAMeetingEndedWhileAwayReportsYesAndDoesNotLogIn) {
  auto m = MakeModel();
  StartLogin(*m);
  OrbModel::setIsInMeeting(true);
  *network_ = false;
  m->reachabilityChanged(0);
  (void)Drain();
  EXPECT_TRUE(m->netDisconnectInMeeting());
  OrbModel::setIsInMeeting(false);  // the meeting ends while the network is away
  *network_ = true;
  m->reachabilityChanged(1);
  (void)Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"netWork NO"});
  Advance(1'000);
  EXPECT_FALSE(m->netDisconnectInMeeting());
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"netWork YES"});
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

TEST_F(LogoutModelTest, NetworkChangesAroundSleepAreIgnored) {
  auto m = MakeModel();
  StartLogin(*m);
  m->setIsWillSleep(true);
  m->reachabilityChanged(0);
  (void)Drain();
  Advance(3'000);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{});
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_EQ(m->lastNetworkStatus(), 0);
  EXPECT_EQ(m->currentNetworkStatus(), 0);
  EXPECT_EQ(m->loginState(), LoginModel::kStateLoggingIn);
}

TEST_F(LogoutModelTest, DelayedReLoginDoesNothingOnceTheModelIsGone) {
  {
    auto m = MakeModel();
    m->reachabilityChanged(1);
    (void)Drain();
    EXPECT_EQ(m->pendingDelayedBlocks(), 1u);
    models_.clear();
  }
  Advance(1'000);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- saved users

TEST_F(LogoutModelTest, SavedUsersMostRecentFirstWithoutTwins) {
  auto m = MakeModel();
  for (const char* user : {"alice", "bob", "alice"}) {
    Fill(*m, user, std::string(user) + "-pw", true);
    m->perform([](LoginModel& q) { q.saveLoginUserInformation(); });
    (void)Drain();
  }
  std::vector<std::string> names;
  for (const auto& u : m->allLoginUserArray()) names.push_back(u.userName);
  EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
  // The file holds the same list, and a new model reads the first one with
  // its password.
  std::vector<std::string> inFile;
  for (const auto& entry : orb::ConfigFileController::getSystemAllLoginUserArray().value_or(orb::PlistArray{})) {
    inFile.push_back(entry.find("Username") ? entry.find("Username")->stringValue() : "?");
  }
  EXPECT_EQ(inFile, (std::vector<std::string>{"alice", "bob"}));
  auto again = MakeModel();
  names.clear();
  for (const auto& u : again->allLoginUserArray()) names.push_back(u.userName);
  EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(SavedPassword("alice"), "alice-pw");
  EXPECT_EQ(keyring_->loginPasswordItems(),
            (std::vector<std::string>{std::string(kServer) + "/alice", std::string(kServer) + "/bob"}));
}

TEST_F(LogoutModelTest, PasswordReadBackByANewModelAndNoFileUnderHomeHoldsIt) {
  auto m = MakeModel();
  EXPECT_TRUE(m->isSavePasswordAvailable());
  EXPECT_EQ(m->savePasswordUnavailableReason(), "");
  Fill(*m, "alice", "Kept-in-the-keyring-91", true, true);
  m->perform([](LoginModel& q) { q.saveLoginUserInformation(); });
  (void)Drain();
  models_.clear();
  auto again = MakeModel();
  again->perform([](LoginModel& q) {
    EXPECT_EQ(q.loginData()->userName(), "alice");
    EXPECT_EQ(q.loginData()->password().reveal(), "Kept-in-the-keyring-91");
    EXPECT_TRUE(q.loginData()->isSavePassword());
    EXPECT_TRUE(q.loginData()->isAutoLogin());
    EXPECT_EQ(q.loginData()->address(), kServer);
  });
  (void)Drain();
  ASSERT_NE(OrbModel::getLoginData(), nullptr);
  EXPECT_EQ(OrbModel::getLoginData()->password().reveal(), "Kept-in-the-keyring-91");
  models_.clear();
  keyring_->stopKeyring();  // its file written
  EXPECT_EQ(orbtest::FilesHolding(Home(), "alice").size(), 0u) << "the keyring keeps the user name hashed";
  EXPECT_EQ(orbtest::FilesHolding(DataHome(), "alice").size(), 1u) << "the login-user list";
  for (const std::string& root : {Home(), ConfigHome(), DataHome(), StateHome(), CacheHome()}) {
    EXPECT_EQ(orbtest::FilesHolding(root, "Kept-in-the-keyring"), std::vector<std::string>{}) << root;
  }
}

// A user logout without "save password": the item is deleted (not kept
// with an empty text) and the next start shows the name, no password.
TEST_F(LogoutModelTest, LogoutWithSavePasswordOffDeletesTheItem) {
  auto m = MakeModel();
  Fill(*m, "alice", "Alice-pw-1", true);
  m->perform([](LoginModel& q) { q.saveLoginUserInformation(); });
  (void)Drain();
  ASSERT_EQ(keyring_->loginPasswordItems(), std::vector<std::string>{std::string(kServer) + "/alice"});
  m->perform([](LoginModel& q) { q.loginData()->setIsSavePassword(false); });
  m->logout(true, false);
  (void)Drain();
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"logoutResult NO YES", "ImLogout"}));
  EXPECT_EQ(keyring_->loginPasswordItems(), std::vector<std::string>{});
  m->perform([](LoginModel& q) { EXPECT_TRUE(q.loginData()->password().empty()); });
  auto again = MakeModel();
  again->perform([](LoginModel& q) {
    EXPECT_EQ(q.loginData()->userName(), "alice");
    EXPECT_TRUE(q.loginData()->password().empty());
    EXPECT_FALSE(q.loginData()->isSavePassword());
  });
  (void)Drain();
}

TEST_F(LogoutModelTest, LogoutWithSavePasswordOnKeepsThePassword) {
  auto m = MakeModel();
  Fill(*m, "alice", "Alice-pw-2", true);
  m->logout(true, false);
  (void)Drain();
  EXPECT_EQ(SavedPassword("alice"), "Alice-pw-2");
}

TEST_F(LogoutModelTest, StoreNameOfTheLastAccount) {
  auto m = MakeModel();
  m->perform([](LoginModel& q) { q.setLastLoginCoreDataName(); });
  m->perform([](LoginModel& q) { q.setLoginCoreDataName("alice@example.net"); });
  m->perform([](LoginModel& q) { q.setLastLoginCoreDataName(); });
  (void)Drain();
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"coreData none 0", "coreData alice@example.net 0",
                                                       "coreData alice@example.net 0"}));
  EXPECT_EQ(orb::ConfigFileController::getSqliteName(), "alice@example.net");
}

TEST_F(LogoutNoKeyringTest, SavePasswordRefusedWithItsReasonAndNoFallback) {
  auto m = MakeModel();
  EXPECT_FALSE(m->isSavePasswordAvailable());
  EXPECT_EQ(m->savePasswordUnavailableReason(), "系统未提供密钥服务（Secret Service），无法保存密码");
  Fill(*m, "alice", "Nowhere-to-keep-77", true);
  m->perform([](LoginModel& q) { q.saveLoginUserInformation(); });
  (void)Drain();
  // The user is saved, the password nowhere.
  std::vector<std::string> names;
  for (const auto& u : m->allLoginUserArray()) names.push_back(u.userName);
  EXPECT_EQ(names, std::vector<std::string>{"alice"});
  for (const std::string& root : {Home(), ConfigHome(), DataHome(), StateHome(), CacheHome()}) {
    EXPECT_EQ(orbtest::FilesHolding(root, "Nowhere-to-keep"), std::vector<std::string>{}) << root;
  }
  EXPECT_EQ(SavedPassword("alice"), "");
}

}  // namespace loginmodel_logout_test
