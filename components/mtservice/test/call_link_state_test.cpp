// The call link state: its answer to the desktop side's request, when its
// notification is held back (video on demand, spare cloud record) while the
// data store still gets it, and the six-second wait for the conference start
// after a call to an MCU connects (timer 29483).

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"

namespace {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using callouttest::CallOutFixture;
using callouttest::Connect;
using callouttest::NextLinkState;
using callouttest::PlaceRtcCall;
using callouttest::PlaceSipCall;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::Msg;
using svctest::WriteKey;

// The link state stored in the data store.
mt::TMtCallLinkSate StoredLinkState() { return svctest::ReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo"); }

TEST(CallLink, LinkStateRequestIsAnsweredToTheRequesterWithTheCurrentState) {
  CallOutFixture f;
  auto asker = f.Bus().Fake("asker");  // not subscribed: the answer comes by its session
  asker.Send(ev::Ev_MT_BLL_Conf_CallLinkState_Req);
  auto idle = asker.Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp);
  ASSERT_TRUE(idle.Found());
  EXPECT_EQ(idle.Msg().GetBody<mt::TMtCallLinkSate>(0)->call_state(), mt::emCallIdle);
  EXPECT_EQ(idle.Msg().GetBody<mt::TMtCallLinkSate>(0)->call_dis_reason(), mt::emDisconnect_End);

  PlaceRtcCall(f, 2048);
  asker.Send(ev::Ev_MT_BLL_Conf_CallLinkState_Req);
  auto outing = asker.Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp);
  ASSERT_TRUE(outing.Found());
  const auto* state = outing.Msg().GetBody<mt::TMtCallLinkSate>(0);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->call_state(), mt::emCallOuting);
  EXPECT_EQ(state->conf_protocol(), mt::emrtc);
  EXPECT_EQ(state->call_rate(), 2048u);
  ASSERT_EQ(state->peer_alias().alias_size(), 1);
  EXPECT_EQ(state->peer_alias().alias(0).alias(), "5678");
  // The same record as the data store's.
  EXPECT_EQ(state->SerializeAsString(), StoredLinkState().SerializeAsString());
  asker.ExpectNothingElse();
  f.Ui().ExpectNothingElse();  // a request changes nothing that is announced
}

TEST(CallLink, VideoOnDemandHoldsTheNotificationBackButTheStoreFollows) {
  CallOutFixture f;
  WriteKey("emMt_Rt_VodPlaying", Bool(true));
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
              FromText<mt::TMtCallParam>("conf_protocol: emrtc call_addr_type: emAddrE164 "
                                         "called_alias { alias { type: emE164 alias: \"5678\" } }"));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  EXPECT_EQ(StoredLinkState().call_state(), mt::emCallOuting);

  auto asker = f.Bus().Fake("asker");
  asker.Send(ev::Ev_MT_BLL_Conf_CallLinkState_Req);
  asker.Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp).With(mt::TMtCallLinkSate());  // empty
}

// A spare cloud-record call that ends announces the end of the cloud record,
// not the link state.
TEST(CallLink, EndOfASpareCloudRecordCallAnnouncesTheRecordStateOnly) {
  CallOutFixture f;
  PlaceSipCall(f);
  callouttest::CallControl().m_tCloudRecordState.set_is_cloud_record(true);
  WriteKey("emMt_Rt_IsCloudRecord", Bool(true));
  f.Pa().Send(Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emsip)));

  mt::TCloudRecordState ended;
  ended.set_is_cloud_record(false);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf).With(ended);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  EXPECT_EQ(StoredLinkState().call_state(), mt::emCallIdle);
  mt::TBOOL32 cloud;
  ASSERT_TRUE(svctest::ReadKey("emMt_Rt_IsCloudRecord", &cloud));
  EXPECT_FALSE(cloud.value());
}

const char kMcuConnected[] =
    "endpoint_type: emEndpointTypeMCU call_rate: 1024 callid: \"call-1\" "
    "called_alias { alias { type: emE164 alias: \"9001\" } alias { type: emAlias alias: \"mcu\" } }";

// A SIP call connected to an MCU: the conference start or, after 6 s without
// it, the call is point-to-point.
TEST(CallLink, WaitForTheConferenceStartAfterAnMcuConnects) {
  struct WaitCase {
    const char* name;
    bool mccStart;  // Ev_Mtpa_MccStart_Ntf within the 6 s
    bool hangup;    // the user hangs up within the 6 s
  };
  const WaitCase cases[] = {
      {"no conference start: point-to-point", false, false},
      {"conference start first: the timer changes nothing", true, false},
      {"hung up while waiting: stays hanging", false, true},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    PlaceSipCall(f);
    callouttest::CallControl().m_pcChanMgr->m_bPrimoVideoOff = 1;
    Connect(f, kMcuConnected);
    EXPECT_EQ(NextLinkState(f), mt::emCallConnected);
    f.Record().Expect(ev::Ev_MT_RecordModify_Req);  // the peer's data
    if (c.mccStart) {
      f.Pa().Send(ev::Ev_Mtpa_MccStart_Ntf);
      EXPECT_EQ(NextLinkState(f), mt::emCallMCC);
    }
    if (c.hangup) {
      f.Ui().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
      f.Pa().Expect(ev::Ev_Mtpa_Hangup_Cmd);
      EXPECT_EQ(NextLinkState(f), mt::emCallHanging);
    }
    f.Bus().AdvanceBy(6s + callouttest::kTimerSlack);
    if (c.mccStart || c.hangup) {
      f.Ui().ExpectNothingElse();
      f.Record().ExpectNone(ev::Ev_MT_RecordModify_Req);
      EXPECT_EQ(callouttest::CallControl().GetCallState(), c.hangup ? mt::emCallHanging : mt::emCallMCC);
      continue;
    }
    EXPECT_EQ(NextLinkState(f), mt::emCallP2P);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
    // The record becomes a point-to-point call to the peer's number.
    auto modified = f.Record().Expect(ev::Ev_MT_RecordModify_Req);
    ASSERT_TRUE(modified.Found());
    const auto* record = modified.Msg().GetBody<mt::TMTCallRecord>(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->confmode(), mt::emP2PConf);
    EXPECT_EQ(record->e164(), "9001");
    EXPECT_EQ(record->ip(), "");
    EXPECT_EQ(record->addrtype(), mt::emAddrE164);
    f.Ui().ExpectNothingElse();
  }
}

TEST(CallLink, CallIdRequestIsAnsweredWithTheConnectedCallsId) {
  CallOutFixture f;
  auto asker = f.Bus().Fake("asker");
  asker.Send(ev::Ev_MT_BLL_Conf_GetCallId_Req);
  asker.Expect(ev::Ev_MT_BLL_Conf_GetCallId_Rsp).With(mt::TString());
  PlaceSipCall(f);
  Connect(f, kMcuConnected);
  asker.Send(ev::Ev_MT_BLL_Conf_GetCallId_Req);
  asker.Expect(ev::Ev_MT_BLL_Conf_GetCallId_Rsp).With(Str("call-1"));
}

}  // namespace
