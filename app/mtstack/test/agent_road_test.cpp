// The NMS agent over the whole stack: the session starts "agent"; a peer in
// the place of the terminal service's agent module logs in with the fake
// NMS's address; the real media bridge answers the device lists; the fake
// NMS gets the registration and answers it; the result reaches the bus and
// heartbeats go both ways; after the stop no thread of the agent, the guard
// or the NMS adapter is left.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "nmstest/fake_nms.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"

namespace agentroad {
namespace {

using mtbustest::FakePeer;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The adapter's heartbeat setting (its event EV_SETHBTIME_CMD): the period
// in ms (16 bits) and the misses that end the session (8 bits).
constexpr uint16_t kRoadSetHeartbeat = 29001;
constexpr uint32_t kRoadAdapterIid = MtAppInsId(kMtAgentAdpApp, 1);
constexpr uint16_t kRoadHeartbeatMs = 300;
constexpr uint8_t kRoadHeartbeatMisses = 3;

// The threads of the agent component.
const std::set<std::string> kRoadAgentThreads = {"agent", "guard", "agentadp", "tRcvTcpDataTask", "tMtDetachPost"};

// The agent's instance has started (subscribed and made its handler).
bool RoadAgentRunning() {
  CAppRef app(kMtAgentApp);
  if (!app) return false;
  const auto* ins = dynamic_cast<const CAbstractIns*>(app->GetInstance(1));
  return ins != nullptr && ins->GetInsState() == CAbstractIns::emInsRunning;
}

size_t RoadFrames(nmstest::FakeNms& nms, const std::string& eventid) {
  size_t n = 0;
  for (const nmstest::NmsFrame& f : nms.Frames()) n += f.eventid == eventid;
  return n;
}

// Threads of the agent component running now that were not there before the stack.
std::vector<std::string> RoadAgentThreadsLeft(const WholeStack& stack) {
  std::vector<std::string> left;
  for (const std::string& name : stack.NewThreads()) {
    if (kRoadAgentThreads.count(name) != 0) left.push_back(name);
  }
  return left;
}

mt::TNMSLogInCfg RoadLoginCfg() {
  mt::TNMSLogInCfg cfg;
  cfg.mutable_server_addr()->set_ip_type(mt::emIpV4);
  cfg.mutable_server_addr()->set_ip(inet_addr("127.0.0.1"));
  cfg.set_model(mt::emOrbWindows);
  cfg.set_dev_id("road-dev-7");
  cfg.mutable_net_info()->set_ip("127.0.0.1");
  cfg.mutable_net_info()->set_dns("127.0.0.53");
  cfg.set_dev_ver("5.0.1.2");
  cfg.set_dev_name("road terminal");
  cfg.mutable_hw_info()->set_os("Linux");
  cfg.mutable_aps_addr()->set_domain("aps.road.local");
  cfg.mutable_aps_addr()->set_aps_login_ip(inet_addr("127.0.0.1"));
  return cfg;
}

// The fake as the configuration's NMS.
mt::TMtNMSAddr RoadNmsAddr(const nmstest::FakeNms& nms) {
  mt::TMtNMSAddr addr;
  addr.set_ip(inet_addr("127.0.0.1"));
  addr.set_port(nms.TcpPort());
  return addr;
}

// The stack up with "agent" running and the fake configured as its NMS.
void RoadStartAgentFor(WholeStack& stack, const nmstest::FakeNms& nms) {
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.PumpUntil(RoadAgentRunning)) << "the session's start of \"agent\" did not come up";
  const mt::TMtNMSAddr addr = RoadNmsAddr(nms);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_NMS", &addr), 0);
}

TEST(AgentRoad, LogInRegistersAtTheNmsAndHeartbeatsFollow) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  WholeStack stack({.mediaPeer = false});
  ASSERT_NO_FATAL_FAILURE(RoadStartAgentFor(stack, nms));

  FakePeer& module =
      stack.StandIn("agentmodule", {ev::Ev_MT_AgentLogInResult_Ntf, ev::Ev_MT_AgentLogOutResult_Ntf});
  stack.Bus().RunUntilIdle();
  // Short heartbeats, so that a few exchanges fit in the wait.
  uint8_t heartbeat[3] = {};
  std::memcpy(heartbeat, &kRoadHeartbeatMs, sizeof kRoadHeartbeatMs);
  heartbeat[2] = kRoadHeartbeatMisses;
  ASSERT_EQ(module.PostRaw(kRoadAdapterIid, kRoadSetHeartbeat, heartbeat, sizeof heartbeat), 0);

  module.Send(ev::Ev_MT_AgentLogIn_Cmd, RoadLoginCfg());
  ASSERT_TRUE(stack.PumpUntil([&] { return RoadFrames(nms, "EV_REG_REQ") == 1; })) << nms.Log();
  const std::optional<nmstest::NmsFrame> reg = nms.WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->json["devtype"].asString(), "ORB for Windows") << reg->text;
  EXPECT_EQ(reg->json["devid"].asString(), "road-dev-7");
  EXPECT_EQ(reg->json["mt_info"]["aps_addr"]["domain"].asString(), "aps.road.local");
  EXPECT_TRUE(reg->json["mt_info"]["cameras"].isArray()) << reg->text;
  EXPECT_TRUE(reg->json["mt_info"]["microphones"].isArray()) << reg->text;

  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  ok.set_reason(mt::emNmsLogin_Success);
  module.Await(ev::Ev_MT_AgentLogInResult_Ntf, kWait).With(ok);

  // Heartbeats every 300 ms, each answered: after several the session still
  // stands on its first connection (three unanswered ones would end it).
  ASSERT_TRUE(stack.PumpUntil([&] { return RoadFrames(nms, "EV_HEARTBEAT_REQ") >= 5; })) << nms.Log();
  EXPECT_EQ(nms.Connections(), 1u);
  stack.Bus().RunUntilIdle();
  module.ExpectNone(ev::Ev_MT_AgentLogOutResult_Ntf);
  module.ExpectNone(ev::Ev_MT_AgentLogInResult_Ntf);

  // Running now: the two applications and the adapter with its receive task.
  const std::vector<std::string> running = RoadAgentThreadsLeft(stack);
  for (const char* name : {"agent", "guard", "agentadp", "tRcvTcpDataTask"}) {
    EXPECT_EQ(std::count(running.begin(), running.end(), name), 1) << name;
  }
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_TRUE(stack.PumpUntil([&] { return RoadAgentThreadsLeft(stack).empty(); }))
      << "left: " << ::testing::PrintToString(RoadAgentThreadsLeft(stack));
  EXPECT_TRUE(stack.StopFakes());
  stack.ExpectNoErrorLines();
}

// The data store's re-initialisation (the command API sessions send the
// service manager, here from a stand-in) restarts the NMS adapter: its link
// to the NMS ends, the re-initialisation is announced, and the next log-in
// registers again over a new connection with one adapter task running.
TEST(AgentRoad, TheDataStoresReinitialisationRestartsTheAdapter) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  WholeStack stack({.mediaPeer = false});
  ASSERT_NO_FATAL_FAILURE(RoadStartAgentFor(stack, nms));

  FakePeer& module = stack.StandIn(
      "agentmodule", {ev::Ev_MT_AgentLogInResult_Ntf, ev::Ev_MT_AgentLogOutResult_Ntf, ev::Ev_MT_BLL_ReInitDss_Ntf});
  stack.Bus().RunUntilIdle();
  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  ok.set_reason(mt::emNmsLogin_Success);
  module.Send(ev::Ev_MT_AgentLogIn_Cmd, RoadLoginCfg());
  ASSERT_TRUE(stack.PumpUntil([&] { return RoadFrames(nms, "EV_REG_REQ") == 1; })) << nms.Log();
  module.Await(ev::Ev_MT_AgentLogInResult_Ntf, kWait).With(ok);
  ASSERT_EQ(nms.Connections(), 1u);

  module.Send(ev::Ev_MT_BLL_ReInitDss_Cmd);
  EXPECT_TRUE(module.Await(ev::Ev_MT_BLL_ReInitDss_Ntf, kWait).Found());
  EXPECT_TRUE(stack.PumpUntil([&] { return nms.WaitEndedByPeer(1, std::chrono::milliseconds(0)); })) << nms.Log();

  // The restarted adapter is idle until the next log-in, which registers
  // again on a second connection.
  module.Send(ev::Ev_MT_AgentLogIn_Cmd, RoadLoginCfg());
  ASSERT_TRUE(stack.PumpUntil([&] { return RoadFrames(nms, "EV_REG_REQ") == 2; })) << nms.Log();
  module.Await(ev::Ev_MT_AgentLogInResult_Ntf, kWait).With(ok);
  EXPECT_EQ(nms.Connections(), 2u);
  const std::vector<std::string> running = RoadAgentThreadsLeft(stack);
  for (const char* name : {"agent", "guard", "agentadp", "tRcvTcpDataTask"}) {
    EXPECT_EQ(std::count(running.begin(), running.end(), name), 1) << name;
  }
  // The store works again after it.
  const mt::TMtNMSAddr addr = RoadNmsAddr(nms);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_NMS", &addr), 0);

  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_TRUE(stack.PumpUntil([&] { return RoadAgentThreadsLeft(stack).empty(); }))
      << "left: " << ::testing::PrintToString(RoadAgentThreadsLeft(stack));
  EXPECT_TRUE(stack.StopFakes());
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace agentroad
