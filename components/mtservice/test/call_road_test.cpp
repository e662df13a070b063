// The road of an RTC call through the whole terminal service: the address
// server's report registers the terminal, the desktop side dials a number,
// an MCU answers, the user hangs up and the protocol side reports the end.
// Without the registration the call is refused before anything is sent.

#include <gtest/gtest.h>

#include "reg_test_env.h"
#include "structagent.pb.h"

namespace {

using regtest::Msg;
using regtest::RegEnv;
using regtest::U32;
using svctest::NextLinkRecord;

constexpr char kConfNumber[] = "9000";

mt::TMtCallParam DialRtc(uint32_t rate) {
  mt::TMtCallParam p;
  p.set_conf_protocol(mt::emrtc);
  p.set_call_addr_type(mt::emAddrE164);
  p.set_call_rate(rate);
  auto* a = p.mutable_called_alias()->add_alias();
  a->set_type(mt::emE164);
  a->set_alias(kConfNumber);
  return p;
}

// The MCU's connect of the dialled conference.
mt::TMtCallParam McuAnswer() {
  mt::TMtCallParam p;
  p.set_conf_protocol(mt::emrtc);
  p.set_call_rate(2048);
  p.set_endpoint_type(mt::emEndpointTypeMCU);
  p.set_peer_vender_id(2);
  p.set_callid("rtc-call-9");
  auto* e164 = p.mutable_called_alias()->add_alias();
  e164->set_type(mt::emE164);
  e164->set_alias(kConfNumber);
  auto* name = p.mutable_called_alias()->add_alias();
  name->set_type(mt::emAlias);
  name->set_alias("weekly");
  return p;
}

void Around(RegEnv& env) {
  env.pa.Subscribe({ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd});
  env.ui.Subscribe({ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, ev::Ev_MT_BLL_Conf_Callid_Ntf});
  env.agent.Subscribe({ev::Ev_MT_Agent_ConfStatus_Cmd});
  env.Bus().RunUntilIdle();
}

TEST(CallRoad, RegisteredRtcCallFromDialToRelease) {
  RegEnv env;
  Around(env);
  regtest::WriteKey("emMt_Rt_EncryptType", U32(2));
  env.Registered();
  ASSERT_TRUE(RegEnv::RtcRegistedInStore());

  // Dial: the protocol side gets the call with settled rates and no capabilities.
  env.ui.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, DialRtc(2048));
  env.Bus().RunUntilIdle();
  auto make = env.pa.Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithUserData("mtpa*0*0").WithBodyCount(2);
  ASSERT_TRUE(make.Found());
  const auto* sent = make.Msg().GetBody<mt::TMtCallParam>(0);
  const auto* caps = make.Msg().GetBody<mt::TRpMtCap>(1);
  ASSERT_NE(sent, nullptr);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(sent->conf_protocol(), mt::emrtc);
  EXPECT_EQ(sent->call_rate(), 2048u);
  ASSERT_EQ(sent->called_alias().alias_size(), 1);
  EXPECT_EQ(sent->called_alias().alias(0).alias(), kConfNumber);
  EXPECT_EQ(caps->mt_cap_size(), 0);
  mt::TMtCallLinkSate ls = NextLinkRecord(env.ui);
  EXPECT_EQ(ls.call_state(), mt::emCallOuting);
  EXPECT_EQ(ls.conf_protocol(), mt::emrtc);
  EXPECT_TRUE(ls.is_caller());
  env.ClearAll();

  // The MCU answers: a conference at once, its call id, the agent's status.
  env.pa.Send(ev::Ev_Mtpa_CallConnected_Ntf, McuAnswer());
  env.Bus().RunUntilIdle();
  EXPECT_EQ(NextLinkRecord(env.ui).call_state(), mt::emCallConnected);
  ls = NextLinkRecord(env.ui);
  EXPECT_EQ(ls.call_state(), mt::emCallMCC);
  EXPECT_EQ(ls.peer_endpoint_type(), mt::emEndpointTypeMCU);
  env.ui.Prepone(ev::Ev_MT_BLL_Conf_Callid_Ntf).With(mtpbtest::Str("rtc-call-9"));
  mt::TAgentConfStatus status;
  status.set_conf_status(mt::emCallMCC);
  status.set_mt_e164("1234");
  status.set_conf_e164(kConfNumber);
  status.set_bitrate(2048);
  env.agent.Prepone(ev::Ev_MT_Agent_ConfStatus_Cmd).With(status).With(mtpbtest::Bool(true));
  env.ClearAll();

  // The user hangs up.
  env.ui.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  env.Bus().RunUntilIdle();
  env.pa.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Normal)).With(U32(mt::emrtc));
  EXPECT_EQ(NextLinkRecord(env.ui).call_state(), mt::emCallHanging);
  env.ClearAll();

  // The protocol side reports the end: idle, no encryption.
  env.pa.Send(Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emrtc)));
  env.Bus().RunUntilIdle();
  ls = NextLinkRecord(env.ui);
  EXPECT_EQ(ls.call_state(), mt::emCallIdle);
  EXPECT_EQ(ls.call_dis_reason(), mt::emDisconnect_Normal);
  EXPECT_EQ(regtest::ReadKey<mt::TU32>("emMt_Rt_EncryptType").value(), 0u);
  auto idle = env.agent.Prepone(ev::Ev_MT_Agent_ConfStatus_Cmd);
  const auto* idleStatus = idle.Found() ? idle.Msg().GetBody<mt::TAgentConfStatus>(0) : nullptr;
  ASSERT_NE(idleStatus, nullptr);
  EXPECT_EQ(idleStatus->conf_status(), mt::emCallIdle);
  env.pa.ExpectNothingElse();
}

TEST(CallRoad, UnregisteredRtcCallIsRefused) {
  RegEnv env;
  Around(env);
  env.ui.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, DialRtc(2048));
  env.Bus().RunUntilIdle();
  const mt::TMtCallLinkSate ls = NextLinkRecord(env.ui);
  EXPECT_EQ(ls.call_state(), mt::emCallIdle);
  EXPECT_EQ(ls.call_dis_reason(), mt::emDisConnect_NotRegedToCallFailed);
  env.pa.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  env.pa.ExpectNone(ev::Ev_Mtpa_Hangup_Cmd);
}

}  // namespace
