// The login model on the real adapters and the real client API over the bus
// harness: what it sends is checked as the messages session 1 posts to the
// gateway (with their bodies), the adapters' events are fed by number through
// the owner's callback, the values the stack's data store holds are written
// into a real data store, the clock is the manual one and the queues are
// drained by hand; XDG folders and HOME are temporary.

#include <gtest/gtest.h>

#include <google/protobuf/message_lite.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "loginmodel_fixture.h"
#include "orbmodel_fixture.h"
#include "structcfg.pb.h"
#include "zurtest/temp_dir.h"

namespace loginmodel_test {

using orb::LoginModel;

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "alice-Secret-17";
// 10.0.0.9 and 10.0.0.5 as IPv4 values (first octet in the lowest byte).
constexpr uint32_t kApsIp = 0x0900000A;
constexpr uint32_t kSusIp = 0x0500000A;

// What the callbacks reported, in order.
struct Reports {
  std::mutex lock;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard<std::mutex> g(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(lines, {});
  }
};

using orbtest::LoginDataStore;

class LoginModelLoginTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(store_.Start("loginmodel_store"));
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::OrbModel::setMtStarted(true);
    orb::OrbModel::setMtAppVersion("7.0.1");
    orb::NDVersionUtil::setGeneralEditionDefaults("Orb");
    orb::ConfigFileController::createSystemSettingConfigFile();
    facts_ = orbtest::LoginFacts(Home(), "aps.example", kApsIp);
    model_ = LoginModel::create();
    model_->setSystemFacts(facts_);
    Reports* r = &reports_;
    model_->loginPrepareBlock = [r](bool ok, int32_t reason) {
      r->add("prepare " + std::to_string(ok) + " " + std::to_string(reason));
    };
    model_->loginResultBlock = [r](bool ok, int32_t code) {
      r->add("result " + std::to_string(ok) + " " + std::to_string(code));
    };
    model_->netWorkBlock = [r](bool ok) { r->add("network " + std::to_string(ok)); };
    model_->loginStateBlock = [r](int32_t s) { r->add("state " + std::to_string(s)); };
    model_->getLoginUserInfoBlock = [r](bool ok) { r->add("userinfo " + std::to_string(ok)); };
    model_->logoutResultBlock = [r](bool done, bool initiative) {
      r->add("logout " + std::to_string(done) + " " + std::to_string(initiative));
    };
    model_->loginData()->setUserName(kUser);
    model_->loginData()->setPassword(kPassword);
    SetServer("aps.example");
    Drain();
    ClearPosted();
  }

  void TearDown() override {
    model_.reset();
    orbtest::ModelTest::TearDown();
    store_.Stop();
    orb::NDVersionUtil::resetForTesting();
  }

  static void SetServer(const std::string& address) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(address));
  }

  // Runs fn on the model's queue and drains.
  void OnQueue(std::function<void(LoginModel&)> fn) {
    model_->perform(std::move(fn));
    Drain();
  }

  // A login by the user, up to the APS login sent (the messages taken).
  void LoginToAps(bool initiative = true) {
    model_->login(initiative, true);
    Drain();
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd));
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd));
    ASSERT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
    ASSERT_EQ(reports_.take(), std::vector<std::string>{"state 1"});
  }

  // The stack's results as it delivers them.
  static void ApsResult(int32_t success, uint32_t http, uint32_t aps) { orbtest::ApsResult(success, http, aps); }
  static void RestResult(uint32_t event, uint32_t errorId) { orbtest::RestResult(event, errorId); }
  static void Registration(int32_t protocol, int32_t reason) { orbtest::Registration(protocol, reason); }
  // A notification as an adapter posts it (the events no adapter maps yet).
  template <class T>
  static void PostRecord(const char* name, const char* key, const T& record) {
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set(key, mtc::platform::Box::of(record, ""));
    mtc::platform::NotificationCenter::defaultCenter().post(name, info);
  }

  // The stack's values after an APS login.
  void StoreApsValues(uint32_t xmppIp, const std::string& platformIpv6) {
    mt::TMTUserInfoFromAps info;
    info.set_e164("0512110001");
    info.set_jid("alice@orb.example");
    info.set_niid("niid-alice");
    info.set_xmpp_pwd("xmpp-Secret-23");
    info.set_alias("Alice");
    store_.Store("emMt_Rt_UserInfoFromAps", info);
    mt::TMtPlatformApiAddr platform;
    platform.set_ip(0x0800000A);
    platform.set_ipv6(platformIpv6);
    store_.Store("emMt_Rt_PlatformApi", platform);
    mt::TMtXMPPInfo xmpp;
    xmpp.set_ip(xmppIp);
    xmpp.set_port(5222);
    store_.Store("emMt_Rt_XNU", xmpp);
    mt::TMtNMSAddr nms;
    nms.set_ip(0x0600000A);
    nms.set_domain("nms.example");
    nms.set_port(8081);
    store_.Store("emMt_Cfg_NMS", nms);
  }

  // Counts the posts of the named notifications (no user information).
  void CountNotes(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      mtc::platform::NotificationCenter::defaultCenter().addObserver(
          this, n, [this, name = std::string(n)](const mtc::platform::Notification&) {
            std::lock_guard<std::mutex> g(notesLock_);
            named_.push_back(name);
          });
    }
  }
  std::vector<std::string> TakeNamed() {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    std::lock_guard<std::mutex> g(notesLock_);
    return std::exchange(named_, {});
  }
  // Takes every posted message up to and including `name`; false when it
  // never came.
  bool SkipTo(std::string_view name) {
    for (const std::string& n : PostedNames()) {
      (void)n;
      const std::vector<std::string> names = PostedNames();
      if (names.empty()) return false;
      if (names.front() == name) return true;
      if (!ExpectPosted(names.front())) return false;
    }
    return false;
  }

  std::mutex notesLock_;
  std::vector<std::string> named_;
  LoginDataStore store_;
  orb::SystemFacts facts_;
  std::shared_ptr<LoginModel> model_;
  Reports reports_;
};

// Every login reports the local network, logs out of the APS, then writes
// the one-entry list and sends the APS login with user, password, version
// and "MT SOFT".
TEST_F(LoginModelLoginTest, EveryLoginSendsTheApsLogoutBeforeTheListAndTheLogin) {
  for (int round = 0; round < 2; ++round) {
    model_->login(true, true);
    Drain();
    // 10.0.0.7 on eth0, gateway and name server 10.0.0.1.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf,
                             {{"mt.TNetUsedInfo", "ip: 117440522 gateway_ip: 16777226 dns: 16777226"}}));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd,
                             {{"mt.TMtAPSSvrList",
                               "srv_addr_list { Domain: \"aps.example\" aps_login_ip: 150994954 is_ip_svr: true }"}}));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd,
                             {{"mt.TMtApsLoginParam",
                               "username: \"alice\" password: \"alice-Secret-17\" software_ver: \"7.0.1\" "
                               "model_name: \"MT SOFT\""}}));
    ExpectNothingPosted();
    EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
  }
}

// The address server's text: an IPv6 literal goes out as IPv6; a text with
// ":" that is no address, an empty one and a name that does not resolve
// report (NO, 1) and send nothing.
TEST_F(LoginModelLoginTest, TheAddressServerTextDecidesHowItIsSent) {
  const struct {
    std::string address;
    bool sent;
    std::string body;  // of the list's entry
  } cases[] = {
      {"fe80::1", true, "Domain: \"fe80::1\" aps_login_ip: 0 is_ip_svr: true ipv6: \"fe80::1\""},
      {"2001:db8::7", true, "Domain: \"2001:db8::7\" is_ip_svr: true ipv6: \"2001:db8::7\""},
      {"aps.example", true, "Domain: \"aps.example\" aps_login_ip: 150994954 is_ip_svr: true"},
      {"host:8080", false, ""},
      {"aps.example:443", false, ""},
      {"nowhere.example", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    SetServer(c.address);
    model_->login(true, true);
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
    if (c.sent) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd, {{"mt.TMtAPSSvrList", "srv_addr_list { " + c.body + " }"}}));
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd));
      EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
      EXPECT_EQ(reports_.take(), std::vector<std::string>{"state 1"});
    } else {
      EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
      EXPECT_EQ(reports_.take(), (std::vector<std::string>{"state 1", "prepare 0 1"}));
    }
    ExpectNothingPosted();
    OnQueue([](LoginModel& m) { m.stopLoginTimer(); });
  }
}

// With automatic addressing the edition's default address server is used
// (customer 2, 3, any other), and the "ServerAddress" setting is not read.
TEST_F(LoginModelLoginTest, AutomaticAddressingTakesTheEditionsServer) {
  orb::AutoServerModel::setDefaultApsServers("aps2.example", "aps3.example", "aps.example");
  facts_.lookup4 = [](const std::string& host) -> std::optional<uint32_t> {
    if (host == "aps2.example") return 0x0200000A;
    if (host == "aps3.example") return 0x0300000A;
    if (host == "aps.example") return kApsIp;
    return std::nullopt;
  };
  model_->setSystemFacts(facts_);
  SetServer("nowhere.example");
  model_->loginData()->setIsAutoLoginAddress(true);
  const struct {
    int32_t customer;
    const char* body;
  } cases[] = {{2, "Domain: \"aps2.example\" aps_login_ip: 33554442"},
               {3, "Domain: \"aps3.example\" aps_login_ip: 50331658"},
               {-1, "Domain: \"aps.example\" aps_login_ip: 150994954"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.customer);
    orb::NDVersionUtil::setNovadeskCustomer(c.customer);
    model_->login(true, true);
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd,
                             {{"mt.TMtAPSSvrList", std::string("srv_addr_list { ") + c.body + " }"}}));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd));
    ExpectNothingPosted();
    OnQueue([](LoginModel& m) { m.stopLoginTimer(); });
  }
}

// A login without a password sends nothing, reports nothing, stays idle.
TEST_F(LoginModelLoginTest, ALoginWithAnEmptyPasswordDoesNothing) {
  model_->loginData()->setPassword("");
  model_->login(true, true);
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(reports_.take().empty());
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
}

// The APS failures: status, code and the focus of the login window decide
// the reported code; an automatic login refused for its password blocks
// the next automatic logins.
TEST_F(LoginModelLoginTest, ApsFailuresReportTheirCodes) {
  const struct {
    const char* what;
    uint32_t http, aps;
    bool focus, initiative;
    int32_t code;
    bool blocked;
  } cases[] = {
      {"status 200, code 0", 200, 0, false, true, 21000, false},
      {"status 200, 22002, by the user", 200, 22002, false, true, 22002, false},
      {"status 401, 22007, focus", 401, 22007, true, true, 22007, false},
      {"status 401, 22007, no focus", 401, 22007, false, true, 22007, false},
      {"status 500, 22007, focus", 500, 22007, true, true, 21000, false},
      {"status 500, 22007, no focus", 500, 22007, false, true, 22007, false},
      {"status 500, 30001", 500, 30001, false, true, 21000, false},
      {"status 200, 30001", 200, 30001, false, true, 30001, false},
      // Last: the model stays blocked.
      {"status 200, 22002, automatic login", 200, 22002, false, false, 22002, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model_->setViewControllerIsFirstResponse(c.focus);
    ASSERT_NO_FATAL_FAILURE(LoginToAps(c.initiative));
    ApsResult(0, c.http, c.aps);
    Drain();
    EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
    EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 " + std::to_string(c.code)});
    EXPECT_FALSE(model_->hasLoginTimer()) << "the login timer stops";
    EXPECT_EQ(model_->isAutoLoginPasswordWrong(), c.blocked);
    ExpectNothingPosted();
    if (c.blocked) {
      // Further logins do nothing while it is blocked.
      for (bool initiative : {false, true}) {
        model_->login(initiative, false);
        Drain();
        ExpectNothingPosted();
        EXPECT_TRUE(reports_.take().empty());
      }
    }
  }
}

// An APS result after cancelLogin changes nothing; the cancel itself sends
// the platform and APS logouts and stops the login timer.
TEST_F(LoginModelLoginTest, AnApsResultAfterCancelIsIgnored) {
  // Idle: a cancel changes nothing.
  model_->cancelLogin();
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  model_->cancelLogin();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
  EXPECT_EQ(model_->loginState(), LoginModel::kStateCancelled);
  EXPECT_FALSE(model_->hasLoginTimer());
  for (int32_t success : {0, 1}) {
    ApsResult(success, 200, 0);
    Drain();
  }
  RestResult(1406, 100005);
  Drain();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateCancelled);
  EXPECT_TRUE(reports_.take().empty());
  ExpectNothingPosted();
  // A cancel in any other state only logs.
  model_->cancelLogin();
  Drain();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateCancelled);
  ExpectNothingPosted();
}

// After the APS success: with an IM server IPv4 value of 0 and a platform
// IPv6 text the IM login still goes; with both empty the view gets
// (NO, 20000), the timer stops and the NMS address is still sent.
TEST_F(LoginModelLoginTest, TheImLoginNeedsAnImAddressOrThePlatformsIpv6) {
  const struct {
    const char* what;
    uint32_t xmppIp;
    std::string platformIpv6;
    bool imSent;
  } cases[] = {
      {"IM IPv4 0, platform IPv6", 0, "2001:db8::1", true},
      {"IM IPv4 set", 0x0300000A, "", true},
      {"neither", 0, "", false},
  };
  // No upgrade server (IPv4 0): the setting stays as it was.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue("10.9.9.9::80"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreApsValues(c.xmppIp, c.platformIpv6);
    ASSERT_NO_FATAL_FAILURE(LoginToAps());
    ApsResult(1, 200, 0);
    Drain();
    const std::vector<std::string> names = PostedNames();
    const bool im = std::find(names.begin(), names.end(), ev::Ev_MT_BLL_ImLogin_Req) != names.end();
    EXPECT_EQ(im, c.imSent);
    EXPECT_NE(std::find(names.begin(), names.end(), ev::Ev_MT_BLL_SetNMSCfg_Cmd), names.end())
        << "the NMS address goes in every case";
    if (c.imSent) {
      EXPECT_TRUE(reports_.take().empty());
      EXPECT_TRUE(model_->hasLoginTimer());
    } else {
      EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 20000"});
      EXPECT_FALSE(model_->hasLoginTimer());
    }
    EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
    const auto sus = orb::ConfigFileController::getSystemSettingPathValueWithKey("SUSServerAddress");
    EXPECT_EQ(sus ? sus->stringValue() : "", "10.9.9.9::80");
    ClearPosted();
    OnQueue([](LoginModel& m) { m.stopLoginTimer(); });
  }
}

// The platform login's failures: 100004-100006 end the login at once;
// any other code leaves the view in the running login until the time-out
// reports 21000.
TEST_F(LoginModelLoginTest, PlatformLoginFailuresEndTheLoginOrWaitForTheTimeout) {
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  RestResult(1406, 100005);
  Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 100005"});
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
  EXPECT_FALSE(model_->hasLoginTimer());
  Advance(61'000);
  EXPECT_TRUE(reports_.take().empty()) << "no time-out after the end";

  ClearPosted();
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  RestResult(1406, 100007);
  Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"state 1"});
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
  Advance(59'000);
  EXPECT_TRUE(reports_.take().empty());
  Advance(1'000);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 21000"});
  EXPECT_FALSE(model_->hasLoginTimer());
}

// The registration result: 100 ends the login with (YES, 0); a failure is
// retried after 6 s unless its reason is 1, 72 or 90.
TEST_F(LoginModelLoginTest, RegistrationFailuresAreRetriedBySixSecondsExceptSomeReasons) {
  const struct {
    int32_t reason;
    bool retried;
  } cases[] = {{72, false}, {1, false}, {90, false}, {73, true}, {3, true}};
  StoreApsValues(0x0300000A, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    ASSERT_NO_FATAL_FAILURE(LoginToAps());
    Registration(5, c.reason);
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
    ClearPosted();
    EXPECT_TRUE(reports_.take().empty());
    EXPECT_EQ(model_->hasRegisterRetry(), c.retried);
    Advance(5'999);
    ExpectNothingPosted();
    Advance(1);
    const std::vector<std::string> names = PostedNames();
    const bool rtc = std::find(names.begin(), names.end(), ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd) != names.end();
    EXPECT_EQ(rtc, c.retried);
    ClearPosted();
    OnQueue([](LoginModel& m) { m.stopLoginTimer(); });
  }
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  Registration(5, 100);
  Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 1 0"});
  EXPECT_FALSE(model_->hasLoginTimer());
  EXPECT_FALSE(model_->hasRegisterRetry());
  EXPECT_TRUE(orb::OrbModel::getRegisterMeetingServerSuccess());
}

// The retry of a failed registration belongs to its login: a new login
// drops it, and so does a logout.
TEST_F(LoginModelLoginTest, ARegistrationRetryDoesNotOutliveItsLogin) {
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  Registration(5, 73);
  Drain();
  ASSERT_TRUE(model_->hasRegisterRetry());
  // A new login before the retry is due.
  Advance(3'000);
  ClearPosted();
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  Advance(3'000);
  ExpectNothingPosted();
  Advance(6'000);
  ExpectNothingPosted();

  // A cancel (the login ends) before the retry is due.
  Registration(5, 73);
  Drain();
  ClearPosted();
  ASSERT_TRUE(model_->hasRegisterRetry());
  model_->cancelLogin();
  Drain();
  ClearPosted();
  Advance(6'000);
  ExpectNothingPosted();
  EXPECT_FALSE(model_->hasRegisterRetry());

  // A logout, by the user or in the background, before the retry is due.
  for (bool initiative : {true, false}) {
    SCOPED_TRACE(initiative);
    ClearPosted();
    model_->loginData()->setPassword(kPassword);  // a logout by the user drops an unsaved one
    ASSERT_NO_FATAL_FAILURE(LoginToAps());
    Registration(5, 73);
    Drain();
    ASSERT_TRUE(model_->hasRegisterRetry());
    model_->logout(initiative, !initiative);
    Drain();
    EXPECT_EQ(model_->hasRegisterRetry(), false);
    ClearPosted();
    reports_.take();
    Advance(6'000);
    ExpectNothingPosted();
    Advance(10'000);
    ClearPosted();
    reports_.take();
  }
}

// The login timer: 60 s after the login it reports 21000 and idles; a
// stop before makes the time-out report nothing.
TEST_F(LoginModelLoginTest, TheLoginTimerReportsAfterSixtySecondsUnlessStopped) {
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  Advance(59'999);
  EXPECT_TRUE(reports_.take().empty());
  Advance(1);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 21000"});
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);

  ClearPosted();
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  OnQueue([](LoginModel& m) {
    m.stopLoginTimer();
    m.loginTimeout();
  });
  Advance(61'000);
  EXPECT_TRUE(reports_.take().empty());
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
}

// Records the model cannot read (missing, short) and notifications with
// other keys are logged and change nothing.
TEST_F(LoginModelLoginTest, ShortOrMissingRecordsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  struct Short {
    int32_t bIsSucess;
  } shortCode{0};
  PostRecord("1379", "TMtApsLoginErrcode_Api", shortCode);
  PostRecord("1379", "SomethingElse", shortCode);
  mtc::platform::NotificationCenter::defaultCenter().post("1379");
  PostRecord("1406", "TRestErrorInfo_Api", shortCode);
  PostRecord("2115", "EmConfProtocol_Api", int32_t{5});
  TServerAddr_Api one{};
  PostRecord("1698", "TServerAddrs_Api", one);
  Drain();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
  EXPECT_TRUE(reports_.take().empty());
  EXPECT_TRUE(model_->hasLoginTimer());
  ExpectNothingPosted();
}

// The APS result and cancelLogin from two threads at once (the adapter's
// pool and the view): the model's queue orders them, so the outcome is one
// of the two orders, whole; the callbacks run on the model's queue. The
// cancel comes a little later each round, so that both orders and the
// overlaps between them occur (ThreadSanitizer watches the fields).
TEST_F(LoginModelLoginTest, AnApsResultRacingCancelLoginEndsInOneOrder) {
  Drain();
  // Counts the 1379 notifications once the model's observer (registered
  // before) has taken them.
  std::atomic<int> delivered{0};
  int token = 0;
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      &token, "1379", [&delivered](const mtc::platform::Notification&) { delivered.fetch_add(1); });
  std::atomic<int> offQueue{0};
  LoginModel* raw = model_.get();
  model_->loginResultBlock = [this, raw, &offQueue](bool ok, int32_t code) {
    if (!raw->isOnModelQueue()) offQueue.fetch_add(1);
    reports_.add("result " + std::to_string(ok) + " " + std::to_string(code));
  };
  mtc::platform::DispatchQueue::setManual(false);
  constexpr int kRounds = 60;
  int cancelFirst = 0;
  int resultFirst = 0;
  for (int round = 0; round < kRounds; ++round) {
    model_->login(true, true);
    ASSERT_TRUE(model_->waitIdle());
    bus_.RunUntilIdle();
    ClearPosted();
    reports_.take();
    ASSERT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
    std::atomic<bool> go{false};
    std::thread adapter([&] {
      while (!go.load()) {
      }
      ApsResult(0, 200, 0);
    });
    std::thread view([&] {
      while (!go.load()) {
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 10);
      while (std::chrono::steady_clock::now() < until) {
      }
      model_->cancelLogin();
    });
    go.store(true);
    adapter.join();
    view.join();
    // The adapter posts from the pool: wait until the model has the
    // notification, then until its queue is idle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered.load() < round + 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(delivered.load(), round + 1);
    ASSERT_TRUE(model_->waitIdle());
    const std::vector<std::string> got = reports_.take();
    if (model_->loginState() == LoginModel::kStateCancelled) {
      EXPECT_TRUE(got.empty());
      ++cancelFirst;
    } else {
      EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
      EXPECT_EQ(got, std::vector<std::string>{"result 0 21000"});
      EXPECT_FALSE(model_->hasLoginTimer());
      ++resultFirst;
    }
    bus_.RunUntilIdle();
  }
  EXPECT_EQ(cancelFirst + resultFirst, kRounds);
  EXPECT_EQ(offQueue.load(), 0) << "every callback on the model's queue";
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(&token);
}

// The road after the APS success as far as the model drives it: the
// token at the platform's address, the platform login with the user's
// password, the account query, the account information (for this account
// only), the registration result.
TEST_F(LoginModelLoginTest, TheLoginGoesFromTheApsSuccessToTheRegistration) {
  StoreApsValues(0x0300000A, "");
  mt::TMtSUSAddr sus;
  sus.set_ip(kSusIp);
  sus.set_port(8080);
  store_.Store("emMt_Cfg_SUS", sus);
  std::vector<std::pair<std::string, int32_t>> saved;
  model_->saveContactHook = [&saved](const orb::ContactData& c, int32_t type) {
    saved.emplace_back(c.name.value_or("") + "/" + c.e164.value_or("") + "/" + c.department.value_or(""), type);
  };
  CountNotes({"RestPlatformApiLoginSuccess", "GetLoginUserContactDataSuccess", "RegisterMeetingServerResult"});
  ASSERT_NO_FATAL_FAILURE(LoginToAps(false));
  ApsResult(1, 200, 0);
  Drain();
  EXPECT_EQ(orb::OrbModel::getPlatformVersion(), "5.2.0");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", "value: \"10.0.0.8\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd,
                           {{"mt.TMtTerminalName", "e164: \"0512110001\" alias: \"Alice\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, {{"mt.TMtRtcSvrAddr", "is_enable: true number: \"0512110001\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImLogin_Req,
                           {{"mt.TImUserLogin", "ip: 50331658 port: 5222 no: \"alice@orb.example\" userpwd: \"xmpp-Secret-23\" "
                                                "pwdlen: 14 fileshareenable: true audiocapability: true "
                                                "videocapability: true binstant: true resource: \"lk\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetNMSCfg_Cmd,
                           {{"mt.TMtNMSAddr", "ip: 100663306 domain: \"nms.example\" port: 8081"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd,
                           {{"mt.TServerTypes", "svr_type: emXNU svr_type: emSUS svr_type: emNMS svr_type: emWebRtc "
                                                "svr_type: emNiPlatform"}}));
  ExpectNothingPosted();
  const auto susText = orb::ConfigFileController::getSystemSettingPathValueWithKey("SUSServerAddress");
  ASSERT_TRUE(susText.has_value());
  EXPECT_EQ(susText->stringValue(), "10.0.0.5::8080");

  // The token: the platform login with the user's name and password.
  TRestErrorInfo_Api ok{};
  ok.dwErrorid = 1000;
  PostRecord("4072", "TRestErrorInfo_Api", ok);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogin_Req,
                           {{"mt.TMTWeiboLogin", "username: \"alice\" password: \"alice-Secret-17\""}}));
  // The platform login: the account query with the user's name.
  RestResult(1406, 1000);
  Drain();
  EXPECT_TRUE(orb::OrbModel::getLoginPlatformApiSuccess());
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_RestGetAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "username: \"alice\""}}));
  ExpectNothingPosted();

  // The account information of another account is ignored.
  auto account = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  std::strcpy(account->achNiid, "niid-bob");
  std::strcpy(account->achEntname, "Bob");
  PostRecord("6091", "TMTWbParse_Quor_EntUser_Api", *account);
  Drain();
  EXPECT_TRUE(reports_.take().empty());
  EXPECT_TRUE(model_->hasLoginTimer());
  // This account's: the contact, the terminal name, the login timer stops
  // (a login the user did not start).
  std::strcpy(account->achNiid, "niid-alice");
  std::strcpy(account->achJid, "alice@orb.example");
  std::strcpy(account->achE164, "0512110001");
  std::strcpy(account->achEntname, "Alice Liddell");
  account->tWbparsequordepts.dwDeptnum = 1;
  std::strcpy(account->tWbparsequordepts.atQuordept[0].achDepartmentname, "R&D");
  PostRecord("6091", "TMTWbParse_Quor_EntUser_Api", *account);
  Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"userinfo 1"});
  EXPECT_FALSE(model_->hasLoginTimer());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd,
                           {{"mt.TMtTerminalName", "e164: \"0512110001\" alias: \"Alice Liddell\""}}));
  ExpectNothingPosted();
  EXPECT_EQ(saved, (std::vector<std::pair<std::string, int32_t>>{{"Alice Liddell/0512110001/R&D", 4}}));
  const auto contact = orb::OrbModel::getLoginUserContactData();
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->sort, std::optional<std::string>("Alice Liddell"));

  // The registration (RTC): the protocol twice, the answer mode, (YES, 0).
  Registration(5, 100);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetAPIVersion_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd));
  ExpectNothingPosted();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 1 0"});
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
  EXPECT_EQ(TakeNamed(), (std::vector<std::string>{"RestPlatformApiLoginSuccess", "GetLoginUserContactDataSuccess",
                                                   "RegisterMeetingServerResult"}));
}

// A user allowed the data conference: after the APS success the model logs
// out of the data-conference server and in again (at the configured server)
// through the adapter, after the IM login. The user's logout logs out of it.
TEST_F(LoginModelLoginTest, TheDataConferenceStepGoesThroughTheAdapter) {
  StoreApsValues(0x0300000A, "");
  mt::TMTUserPrevilege previlege;
  previlege.set_enabledcs(true);
  store_.Store("emMt_Rt_UserPrevilege", previlege);
  mt::TMtDCSSvrAddr dcs;
  dcs.set_ip(0x0900000A);
  dcs.set_port(5000);
  store_.Store("emMt_Cfg_DCS", dcs);
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  print_.Clear();
  ApsResult(1, 200, 0);
  Drain();
  EXPECT_TRUE(orb::OrbModel::getUserDCSEnable());
  EXPECT_TRUE(SkipTo(ev::Ev_MT_BLL_ImLogin_Req)) << "the login goes on";
  EXPECT_TRUE(SkipTo(ev::Ev_MT_BLL_DCS_Logout_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_Logout_Req, {}, 0));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_LoginSrv_Req, {{"mt.TDCSRegInfo", "ip: '10.0.0.9' port: 5000"}}, 1));
  ClearPosted();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
  // The user's logout leaves the data-conference server too.
  print_.Clear();
  model_->logout(true, false);
  Drain();
  const std::vector<std::string> names = PostedNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_DCS_Logout_Req)), 1);
  EXPECT_TRUE(SkipTo(ev::Ev_MT_BLL_ImLogOut_Cmd)) << "the logout goes on";
  ClearPosted();
  reports_.take();
}

// The secrets of the login (the user's password, the XMPP password) reach
// the bus messages that need them and nothing else: not the stack log, not
// the console lines, not a file under HOME.
TEST_F(LoginModelLoginTest, NoSecretReachesTheLogOrAFile) {
  mtlogtest::DebugLogCapture log(Home() + "/login_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { bus_.RunUntilIdle(); });
  StoreApsValues(0x0300000A, "");
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  ApsResult(1, 200, 0);
  Drain();
  TRestErrorInfo_Api ok{};
  ok.dwErrorid = 1000;
  PostRecord("4072", "TRestErrorInfo_Api", ok);
  RestResult(1406, 1000);
  Registration(5, 100);
  Drain();
  ClearPosted();
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("loginAps"), std::string::npos) << "the model's lines were captured";
  for (const char* secret : {kPassword, "xmpp-Secret-23"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home())) {
      if (!entry.is_regular_file() || entry.path().filename() == "login_log.txt") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(log.Errors(), "");
}

// The changed server addresses: a list that starts with the APS restarts
// the login and ignores the rest; entries 1 and 3 send the IM login and
// the NMS address.
TEST_F(LoginModelLoginTest, ChangedServerAddressesLogInAgainWhereTheyMust) {
  StoreApsValues(0x0300000A, "");
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  auto addrs = std::make_unique<TServerAddrs_Api>();
  addrs->dwServerAddrNum = 2;
  addrs->atServerAddr[0].emType = 1;
  addrs->atServerAddr[1].emType = 3;
  addrs->atServerAddr[1].dwIpv4 = 0x0700000A;
  std::strcpy(addrs->atServerAddr[1].achDomain, "nms2.example");
  addrs->atServerAddr[1].dwPort = 9000;
  CMtEntityCtrl::ApiMsgCallBack(1698, addrs.get(), nullptr, sizeof *addrs, 0, 1);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImLogin_Req, {{"mt.TImUserLogin", "ip: 50331658 resource: \"np\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetNMSCfg_Cmd,
                           {{"mt.TMtNMSAddr", "ip: 117440522 domain: \"nms2.example\" port: 9000"}}));
  ExpectNothingPosted();

  addrs->atServerAddr[0].emType = 0;
  addrs->atServerAddr[1].emType = 3;
  CMtEntityCtrl::ApiMsgCallBack(1698, addrs.get(), nullptr, sizeof *addrs, 0, 1);
  Drain();
  // The new login (after the logout's messages, if any).
  ASSERT_TRUE(SkipTo(ev::Ev_MT_BLL_NetInfo_Ntf));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd));
  ExpectNothingPosted();

  addrs->dwServerAddrNum = 0;
  CMtEntityCtrl::ApiMsgCallBack(1698, addrs.get(), nullptr, sizeof *addrs, 0, 1);
  Drain();
  ExpectNothingPosted();
}

// The API level decides the automatic meeting type; a failed answer
// changes nothing.
TEST_F(LoginModelLoginTest, TheApiLevelTurnsTheAutomaticMeetingTypeOnOrOff) {
  const struct {
    uint32_t errorId, level;
    bool before, after;
  } cases[] = {{1000, 1, true, false}, {1000, 2, false, true}, {1000, 3, false, true}, {1001, 3, false, false}};
  for (const auto& c : cases) {
    orb::OrbModel::setCreateMeetingSupportAutoType(c.before);
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = c.errorId;
    TMTAPIVersionInfo_Api version{};
    version.dwApiLevel = c.level;
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set("TRestErrorInfo_Api", mtc::platform::Box::of(rest, ""));
    info->set("TMTAPIVersionInfo_Api", mtc::platform::Box::of(version, ""));
    mtc::platform::NotificationCenter::defaultCenter().post("4154", info);
    Drain();
    EXPECT_EQ(orb::OrbModel::getCreateMeetingSupportAutoType(), c.after) << c.level;
  }
}

// The IM login's answer: the handle kept; on success the ready request,
// the private temporary folder, the file folder and the own presence.
TEST_F(LoginModelLoginTest, ASuccessfulImLoginSetsUpTheImSession) {
  StoreApsValues(0x0300000A, "");
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  ApsResult(1, 200, 0);
  Drain();
  ClearPosted();
  TImComm_Api fail{};
  fail.dwErrID = 7;
  fail.dwHandle = 41;
  CMtEntityCtrl::ApiMsgCallBack(5029, &fail, nullptr, sizeof fail, 0, 1);
  Drain();
  EXPECT_EQ(orb::OrbModel::getImHandle(), 41u);
  EXPECT_FALSE(orb::OrbModel::getLoginImSuccess());
  ExpectNothingPosted();
  TImComm_Api ok{};
  ok.dwHandle = 42;
  CMtEntityCtrl::ApiMsgCallBack(5029, &ok, nullptr, sizeof ok, 0, 1);
  Drain();
  EXPECT_EQ(orb::OrbModel::getImHandle(), 42u);
  EXPECT_TRUE(orb::OrbModel::getLoginImSuccess());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetReady_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImIosSetTempPath_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetFileSavePath_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req));
  ExpectNothingPosted();
  struct stat st {};
  ASSERT_EQ(::stat((CacheHome() + "/orb/tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a network: an automatic login reports (state 0) and (NO, 1); a
// login by the user reports the missing network; neither sends anything.
TEST_F(LoginModelLoginTest, WithoutANetworkNothingIsSent) {
  facts_.interfaces = [] { return std::optional<orb::InterfaceList>(orb::InterfaceList{}); };
  model_->setSystemFacts(facts_);
  orb::NetworkStatesUtil::setReachabilityMonitor({});
  model_->autoLogin();
  Drain();
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"state 0", "prepare 0 1"}));
  model_->login(true, true);
  Drain();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"network 0"});
  ExpectNothingPosted();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
  // The stack not started: nothing at all.
  orb::OrbModel::setMtStarted(false);
  model_->autoLogin();
  model_->login(true, true);
  Drain();
  EXPECT_TRUE(reports_.take().empty());
}

// The account's HD right reaches the media hook at every address-server
// success on RTC (1 with the right, else 0); off RTC the hook is not called.
TEST_F(LoginModelLoginTest, TheHdRightReachesTheMediaHookOnRtcOnly) {
  std::vector<int32_t> abilities;
  model_->rtcMediaInitHook = [&abilities](int32_t ability) { abilities.push_back(ability); };
  const struct {
    int32_t protocol;
    bool hd;
    std::vector<int32_t> want;
  } rows[] = {{2, true, {1}}, {2, false, {0}}, {1, true, {}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.protocol) + (r.hd ? " hd" : ""));
    abilities.clear();
    orb::OrbModel::setRegisterProtocol(r.protocol);
    mt::TMTUserPrevilege previlege;
    previlege.set_enablehd(r.hd);
    store_.Store("emMt_Rt_UserPrevilege", previlege);
    StoreApsValues(0x0300000A, "");
    ASSERT_NO_FATAL_FAILURE(LoginToAps());
    ApsResult(1, 200, 0);
    Drain();
    EXPECT_EQ(abilities, r.want);
    ClearPosted();
    (void)reports_.take();
    OnQueue([](LoginModel& m) { m.stopLoginTimer(); });
  }
  model_->rtcMediaInitHook = nullptr;
}

// A self-built platform: the Orb edition logs in, another edition is
// refused ((NO, 21000) for a status other than 200).
TEST_F(LoginModelLoginTest, OnlyTheOrbEditionLogsInToASelfBuiltPlatform) {
  mt::TMTUserPrevilege previlege;
  previlege.set_selfbuilt(true);
  store_.Store("emMt_Rt_UserPrevilege", previlege);
  StoreApsValues(0x0300000A, "");
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  ApsResult(1, 200, 0);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req));
  ClearPosted();
  EXPECT_TRUE(reports_.take().empty());
  OnQueue([](LoginModel& m) { m.stopLoginTimer(); });

  orb::NDVersionUtil::setVersionIsORb(false);
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  ApsResult(1, 500, 0);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
  ExpectNothingPosted();
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 21000"});
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
}

// Another device of the account: online when it is first, offline when its
// state is 6 or more; other accounts' devices do not count.
TEST_F(LoginModelLoginTest, TheAccountsOtherDevicesAreReported) {
  std::vector<std::string> seen;
  model_->selfOnlineStateChangedBlock = [&seen](int32_t type, bool online) {
    seen.push_back(std::to_string(type) + (online ? " on" : " off"));
  };
  const struct {
    int32_t self, first, state, type, before;
  } rows[] = {{1, 1, 3, 3, 1}, {0, 1, 3, 4, 0}, {1, 0, 1, 3, 0}, {1, 0, 3, 3, 0}, {1, 0, 5, 3, 0}};
  for (const auto& r : rows) {
    TImComm_Api head{};
    TDeviceOnlineState_Api device{};
    device.bSelf = r.self;
    device.bFirst = r.first;
    device.emState = r.state;
    device.emDevicetype = r.type;
    device.bLoginbeforeme = r.before;
    CMtEntityCtrl::ApiMsgCallBack(5052, &head, &device, sizeof head, sizeof device, 1);
    Drain();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3 on", "3 off"}));
  EXPECT_FALSE(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe());
}

// The editions' default servers for the login window.
TEST_F(LoginModelLoginTest, TheAutomaticServerFollowsTheCustomerAndTheIndex) {
  orb::AutoServerModel::setNovadeskAutoServers("one", "two", "three");
  EXPECT_EQ(model_->getNovadeskAutoLoginServer(), std::nullopt) << "the Orb edition has none";
  orb::NDVersionUtil::setVersionIsORb(false);
  const struct {
    int32_t customer;
    uint64_t index, stored;
    const char* server;
  } cases[] = {{0, 0, 0, "one"}, {1, 0, 0, "two"}, {0, 1, 1, "three"}, {2, 0, 0, "three"}, {0, 5, 1, "three"},
               {1, 4, 0, "two"}};
  for (const auto& c : cases) {
    orb::NDVersionUtil::setNovadeskCustomer(c.customer);
    model_->setSelectednovadeskAutoServerIndex(c.index);
    EXPECT_EQ(model_->getNovadeskAutoLoginServer(), std::optional<std::string>(c.server)) << c.customer << c.index;
    EXPECT_EQ(model_->selectednovadeskAutoServerIndex(), c.stored);
  }
}

// The portraits are fetched asynchronously; the contact is handed on once
// both answers are in (a failed fetch leaves that portrait empty).
TEST_F(LoginModelLoginTest, TheLoginContactIsHandedOnAfterItsPortraits) {
  StoreApsValues(0x0300000A, "");
  std::vector<std::pair<std::string, orb::LoginModel::PortraitDone>> asked;
  model_->portraitFetcher = [&asked](const std::string& url, orb::LoginModel::PortraitDone done) {
    asked.emplace_back(url, std::move(done));
  };
  std::vector<orb::ContactData> saved;
  model_->saveContactHook = [&saved](const orb::ContactData& c, int32_t) { saved.push_back(c); };
  auto account = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  std::strcpy(account->achNiid, "niid-alice");
  std::strcpy(account->achEntname, "Alice");
  std::strcpy(account->achPortrait64, "https://pic.example/64.png");
  std::strcpy(account->achPortrait128, "https://pic.example/128.png");
  PostRecord("6091", "TMTWbParse_Quor_EntUser_Api", *account);
  Drain();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, "https://pic.example/64.png");
  EXPECT_EQ(asked[1].first, "https://pic.example/128.png");
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(reports_.take().empty());
  // The answers come from another thread, the second one first.
  std::thread fetcher([&asked] {
    asked[1].second(std::nullopt);
    asked[0].second(std::vector<uint8_t>{0x89, 'P', 'N', 'G'});
  });
  fetcher.join();
  Drain();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].portrait64, std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(saved[0].portrait128, std::nullopt);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"userinfo 1"});
  ClearPosted();
}

// Without a fetcher of its own the model fetches over HTTP(S) only: a
// portrait URL of another scheme gives no bytes, and the contact still goes.
TEST_F(LoginModelLoginTest, PortraitUrlsOfOtherSchemesAreNotFetched) {
  StoreApsValues(0x0300000A, "");
  std::vector<orb::ContactData> saved;
  model_->saveContactHook = [&saved](const orb::ContactData& c, int32_t) { saved.push_back(c); };
  auto account = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  std::strcpy(account->achNiid, "niid-alice");
  std::strcpy(account->achEntname, "Alice");
  std::strcpy(account->achPortrait64, "file:///etc/passwd");
  std::strcpy(account->achPortrait128, "ftp://pic.example/128.png");
  PostRecord("6091", "TMTWbParse_Quor_EntUser_Api", *account);
  Drain();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].portrait64, std::nullopt);
  EXPECT_EQ(saved[0].portrait128, std::nullopt);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"userinfo 1"});
  ClearPosted();
}

// The APS's other answers: 23004 sends the registration settings again
// (with the account's name once it is known); 23003 marks the change, and
// the IM disconnection that follows logs in again from the APS success.
TEST_F(LoginModelLoginTest, TheApsChangeAnswersRegisterAgainOrLogInAgain) {
  StoreApsValues(0x0300000A, "");
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  ApsResult(1, 200, 23004);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd,
                           {{"mt.TMtTerminalName", "e164: \"0512110001\" alias: \"Alice\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, {{"mt.TMtRtcSvrAddr", "is_enable: true number: \"0512110001\""}}));
  ExpectNothingPosted();
  // The account's name once the account information is there.
  auto account = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  std::strcpy(account->achNiid, "niid-alice");
  std::strcpy(account->achE164, "0512110009");
  std::strcpy(account->achEntname, "Alice Liddell");
  orb::OrbModel::setLoginUserInfo(*account);
  ApsResult(1, 200, 23004);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd,
                           {{"mt.TMtTerminalName", "e164: \"0512110009\" alias: \"Alice Liddell\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, {{"mt.TMtRtcSvrAddr", "number: \"0512110001\""}}));
  ExpectNothingPosted();
  EXPECT_TRUE(reports_.take().empty());
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);

  ApsResult(1, 200, 23003);
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(model_->apsLoginChanged());
  // An IM disconnection without the change does nothing; with it, the
  // logout ends and the steps after the APS success run again.
  TImComm_Api head{};
  CMtEntityCtrl::ApiMsgCallBack(5097, &head, nullptr, sizeof head, 0, 1);
  Drain();
  EXPECT_FALSE(model_->apsLoginChanged());
  EXPECT_EQ(model_->loginState(), LoginModel::kStateLoggingIn);
  const std::vector<std::string> got = reports_.take();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "state 1");
  EXPECT_TRUE(SkipTo(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req));
  const std::vector<std::string> names = PostedNames();
  EXPECT_NE(std::find(names.begin(), names.end(), ev::Ev_MT_BLL_ImLogin_Req), names.end());
  ClearPosted();
  CMtEntityCtrl::ApiMsgCallBack(5097, &head, nullptr, sizeof head, 0, 1);
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(reports_.take().empty());
}

// A failed token: the login goes idle without a report, and the time-out
// tells the view (21000).
TEST_F(LoginModelLoginTest, AFailedTokenIsReportedByTheTimeout) {
  ASSERT_NO_FATAL_FAILURE(LoginToAps());
  TRestErrorInfo_Api fail{};
  fail.dwErrorid = 1001;
  PostRecord("4072", "TRestErrorInfo_Api", fail);
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(model_->loginState(), LoginModel::kStateIdle);
  EXPECT_TRUE(reports_.take().empty());
  Advance(60'000);
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 0 21000"});
}

}  // namespace loginmodel_test
