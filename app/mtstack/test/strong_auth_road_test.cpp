// Strong authentication over the whole stack: with it switched on (through
// the desktop's configuration command) a call to a meeting is not dialled:
// the terminal service asks the security application (the real mtsec) for
// the peer's document and the protocol side to start the authentication,
// mtsec broadcasts the document and the terminal service hands it to the
// protocol side, and the RTC server sees no setup; the user's hang-up
// cancels the authentication (mtsec's cancel document, handed on the same
// way) and the desktop is told so. Switched off again, the next call
// connects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace strongauthroad {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::kWait;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The desktop switches strong authentication on or off; true once the data
// store holds the new value.
bool StrongAuthSwitched(WholeStack& stack, bool on) {
  stack.Session().Send(ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Cmd, Bool(on));
  return stack.PumpUntil([&] {
    mt::TBOOL32 stored;
    return Stored("emMt_Cfg_TEnableStrongAut", &stored) && stored.value() == on;
  });
}

// The document of a strong-authentication message that reached `peer`
// (one TString: the whole 1025-byte area of mtsec, the text up to its first
// zero returned); "" when none came.
std::string Document(WholeStack& stack, FakePeer& peer, const char* name) {
  if (!stack.ArrivedInOrder(peer, {name})) return {};
  Expectation got = peer.Prepone(name).WithBodyCount(1);
  const auto* text = mtstacktest::Body<mt::TString>(got, 0);
  if (text == nullptr) return {};
  EXPECT_EQ(text->value().size(), 1025u) << name;
  return std::string(text->value().c_str());
}

TEST(StrongAuthRoad, CallWaitsForTheAuthenticationHangUpCancelsItAndSwitchedOffTheCallConnects) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  // A watcher of the requests to mtsec and of its documents; the protocol
  // side, which the stack has no component for, takes the authentication
  // command and the documents the terminal service hands on.
  FakePeer& mtsec = stack.StandIn("strongauth-secwatch", {ev::Ev_MT_GetPeerAutXML_Req, ev::Ev_MT_GetPeerAutXML_Rsp,
                                                           ev::Ev_MT_GetCancelAuthXml_Req,
                                                           ev::Ev_MT_GetCancelAuthXml_Rsp});
  FakePeer& pa = stack.StandIn("strongauth-mtpa", {ev::Ev_Mtpa_StartSecStrongAuth_Cmd, ev::Ev_Mtpa_PeerStrongAut_Cmd,
                                                   ev::Ev_Mtpa_CancelAuthXML_Cmd});
  session.Subscribe({ev::Ev_MT_BLL_CancelAuth_Ntf});
  ASSERT_TRUE(StrongAuthSwitched(stack, true));

  // 1. The call waits: the two requests, nothing dialled.
  const size_t setups = stack.Rtc().Count("setup");
  watch.Clear();
  session.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam(mtstacktest::kMeetingE164));
  ASSERT_TRUE(stack.ArrivedInOrder(mtsec, {ev::Ev_MT_GetPeerAutXML_Req}));
  ASSERT_TRUE(stack.ArrivedInOrder(pa, {ev::Ev_Mtpa_StartSecStrongAuth_Cmd}));
  Expectation request = mtsec.Prepone(ev::Ev_MT_GetPeerAutXML_Req).WithBodyCount(2);
  const auto* authMsg = mtstacktest::Body<mt::TMtTerAuthMsg>(request, 0);
  const auto* authCmd = mtstacktest::Body<mt::TMtTerAuthCmd>(request, 1);
  ASSERT_NE(authMsg, nullptr);
  ASSERT_NE(authCmd, nullptr);
  const std::string guid = authMsg->callid();
  EXPECT_EQ(guid.size(), 32u) << guid;
  EXPECT_EQ(authMsg->is_authforcall(), 1);
  EXPECT_EQ(authCmd->authee_name(), mtstacktest::kMeetingE164);
  EXPECT_EQ(authCmd->auther_name(), apstest::kFakeE164) << "the terminal's own number, from its login";
  mt::TMtTerminalName own;
  ASSERT_TRUE(Stored("emMt_Cfg_TerminalName", &own));
  EXPECT_EQ(authCmd->auther_name(), own.e164());
  pa.Prepone(ev::Ev_Mtpa_StartSecStrongAuth_Cmd).WithBodyCount(1).With(*authCmd);
  // mtsec's command document names the call and both parties; the terminal
  // service hands it to the protocol side unchanged.
  const std::string command = Document(stack, mtsec, ev::Ev_MT_GetPeerAutXML_Rsp);
  for (const std::string& part : {guid, authCmd->auther_name(), authCmd->authee_name()}) {
    EXPECT_NE(command.find(part), std::string::npos) << part << " in " << command;
  }
  EXPECT_EQ(Document(stack, pa, ev::Ev_Mtpa_PeerStrongAut_Cmd), command);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  EXPECT_EQ(stack.Rtc().Count("setup"), setups) << "the server saw no setup";

  // The call was not refused: no idle link state before the hang-up.
  for (const std::string& name : session.PendingNames()) {
    if (name != ev::Ev_MT_BLL_Conf_CallLinkState_Ntf) continue;
    Expectation link = session.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    const auto* state = mtstacktest::Body<mt::TMtCallLinkSate>(link, 0);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->call_state(), mt::emCallIdle) << "reason " << state->call_dis_reason();
  }

  // 2. The user hangs up: the authentication is cancelled (reason 1), on
  // this side; no call to hang up.
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  Expectation cancelled = session.Await(ev::Ev_MT_BLL_CancelAuth_Ntf, kWait);
  ASSERT_TRUE(cancelled.Found());
  cancelled.WithBodyCount(2).With(Bool(true)).With(U32(1));
  ASSERT_TRUE(stack.ArrivedInOrder(mtsec, {ev::Ev_MT_GetCancelAuthXml_Req}));
  mt::TMtTerAuthMsg same;
  same.set_callid(guid);
  same.set_is_authforcall(1);
  mtsec.Prepone(ev::Ev_MT_GetCancelAuthXml_Req).WithBodyCount(2).With(same).With(U32(1));
  const std::string cancel = Document(stack, mtsec, ev::Ev_MT_GetCancelAuthXml_Rsp);
  EXPECT_NE(cancel.find(guid), std::string::npos) << cancel;
  EXPECT_NE(cancel, command);
  EXPECT_EQ(Document(stack, pa, ev::Ev_Mtpa_CancelAuthXML_Cmd), cancel);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  watch.ExpectNone(ev::Ev_Mtpa_Hangup_Cmd);
  EXPECT_EQ(stack.Rtc().Count("setup"), setups);

  // 3. Switched off, the next call is dialled and connects.
  ASSERT_TRUE(StrongAuthSwitched(stack, false));
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam(mtstacktest::kMeetingE164));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_GT(stack.Rtc().Count("setup"), setups);
  mtsec.ExpectNone(ev::Ev_MT_GetPeerAutXML_Req);
  mtsec.ExpectNone(ev::Ev_MT_GetPeerAutXML_Rsp);
  pa.ExpectNone(ev::Ev_Mtpa_StartSecStrongAuth_Cmd);
  pa.ExpectNone(ev::Ev_Mtpa_PeerStrongAut_Cmd);

  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  mt::TMtCallLinkSate idle;
  const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallIdle, &idle);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), static_cast<uint32_t>(mt::emCallIdle));
  stack.ExpectNoErrorLines();
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace strongauthroad
