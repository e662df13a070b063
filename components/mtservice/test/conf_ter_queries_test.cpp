// Hints, short messages, stack choice, video aliases, camera presets, the
// terminal-list subscription and the relays that keep their sender's
// session.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_rpc_fixture.h"
#include "conf_ctrl_fixture.h"
#include "structcfg.pb.h"

namespace {

using namespace mtbustest::rows;
using confctrltest::ConfCtrlFixture;
using confctrltest::FromText;
using confctrltest::Id;
using confctrltest::Info;
using confctrltest::U32;
using confctrltest::WriteKey;
using mtpbtest::Bool;
using mtpbtest::U16;

// The MC's information codes: the table's edges and gaps; code 51 carries
// the bitrate as styled JSON and needs it, no other code carries anything.
TEST(ConfTerHints, McInformationCodesBecomeHints) {
  struct McCase {
    const char* name;
    uint32_t code;
    std::vector<const google::protobuf::Message*> extra;  // after the code
    bool hinted;
    mt::EmHintCode hint;
    const char* param;  // null: none
  };
  const mt::TU16 bitrate = U16(1024);
  const mt::TU32 bitrateU32 = U32(1024);
  const McCase cases[] = {
      {"polled next", 2, {}, true, mt::emBePolledNext, nullptr},
      {"first dual-stream code", 11, {}, true, mt::emHintNoOpenDSChnnlNonSpeaker, nullptr},
      {"last dual-stream code", 17, {}, true, mt::emHintNoOpenDSChnnlOverSatDCastChnNum, nullptr},
      {"gap after the dual-stream codes", 18, {}, true, mt::emHintBegin, nullptr},
      {"first second-stream code", 31, {}, true, mt::emHintNoOpenFSChnnlNonCap, nullptr},
      {"last second-stream code", 39, {}, true, mt::emHintNoOpenFSChnnlFPS, nullptr},
      {"bitrate below the conference's", 51, {&bitrate}, true, mt::emHintBRLessThanConf,
       "{\n   \"wBitrate\" : 1024\n}\n"},
      {"bitrate below the conference's, no bitrate", 51, {}, false, mt::emHintBegin, nullptr},
      {"bitrate below the conference's, bitrate of another type", 51, {&bitrateU32}, false, mt::emHintBegin, nullptr},
      {"bitrate above the conference's", 52, {&bitrate}, true, mt::emHintBRLargerThanConf, nullptr},
      {"no authorisation", 53, {}, true, mt::emHintNoSupportOprForNoAuth, nullptr},
      {"queue without idle server", 54, {}, true, mt::emHintQueueConfNoIdleServer, nullptr},
      {"zero", 0, {}, true, mt::emHintBegin, nullptr},
      {"unknown", 55, {}, true, mt::emHintBegin, nullptr},
  };
  ConfCtrlFixture f;  // the desktop side already hears hints
  f.InConference(mt::emsip);
  for (const McCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = svctest::Msg(ev::Ev_Mtpa_McInfoTer_Ntf, U32(c.code));
    for (const google::protobuf::Message* body : c.extra) msg.AddBody(*body);
    f.Pa().Send(msg);
    f.Bus().RunUntilIdle();
    if (c.hinted) {
      auto got = f.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf).WithBodyCount(1);
      const auto* hint = got.Found() ? got.Msg().GetBody<mt::TSysHint>(0) : nullptr;
      ASSERT_NE(hint, nullptr);
      EXPECT_EQ(hint->hint_code(), c.hint);
      EXPECT_EQ(hint->has_extra_param(), c.param != nullptr);
      if (c.param != nullptr) {
        EXPECT_EQ(hint->extra_param(), c.param);
      }
    }
    f.ExpectNothingElse();
  }
}

TEST(ConfTerHints, ProtocolHintIsPassedOn) {
  ConfCtrlFixture f;
  f.InConference(mt::em323);
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_Hint_Ntf, {{"mt.TSysHint", "hint_code: emBePolledNext extra_param: \"x\""}}),
      Expect("ui", ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emBePolledNext extra_param: \"x\""}}),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// A short message goes to the protocol side during a call; typed while no
// call exists it comes straight back as a received one.
TEST(ConfTerSms, ShortMessageGoesOutOnlyDuringACall) {
  const mt::TShortMsg sms = FromText<mt::TShortMsg>("text: \"hello\" roll_times: 2 mt_dst { mcu_id: 192 ter_id: 3 }");
  {
    SCOPED_TRACE("no call");
    ConfCtrlFixture f;
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SMS_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_SMS_Cmd});
    f.Bus().RunUntilIdle();
    ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallIdle);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_SMS_Cmd, sms);
    f.Bus().RunUntilIdle();
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_SMS_Ntf).With(sms);  // once: as a subscriber, not as the sender
    f.ExpectNothingElse();
  }
  {
    SCOPED_TRACE("in a conference");
    ConfCtrlFixture f;
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SMS_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_SMS_Cmd});
    f.InConference(mt::emsip);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_SMS_Cmd, sms);
    f.Bus().RunUntilIdle();
    f.Pa().Expect(ev::Ev_Mtpa_SMS_Cmd).With(sms).WithUserData("mtpa*0*0");
    f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_SMS_Ntf, sms));
    f.Bus().RunUntilIdle();
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_SMS_Ntf).With(sms);
    f.ExpectNothingElse();
  }
}

// The stack switch: only for H.323, through the configuration module: the
// standard form with port 1720 and a restart (off, 1000 ms, on), the
// non-standard form only while logged in to the platform; the stack on/off
// command is relayed.
TEST(ConfTerStack, SetStackSwitchesOnlyTheH323Stack) {
  ConfCtrlFixture f;
  chantest::MediaRpc rpc;  // the port pool: the non-standard calling port
  ASSERT_TRUE(rpc.Started());
  f.Pa().Subscribe({ev::Ev_Mtpa_StackOnOff_Cmd});
  f.Bus().RunUntilIdle();
  WriteKey("emMt_Rt_IsH323StackStand", Bool(false));
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(false));
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_SetStack_Cmd, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}}),
      Stored("ds", "emMt_Rt_IsH323StackStand", {"mt.TBOOL32", "value: false"}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetStack_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}}),
      Stored("ds", "emMt_Rt_IsH323StackStand", {"mt.TBOOL32", "value: true"}),
      Stored("ds", "emMt_Rt_H323CallingPort", {"mt.TU16", "value: 1720"}),
      Expect("mtpa", ev::Ev_Mtpa_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}})
          .UserData("mtpa*0*0"),
      Advance(std::chrono::milliseconds(1100)),  // 1000 ms, the platform timer's slot of 100 ms
      Expect("mtpa", ev::Ev_Mtpa_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}})
          .UserData("mtpa*0*0"),
      // Not logged in to the platform: the standard form stays.
      Send("ui", ev::Ev_MT_BLL_Conf_SetStack_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}}),
      Stored("ds", "emMt_Rt_IsH323StackStand", {"mt.TBOOL32", "value: true"}),
      Step("log in to the platform", [] { WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true)); }),
      Send("ui", ev::Ev_MT_BLL_Conf_SetStack_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}}),
      Stored("ds", "emMt_Rt_IsH323StackStand", {"mt.TBOOL32", "value: false"}),
      Stored("ds", "emMt_Rt_H323CallingPort", {"mt.TU16", "value: 60020"}),
      Expect("mtpa", ev::Ev_Mtpa_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}})
          .UserData("mtpa*0*0"),
      Advance(std::chrono::milliseconds(1100)),  // 1000 ms, the platform timer's slot of 100 ms
      Expect("mtpa", ev::Ev_Mtpa_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}})
          .UserData("mtpa*0*0"),
      Send("ui", ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_StackOnOff_Cmd, {{"mt.TBOOL32", "value: true"}}).UserData("mtpa*0*0"),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// Video aliases and camera presets: the local terminal answers for itself,
// another terminal is asked through the protocol side, an incomplete label
// is dropped.
TEST(ConfTerAlias, OwnAliasAndPresetsAreAnsweredLocally) {
  const std::string presets = "pri1st_preset_name_info { pre_set_index: 0 pre_set_name: \"door\" }";
  const std::string alias = "video_alias_list { video_type: emVidMainDecoder video_id: em2nd }";
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf,
                    ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerAlias_Req, ev::Ev_Mtpa_TerGetTerCameraPos_Cmd, ev::Ev_Mtpa_VideoAlias_Rsp});
  f.InConference(mt::emsip);
  f.Label(192, 2);
  WriteKey("emHD_Cfg_PresetNameInfo", FromText<mt::TMTAllPreSetNameInfoCfg>(presets));
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TRpMtVideoAlias", ""}}),
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerAlias_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}).UserData("mtpa*0*0"),
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {{"mt.TMtId", "mcu_id: 0 ter_id: 3"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 0"}}),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerAlias_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TRpMtVideoAlias", alias}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TRpMtVideoAlias", alias}}),

      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TMTAllPreSetNameInfoCfg", presets}}),
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerCameraPos_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}})
          .UserData("mtpa*0*0"),
      Send("ui", ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, {{"mt.TMtId", "mcu_id: 0 ter_id: 0"}}),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerCameroPos_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TMTAllPreSetNameInfoCfg", presets}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TMTAllPreSetNameInfoCfg", presets}}),
      Send("mtpa", ev::Ev_Mtpa_TerCameroPos_Ntf, {{"mt.TMTAllPreSetNameInfoCfg", presets}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, {{"mt.TMTAllPreSetNameInfoCfg", presets}}),
      // The MC's preset request is not answered.
      Send("mtpa", ev::Ev_Mtpa_McReqCamoroPos_Cmd),

      // The MC asks for this terminal's video aliases: it announces none.
      Send("mtpa", ev::Ev_Mtpa_VideoAlias_Req),
      Expect("mtpa", ev::Ev_Mtpa_VideoAlias_Rsp, {{"mt.TRpMtVideoAlias", ""}}).UserData("mtpa*0*0"),
      Send("mtpa", ev::Ev_Mtpa_PeerVideoAlias_Ntf, {{"mt.TRpMtVideoAlias", alias}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf, {{"mt.TRpMtVideoAlias", alias}}),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_tPeerVideoAlias.video_alias_list_size(), 1);
}

// The own alias answer is an empty list (no alias record at all).
TEST(ConfTerAlias, OwnAliasAnswerIsEmpty) {
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf});
  f.InConference(mt::emrtc);
  f.Label(1, 7);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, Id(1, 7));
  f.Bus().RunUntilIdle();
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf).WithBodyCount(2).With(Id(1, 7)).With(mt::TRpMtVideoAlias());
  f.ExpectNothingElse();
}

// The terminal-list subscription: nothing when the peer lacks it; an RTC
// call asks the first range; another protocol empties the online list and
// asks every name again; unsubscribing sends the switch alone.
TEST(ConfTerSubscription, SubscriptionByPeerAndProtocol) {
  struct SubCase {
    const char* name;
    uint32_t protocol;
    bool peerSupport;
    bool subscribe;
    std::vector<const char*> sent;  // to the protocol side, in order
    bool listKept;
  };
  const SubCase cases[] = {
      {"peer without support", mt::emsip, false, true, {}, true},
      {"rtc", mt::emrtc, true, true, {ev::Ev_Mtpa_Confsubscribe_Cmd, ev::Ev_Mtpa_TerGetRangeTer_Cmd}, true},
      {"sip", mt::emsip, true, true, {ev::Ev_Mtpa_Confsubscribe_Cmd, ev::Ev_Mtpa_TerGetAllTerName_Req}, false},
      {"h323", mt::em323, true, true, {ev::Ev_Mtpa_Confsubscribe_Cmd, ev::Ev_Mtpa_TerGetAllTerName_Req}, false},
      {"sip, unsubscribe", mt::emsip, true, false, {ev::Ev_Mtpa_Confsubscribe_Cmd}, true},
      {"rtc, unsubscribe", mt::emrtc, true, false, {ev::Ev_Mtpa_Confsubscribe_Cmd}, true},
  };
  for (const SubCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_Confsubscribe_Cmd, ev::Ev_Mtpa_TerGetRangeTer_Cmd, ev::Ev_Mtpa_TerGetAllTerName_Req});
    f.InConference(c.protocol, true, c.peerSupport);
    f.Label(192, 2);
    ConfCtrlFixture::Ctrl().AddTerInfo(Info(192, 3, "three"));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(c.subscribe));
    f.Bus().RunUntilIdle();
    for (const char* name : c.sent) {
      auto got = f.Pa().Expect(name).WithUserData("mtpa*0*0");
      if (name == std::string(ev::Ev_Mtpa_Confsubscribe_Cmd)) got.With(Bool(c.subscribe)).WithBodyCount(1);
      if (name == std::string(ev::Ev_Mtpa_TerGetRangeTer_Cmd)) {
        got.WithBodyCount(3).WithBody(0, U32(1)).WithBody(1, U32(0)).WithBody(2, U32(0));
      }
      if (name == std::string(ev::Ev_Mtpa_TerGetAllTerName_Req)) got.WithBodyCount(0);
    }
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().IsOnline(Id(192, 3)), c.listKept);
  }
}

// Three requests go on under the protocol side's names with the sender's
// session and every body: the subscribers and the sender get them.
TEST(ConfTerRelay, RelaysKeepTheSendersSessionAndBodies) {
  struct RelayCase {
    const char* in;
    const char* out;
    std::vector<mtbustest::Body> bodies;
  };
  const RelayCase cases[] = {
      {ev::Ev_MT_BLL_Conf_GetMtListStatus_Req,
       ev::Ev_Mtpa_GetMtListStatus_Req,
       {{"mt.TRtcGetMtStatusParam", "dwassignmtid: 3 dwassignmtid: 4 dwstatus: 1 dwstart: 0 dwend: 20"}}},
      {ev::Ev_MT_BLL_Conf_GetRangeTer_Req,
       ev::Ev_Mtpa_TerGetRangeTer_Cmd,
       {{"mt.TU32", "value: 2"}, {"mt.TU32", "value: 10"}, {"mt.TU32", "value: 30"}}},
      {ev::Ev_MT_BLL_Conf_SetParticipantsCountSubMode_Cmd,
       ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 5"}}},
  };
  ConfCtrlFixture f;
  f.Pa().Subscribe(
      {ev::Ev_Mtpa_GetMtListStatus_Req, ev::Ev_Mtpa_TerGetRangeTer_Cmd, ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd});
  f.InConference(mt::emrtc);
  for (const RelayCase& c : cases) {
    SCOPED_TRACE(c.in);
    const mtbustest::Row table[] = {
        Send("ui", c.in, c.bodies),
        Expect("mtpa", c.out, c.bodies).UserData(""),
        Expect("ui", c.out, c.bodies),  // the session named the sender
    };
    EXPECT_TRUE(f.Run(table));
    f.ExpectNothingElse();
  }
}

}  // namespace
