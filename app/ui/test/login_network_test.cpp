// The network's loss and return as the reachability monitor reports them,
// through the real login model and pages: the lost network's banner, the
// background logout and the automatic login when it comes back; during a
// meeting, no logout and no new login.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "login/loginviewcontroller.h"
#include "login_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "shell/reachabilitymonitor.h"

namespace login_network_test {

using orbui::ReachabilityMonitor;

class LoginNetworkTest : public orbuitest::LoginTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbuitest::LoginTest::SetUp());
    ReachabilityMonitor::Options options;
    options.watchKernel = false;
    options.probe = [] { return ReachabilityMonitor::Reading{orb::Reachability::kReachableViaWiFi, "10.0.0.2"}; };
    monitor_ = std::make_unique<ReachabilityMonitor>(options);
    ASSERT_TRUE(monitor_->start());
    auto& center = mtc::platform::NotificationCenter::defaultCenter();
    for (const char* name : {"NetDisconnectToHangupMeeting", "ImDisconnect", "ImLogout"}) {
      center.addObserver(this, name, [this, name](const mtc::platform::Notification&) {
        std::lock_guard<std::mutex> hold(notesLock_);
        notes_.push_back(name);
      });
    }
  }
  void TearDown() override {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    orb::OrbModel::setIsInMeeting(false);
    monitor_.reset();
    orbuitest::LoginTest::TearDown();
  }

  std::vector<std::string> TakeNotes() {
    std::lock_guard<std::mutex> hold(notesLock_);
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
  }
  static bool Has(const std::vector<std::string>& sent, const char* name) {
    return std::find(sent.begin(), sent.end(), std::string(name)) != sent.end();
  }
  // The meeting list's banner of a lost server (the login-failure line
  // hidden in it).
  static bool BannerShown() {
    auto* list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
    return !list->disconnectServerView->isHidden() && list->loginFailView->isHidden() &&
           list->connectingView->isHidden();
  }
  void ExpectBackgroundLogout(const std::vector<std::string>& sent) {
    for (const char* name : {ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, ev::Ev_MT_BLL_ImLogOut_Cmd,
                             ev::Ev_MT_BLL_AgentLogOut_Cmd, ev::Ev_MT_BLL_LogoutApsSvr_Cmd}) {
      EXPECT_TRUE(Has(sent, name)) << name;
    }
    EXPECT_FALSE(Has(sent, ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd)) << "a network change keeps the RTC registration";
  }

  std::unique_ptr<ReachabilityMonitor> monitor_;
  std::mutex notesLock_;
  std::vector<std::string> notes_;
};

// Logged in, the network goes: the banner, the background logout (no
// network: it ends at once, as a disconnection, and the main window
// stays). It comes back: one second later the login runs again by itself,
// and its success takes the banner away. Then the local address changes
// under the working login: a background logout and, two seconds later, the
// login again.
TEST_F(LoginNetworkTest, ALostNetworkLogsOutAndItsReturnLogsIn) {
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  TakeNotes();

  monitor_->inject(orb::Reachability::kNotReachable, "error");
  drain();
  EXPECT_FALSE(orb::NetworkStatesUtil::isEnableNetwork());
  EXPECT_TRUE(BannerShown());
  ExpectBackgroundLogout(PostedNames());
  ClearPosted();
  EXPECT_EQ(model().loginState(), orb::LoginModel::kStateIdle);
  EXPECT_EQ(TakeNotes(), std::vector<std::string>{"ImDisconnect"});
  EXPECT_TRUE(orbui::OrbViewController::getIsOnMasterView());

  monitor_->inject(orb::Reachability::kReachableViaWiFi, "10.0.0.2");
  drain();
  ExpectNothingPosted();
  advance(1000);
  ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
  Registration(5, 100);
  drain();
  ClearPosted();
  EXPECT_FALSE(BannerShown());

  // Another address: the network changed under the login.
  monitor_->inject(orb::Reachability::kReachableViaWiFi, "10.0.0.3");
  drain();
  ExpectBackgroundLogout(PostedNames());
  ClearPosted();
  EXPECT_EQ(model().loginState(), orb::LoginModel::kStateLoggingOut) << "a background logout with the network there";
  advance(1999);
  ExpectNothingPosted();
  advance(1);
  ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
  ClearPosted();
}

// In a meeting the loss shows the banner but logs nothing out and ends no
// meeting; the return takes the banner away and logs in no second time.
TEST_F(LoginNetworkTest, ALossDuringAMeetingKeepsTheLoginAndTheMeeting) {
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  TakeNotes();
  orb::OrbModel::setIsInMeeting(true);

  monitor_->inject(orb::Reachability::kNotReachable, "error");
  drain();
  EXPECT_TRUE(BannerShown());
  std::vector<std::string> sent = PostedNames();
  ClearPosted();
  EXPECT_FALSE(Has(sent, ev::Ev_MT_BLL_ImLogOut_Cmd));
  EXPECT_FALSE(Has(sent, ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd));
  EXPECT_TRUE(TakeNotes().empty()) << "no hang-up, no disconnection";
  EXPECT_EQ(model().loginState(), orb::LoginModel::kStateLoggingIn);

  monitor_->inject(orb::Reachability::kReachableViaWiFi, "10.0.0.2");
  drain();
  advance(2000);
  EXPECT_FALSE(BannerShown());
  sent = PostedNames();
  ClearPosted();
  EXPECT_FALSE(Has(sent, ev::Ev_MT_BLL_LoginApsSvr_Cmd));
  EXPECT_FALSE(Has(sent, ev::Ev_MT_BLL_ImLogOut_Cmd));
}

// The same answer twice, or a burst that ends where it began, posts nothing.
TEST_F(LoginNetworkTest, AnUnchangedAnswerPostsNothing) {
  int posted = 0;
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  center.addObserver(&posted, ReachabilityMonitor::kChangedNotification,
                     [&posted](const mtc::platform::Notification&) { ++posted; });
  monitor_->networkChanged();
  monitor_->inject(orb::Reachability::kReachableViaWiFi, "10.0.0.2");
  EXPECT_EQ(posted, 0);
  monitor_->inject(orb::Reachability::kNotReachable, "error");
  monitor_->inject(orb::Reachability::kNotReachable, "error");
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(monitor_->statusValue(), 0);
  center.removeObserver(&posted);
  drain();
  ClearPosted();
}

}  // namespace login_network_test
