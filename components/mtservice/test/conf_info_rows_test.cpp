// The chair's changes of the conference and their answers: every handler of
// the conference information's table on its main road (to the protocol
// side with its user id, back to the desktop side as notifications), the
// VIP list and the assistant-stream terminal kept, the relays with every
// body and an emptied session, the failed invitation's address type by
// protocol, the modification results, and missing or mistyped bodies.

#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "conf_ctrl_fixture.h"
#include "structbase.pb.h"

namespace {

using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::Msg;
using namespace mtbustest::rows;

constexpr char kConfInfoPaUserData[] = "mtpa*0*0";

mt::TBytes ConfInfoBytes(const std::string& value) {
  mt::TBytes bytes;
  bytes.set_value(value);
  return bytes;
}

mt::TRpMtId ConfInfoIds(std::initializer_list<mt::TMtId> ids) {
  mt::TRpMtId list;
  for (const mt::TMtId& id : ids) *list.add_mt_id() = id;
  return list;
}

// The desktop side and the protocol side hear every name of these handlers.
void ConfInfoPeers(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf, ev::Ev_MT_BLL_Conf_SetVipResult_Ntf,
                    ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf, ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf,
                    ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf,
                    ev::Ev_MT_BLL_Conf_ProlongResult_Ntf, ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf,
                    ev::Ev_MT_BLL_Conf_ConfFailed_Ntf, ev::Ev_MT_BLL_Conf_ConfDelay_Ntf,
                    ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf, ev::Ev_MT_BLL_Conf_RestTime_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_CallOfflineTer_Cmd, ev::Ev_Mtpa_ChairSpecVip_Req, ev::Ev_Mtpa_ChairSpecTerSendAss_Cmd,
                    ev::Ev_Mtpa_GetConfInfo_Req, ev::Ev_Mtpa_ReqProlong_Req, ev::Ev_Mtpa_ModifyVmpShowAlias_Req,
                    ev::Ev_Mtpa_ModifyConfName_Req, ev::Ev_Mtpa_ModifyConfOpne_Req, ev::Ev_Mtpa_ModifyConfPwd_Req,
                    ev::Ev_Mtpa_ModifyConfDualMode_Req, ev::Ev_Mtpa_ModifyDuration_Req, ev::Ev_Mtpa_SetConfDumb_Req,
                    ev::Ev_Mtpa_SetConfNoDisturb_Req, ev::Ev_Mtpa_SetWaterMark_Req});
}

void ConfInfoInConference(ConfCtrlFixture& f, uint32_t protocol) {
  ConfInfoPeers(f);
  f.InConference(protocol);
  f.Label(192, 2);
}

// Every handler once, in the table's order, in a SIP conference.
TEST(ConfInfoRows, EveryHandlerOnItsRoad) {
  ConfCtrlFixture f;
  ConfInfoInConference(f, mt::emsip);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  ctrl.m_tConfInfo.set_conf_name("weekly");
  mt::TMtConfInfo stored;
  stored.set_conf_name("as stored");
  svctest::WriteKey("emMt_Rt_TConfinfo", stored);
  svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_info_rows.log", log4cplus::ERROR_LOG_LEVEL);
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_ChairInviteFailed_Ntf,
           {{"mt.TMtAddr", "type: emSipAddr alias: \"bob@example.org\""}, {"mt.TU32", "value: 3"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf,
             {{"mt.TMtAddr", "type: emAddrIP alias: \"bob@example.org\""}, {"mt.TU32", "value: 3"}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}}),
      Expect("mtpa", ev::Ev_Mtpa_CallOfflineTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd,
           {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 5 } mt_id { mcu_id: 192 ter_id: 6 }"}}),
      Expect("mtpa", ev::Ev_Mtpa_ChairSpecVip_Req,
             {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 5 } mt_id { mcu_id: 192 ter_id: 6 }"}})
          .UserData(kConfInfoPaUserData),
      Step("the chair's VIPs are kept", [&] { EXPECT_EQ(ctrl.m_tVipList.mt_id_size(), 2); }),
      Send("mtpa", ev::Ev_Mtpa_McRspChairVip_Rsp, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SetVipResult_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Step("granted: the VIPs stay", [&] { EXPECT_EQ(ctrl.m_tVipList.mt_id_size(), 2); }),
      Send("mtpa", ev::Ev_Mtpa_McRspChairVip_Rsp, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SetVipResult_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Step("refused: the list the chair set is emptied", [&] { EXPECT_EQ(ctrl.m_tVipList.mt_id_size(), 0); }),
      Send("mtpa", ev::Ev_Mtpa_McInfoTerVip_Ntf, {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 7 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf, {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 7 }"}}),
      Step("the MC's VIPs are kept",
           [&] {
             ASSERT_EQ(ctrl.m_tVipList.mt_id_size(), 1);
             EXPECT_EQ(ctrl.m_tVipList.mt_id(0).ter_id(), 7u);
           }),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 8"}}),
      Expect("mtpa", ev::Ev_Mtpa_ChairSpecTerSendAss_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 8"}})
          .UserData(kConfInfoPaUserData),
      // The same message again, so it still carries the protocol side's id.
      Expect("ui", ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 8"}})
          .UserData(kConfInfoPaUserData),
      Step("the sender of the assistant stream is kept",
           [&] { EXPECT_TRUE(CMtConfCtrl::SameLabel(ctrl.m_tChairSpecSendAssTer, Id(192, 8))); }),
      Send("ui", ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_GetConfInfo_Req).UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, {{"mt.TU16", "value: 30"}}),
      Expect("mtpa", ev::Ev_Mtpa_ReqProlong_Req, {{"mt.TU16", "value: 30"}}).UserData(kConfInfoPaUserData),
      Send("mtpa", ev::Ev_Mtpa_ReqProlong_Rsp, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ProlongResult_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Send("mtpa", ev::Ev_Mtpa_ConfWillEnd_Ntf, {{"mt.TU16", "value: 5"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf, {{"mt.TU16", "value: 5"}}),
      Send("mtpa", ev::Ev_Mtpa_ConfFailed_Ntf, {{"mt.TU32", "value: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ConfFailed_Ntf, {{"mt.TU32", "value: 2"}}),
      Send("mtpa", ev::Ev_Mtpa_ConfDelay_Ntf, {{"mt.TU16", "value: 15"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ConfDelay_Ntf, {{"mt.TU16", "value: 15"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyVmpShowAlias_Req, {{"mt.TBOOL32", "value: true"}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, {{"mt.TString", "value: \"retro\""}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyConfName_Req, {{"mt.TString", "value: \"retro\""}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyConfOpne_Req, {{"mt.TBOOL32", "value: true"}}).UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, {{"mt.TBOOL32", "value: true"}, {"mt.TBytes", "value: \"x1\""}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyConfPwd_Req, {{"mt.TBOOL32", "value: true"}, {"mt.TBytes", "value: \"x1\""}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, {{"mt.TU32", "value: 1"}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyConfDualMode_Req, {{"mt.TU32", "value: 1"}}).UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ModifyConfDuration_Cmd, {{"mt.TU16", "value: 120"}}),
      Expect("mtpa", ev::Ev_Mtpa_ModifyDuration_Req, {{"mt.TU16", "value: 120"}}).UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}),
      Expect("mtpa", ev::Ev_Mtpa_SetConfDumb_Req, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_SetConfNoDisturb_Req, {{"mt.TBOOL32", "value: true"}})
          .UserData(kConfInfoPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_SetWaterMark_Req, {{"mt.TBOOL32", "value: true"}}).UserData(kConfInfoPaUserData),
      Send("mtpa", ev::Ev_Mtpa_ModifyConf_Rsp, {{"mt.TU32", "value: 3"}, {"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf, {{"mt.TU32", "value: 3"}, {"mt.TBOOL32", "value: false"}}),
      Send("mtpa", ev::Ev_Mtpa_ConfRestTime_Ntf, {{"mt.TU16", "value: 9"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_RestTime_Ntf, {{"mt.TU16", "value: 9"}}),
      // The status answer brings four fields, nothing else of it is taken.
      Send("mtpa", ev::Ev_MT_ConfStatus_Rsp,
           {{"mt.TMtConfInfo", "is_watermark: true is_all_init_dumb: true is_banmtcancelmute: true audience_num: 40 "
                               "conf_name: \"not taken\" duration: 99"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ConfInfo_Ntf,
             {{"mt.TMtConfInfo",
               "is_watermark: true is_all_init_dumb: true is_banmtcancelmute: true audience_num: 40 "
               "conf_name: \"weekly\""}}),
      Step("only the four fields are taken",
           [&] {
             EXPECT_EQ(ctrl.m_tConfInfo.conf_name(), "weekly");
             EXPECT_FALSE(ctrl.m_tConfInfo.has_duration());
           }),
      Send("mtpa", ev::Ev_MT_ConfWaterMark_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", "is_watermark: false audience_num: 40"}}),
      Step("status and watermark leave the stored information as it was",
           [&] {
             EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
                 svctest::ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo"), stored));
           }),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

// The relays pass the received message on with every body, whatever came
// after the one they read, and with the session emptied: the sender (the
// session the service saw) gets no copy.
TEST(ConfInfoRows, RelaysKeepEveryBody) {
  struct Row {
    const char* name;
    bool fromUi;
    const char* out;
    CMtMsg msg;
  };
  const mt::TString extra = Str("extra");
  const mt::TU32 seven = U32(7);
  const mt::TRpMtId vips = ConfInfoIds({Id(192, 5)});
  Row rows[] = {
      {"vip", true, ev::Ev_Mtpa_ChairSpecVip_Req, Msg(ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, vips, extra, seven)},
      {"vip result", false, ev::Ev_MT_BLL_Conf_SetVipResult_Ntf,
       Msg(ev::Ev_Mtpa_McRspChairVip_Rsp, Bool(true), extra, seven)},
      {"vip notice", false, ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf,
       Msg(ev::Ev_Mtpa_McInfoTerVip_Ntf, vips, extra, seven)},
      {"alias shown", true, ev::Ev_Mtpa_ModifyVmpShowAlias_Req,
       Msg(ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd, Bool(false), extra, seven)},
      {"alias without body", true, ev::Ev_Mtpa_ModifyVmpShowAlias_Req, Msg(ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd)},
      {"dumb", true, ev::Ev_Mtpa_SetConfDumb_Req, Msg(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, Bool(true), Bool(true), extra)},
  };
  ConfCtrlFixture f;
  ConfInfoInConference(f, mt::emsip);
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    mtbustest::FakePeer& from = row.fromUi ? f.Ui() : f.Pa();
    mtbustest::FakePeer& to = row.fromUi ? f.Pa() : f.Ui();
    from.Send(row.msg);
    auto got = to.Expect(row.out);
    got.WithBodyCount(row.msg.GetBodyCount());
    for (uint32_t i = 0; i < row.msg.GetBodyCount(); ++i) got.WithBody(i, *row.msg.GetBody(i));
    f.ExpectNothingElse();
  }

  // The assistant-stream sender goes to both sides, each with every body.
  f.Ui().Send(Msg(ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, Id(192, 8), extra));
  f.Pa().Expect(ev::Ev_Mtpa_ChairSpecTerSendAss_Cmd).With(Id(192, 8)).With(extra).WithBodyCount(2);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf).With(Id(192, 8)).With(extra).WithBodyCount(2);
  f.ExpectNothingElse();
}

// A failed invitation's SIP address reads as an IP address only in a SIP
// conference; other types and other conferences pass unchanged.
TEST(ConfInfoRows, FailedInvitationAddressTypeByProtocol) {
  struct Row {
    mt::EmMtAddrType in;
    mt::EmMtAddrType out;
  };
  struct Protocol {
    uint32_t protocol;
    std::vector<Row> rows;
  };
  const Protocol protocols[] = {
      {mt::emsip, {{mt::emSipAddr, mt::emAddrIP}, {mt::emAddrE164, mt::emAddrE164}, {mt::emAddrIP, mt::emAddrIP}}},
      {mt::em323, {{mt::emSipAddr, mt::emSipAddr}, {mt::emAddrAlias, mt::emAddrAlias}}},
      {mt::emrtc, {{mt::emSipAddr, mt::emSipAddr}, {mt::emDialNum, mt::emDialNum}}},
  };
  for (const Protocol& p : protocols) {
    ConfCtrlFixture f;
    ConfInfoInConference(f, p.protocol);
    for (const Row& row : p.rows) {
      SCOPED_TRACE(std::to_string(p.protocol) + ": " + mt::EmMtAddrType_Name(row.in));
      mt::TMtAddr addr;
      addr.set_type(row.in);
      addr.set_alias("carol@example.org");
      addr.mutable_ip_addr()->set_ip(callouttest::PeerIp("10.0.0.7"));
      f.Pa().Send(Msg(ev::Ev_Mtpa_ChairInviteFailed_Ntf, addr, U32(4)));
      mt::TMtAddr expected = addr;
      expected.set_type(row.out);
      f.Ui()
          .Expect(ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf)
          .With(expected)
          .With(U32(4))
          .WithBodyCount(2)
          .WithUserData(kConfInfoPaUserData);
      f.ExpectNothingElse();
    }
  }
}

// The window's request of the conference information: on an RTC platform
// it asks the status, and the information itself (with the meeting's name)
// once a conference while none with a name came; on SIP the status only.
TEST(ConfInfoRows, OnAnRtcPlatformTheInformationIsAskedOnceWhileItsNameIsUnknown) {
  struct Case {
    uint32_t protocol;
    const char* name;  // the information kept
    bool asked;
  };
  const Case cases[] = {
      {mt::emrtc, "", true},
      {mt::emrtc, "weekly", false},
      {mt::emsip, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + " \"" + c.name + "\"");
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_MtRtc_GetConfInfo_Req});
    ConfInfoInConference(f, c.protocol);
    ConfCtrlFixture::Ctrl().m_tConfInfo.set_conf_name(c.name);
    for (int time = 0; time < 2; ++time) {
      SCOPED_TRACE(time);
      f.Ui().Send(Msg(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd));
      f.Pa().Expect(ev::Ev_Mtpa_GetConfInfo_Req).WithUserData(kConfInfoPaUserData);
      if (c.asked && time == 0) f.Pa().Expect(ev::Ev_MtRtc_GetConfInfo_Req).WithBodyCount(0).WithUserData("");
      f.ExpectNothingElse();
    }
  }
  // A new conference asks again.
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_MtRtc_GetConfInfo_Req});
  ConfInfoInConference(f, mt::emrtc);
  f.Ui().Send(Msg(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd));
  f.Pa().Expect(ev::Ev_Mtpa_GetConfInfo_Req).WithUserData(kConfInfoPaUserData);
  f.Pa().Expect(ev::Ev_MtRtc_GetConfInfo_Req).WithBodyCount(0).WithUserData("");
  f.ExpectNothingElse();
  ConfCtrlFixture::Ctrl().Reset();
  f.Ui().Send(Msg(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd));
  f.Pa().Expect(ev::Ev_Mtpa_GetConfInfo_Req).WithUserData(kConfInfoPaUserData);
  f.Pa().Expect(ev::Ev_MtRtc_GetConfInfo_Req).WithBodyCount(0).WithUserData("");
  f.ExpectNothingElse();
}

// The MC's answer to a modification goes to the desktop side as it came:
// what it is about and whether it was granted, whatever the type.
TEST(ConfInfoRows, ModificationResultIsPassedOn) {
  struct Row {
    uint32_t type;
    bool granted;
  };
  const Row rows[] = {
      {mt::MT_MODIFY_CONF_NAMETYPE, true},  {mt::MT_MODIFY_CONF_DURATIONTYPE, false},
      {mt::MT_MODIFY_CONF_PWDTYPE, false},  {mt::MT_MODIFY_CONF_DUAL_MODETYPE, true},
      {mt::MT_MODIFY_CONF_OPENMODE, true},  {mt::MT_MODIFY_CONF_WATERMARK, false},
      {mt::MT_MODIFY_BEGIN, true},          {42, false},
  };
  ConfCtrlFixture f;
  ConfInfoInConference(f, mt::emrtc);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    f.Pa().Send(Msg(ev::Ev_Mtpa_ModifyConf_Rsp, U32(row.type), Bool(row.granted)));
    f.Ui()
        .Expect(ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf)
        .With(U32(row.type))
        .With(Bool(row.granted))
        .WithBodyCount(2);
    f.ExpectNothingElse();
  }
}

// A required body missing or of another type: nothing is sent and nothing
// kept changes.
TEST(ConfInfoRows, MissingOrMistypedBodiesAreDropped) {
  struct Row {
    const char* name;
    bool fromUi;
    CMtMsg msg;
  };
  const mt::TMtAddr addr;
  const Row rows[] = {
      {"invite failed, none", false, Msg(ev::Ev_Mtpa_ChairInviteFailed_Ntf)},
      {"invite failed, no reason", false, Msg(ev::Ev_Mtpa_ChairInviteFailed_Ntf, addr)},
      {"invite failed, reason mistyped", false, Msg(ev::Ev_Mtpa_ChairInviteFailed_Ntf, addr, U16(4))},
      {"invite failed, address mistyped", false, Msg(ev::Ev_Mtpa_ChairInviteFailed_Ntf, Id(1, 2), U32(4))},
      {"offline call, none", true, Msg(ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd)},
      {"offline call, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, ConfInfoIds({Id(1, 2)}))},
      {"vip, none", true, Msg(ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd)},
      {"vip, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, Id(192, 9))},
      {"vip result, none", false, Msg(ev::Ev_Mtpa_McRspChairVip_Rsp)},
      {"vip result, mistyped", false, Msg(ev::Ev_Mtpa_McRspChairVip_Rsp, U32(0))},
      {"vip notice, mistyped", false, Msg(ev::Ev_Mtpa_McInfoTerVip_Ntf, Id(192, 9))},
      {"assistant sender, none", true, Msg(ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd)},
      {"assistant sender, mistyped", true,
       Msg(ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, ConfInfoIds({Id(192, 9)}))},
      {"information, none", false, Msg(ev::Ev_Mtpa_GetConfInfo_Rsp)},
      {"information, mistyped", false, Msg(ev::Ev_Mtpa_GetConfInfo_Rsp, mt::TMtSimpConfInfo())},
      {"simple information, mistyped", false, Msg(ev::Ev_Mtpa_SimpleConfInfo_Ntf, mt::TMtConfInfo())},
      {"prolong, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, U32(30))},
      {"prolong result, none", false, Msg(ev::Ev_Mtpa_ReqProlong_Rsp)},
      {"will end, mistyped", false, Msg(ev::Ev_Mtpa_ConfWillEnd_Ntf, U32(5))},
      {"failed, mistyped", false, Msg(ev::Ev_Mtpa_ConfFailed_Ntf, U16(2))},
      {"delay, none", false, Msg(ev::Ev_Mtpa_ConfDelay_Ntf)},
      {"name, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, ConfInfoBytes("retro"))},
      {"open mode, none", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd)},
      {"password, none", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd)},
      {"password, no password", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, Bool(true))},
      {"password, as a TString", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, Bool(true), Str("x1"))},
      {"password, flag mistyped", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, U32(1), ConfInfoBytes("x1"))},
      {"dual mode, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, U16(1))},
      {"duration, none", true, Msg(ev::Ev_MT_BLL_Conf_ModifyConfDuration_Cmd)},
      {"dumb, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, U32(1), Bool(true))},
      {"no disturb, none", true, Msg(ev::Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd)},
      {"watermark, mistyped", true, Msg(ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, U32(1))},
      {"modify result, none", false, Msg(ev::Ev_Mtpa_ModifyConf_Rsp)},
      {"modify result, no result", false, Msg(ev::Ev_Mtpa_ModifyConf_Rsp, U32(3))},
      {"modify result, mistyped", false, Msg(ev::Ev_Mtpa_ModifyConf_Rsp, U32(3), U32(1))},
      {"rest time, mistyped", false, Msg(ev::Ev_Mtpa_ConfRestTime_Ntf, U32(9))},
      {"status, mistyped", false, Msg(ev::Ev_MT_ConfStatus_Rsp, Bool(true))},
      {"watermark notice, none", false, Msg(ev::Ev_MT_ConfWaterMark_Ntf)},
  };
  ConfCtrlFixture f;
  ConfInfoInConference(f, mt::emsip);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  ctrl.m_tVipList = ConfInfoIds({Id(192, 4)});
  ctrl.m_tChairSpecSendAssTer = Id(192, 4);
  const mt::TMtConfInfo info = ctrl.m_tConfInfo;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    (row.fromUi ? f.Ui() : f.Pa()).Send(row.msg);
    f.ExpectNothingElse();
    EXPECT_EQ(ctrl.m_tVipList.mt_id_size(), 1);
    EXPECT_TRUE(CMtConfCtrl::SameLabel(ctrl.m_tChairSpecSendAssTer, Id(192, 4)));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(ctrl.m_tConfInfo, info));
  }
}

}  // namespace
