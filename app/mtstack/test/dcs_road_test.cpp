// The data conference over the whole stack, as the desktop drives it: the
// stack is up (the data-conference service started on the session's start
// command, as every component the desktop asks for), the session logs in at
// the address server, then at the data-conference server (fake, wss with the
// test CA), creates a conference there, draws a line on a board and gets it
// back, logs out. A plain-ws server gets nothing while the setting that
// allows it is off; after the stop no WebSocket thread is left and no secret
// of the run is in the clear.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zurtest/threads.h"

namespace dcs_road_test {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

constexpr char kRoadConfE164[] = "0512119997001";
constexpr char kRoadConfName[] = "Road whiteboard";
constexpr char kRoadTab[] = "road-tab-1";
// The fake's number for the first user that registers with it.
constexpr char kRoadDrawerE164[] = "1000000000001";
constexpr uint32_t kRoadServerTypeDcs = 13;  // emDCS
constexpr uint32_t kRoadLoginSucc = 3;       // emLogin_Succ

// The message types of the texts the fake received, oldest first.
std::vector<std::string> RoadMsgTypes(const std::vector<mtdcstest::DcsFrame>& frames) {
  std::vector<std::string> out;
  for (const mtdcstest::DcsFrame& f : frames) {
    const size_t at = f.text.find("\"msgtype\":\"");
    const size_t begin = at == std::string::npos ? at : at + 11;
    out.push_back(at == std::string::npos ? "?" : f.text.substr(begin, f.text.find('"', begin) - begin));
  }
  return out;
}

// Takes the watcher's Ev_MT_ServerState_Ntf until the data-conference one
// with `state` (other servers' and earlier states are passed over).
bool RoadDcsStateArrived(WholeStack& stack, uint32_t state) {
  FakePeer& watch = stack.Watch();
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    Expectation got = watch.Await(ev::Ev_MT_ServerState_Ntf, kWait);
    if (!got.Found()) return false;
    const auto* type = Body<mt::TU32>(got, 0);
    const auto* value = Body<mt::TU32>(got, 1);
    if (type != nullptr && value != nullptr && type->value() == kRoadServerTypeDcs && value->value() == state) {
      return true;
    }
  }
  return false;
}

mt::TDCSWbLineOperInfo RoadLine() {
  mt::TDCSWbLineOperInfo info;
  info.set_tabid(kRoadTab);
  info.set_subpageid(1);
  mt::TDCSWbLine* line = info.mutable_line();
  line->mutable_entity()->set_entityid("6f1c2d3e-4b5a-4c6d-8e7f-901234567890");
  line->mutable_entity()->set_lock(false);
  line->mutable_beginpt()->set_posx(10);
  line->mutable_beginpt()->set_posy(-20);
  line->mutable_endpt()->set_posx(300);
  line->mutable_endpt()->set_posy(400);
  line->set_linewidth(3);
  line->set_rgb(0xFF112233u);
  return info;
}

TEST(DcsRoadTest, LoginCreateDrawAndLogoutOverWss) {
  WholeStack stack({.mediaPeer = false, .bridge = false, .dcs = true});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  mtdcstest::FakeDcs& dcs = stack.Dcs();
  // The data-conference service reads the platform login's account.
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  session.Subscribe({ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, ev::Ev_MT_BLL_DCS_Oper_Rsp,
                     ev::Ev_MT_BLL_DCS_Logout_Rsp});
  watch.Subscribe({ev::Ev_MT_ServerState_Ntf, ev::Ev_MT_DCS_LoginResult_Ntf});
  watch.Clear();

  // Login over wss: the registration answer, and the server state (13, 3).
  mt::TDCSRegInfo reg;
  reg.set_ip("127.0.0.1");
  reg.set_port(dcs.TlsPort());
  reg.set_mttype(mt::emTypeLumalink);
  session.Send(ev::Ev_MT_BLL_DCS_LoginSrv_Req, reg);
  Expectation login = session.Await(ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, kWait);
  ASSERT_TRUE(login.Found()) << dcs.Log();
  const auto* loginResult = Body<mt::TMTDCSResult>(login, 0);
  ASSERT_NE(loginResult, nullptr);
  EXPECT_TRUE(loginResult->success()) << OneLine(*loginResult);
  EXPECT_TRUE(RoadDcsStateArrived(stack, kRoadLoginSucc)) << "no Ev_MT_ServerState_Ntf (13, 3)";
  std::vector<mtdcstest::DcsFrame> frames = dcs.WaitFramesOf("MT_DCS_USER_REGIST_REQ", 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "login");
  EXPECT_EQ(RoadMsgTypes(dcs.Frames()), std::vector<std::string>{"MT_DCS_USER_REGIST_REQ"});
  EXPECT_NE(frames[0].text.find(std::string("\"username\":\"") + apstest::kFakeUser + "\""), std::string::npos)
      << "the platform login's user";
  // The token the fake gave, as the service's later requests carry it.
  std::string token;

  // Create: the address, the conference connection (wss, the fake's own
  // port) and the join, then the answer; the bridge keeps in_conf.
  mt::TDCSCreateConf create;
  create.set_conftype(mt::emConfTypeMCC);
  create.set_confe164(kRoadConfE164);
  create.set_confname(kRoadConfName);
  create.set_confmode(mt::emConfModeManage);
  create.set_confadmine164(apstest::kFakeE164);
  create.set_adminmttype(mt::emTypeLumalink);
  session.Send(ev::Ev_MT_BLL_DCS_CreateConf_Req, create);
  Expectation created = session.Await(ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kWait);
  ASSERT_TRUE(created.Found()) << dcs.Log();
  const auto* createResult = Body<mt::TDCSCreateConfResult>(created, 0);
  ASSERT_NE(createResult, nullptr);
  EXPECT_TRUE(createResult->success()) << OneLine(*createResult);
  EXPECT_EQ(createResult->confe164(), kRoadConfE164);
  EXPECT_EQ(createResult->confname(), kRoadConfName);
  EXPECT_TRUE(stack.PumpUntil([] { return Stored<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").in_conf(); }))
      << OneLine(Stored<mt::TDCSSrvState>("emMt_Rt_DCSSrvState"));
  EXPECT_EQ(Stored<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").conf_e164(), kRoadConfE164);
  EXPECT_EQ(RoadMsgTypes(dcs.Frames()), (std::vector<std::string>{"MT_DCS_USER_REGIST_REQ", "MT_DCS_CREATE_CONF_REQ",
                                                                  "MT_DCS_GET_CONFADDR_REQ", "MT_DCS_JOIN_CONF_REQ"}));
  frames = dcs.FramesOf("MT_DCS_JOIN_CONF_REQ");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "conf");
  frames = dcs.FramesOf("MT_DCS_CREATE_CONF_REQ");
  ASSERT_EQ(frames.size(), 1u);
  {
    const size_t at = frames[0].text.find("\"account_token\":\"");
    ASSERT_NE(at, std::string::npos) << "the create request carries the token";
    token = frames[0].text.substr(at + 17, frames[0].text.find('"', at + 17) - at - 17);
    EXPECT_EQ(token.size(), 32u);
  }

  // A line drawn on the board comes back as the server's answer, the same
  // line with the server's sequence and the drawer's number.
  const mt::TDCSWbLineOperInfo line = RoadLine();
  mt::TDCSOperReq oper;
  oper.set_oper(mt::emWbLineOperInfo);
  oper.set_confe164(kRoadConfE164);
  oper.set_tabid(kRoadTab);
  oper.set_wbpageid(1);
  CMtMsg draw;
  draw.SetMsgId(ev::Ev_MT_BLL_DCS_Oper_Cmd);
  draw.AddBody(oper);
  draw.AddBody(line);
  session.Send(draw);
  Expectation drawn = session.Await(ev::Ev_MT_BLL_DCS_Oper_Rsp, kWait);
  ASSERT_TRUE(drawn.Found()) << dcs.Log();
  const auto* content = Body<mt::TDCSOperContent>(drawn, 0);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->oper(), mt::emWbLineOperInfo);
  EXPECT_EQ(content->confe164(), kRoadConfE164);
  EXPECT_EQ(content->tabid(), kRoadTab);
  EXPECT_EQ(content->wbpageid(), 1u);
  EXPECT_EQ(content->msgsequence(), 1u);
  EXPECT_EQ(content->msgid(), 1u);
  EXPECT_EQ(content->frome164(), kRoadDrawerE164);
  drawn.WithBody(1, line);

  // Logout: the unregistration and its answer.
  session.Send(ev::Ev_MT_BLL_DCS_Logout_Req);
  Expectation logout = session.Await(ev::Ev_MT_BLL_DCS_Logout_Rsp, kWait);
  ASSERT_TRUE(logout.Found()) << dcs.Log();
  const auto* logoutResult = Body<mt::TMTDCSResult>(logout, 0);
  ASSERT_NE(logoutResult, nullptr);
  EXPECT_TRUE(logoutResult->success()) << OneLine(*logoutResult);
  ASSERT_EQ(dcs.WaitFramesOf("MT_DCS_USER_UNREG_REQ", 1).size(), 1u);
  EXPECT_EQ(dcs.FramesOf("MT_DCS_DRAWENTITY_REQ").size(), 1u);
  EXPECT_EQ(RoadMsgTypes(dcs.Frames()).size(), 6u);

  // No error so far.
  for (const std::string& line : stack.ErrorLines()) ADD_FAILURE() << "error line: " << line;
  const size_t errorsBefore = stack.ErrorLines().size();

  // A plain-ws server: the service speaks wss to it, the handshake fails,
  // the fake gets no text.
  watch.Clear();
  reg.set_port(dcs.Port());
  session.Send(ev::Ev_MT_BLL_DCS_LoginSrv_Req, reg);
  bool failed = false;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!failed && std::chrono::steady_clock::now() < deadline) {
    Expectation result = watch.Await(ev::Ev_MT_DCS_LoginResult_Ntf, kWait);
    if (!result.Found()) break;
    const auto* connect = Body<mt::TDCSConnectResult>(result, 0);
    failed = connect != nullptr && connect->errorcode() == mt::emLoginFailed;
  }
  EXPECT_TRUE(failed) << "no failed login connection to the plain-ws port";
  EXPECT_EQ(dcs.Frames().size(), 6u) << "the plain-ws server got a text";

  const std::string dcsLog = dcs.Log();
  EXPECT_EQ(stack.StopAll(), 0);
  // No WebSocket thread after the stop: the socket task has ended when the
  // stop returns, its thread goes a moment later.
  EXPECT_EQ(zurtest::ThreadsNamedOnceAt("WSSocketProc", 0), 0u) << "a WebSocket thread is left after the stop";
  EXPECT_TRUE(stack.StopFakes());

  // Neither the password nor the token in the clear: not in the fake's log,
  // not in what the stack left under its base.
  std::set<std::string> secrets = {apstest::kFakePassword};
  if (!token.empty()) secrets.insert(token);
  for (const std::string& secret : secrets) {
    EXPECT_EQ(dcsLog.find(secret), std::string::npos) << "a secret in the fake's log";
  }
  for (const auto& [path, text] : stack.BaseFiles()) {
    for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << path;
  }
  // The one failure provoked on purpose (wss to the plain-ws port) leaves
  // the WebSocket library's connection-error lines; nothing else may.
  const std::vector<std::string> errors = stack.ErrorLines();
  for (size_t i = errorsBefore; i < errors.size(); ++i) {
    const bool connectError = errors[i].find("[MDL_WEBSOCKET") != std::string::npos &&
                              errors[i].find("callback_lws_protocol") != std::string::npos;
    EXPECT_TRUE(connectError) << "error line: " << errors[i];
  }
}

}  // namespace
}  // namespace dcs_road_test
