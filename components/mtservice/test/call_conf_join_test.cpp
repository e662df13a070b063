// Joining a conference: the protocol chosen by the conference type, the
// preference and the registrations; the RAS request with the settled rate;
// the RTC make-call of an SFU conference; the join result, the 20 s join
// wait with the clear command, the external join, the refusals, and the end
// of a pending creation or join when strong authentication is reset.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_conf_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using callconftest::CallConfFixture;
using callconftest::kCallConfWait;
using callouttest::kPaUserData;
using callouttest::kTimerSlack;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::WriteKey;

// The main road over SIP: the request carries the join with its rate
// settled (here lowered by the asymmetric network setting) and the chosen
// protocol; the call is joining, not the caller, and says so; the join's
// call record; a result 0 is announced; without the server's call the join
// ends after 20 s with reason 20 and the protocol side is told to drop it.
TEST(CallConfJoin, SipJoinWaitsForTheServerAndEndsAfterTwentySeconds) {
  CallConfFixture f;
  CallConfFixture::PreferAndRegister(mt::emsip, false, true, false);
  mt::TMtAsymmetricNetInfo asym;
  asym.set_is_enable(true);
  asym.set_down_link_rate(512);
  WriteKey("emMt_Cfg_AsymmetricNet", asym);
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
           {{"mt.TMtJoinConfParam",
             "call_rate: 1024 conf_e164: \"0009\" conf_name: \"weekly\" conf_type: emRestMeetingType_Mix"}}),
      Expect("mtpa", ev::Ev_Mtpa_RasJoinConf_Req,
             {{"mt.TMtJoinConfParam",
               "call_rate: 512 conf_e164: \"0009\" conf_name: \"weekly\" conf_type: emRestMeetingType_Mix"},
              {"mt.TU32", "value: 2"}})
          .UserData(kPaUserData),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate",
               "call_state: emCallRasConfJoining is_caller: false calling_type: emJoinConf "
               "peer_endpoint_type: emEndpointTypeMCU call_rate: 1024 call_avail_down_rate: 512 "
               "call_dis_reason: emDisconnect_End"}}),
      Expect("record", ev::Ev_MT_RecordInsert_Req,
             {{"mt.TMTCallRecord",
               "callrecordtype: emCallOut confmode: emMCCConf calltype: emVideo rate: 1024 e164: \"0009\" "
               "h323id: \"weekly\" describe: \"weekly\""}}),
      Send("mtpa", ev::Ev_Mtpa_JoinConfResult_Rsp, {{"mt.TU32", "value: 0"}, {"mt.TString", "value: \"0009\""}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf, {{"mt.TU32", "value: 0"}}),
      Step("still joining", [] { EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfJoining); }),
      Advance(kCallConfWait - 100ms),
      Step("nothing before the time", [&] { f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearJoinConf_Cmd); }),
      Advance(kTimerSlack),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate", "call_state: emCallIdle call_dis_reason: emDisconnect_Joinconftimeout"}}),
      Expect("mtpa", ev::Ev_Mtpa_RasClearJoinConf_Cmd).UserData(kPaUserData),
  };
  ASSERT_TRUE(s.Run(table));
  f.ExpectNothingElse();
  f.Record().ExpectNothingElse();
}

// ---- the protocol of a join

enum class CallConfRoad { kRas, kRtcCall, kRtcCallRefused, kNone };

struct CallConfProtocolRow {
  const char* name;
  mt::EmRestMeetingSafeType confType;
  uint32_t preferred;
  bool gk, sip, rtc;
  CallConfRoad road;
  uint32_t protocol;  // kRas: the protocol sent
};

const CallConfProtocolRow kCallConfProtocolRows[] = {
    {"public, h323 preferred and registered", mt::emRestMeetingType_Public, mt::em323, true, true, true,
     CallConfRoad::kRas, mt::em323},
    {"public, sip preferred, both registered", mt::emRestMeetingType_Public, mt::emsip, true, true, false,
     CallConfRoad::kRas, mt::emsip},
    {"public, rtc preferred: sip before h323", mt::emRestMeetingType_Public, mt::emrtc, true, true, true,
     CallConfRoad::kRas, mt::emsip},
    {"port, h323 preferred, only sip", mt::emRestMeetingType_Port, mt::em323, false, true, false, CallConfRoad::kRas,
     mt::emsip},
    {"port, rtc preferred, only gk", mt::emRestMeetingType_Port, mt::emrtc, true, false, false, CallConfRoad::kRas,
     mt::em323},
    {"public, rtc preferred, only rtc: none", mt::emRestMeetingType_Public, mt::emrtc, false, false, true,
     CallConfRoad::kNone, 0},
    {"sfu, rtc registered", mt::emRestMeetingType_Sfu, mt::emsip, true, true, true, CallConfRoad::kRtcCall, 0},
    {"sfu, nothing registered: the make-call refuses", mt::emRestMeetingType_Sfu, mt::emsip, false, false, false,
     CallConfRoad::kRtcCallRefused, 0},
    {"mix, sip preferred and registered", mt::emRestMeetingType_Mix, mt::emsip, false, true, true, CallConfRoad::kRas,
     mt::emsip},
    {"mix, h323 preferred and registered", mt::emRestMeetingType_Mix, mt::em323, true, true, true,
     CallConfRoad::kRas, mt::em323},
    {"mix, h323 preferred, not registered: rtc", mt::emRestMeetingType_Mix, mt::em323, false, true, true,
     CallConfRoad::kRtcCall, 0},
    {"auto, sip preferred, only rtc", mt::emRestMeetingType_Auto, mt::emsip, false, false, true,
     CallConfRoad::kRtcCall, 0},
    {"auto, rtc preferred, not registered: sip", mt::emRestMeetingType_Auto, mt::emrtc, true, true, false,
     CallConfRoad::kRas, mt::emsip},
    {"auto, satellite preferred, only gk", mt::emRestMeetingType_Auto, mt::emsat, true, false, false,
     CallConfRoad::kRas, mt::em323},
    {"auto, nothing registered: none", mt::emRestMeetingType_Auto, mt::emsip, false, false, false,
     CallConfRoad::kNone, 0},
};

TEST(CallConfJoin, ProtocolFollowsConferenceTypePreferenceAndRegistrations) {
  for (const CallConfProtocolRow& row : kCallConfProtocolRows) {
    SCOPED_TRACE(row.name);
    CallConfFixture f;
    CallConfFixture::PreferAndRegister(row.preferred, row.gk, row.sip, row.rtc);
    mt::TMtJoinConfParam join;
    join.set_conf_e164("0009");
    join.set_call_rate(2048);
    join.set_conf_type(row.confType);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, join);
    switch (row.road) {
      case CallConfRoad::kRas: {
        auto req = f.Pa().Expect(ev::Ev_Mtpa_RasJoinConf_Req);
        req.WithBodyCount(2).WithBody(1, U32(row.protocol));
        EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfJoining);
        break;
      }
      case CallConfRoad::kRtcCall: {
        // An outgoing RTC call to the conference's number.
        auto call = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
        const auto* param = call.Found() ? call.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->conf_protocol(), mt::emrtc);
        EXPECT_EQ(param->call_addr_type(), mt::emAddrE164);
        EXPECT_EQ(param->call_rate(), 2048u);
        ASSERT_EQ(param->called_alias().alias_size(), 1);
        EXPECT_EQ(param->called_alias().alias(0).type(), mt::emE164);
        EXPECT_EQ(param->called_alias().alias(0).alias(), "0009");
        EXPECT_EQ(f.NextLink().call_state(), mt::emCallOuting);
        EXPECT_EQ(CallConfFixture::State(), mt::emCallOuting);
        break;
      }
      case CallConfRoad::kRtcCallRefused:
        f.ExpectEnded(mt::emDisConnect_NotRegedToCallFailed);
        EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
        break;
      case CallConfRoad::kNone:
        f.ExpectEnded(mt::emDisconnect_Unreachable);
        EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
        f.Record().ExpectNothingElse();
        break;
    }
    f.Pa().ExpectNothingElse();
  }
}

// The rules themselves over every conference type, preference and
// registration: candidates in order, the first registered one wins.
TEST(CallConfJoin, BestProtocolOverEveryTypePreferenceAndRegistration) {
  CallConfFixture f;
  const uint32_t preferences[] = {mt::em323, mt::emsip, mt::emsat, mt::emrtc};
  for (uint32_t confType = 0; confType <= 5; ++confType) {
    for (const uint32_t pref : preferences) {
      for (uint32_t regs = 0; regs < 8; ++regs) {
        const bool gk = (regs & 1) != 0;
        const bool sip = (regs & 2) != 0;
        const bool rtc = (regs & 4) != 0;
        SCOPED_TRACE(testing::Message() << "type " << confType << " pref " << pref << " gk " << gk << " sip " << sip
                                        << " rtc " << rtc);
        const auto registered = [&](uint32_t p) {
          return (p == mt::em323 && gk) || (p == mt::emsip && sip) || (p == mt::emrtc && rtc);
        };
        std::vector<uint32_t> candidates;
        if (confType <= 1) {
          if (pref == mt::em323) candidates.push_back(mt::em323);
          candidates.insert(candidates.end(), {mt::emsip, mt::em323});
        } else if (confType >= 3) {
          candidates = {pref, mt::emrtc, mt::emsip, mt::em323};
        }
        bool wantFound = confType == 2;
        uint32_t want = confType == 2 ? static_cast<uint32_t>(mt::emrtc) : pref;
        for (const uint32_t c : candidates) {
          if (registered(c)) {
            wantFound = true;
            want = c;
            break;
          }
        }
        CallConfFixture::PreferAndRegister(pref, gk, sip, rtc);
        uint32_t got = 0;
        // Reads the data store only: run on the test thread while the bus is idle.
        EXPECT_EQ(callouttest::CallControl().GetBestCallProtocol(confType, got), wantFound);
        EXPECT_EQ(got, want);
      }
    }
  }
}

// ---- refusals

TEST(CallConfJoin, JoinsThatCannotStartEndOrSendNothing) {
  {
    // No conference number, or no parameters at all: nothing, still idle.
    CallConfFixture f;
    CallConfFixture::PreferAndRegister(mt::emsip, false, true, false);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
                FromText<mt::TMtJoinConfParam>("conf_type: emRestMeetingType_Mix call_rate: 1024"));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, Str("0009"));
    f.ExpectNothingElse();
    f.Record().ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
  }
  {
    // Strong authentication runs: the permission check refuses (reason 4).
    CallConfFixture f;
    CallConfFixture::PreferAndRegister(mt::emsip, false, true, false);
    CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAuting;
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
                FromText<mt::TMtJoinConfParam>("conf_e164: \"0009\" conf_type: emRestMeetingType_Mix"));
    f.ExpectEnded(mt::emDisconnect_Local);
    f.ExpectNothingElse();
    f.Record().ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
  }
  {
    // No conference type: unreachable (reason 3).
    CallConfFixture f;
    CallConfFixture::PreferAndRegister(mt::emsip, false, true, false);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, FromText<mt::TMtJoinConfParam>("conf_e164: \"0009\""));
    f.ExpectEnded(mt::emDisconnect_Unreachable);
    f.ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
  }
  {
    // A join while another is pending.
    CallConfFixture f;
    f.Joining();
    f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
                FromText<mt::TMtJoinConfParam>("conf_e164: \"0010\" conf_type: emRestMeetingType_Mix"));
    f.ExpectNothingElse();
    f.Record().ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfJoining);
    EXPECT_EQ(callouttest::CallControl().m_tConfE164.value(), "0009");
  }
}

// ---- results

TEST(CallConfJoin, JoinResultsEndWithTheirReasonOrAnnounceSuccess) {
  struct Case {
    uint32_t code;
    mt::EmMtCallDisReason reason;
  };
  // The server's time-out stays the join's time-out (20), unlike a creation's.
  const Case cases[] = {{2, mt::emDisconnect_Joinconftimeout}, {17, mt::emDisConnect_CallNumExceed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    CallConfFixture f;
    f.Joining();
    f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, c.code);
    f.ExpectEnded(c.reason);
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
    f.Bus().AdvanceBy(kCallConfWait + kTimerSlack);  // the wait ended with the attempt
    f.ExpectNothingElse();
  }
  CallConfFixture f;
  f.Joining();
  f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 0, "0009-1");
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf).WithBodyCount(1).WithBody(0, U32(0));
  EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfJoining);
  EXPECT_EQ(callouttest::CallControl().m_tConfE164.value(), "0009-1");
  f.ExpectNothingElse();
}

TEST(CallConfJoin, StrayJoinResultsAreDropped) {
  {
    CallConfFixture f;
    f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 9);  // idle
    f.Creating();
    f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 0);  // while creating
    f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 9);
    f.ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfCreating);
  }
  CallConfFixture f;
  f.Joining();
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_JoinConfResult_Rsp, U32(9)));  // no number
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_JoinConfResult_Rsp, Str("9"), Str("0009")));
  f.ExpectNothingElse();
  EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfJoining);
}

// ---- the conference server's call

// After a result 0 the conference server calls in: the call is answered at
// once and the wait is over (no clear command, no end 20 s later).
TEST(CallConfJoin, ServerCallAfterTheResultEndsTheWait) {
  for (const bool create : {false, true}) {
    SCOPED_TRACE(create ? "creating" : "joining");
    CallConfFixture f;
    if (create) {
      f.Creating();
      f.Result(ev::Ev_Mtpa_CreateConfResult_Rsp, 0, "7001");
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf);
    } else {
      f.Joining("conf_e164: \"7001\" call_rate: 1024 conf_type: emRestMeetingType_Mix");
      f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 0, "7001");
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf);
    }
    f.Bus().AdvanceBy(10s);
    f.Pa().Send(ev::Ev_Mtpa_CallIncoming_Ntf,
                FromText<mt::TMtCallParam>("conf_protocol: emsip call_rate: 1024 call_addr_type: emAddrE164 "
                                           "calling_alias { alias { type: emE164 alias: \"7001\" } } "
                                           "endpoint_type: emEndpointTypeMCU peer_vender_id: 2"));
    f.Pa().Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
    EXPECT_EQ(CallConfFixture::State(), mt::emCallAccepted);
    f.Bus().AdvanceBy(kCallConfWait + kTimerSlack);
    f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearCreateConf_Cmd);
    f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearJoinConf_Cmd);
    EXPECT_EQ(CallConfFixture::State(), mt::emCallAccepted);
  }
}

// ---- the external join

TEST(CallConfJoin, ExternalJoinIsHandedOnAndEndsAtTheJoinTimeout) {
  CallConfFixture f;
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, {{"mt.TString", "value: \"ali-42\""}}),
      Expect("isv", ev::Ev_MtIsv_JoinConf_Cmd, {{"mt.TString", "value: \"ali-42\""}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate",
               "call_state: emCallRasConfJoining is_caller: false calling_type: emJoinConf "
               "peer_endpoint_type: emEndpointTypeMCU"}}),
      Expect("record", ev::Ev_MT_RecordInsert_Req,
             {{"mt.TMTCallRecord",
               "callrecordtype: emCallOut confmode: emMCCConf calltype: emVideo e164: \"ali-42\" "
               "describe: \"ali-42\""}}),
      Send("ui", ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, {{"mt.TString", "value: \"ali-43\""}}),  // busy: dropped
      Advance(kCallConfWait - 100ms),
      Step("nothing before the time", [&] { f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearJoinConf_Cmd); }),
      Advance(kTimerSlack),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate", "call_state: emCallIdle call_dis_reason: emDisconnect_Joinconftimeout"}}),
      Expect("mtpa", ev::Ev_Mtpa_RasClearJoinConf_Cmd),
  };
  ASSERT_TRUE(s.Run(table));
  f.ExpectNothingElse();
  f.Isv().ExpectNothingElse();
  f.Record().ExpectNothingElse();

  // An empty number and a missing one start nothing.
  f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, Str(""));
  f.Ui().Send(ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, U32(42));
  f.ExpectNothingElse();
  f.Isv().ExpectNothingElse();
  EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
}

// ---- strong authentication reset

// The authenticated call's time runs out (the security module's timer
// 29497) while a join or a creation waits: the attempt ends with reason 48
// and its wait is over.
TEST(CallConfJoin, StrongAuthResetEndsThePendingAttempt) {
  for (const bool create : {false, true}) {
    SCOPED_TRACE(create ? "creating" : "joining");
    CallConfFixture f;
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    sec->m_emSecAutState = CMtServiceSecHandler::emSecAutsuc;  // for this (empty) call id
    if (create) {
      f.Creating();
    } else {
      f.Joining();
    }
    mtbustest::FakePeer timer = f.Bus().Fake("timer");
    ASSERT_EQ(timer.PostRaw(MtAppInsId(kMtServiceApp), CMtServiceSecHandler::kStrongAuthCallTimer, nullptr, 0), 0);
    f.Bus().RunUntilIdle();
    f.ExpectEnded(mt::emDisConnect_AuthenticationErr);
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
    EXPECT_EQ(sec->m_emSecAutState, CMtServiceSecHandler::emSecAutidle);
    f.Bus().AdvanceBy(kCallConfWait + kTimerSlack);
    f.ExpectNothingElse();
  }
}

// The join's parameters are logged with the password masked.
TEST(CallConfJoin, ParametersAreLoggedWithoutThePassword) {
  CallConfFixture f;
  svctest::ServiceLogCapture log(f.Fixture().Base() + "/call_conf_join.log", log4cplus::INFO_LOG_LEVEL);
  f.Joining("conf_e164: \"0009\" conf_pwd: \"Join-Secret-7\" conf_type: emRestMeetingType_Mix");
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtCall::OnJoinConfReq] param:"), std::string::npos) << text;
  EXPECT_NE(text.find("conf_e164: \"0009\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Join-Secret-7"), std::string::npos) << text;
}

}  // namespace
