// The conference object's call and conference commands on a live session:
// each entry function posts its one message with exactly its bodies; a
// refused argument (null, outside its enumeration) posts nothing; the
// passwords reach the bus and no log line.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apiconv_cap.h"
#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_conf_cmd_test {

using mtbustest::Body;
using objtest::CmdRow;
using vctest::Exactly;

class VcConfCmdTest : public vctest::VcApiTest {};

TMtJoinConfParam_Api Join(int32_t type) {
  TMtJoinConfParam_Api p;
  std::memset(&p, 0, sizeof p);
  p.wCallRate = 1024;
  std::strcpy(p.achConfE164, "0512110007");
  std::strcpy(p.achConfPwd, "Jn#5501");
  std::strcpy(p.achConfName, "standup");
  p.bIsDial = 3;  // any nonzero dials
  std::strcpy(p.achDialNum, "021*88");
  p.emConfType = type;
  return p;
}

TEST(VcConfStructs, JoinParameterLayout) {
  EXPECT_EQ(sizeof(TMtJoinConfParam_Api), 372u);
  EXPECT_EQ(offsetof(TMtJoinConfParam_Api, bIsDial), 200u);
  EXPECT_EQ(offsetof(TMtJoinConfParam_Api, achDialNum), 204u);
  EXPECT_EQ(offsetof(TMtJoinConfParam_Api, emConfType), 368u);
  EXPECT_EQ(sizeof(TRecordFileParam_Api), 520u);
  EXPECT_EQ(offsetof(TRecordFileParam_Api, achFileName), 4u + 257u);
  EXPECT_EQ(offsetof(TRecordAndTransDiskAlarmLevel_Api, dwAlarmLevel), 260u);
  EXPECT_EQ(offsetof(TUserImageParam_Api, dwIdx), 296u);
  EXPECT_EQ(sizeof(TRtcPlayResult_Api), 8u);
}

TEST_F(VcConfCmdTest, EveryCommandPostsItsMessageWithExactlyItsBodies) {
  TMtId_Api ter{3, 17};
  TMtAddr_Api invite;
  std::memset(&invite, 0, sizeof invite);
  invite.emType = 0;
  invite.tIpAddr.dwIp = 16777226u;  // 10.0.0.1
  invite.tIpAddr.dwPort = 1720;
  std::strcpy(invite.achAlias, "801");
  const uint32_t res[] = {3, 5};
  TMtJoinConfParam_Api join = Join(2);
  const CmdRow rows[] = {
      {"reject", [] { return ZrtMt_RejectConfCmd(1); }, 0, ev::Ev_MT_BLL_Conf_RejectCall_Cmd, {}, 0},
      {"hang up", [] { return ZrtMt_HangupConfCmd(1, 1); }, 0, ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {}, 1,
       Exactly({{"mt.TU32", "value: 1"}})},
      {"link state", [] { return ZrtMt_GetConfLinkStateReq(1); }, 0, ev::Ev_MT_BLL_Conf_CallLinkState_Req, {}, 0},
      {"list of kind 3", [] { return ZrtMt_GetConfListReq(3, 1); }, 0, ev::Ev_MT_BLL_Conf_GetConfList_Req, {}, 1,
       Exactly({{"mt.TU32", "value: 3"}})},
      {"join", [&] { return ZrtMt_JoinConfCmd(&join, 1); }, 0, ev::Ev_MT_BLL_Conf_JoinConf_Cmd, {}, 1,
       Exactly({{"mt.TMtJoinConfParam", R"(call_rate: 1024 conf_e164: "0512110007" conf_pwd: "Jn#5501"
                                          conf_name: "standup" is_dial: true dial_num: "021*88" conf_type: emRestMeetingType_Sfu)"}})},
      {"detail", [] { return ZrtMt_GetConfDetailCmd("0512110007", 1); }, 0, ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "0512110007")"}})},
      {"room numbers", [] { return ZrtMt_GetConfListNumCmd(1); }, 0, ev::Ev_MT_BLL_Conf_GetRoomNum_Cmd, {}, 0},
      {"online", [] { return ZrtMt_GetOnLineTerListReq(1); }, 0, ev::Ev_MT_BLL_Conf_OnLineTerList_Req, {}, 0},
      {"offline", [] { return ZrtMt_GetOffLineTerListReq(1); }, 0, ev::Ev_MT_BLL_Conf_OffLineTerList_Req, {}, 0},
      {"conf info cmd", [] { return ZrtMt_GetConfInfoCmd(1); }, 0, ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd, {}, 0},
      {"conf info req", [] { return ZrtMt_GetConfInfoReq(1); }, 0, ev::Ev_MT_BLL_Conf_ConfInfo_Req, {}, 0},
      {"label", [] { return ZrtMt_GetSelfLabelReq(1); }, 0, ev::Ev_MT_BLL_Conf_TerLabel_Req, {}, 0},
      {"password answer", [] { return ZrtMt_SetConfPwdCmd("Pw#7781", 1); }, 0, ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, {}, 1,
       Exactly({{"mt.TBytes", R"(value: "Pw#7781")"}})},
      {"drop", [&] { return ZrtMt_DropConfTerCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_DropTer_Cmd, {}, 1,
       Exactly({{"mt.TMtId", "mcu_id: 3 ter_id: 17"}})},
      {"end", [] { return ZrtMt_EndConfCmd(1); }, 0, ev::Ev_MT_BLL_Conf_EndConf_Cmd, {}, 0},
      {"prolong 70000 sends its low 16 bits", [] { return ZrtMt_ProlongConfTimeCmd(uint16_t(70000), 1); }, 0,
       ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, {}, 1, Exactly({{"mt.TU16", "value: 4464"}})},
      {"invite", [&] { return ZrtMt_InviteTerCmd(&invite, 2, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {}, 2,
       Exactly({{"mt.TMtAddr", R"(type: emAddrIP ip_addr { ip_type: emIpV4 ip: 16777226 ip_v6: "" port: 1720 } alias: "801")"},
                {"mt.TBOOL32", "value: true"}})},
      {"call offline", [&] { return ZrtMt_CallOffLineTerCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, {}, 1,
       Exactly({{"mt.TMtId", "mcu_id: 3 ter_id: 17"}})},
      {"resolutions", [&] { return ZrtMt_AdjustH264Res(res, 2, 1); }, 0, ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd, {}, 1,
       Exactly({{"mt.TMtRpRes", "res: emMtCIF res: emMt4CIF"}})},
      {"main video off", [] { return ZrtMt_MainVideoOff(1); }, 0, ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, {}, 0},
      {"name", [] { return ZrtMt_ModifyConfNameCmd("retro", 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "retro")"}})},
      {"open mode 2 is true", [] { return ZrtMt_ModifyConfOpenModeCmd(2, 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd,
       {}, 1, Exactly({{"mt.TBOOL32", "value: true"}})},
      {"vmp alias", [] { return ZrtMt_ModifyVmpShowAliasCmd(0, 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: false"}})},
      {"stack: the protocol first", [] { return ZrtMt_SetStack(1, 2, 1); }, 0, ev::Ev_MT_BLL_Conf_SetStack_Cmd, {}, 2,
       Exactly({{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}})},
      {"stack on/off", [] { return ZrtMt_StackOnOff(0, 1, 1); }, 0, ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, {}, 2,
       Exactly({{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}})},
      {"modify time only logs", [] { return ZrtMt_ModifyConfTimeCmd(30, 1); }, 0, ""},
      {"dumb", [] { return ZrtMt_SetConfDumb(1, 0, 1); }, 0, ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {}, 2,
       Exactly({{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}})},
      {"watermark", [] { return ZrtMt_SetWaterMark(1, 1); }, 0, ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: true"}})},
      {"no disturb", [] { return ZrtMt_SetConfNoDisturb(1, 1); }, 0, ev::Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: true"}})},
      {"password change", [] { return ZrtMt_ModifyConfPwdCmd(1, "Nw#1234", 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, {},
       2, Exactly({{"mt.TBOOL32", "value: true"}, {"mt.TBytes", R"(value: "Nw#1234")"}})},
      {"password dropped", [] { return ZrtMt_ModifyConfPwdCmd(0, nullptr, 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, {},
       2, Exactly({{"mt.TBOOL32", "value: false"}, {"mt.TBytes", ""}})},
      {"dual mode", [] { return ZrtMt_SetAssStreamSendModCmd(2, 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, {}, 1,
       Exactly({{"mt.TU32", "value: 2"}})},
      {"fxo call", [] { return ZrtMt_FxoMakeCallCmd("83001", 1); }, 0, ev::Ev_MT_BLL_FxoMakeCall_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "83001")"}})},
      {"fxo accept", [] { return ZrtMt_FxoAcceptCmd(1); }, 0, ev::Ev_MT_BLL_FxoAccept_Cmd, {}, 0},
      {"fxo reject", [] { return ZrtMt_FxoRejectCmd(1); }, 0, ev::Ev_MT_BLL_FxoReject_Cmd, {}, 0},
      {"fxo hang up", [] { return ZrtMt_FxoHangupCmd(1); }, 0, ev::Ev_MT_BLL_FxoHangup_Cmd, {}, 0},
      {"reserved does nothing", [] { return ZrtMt_ReservedCmd(5, 1); }, 1, ""},
      {"gk list", [] { return ZrtMt_GetGkMtlist(1); }, 0, ev::Ev_MT_BLL_Conf_GetGkRegMtList_Cmd, {}, 0},
      {"encrypt req", [] { return ZrtMt_IsEncryptConfReq(1); }, 0, ev::Ev_MT_BLL_Conf_CallEncrypt_Req, {}, 0},
      {"encrypt type", [] { return ZrtMt_GetEncryptTypeReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetEncryptType_Req, {}, 0},
      {"recall 2 is no recall", [] { return ZrtMt_DetermineRecallDial(2, "123", 1); }, 0, ev::Ev_MT_BLL_Conf_RecallDial_Cmd,
       {}, 2, Exactly({{"mt.TBOOL32", "value: false"}, {"mt.TString", R"(value: "123")"}})},
      {"recall 1", [] { return ZrtMt_DetermineRecallDial(1, "123", 1); }, 0, ev::Ev_MT_BLL_Conf_RecallDial_Cmd, {}, 2,
       Exactly({{"mt.TBOOL32", "value: true"}, {"mt.TString", R"(value: "123")"}})},
      {"dtmf", [] { return ZrtMt_SetPasswordDtmf("4411#", 1); }, 0, ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "4411#")"}})},
      {"call id", [] { return ZrtMt_GetCallIdReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetCallId_Req, {}, 0},
      {"gk usb", [] { return ZrtMt_ConfUseGKUSBCmd(7, 1); }, 0, ev::Ev_MT_BLL_Conf_UseGKUSB_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: true"}})},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfCmdTest, ARefusedArgumentPostsNothingAndAnswersOne) {
  TMtAddr_Api badInvite;
  std::memset(&badInvite, 0, sizeof badInvite);
  badInvite.emType = 99;
  TMtJoinConfParam_Api join5 = Join(5);
  TMtJoinConfParam_Api joinNeg = Join(-1);
  const uint32_t res[] = {3, 999};
  const CmdRow rows[] = {
      {"join type 5 is no meeting type", [&] { return ZrtMt_JoinConfCmd(&join5, 1); }, 1, ""},
      {"join type -1", [&] { return ZrtMt_JoinConfCmd(&joinNeg, 1); }, 1, ""},
      {"no join parameters", [] { return ZrtMt_JoinConfCmd(nullptr, 1); }, 1, ""},
      {"a resolution outside its enumeration", [&] { return ZrtMt_AdjustH264Res(res, 2, 1); }, 1, ""},
      {"no resolutions", [] { return ZrtMt_AdjustH264Res(nullptr, 2, 1); }, 1, ""},
      {"no conference", [] { return ZrtMt_CreateConfCmd(nullptr, 1); }, 1, ""},
      {"no number for the detail", [] { return ZrtMt_GetConfDetailCmd(nullptr, 1); }, 1, ""},
      {"no password", [] { return ZrtMt_SetConfPwdCmd(nullptr, 1); }, 1, ""},
      {"password change without password", [] { return ZrtMt_ModifyConfPwdCmd(1, nullptr, 1); }, 1, ""},
      {"no terminal to drop", [] { return ZrtMt_DropConfTerCmd(nullptr, 1); }, 1, ""},
      {"no terminal to call", [] { return ZrtMt_CallOffLineTerCmd(nullptr, 1); }, 1, ""},
      {"no address to invite", [] { return ZrtMt_InviteTerCmd(nullptr, 1, 1); }, 1, ""},
      {"an address type outside its enumeration", [&] { return ZrtMt_InviteTerCmd(&badInvite, 1, 1); }, 1, ""},
      {"no name", [] { return ZrtMt_ModifyConfNameCmd(nullptr, 1); }, 1, ""},
      {"no fxo number", [] { return ZrtMt_FxoMakeCallCmd(nullptr, 1); }, 1, ""},
      {"no dial number", [] { return ZrtMt_DetermineRecallDial(1, nullptr, 1); }, 1, ""},
      {"no capabilities", [] { return ZrtMt_SetCallCap(nullptr, nullptr, 1, 1); }, 1, ""},
      {"no dtmf digits: 0", [] { return ZrtMt_SetPasswordDtmf(nullptr, 1); }, 0, ""},
      {"session 2", [] { return ZrtMt_HangupConfCmd(1, 2); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfCmdTest, CallCapabilitiesGoOutAsOneRecordOfVendorTwo) {
  // The capability structs are large: on the heap.
  auto send = std::make_unique<TMtSendCap_Api>();
  auto recv = std::make_unique<TMtRecvCap_Api>();
  std::memset(static_cast<void*>(send.get()), 0, sizeof *send);
  std::memset(static_cast<void*>(recv.get()), 0, sizeof *recv);
  send->dwMainAudSendCapNum = 1;
  send->atMainAudSendCap[0].dwAudListCount = 1;
  send->atMainAudSendCap[0].atAudList[0].emFormat = 3;
  auto bad = std::make_unique<TMtSendCap_Api>();
  std::memcpy(static_cast<void*>(bad.get()), send.get(), sizeof *send);
  bad->atMainAudSendCap[0].atAudList[0].emFormat = 9999;
  const CmdRow rows[] = {
      {"capabilities", [&] { return ZrtMt_SetCallCap(send.get(), recv.get(), 2, 1); }, 0, ev::Ev_MT_BLL_Conf_SetCallCap_Cmd,
       {{"mt.TMtCap", "vendor: 2 send_cap { main_aud_send_cap { aud_list { format: emAG7231 } } }"}, {"mt.TU32", "value: 2"}},
       2},
      {"an audio format outside its enumeration", [&] { return ZrtMt_SetCallCap(bad.get(), recv.get(), 2, 1); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfCmdTest, ConfListRequestEmptiesOnlyItsKind) {
  MtVcObjRef<IMtConf> conf(1, IID_IMtConf);  // session 1's conference object
  ASSERT_TRUE(conf);
  const auto fill = [&] {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    for (auto* list : {&conf->m_vecHoldConfList, &conf->m_vecBookConfList, &conf->m_vecTempConfList}) {
      list->assign(2, TMtConfNameInfo_Api{});
    }
  };
  const auto sizes = [&] {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    return std::to_string(conf->m_vecHoldConfList.size()) + std::to_string(conf->m_vecBookConfList.size()) +
           std::to_string(conf->m_vecTempConfList.size());
  };
  const struct {
    uint32_t type;
    const char* left;
  } cases[] = {{0, "022"}, {1, "202"}, {2, "220"}, {3, "222"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    fill();
    EXPECT_EQ(ZrtMt_GetConfListReq(c.type, 1), 0u);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetConfList_Req, {{"mt.TU32", "value: " + std::to_string(c.type)}}, 1));
    EXPECT_EQ(sizes(), c.left);
  }
}

TEST_F(VcConfCmdTest, RecallDialIsTheChairmansOnly) {
  MtVcObjRef<IMtConf> conf(1, IID_IMtConf);  // session 1's conference object
  ASSERT_TRUE(conf);
  const auto label = [&](TMtId_Api self, TMtId_Api chair) {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    conf->m_tSelfLabel = self;
    conf->m_tConfInfo.tChairman = chair;
  };
  BOOL32 flag = 9;
  label({1, 2}, {1, 3});
  const CmdRow notChair[] = {{"not the chair", [] { return ZrtMt_SetRecallDial(0, 1); }, 0, ""}};
  RunCmdRows(notChair);
  ASSERT_EQ(ZrtMt_GetRecallDial(&flag, 1), 0u);
  EXPECT_EQ(flag, 1) << "Init's value stays";
  label({1, 3}, {1, 3});
  const CmdRow chair[] = {
      {"chair: 0", [] { return ZrtMt_SetRecallDial(0, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: false"}})},
      {"chair: 4 is kept as given", [] { return ZrtMt_SetRecallDial(4, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd,
       {}, 1, Exactly({{"mt.TBOOL32", "value: true"}})},
  };
  RunCmdRows(chair);
  ASSERT_EQ(ZrtMt_GetRecallDial(&flag, 1), 0u);
  EXPECT_EQ(flag, 4);
}

TEST_F(VcConfCmdTest, PasswordsReachTheBusButNoLogLine) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/vc_conf_pwd.log", {{"MDL_MTAPI_VC", "mtapi"}});
  TMtJoinConfParam_Api join = Join(0);
  std::strcpy(join.achConfPwd, "Sec#JoinPw9");
  // A created conference is large (its member lists): on the heap.
  auto create = std::make_unique<TMtCreateConfParam_Api>();
  std::memset(static_cast<void*>(create.get()), 0, sizeof *create);
  std::strcpy(create->achConfName, "board");
  std::strcpy(create->achConfPwd, "Sec#CreatePw9");
  // Whatever prints a posted body prints it masked.
  const auto masked = [](const CMtMsg& msg) {
    for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
      const std::string text = DescribeMsgBody(msg.GetMsgId(), *msg.GetBody(i));
      EXPECT_EQ(text.find("Sec#"), std::string::npos) << msg.GetMsgId() << ": " << text;
    }
  };
  const CmdRow rows[] = {
      {"join", [&] { return ZrtMt_JoinConfCmd(&join, 1); }, 0, ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
       {{"mt.TMtJoinConfParam", R"(conf_pwd: "Sec#JoinPw9")"}}, 1, masked},
      {"answer", [] { return ZrtMt_SetConfPwdCmd("Sec#AnswerPw9", 1); }, 0, ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd,
       {{"mt.TBytes", R"(value: "Sec#AnswerPw9")"}}, 1, masked},
      {"change", [] { return ZrtMt_ModifyConfPwdCmd(1, "Sec#ChangePw9", 1); }, 0, ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd,
       {{"mt.TBOOL32", "value: true"}, {"mt.TBytes", R"(value: "Sec#ChangePw9")"}}, 2, masked},
      {"dtmf", [] { return ZrtMt_SetPasswordDtmf("Sec#Dtmf9", 1); }, 0, ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd,
       {{"mt.TString", R"(value: "Sec#Dtmf9")"}}, 1, masked},
      {"create", [&] { return ZrtMt_CreateConfCmd(create.get(), 1); }, 0, ev::Ev_MT_BLL_Conf_CreateConf_Cmd,
       {{"mt.TMtCreateConfParam", R"(conf_name: "board" conf_pwd: "Sec#CreatePw9")"}}, 1, masked},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtConf::JoinConfCmd] confE164=0512110007, confName=standup, bIsDial=3, "
                                          "dialNum=021*88, wCallRate=1024"))
      << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtConf::ModifyConfPwdCmd] bUsedPwd=1")) << text;
  for (const char* pwd : {"Sec#JoinPw9", "Sec#AnswerPw9", "Sec#ChangePw9", "Sec#Dtmf9", "Sec#CreatePw9"}) {
    EXPECT_EQ(text.find(pwd), std::string::npos) << pwd << " in the log";
  }
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace vc_conf_cmd_test
