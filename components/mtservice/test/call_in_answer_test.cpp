// Incoming calls: answer modes and presence, local refusals with their
// reasons, the busy terminal, the answer while joining or creating a
// conference, the QT answer's wait, and bodies that are missing.

#include <string>
#include <vector>

#include "call_in_fixture.h"
#include "mtbustest/scenario.h"
#include "mtmsg/describe_record.h"
#include "modules/mtservicerecordhandler.h"
#include "structcontacts.pb.h"

namespace callin_test {
namespace {

class CallInTest : public CallTestBase {};

// ---- answer modes and presence, as a scenario: each incoming call, what the
// protocol side, the desktop side and the record service get, and its end

using namespace mtbustest::rows;

constexpr char kParam[] = "mt.TMtCallParam";
constexpr char kLink[] = "mt.TMtCallLinkSate";
constexpr char kRecord[] = "mt.TMTCallRecord";
constexpr char kU32[] = "mt.TU32";

mtbustest::Body CallBody(uint32_t protocol) {
  return {kParam, DescribeRecord(PeerCall(protocol), {.single_line = true, .cut_over = 0})};
}
mtbustest::Row IncomingRow(uint32_t protocol, mtbustest::Where loc = mtbustest::Where::Here()) {
  return Send("pa-side", ev::Ev_Mtpa_CallIncoming_Ntf, {CallBody(protocol)}, loc);
}
mtbustest::Row EndRow(uint32_t protocol, mtbustest::Where loc = mtbustest::Where::Here()) {
  return Send("pa-side", ev::Ev_Mtpa_CallDisconnected_Ntf,
              {{kU32, "value: 1"}, {kU32, "value: " + std::to_string(protocol)}}, loc);
}
mtbustest::Row LinkRow(const char* state, mtbustest::Where loc = mtbustest::Where::Here()) {
  return Expect("ui-side", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{kLink, std::string("call_state: ") + state}}, loc);
}
mtbustest::Row HangupRow(uint32_t reason, uint32_t protocol,
                         mtbustest::Where loc = mtbustest::Where::Here()) {
  return Expect("pa-side", ev::Ev_Mtpa_Hangup_Cmd,
                {{kU32, "value: " + std::to_string(reason)}, {kU32, "value: " + std::to_string(protocol)}}, loc)
      .UserData(kMtpaUserId);
}

TEST_F(CallInTest, AnswerModes) {
  auto mode = [](uint32_t m, mt::EmMtOnlineState presence) {
    return [m, presence] {
      AnswerMode(m);
      Presence(presence);
    };
  };
  const mtbustest::Row table[] = {
      // Automatic: answered at once (SIP with its capabilities, RTC without).
      Step("automatic, online", mode(mt::emAnswerModeAuto, mt::em_state_online)),
      IncomingRow(mt::emsip),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emCallIn rate: 1024"}}),
      Expect("pa-side", ev::Ev_Mtpa_AcceptCall_Cmd, {{kParam, "call_rate: 1024 is_qt_call: false"}})
          .UserData(kMtpaUserId),
      LinkRow("emCallAccepted"),
      EndRow(mt::emsip),
      LinkRow("emCallIdle call_dis_reason: emDisconnect_Normal"),
      IncomingRow(mt::emrtc),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emCallIn"}}),
      Expect("pa-side", ev::Ev_Mtpa_AcceptCall_Cmd, {{kParam, "call_rate: 1024"}, {"mt.TRpMtCap", ""}}),
      LinkRow("emCallAccepted"),
      EndRow(mt::emrtc),
      LinkRow("emCallIdle"),
      // Automatic while away: the call waits for the user; unanswered, it is missed.
      Step("automatic, away", mode(mt::emAnswerModeAuto, mt::em_state_leave)),
      IncomingRow(mt::emsip),
      LinkRow("emCallIncoming"),
      EndRow(mt::emsip),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emMissed"}}),
      LinkRow("emCallIdle"),
      // Manual: shown; unanswered, missed.
      Step("manual, online", mode(mt::emAnswerModeManu, mt::em_state_online)),
      IncomingRow(mt::emsip),
      LinkRow("emCallIncoming"),
      EndRow(mt::emsip),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emMissed"}}),
      LinkRow("emCallIdle"),
      // Do not disturb (setting or presence): refused, missed, ended silently.
      Step("do not disturb", mode(mt::emAnswerModeNegative, mt::em_state_online)),
      IncomingRow(mt::emsip),
      HangupRow(mt::emDisconnect_PeerNoDisturb, mt::emsip),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emMissed"}}),
      Expect("ui-side", ev::Ev_MT_BLL_Conf_CallMissed_Ntf, {CallBody(mt::emsip)}),
      EndRow(mt::emsip),
      Step("automatic, im do not disturb", mode(mt::emAnswerModeAuto, mt::em_state_no_disturb)),
      IncomingRow(mt::emsip),
      HangupRow(mt::emDisconnect_PeerNoDisturb, mt::emsip),
      Expect("record-side", ev::Ev_MT_RecordInsert_Req, {{kRecord, "callrecordtype: emMissed"}}),
      Expect("ui-side", ev::Ev_MT_BLL_Conf_CallMissed_Ntf, {CallBody(mt::emsip)}),
      EndRow(mt::emsip),
      // Automatic without capabilities for the protocol: hung up, no record.
      Step("automatic, online", mode(mt::emAnswerModeAuto, mt::em_state_online)),
      IncomingRow(mt::emtip),
      HangupRow(mt::emDisconnect_Unknown, mt::emtip),
      EndRow(mt::emtip),
      // Every end above was silent or announced once: nothing is left over.
      LinkRow("emCallIdle call_dis_reason: emDisconnect_Unknown"),
  };
  mtbustest::Scenario scenario(Bus());
  for (const auto* peer : {&pa_, &ui_, &record_}) scenario.Add(*peer);
  EXPECT_TRUE(scenario.Run(table));
  pa_.ExpectNothingElse();
  ui_.ExpectNothingElse();
  record_.ExpectNothingElse();
}

TEST_F(CallInTest, ManualAnswerByTheUser) {
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip));
  ASSERT_EQ(State(), mt::emCallIncoming);
  ClearAll();
  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallAccepted);
  pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd).WithUserData(kMtpaUserId);
  EXPECT_EQ(NextLinkState(), mt::emCallAccepted);
  // A second accept changes nothing.
  ClearAll();
  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallAccepted);
  pa_.ExpectNone(ev::Ev_Mtpa_AcceptCall_Cmd);
}

TEST_F(CallInTest, AcceptWithoutCallIsHarmless) {
  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  EXPECT_EQ(State(), mt::emCallIdle);
  ExpectNothingElse();
}

// ---- refusals

struct RefusalRow {
  const char* name;
  uint32_t reason;
  void (*prepare)();
};

void PrepareStrongAuth() { CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAuting; }
void PrepareReInit() { mtDscSetReInit(1); }
void PrepareContactsOnly() {
  WriteKey("emMt_Cfg_UseCallFW", Bool(true));
}

const RefusalRow kRefusalRows[] = {
    {"strong authentication running", mt::emDisconnect_Busy, &PrepareStrongAuth},
    {"data store re-initialising", mt::emDisconnect_NotReadyToCallFailed, &PrepareReInit},
    {"caller is not a contact", mt::emDisconnect_NotInPeerContact, &PrepareContactsOnly},
};

TEST_F(CallInTest, RefusalReasons) {
  for (const RefusalRow& row : kRefusalRows) {
    SCOPED_TRACE(row.name);
    AnswerMode(mt::emAnswerModeAuto);
    row.prepare();
    const mt::TMtCallParam call = PeerCall(mt::emsip);
    Incoming(call);
    mtDscSetReInit(0);
    CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAutidle;
    EXPECT_EQ(State(), mt::emCallHanging);
    EXPECT_EQ(Call().m_bSilentRelease, 1u);
    pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(row.reason)).With(U32(mt::emsip)).WithUserData(kMtpaUserId);
    ui_.Expect(ev::Ev_MT_BLL_Conf_CallMissed_Ntf).With(call);
    pa_.ExpectNothingElse();
    ui_.ExpectNothingElse();
    Disconnected(mt::emDisconnect_Normal, mt::emsip);
    EXPECT_EQ(State(), mt::emCallIdle);
    ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    WriteKey("emMt_Cfg_UseCallFW", Bool(false));
    ClearAll();
  }
}

TEST_F(CallInTest, ContactsFromImAndAddressBookAreLetThrough) {
  AnswerMode(mt::emAnswerModeAuto);
  WriteKey("emMt_Cfg_UseCallFW", Bool(true));
  mt::TImFriendInfo contact;
  contact.set_e164(kPeerE164);
  CMtServiceImHandler::GetInstance()->m_lstFriendInfo = {contact};
  Incoming(PeerCall(mt::emsip));
  EXPECT_EQ(State(), mt::emCallAccepted);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  CMtServiceImHandler::GetInstance()->m_lstFriendInfo.clear();

  mt::TImFriendInfo local;
  local.set_recordno(1);
  local.set_ip(kPeerName);
  CMtServiceRecordHandler::GetInstance()->m_lstLocalContact = {local};
  Incoming(PeerCall(mt::emsip));
  EXPECT_EQ(State(), mt::emCallAccepted);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  CMtServiceRecordHandler::GetInstance()->m_lstLocalContact.clear();

  // An MCU is not asked for.
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  EXPECT_EQ(State(), mt::emCallAccepted);
}

// ---- busy

TEST_F(CallInTest, BusyRefusesOtherProtocolsWithoutTouchingTheCall) {
  ConnectedCall(PeerCall(mt::emrtc));
  ASSERT_EQ(State(), mt::emCallP2P);
  ASSERT_EQ(Call().m_emHangupReason, CMtCall::kHangupReasonNone);

  // Another protocol's call: refused as busy for that protocol.
  Incoming(PeerCall(mt::emsip));
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Busy)).With(U32(mt::emsip));
  EXPECT_EQ(State(), mt::emCallP2P);
  EXPECT_EQ(Call().m_emCallProtocol, static_cast<uint32_t>(mt::emrtc));
  // The current call's reason is its own.
  EXPECT_EQ(Call().m_emHangupReason, CMtCall::kHangupReasonNone);
  // ... and its guard is not armed: the call stands after the guard's time.
  Bus().AdvanceBy(11s);
  EXPECT_EQ(State(), mt::emCallP2P);

  // The call's own protocol: dropped without a word.
  ClearAll();
  Incoming(PeerCall(mt::emrtc));
  EXPECT_EQ(State(), mt::emCallP2P);
  ExpectNothingElse();

  // Its own end still carries the protocol side's reason.
  Disconnected(mt::emDisconnect_Normal, mt::emrtc);
  EXPECT_EQ(State(), mt::emCallIdle);
  auto ls = ui_.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  const auto* rec = ls.Found() ? ls.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->call_dis_reason(), mt::emDisconnect_Normal);
}

TEST_F(CallInTest, BusyDuringQtPreCall) {
  CMtServiceSecHandler::GetInstance()->m_bQtPreCallWaiting = 1;
  Incoming(PeerCall(mt::emsip));  // the idle call's protocol is SIP: dropped
  EXPECT_EQ(State(), mt::emCallIdle);
  ExpectNothingElse();
  Incoming(PeerCall(mt::em323));
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Busy)).With(U32(mt::em323));
  EXPECT_EQ(State(), mt::emCallIdle);
}

// ---- joining and creating a conference

TEST_F(CallInTest, JoinedConferenceIsAnsweredAtOnce) {
  AnswerMode(mt::emAnswerModeManu);  // the conference's call is answered whatever the mode
  Call().EnterCallState(mt::emCallRasConfJoining);
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  EXPECT_EQ(State(), mt::emCallAccepted);
  pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
  // The join wrote its record; the answer adds none.
  record_.ExpectNone(ev::Ev_MT_RecordInsert_Req);
}

struct CreatingRow {
  const char* name;
  const char* confE164;     // m_tConfE164 of the creation
  uint32_t protocol;
  const char* callerE164;
  const char* confId;       // conf_id of the incoming call
  bool accepted;
};

const CreatingRow kCreatingRows[] = {
    {"no number yet: accepted", "", mt::emsip, "5550001", "", true},
    {"the created conference", "9000", mt::emsip, "9000", "", true},
    {"rtc: the conference id counts", "9000", mt::emrtc, "5550001", "9000", true},
    {"another caller: refused, the creation waits", "9000", mt::emsip, "5550001", "", false},
};

TEST_F(CallInTest, CreatedConferenceCallsIn) {
  for (const CreatingRow& row : kCreatingRows) {
    SCOPED_TRACE(row.name);
    Call().EnterCallState(mt::emCallRasConfCreating);
    Call().m_tConfE164.set_value(row.confE164);
    mt::TMtCallParam call = PeerCall(row.protocol, mt::emEndpointTypeMCU);
    call.mutable_calling_alias()->mutable_alias(0)->set_alias(row.callerE164);
    call.mutable_conf_base_info()->set_conf_id(row.confId);
    Incoming(call);
    if (row.accepted) {
      EXPECT_EQ(State(), mt::emCallAccepted);
      pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
    } else {
      EXPECT_EQ(State(), mt::emCallRasConfCreating);
      pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_PeerInConf)).With(U32(row.protocol));
      ui_.Prepone(ev::Ev_MT_BLL_Conf_CallMissed_Ntf);
      EXPECT_EQ(Call().m_bSilentRelease, 0u);
      // The refused call's disconnect leaves the waiting creation alone.
      Disconnected(mt::emDisconnect_Normal, row.protocol);
      EXPECT_EQ(State(), mt::emCallRasConfCreating);
    }
    // Back to idle for the next row: the answered call ends, the waiting
    // creation is hung up (released at once).
    if (row.accepted) {
      Disconnected(mt::emDisconnect_Normal, row.protocol);
    } else {
      Hangup(mt::emDisconnect_Local);
      pa_.Prepone(ev::Ev_Mtpa_RasClearCreateConf_Cmd).WithUserData(kMtpaUserId);
    }
    EXPECT_EQ(State(), mt::emCallIdle);
    ClearAll();
  }
}

// ---- the caller's number and the rates

TEST_F(CallInTest, RtcPeerAliasCarriesTheConferenceId) {
  AnswerMode(mt::emAnswerModeManu);
  mt::TMtCallParam call = PeerCall(mt::emrtc, mt::emEndpointTypeMCU);
  call.mutable_conf_base_info()->set_conf_id("conf-42");
  Incoming(call);
  ASSERT_EQ(State(), mt::emCallIncoming);
  ASSERT_EQ(Call().m_tPeerAlias.alias_size(), 2);
  EXPECT_EQ(Call().m_tPeerAlias.alias(0).alias(), "conf-42");
  EXPECT_EQ(Call().m_tPeerAlias.alias(1).alias(), kPeerName);
  EXPECT_EQ(Call().m_tCallParam.calling_alias().alias(0).alias(), kPeerE164);
  // An MCU's number is the conference's.
  EXPECT_EQ(Call().m_tConfE164.value(), kPeerE164);
}

TEST_F(CallInTest, Rates) {
  AnswerMode(mt::emAnswerModeManu);
  // No rate: the connection brings it.
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMT, 0));
  EXPECT_EQ(Call().m_wCallbitrate, 0);
  EXPECT_EQ(Call().m_bCallRateUnknown, 1u);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  // Beyond the 16-bit range: saturated, not wrapped.
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMT, 65536 + 512));
  EXPECT_EQ(Call().m_wCallbitrate, 0xFFFF);
  EXPECT_EQ(Call().m_bCallRateUnknown, 0u);
}

TEST_F(CallInTest, OldMcuStackTakesTheCallRateAsItIs) {
  AnswerMode(mt::emAnswerModeAuto);
  Incoming(PeerCall(mt::emsip, mt::emEndpointTypeMCU, 20000));
  auto accept = pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
  const auto* answer = accept.Found() ? accept.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->call_rate(), 20000u);  // above the 8192 ceiling: no adjustment
  EXPECT_EQ(Call().m_wUpBitrate, 20000);
}

// ---- the QT answer waits 200 ms (a timer), then asks for the keys

TEST_F(CallInTest, QtAnswerWaitsOnATimer) {
  CMtServiceSecHandler::GetInstance()->m_bIsQtMode = 1;
  AnswerMode(mt::emAnswerModeManu);
  mt::TMtCallParam call = PeerCall(mt::emsip);
  call.set_is_qt_call(true);
  call.mutable_qt_nstd_param()->set_dev_id("dev-1");
  Incoming(call);
  ClearAll();

  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  qt_.Expect(ev::Ev_MT_QtClientCreatSession_Start_Ntf).WithBodyCount(0);
  Bus().AdvanceBy(100ms);
  qt_.ExpectNone(ev::Ev_MT_GetLocalKey_Cmd);
  // Due at 200 ms; the platform's timers run on 100 ms slots.
  Bus().AdvanceBy(200ms);
  qt_.Expect(ev::Ev_MT_GetLocalKey_Cmd).With(Str("dev-1")).WithBodyCount(1);
  // The answer waits for the keys.
  EXPECT_EQ(State(), mt::emCallIncoming);
  pa_.ExpectNone(ev::Ev_Mtpa_AcceptCall_Cmd);
}

TEST_F(CallInTest, QtAnswerWithPeerKeys) {
  CMtServiceSecHandler::GetInstance()->m_bIsQtMode = 1;
  AnswerMode(mt::emAnswerModeAuto);
  mt::TMtCallParam call = PeerCall(mt::emsip);
  call.set_is_qt_call(true);
  call.mutable_keyid_and_key()->add_chankey();
  Incoming(call);
  qt_.Expect(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
  Bus().AdvanceBy(300ms);
  qt_.Expect(ev::Ev_MT_SetPeerKeyAndGetLocalKey_Cmd).With(Str("")).With(call.keyid_and_key());
}

TEST_F(CallInTest, QtKeyRequestDroppedWhenTheCallEndedMeanwhile) {
  CMtServiceSecHandler::GetInstance()->m_bIsQtMode = 1;
  AnswerMode(mt::emAnswerModeAuto);
  mt::TMtCallParam call = PeerCall(mt::emsip);
  call.set_is_qt_call(true);
  Incoming(call);
  qt_.Expect(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  ASSERT_EQ(State(), mt::emCallIdle);
  Bus().AdvanceBy(300ms);
  qt_.ExpectNothingElse();
}

TEST_F(CallInTest, QtSettingOffAnswersAsPlainCall) {
  AnswerMode(mt::emAnswerModeAuto);
  mt::TMtCallParam call = PeerCall(mt::emsip);
  call.set_is_qt_call(true);
  Incoming(call);
  EXPECT_EQ(State(), mt::emCallAccepted);
  EXPECT_EQ(Call().m_bQtCall, 0u);
  qt_.ExpectNothingElse();
}

// ---- missed calls

TEST_F(CallInTest, MissedCallIsRecordedAndNotified) {
  const mt::TMtCallParam call = PeerCall(mt::emsip);
  pa_.Send(ev::Ev_Mtpa_CallMissed_Ntf, call);
  Bus().RunUntilIdle();
  ui_.Expect(ev::Ev_MT_BLL_Conf_CallMissed_Ntf).With(call);
  auto rec = record_.Expect(ev::Ev_MT_RecordInsert_Req);
  const auto* r = rec.Found() ? rec.Msg().GetBody<mt::TMTCallRecord>(0) : nullptr;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->callrecordtype(), mt::emMissed);
  EXPECT_EQ(r->rate(), 1024u);
  EXPECT_EQ(State(), mt::emCallIdle);
}

// ---- bad input: taken, logged, nothing posted

struct BadInputRow {
  const char* name;
  const char* message;
  bool withBody;  // a TU32 in place of the expected record
};

const BadInputRow kBadInputRows[] = {
    {"incoming without body", ev::Ev_Mtpa_CallIncoming_Ntf, false},
    {"incoming with a TU32", ev::Ev_Mtpa_CallIncoming_Ntf, true},
    {"missed without body", ev::Ev_Mtpa_CallMissed_Ntf, false},
    {"missed with a TU32", ev::Ev_Mtpa_CallMissed_Ntf, true},
};

TEST_F(CallInTest, BadBodiesAreDropped) {
  for (const BadInputRow& row : kBadInputRows) {
    SCOPED_TRACE(row.name);
    if (row.withBody) {
      pa_.Send(row.message, U32(7));
    } else {
      pa_.Send(row.message);
    }
    Bus().RunUntilIdle();
    EXPECT_EQ(State(), mt::emCallIdle);
    ExpectNothingElse();
  }
}

}  // namespace
}  // namespace callin_test
