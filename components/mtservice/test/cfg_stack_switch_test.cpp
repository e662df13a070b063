// The stack form and its calling port through conference control's stack
// command: the compare, the proxy and platform-login refusals, the calling
// port (1720, the user's range, the port pool and its fallback to the range)
// and the restart on the platform clock (off, 1000 ms, on), none during a call.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cfg_stack_fixture.h"
#include "chan_rpc_fixture.h"

namespace {

using namespace std::chrono_literals;
using cfgstacktest::StackFixture;

constexpr uint32_t kCfgStackSwitchLow = 1760;
constexpr uint32_t kCfgStackSwitchHigh = 60000;

enum class CfgStackSwitchPort { kNone, k1720 };

TEST(CfgStackSwitch, FormPortAndRestartByCase) {
  struct Case {
    const char* name;
    std::optional<bool> stored;  // the form stored before (none: unset, read as non-standard)
    bool proxy;
    bool login;
    bool ownPorts;  // emMt_Cfg_Port.is_used
    bool inCall;
    bool request;  // standard
    bool switched;
    CfgStackSwitchPort port;
    const char* line;  // null: none looked for
  };
  const Case cases[] = {
      {"standard while standard", true, false, true, false, false, true, false, CfgStackSwitchPort::kNone,
       "[CMtServiceCfgHandler::Set323Stack]tOldStand=1, tbStand=1\n"},
      {"non-standard while non-standard", false, false, true, false, false, false, false, CfgStackSwitchPort::kNone,
       "[CMtServiceCfgHandler::Set323Stack]tOldStand=0, tbStand=0\n"},
      {"unset form taken as non-standard", std::nullopt, false, false, false, false, false, false,
       CfgStackSwitchPort::kNone, "[CMtServiceCfgHandler::Set323Stack]tOldStand=0, tbStand=0\n"},
      {"proxy on: no way back to standard", false, true, true, false, false, true, false, CfgStackSwitchPort::kNone,
       "[CMtServiceCfgHandler::Set323Stack]tPxyCfg.is_enable() == true\n"},
      {"proxy on: no way to non-standard", true, true, true, false, false, false, false, CfgStackSwitchPort::kNone,
       "[CMtServiceCfgHandler::Set323Stack]tPxyCfg.is_enable() == true\n"},
      {"non-standard without platform login", true, false, false, false, false, false, false,
       CfgStackSwitchPort::kNone,
       "[CMtServiceCfgHandler::Set323Stack] tbParam.value() == false  tbStand.value() == false \n"},
      {"standard from non-standard", false, false, false, false, false, true, true, CfgStackSwitchPort::k1720,
       "[CMtServiceCfgHandler::Set323Stack]....B"},
      {"standard from non-standard during a call", false, false, true, false, true, true, true,
       CfgStackSwitchPort::k1720, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    if (c.stored) StackFixture::SetStand(*c.stored);
    StackFixture::SetProxy(c.proxy);
    StackFixture::SetLogin(c.login);
    StackFixture::SetOwnPorts(c.ownPorts);
    StackFixture::SetCall(c.inCall);
    f.SetStack(c.request);

    EXPECT_EQ(StackFixture::Stand(), c.switched ? c.request : c.stored.value_or(false));
    switch (c.port) {
      case CfgStackSwitchPort::kNone:
        EXPECT_FALSE(StackFixture::HasPort());
        break;
      case CfgStackSwitchPort::k1720:
        EXPECT_EQ(StackFixture::Port(), 1720u);
        break;
    }
    if (c.switched && !c.inCall) {
      f.ExpectStack(false);
      f.Bus().AdvanceBy(cfgstacktest::kStackOnWithin);
      f.ExpectStack(true);
    }
    f.Bus().AdvanceBy(3000ms);
    f.ExpectQuiet();
    f.StopLog();
    const std::string log = f.Log();
    EXPECT_NE(log.find("[CMtServiceCfgHandler::Set323Stack]....A"), std::string::npos);
    if (c.line != nullptr) {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("[CMtServiceCfgHandler::Set323Stack]....B") != std::string::npos, c.switched);
    EXPECT_EQ(f.Errors(), "");
  }
}

// Another protocol than H.323 leaves the stack alone.
TEST(CfgStackSwitch, OnlyTheH323CommandSwitches) {
  StackFixture f;
  StackFixture::SetStand(false);
  f.SetStack(true, 2);
  EXPECT_FALSE(StackFixture::Stand());
  EXPECT_FALSE(StackFixture::HasPort());
  f.ExpectQuiet();
  EXPECT_EQ(f.Log().find("[CMtServiceCfgHandler::Set323Stack]"), std::string::npos);
}

// Off at once, on 1000 ms of platform time later and not before (the
// platform's timers fire in slots of 100 ms, never early); a restart
// asked for while waiting posts off again and waits anew: one on at its end.
TEST(CfgStackSwitch, RestartRunsOnThePlatformClock) {
  StackFixture f;
  StackFixture::SetStand(false);
  StackFixture::SetLogin(true);
  f.SetStack(true);
  f.ExpectStack(false);
  f.Bus().AdvanceBy(990ms);
  f.ExpectQuiet();
  f.Bus().AdvanceBy(100ms);
  f.ExpectStack(true);

  // Back to non-standard (the pool's port), and to standard again half-way
  // through the wait.
  chantest::MediaRpc rpc;
  ASSERT_TRUE(rpc.Started());
  f.SetStack(false);
  f.ExpectStack(false);
  const uint64_t second = f.Bus().NowMs();
  f.Bus().AdvanceBy(500ms);
  f.SetStack(true);
  f.ExpectStack(false);
  EXPECT_EQ(StackFixture::Port(), 1720u);
  f.Bus().AdvanceBy(990ms);
  f.ExpectQuiet();  // the first wait's on is gone
  f.Bus().AdvanceBy(100ms);
  f.ExpectStack(true);
  EXPECT_GE(f.Bus().NowMs() - second, 1500u);
  f.Bus().AdvanceBy(5000ms);
  f.ExpectQuiet();
  EXPECT_EQ(f.Errors(), "");
}

// The non-standard calling port from the port pool of the media RPC server
// running in this process; the range when the pool refuses.
TEST(CfgStackSwitch, NonStandardPortComesFromThePool) {
  StackFixture f;
  {
    chantest::MediaRpc rpc;  // fixed mode: TCP slices from 60010
    ASSERT_TRUE(rpc.Started());
    const uint32_t pooled = chantest::MediaRpc::Ports("PORTS_H323NonStandCallingPort").tcp_start();
    // The second key of the pool: behind the ten ports of the H.323 range.
    EXPECT_EQ(pooled, 60020u);
    StackFixture::SetStand(true);
    StackFixture::SetLogin(true);
    f.SetStack(false);
    EXPECT_FALSE(StackFixture::Stand());
    EXPECT_EQ(StackFixture::Port(), pooled);
    f.ExpectStack(false);
    f.Bus().AdvanceBy(cfgstacktest::kStackOnWithin);
    f.ExpectStack(true);
  }
  EXPECT_EQ(f.Log().find("no port from the pool"), std::string::npos);
  EXPECT_EQ(f.Errors(), "");
}

// The range: on the user's own ports, and when the pool does not answer (no
// server) or refuses (a server without the pool). The random pick waits 1 ms
// of platform time per port it tries, so these run on the real clock and
// look at what happens at once: form, port and the stack's off (the on of a
// second later is the manual-clock tests' to show).
TEST(CfgStackSwitch, NonStandardPortFromTheRange) {
  enum class Pool { kNone, kRefusing };
  struct Case {
    const char* name;
    bool ownPorts;
    Pool pool;
    bool inCall;
    bool fallback;  // the INFO line of the fallback
  };
  const Case cases[] = {
      {"the user's ports", true, Pool::kNone, false, false},
      {"the user's ports during a call", true, Pool::kNone, true, false},
      {"no port pool running", false, Pool::kNone, false, true},
      {"the pool refuses", false, Pool::kRefusing, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f(1, false);
    std::optional<chantest::MediaRpc> bare;
    if (c.pool == Pool::kRefusing) {
      bare.emplace(chantest::MediaRpcOptions{.portCfg = false});  // the server offers no pool
      ASSERT_TRUE(bare->Started());
    }
    StackFixture::SetStand(true);
    StackFixture::SetLogin(true);
    StackFixture::SetOwnPorts(c.ownPorts);
    StackFixture::SetCall(c.inCall);
    f.SetStack(false);
    EXPECT_FALSE(StackFixture::Stand());
    EXPECT_GE(StackFixture::Port(), kCfgStackSwitchLow);
    EXPECT_LE(StackFixture::Port(), kCfgStackSwitchHigh);
    if (c.inCall) {
      f.Pa().ExpectNone(ev::Ev_Mtpa_StackOnOff_Cmd);
    } else {
      f.ExpectStack(false);
    }
    bare.reset();
    f.StopLog();
    EXPECT_EQ(f.Log().find("no port from the pool, one of 1760..60000 taken") != std::string::npos, c.fallback);
    if (c.pool == Pool::kRefusing) {
      // The refusal is the server's and its client's to report.
      EXPECT_NE(f.Errors().find("[RPC_GetPort]"), std::string::npos) << f.Errors();
    } else {
      EXPECT_EQ(f.Errors(), "");
    }
  }
}

}  // namespace
