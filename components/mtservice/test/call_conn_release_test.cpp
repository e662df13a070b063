// Call connection (point-to-point or conference, per protocol), the
// conference start, the local hang-up, the disconnect and the release; the
// hanging guard and the one second attempt of a reason-65 disconnect.

#include <string>

#include "call_in_fixture.h"
#include "structagent.pb.h"
#include "structcontacts.pb.h"

namespace callin_test {
namespace {

class CallConnTest : public CallTestBase {
 protected:
  // An outgoing call of the desktop side, placed (emCallOuting). RTC calls
  // go by E164 (registered), SIP calls to an IP address.
  void PlacedCall(uint32_t protocol, bool createConf = false) {
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    mt::TMtCallParam p;
    p.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
    p.set_call_rate(2048);
    if (protocol == mt::emrtc) {
      p.set_call_addr_type(mt::emAddrE164);
      auto* a = p.mutable_called_alias()->add_alias();
      a->set_type(mt::emE164);
      a->set_alias("9000");
    } else {
      p.set_call_addr_type(mt::emAddrIP);
      p.mutable_called_addr()->set_ip(kPeerIp);
    }
    if (createConf) {
      p.set_bcreate_conf(true);
      p.mutable_conf_base_info()->set_conf_name("weekly");
    }
    ui_.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, p);
    Bus().RunUntilIdle();
    ASSERT_EQ(State(), mt::emCallOuting) << "the call was not placed";
    ClearAll();
  }

  // The protocol side's connect of a placed call: the peer in called_*.
  static mt::TMtCallParam PeerAnswer(uint32_t protocol, uint32_t endpoint) {
    mt::TMtCallParam p = PeerCall(protocol, endpoint);
    p.mutable_called_addr()->set_ip(kPeerIp);
    *p.mutable_called_alias() = p.calling_alias();
    p.clear_calling_alias();
    return p;
  }

  // The agent status of the oldest report not yet taken.
  mt::TAgentConfStatus NextAgentStatus() {
    auto got = agent_.Prepone(ev::Ev_MT_Agent_ConfStatus_Cmd);
    const auto* s = got.Found() ? got.Msg().GetBody<mt::TAgentConfStatus>(0) : nullptr;
    return s != nullptr ? *s : mt::TAgentConfStatus();
  }
};

// ---- connection, per protocol and peer

struct ConnectRow {
  const char* name;
  bool caller;
  uint32_t protocol;
  uint32_t endpoint;
  mt::EmMtCallState state;        // after the connect
  mt::EmMtCallState afterWait;    // 6 s later
  mt::EmMtCallState agentStatus;  // the agent's conf_status
  bool confInfo;                  // conference information built from the aliases
};

const ConnectRow kConnectRows[] = {
    {"callee, sip terminal", false, mt::emsip, mt::emEndpointTypeMT, mt::emCallP2P, mt::emCallP2P, mt::emCallP2P,
     false},
    {"callee, sip mcu waits for the start", false, mt::emsip, mt::emEndpointTypeMCU, mt::emCallConnected,
     mt::emCallP2P, mt::emCallMCC, false},
    {"callee, h323 mcu waits for the start", false, mt::em323, mt::emEndpointTypeMCU, mt::emCallConnected,
     mt::emCallP2P, mt::emCallMCC, false},
    {"callee, rtc mcu starts at once", false, mt::emrtc, mt::emEndpointTypeMCU, mt::emCallMCC, mt::emCallMCC,
     mt::emCallMCC, true},
    {"callee, rtc terminal", false, mt::emrtc, mt::emEndpointTypeMT, mt::emCallP2P, mt::emCallP2P, mt::emCallP2P,
     false},
    {"caller, rtc mcu", true, mt::emrtc, mt::emEndpointTypeMCU, mt::emCallMCC, mt::emCallMCC, mt::emCallMCC, true},
    {"caller, rtc terminal", true, mt::emrtc, mt::emEndpointTypeMT, mt::emCallP2P, mt::emCallP2P, mt::emCallP2P,
     false},
    {"caller, sip terminal", true, mt::emsip, mt::emEndpointTypeMT, mt::emCallP2P, mt::emCallP2P, mt::emCallP2P,
     false},
};

TEST_F(CallConnTest, ConnectionPerProtocolAndPeer) {
  for (const ConnectRow& row : kConnectRows) {
    SCOPED_TRACE(row.name);
    mt::TMtCallParam connected;
    if (row.caller) {
      PlacedCall(row.protocol);
      connected = PeerAnswer(row.protocol, row.endpoint);
    } else {
      AcceptedCall(PeerCall(row.protocol, row.endpoint));
      ClearAll();
      connected = PeerCall(row.protocol, row.endpoint);
    }
    Connected(connected);
    EXPECT_EQ(State(), row.state);
    if (row.state == mt::emCallMCC) {
      // Announced as connected, then as a conference.
      EXPECT_EQ(NextLinkState(), mt::emCallConnected);
    }
    EXPECT_EQ(NextLinkState(), row.state);
    ui_.Prepone(ev::Ev_MT_BLL_Conf_Callid_Ntf).With(Str("call-1"));
    if (row.confInfo) {
      auto info = ui_.Prepone(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf);
      const auto* ci = info.Found() ? info.Msg().GetBody<mt::TMtConfInfo>(0) : nullptr;
      ASSERT_NE(ci, nullptr);
      EXPECT_EQ(ci->conf_name(), kPeerName);
      // The last E164 alias: the dialled number appended to the peer's, or
      // the (empty) conference id of an incoming RTC call.
      EXPECT_EQ(ci->conf_e164(), row.caller ? std::string("9000") : std::string());
    }
    const mt::TAgentConfStatus status = NextAgentStatus();
    EXPECT_EQ(status.conf_status(), row.agentStatus);
    if (row.endpoint == mt::emEndpointTypeMT) {
      // Both ends report the caller's number: the own one is unset here, and
      // an incoming RTC call carries its (empty) conference id in its place.
      const bool peerNumber = !row.caller && row.protocol != mt::emrtc;
      EXPECT_EQ(status.conf_e164(), peerNumber ? std::string(kPeerE164) : std::string());
    }
    // The media side hears of the connection except for RTC; a black border always.
    if (row.protocol == mt::emrtc) media_.ExpectNone(ev::Ev_MT_Codec_EnableFec);
    media_.Prepone(ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd).With(Bool(true));

    Bus().AdvanceBy(6100ms);
    EXPECT_EQ(State(), row.afterWait);
    Disconnected(mt::emDisconnect_Normal, row.protocol);
    EXPECT_EQ(State(), mt::emCallIdle);
    ClearAll();
  }
}

TEST_F(CallConnTest, ConferenceStartAfterConnection) {
  AcceptedCall(PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  Connected(PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  ASSERT_EQ(State(), mt::emCallConnected);
  ClearAll();
  pa_.Send(ev::Ev_Mtpa_MccStart_Ntf);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallMCC);
  EXPECT_EQ(NextLinkState(), mt::emCallMCC);
  // The peer of the own make sends its conference information itself.
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf);
  // The wait is over: no point-to-point after 6 s.
  Bus().AdvanceBy(7s);
  EXPECT_EQ(State(), mt::emCallMCC);
  // A second start changes nothing.
  pa_.Send(ev::Ev_Mtpa_MccStart_Ntf);
  Bus().RunUntilIdle();
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  // Connected again while in conference: announced again.
  Connected(PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  EXPECT_EQ(State(), mt::emCallMCC);
  EXPECT_EQ(NextLinkState(), mt::emCallMCC);
}

TEST_F(CallConnTest, ConferenceStartInTheWrongState) {
  // While calling: conference state without an announcement.
  PlacedCall(mt::emrtc);
  pa_.Send(ev::Ev_Mtpa_MccStart_Ntf);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallMCC);
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  Disconnected(mt::emDisconnect_Normal, mt::emrtc);
  ASSERT_EQ(State(), mt::emCallIdle);
  ClearAll();
  // Without any call a conference start is ignored: the terminal stays free.
  pa_.Send(ev::Ev_Mtpa_MccStart_Ntf);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallIdle);
  ExpectNothingElse();
}

TEST_F(CallConnTest, CreatedConferenceAsksForTheChair) {
  PlacedCall(mt::emrtc, true);
  Connected(PeerAnswer(mt::emrtc, mt::emEndpointTypeMCU));
  EXPECT_EQ(State(), mt::emCallMCC);
  pa_.Prepone(ev::Ev_Mtpa_MakeMeChair_Req).WithBodyCount(0);
}

TEST_F(CallConnTest, ConnectedInAWrongStateChangesNothing) {
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip));
  ASSERT_EQ(State(), mt::emCallIncoming);
  ClearAll();
  Connected(PeerCall(mt::emsip));
  EXPECT_EQ(State(), mt::emCallIncoming);
  ExpectNothingElse();
}

TEST_F(CallConnTest, ConnectionBringsTheUnknownRate) {
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMT, 0));
  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  ASSERT_EQ(State(), mt::emCallAccepted);
  Connected(PeerCall(mt::emsip, mt::emEndpointTypeMT, 768));
  EXPECT_EQ(Call().m_wCallbitrate, 768);
  EXPECT_LE(Call().m_wUpBitrate, 768);
  EXPECT_LE(Call().m_wDownBitrate, 768);
}

TEST_F(CallConnTest, QtCallerHangsUpOnAPeerWithoutQt) {
  PlacedCall(mt::emrtc);
  CMtServiceSecHandler::GetInstance()->m_bIsQtMode = 1;
  Connected(PeerAnswer(mt::emrtc, mt::emEndpointTypeMT));
  EXPECT_EQ(State(), mt::emCallHanging);
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Rejected)).With(U32(mt::emrtc));
  EXPECT_EQ(NextLinkState(), mt::emCallHanging);
  ui_.Prepone(ev::Ev_MT_BLL_Conf_PeerNotQt_Ntf);
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_Callid_Ntf);
}

TEST_F(CallConnTest, PeerUpdateWritesTheIpv6Text) {
  PlacedCall(mt::emrtc);
  mt::TMtCallParam answer = PeerAnswer(mt::emrtc, mt::emEndpointTypeMT);
  answer.mutable_called_addr()->set_ip_type(mt::emIpV6);
  answer.mutable_called_addr()->set_ip(0);
  answer.mutable_called_addr()->set_ip_v6("fe80::1");
  Connected(answer);
  auto modify = record_.Prepone(ev::Ev_MT_RecordModify_Req);
  const auto* r = modify.Found() ? modify.Msg().GetBody<mt::TMTCallRecord>(0) : nullptr;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ip(), "fe80::1");
  EXPECT_EQ(r->confmode(), mt::emP2PConf);
}

// ---- hang-up and release

TEST_F(CallConnTest, LocalHangupThenDisconnect) {
  WriteKey("emMt_Rt_EncryptType", U32(3));
  PlacedCall(mt::emrtc);
  Hangup(mt::emDisconnect_Normal);
  EXPECT_EQ(State(), mt::emCallHanging);
  // RTC: without the protocol-side address.
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Normal)).With(U32(mt::emrtc)).WithUserData("");
  EXPECT_EQ(NextLinkState(), mt::emCallHanging);
  ClearAll();

  Disconnected(mt::emDisconnect_Rejected, mt::emrtc);
  EXPECT_EQ(State(), mt::emCallIdle);
  // The local reason survives the disconnect's.
  const mt::TMtCallLinkSate ls = svctest::NextLinkRecord(ui_);
  EXPECT_EQ(ls.call_state(), mt::emCallIdle);
  EXPECT_EQ(ls.call_dis_reason(), mt::emDisconnect_Normal);
  EXPECT_EQ(NextAgentStatus().conf_status(), mt::emCallIdle);
  mt::TU32 encrypt;
  ASSERT_TRUE(svctest::ReadKey("emMt_Rt_EncryptType", &encrypt));
  EXPECT_EQ(encrypt.value(), 0u);
  pa_.ExpectNothingElse();
}

TEST_F(CallConnTest, LocalHangupOfSipCallGoesToTheProtocolSide) {
  ConnectedCall(PeerCall(mt::emsip));
  Hangup(mt::emDisconnect_Local);
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Local)).With(U32(mt::emsip)).WithUserData(kMtpaUserId);
  // A second hang-up while hanging does nothing.
  Hangup(mt::emDisconnect_Local);
  pa_.ExpectNone(ev::Ev_Mtpa_Hangup_Cmd);
  // The media side is reset at the end.
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  media_.Prepone(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd).With(Bool(false));
}

TEST_F(CallConnTest, HangupWithoutReasonOnlyStopsAutoCall) {
  PlacedCall(mt::emrtc);
  ui_.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallOuting);
  EXPECT_EQ(Call().m_bAutoRetry, 0u);
  pa_.ExpectNothingElse();
}

TEST_F(CallConnTest, HangupWhileJoiningReleasesAtOnce) {
  Call().EnterCallState(mt::emCallRasConfJoining);
  Call().m_emCallingType = mt::emJoinConf;
  Hangup(mt::emDisconnect_Local);
  EXPECT_EQ(State(), mt::emCallIdle);
  pa_.Expect(ev::Ev_Mtpa_RasClearJoinConf_Cmd).WithUserData(kMtpaUserId);
  EXPECT_EQ(NextLinkState(), mt::emCallIdle);
  pa_.ExpectNothingElse();
}

// A call left hanging (the protocol side never reports the disconnect) is
// released by the guard; meanwhile it refuses new calls.
TEST_F(CallConnTest, HangingGuardReleasesTheCall) {
  PlacedCall(mt::emrtc);
  Hangup(mt::emDisconnect_Normal);
  ASSERT_EQ(State(), mt::emCallHanging);
  ClearAll();
  Bus().AdvanceBy(9500ms);
  EXPECT_EQ(State(), mt::emCallHanging);
  Bus().AdvanceBy(1s);
  EXPECT_EQ(State(), mt::emCallIdle);
  const mt::TMtCallLinkSate ls = svctest::NextLinkRecord(ui_);
  EXPECT_EQ(ls.call_state(), mt::emCallIdle);
  EXPECT_EQ(ls.call_dis_reason(), mt::emDisconnect_Normal);
  EXPECT_EQ(NextAgentStatus().conf_status(), mt::emCallIdle);
  // A late disconnect finds nothing, and the next call goes out.
  Disconnected(mt::emDisconnect_Normal, mt::emrtc);
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  PlacedCall(mt::emrtc);
}

TEST_F(CallConnTest, HangingGuardLengthIsASetting) {
  WriteKey(CMtCall::kHangingGuardKey, U32(3000));
  PlacedCall(mt::emrtc);
  Hangup(mt::emDisconnect_Normal);
  Bus().AdvanceBy(2500ms);
  EXPECT_EQ(State(), mt::emCallHanging);
  Bus().AdvanceBy(1s);
  EXPECT_EQ(State(), mt::emCallIdle);
}

TEST_F(CallConnTest, HangingGuardReleasesARefusedCallSilently) {
  AnswerMode(mt::emAnswerModeNegative);
  Incoming(PeerCall(mt::emsip));
  ASSERT_EQ(State(), mt::emCallHanging);
  ClearAll();
  Bus().AdvanceBy(10500ms);
  EXPECT_EQ(State(), mt::emCallIdle);
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  // The next incoming call is taken again.
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip));
  EXPECT_EQ(State(), mt::emCallIncoming);
}

TEST_F(CallConnTest, HangingGuardStopsWithTheRelease) {
  PlacedCall(mt::emrtc);
  Hangup(mt::emDisconnect_Normal);
  Disconnected(mt::emDisconnect_Normal, mt::emrtc);
  ASSERT_EQ(State(), mt::emCallIdle);
  // A new call hung up 5 s later is not cut short by the first guard.
  Bus().AdvanceBy(5s);
  PlacedCall(mt::emrtc);
  Hangup(mt::emDisconnect_Normal);
  Bus().AdvanceBy(6s);
  EXPECT_EQ(State(), mt::emCallHanging);
}

// ---- disconnect reasons

TEST_F(CallConnTest, Reason65PlacesOneSecondAttempt) {
  WriteKey("emMt_Rt_IsSipRigisted", Bool(true));
  PlacedCall(mt::emrtc);
  const CMtMsg dis = svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_CallProNotMatchConf),
                                  U32(mt::emrtc), U32(mt::emRestMeetingType_Public));
  pa_.Send(dis);
  Bus().RunUntilIdle();
  auto again = pa_.Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithBodyCount(2).WithUserData(kMtpaUserId);
  const auto* p = again.Found() ? again.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->conf_protocol(), mt::emsip);
  EXPECT_EQ(State(), mt::emCallOuting);
  EXPECT_EQ(Call().m_emCallProtocol, static_cast<uint32_t>(mt::emsip));

  // The same answer again: the call ends, no third attempt.
  pa_.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_CallProNotMatchConf), U32(mt::emsip),
                        U32(mt::emRestMeetingType_Public)));
  Bus().RunUntilIdle();
  pa_.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  EXPECT_EQ(State(), mt::emCallIdle);
  EXPECT_EQ(svctest::NextLinkRecord(ui_).call_dis_reason(), mt::emDisconnect_CallProNotMatchConf);

  // The next call has its own second attempt.
  ClearAll();
  PlacedCall(mt::emrtc);
  pa_.Send(dis);
  Bus().RunUntilIdle();
  pa_.Expect(ev::Ev_Mtpa_MakeCall_Cmd);
}

TEST_F(CallConnTest, Reason65WithoutAProtocolEndsTheCall) {
  PlacedCall(mt::emrtc);
  pa_.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_CallProNotMatchConf), U32(mt::emrtc),
                        U32(mt::emRestMeetingType_Public)));  // nothing registered for it
  Bus().RunUntilIdle();
  pa_.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  EXPECT_EQ(State(), mt::emCallIdle);
}

TEST_F(CallConnTest, DisconnectsThatLeaveTheCall) {
  ConnectedCall(PeerCall(mt::emrtc));
  ASSERT_EQ(State(), mt::emCallP2P);
  // A role change.
  Disconnected(mt::emDisconnect_RoleChange, mt::emrtc);
  EXPECT_EQ(State(), mt::emCallP2P);
  // Another protocol's call.
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  EXPECT_EQ(State(), mt::emCallP2P);
  // No reason.
  pa_.Send(ev::Ev_Mtpa_CallDisconnected_Ntf);
  Bus().RunUntilIdle();
  pa_.Send(ev::Ev_Mtpa_CallDisconnected_Ntf, Str("x"));
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallP2P);
  // A connect without its body.
  pa_.Send(ev::Ev_Mtpa_CallConnected_Ntf, U32(1));
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallP2P);
  ExpectNothingElse();
}

TEST_F(CallConnTest, DisconnectOfAnUnansweredCallIsMissed) {
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip));
  ClearAll();
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  EXPECT_EQ(State(), mt::emCallIdle);
  auto rec = record_.Prepone(ev::Ev_MT_RecordInsert_Req);
  const auto* r = rec.Found() ? rec.Msg().GetBody<mt::TMTCallRecord>(0) : nullptr;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->callrecordtype(), mt::emMissed);
  // Idle reported to the agent with the peer's number.
  const mt::TAgentConfStatus status = NextAgentStatus();
  EXPECT_EQ(status.conf_status(), mt::emCallIdle);
  EXPECT_EQ(status.conf_e164(), kPeerE164);
}

// ---- the protocol for a conference

struct BestProtocolRow {
  const char* name;
  uint32_t confType;
  uint32_t preferred;
  bool gk, sip, rtc;
  bool found;
  uint32_t protocol;
};

const BestProtocolRow kBestProtocolRows[] = {
    {"public, h323 preferred and registered", 0, mt::em323, true, true, true, true, mt::em323},
    {"public, sip registered", 0, mt::emrtc, true, true, true, true, mt::emsip},
    {"port, only gk", 1, mt::emsip, true, false, false, true, mt::em323},
    {"public, only rtc: none", 0, mt::emrtc, false, false, true, false, mt::emrtc},
    {"sfu: rtc whatever is registered", 2, mt::emsip, false, false, false, true, mt::emrtc},
    {"auto, sip preferred but not registered: rtc", 4, mt::emsip, false, false, true, true, mt::emrtc},
    {"mix, preferred and registered", 3, mt::emsip, false, true, true, true, mt::emsip},
    {"mix, only gk", 3, mt::emrtc, true, false, false, true, mt::em323},
    {"higher type, nothing registered", 9, mt::emsip, false, false, false, false, mt::emsip},
};

TEST_F(CallConnTest, BestProtocolForAConference) {
  for (const BestProtocolRow& row : kBestProtocolRows) {
    SCOPED_TRACE(row.name);
    mt::TMTCallerProtocol pref;
    pref.set_protocol(static_cast<mt::EmConfProtocol>(row.preferred));
    WriteKey("emMt_Cfg_CallProtocol", pref);
    WriteKey("emMt_Rt_IsGkRigisted", Bool(row.gk));
    WriteKey("emMt_Rt_IsSipRigisted", Bool(row.sip));
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(row.rtc));
    uint32_t protocol = 0;
    // Reads the data store only: run on the test thread while the bus is idle.
    EXPECT_EQ(Call().GetBestCallProtocol(row.confType, protocol), row.found);
    EXPECT_EQ(protocol, row.protocol);
  }
}

}  // namespace
}  // namespace callin_test
