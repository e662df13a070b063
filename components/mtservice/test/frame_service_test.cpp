// The terminal service's frame on the service fixture: start and stop of
// "mtservice" and "pingtest" through the component lifecycle, the module
// table across a stop, the history, tracing and the shell commands.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/mtservicecfghandler.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservice_commands.h"
#include "mtservicehandlermgr.h"
#include "mtserviceabstracthandler.h"
#include "mtserviceins.h"
#include "mtservicelog.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "ping/mtservicepinghandler.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zurtest/telnet_capture.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::FakePeer;

constexpr char kServiceKey[] = "8585217*0";  // 0x830001, node 0

bool Running(uint16_t appId) { return static_cast<bool>(CAppRef(appId)); }

// The service up on the fixture, with a desktop-side peer.
class FrameServiceTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    ui_ = fx_.Bus().Fake("ui");
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    ins_ = CMtServiceIns::Running();
    ASSERT_NE(ins_, nullptr);
  }

  // A message that no module takes, addressed to the service by session.
  void SendUnhandled() {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_Ethernet_GetLinkState_Rsp);
    msg.SetSessionId(kServiceKey);
    ui_.Send(msg);
  }

  mtservicetest::ServiceFixture fx_;
  FakePeer ui_;
  CMtServiceIns* ins_ = nullptr;
};

TEST(FrameLifecycle, BothApplicationsComeAndGoWithoutAnyReport) {
  mtservicetest::ServiceFixture fx;
  FakePeer watcher = fx.Bus().Fake("watcher");
  watcher.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  EXPECT_TRUE(Running(kMtServiceApp));
  EXPECT_TRUE(Running(kMtPingTestApp));
  for (uint16_t app : {kMtServiceApp, kMtPingTestApp}) {
    const TMtComponentRow* row = MtFindComponentRow(app);
    ASSERT_NE(row, nullptr) << app;
    EXPECT_EQ(row->report.alias, nullptr) << app;
    EXPECT_EQ(row->report.keepAliveMs, 0u) << app;
    EXPECT_FALSE(row->report.reportsEnd) << app;
  }
  // Every module is in the table; pingtest's handler has its semaphore.
  for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) EXPECT_NE(CMtServiceModulesMgr::GetModule(i), nullptr) << i;
  ASSERT_TRUE(CMtServicePingHandler::Exists());
  EXPECT_NE(CMtServicePingHandler::GetInstance()->GetSem(), nullptr);

  fx.Bus().AdvanceBy(40s);
  watcher.ExpectNothingElse();

  EXPECT_EQ(fx.StopNow("mtservice"), 1);
  EXPECT_FALSE(Running(kMtServiceApp));
  EXPECT_FALSE(Running(kMtPingTestApp));
  EXPECT_FALSE(CMtServicePingHandler::Exists());
  EXPECT_EQ(CMtServiceIns::Running(), nullptr);
  fx.Bus().AdvanceBy(20s);
  watcher.ExpectNothingElse();
}

TEST(FrameLifecycle, TheConfigurationModuleOutlivesAStop) {
  mtservicetest::ServiceFixture fx;
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtServiceAbstractHandler* cfg = CMtServiceModulesMgr::GetModule(emMtModuleCfg);
  ASSERT_NE(cfg, nullptr);
  ASSERT_EQ(cfg, CMtServiceCfgHandler::GetInstance());
  const std::vector<std::string> names = cfg->GetMsgNames();
  EXPECT_FALSE(names.empty());
  CMtServiceCfgHandler::GetInstance()->m_bZurTelnetOn = 1;  // Init clears it
  EXPECT_EQ(fx.StopNow("mtservice"), 1);

  EXPECT_FALSE(CMtServiceMsgHandlerMgr::Exists());
  EXPECT_FALSE(CMtServiceModulesMgr::Exists());
  for (uint32_t i = 1; i < kMtServiceModuleNum; ++i) EXPECT_EQ(CMtServiceModulesMgr::GetModule(i), nullptr) << i;
  EXPECT_EQ(CMtServiceModulesMgr::GetModule(emMtModuleCfg), cfg);

  // A new start finds the same module and runs its Init again.
  fx.Bus().Start("mtservice2", &MtServiceStart, &MtServiceStop);
  EXPECT_EQ(CMtServiceModulesMgr::GetModule(emMtModuleCfg), cfg);
  EXPECT_EQ(CMtServiceCfgHandler::GetInstance()->m_bZurTelnetOn, 0u);
  EXPECT_EQ(cfg->GetMsgNames(), names);
}

TEST(FrameLifecycle, StartsAgainWhileRunningAndStopsWhenNotRunning) {
  mtservicetest::ServiceFixture fx;
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtServiceIns* first = CMtServiceIns::Running();
  uint64_t mode = 0;
  EXPECT_EQ(fx.Bus().Call([&] { return MtServiceStart(&mode); }), 1);  // already running: 1, nothing new
  EXPECT_EQ(CMtServiceIns::Running(), first);
  EXPECT_EQ(fx.StopNow("mtservice"), 1);
  EXPECT_EQ(fx.Bus().Call([] { return MtServiceStop(); }), 1);  // not running: nothing to end
}

TEST_F(FrameServiceTest, HistoryKeepsTheLastHundredHandledNames) {
  ui_.Send(ev::Ev_MT_BLL_SrvBind_Cmd);  // handled by system control, the first to go
  for (int i = 0; i < 100; ++i) {
    ui_.Send(ev::Ev_MT_BLL_SrvStart_Cmd, mtpbtest::Str("rest"));
    if (i == 50) SendUnhandled();
  }
  SendUnhandled();
  fx_.Bus().RunUntilIdle();

  const std::vector<std::string> want(100, ev::Ev_MT_BLL_SrvStart_Cmd);
  EXPECT_EQ(std::vector<std::string>(ins_->GetHistory().begin(), ins_->GetHistory().end()), want);

  TakeTelnet();
  EXPECT_EQ(mtservicelastevent(), 0);
  fx_.Bus().RunUntilIdle();
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    expected += "byIdx: " + std::to_string(i) + ", event-id: " + ev::Ev_MT_BLL_SrvStart_Cmd + " \n";
  }
  EXPECT_NE(TakeTelnet().find(expected), std::string::npos);
}

TEST_F(FrameServiceTest, InstanceDumpPrintsTheHistoryOnlyForNinetyNine) {
  ui_.Send(ev::Ev_MT_BLL_SrvBind_Cmd);
  fx_.Bus().RunUntilIdle();
  TakeTelnet();
  for (uint32_t param : {0u, 1u, 98u, 100u}) ins_->InstanceDump(param);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(TakeTelnet().find("byIdx"), std::string::npos);
  ins_->InstanceDump(99);
  fx_.Bus().RunUntilIdle();
  EXPECT_NE(TakeTelnet().find(std::string("byIdx: 0, event-id: ") + ev::Ev_MT_BLL_SrvBind_Cmd + " \n"),
            std::string::npos);
}

TEST_F(FrameServiceTest, ShellCommandsOnlyPostTheirRequest) {
  // While the test thread does not pump, nothing of the service runs: the
  // command has only posted. The switch changes on the service's task.
  EXPECT_EQ(mtservicemsgtrace(1), 0);
  EXPECT_EQ(ins_->GetTrace(), 0);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(ins_->GetTrace(), 1);
  EXPECT_EQ(mtservicemsgtrace(2), 0);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(ins_->GetTrace(), 2);

  FakePeer aps = fx_.Bus().Fake("mtaps");
  aps.Subscribe({ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd});
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(mtSetBackUp(7), 0);
  EXPECT_EQ(aps.Pending(), 0u);
  fx_.Bus().RunUntilIdle();
  aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).From(MtAppInsId(kMtServiceApp)).With(mtpbtest::Bool(false));
  aps.ExpectNothingElse();

  TakeTelnet();
  EXPECT_EQ(mtservicever(), 0);
  EXPECT_NE(TakeTelnet().find("version: mtservice-1.1.20140913   compile time: "), std::string::npos);
}

TEST_F(FrameServiceTest, TraceLinesLeaveOutTheFrequentNames) {
  svctest::ServiceLogCapture log(fx_.Base() + "/frame_trace.log");

  EXPECT_EQ(mtservicemsgtrace(1), 0);
  fx_.Bus().RunUntilIdle();
  ui_.Send(ev::Ev_MT_BLL_SrvBind_Cmd);
  SendUnhandled();
  CMtMsg keepAlive;
  keepAlive.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  keepAlive.SetSessionId(kServiceKey);
  keepAlive.AddBody(mtpbtest::U32(126));
  ui_.Send(keepAlive);
  fx_.Bus().RunUntilIdle();

  log.Stop();
  const std::string text = log.Text();
  auto has = [&](const std::string& s) { return text.find(s) != std::string::npos; };
  const std::string bind = ev::Ev_MT_BLL_SrvBind_Cmd;
  const std::string link = ev::Ev_MT_Ethernet_GetLinkState_Rsp;
  const std::string keep = ev::Ev_MT_SrvKeepAlive_Ntf;
  EXPECT_TRUE(has("incoming: " + bind)) << text;
  EXPECT_TRUE(has("********** " + bind + " Coming **********")) << text;
  EXPECT_TRUE(has("********** " + bind + " Leaving **********")) << text;
  EXPECT_TRUE(has("incoming: " + link)) << text;
  EXPECT_FALSE(has(link + " Coming")) << text;
  EXPECT_FALSE(has(link + " Leaving")) << text;
  EXPECT_TRUE(has("incoming: " + keep)) << text;
  EXPECT_FALSE(has(keep + " Coming")) << text;
}

}  // namespace
