// Requests of the terminal service on conference information and settings:
// each change of "modifyConfInfo_req" from its bus request, the custom
// requests of the transparent channel (with the refusal of one that does not
// fit its record), prolonging, the password answer and the meeting-type
// request, on the running service and the fake adapter.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;

constexpr uint16_t kConfInfoReqDelay = 39;
constexpr uint16_t kConfInfoReqModify = 42;
constexpr uint16_t kConfInfoReqPassword = 53;
constexpr uint16_t kConfInfoReqConfInfo = 62;
constexpr uint16_t kConfInfoReqChangeMeeting = 66;
constexpr uint16_t kConfInfoReqCustom = 82;

void ConfInfoReqInConference(RtcEnv& env) {
  env.Connect();
  env.Assign(1, 1);
  env.Svc().Clear();
  env.Mp().Clear();
  env.Adp().ClearCalls();
}

mt::TBytes ConfInfoReqBytes(const std::string& text) {
  mt::TBytes bytes;
  bytes.set_value(text);
  return bytes;
}

CMtMsg ConfInfoReqMsg(const char* name, const std::vector<const google::protobuf::Message*>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const auto* body : bodies) msg.AddBody(*body);
  return msg;
}

Json::Value ConfInfoReqJson(const TRtcTypeValue& rec) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::string text(rec.m_achValue, strnlen(rec.m_achValue, sizeof(rec.m_achValue)));
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
  return root;
}

// The change request as a fresh record with the one selected value.
TRtcModifyConfInfo ConfInfoReqChange(int32_t type) {
  TRtcModifyConfInfo rec{};
  std::memset(static_cast<void*>(&rec), 0, sizeof(rec));
  rec.m_nType = type;
  rec.m_nOpenMode = 1;
  return rec;
}

void ConfInfoReqExpectSame(const TRtcModifyConfInfo& got, const TRtcModifyConfInfo& want) {
  EXPECT_EQ(got.m_nType, want.m_nType);
  EXPECT_STREQ(got.m_achConfName, want.m_achConfName);
  EXPECT_EQ(got.m_dwDuration, want.m_dwDuration);
  EXPECT_EQ(std::string(got.m_achPassword, strnlen(got.m_achPassword, sizeof(got.m_achPassword))),
            std::string(want.m_achPassword));
  EXPECT_EQ(got.m_nDualMode, want.m_nDualMode);
  EXPECT_EQ(got.m_bAddAlias, want.m_bAddAlias);
  EXPECT_EQ(got.m_nOpenMode, want.m_nOpenMode);
  EXPECT_EQ(got.m_bConfDumb, want.m_bConfDumb);
  EXPECT_EQ(got.m_bConfClosed, want.m_bConfClosed);
}

// ---- modifyConfInfo_req

TEST(ConfInfoRequestTest, EachChangeSelectorFromItsRequest) {
  const std::string longName(200, 'N');
  const std::string longPwd(100, 'k');
  const mt::TString name = mtpbtest::Str("Board meeting");
  const mt::TString nameTooLong = mtpbtest::Str(longName);
  const mt::TU16 duration = mtpbtest::U16(90);
  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  const mt::TBOOL32 no = mtpbtest::Bool(false);
  const mt::TBytes pwd = ConfInfoReqBytes("s3cret-pw");
  const mt::TBytes pwdTooLong = ConfInfoReqBytes(longPwd);
  const mt::TU32 dual0 = mtpbtest::U32(0);
  const mt::TU32 dual1 = mtpbtest::U32(1);
  const mt::TU32 dual5 = mtpbtest::U32(5);

  struct Row {
    const char* what;
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
    std::function<void(TRtcModifyConfInfo&)> want;
  };
  const std::vector<Row> rows = {
      {"name", ev::Ev_Mtpa_ModifyConfName_Req, {&name},
       [](TRtcModifyConfInfo& r) { std::strcpy(r.m_achConfName, "Board meeting"); }},
      {"name cut to 128 characters", ev::Ev_Mtpa_ModifyConfName_Req, {&nameTooLong},
       [&](TRtcModifyConfInfo& r) { std::memcpy(r.m_achConfName, longName.data(), 128); }},
      {"duration", ev::Ev_Mtpa_ModifyDuration_Req, {&duration}, [](TRtcModifyConfInfo& r) { r.m_dwDuration = 90; }},
      {"password", ev::Ev_Mtpa_ModifyConfPwd_Req, {&yes, &pwd},
       [](TRtcModifyConfInfo& r) { std::strcpy(r.m_achPassword, "s3cret-pw"); }},
      {"password cut to 63 characters", ev::Ev_Mtpa_ModifyConfPwd_Req, {&yes, &pwdTooLong},
       [&](TRtcModifyConfInfo& r) { std::memcpy(r.m_achPassword, longPwd.data(), 63); }},
      {"no password", ev::Ev_Mtpa_ModifyConfPwd_Req, {&no, &pwd}, [](TRtcModifyConfInfo&) {}},
      {"dual mode 0", ev::Ev_Mtpa_ModifyConfDualMode_Req, {&dual0}, [](TRtcModifyConfInfo&) {}},
      {"dual mode 1", ev::Ev_Mtpa_ModifyConfDualMode_Req, {&dual1},
       [](TRtcModifyConfInfo& r) { r.m_nDualMode = 1; }},
      {"dual mode 5 sends 0", ev::Ev_Mtpa_ModifyConfDualMode_Req, {&dual5}, [](TRtcModifyConfInfo&) {}},
      {"member aliases", ev::Ev_Mtpa_ModifyVmpShowAlias_Req, {&yes},
       [](TRtcModifyConfInfo& r) { r.m_bAddAlias = 1; }},
      {"open", ev::Ev_Mtpa_ModifyConfOpne_Req, {&yes}, [](TRtcModifyConfInfo& r) { r.m_nOpenMode = 1; }},
      {"hidden", ev::Ev_Mtpa_ModifyConfOpne_Req, {&no}, [](TRtcModifyConfInfo& r) { r.m_nOpenMode = 2; }},
      {"no disturb", ev::Ev_Mtpa_SetConfNoDisturb_Req, {&yes}, [](TRtcModifyConfInfo& r) { r.m_bConfClosed = 1; }},
      {"disturb again", ev::Ev_Mtpa_SetConfNoDisturb_Req, {&no}, [](TRtcModifyConfInfo&) {}},
  };
  const std::vector<std::pair<std::string, int32_t>> types = {
      {ev::Ev_Mtpa_ModifyConfName_Req, 1},      {ev::Ev_Mtpa_ModifyDuration_Req, 2},
      {ev::Ev_Mtpa_ModifyConfPwd_Req, 3},       {ev::Ev_Mtpa_ModifyConfDualMode_Req, 4},
      {ev::Ev_Mtpa_ModifyVmpShowAlias_Req, 5},  {ev::Ev_Mtpa_ModifyConfOpne_Req, 6},
      {ev::Ev_Mtpa_SetConfNoDisturb_Req, 8},
  };
  RtcEnv env;
  ConfInfoReqInConference(env);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    env.Adp().ClearCalls();
    env.Svc().Send(ConfInfoReqMsg(row.name, row.bodies));
    env.Run();
    const auto sent = env.Adp().Sends(kConf);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kConfInfoReqModify);
    EXPECT_EQ(sent[0].handle, env.CallHandle());
    ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcModifyConfInfo));
    int32_t type = 0;
    for (const auto& [n, t] : types) {
      if (n == row.name) type = t;
    }
    TRtcModifyConfInfo want = ConfInfoReqChange(type);
    row.want(want);
    ConfInfoReqExpectSame(sent[0].As<TRtcModifyConfInfo>(), want);
  }
}

TEST(ConfInfoRequestTest, DualModeTwoSendsNothing) {
  RtcEnv env;
  ConfInfoReqInConference(env);
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  env.Svc().Send(ev::Ev_Mtpa_ModifyConfDualMode_Req, mtpbtest::U32(2));
  env.Run();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnModifyConfDualMode_Req] mode invalid"), std::string::npos) << text;
}

// ---- custom requests

TEST(ConfInfoRequestTest, CustomRequestsOfTheTransparentChannel) {
  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  const mt::TBOOL32 no = mtpbtest::Bool(false);
  mt::TRtcGetMtStatusParam noIds;
  noIds.set_dwstatus(1);
  noIds.set_dwstart(0);
  noIds.set_dwend(31);
  mt::TRtcGetMtStatusParam twoIds = noIds;
  twoIds.add_dwassignmtid(3);
  twoIds.add_dwassignmtid(4);

  struct Row {
    const char* what;
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
    const char* type;
    std::function<void(const Json::Value& body)> check;
  };
  const std::vector<Row> rows = {
      {"conference status", ev::Ev_Mtpa_GetConfInfo_Req, {}, "ConfStatusReq",
       [](const Json::Value& body) { EXPECT_TRUE(body.isNull()); }},
      {"mute all, one body", ev::Ev_Mtpa_SetConfDumb_Req, {&yes}, "ModConfMutReq",
       [](const Json::Value& body) {
         EXPECT_EQ(body["conf_mute"].asInt(), 1);
         ASSERT_TRUE(body["isbanmtcancelmute"].isInt());
         EXPECT_EQ(body["isbanmtcancelmute"].asInt(), 0);
       }},
      {"mute all and forbid cancelling", ev::Ev_Mtpa_SetConfDumb_Req, {&yes, &yes}, "ModConfMutReq",
       [](const Json::Value& body) {
         EXPECT_EQ(body["conf_mute"].asInt(), 1);
         EXPECT_EQ(body["isbanmtcancelmute"].asInt(), 1);
       }},
      {"unmute all", ev::Ev_Mtpa_SetConfDumb_Req, {&no, &no}, "ModConfMutReq",
       [](const Json::Value& body) { EXPECT_EQ(body["conf_mute"].asInt(), 0); }},
      {"watermark on", ev::Ev_Mtpa_SetWaterMark_Req, {&yes}, "ModWatermarkReq",
       [](const Json::Value& body) {
         ASSERT_TRUE(body["watermark"].isInt());
         EXPECT_EQ(body["watermark"].asInt(), 1);
       }},
      {"terminal status without ids", ev::Ev_Mtpa_GetMtListStatus_Req, {&noIds}, "GetMtlistStatusReq",
       [](const Json::Value& body) {
         EXPECT_FALSE(body.isMember("assign_mtids"));
         EXPECT_EQ(body["status"].asUInt(), 1u);
         EXPECT_EQ(body["start"].asUInt(), 0u);
         EXPECT_EQ(body["end"].asUInt(), 31u);
       }},
      {"terminal status of two ids", ev::Ev_Mtpa_GetMtListStatus_Req, {&twoIds}, "GetMtlistStatusReq",
       [](const Json::Value& body) {
         ASSERT_TRUE(body["assign_mtids"].isArray());
         ASSERT_EQ(body["assign_mtids"].size(), 2u);
         EXPECT_EQ(body["assign_mtids"][1].asUInt(), 4u);
       }},
  };
  RtcEnv env;
  ConfInfoReqInConference(env);
  const std::string e164 = env.Call()->GetConfE164(1);
  ASSERT_FALSE(e164.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    env.Adp().ClearCalls();
    env.Svc().Send(ConfInfoReqMsg(row.name, row.bodies));
    env.Run();
    const auto sent = env.Adp().Sends(kConf);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kConfInfoReqCustom);
    const auto rec = sent[0].As<TRtcTypeValue>();
    EXPECT_STREQ(rec.m_achType, "Transparent_channel_msg");
    const Json::Value json = ConfInfoReqJson(rec);
    EXPECT_EQ(json["type"].asString(), row.type);
    EXPECT_EQ(json["id"].asInt(), 1);
    EXPECT_EQ(json["conf_164"].asString(), e164);
    row.check(json["body"]);
  }
}

TEST(ConfInfoRequestTest, StatusRequestTooLongForItsRecordIsRefusedNotCut) {
  struct Row {
    int ids;
    bool sent;
  };
  // About 20 characters per id in the styled text: 300 ids fit, 500 do not.
  constexpr Row kRows[] = {{300, true}, {500, false}};
  RtcEnv env;
  ConfInfoReqInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.ids);
    env.Adp().ClearCalls();
    mt::TRtcGetMtStatusParam param;
    for (int i = 0; i < row.ids; ++i) param.add_dwassignmtid(4000000000u + static_cast<uint32_t>(i));
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
    env.Svc().Send(ev::Ev_Mtpa_GetMtListStatus_Req, param);
    env.Run();
    const std::string text = log.Finish();
    const auto sent = env.Adp().Sends(kConf, kConfInfoReqCustom);
    ASSERT_EQ(sent.size(), row.sent ? 1u : 0u);
    const std::string refusal = "[CMtRtcConfCtrl::OnGetMtListStatus_Req] request with " + std::to_string(row.ids) +
                                " terminal ids does not fit its record, not sent";
    EXPECT_EQ(text.find(refusal) != std::string::npos, !row.sent) << text;
    if (row.sent) {
      const auto rec = sent[0].As<TRtcTypeValue>();
      EXPECT_LT(strnlen(rec.m_achValue, sizeof(rec.m_achValue)), sizeof(rec.m_achValue));
      EXPECT_EQ(ConfInfoReqJson(rec)["body"]["assign_mtids"].size(), static_cast<unsigned>(row.ids));
    }
  }
}

TEST(ConfInfoRequestTest, ConferenceInformationRequestHasNoRecord) {
  RtcEnv env;
  ConfInfoReqInConference(env);
  env.Svc().Send(ev::Ev_MtRtc_GetConfInfo_Req);
  env.Run();
  const auto sent = env.Adp().Sends(kConf);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kConfInfoReqConfInfo);
  EXPECT_TRUE(sent[0].bytes.empty());
}

// ---- prolonging, meeting type

TEST(ConfInfoRequestTest, ProlongAndMeetingTypeRequests) {
  RtcEnv env;
  ConfInfoReqInConference(env);
  env.Svc().Send(ev::Ev_Mtpa_ReqProlong_Req, mtpbtest::U16(30));
  env.Run();
  auto sent = env.Adp().Sends(kConf);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kConfInfoReqDelay);
  ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcConfTime));
  EXPECT_EQ(sent[0].As<TRtcConfTime>().m_dwTime, 30u);

  env.Adp().ClearCalls();
  env.Svc().Send(ev::Ev_Mtpa_ApplyChangeMeeting_Req, mtpbtest::U32(1));
  env.Run();
  sent = env.Adp().Sends(kConf);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kConfInfoReqChangeMeeting);
  EXPECT_EQ(sent[0].As<TRtcMeetingType>().m_emMeetingType, 1);
  // Asked for only: nothing changes here until the server says so.
  env.Svc().ExpectNone(ev::Ev_MT_MeetingType_Ntf);
  EXPECT_EQ(env.Mp().Pending(), 0u);
}

// ---- password

TEST(ConfInfoRequestTest, PasswordAskedByTheServerAnsweredByTheTerminalService) {
  const std::string longPwd(200, 'q');
  struct Row {
    const char* what;
    std::string pwd;
    std::string sent;
  };
  const std::vector<Row> rows = {
      {"password", "pw-9183", "pw-9183"},
      {"cut to 128 characters", longPwd, longPwd.substr(0, 128)},
  };
  RtcEnv env;
  ConfInfoReqInConference(env);
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  const mt::TBytes none = ConfInfoReqBytes("");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    env.Adp().ClearCalls();
    env.PostToService(Msg(ev::Ev_Rtc_ConfPassword_Cmd, {&handle, &none}));
    env.Svc().Expect(ev::Ev_Mtpa_McGetTerPwd_Req).WithBodyCount(0);

    mt::TMtId self;
    self.set_mcu_id(1);
    self.set_ter_id(1);
    const mt::TBytes pwd = ConfInfoReqBytes(row.pwd);
    env.Svc().Send(Msg(ev::Ev_Mtpa_McGetTerPwd_Rsp, {&self, &pwd}));
    env.Run();
    const auto sent = env.Adp().Sends(kConf);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kConfInfoReqPassword);
    ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcConfPassword));
    const auto rec = sent[0].As<TRtcConfPassword>();
    EXPECT_EQ(std::string(rec.m_achConfPwd, strnlen(rec.m_achConfPwd, sizeof(rec.m_achConfPwd))), row.sent);
  }
}

// ---- bad input

TEST(ConfInfoRequestTest, RequestsWithoutTheirBodiesSendNothing) {
  const mt::TU32 u32 = mtpbtest::U32(1);
  const mt::TBOOL32 flag = mtpbtest::Bool(true);
  const mt::TBytes bytes = ConfInfoReqBytes("pw");
  struct Row {
    const char* what;
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const std::vector<Row> rows = {
      {"name as a number", ev::Ev_Mtpa_ModifyConfName_Req, {&u32}},
      {"duration missing", ev::Ev_Mtpa_ModifyDuration_Req, {}},
      {"password without its bytes", ev::Ev_Mtpa_ModifyConfPwd_Req, {&flag}},
      {"password bytes first", ev::Ev_Mtpa_ModifyConfPwd_Req, {&bytes, &flag}},
      {"dual mode as a flag", ev::Ev_Mtpa_ModifyConfDualMode_Req, {&flag}},
      {"alias flag missing", ev::Ev_Mtpa_ModifyVmpShowAlias_Req, {}},
      {"open mode as a number", ev::Ev_Mtpa_ModifyConfOpne_Req, {&u32}},
      {"no disturb missing", ev::Ev_Mtpa_SetConfNoDisturb_Req, {}},
      {"mute missing", ev::Ev_Mtpa_SetConfDumb_Req, {}},
      {"watermark as a number", ev::Ev_Mtpa_SetWaterMark_Req, {&u32}},
      {"status list without its parameter", ev::Ev_Mtpa_GetMtListStatus_Req, {&u32}},
      {"prolong as a flag", ev::Ev_Mtpa_ReqProlong_Req, {&flag}},
      {"password answer without the password", ev::Ev_Mtpa_McGetTerPwd_Rsp, {&u32}},
      {"meeting type missing", ev::Ev_Mtpa_ApplyChangeMeeting_Req, {}},
  };
  RtcEnv env;
  ConfInfoReqInConference(env);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
    env.Svc().Send(ConfInfoReqMsg(row.name, row.bodies));
    env.Run();
    const std::string text = log.Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, ", dropped"), 1u) << text;
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
    // No report (the fake terminal service also takes some requests it sends).
    for (const std::string& name : env.Svc().PendingNames()) EXPECT_EQ(name, row.name);
    env.Svc().Clear();
    EXPECT_EQ(env.Mp().Pending(), 0u);
  }
}

TEST(ConfInfoRequestTest, ARefusedSendIsLoggedWithTheRequest) {
  RtcEnv env;
  ConfInfoReqInConference(env);
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  env.Adp().FailNext("zrtSendConfCtrlMsg");
  env.Svc().Send(ev::Ev_Mtpa_ReqProlong_Req, mtpbtest::U16(15));
  env.Run();
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnConfDelay_Req] send delayConfTime_req(39) failed"), std::string::npos)
      << text;
}

}  // namespace
