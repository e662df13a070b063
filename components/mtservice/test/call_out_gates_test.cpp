// The gates in front of an outgoing call: strong authentication, the QT
// preparation, and the one-call-at-a-time rule.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "sec_test_util.h"
#include "structconf.pb.h"

namespace {

using mtbustest::FakePeer;
using mtpbtest::Bool;
using callouttest::ByAddress;
using callouttest::CallOutFixture;
using callouttest::Idle;
using callouttest::PlaceRtcCall;
using svctest::FromText;
using svctest::WriteKey;

constexpr int kPlaced = -1;

const char kRtcByNumber[] =
    "conf_protocol: emrtc call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"5678\" } }";
const char kSipByNumber[] =
    "conf_protocol: emsip call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"5678\" } }";
const char kH323ByNumber[] =
    "conf_protocol: em323 call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"5678\" } }";

TEST(CallOut, StrongAuthenticationGateRefusesWhatItCannotAuthenticate) {
  struct GateCase {
    const char* name;
    std::string call;
    int reason;  // or kPlaced
  };
  const GateCase cases[] = {
      {"a call by address", ByAddress("emrtc"), mt::emDisConnect_StrongAuthButIpCallErr},
      {"sip by address while sip is not registered", ByAddress("emsip"), mt::emDisconnect_Local},
      {"h323", kH323ByNumber, mt::emDisconnect_Local},
      {"sip while sip is not registered", kSipByNumber, mt::emDisconnect_Local},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    WriteKey("emMt_Cfg_TEnableStrongAut", Bool(true));
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(c.call));
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(Idle(c.reason));
    f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
    f.Record().ExpectNone(ev::Ev_MT_RecordInsert_Req);  // refused before the call is built
    f.Ui().ExpectNothingElse();
  }
}

// A call the gate agrees to waits for the authentication: nothing is
// dialled, the security application and the protocol side are asked; it ends
// after 120 s with reason 3, or at once with reason 1 when the user hangs up.
// A second call meanwhile is refused and leaves the first waiting.
TEST(CallOut, StrongAuthenticationHoldsTheCallUntilItEnds) {
  struct HoldCase {
    const char* name;
    bool hangUp;     // else the time-out
    bool second;     // a second make-call while it waits
    uint32_t reason;
    const char* call = kRtcByNumber;
    bool unreadable = false;  // the setting cannot be read (else: stored on)
  };
  const HoldCase cases[] = {
      {"time-out", false, false, CMtServiceSecHandler::emSecAut_TimeOut},
      {"hang-up", true, false, CMtServiceSecHandler::emSecAuth_Cancel},
      {"a second call, then the time-out", false, true, CMtServiceSecHandler::emSecAut_TimeOut},
      {"sip, registered: time-out", false, false, CMtServiceSecHandler::emSecAut_TimeOut, kSipByNumber},
      {"setting unreadable counts as on: hang-up", true, false, CMtServiceSecHandler::emSecAuth_Cancel, kRtcByNumber,
       true},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    FakePeer mtsec = f.Bus().Fake("mtsec");
    mtsec.Subscribe({ev::Ev_MT_GetPeerAutXML_Req, ev::Ev_MT_GetCancelAuthXml_Req});
    f.Pa().Subscribe({ev::Ev_Mtpa_StartSecStrongAuth_Cmd});
    f.Ui().Subscribe({ev::Ev_MT_BLL_CancelAuth_Ntf});
    if (c.unreadable) {
      ASSERT_NO_FATAL_FAILURE(sectest::StoreStrongAuthUnreadable());
    } else {
      WriteKey("emMt_Cfg_TEnableStrongAut", Bool(true));
    }
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    WriteKey("emMt_Rt_IsSipRigisted", Bool(true));
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(c.call));
    mtsec.Expect(ev::Ev_MT_GetPeerAutXML_Req);
    f.Pa().Expect(ev::Ev_Mtpa_StartSecStrongAuth_Cmd);
    f.Pa().ExpectNothingElse();
    f.Ui().ExpectNothingElse();  // no refusal: the call waits
    f.Record().ExpectNothingElse();
    EXPECT_EQ(sec->m_emSecAutState, CMtServiceSecHandler::emSecAuting);
    if (c.second) {
      f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kRtcByNumber));
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(Idle(mt::emDisconnect_Local));
      f.Pa().ExpectNothingElse();
      mtsec.ExpectNothingElse();
      EXPECT_EQ(sec->m_emSecAutState, CMtServiceSecHandler::emSecAuting);
    }
    if (c.hangUp) {
      f.Ui().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(mt::emDisconnect_Normal));
      f.Ui().Expect(ev::Ev_MT_BLL_CancelStrongAut_Cmd).With(mtpbtest::U32(1));
    } else {
      f.Bus().AdvanceBy(std::chrono::milliseconds(CMtServiceSecHandler::kStrongAuthMs) - callouttest::kTimerSlack);
      mtsec.ExpectNothingElse();
      EXPECT_EQ(sec->m_emSecAutState, CMtServiceSecHandler::emSecAuting);
      f.Bus().AdvanceBy(2 * callouttest::kTimerSlack);
    }
    mtsec.Expect(ev::Ev_MT_GetCancelAuthXml_Req).WithBody(1, mtpbtest::U32(c.reason));
    f.Ui().Expect(ev::Ev_MT_BLL_CancelAuth_Ntf).WithBodyCount(2).With(Bool(true)).With(mtpbtest::U32(c.reason));
    EXPECT_EQ(sec->m_emSecAutState, CMtServiceSecHandler::emSecAutidle);
    EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallIdle);
    f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
    f.Pa().ExpectNone(ev::Ev_Mtpa_Hangup_Cmd);
    f.Ui().ExpectNothingElse();
    f.Record().ExpectNothingElse();
  }
}

TEST(CallOut, StrongAuthenticationSwitchedOffLetsTheCallThrough) {
  CallOutFixture f;
  WriteKey("emMt_Cfg_TEnableStrongAut", Bool(false));
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kRtcByNumber));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
}

// With QT calls required, a SIP call first prepares the keys: the peer's
// number is stored, the QT client is told to start and the peer's device id
// is asked for; nothing is dialled while the answer is awaited.
TEST(CallOut, QtCallIsPreparedInsteadOfDialled) {
  CallOutFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_SendTerQtMsg_Cmd});
  f.Bus().RunUntilIdle();
  // The module outlives the service: the guard leaves it QT off, nothing
  // waiting, however the test ends.
  sectest::SecQtModeOn qtOn;
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  // The request: for the call, emDevIdReq, nothing else.
  const std::string callId = sectest::QtCallRequested(f.Ui(), f.Pa(), kSipByNumber);
  EXPECT_FALSE(callId.empty());
  EXPECT_EQ(sec->m_bQtPreCallWaiting, 1u);
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().ExpectNothingElse();  // the attempt goes on: no idle link state
  mt::TString peer;
  ASSERT_TRUE(svctest::ReadKey("emMt_Cfg_TSetQtPeerUser", &peer));
  EXPECT_EQ(peer.value(), "5678");
}

TEST(CallOut, QtSettingLeavesOtherProtocolsAlone) {
  CallOutFixture f;
  const sectest::SecQtModeOn qtOn;  // QT off again at the end
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kRtcByNumber));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().ExpectNone(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
}

// One call at a time: a second make-call is dropped without an answer, and a
// refusal of it (here by the strong-authentication gate) must not reset the
// call that stands.
TEST(CallOut, MakeCallDuringACallIsDroppedAndLeavesTheCallAlone) {
  struct DupCase {
    const char* name;
    bool strongAuth;
    std::string second;
  };
  const DupCase cases[] = {
      {"plain", false, kRtcByNumber},
      {"one the strong-authentication gate would refuse", true, ByAddress("emrtc")},
  };
  for (const DupCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    PlaceRtcCall(f, 2048);
    WriteKey("emMt_Cfg_TEnableStrongAut", Bool(c.strongAuth));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(c.second));
    f.Ui().ExpectNothingElse();
    f.Pa().ExpectNothingElse();
    f.Record().ExpectNothingElse();
    EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallOuting);
    EXPECT_EQ(callouttest::CallControl().m_emCallProtocol, static_cast<uint32_t>(mt::emrtc));
    EXPECT_EQ(callouttest::CallControl().m_wCallbitrate, 2048u);
    EXPECT_EQ(callouttest::CallControl().m_emHangupReason, CMtCall::kHangupReasonNone);
  }
}

}  // namespace
