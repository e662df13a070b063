// The results on the real road: the service logs in to the fake server over
// wss and out again; the bridge sees the connection result, the server
// states and the answers the result callback posts, the data store holds
// the server state next to the conference fields another component keeps,
// the unregistration answer stops the logout timer, and a dropped
// connection reports the server disconnected.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "dcs_env.h"
#include "dcsadp.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace results_road_test {

using namespace std::chrono_literals;

constexpr char kResultsRoadKey[] = "emMt_Rt_DCSSrvState";

void ExpectServerState(mtbustest::FakePeer& svc, uint32_t state) {
  auto got = svc.Prepone(ev::Ev_MT_ServerState_Ntf);
  ASSERT_TRUE(got.Found()) << "no server state " << state;
  got.WithBodyCount(2)
      .With(dcstest::Text<mt::TU32>("value: 13"))
      .With(dcstest::Text<mt::TU32>("value: " + std::to_string(state)));
}

TEST(ResultsRoadTest, LoginAndLogoutReportTheServerState) {
  dcstest::DcsEnv env;
  dcstest::Write(kResultsRoadKey,
                 dcstest::Text<mt::TDCSSrvState>(R"(server_state: emIdle in_conf: true conf_e164: "9990001")"));

  env.Svc().Send(ev::Ev_MT_DCS_LoginSrv_Req, dcstest::DcsEnv::RegInfo(dcstest::kDcsEnvHost, env.Fake().TlsPort()));
  env.Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .WithBodyCount(1)
      .With(dcstest::Text<mt::TDCSConnectResult>("success: true errorcode: emLoginSuccess"));
  auto rsp = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(rsp.Found());
  const std::string token = DcsAdp::GetAccountToken();
  EXPECT_EQ(token.size(), 32u);  // the fake's fresh token, as the adapter holds it
  rsp.WithBodyCount(2)
      .With(dcstest::Text<mt::TMTDCSResult>("success: true errorcode: 0"))
      .With(dcstest::Text<mt::TString>("value: '" + token + "'"));
  env.Run();
  ExpectServerState(env.Svc(), 2);
  ExpectServerState(env.Svc(), 3);
  mt::TDCSSrvState stored;
  ASSERT_TRUE(dcstest::ReadInto(kResultsRoadKey, &stored));
  dcstest::ExpectSame(
      dcstest::Text<mt::TDCSSrvState>(R"(server_state: emLogin_Succ in_conf: true conf_e164: "9990001")"), stored);
  env.Svc().Clear();

  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Svc()
      .Await(ev::Ev_MT_DCS_Logout_Rsp)
      .WithBodyCount(1)
      .With(dcstest::Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  env.Run();
  ExpectServerState(env.Svc(), 4);
  // The logout timer is stopped: no second answer from its expiry.
  env.Advance(2s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);

  // The server drops the login connection: disconnected, the conference
  // fields still as the other component left them.
  ASSERT_TRUE(env.Fake().Close("login"));
  env.Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .WithBodyCount(1)
      .With(dcstest::Text<mt::TDCSConnectResult>("success: false errorcode: emLoginDisconnect"));
  env.Run();
  ExpectServerState(env.Svc(), 5);
  ASSERT_TRUE(dcstest::ReadInto(kResultsRoadKey, &stored));
  dcstest::ExpectSame(
      dcstest::Text<mt::TDCSSrvState>(R"(server_state: emDisconnected in_conf: true conf_e164: "9990001")"), stored);
}

}  // namespace results_road_test
