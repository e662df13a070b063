// The desktop's application core through the whole stack (orb_road.h): the
// application model starts the stack as the desktop does, the login model
// logs in at the fake address server, at the test's prosody and registers
// at the fake RTC server, the user logs out, and the application model
// stops the bridge and the stack. Nothing under HOME or the stack's base
// keeps the login or the XMPP password.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb_road.h"

namespace orb_road {

using mtstacktest::ApiNote;
using mtstacktest::WholeStack;

// The application model's stop: no bridge child, the stack stopped once
// (by the model: StopAll finds nothing to stop); then no file under HOME
// (the stack's base among them) keeps the login or the XMPP password, and
// the component log has no ERROR line.
void StopAndExpectNothingLeft(orbroad::Road& road) {
  EXPECT_EQ(road.Stop(), 0);
  EXPECT_FALSE(orb::OrbModel::getMtStarted());
  EXPECT_TRUE(WholeStack::BridgeChildren().empty()) << "the bridge ended with the model's stop";
  size_t stops = 0;
  for (const mtc::ctrl::StartStep& step : MtEntityPtr()->StartReport()) stops += step.name == "MtStackStop" ? 1 : 0;
  EXPECT_EQ(stops, 1u) << "the model stopped the stack";
  for (const std::string& secret : {std::string(apstest::kFakePassword), std::string(orbroad::kXmppPwd)}) {
    EXPECT_EQ(road.FilesHolding(secret), std::vector<std::string>{}) << "holding " << secret;
  }
  EXPECT_EQ(road.Stack().Base().rfind(road.Home() + "/", 0), 0u) << road.Stack().Base();
  EXPECT_FALSE(road.Stack().ComponentLog().empty()) << "the component log under the model's base";
  EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});
}

// The start (type 3): "MtStarted" and the terminal type's facts in the
// process state, the bridge running as the model's child; the login: the IM
// login's 5029 without error, then (YES, 0) once the registration's 2115
// with reason 100 came, the state staying 1; the user's logout: (NO, YES),
// state 0 and "ImLogout"; the stop ends bridge and stack.
TEST(OrbRoad, StartLoginLogoutAndStopThroughTheModels) {
  orbroad::Road road;
  ASSERT_TRUE(road.Start());
  EXPECT_TRUE(orb::OrbModel::getMtStarted());
  EXPECT_EQ(orb::OrbModel::getMtTerminalTypeName(), "ORB-RTC for MacOS");
  EXPECT_EQ(orb::OrbModel::getMtAppVersion().rfind("V8.0.0.3.4.", 0), 0u) << orb::OrbModel::getMtAppVersion();
  const std::vector<int> bridge = WholeStack::BridgeChildren();
  ASSERT_EQ(bridge.size(), 1u) << "the media bridge as the model's child";
  EXPECT_EQ(bridge.front(), road.Host().bridgePid());

  ASSERT_TRUE(road.LogIn());
  const std::optional<ApiNote> im = road.Stack().AwaitNote("5029");
  ASSERT_TRUE(im.has_value()) << "no IM login result";
  TImComm_Api comm{};
  ASSERT_TRUE(im->Get("TImComm_Api", &comm));
  EXPECT_EQ(comm.dwErrID, 0u);
  {
    std::lock_guard<std::mutex> g(road.Seen().lock);
    // The stack registers after the address server's answer and the model's
    // registration settings ask again: when that second request finds the
    // registration done, the stack reports it once more, and so does the
    // model (every success is (YES, 0)).
    ASSERT_GE(road.Seen().loginResults.size(), 1u);
    ASSERT_LE(road.Seen().loginResults.size(), 2u);
    for (const auto& result : road.Seen().loginResults) {
      EXPECT_EQ(result, (std::pair<bool, int32_t>{true, 0}));
    }
    EXPECT_TRUE(road.Seen().registeredBefore.front()) << "(YES, 0) before the registration's 2115";
  }
  EXPECT_EQ(road.Login().loginState(), orb::LoginModel::kStateLoggingIn);

  ASSERT_TRUE(road.LogOut());
  EXPECT_TRUE(road.Until([&] { return road.Login().loginState() == orb::LoginModel::kStateIdle; }))
      << "state " << road.Login().loginState();
  EXPECT_TRUE(road.Until([&] {
    std::lock_guard<std::mutex> g(road.Seen().lock);
    return road.Seen().imLogout > 0;
  })) << "no \"ImLogout\"";
  {
    std::lock_guard<std::mutex> g(road.Seen().lock);
    ASSERT_EQ(road.Seen().logoutResults.size(), 1u);
    EXPECT_EQ(road.Seen().logoutResults.front(), (std::pair<bool, bool>{false, true}));
    EXPECT_EQ(road.Seen().imLogout, 1);
  }

  StopAndExpectNothingLeft(road);
}

}  // namespace orb_road
