// The terminal service's server-login engine, its network notice and the
// upgrade check over the whole stack, after the login at the address server
// (fake) and the RTC registration it brings (fake RTC server):
// - the desktop reports another local address: the data store keeps it, the
//   terminal registers again from it, the REST and RTC services hear of the
//   change and the network-management agent gets the dotted texts; the same
//   address again only goes to the agent;
// - the desktop asks the engine to log in to the platform API: it logs in at
//   the web API (fake) with the account's e-mail and the stored platform
//   password, and the desktop's server-state table shows the success;
// - the desktop's upgrade check reaches the upgrade client's command.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace login_engine_road_test {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtstacktest::kWait;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The account's e-mail the fake address server hands out: the platform API's
// user name.
constexpr char kRoadEmail[] = "alice@mail.fake";

// The local network the desktop reports after the login: another loopback
// address than the one the first registration came from.
mt::TNetUsedInfo RoadNetInfo() {
  mt::TNetUsedInfo info;
  info.set_ip(apstest::Ipv4("127.0.0.5"));
  info.set_mask(apstest::Ipv4("255.0.0.0"));
  info.set_gateway_ip(apstest::Ipv4("127.0.0.1"));
  info.set_dns(apstest::Ipv4("127.0.0.53"));
  info.set_cur_ip_type(mt::emOnlyIpV4);
  return info;
}

// A stack without media (none of these roads carries a call).
mtstacktest::WholeStackOptions RoadOptions() {
  mtstacktest::WholeStackOptions options;
  options.mediaPeer = false;
  options.bridge = false;
  return options;
}

// The first state table of the session that shows `type` in `state`; false
// when the tables stop before one does or none has within kWait overall.
bool SvrStateReached(mtapitest::ApiSession& session, mt::EmServerType type, mt::EmServerState state,
                     mt::TMtSvrStateTable* last) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    Expectation got = session.Await(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, std::max(left, std::chrono::milliseconds(1)));
    const auto* table = mtstacktest::Body<mt::TMtSvrStateTable>(got, 0);
    if (table == nullptr) return false;
    *last = *table;
    for (const mt::TMtSvrState& item : table->state_items()) {
      if (item.svr_type() == type && item.svr_state() == state) return true;
    }
  }
  return false;
}

// A watcher of the names the modules of these roads post.
FakePeer RoadWatch(WholeStack& stack, std::initializer_list<std::string_view> names) {
  FakePeer peer = stack.Bus().Fake("engroadwatch");
  peer.Subscribe(names);
  EXPECT_TRUE(stack.Bus().RunUntilIdle());
  return peer;
}

TEST(LoginEngineRoad, AnotherLocalAddressReRegistersOnceAndIsReportedToTheAgent) {
  WholeStack stack(RoadOptions());
  ASSERT_TRUE(stack.Up());
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  FakePeer road = RoadWatch(stack, {ev::Ev_MT_UIChangeLocalIP_Ntf, ev::Ev_MT_Agent_NetInfo_Cmd});
  FakePeer& watch = stack.Watch();
  ASSERT_TRUE(stack.Bus().RunUntilIdle());
  watch.Clear();
  const size_t registersBefore = stack.Rtc().Count("register_req");

  // 1. Another address: stored, registered again from it, announced.
  const mt::TNetUsedInfo info = RoadNetInfo();
  stack.Session().Send(ev::Ev_MT_BLL_NetInfo_Ntf, info);
  Expectation changed = road.Await(ev::Ev_MT_UIChangeLocalIP_Ntf, kWait);
  ASSERT_TRUE(changed.Found());
  EXPECT_EQ(changed.Msg().GetBodyCount(), 0u);
  Expectation report = road.Await(ev::Ev_MT_Agent_NetInfo_Cmd, kWait);
  const auto* net = mtstacktest::Body<mt::TNMSNetInfo>(report, 0);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->ip(), "127.0.0.5");
  EXPECT_EQ(net->dns(), "127.0.0.53");
  EXPECT_EQ(net->gateway(), "127.0.0.1");
  const auto stored = Stored<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo");
  EXPECT_EQ(stored.SerializeAsString(), info.SerializeAsString()) << mtstacktest::OneLine(stored);

  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_RegResult_Ntf}))
      << stack.Rtc().Log();
  ASSERT_TRUE(stack.WaitFrames("register_req", registersBefore + 1)) << stack.Rtc().Log();
  const std::vector<Json::Value> registers = stack.Rtc().Frames("register_req");
  ASSERT_GT(registers.size(), registersBefore);
  ASSERT_GT(registersBefore, 0u);
  EXPECT_EQ(registers[0].get("from", "").asString().find("@127.0.0.5:"), std::string::npos) << registers[0];
  for (size_t i = registersBefore; i < registers.size(); ++i) {
    EXPECT_NE(registers[i].get("from", "").asString().find("@127.0.0.5:"), std::string::npos)
        << "a register_req from the new address: " << registers[i];
  }
  watch.Prepone(ev::Ev_Mtpa_RegistReq_Cmd);
  Expectation result = watch.Prepone(ev::Ev_Mtpa_RegResult_Ntf);
  const auto* registered = mtstacktest::Body<mt::TBOOL32>(result, 1);
  ASSERT_NE(registered, nullptr);
  EXPECT_TRUE(registered->value());
  EXPECT_TRUE(stack.PumpUntil(mtstacktest::RtcRegistered)) << "registered again";

  // 2. The same address again: only the agent hears of it.
  ASSERT_TRUE(stack.Bus().RunUntilIdle());
  watch.Clear();
  road.Clear();
  const size_t registersAfter = stack.Rtc().Count("register_req");
  stack.Session().Send(ev::Ev_MT_BLL_NetInfo_Ntf, info);
  Expectation again = road.Await(ev::Ev_MT_Agent_NetInfo_Cmd, kWait);
  const auto* sameNet = mtstacktest::Body<mt::TNMSNetInfo>(again, 0);
  ASSERT_NE(sameNet, nullptr);
  EXPECT_EQ(sameNet->ip(), "127.0.0.5");
  ASSERT_TRUE(stack.Bus().RunUntilIdle());
  road.ExpectNone(ev::Ev_MT_UIChangeLocalIP_Ntf);
  watch.ExpectNone(ev::Ev_Mtpa_RegistReq_Cmd);
  EXPECT_EQ(stack.Rtc().Count("register_req"), registersAfter);
  EXPECT_EQ(Stored<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo").ip(), info.ip());

  EXPECT_EQ(stack.StopAll(), 0);
  // No component logged an error on these notices (the REST and RTC
  // services take the change notice also while no call is bound).
  stack.ExpectNoErrorLines();
}

TEST(LoginEngineRoad, PlatformLoginOfTheEngineUsesTheAccountsEmailAtTheWebApi) {
  mtstacktest::WholeStackOptions options = RoadOptions();
  options.apsMtInfo = std::string(R"({"m_szEmail": ")") + kRoadEmail + "\"}";
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  // The platform accepts the e-mail as the user name of its digest login.
  ASSERT_TRUE(stack.Web().SetRoutes(WholeStack::WebRoutes("", kRoadEmail)));
  mt::TMtLoginPlatformPwdCfg password;
  password.set_password(apstest::kFakePassword);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_LoginPwd", &password), 0);

  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Stored<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps").email(), kRoadEmail);
  FakePeer road = RoadWatch(stack, {ev::Ev_MT_RestPlatformAPILogin_Req});
  mtapitest::ApiSession& session = stack.Session();
  session.Clear();

  mt::TMtSvrListFromSDK list;
  list.add_server_list(mt::emNiPlatform);
  session.Send(ev::Ev_MT_BLL_Login_Cmd, list);
  Expectation request = road.Await(ev::Ev_MT_RestPlatformAPILogin_Req, kWait);
  const auto* weibo = mtstacktest::Body<mt::TMTWeiboLogin>(request, 0);
  ASSERT_NE(weibo, nullptr);
  EXPECT_EQ(weibo->username(), kRoadEmail);
  EXPECT_EQ(weibo->password(), apstest::kFakePassword);
  mt::TMtSvrStateTable table;
  EXPECT_TRUE(SvrStateReached(session, mt::emNiPlatform, mt::emLogin_Succ, &table)) << mtstacktest::OneLine(table);
  EXPECT_EQ(Stored<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus").SerializeAsString(), table.SerializeAsString());

  // At the web API: the login, answered through the digest round with the
  // e-mail; the password never in the clear beyond the first form.
  bool digestWithEmail = false;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) {
    const std::string authorization = r.Header("Authorization");
    if (r.path == "/api5/sloginNew" && authorization.rfind("Digest_SM3 ", 0) == 0) {
      digestWithEmail = digestWithEmail ||
                        authorization.find(std::string("username=\"") + kRoadEmail + "\"") != std::string::npos;
    }
    EXPECT_EQ((r.path + "?" + r.query).find(apstest::kFakePassword), std::string::npos) << r.path;
  }
  EXPECT_TRUE(digestWithEmail) << "the platform login answered the digest with the e-mail";
  EXPECT_EQ(stack.ComponentLog().find(apstest::kFakePassword), std::string::npos) << "the password in the log";

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

TEST(LoginEngineRoad, UpgradeCheckOfTheDesktopReachesTheUpgradeClient) {
  WholeStack stack(RoadOptions());
  ASSERT_TRUE(stack.Up());
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  FakePeer road = RoadWatch(stack, {ev::Ev_MT_CheckUpgrade_Cmd});

  stack.Session().Send(ev::Ev_MT_BLL_CheckUpgrade_Cmd);
  EXPECT_TRUE(road.Await(ev::Ev_MT_CheckUpgrade_Cmd, kWait).Found());

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace login_engine_road_test
