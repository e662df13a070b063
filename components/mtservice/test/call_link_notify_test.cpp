// The smaller call commands and notifications that pass through call
// control: conference type, hints, renamed relays, recall dial, reject,
// point-to-point to multipoint, code-stream status, and what a missing or
// wrongly typed body does (nothing is posted).

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "modules/mtservicesechandler.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"

namespace {

using namespace mtbustest::rows;
using mtpbtest::Bool;
using callouttest::CallOutFixture;
using callouttest::Connect;
using callouttest::kPaUserData;
using callouttest::NextLinkState;
using callouttest::PlaceRtcCall;
using callouttest::PlaceSipCall;
using mtpbtest::Str;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::FromText;
using svctest::Msg;
using svctest::WriteKey;

void ExpectQuiet(CallOutFixture& f) {
  f.Ui().ExpectNothingElse();
  f.Pa().ExpectNothingElse();
  f.Record().ExpectNothingElse();
  f.Media().ExpectNothingElse();
}

TEST(CallLink, ConferenceTypeLowersTheUpRateAndIsPassedOn) {
  CallOutFixture f;
  PlaceRtcCall(f, 2048);
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      // A peer video bitrate of 0 changes no rate.
      Send("mtpa", ev::Ev_Mtpa_NotifyConfType_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TU16", "value: 0"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TU16", "value: 0"}}),
      Send("mtpa", ev::Ev_Mtpa_NotifyConfType_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TU16", "value: 512"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate", "call_avial_up_rate: 512 call_avail_down_rate: 2048"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TU16", "value: 512"}}),
      Stored("ds", "emMt_Rt_CallInfo", {"mt.TMtCallLinkSate", "call_avial_up_rate: 512"}),
  };
  EXPECT_TRUE(s.Run(table));
  ExpectQuiet(f);
}

// Up and down at 64 kbit/s: the desktop side hears of an audio conference at
// 64 whatever the protocol side said.
TEST(CallLink, ConferenceTypeOfAnAudioCallIsAudioAt64) {
  CallOutFixture f;
  mt::TMtAsymmetricNetInfo asym;
  asym.set_is_enable(true);
  asym.set_up_link_rate(64);
  asym.set_down_link_rate(64);
  WriteKey("emMt_Cfg_AsymmetricNet", asym);
  PlaceSipCall(f);
  f.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf);  // the up rate of 64
  f.Pa().Send(Msg(ev::Ev_Mtpa_NotifyConfType_Ntf, U32(mt::emConfType_Video), U16(1024)));
  EXPECT_EQ(NextLinkState(f), mt::emCallOuting);  // the peer's bitrate, announced
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf).With(U32(mt::emConfType_Audio)).With(U16(64));
}

TEST(CallLink, NotificationsAndCommandsPassThroughCallControl) {
  CallOutFixture f;
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_UpLoadBitrateLessThan64_Ntf),
      Expect("ui", ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emH323UpLoadBitrateLessThan64Ind"}}),
      Send("mtpa", ev::Ev_Mtpa_StackInitFailedReason_Ntf, {{"mt.TU32", "value: 5"}, {"mt.TU32", "value: 3"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf, {{"mt.TU32", "value: 5"}, {"mt.TU32", "value: 3"}}),
      Send("media", ev::Ev_Mt_StartChangeMeeting_Ntf, {{"mt.TString", "value: \"m1\""}}),
      Expect("ui", ev::Ev_MT_BLL_StartChangeMeeting_Ntf, {{"mt.TString", "value: \"m1\""}}),
      Send("media", ev::Ev_Mt_ChangeMeetingComplete_Ntf, {{"mt.TString", "value: \"m1\""}}),
      Expect("ui", ev::Ev_MT_BLL_ChangeMeetingComplete_Ntf, {{"mt.TString", "value: \"m1\""}}),
      // The chair decides to call a phone back.
      Send("ui", ev::Ev_MT_BLL_Conf_RecallDial_Cmd, {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"80001\""}}),
      Expect("mtpa", ev::Ev_Mtpa_ChairInviteTer_Req, {{"mt.TMtAddr", "type: emDialNum alias: \"80001\""}})
          .UserData(kPaUserData),
      Expect("ui", ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf,
             {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"80001\""}}),
      // ... or not: nothing goes out.
      Send("ui", ev::Ev_MT_BLL_Conf_RecallDial_Cmd, {{"mt.TBOOL32", "value: false"}, {"mt.TString", "value: \"80001\""}}),
      // Only the chairman sets recall dial: this terminal is 192/2, another
      // terminal holds the chair, then this one.
      Send("mtpa", ev::Ev_Mtpa_AssignTerId_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf, {{"mt.TBOOL32", "value: false"}}),
      // A hang-up while strong authentication runs cancels the authentication.
      Step("strong authentication runs",
           [] { CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAuting; }),
      Send("ui", ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}),
      Expect("ui", ev::Ev_MT_BLL_CancelStrongAut_Cmd, {{"mt.TU32", "value: 1"}}),
      // A code-stream status without a call stays here.
      Send("media", ev::Ev_MT_CodeStreamStatus_Ntf, {{"mt.TU32", "value: 7"}}),
  };
  ASSERT_TRUE(s.Run(table));
  EXPECT_EQ(callouttest::CallControl().m_bRecallDial, 0u);
  ExpectQuiet(f);  // and the relayed messages did not go back to their senders
}

// The code-stream status reaches the protocol side only while the call is
// point-to-point or in a conference.
TEST(CallLink, CodeStreamStatusIsForwardedOnlyInAnEstablishedCall) {
  struct StreamCase {
    const char* name;
    const char* connected;  // the connection, "" for none
    bool forwarded;
  };
  const StreamCase cases[] = {
      {"outing", "", false},
      {"connected to an mcu, waiting for the conference", "endpoint_type: emEndpointTypeMCU", false},
      {"point-to-point", "endpoint_type: emEndpointTypeMT", true},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    PlaceSipCall(f);
    if (*c.connected != '\0') Connect(f, c.connected);
    f.Bus().RunUntilIdle();
    f.Ui().Clear();
    f.Record().Clear();
    const mt::TU32 status = U32(7);
    f.Media().Send(ev::Ev_MT_CodeStreamStatus_Ntf, status);
    if (c.forwarded) f.Pa().Expect(ev::Ev_Mtpa_CodeStreamStatus_Ntf).With(status).WithUserData(kPaUserData);
    ExpectQuiet(f);
  }
}

TEST(CallLink, RejectHangsUpAnIncomingCallAndRecordsItAsMissed) {
  CallOutFixture f;
  WriteKey("emMt_Cfg_AnswerMode", U32(mt::emAnswerModeManu));
  f.Pa().Send(ev::Ev_Mtpa_CallIncoming_Ntf,
              FromText<mt::TMtCallParam>("conf_protocol: emsip endpoint_type: emEndpointTypeMT call_rate: 1024 "
                                         "calling_addr { ip: " + std::to_string(callouttest::PeerIp("10.0.0.7")) +
                                         " } calling_alias { alias { type: emE164 alias: \"7001\" } }"));
  ASSERT_EQ(NextLinkState(f), mt::emCallIncoming);

  f.Ui().Send(ev::Ev_MT_BLL_Conf_RejectCall_Cmd);
  f.Pa()
      .Expect(ev::Ev_Mtpa_Hangup_Cmd)
      .With(U32(mt::emDisconnect_Rejected))
      .With(U32(mt::emsip))
      .WithUserData(kPaUserData);
  auto hanging = f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  ASSERT_TRUE(hanging.Found());
  EXPECT_EQ(hanging.Msg().GetBody<mt::TMtCallLinkSate>(0)->call_state(), mt::emCallHanging);
  EXPECT_EQ(hanging.Msg().GetBody<mt::TMtCallLinkSate>(0)->call_dis_reason(), mt::emDisconnect_Rejected);
  auto record = f.Record().Expect(ev::Ev_MT_RecordInsert_Req);
  ASSERT_TRUE(record.Found());
  EXPECT_EQ(record.Msg().GetBody<mt::TMTCallRecord>(0)->callrecordtype(), mt::emMissed);
  EXPECT_EQ(record.Msg().GetBody<mt::TMTCallRecord>(0)->e164(), "7001");
  EXPECT_EQ(record.Msg().GetBody<mt::TMTCallRecord>(0)->ip(), "10.0.0.7");
  ExpectQuiet(f);
}

TEST(CallLink, RejectOutsideAnIncomingCallIsIgnored) {
  CallOutFixture f;
  PlaceSipCall(f);
  Connect(f, "endpoint_type: emEndpointTypeMT");
  ASSERT_EQ(NextLinkState(f), mt::emCallP2P);
  f.Bus().RunUntilIdle();
  f.Record().Clear();
  f.Ui().Send(ev::Ev_MT_BLL_Conf_RejectCall_Cmd);
  ExpectQuiet(f);
  EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallP2P);
}

TEST(CallLink, PointToPointToMultipointHangsUpTheStandingCall) {
  CallOutFixture f;
  const auto multi = FromText<mt::TMtCallParam>(
      "conf_protocol: emsip call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"9100\" } }");
  f.Ui().Send(ev::Ev_MT_BLL_Conf_P2pToMultiCall_Cmd, multi);  // no call: only kept
  ExpectQuiet(f);
  EXPECT_EQ(callouttest::CallControl().m_tCallParam.called_alias().alias(0).alias(), "9100");

  PlaceSipCall(f);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_P2pToMultiCall_Cmd, multi);
  f.Pa().Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Local)).With(U32(mt::emsip));
  EXPECT_EQ(callouttest::CallControl().m_bP2pToMulti, 1u);
  ExpectQuiet(f);
}

// A missing or wrongly typed body: the message is taken, nothing is posted,
// the call goes on.
TEST(CallLink, MissingOrWronglyTypedBodiesPostNothing) {
  CallOutFixture f;
  PlaceSipCall(f);
  const mt::TU32 u32 = U32(1);
  const mt::TString text = Str("x");
  struct BadCase {
    const char* name;
    const char* msg;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const BadCase cases[] = {
      {"make call without body", ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}},
      {"make call with a TU32", ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {&u32}},
      {"p2p to multi without body", ev::Ev_MT_BLL_Conf_P2pToMultiCall_Cmd, {}},
      {"conference type without the bitrate", ev::Ev_Mtpa_NotifyConfType_Ntf, {&u32}},
      {"conference type with a text", ev::Ev_Mtpa_NotifyConfType_Ntf, {&u32, &text}},
      {"stack failure with one body", ev::Ev_Mtpa_StackInitFailedReason_Ntf, {&u32}},
      {"stack failure with a text", ev::Ev_Mtpa_StackInitFailedReason_Ntf, {&u32, &text}},
      {"recall dial setting without body", ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, {}},
      {"recall dial setting with a TU32", ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, {&u32}},
      {"recall dial without the number", ev::Ev_MT_BLL_Conf_RecallDial_Cmd, {&u32}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(c.msg);
    for (const auto* body : c.bodies) msg.AddBody(*body);
    f.Ui().Send(msg);
    ExpectQuiet(f);
  }
  EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallOuting);
  EXPECT_EQ(callouttest::CallControl().m_wUpBitrate, 1024u);
}

}  // namespace
