// The data-conference bridge on the real bus, between two desktop sessions
// logged in at the access gateway and a fake data-conference service: every
// row renames by its rule, takes the route of its mode, keeps the bodies and
// writes its entry line; the subscription is the service's list in its
// order; the two names subscribed but not mapped are dropped.

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "modules/mtservicedcshandler.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace {

using mtbustest::FakePeer;

constexpr std::string_view kBridgeDcsToService = ev::family::kMtBllDcs;  // rule A: to MtDcs without BLL_
constexpr std::string_view kBridgeDcsToDesktop = ev::family::kMtDcs;     // rule B: back with it

// The subscription of the data-conference bridge, in its order.
const std::vector<std::string> kBridgeDcsSubscription = {
    ev::Ev_MT_BLL_DCS_LoginSrv_Req,         ev::Ev_MT_BLL_DCS_Logout_Req,
    ev::Ev_MT_BLL_DCS_CreateConf_Req,       ev::Ev_MT_BLL_DCS_GetConfAddr_Req,
    ev::Ev_MT_BLL_DCS_QuitConf_Req,         ev::Ev_MT_BLL_DCS_ReleaseConf_Req,
    ev::Ev_MT_BLL_DCS_AddMember_Req,        ev::Ev_MT_BLL_DCS_DelMember_Req,
    ev::Ev_MT_BLL_DCS_SetConfInfo_Req,      ev::Ev_MT_BLL_DCS_Add_Operator_Req,
    ev::Ev_MT_BLL_DCS_Del_Operator_Req,     ev::Ev_MT_BLL_DCS_ApplyOper_Req,
    ev::Ev_MT_BLL_DCS_CancelOper_Req,       ev::Ev_MT_BLL_DCS_GetUserList_Req,
    ev::Ev_MT_BLL_DCS_NewWhiteBoard_Req,    ev::Ev_MT_BLL_DCS_DelWhiteBoard_Req,
    ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Req, ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Req,
    ev::Ev_MT_BLL_DCS_GetWhiteBoard_Req,    ev::Ev_MT_BLL_DCS_GetCurWhiteBoard_Req,
    ev::Ev_MT_BLL_DCS_Switch_Req,           ev::Ev_MT_BLL_DCS_Oper_Cmd,
    ev::Ev_MT_BLL_DCS_DownloadImage_Req,    ev::Ev_MT_BLL_DCS_UploadImage_Req,
    ev::Ev_MT_BLL_DCS_UploadFile_Cmd,       ev::Ev_MT_BLL_DCS_DownloadFile_Req,
    ev::Ev_MT_BLL_DCS_RejectOperator_Cmd,   ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req,
    ev::Ev_MT_DCS_LoginSrv_Rsp,             ev::Ev_MT_DCS_Logout_Rsp,
    ev::Ev_MT_DCS_CreateConf_Rsp,           ev::Ev_MT_DCS_GetConfAddr_Rsp,
    ev::Ev_MT_DCS_QuitConf_Rsp,             ev::Ev_MT_DCS_ReleaseConf_Rsp,
    ev::Ev_MT_DCS_AddMember_Rsp,            ev::Ev_MT_DCS_DelMember_Rsp,
    ev::Ev_MT_DCS_SetConfInfo_Rsp,          ev::Ev_MT_DCS_AddOperator_Rsp,
    ev::Ev_MT_DCS_DelOperator_Rsp,          ev::Ev_MT_DCS_ApplyOper_Rsp,
    ev::Ev_MT_DCS_CancelOper_Rsp,           ev::Ev_MT_DCS_GetUserList_Rsp,
    ev::Ev_MT_DCS_NewWhiteBoard_Rsp,        ev::Ev_MT_DCS_DelWhiteBoard_Rsp,
    ev::Ev_MT_DCS_DelAllWhiteBoard_Rsp,     ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp,
    ev::Ev_MT_DCS_GetWhiteBoard_Rsp,        ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp,
    ev::Ev_MT_DCS_Switch_Rsp,               ev::Ev_MT_DCS_UserJoinConf_Ntf,
    ev::Ev_MT_DCS_UserQuitConf_Ntf,         ev::Ev_MT_DCS_ReleaseConf_Ntf,
    ev::Ev_MT_DCS_AddUserFail_Ntf,          ev::Ev_MT_DCS_DelUserFail_Ntf,
    ev::Ev_MT_DCS_UpdateConfInfo_Ntf,       ev::Ev_MT_DCS_UserApplyOper_Ntf,
    ev::Ev_MT_DCS_NewWhiteBoard_Ntf,        ev::Ev_MT_DCS_DelWhiteBoard_Ntf,
    ev::Ev_MT_DCS_DelAllWhiteBoard_Ntf,     ev::Ev_MT_DCS_Switch_Ntf,
    ev::Ev_MT_DCS_Oper_Ntf,                 ev::Ev_MT_DCS_Oper_Rsp,
    ev::Ev_MT_DCS_AddOperator_Ntf,          ev::Ev_MT_DCS_DelOperator_Ntf,
    ev::Ev_MT_DCS_CurrentWhiteBoard_Ntf,    ev::Ev_MT_DCS_LoginResult_Ntf,
    ev::Ev_MT_DCS_ConfResult_Ntf,           ev::Ev_MT_DCS_DownloadImage_Rsp,
    ev::Ev_MT_DCS_DownloadImage_Ntf,        ev::Ev_MT_DCS_UploadImage_Rsp,
    ev::Ev_MT_DCS_UploadImage_Ntf,          ev::Ev_MT_DCS_DropConfCall_Ntf,
    ev::Ev_MT_DCS_RejectOper_Ntf,           ev::Ev_MT_DCS_JoinConf_Domain_Rsp,
    ev::Ev_MT_DCS_JoinConf_Domain_Req,      ev::Ev_MT_BLL_DCS_JoinConf_Domain_Rsp,
    ev::Ev_MT_DCS_GetConfInfo_Ntf,          ev::Ev_MT_DCS_JoinCascadeConf_Ntf,
    ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf, ev::Ev_MT_DCS_DataSync_Ntf,
};

// Subscribed, but no row binds them.
const std::set<std::string> kBridgeDcsUnmapped = {ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req,
                                                  ev::Ev_MT_DCS_JoinConf_Domain_Rsp};

// The rows that go out in forward mode instead of their rule's mode.
const std::set<std::string> kBridgeDcsForward = {
    ev::Ev_MT_BLL_DCS_UploadFile_Cmd,      ev::Ev_MT_BLL_DCS_DownloadFile_Req, ev::Ev_MT_BLL_DCS_RejectOperator_Cmd,
    ev::Ev_MT_BLL_DCS_JoinConf_Domain_Rsp, ev::Ev_MT_DCS_RejectOper_Ntf,       ev::Ev_MT_DCS_DropConfCall_Ntf,
    ev::Ev_MT_DCS_JoinConf_Domain_Req,
};

// Handler names that do not follow "OnDcs" + the name's tail without underscores.
const std::map<std::string, std::string> kBridgeDcsMethods = {
    {ev::Ev_MT_BLL_DCS_LoginSrv_Req, "OnLoginSrvReq"},
    {ev::Ev_MT_BLL_DCS_Add_Operator_Req, "OnAddOperatorReq"},
    {ev::Ev_MT_BLL_DCS_Del_Operator_Req, "OnDelOperatorReq"},
    {ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf, "OnDcsCascadeDelAllWhiteBoard_Ntf"},
    {ev::Ev_MT_DCS_Switch_Ntf, "OnDcsSwitch_Ntf"},
    {ev::Ev_MT_DCS_Oper_Ntf, "OnDcsOper_Ntf"},
    {ev::Ev_MT_DCS_LoginResult_Ntf, "OnDcsLoginConnectedNtf"},
    {ev::Ev_MT_DCS_ConfResult_Ntf, "OnDcsConfConnectedNtf"},
};

bool BridgeDcsStartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The outgoing name by the rules: A drops BLL_, B adds it.
std::string BridgeDcsRenamed(const std::string& in) {
  if (BridgeDcsStartsWith(in, kBridgeDcsToService)) return std::string(kBridgeDcsToDesktop) + in.substr(kBridgeDcsToService.size());
  return std::string(kBridgeDcsToService) + in.substr(kBridgeDcsToDesktop.size());
}

std::string BridgeDcsMethod(const std::string& in) {
  if (auto it = kBridgeDcsMethods.find(in); it != kBridgeDcsMethods.end()) return it->second;
  std::string tail =
      in.substr(BridgeDcsStartsWith(in, kBridgeDcsToService) ? kBridgeDcsToService.size() : kBridgeDcsToDesktop.size());
  tail.erase(std::remove(tail.begin(), tail.end(), '_'), tail.end());
  return "OnDcs" + tail;
}

std::string BridgeDcsKey(uint32_t insId) { return std::to_string(insId) + "*0"; }

std::string BridgeDcsEscaped(const std::string& s) { return std::regex_replace(s, std::regex(R"([\[\]\.])"), R"(\$&)"); }

mt::TString BridgeDcsText(const std::string& text) {
  mt::TString s;
  s.set_value(text);
  return s;
}

TEST(BridgeDcsRows, RowsAreTheSubscribedNamesButTwoAndRenameByTheirRule) {
  ASSERT_EQ(kBridgeDcsSubscription.size(), 80u);
  std::set<std::string> mapped;
  for (const TBridgeRow& row : CMtServiceDcsHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    EXPECT_TRUE(mapped.insert(row.incoming).second) << "twice";
    EXPECT_EQ(row.outgoing, BridgeDcsRenamed(row.incoming));
    EXPECT_EQ(row.post, EmBridgePost::kDispatch);
  }
  std::set<std::string> subscribed(kBridgeDcsSubscription.begin(), kBridgeDcsSubscription.end());
  for (const std::string& name : kBridgeDcsUnmapped) EXPECT_EQ(subscribed.erase(name), 1u) << name;
  EXPECT_EQ(mapped, subscribed);
  EXPECT_EQ(mapped.size(), 78u);
}

// The module's own Init on a bus that is a fake: one subscription command,
// the names in the list's order.
TEST(BridgeDcsRows, InitSubscribesTheListInItsOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceDcsHandler* dcs = CMtServiceDcsHandler::GetInstance();
  dcs->Init();
  bus.RunUntilIdle();
  mt::TSubsMsgID want;
  for (const std::string& name : kBridgeDcsSubscription) want.add_msgid(name);
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();
  dcs->Exit();
}

class BridgeDcsRoadTest : public testing::Test {
 protected:
  BridgeDcsRoadTest() {
    ui_ = env_.Bus().Fake("ui");
    std::vector<std::string> toService;
    for (const TBridgeRow& row : CMtServiceDcsHandler::Rows()) {
      if (BridgeDcsStartsWith(row.incoming, kBridgeDcsToService)) toService.emplace_back(row.outgoing);
    }
    for (const std::string& name : toService) env_.dcs.Subscribe({name});
    env_.Bus().RunUntilIdle();
  }

  // The path a request of session A carries as the service receives it:
  // the gateway puts A's hop on requests.
  std::string AHop() { return BridgeDcsKey(env_.A().InsId()); }
  static std::string GatewayKey() { return BridgeDcsKey(mtapitest::kGatewayIid); }

  bridgetest::BridgeEnv env_;
  FakePeer ui_;
};

TEST_F(BridgeDcsRoadTest, EveryRowOnTheBusWithItsRouteBodiesAndEntryLine) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_dcs_rows.log", log4cplus::INFO_LOG_LEVEL);
  for (const std::string& name : kBridgeDcsForward) {
    if (!BridgeDcsStartsWith(name, kBridgeDcsToService)) ui_.Subscribe({BridgeDcsRenamed(name)});
  }
  env_.Bus().RunUntilIdle();

  int i = 0;
  for (const TBridgeRow& row : CMtServiceDcsHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    const std::string in = row.incoming;
    const std::string out = BridgeDcsRenamed(in);
    const bool toService = BridgeDcsStartsWith(in, kBridgeDcsToService);
    const bool forward = kBridgeDcsForward.count(in) != 0;
    const mt::TString body0 = BridgeDcsText("body of " + in);
    const mt::TU32 body1 = mtpbtest::U32(i++);
    CMtMsg msg = svctest::Msg(in, body0, body1);

    if (toService) {
      // A desktop request: from session A through the gateway.
      env_.A().Send(msg);
      env_.Bus().RunUntilIdle();
      std::vector<std::string> path;
      if (in.ends_with("_Req")) path.push_back(AHop());   // the gateway's hop
      if (!forward) path.push_back(GatewayKey());         // request mode: the sender's hop
      env_.dcs.Expect(out).WithPath(path).WithBodyCount(2).With(body0).With(body1);
    } else if (!forward) {
      // An answer along a request's path reaches A only.
      msg.SetReqPath({AHop(), GatewayKey()});
      env_.dcs.Send(msg);
      env_.Bus().RunUntilIdle();
      env_.A().Expect(out).WithBodyCount(2).With(body0).With(body1);
    } else {
      // A notification: the subscribers, the path unchanged.
      msg.SetReqPath({"12*0"});
      env_.dcs.Send(msg);
      env_.Bus().RunUntilIdle();
      ui_.Expect(out).WithPath({"12*0"}).WithBodyCount(2).With(body0).With(body1);
    }
    env_.dcs.ExpectNothingElse();
    ui_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  log.Stop();
  const std::string text = log.Text();
  for (const TBridgeRow& row : CMtServiceDcsHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    const std::string line = "[CMtServiceDcsHandler::" + BridgeDcsMethod(row.incoming) + "]...\n";
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\(mtservicedcshandler\.cpp:\d+\))" + BridgeDcsEscaped(line))))
        << line;
  }
}

TEST_F(BridgeDcsRoadTest, AnswerWithoutAPathReachesEverySubscribedSession) {
  const char* const answers[] = {ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp, ev::Ev_MT_DCS_UserJoinConf_Ntf,
                                 ev::Ev_MT_DCS_Oper_Ntf};
  for (const char* in : answers) {
    SCOPED_TRACE(in);
    const std::string out = BridgeDcsRenamed(in);
    env_.A().Subscribe({out});
    env_.B().Subscribe({out});
    env_.Bus().RunUntilIdle();
    env_.dcs.Send(svctest::Msg(in, BridgeDcsText("page")));
    env_.Bus().RunUntilIdle();
    env_.A().Expect(out).With(BridgeDcsText("page"));
    env_.B().Expect(out).With(BridgeDcsText("page"));
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }
}

TEST_F(BridgeDcsRoadTest, ARequestAndItsAnswerReachTheAskingSessionOnly) {
  env_.A().Send(ev::Ev_MT_BLL_DCS_GetUserList_Req, BridgeDcsText("conf 77"));
  auto req = env_.dcs.Expect(ev::Ev_MT_DCS_GetUserList_Req).With(BridgeDcsText("conf 77"));
  ASSERT_TRUE(req.Found());
  // The answer goes back along the request's path. (With the request's
  // session id kept as well, the bus would hand it to the service twice:
  // once by that session and once by the service's subscription.)
  CMtMsg rsp = svctest::Msg(ev::Ev_MT_DCS_GetUserList_Rsp, BridgeDcsText("user list"));
  rsp.SetReqPath(req.Msg().GetReqPath());
  env_.dcs.Send(rsp);
  env_.Bus().RunUntilIdle();
  env_.A().Expect(ev::Ev_MT_BLL_DCS_GetUserList_Rsp).With(BridgeDcsText("user list")).WithBodyCount(1);
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
  env_.dcs.ExpectNothingElse();
}

TEST_F(BridgeDcsRoadTest, SubscribedNamesWithoutARowAreDeclinedAndDropped) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_dcs_unmapped.log");
  FakePeer desk = env_.Bus().Fake("desk");
  // What the two names would become by the renaming rules.
  ui_.Subscribe({ev::Ev_MT_DCS_JoinConf_Domain_Req, ev::Ev_MT_BLL_DCS_JoinConf_Domain_Rsp});
  env_.Bus().RunUntilIdle();

  auto* module = CMtServiceModulesMgr::GetModule(emMtModuleDcs);
  ASSERT_NE(module, nullptr);
  for (const std::string& name : kBridgeDcsUnmapped) {
    SCOPED_TRACE(name);
    CMtMsg direct = svctest::Msg(name, BridgeDcsText("x"));
    EXPECT_EQ(module->HandleMsg(&direct, 0, 0), 0u);
    EXPECT_EQ(direct.GetMsgId(), name);
    // Over the bus: offered to the service (it subscribed them), taken by nobody.
    desk.Send(svctest::Msg(name, BridgeDcsText("x")));
    env_.Bus().RunUntilIdle();
  }
  log.Stop();
  EXPECT_EQ(log.Text().find("CMtServiceDcsHandler"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find(ev::Ev_MT_DCS_JoinConf_Domain_Rsp), std::string::npos) << log.Text();  // it did arrive
  ui_.ExpectNothingElse();
  desk.ExpectNothingElse();
  // MtDcs subscribes the name it answers with: the desk's own copy, nothing from the service.
  env_.dcs.Expect(ev::Ev_MT_DCS_JoinConf_Domain_Rsp).From(desk);
  env_.dcs.ExpectNothingElse();
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
}

}  // namespace
