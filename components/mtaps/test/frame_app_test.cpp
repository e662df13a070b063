// The client's frame on the real bus: start and stop, the commands it takes
// from the bus, the two post routines, the configured address, the debug
// shell and a keep-alive reply taken without a login.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aps_env.h"
#include "apstest/fake_aps.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtaps.h"
#include "mtaps/start.h"
#include "mtapsloginbase.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/shell.h"
#include "zurtest/peer_process.h"
#include "zurtest/telnet_capture.h"

namespace {

using namespace std::chrono_literals;

bool FrameApsRunning() { return static_cast<bool>(CAppRef(kMtApsAppId)); }

// What a debug command printed on the telnet screen.
std::string FrameShell(const char* line) {
  if (!ZurLogIsRunning()) {
    EXPECT_TRUE(LogSysInit());
  }
  zurlog::SetTelnetSink(&zurtest::Sink);
  zurtest::TakeTelnet();
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
  std::string out = zurtest::TakeTelnet();
  zurlog::SetTelnetSink(nullptr);
  return out;
}

// An IPv4 address as the data store keeps it (network order).
uint32_t FrameIp(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
         static_cast<uint32_t>(d) << 24;
}

// ---- start and stop

TEST(FrameStartTest, StartsOnceAndASecondStartFindsItRunning) {
  apstest::ApsEnv env;
  EXPECT_TRUE(FrameApsRunning());
  ASSERT_NE(ApsMainLogin(), nullptr);
  const CMtApsLoginBase* first = ApsMainLogin();

  const int again = env.Bus().Call([] {
    uint64_t mode = 0;
    return MtApsStart(&mode);
  });
  EXPECT_EQ(again, 1);
  EXPECT_TRUE(FrameApsRunning());
  EXPECT_EQ(ApsMainLogin(), first) << "a second start must not build the client again";

  env.StopAps();
  EXPECT_FALSE(FrameApsRunning());
  EXPECT_EQ(ApsMainLogin(), nullptr);
}

TEST(FrameStartTest, KernelConnectionFailureCreatesNothing) {
  apstest::ApsEnv env({.startAps = false});
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  const uint16_t closedPort = zurtest::PickFreeLoopbackPort();  // nobody listens there
  ASSERT_NE(closedPort, 0);
  const uint16_t oldPort = MtKernelPort();
  MtSetKernelPort(closedPort);
  const int started = env.Bus().Call([] {
    uint64_t mode = 1;
    return MtApsStart(&mode);
  });
  MtSetKernelPort(oldPort);
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(FrameApsRunning());
  EXPECT_NE(log.Text().find("[MtApsStart] connect to kernel failed!"), std::string::npos);
}

// ---- the commands from the bus

TEST(FrameBusTest, TheThreeCommandsReachTheClientAndNothingElse) {
  apstest::ApsEnv env;
  // A name only the client's own posts carry: the bus must not hand it in.
  // (The commands go without body: the handlers drop them, nothing follows.)
  env.Svc().Send(ev::Ev_MT_ApsPlatInfo_Ntf);
  const std::vector<std::string> commands = {ev::Ev_MT_LogoutApsSvr_Cmd, ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd,
                                             ev::Ev_MT_LoginApsSvr_Cmd};
  for (const std::string& name : commands) env.Svc().Send(name);
  env.Bus().RunUntilIdle();
  // The names the instance took, oldest first (the application is idle).
  std::vector<std::string> taken;
  {
    CAppRef app(kMtApsAppId);
    ASSERT_TRUE(app);
    const auto* ins = dynamic_cast<const CAbstractIns*>(app->GetInstance(1));
    ASSERT_NE(ins, nullptr);
    for (const std::string& name : ins->GetLastMsgs()) {
      if (name == ev::Ev_MT_ApsPlatInfo_Ntf || std::find(commands.begin(), commands.end(), name) != commands.end()) {
        taken.push_back(name);
      }
    }
  }
  EXPECT_EQ(taken, commands);
}

// ---- posting

struct FramePostRow {
  const char* name;
  uint32_t mode;
  bool sessionOther;                  // the message names the other peer's session
  std::vector<std::string> pathIn;    // "other": the other peer's key
  std::vector<std::string> pathSeen;  // as the subscriber receives it
  bool otherGetsIt;                   // delivered to the other peer's session first
};

TEST(FramePostTest, RouteModesOfPostToDispatch) {
  const FramePostRow rows[] = {
      {"notify keeps the path", kApsRouteNotify, false, {"1*0", "2*0"}, {"1*0", "2*0"}, false},
      {"reply pops the last hop into the session", kApsRouteReply, false, {"1*0", "other"}, {"1*0"}, true},
      {"request pushes the session as a hop", kApsRouteRequest, true, {"1*0"}, {"1*0", "other"}, true},
  };
  apstest::ApsEnv env({.startAps = false});
  mtbustest::FakePeer other = env.Bus().Fake("frameother");
  env.Bus().RunUntilIdle();
  auto resolve = [&](std::vector<std::string> path) {
    for (std::string& hop : path) {
      if (hop == "other") hop = other.Key();
    }
    return path;
  };
  for (const FramePostRow& row : rows) {
    SCOPED_TRACE(row.name);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_Svr_State_Ntf);
    if (row.sessionOther) msg.SetSessionId(other.Key());
    msg.SetReqPath(resolve(row.pathIn));
    EXPECT_TRUE(PostToDispatch(msg, row.mode));
    env.Bus().RunUntilIdle();
    env.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).WithPath(resolve(row.pathSeen)).From(kMtApsInsId);
    env.Svc().ExpectNothingElse();
    if (row.otherGetsIt) other.Expect(ev::Ev_MT_Svr_State_Ntf).From(kMtApsInsId);
    other.ExpectNothingElse();
  }
}

TEST(FramePostTest, PostToSelfGoesToTheClientsOwnInstanceNotTheBus) {
  apstest::ApsEnv env({.startAps = false});
  // A stand-in for the client's instance: it records what reaches 0x940001.
  mtbustest::FakePeer self = env.Bus().Fake("frameself", kMtApsAppId);
  env.Bus().RunUntilIdle();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Svr_State_Ntf);  // a name the fake service subscribes
  msg.AddBody(mtpbtest::U32(3));
  EXPECT_TRUE(PostToSelf(msg));
  env.Bus().RunUntilIdle();
  self.Expect(ev::Ev_MT_Svr_State_Ntf).With(mtpbtest::U32(3));
  self.ExpectNothingElse();
  env.Svc().ExpectNothingElse();
}

TEST(FramePostTest, PostsFailWhenNobodyIsThere) {
  apstest::ApsEnv env({.startAps = false});
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Svr_State_Ntf);
  EXPECT_FALSE(PostToSelf(msg));  // the client's instance does not exist
  EXPECT_NE(log.Text().find("[PostToSelf] zurpost failed, msg=" + std::string(ev::Ev_MT_Svr_State_Ntf)),
            std::string::npos);
  env.Bus().RunUntilIdle();  // the log's file task writes before the capture stops
}

// ---- the configured address

struct FrameEntry {
  uint32_t type;  // EmServerAddrType
  uint32_t ip;
  const char* ipv6;
};

struct FrameListRow {
  const char* name;
  bool autoSelect;
  uint32_t curIndex;
  std::vector<FrameEntry> entries;
  const char* host;
  uint32_t isIpv4;
};

TEST(FrameAddressTest, GetApsIpFromApsListCfgPicksTheEntry) {
  const uint32_t a = FrameIp(10, 0, 0, 1);
  const uint32_t b = FrameIp(10, 0, 0, 2);
  const uint32_t c = FrameIp(10, 0, 0, 3);
  const FrameListRow rows[] = {
      {"chosen index", false, 1, {{1, a, ""}, {1, b, ""}}, "10.0.0.2", 1},
      {"index past the end: empty entry", false, 2, {{1, a, ""}, {1, b, ""}}, "", 0},
      {"auto: first default entry", true, 0, {{1, a, ""}, {0, b, ""}, {0, c, ""}}, "10.0.0.2", 1},
      {"auto, all custom: the last", true, 0, {{1, a, ""}, {1, b, ""}, {1, c, ""}}, "10.0.0.3", 1},
      {"auto, empty list", true, 0, {}, "", 0},
      {"all ones means IPv6", false, 0, {{0, 0xFFFFFFFFu, "fe80::1"}}, "fe80::1", 0},
      {"no address at all", false, 0, {{0, 0, ""}}, "", 0},
  };
  apstest::ApsEnv env({.startAps = false});
  for (const FrameListRow& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TMtAPSSvrList list;
    list.set_is_auto_select(row.autoSelect);
    list.set_cur_index(row.curIndex);
    for (const FrameEntry& e : row.entries) {
      mt::TMtAPSSvr* svr = list.add_srv_addr_list();
      svr->set_addr_type(static_cast<mt::EmServerAddrType>(e.type));
      svr->set_aps_login_ip(e.ip);
      svr->set_ipv6(e.ipv6);
    }
    apstest::Write("emMt_Cfg_APSList", list);
    std::string host = "before";
    uint32_t isIpv4 = 7;
    EXPECT_EQ(GetApsIpFromApsListCfg(&host, &isIpv4), 1);
    EXPECT_EQ(host, row.host);
    EXPECT_EQ(isIpv4, row.isIpv4);
  }
}

TEST(FrameAddressTest, GetApsIpFromApsAddrLeavesOutputsWithoutAnAddress) {
  struct Row {
    const char* name;
    uint32_t ip;
    const char* ipv6;
    const char* host;
    uint32_t isIpv4;
  };
  const Row rows[] = {
      {"IPv4", FrameIp(127, 0, 0, 1), "::1", "127.0.0.1", 1},
      {"all ones: the IPv6 text", 0xFFFFFFFFu, "::1", "::1", 0},
      {"zero: the IPv6 text", 0, "2001:db8::5", "2001:db8::5", 0},
      {"nothing: untouched", 0, "", "before", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TMtAPSSvrAddr addr;
    addr.set_aps_login_ip(row.ip);
    addr.set_ipv6(row.ipv6);
    std::string host = "before";
    uint32_t isIpv4 = 7;
    EXPECT_EQ(GetApsIpFromApsAddr(&host, &isIpv4, addr), 1);
    EXPECT_EQ(host, row.host);
    EXPECT_EQ(isIpv4, row.isIpv4);
  }
}

// ---- debug shell

TEST(FrameShellTest, ApiUseHttpSetsAndClearsTheSwitchOnTheClientsTask) {
  apstest::ApsEnv env;
  ASSERT_NE(ApsMainLogin(), nullptr);
  EXPECT_EQ(ApsMainLogin()->m_bUseHttp, 0u);

  EXPECT_NE(FrameShell("mtapiusehttp 5").find("set http: 5"), std::string::npos);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(ApsMainLogin()->m_bUseHttp, 1u);

  EXPECT_NE(FrameShell("mtapiusehttp 0").find("set http: 0"), std::string::npos);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(ApsMainLogin()->m_bUseHttp, 0u);
}

TEST(FrameShellTest, SetRedirectHoldsUntilTheClientRestarts) {
  apstest::ApsEnv env;
  EXPECT_EQ(g_bApsRedirect.load(), 1u);
  EXPECT_NE(FrameShell("mtsetredirect 0").find("mtsetredirect: 0"), std::string::npos);
  EXPECT_EQ(g_bApsRedirect.load(), 0u);
  env.StopAps();
  env.StartAps();
  EXPECT_EQ(g_bApsRedirect.load(), 1u);
}

TEST(FrameShellTest, VersionAndANoteWhenTheClientIsNotRunning) {
  apstest::ApsEnv env;
  EXPECT_NE(FrameShell("mtapsver").find("version: mtaps-1.1.20220706   compile time: "), std::string::npos);
  env.StopAps();
  EXPECT_NE(FrameShell("mtapiusehttp 1").find("[mtapiusehttp]application 148 is not running"), std::string::npos);
}

// ---- keep-alive without a login: nothing follows

// A server change while no login runs is dropped: the stored address-server
// list stays, nothing is reported.
TEST(FrameKeepAliveTest, AReplyIsTakenAndNothingFollows) {
  apstest::ApsEnv env;
  mt::TMtAPSAddrFromSrv list;
  list.add_srv_list()->set_aps_login_ip(apstest::Ipv4("127.0.0.9"));
  apstest::Write("emMt_Rt_APS", list);
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsKeepAlive_Ntf,
                                apstest::HttpParam(200, R"({"m_dwErrorId":0,"m_bServerChange":true,
                                  "m_tSrvInfo":{"m_tNmsAddrInfo":{"m_szIpAddr":"127.0.0.1","m_wPort":2001},
                                                "m_tApsBackupList":null}})")));
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsKeepAlive_Ntf));  // no body
  env.Bus().AdvanceBy(std::chrono::milliseconds(120000));
  env.Svc().ExpectNothingElse();
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 1);
  EXPECT_TRUE(FrameApsRunning());
}

}  // namespace
