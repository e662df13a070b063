// The connection's node: through a SOCKS5 proxy (microsocks, with and
// without user name and password), and limited to the connection's own
// applications, so that the server reaches nothing else in the terminal.

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "connectsus/sus_protocol.h"
#include "mtabstractinstance/mtapps.h"
#include "sus_fixture.h"
#include "zur/app.h"
#include "zur/message.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zurtest/peer_process.h"

namespace {

using sustest::SusFixture;

class ConnectSusNet : public SusFixture {};

// In the place of "dispatch": counts what reaches it.
std::atomic<uint32_t> g_dispatchGot{0};
class DispatchIns : public CInstance {
 public:
  void InstanceEntry(CMessage*) override { ++g_dispatchGot; }
  void DaemonInstanceEntry(CMessage*, CApp*) override { ++g_dispatchGot; }
};
using DispatchApp = zTemplate<DispatchIns, 1>;

// The stand-in holds the bus's application id for its test only: a later
// test's bus harness starts the real "dispatch" under that id.
class DispatchStandIn {
 public:
  DispatchStandIn() : app_(new DispatchApp) { created_ = app_->CreateApp("dispatch", kMtDispatchApp, 80, 100, 819200) == 0; }
  ~DispatchStandIn() {
    if (!created_) {
      delete app_;
      return;
    }
    (void)ZurPost(ZurMakeIID(kMtDispatchApp, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0,
                  ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
    if (ZurAppWaitEnded(kMtDispatchApp, app_, 10000)) {
      delete app_;  // its task has ended
    } else {
      ADD_FAILURE() << "the stand-in of \"dispatch\" did not end";  // left rather than freed under its task
    }
  }
  DispatchStandIn(const DispatchStandIn&) = delete;
  DispatchStandIn& operator=(const DispatchStandIn&) = delete;
  bool Created() const { return created_; }

 private:
  DispatchApp* app_;
  bool created_ = false;
};

TEST_F(ConnectSusNet, ServerFramesToOtherApplicationsAreDroppedFromTheFirstOn) {
  ASSERT_FALSE(CAppRef(kMtDispatchApp)) << "application " << kMtDispatchApp << " is held by an earlier test";
  DispatchStandIn dispatch;
  ASSERT_TRUE(dispatch.Created());
  g_dispatchGot = 0;
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Sus().Command("post-dispatch"));
  std::optional<sustest::SusLine> posted = Sus().WaitLine("POSTED", "dispatch");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->Field("rc"), "0");
  EXPECT_TRUE(WaitLog("frame to app107 refused, not allowed for this node")) << Log();
  // The node stays, and the connection's own applications are still reached.
  ASSERT_TRUE(GetOptimalVer());
  ASSERT_TRUE(WaitMsg(emSusRecommendVer));
  EXPECT_EQ(g_dispatchGot.load(), 0u);
}

TEST_F(ConnectSusNet, ThroughSocks5Proxy) {
  constexpr char kUser[] = "sususer";
  constexpr char kPassword[] = "Pw-never-logged-7731";
  const struct {
    const char* what;
    bool proxyAuth;      // microsocks asks for user name and password
    bool sendPassword;   // the terminal offers them
    const char* password;
    bool registers;
  } cases[] = {
      {"no authentication", false, false, "", true},
      {"user name and password", true, true, kPassword, true},
      {"wrong password", true, true, "Wrong-secret-0042", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zurtest::PeerProcess proxy;
    std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", "{port}"};
    if (c.proxyAuth) argv.insert(argv.end(), {"-u", kUser, "-P", kPassword});
    ASSERT_TRUE(proxy.StartWhenAccepting(argv));
    TSusConnParam conn = Conn();
    conn.bUseProxy = 1;
    conn.tProxy.dwProxyIp = htonl(INADDR_LOOPBACK);
    conn.tProxy.wProxyPort = proxy.Port();
    conn.tProxy.byAuthNum = 1;
    conn.tProxy.abyAuthMethod[0] = c.sendPassword ? 2 : 0;
    if (c.sendPassword) {
      std::strncpy(conn.tProxy.achUserName, kUser, sizeof conn.tProxy.achUserName - 1);
      std::strncpy(conn.tProxy.achPassword, c.password, sizeof conn.tProxy.achPassword - 1);
    }
    ASSERT_TRUE(Init(conn));
    const std::optional<int32_t> state = WaitState();
    if (c.registers) {
      ASSERT_EQ(state, std::optional<int32_t>(1)) << Log();
      std::optional<sustest::SusLine> reg = Sus().WaitLine("REQ", "reg");
      ASSERT_TRUE(reg);
      EXPECT_EQ(reg->Field("ip"), std::to_string(htonl(INADDR_LOOPBACK)));
      ASSERT_TRUE(CloseSus());
      EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
    } else {
      EXPECT_EQ(state, std::optional<int32_t>(0));
      EXPECT_TRUE(WaitLog("[DaemonProcConnectSUS] ZurConnectTcpNode fail!"));
    }
    const std::string log = Log();
    EXPECT_EQ(log.find(c.password[0] != '\0' ? c.password : kPassword), std::string::npos);
    for (const sustest::SusLine& l : Sus().Lines()) EXPECT_EQ(l.text.find("Pw-"), std::string::npos) << l.text;
  }
}

}  // namespace
