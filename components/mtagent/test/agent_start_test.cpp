// The agent's start and stop on the bus: the start result and keep-alive of
// the agent, both ways of running the adapter.

#include <gtest/gtest.h>

#include <chrono>

#include "agent_fixture.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"

namespace {

using namespace std::chrono_literals;

class AgentStartTest : public ::testing::TestWithParam<agenttest::AdapterKind> {};

TEST_P(AgentStartTest, ReportsItsStartAndKeepsAliveWithoutABody) {
  agenttest::AgentFixture fx({.adapter = GetParam()});
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("agent");
  info.set_mtaid(108);
  info.set_time(10000);
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TString version;
  version.set_value("mtagent-1.1.20140317");
  fx.Mgr().Expect(ev::Ev_MT_SrvStartResult_Ntf).With(ok).With(info).With(version);
  fx.Bus().AdvanceBy(6s);
  EXPECT_EQ(fx.AgentKeepAlives(), std::vector<uint32_t>{0}) << "one keep-alive without a body";
  fx.Mgr().ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(Adapter, AgentStartTest,
                         ::testing::Values(agenttest::AdapterKind::kReal, agenttest::AdapterKind::kFake));

}  // namespace
