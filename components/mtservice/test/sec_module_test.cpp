// The security module's frame on the real bus: its relays between the
// desktop side and mtsec (every row renamed by its rule, routed by its mode,
// bodies kept), its subscription in its order, the replies it maps without
// subscribing them, the QT device test, and a module that outlives Exit.

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/mtservicesechandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace sec_module_test {
namespace {

using mtbustest::FakePeer;

enum class SecModRoute { kRequest, kReply, kForward };

struct SecModRow {
  const char* in;
  const char* out;
  SecModRoute route;
  bool subscribed;  // false: reaches the service only by its session
};

constexpr SecModRoute kReq = SecModRoute::kRequest;
constexpr SecModRoute kRsp = SecModRoute::kReply;
constexpr SecModRoute kFwd = SecModRoute::kForward;

// The 41 relays: 24 from the desktop side to mtsec, 17 back.
const SecModRow kSecModRows[] = {
    {ev::Ev_MT_BLL_ImportCACert_Cmd, ev::Ev_MT_ImportCACert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ExportAllCACert_Req, ev::Ev_MT_ExportAllCACert_Req, kReq, true},
    {ev::Ev_MT_BLL_ImportDeviceCert_Cmd, ev::Ev_MT_ImportDeviceCert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ExportDeviceCert_Req, ev::Ev_MT_ExportDeviceCert_Req, kReq, true},
    {ev::Ev_MT_BLL_CreateDeviceCert_Req, ev::Ev_MT_CreateDeviceCert_Req, kReq, true},
    {ev::Ev_MT_BLL_QueryCACertInfo_Req, ev::Ev_MT_QueryCACertInfo_Req, kReq, true},
    {ev::Ev_MT_BLL_QueryDeviceCertInfo_Req, ev::Ev_MT_QueryDeviceCertInfo_Req, kReq, true},
    {ev::Ev_MT_BLL_GetCACertIDList_Req, ev::Ev_MT_GetCACertIDList_Req, kReq, true},
    {ev::Ev_MT_BLL_ExportCACertByID_Req, ev::Ev_MT_ExportCACertByID_Req, kReq, true},
    {ev::Ev_MT_BLL_DeleteCACertByID_Req, ev::Ev_MT_DeleteCACertByID_Req, kReq, true},
    {ev::Ev_MT_BLL_ImportSignCert_Cmd, ev::Ev_MT_ImportSignCert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, ev::Ev_MT_ImportEncPEMCert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd, ev::Ev_MT_ImportEncCertWithKey_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ExportSignCert_Req, ev::Ev_MT_ExportSignCert_Req, kReq, true},
    {ev::Ev_MT_BLL_ExportEncCert_Req, ev::Ev_MT_ExportEncCert_Req, kReq, true},
    {ev::Ev_MT_BLL_CreateSignCert_Req, ev::Ev_MT_CreateSignCert_Req, kReq, true},
    {ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd, ev::Ev_MT_ResumeQuorCaCert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_SecbizTest_Req, ev::Ev_MT_SecbizTest_Req, kReq, true},
    {ev::Ev_MT_BLL_ImportEncCert_Cmd, ev::Ev_MT_ImportEncCert_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_ImportKeyPair_Cmd, ev::Ev_MT_ImportKeyPair_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd, ev::Ev_MT_GmAndRandomNumSelfTest_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req, ev::Ev_MT_GetGmAndRandomNumSelfTest_Req, kReq, true},
    {ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd, ev::Ev_MT_KeyPairConsistencySelfTest_Cmd, kFwd, true},
    {ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req, ev::Ev_MT_GetKeyPairConsistencySelfTest_Req, kReq, true},
    {ev::Ev_MT_ExportAllCACert_Rsp, ev::Ev_MT_BLL_ExportAllCACert_Rsp, kRsp, false},
    {ev::Ev_MT_ExportDeviceCert_Rsp, ev::Ev_MT_BLL_ExportDeviceCert_Rsp, kRsp, false},
    {ev::Ev_MT_CreateDeviceCert_Rsp, ev::Ev_MT_BLL_CreateDeviceCert_Rsp, kRsp, false},
    {ev::Ev_MT_QueryCACertInfo_Rsp, ev::Ev_MT_BLL_QueryCACertInfo_Rsp, kRsp, false},
    {ev::Ev_MT_QueryDeviceCertInfo_Rsp, ev::Ev_MT_BLL_QueryDeviceCertInfo_Rsp, kRsp, false},
    {ev::Ev_MT_GetCACertIDList_Rsp, ev::Ev_MT_BLL_GetCACertIDList_Rsp, kRsp, false},
    {ev::Ev_MT_ExportCACertByID_Rsp, ev::Ev_MT_BLL_ExportCACertByID_Rsp, kRsp, false},
    {ev::Ev_MT_DeleteCACertByID_Rsp, ev::Ev_MT_BLL_DeleteCACertByID_Rsp, kRsp, false},
    {ev::Ev_MT_ExportSignCert_Rsp, ev::Ev_MT_BLL_ExportSignCert_Rsp, kRsp, false},
    {ev::Ev_MT_ExportEncCert_Rsp, ev::Ev_MT_BLL_ExportEncCert_Rsp, kRsp, false},
    {ev::Ev_MT_CreateSignCert_Rsp, ev::Ev_MT_BLL_CreateSignCert_Rsp, kRsp, false},
    {ev::Ev_MT_ImportSecCert_Ntf, ev::Ev_MT_BLL_ImportSecCert_Ntf, kFwd, true},
    {ev::Ev_MT_SecbizTestResult_Rsp, ev::Ev_MT_BLL_SecbizTestResult_Rsp, kRsp, false},
    {ev::Ev_MT_GmAndRandomNumSelfTest_Ntf, ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf, kFwd, true},
    {ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp, ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp, kRsp, true},
    {ev::Ev_MT_KeyPairConsistencySelfTest_Ntf, ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf, kFwd, true},
    {ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp, ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp, kRsp, true},
};

// The subscription, in its order (Ev_MT_ParseSecInfoResult_Ntf twice).
const std::vector<std::string> kSecModSubscription = {
    ev::Ev_MT_BLL_ImportCACert_Cmd,
    ev::Ev_MT_BLL_ExportAllCACert_Req,
    ev::Ev_MT_BLL_ImportDeviceCert_Cmd,
    ev::Ev_MT_BLL_ExportDeviceCert_Req,
    ev::Ev_MT_BLL_CreateDeviceCert_Req,
    ev::Ev_MT_BLL_QueryCACertInfo_Req,
    ev::Ev_MT_BLL_QueryDeviceCertInfo_Req,
    ev::Ev_Mtpa_SecInfo_Ntf,
    ev::Ev_MT_ParseSecInfoResult_Ntf,
    ev::Ev_MT_BLL_GetCACertIDList_Req,
    ev::Ev_MT_BLL_ExportCACertByID_Req,
    ev::Ev_MT_BLL_DeleteCACertByID_Req,
    ev::Ev_MT_BLL_SecbizTest_Req,
    ev::Ev_MT_BLL_ImportSignCert_Cmd,
    ev::Ev_MT_BLL_ImportEncPEMCert_Cmd,
    ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd,
    ev::Ev_MT_BLL_ExportSignCert_Req,
    ev::Ev_MT_BLL_ExportEncCert_Req,
    ev::Ev_MT_BLL_CreateSignCert_Req,
    ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd,
    ev::Ev_MT_GetPeerAutXML_Rsp,
    ev::Ev_MT_PeerNeedAuth_Cmd,
    ev::Ev_MT_BLL_CancelStrongAut_Cmd,
    ev::Ev_MT_BLL_EnterDynamicPassword_Cmd,
    ev::Ev_MT_GetDynPwdInfo_Rsp,
    ev::Ev_MT_ParseSecInfoResult_Ntf,
    ev::Ev_MT_GetCancelAuthXml_Rsp,
    ev::Ev_MT_PeerCancelAuth_Ntf,
    ev::Ev_MT_ImportSecCert_Ntf,
    ev::Ev_MT_BLL_ImportEncCert_Cmd,
    ev::Ev_MT_BLL_ImportKeyPair_Cmd,
    ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd,
    ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req,
    ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd,
    ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req,
    ev::Ev_MT_GmAndRandomNumSelfTest_Ntf,
    ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp,
    ev::Ev_MT_KeyPairConsistencySelfTest_Ntf,
    ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp,
    ev::Ev_MT_BLL_SecTestQTDevice_Req,
};

// The names with a handler of their own (strong authentication, device test).
const std::vector<std::string> kSecModOwnNames = {
    ev::Ev_MT_GetPeerAutXML_Rsp,      ev::Ev_Mtpa_SecInfo_Ntf,
    ev::Ev_MT_PeerNeedAuth_Cmd,       ev::Ev_MT_BLL_CancelStrongAut_Cmd,
    ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, ev::Ev_MT_GetDynPwdInfo_Rsp,
    ev::Ev_MT_ParseSecInfoResult_Ntf, ev::Ev_MT_GetCancelAuthXml_Rsp,
    ev::Ev_MT_PeerCancelAuth_Ntf,     ev::Ev_MT_BLL_SecTestQTDevice_Req,
};

// The service on the real bus, the desktop side ("ui") and mtsec as fakes.
class SecModuleTest : public testing::Test {
 protected:
  SecModuleTest() {
    ui_ = fx_.Bus().Fake("ui");
    mtsec_ = fx_.Bus().Fake("mtsec");
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  }

  CMtServiceSecHandler* Sec() {
    return static_cast<CMtServiceSecHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleSec));
  }

  mtservicetest::ServiceFixture fx_;
  FakePeer ui_;
  FakePeer mtsec_;
  sectest::SecQtClear clear_;  // ends before the service stops
};

TEST_F(SecModuleTest, EveryRelayRenamesRoutesAndKeepsItsBodies) {
  ASSERT_EQ(mtsec_.AppId(), 137u);
  ASSERT_EQ(std::size(kSecModRows), 41u);
  const std::string uiHop = ui_.Key();
  for (const SecModRow& row : kSecModRows) {
    if (std::string_view(row.in).starts_with(ev::family::kMtBll)) {
      mtsec_.Subscribe({row.out});
    } else if (row.route == kFwd) {
      ui_.Subscribe({row.out});  // answers find the asking session by themselves
    }
  }
  fx_.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(fx_.Base() + "/sec_module_rows.log", log4cplus::INFO_LOG_LEVEL);

  uint32_t i = 0;
  for (const SecModRow& row : kSecModRows) {
    SCOPED_TRACE(row.in);
    const mt::TString body0 = mtpbtest::Str(std::string("body of ") + row.in);
    const mt::TU32 body1 = mtpbtest::U32(++i);
    CMtMsg msg = svctest::Msg(row.in, body0, body1);
    if (std::string_view(row.in).starts_with(ev::family::kMtBll)) {
      // From the desktop side, which came over one hop already.
      msg.SetReqPath({"7*0"});
      ui_.Send(msg);
      fx_.Bus().RunUntilIdle();
      const std::vector<std::string> path =
          row.route == kReq ? std::vector<std::string>{"7*0", uiHop} : std::vector<std::string>{"7*0"};
      mtsec_.Expect(row.out).From(svctest::kServiceIid).WithPath(path).WithBodyCount(2).With(body0).With(body1);
    } else {
      // From mtsec, along the path of the desktop's request; a reply that
      // nobody subscribes finds the service by its session.
      msg.SetReqPath({"7*0", uiHop});
      if (!row.subscribed) msg.SetSessionId(svctest::kServiceKey);
      mtsec_.Send(msg);
      fx_.Bus().RunUntilIdle();
      const std::vector<std::string> path =
          row.route == kRsp ? std::vector<std::string>{"7*0"} : std::vector<std::string>{"7*0", uiHop};
      ui_.Expect(row.out).From(svctest::kServiceIid).WithPath(path).WithBodyCount(2).With(body0).With(body1);
    }
    mtsec_.ExpectNothingElse();
    ui_.ExpectNothingElse();
  }
  log.Stop();
  // The relays write no line of their own.
  EXPECT_EQ(log.Text().find("CMtServiceSecHandler"), std::string::npos) << log.Text();
}

TEST_F(SecModuleTest, RepliesAreNotSubscribedButMappedAndComeBySession) {
  const std::string uiHop = ui_.Key();
  for (const SecModRow& row : kSecModRows) {
    if (row.subscribed) continue;
    SCOPED_TRACE(row.in);
    // Without a session nobody takes it to the service.
    CMtMsg lost = svctest::Msg(row.in, mtpbtest::U32(1));
    lost.SetReqPath({uiHop});
    mtsec_.Send(lost);
    fx_.Bus().RunUntilIdle();
    ui_.ExpectNothingElse();
    // By its session it is relayed.
    CMtMsg routed = svctest::Msg(row.in, mtpbtest::U32(2));
    routed.SetReqPath({uiHop});
    routed.SetSessionId(svctest::kServiceKey);
    mtsec_.Send(routed);
    fx_.Bus().RunUntilIdle();
    ui_.Expect(row.out).WithPath({}).With(mtpbtest::U32(2));
    ui_.ExpectNothingElse();
  }
}

TEST_F(SecModuleTest, MapHoldsTheFiftyOneNamesAndTheThreeTimers) {
  std::vector<std::string> want;
  for (const SecModRow& row : kSecModRows) want.emplace_back(row.in);
  want.insert(want.end(), kSecModOwnNames.begin(), kSecModOwnNames.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Sec()->GetMsgNames(), want);
  EXPECT_EQ(want.size(), 51u);
  for (uint32_t id : {29496u, 29497u, 29498u}) EXPECT_TRUE(Sec()->IsTimerRegistered(id)) << id;
  // Names the module does not map are left to the others.
  CMtMsg other = svctest::Msg(ev::Ev_MT_BLL_SecTestQTDevice_Rsp, mtpbtest::U32(0));
  EXPECT_EQ(Sec()->HandleMsg(&other, 0, 0), 0u);
}

TEST_F(SecModuleTest, DeviceTestAnswersZeroAndTheFlagToTheAskingSession) {
  svctest::ServiceLogCapture log(fx_.Base() + "/sec_module_qtdev.log", log4cplus::INFO_LOG_LEVEL);
  // Two desktop sessions: the answer goes back to whichever asked.
  FakePeer other = fx_.Bus().Fake("desk");
  for (bool pull : {true, false}) {
    for (FakePeer* asker : {&ui_, &other}) {
      FakePeer& idle = asker == &ui_ ? other : ui_;
      SCOPED_TRACE(std::string(pull ? "pull " : "no pull ") + asker->Name());
      asker->Send(ev::Ev_MT_BLL_SecTestQTDevice_Req, mtpbtest::Bool(pull));
      fx_.Bus().RunUntilIdle();
      asker->Expect(ev::Ev_MT_BLL_SecTestQTDevice_Rsp)
          .From(svctest::kServiceIid)
          .WithSession(svctest::kServiceKey)
          .WithBodyCount(2)
          .WithBody(0, mtpbtest::U32(0))
          .WithBody(1, mtpbtest::Bool(pull));
      asker->ExpectNothingElse();
      idle.ExpectNothingElse();
    }
  }
  // Without a flag there is nothing to test: taken, not answered.
  struct BadCase {
    const char* name;
    CMtMsg msg;
  } bad[] = {
      {"no body", svctest::Msg(ev::Ev_MT_BLL_SecTestQTDevice_Req)},
      {"a number", svctest::Msg(ev::Ev_MT_BLL_SecTestQTDevice_Req, mtpbtest::U32(1))},
  };
  for (BadCase& c : bad) {
    SCOPED_TRACE(c.name);
    ui_.Send(c.msg);
    fx_.Bus().RunUntilIdle();
    ui_.ExpectNothingElse();
    EXPECT_EQ(Sec()->HandleMsg(&c.msg, 0, 0), 1u);
  }
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {R"(ptPull = 1)", R"(ptPull = 0)", R"(test result: 0)"}) {
    EXPECT_TRUE(std::regex_search(
        text, std::regex(std::string(R"(MDL_MTCONF \(mtservicesechandler\.cpp:\d+\)\[CMtChan::OnSecTestQTDevice_Req\] )") + line +
                         "\n")))
        << line << "\n" << text;
  }
}

TEST_F(SecModuleTest, ExitLeavesTheModuleAndItsState) {
  CMtServiceSecHandler* sec = Sec();
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(CMtServiceSecHandler::GetInstance(), sec);
  sectest::SetQtCallGuid("kept-call");
  sec->Exit();
  EXPECT_EQ(CMtServiceSecHandler::GetInstance(), sec);
  // The service's own release calls Exit too.
  EXPECT_EQ(fx_.StopNow("mtservice"), 1);
  EXPECT_EQ(CMtServiceSecHandler::GetInstance(nullptr), sec);
  EXPECT_STREQ(sec->m_achQtCallGuid, "kept-call");
}

// The service started on a bus whose dispatch is a fake: its Init runs on
// the service's task, and the module's subscription is one command with the
// list in its order.
TEST(SecModule, InitSubscribesTheListInItsOrder) {
  ASSERT_EQ(kSecModSubscription.size(), 40u);
  mt::TSubsMsgID want;
  for (const std::string& name : kSecModSubscription) want.add_msgid(name);
  mtservicetest::ServiceFixture fx({.startDispatch = false});
  mtbustest::BusHarness& bus = fx.Bus();
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  bus.Start("mtservice", &MtServiceStart, &MtServiceStop);
  sectest::SecQtClear clear;
  bus.RunUntilIdle();
  const auto pending = dispatch.PendingNames();
  const size_t subscriptions = std::count(pending.begin(), pending.end(), std::string(ev::Ev_MT_Subscribe_Cmd));
  size_t matching = 0;
  for (size_t i = 0; i < subscriptions; ++i) {
    auto cmd = dispatch.Prepone(ev::Ev_MT_Subscribe_Cmd);
    ASSERT_TRUE(cmd.Found());
    const auto* ids = cmd.Msg().GetBody<mt::TSubsMsgID>(0);
    ASSERT_NE(ids, nullptr);
    if (ids->msgid_size() == 0 || ids->msgid(0) != ev::Ev_MT_BLL_ImportCACert_Cmd) continue;  // another module's
    ++matching;
    EXPECT_EQ(cmd.Msg().GetSessionId(), "");
    EXPECT_EQ(cmd.Msg().GetBodyCount(), 1u);
    EXPECT_EQ(ids->SerializeAsString(), want.SerializeAsString()) << mtbustest::DescribeWhole(*ids);
  }
  EXPECT_EQ(matching, 1u);
  dispatch.Clear();  // the rest of the service's start
}

// The two relays as the configuration module uses them, seen at a fake bus.
TEST(ModuleSec, ForwardingRenamesAndPicksTheRouteFromTheNewName) {
  sectest::SecQtClear clear;
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  struct Case {
    const char* name;
    bool toSrv;
    const char* in;
    const char* out;
    const char* wantSession;
    std::vector<std::string> wantPath;
  } const cases[] = {
      {"a request is pushed onto the path", true, ev::Ev_MT_BLL_ExportMtcfg_Req, ev::Ev_MT_ExportMtcfg_Req, "", {"1*0", "5*0"}},
      {"a command is a notification", true, ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd, "", {"1*0"}},
      {"an answer pops the path", false, ev::Ev_MT_ExportMtcfg_Rsp, ev::Ev_MT_BLL_ExportMtcfg_Rsp, "1*0", {}},
      {"a result is a notification", false, ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_BLL_SrvStartResult_Ntf, "", {"1*0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(c.in);
    msg.SetSessionId("5*0");
    msg.SetReqPath({"1*0"});
    msg.AddBody(mtpbtest::U32(7));
    if (c.toSrv) {
      CMtServiceSecHandler::ForwardToComponent(msg);
    } else {
      CMtServiceSecHandler::ForwardToUi(msg);
    }
    bus.RunUntilIdle();
    dispatch.Expect(c.out).WithSession(c.wantSession).WithPath(c.wantPath).With(mtpbtest::U32(7));
    dispatch.ExpectNothingElse();
  }
  // A name of the other family is refused with a warning, nothing posted.
  svctest::ServiceLogCapture log(::testing::TempDir() + "sec_module_prefix.log", log4cplus::WARN_LOG_LEVEL);
  CMtMsg wrong;
  wrong.SetMsgId(ev::Ev_MT_SrvStart_Cmd);
  CMtServiceSecHandler::ForwardToUi(wrong);  // bus name: fine for ForwardToUi
  bus.RunUntilIdle();
  dispatch.Expect(ev::Ev_MT_BLL_SrvStart_Cmd);
  CMtMsg notBll;
  notBll.SetMsgId(ev::Ev_MT_SrvStart_Cmd);
  CMtServiceSecHandler::ForwardToComponent(notBll);
  CMtMsg bll;
  bll.SetMsgId(ev::Ev_MT_BLL_SrvStart_Cmd);
  CMtServiceSecHandler::ForwardToUi(bll);  // would become Ev_MT_BLL_BLL_...
  bus.RunUntilIdle();
  dispatch.ExpectNothingElse();
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find(std::string("[CMtServiceSecHandler::ForwardToComponent] ") + ev::Ev_MT_SrvStart_Cmd),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string("[CMtServiceSecHandler::ForwardToUi] ") + ev::Ev_MT_BLL_SrvStart_Cmd),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace sec_module_test
