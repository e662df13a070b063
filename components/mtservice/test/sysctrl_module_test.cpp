// The system-control module on the real bus: every renamed name leaves the
// service under its new name with the bodies, user data and route list it
// came with, to the subscribers only; a logged-in desktop session binds and
// starts a component through the real service manager and hears its start
// result; a bind of a service that is not registered is refused by the
// manager.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtaccess/mtaccess.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicelog.h"
#include "mtservicetest/service_fixture.h"
#include "mtsysctrl/mtsysctrl.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sysctrl_forward.h"
#include "sysctrl_renames.h"

namespace {

using mtbustest::FakePeer;

const uint32_t kSysCtrlModServiceIid = MtAppInsId(kMtServiceApp);

mt::TString SysCtrlModText(const std::string& text) {
  mt::TString s;
  s.set_value(text);
  return s;
}

// ---- every row on the bus, with its log line

TEST(SysCtrlModule, EveryRowIsRelayedUnderItsNewNameWithItsLogLine) {
  mtservicetest::ServiceFixture fx({.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  FakePeer ui = fx.Bus().Fake("ui");
  FakePeer watch = fx.Bus().Fake("watch");
  for (const TSysCtrlRename& row : SysCtrlRenames()) watch.Subscribe({row.outgoing});
  fx.Bus().RunUntilIdle();

  svctest::LevelLogCapture log(fx.Base() + "/sysctrl_module.log");

  int i = 0;
  for (const TSysCtrlRename& row : SysCtrlRenames()) {
    SCOPED_TRACE(row.incoming);
    CMtMsg msg;
    msg.SetMsgId(row.incoming);
    msg.SetSeqId(100 + i);
    msg.SetUserData("ud" + std::to_string(i));
    msg.SetReqPath({"hop" + std::to_string(i)});
    msg.AddBody(SysCtrlModText(std::string("body of ") + row.incoming));
    msg.AddBody(mtpbtest::U32(i));
    ui.Send(msg);
    fx.Bus().RunUntilIdle();
    auto got = watch.Expect(row.outgoing)
                   .From(kSysCtrlModServiceIid)
                   .WithBodyCount(2)
                   .With(SysCtrlModText(std::string("body of ") + row.incoming))
                   .With(mtpbtest::U32(i))
                   .WithUserData("ud" + std::to_string(i))
                   .WithPath({"hop" + std::to_string(i)});
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), static_cast<uint32_t>(100 + i));
    }
    // The session id was emptied: nothing goes back to the sender.
    ui.ExpectNothingElse();
    ++i;
  }
  watch.ExpectNothingElse();

  log.Stop();
  const std::string allText = log.All();
  const std::string infoText = log.InfoUp();
  for (const TSysCtrlRename& row : SysCtrlRenames()) {
    SCOPED_TRACE(row.incoming);
    const std::string line = std::string("[CMtServiceSysCtrlHandler::") + row.handler + "]...\n";
    const bool inAll = allText.find(line) != std::string::npos;
    const bool inInfo = infoText.find(line) != std::string::npos;
    switch (row.log) {
      case EmSysCtrlLog::kInfo:
        EXPECT_TRUE(inInfo) << allText;
        break;
      case EmSysCtrlLog::kDebug:
        EXPECT_TRUE(inAll) << allText;
        EXPECT_FALSE(inInfo);
        break;
      case EmSysCtrlLog::kNone:
        EXPECT_FALSE(inAll);
        break;
    }
  }
}

// ---- the instance's life

TEST(SysCtrlModule, ExitLeavesANewInstanceEmptyUntilInit) {
  mtservicetest::ServiceFixture fx;
  CMtServiceSysCtrlHandler* first = CMtServiceSysCtrlHandler::GetInstance();
  first->Init();
  fx.Bus().RunUntilIdle();
  std::vector<std::string> expected;
  for (const TSysCtrlRename& row : SysCtrlRenames()) expected.emplace_back(row.incoming);
  std::vector<std::string> bound = first->GetMsgNames();
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(bound, sorted);

  first->Exit();
  CMtServiceSysCtrlHandler* second = CMtServiceSysCtrlHandler::GetInstance();
  EXPECT_TRUE(second->GetMsgNames().empty());
  CMtMsg start = svctest::Msg(ev::Ev_MT_BLL_SrvStart_Cmd, SysCtrlModText("x"));
  EXPECT_EQ(second->HandleMsg(&start, 0, 0), 0u);  // not bound: the chain goes on
  second->Init();
  EXPECT_EQ(second->GetMsgNames(), sorted);
  second->Exit();
  fx.Bus().RunUntilIdle();
}

// ---- a desktop session and the real service manager

constexpr uint16_t kSysCtrlModFakeApp = 153;
constexpr char kSysCtrlModAlias[] = "sysctrlfake";
constexpr char kSysCtrlModInnerPwd[] = "sysctrl-module-inner-secret";
std::atomic<int> g_sysCtrlModStarts{0};
std::atomic<int> g_sysCtrlModStops{0};

// The start result a component posts to the bus once its start has run.
CMtMsg SysCtrlModStartResult() {
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias(kSysCtrlModAlias);
  info.set_mtaid(kSysCtrlModFakeApp);
  info.set_time(3000);
  return svctest::Msg(ev::Ev_MT_SrvStartResult_Ntf, mtpbtest::Bool(true), info, SysCtrlModText("fake-1.0"));
}

int SysCtrlModFakeStart(void*) {
  ++g_sysCtrlModStarts;
  (void)MtPostMsgToDispatch(SysCtrlModStartResult(), MtAppInsId(kSysCtrlModFakeApp));
  return 1;
}
int SysCtrlModFakeStop() { return ++g_sysCtrlModStops, 1; }

mt::TServiceInfoFromUI SysCtrlModBindItem(const std::string& alias, uint32_t aid, const std::string& path) {
  mt::TServiceInfoFromUI item;
  item.set_mtaid(aid);
  item.set_sysalias(alias);
  item.set_path(path);
  item.set_startmod(mt::emSysStart_By_Dll);
  item.set_srtfuncname(alias + "Start");
  item.set_endfuncname(alias + "Stop");
  return item;
}

// The saved row of an alias in the manager's table (empty when absent).
mt::TServiceInfo SysCtrlModSavedRow(const std::string& alias) {
  mt::TMutiTServiceInfoRtData all;
  if (mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all) != 0) return {};
  for (const auto& e : all.tserviceinfo()) {
    if (e.sysalias() == alias) return e;
  }
  return {};
}

class SysCtrlModSessionTest : public ::testing::Test {
 protected:
  static mtservicetest::ServiceFixture* MakeFixture() {
    // Registered before the manager starts: it copies the registry then.
    CSysCtrlLoadLib::GetInstance()->Clear();
    EXPECT_EQ(1, CSysCtrlLoadLib::GetInstance()->OnAdd(kSysCtrlModAlias, SysCtrlModFakeStart, SysCtrlModFakeStop));
    EXPECT_TRUE(MtAccessSetInnerPwd(kSysCtrlModInnerPwd));
    return new mtservicetest::ServiceFixture(
        {.sysCtrl = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  }
  void SetUp() override {
    g_sysCtrlModStarts = 0;
    g_sysCtrlModStops = 0;
    fx_.reset(MakeFixture());
    watch_ = fx_->Bus().Fake("watch");
    watch_.Subscribe({ev::Ev_MT_BLL_SrvBind_Cmd, ev::Ev_MT_SrvBind_Cmd, ev::Ev_MT_BLL_SrvStart_Cmd,
                      ev::Ev_MT_SrvStart_Cmd});
    session_ = &svctest::LoggedInSession(*fx_, 1, kSysCtrlModInnerPwd);
    ASSERT_FALSE(HasFailure());
    session_->Subscribe({ev::Ev_MT_BLL_SrvStartResult_Ntf});
    fx_->Bus().RunUntilIdle();
  }
  void TearDown() override {
    fx_.reset();
    CSysCtrlLoadLib::GetInstance()->Clear();
  }
  // Sends from the session; checks that the request left the service under
  // its bus name with the bodies and route list it arrived with.
  void SendAndCheckRelayed(const char* name, const char* busName, const google::protobuf::Message& body) {
    session_->Send(name, body);
    fx_->Bus().RunUntilIdle();
    auto in = watch_.Expect(name).With(body).WithBodyCount(1);
    auto out = watch_.Expect(busName).From(kSysCtrlModServiceIid).With(body).WithBodyCount(1);
    if (in.Found() && out.Found()) {
      EXPECT_EQ(out.Msg().GetReqPath(), in.Msg().GetReqPath());
      EXPECT_EQ(out.Msg().GetSeqId(), in.Msg().GetSeqId());
    }
    // Subscribers only: the renamed request never comes back to the session.
    session_->ExpectNone(busName);
  }

  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  FakePeer watch_;
  mtapitest::ApiSession* session_ = nullptr;
};

TEST_F(SysCtrlModSessionTest, StartReachesTheManagerAndTheResultTheSession) {
  mt::TMutiTServiceInfo bind;
  *bind.add_tserviceinfo() = SysCtrlModBindItem(kSysCtrlModAlias, kSysCtrlModFakeApp, "");
  SendAndCheckRelayed(ev::Ev_MT_BLL_SrvBind_Cmd, ev::Ev_MT_SrvBind_Cmd, bind);
  SendAndCheckRelayed(ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd, SysCtrlModText(kSysCtrlModAlias));
  EXPECT_EQ(g_sysCtrlModStarts.load(), 1);

  // The component's result, renamed by the module, reaches the session with
  // the bodies the component posted.
  std::optional<CMtMsg> got = session_->WaitFor(ev::Ev_MT_BLL_SrvStartResult_Ntf);
  ASSERT_TRUE(got.has_value());
  const CMtMsg expected = SysCtrlModStartResult();
  ASSERT_EQ(got->GetBodyCount(), 3u);
  ASSERT_NE(got->GetBody<mt::TBOOL32>(0), nullptr);
  EXPECT_TRUE(got->GetBody<mt::TBOOL32>(0)->value());
  ASSERT_NE(got->GetBody<mt::TSrvKeepLiveInfo>(1), nullptr);
  EXPECT_EQ(got->GetBody<mt::TSrvKeepLiveInfo>(1)->SerializeAsString(),
            expected.GetBody<mt::TSrvKeepLiveInfo>(1)->SerializeAsString());
  ASSERT_NE(got->GetBody<mt::TString>(2), nullptr);
  EXPECT_EQ(got->GetBody<mt::TString>(2)->value(), "fake-1.0");
  const mt::TServiceInfo row = SysCtrlModSavedRow(kSysCtrlModAlias);
  EXPECT_EQ(row.mtaid(), kSysCtrlModFakeApp);
  EXPECT_EQ(row.srvstate(), mt::emSysSrvState_Running);
}

// The renamed bind reaches the manager, which binds only registered
// services: a library path from the desktop side is refused and never
// started.
TEST_F(SysCtrlModSessionTest, BindOfAnUnregisteredServiceIsRefused) {
  mt::TMutiTServiceInfo bind;
  *bind.add_tserviceinfo() = SysCtrlModBindItem("evil", 160, "/tmp/evil.so");
  *bind.add_tserviceinfo() = SysCtrlModBindItem(kSysCtrlModAlias, kSysCtrlModFakeApp, "");
  SendAndCheckRelayed(ev::Ev_MT_BLL_SrvBind_Cmd, ev::Ev_MT_SrvBind_Cmd, bind);
  SendAndCheckRelayed(ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd, SysCtrlModText("evil"));
  SendAndCheckRelayed(ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd, SysCtrlModText(kSysCtrlModAlias));
  EXPECT_EQ(g_sysCtrlModStarts.load(), 1);  // the registered one only
  EXPECT_EQ(SysCtrlModSavedRow("evil").sysalias(), "");
  EXPECT_EQ(SysCtrlModSavedRow(kSysCtrlModAlias).srvstate(), mt::emSysSrvState_Running);
}


}  // namespace
