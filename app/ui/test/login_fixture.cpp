// The login page's test fixture (see login_fixture.h).
#include "login_fixture.h"

#include <QCheckBox>
#include <QPushButton>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "login/hotkeyregistrar.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "loginmodel_fixture.h"
#include "master/masterwindowcontroller.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/versionutil.h"
#include "zurtest/temp_dir.h"

namespace orbuitest {

// 10.0.0.9 as an IPv4 value (first octet in the lowest byte).
constexpr uint32_t kLoginFixtureApsIp = 0x0900000A;

// The stack's data store of the session's local share.
struct LoginTest::Store : orbtest::LoginDataStore {};

// An ASSERT that fails here returns at once and leaves the later members null, so TearDown has to
// cope with a half-made fixture. The store starts before the harness and is stopped after it.
void LoginTest::SetUp() {
  store_ = std::make_unique<Store>();
  ASSERT_NO_FATAL_FAILURE(store_->Start("login_view_store"));
  ASSERT_NO_FATAL_FAILURE(GuiTest::SetUp());
  env_ = std::make_unique<zurtest::ScopedEnv>();
  // The address names a socket under the test's own home, which keeps D-Bus clients off the
  // desktop's real session bus.
  env_->Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Home() + "/no-session-bus");
  orb::OrbModel::setMtStarted(true);
  orb::OrbModel::setMtAppVersion("7.0.1");
  orb::NDVersionUtil::setGeneralEditionDefaults("QuorvanOrb通用版");
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(std::string(kServer)));
  // The page asks the reachability monitor; the model its facts.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  // Filled before MakePage, which hands these facts to each new page's model.
  facts_ = orbtest::LoginFacts(Home(), kServer, kLoginFixtureApsIp);
  // The hot keys and the main-window flag are static state shared by all tests in the process, so
  // they are reset both here and in TearDown.
  orbui::NDHotKeyEquivalentUtil::resetForTesting();
  orbui::OrbViewController::setIsOnMasterView(false);
  MakePage();
}

// A test may call this again after changing settings; page_ and window_ then point at the new
// instances, and pointers taken earlier should not be used any more.
void LoginTest::MakePage() {
  page_ = orbui::OrbViewController::newInstance<orbui::LoginViewController>();
  // The model gets its facts before the window shows and the event loop runs, so no queued
  // start-up work sees it without them.
  page_->loginModel()->setSystemFacts(facts_);
  window_ = orbui::OrbMacWindowController::newInstance<orbui::LoginWindowController>();
  window_->showWindow();
  drain();
  // The first focus comes 0.1 s after the page is made.
  advance(orbui::LoginViewController::kFirstFocusMs);
  // Drops what start-up posted, so a test's first expectation sees only messages it caused itself.
  ClearPosted();
}

void LoginTest::TearDown() {
  if (window_) window_->hide();
  // A test that ended on the main window leaves it hidden, as at the start.
  if (auto* master = orbui::OrbMacWindowController::registeredInstance<orbui::MasterWindowController>()) {
    master->hide();
  }
  // The raw pointers are cleared right after the release, and the drain runs what is still queued
  // while the harness is up.
  orbui::OrbMacWindowController::releaseInstance<orbui::LoginWindowController>();
  orbui::OrbViewController::releaseInstance<orbui::LoginViewController>();
  page_ = nullptr;
  window_ = nullptr;
  drain();
  // Runs while a derived test's members still exist, so an X display held as a member outlives the
  // registrar's use of it.
  orbui::NDHotKeyEquivalentUtil::resetForTesting();
  orbui::OrbViewController::setIsOnMasterView(false);
  GuiTest::TearDown();
  orb::NetworkStatesUtil::setReachabilityMonitor({});
  orb::NDVersionUtil::resetForTesting();
  env_.reset();
  if (store_) store_->Stop();
}

// The page owns the model's lifetime here: the reference is good only while page_ is set and not
// replaced.
orb::LoginModel& LoginTest::model() const { return *page_->loginModel(); }

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test too.
void LoginTest::FillAndLogIn(const QString& user, const QString& password) {
  ASSERT_TRUE(typeInto("usernameTextField", user));
  ASSERT_TRUE(typeInto("passwordTextField", password));
  ASSERT_TRUE(page_->loginButton->isEnabled());
  ASSERT_TRUE(click("loginButton"));
}

void LoginTest::ExpectApsLogin(const std::string& user) {
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd));
  // For user alice the parameter must hold username: "alice", quotes included.
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd, {{"mt.TMtApsLoginParam", "username: \"" + user + "\""}}));
  ASSERT_EQ(model().loginState(), orb::LoginModel::kStateLoggingIn);
}

void LoginTest::ApsResult(int32_t success, uint32_t http, uint32_t aps) { orbtest::ApsResult(success, http, aps); }

void LoginTest::RestResult(uint32_t event, uint32_t errorId) { orbtest::RestResult(event, errorId); }

void LoginTest::Registration(int32_t protocol, int32_t reason) { orbtest::Registration(protocol, reason); }

void LoginTest::LogInToMaster(const QString& user, const QString& password) {
  // A page that has logged in before may still show the account; matching text is kept, and other
  // text is cleared first because typing would add to it.
  if (page_->usernameTextField->text() != user) {
    page_->usernameTextField->clear();
    ASSERT_TRUE(typeInto("usernameTextField", user));
  }
  if (page_->passwordTextField->text() != password) {
    page_->passwordTextField->clear();
    ASSERT_TRUE(typeInto("passwordTextField", password));
  }
  ASSERT_TRUE(click("loginButton"));
  ASSERT_NO_FATAL_FAILURE(ExpectApsLogin(user.toStdString()));
  // The registration's result alone brings up the main window; no APS result is delivered on this
  // path.
  Registration(5, 100);
  drain();
  ClearPosted();
  ASSERT_TRUE(orbui::OrbViewController::getIsOnMasterView());
}

void LoginTest::LogOut() {
  // The page itself stays, so the same test can call LogInToMaster again.
  page_->logout(true, false);
  drain();
  ClearPosted();
  ASSERT_FALSE(orbui::OrbViewController::getIsOnMasterView());
}

}  // namespace orbuitest
