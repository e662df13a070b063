// Server messages on conference information and settings: the full and the
// short conference information (with the second-video check), prolonging,
// meeting-type changes, watermark, picture composition, the VIP list and the
// custom messages by kind; bad records; and the conference password kept out
// of every log line.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "frame_log.h"
#include "mtmsg/describe_record.h"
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

constexpr uint16_t kConfInfoSrvTerminalInfoCmd = 69;

void ConfInfoSrvInConference(RtcEnv& env) {
  env.Connect();
  env.Assign(1, 1);
  env.Svc().Clear();
  env.Mp().Clear();
  env.Adp().ClearCalls();
}

// A server message as the adapter binding posts it: the call's handle and
// the record's bytes.
void ConfInfoSrvUp(RtcEnv& env, const char* name, const void* rec, size_t len) {
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  mt::TBytes bytes;
  bytes.set_value(std::string(static_cast<const char*>(rec), len));
  env.PostToService(Msg(name, {&handle, &bytes}));
}
template <class T>
void ConfInfoSrvUp(RtcEnv& env, const char* name, const T& rec) {
  ConfInfoSrvUp(env, name, &rec, sizeof(T));
}

mt::TMtId ConfInfoSrvId(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

TRtcConfInfo ConfInfoSrvRecord(int32_t dualMode) {
  TRtcConfInfo rec{};
  rec.m_dwDuration = 60;
  rec.m_dwConfBitrate = 1024;
  std::strcpy(rec.m_achConfName, "Design sync");
  std::strcpy(rec.m_achConfPwd, "conf-pw-5521");
  rec.m_nOpenMode = 1;
  rec.m_nDualMode = dualMode;
  rec.m_tMixParam.m_nMixMod = 1;
  rec.m_wConfScale = 100;
  return rec;
}

// ---- full information

TEST(ConfInfoServerTest, ConferenceInformationRequestedAndAnswered) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  env.Svc().Send(ev::Ev_MtRtc_GetConfInfo_Req);
  env.Run();
  ASSERT_EQ(env.Adp().Sends(kConf, 62).size(), 1u);

  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, ConfInfoSrvRecord(1));
  auto got = env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);
  ASSERT_TRUE(got.Found());
  const auto* info = got.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->conf_name(), "Design sync");
  EXPECT_EQ(info->conf_pwd(), "conf-pw-5521") << "the terminal service gets the password itself";
  EXPECT_EQ(info->duration(), 60u);
  EXPECT_EQ(info->bitrate(), 1024u);
  EXPECT_EQ(info->open_mode(), mt::emMt_OPEN);
  EXPECT_EQ(info->dual_mode(), mt::MT_DUAL_MODE_EVERYONE);
  EXPECT_EQ(info->mix_param().discuss_mode(), mt::emMcuWholeMix);
  EXPECT_FALSE(info->is_enable_audience());
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnGetConfInfo_Rsp] tConfInfo: "), std::string::npos) << text;
  EXPECT_NE(text.find("conf_pwd: \"******\""), std::string::npos) << text;
  EXPECT_EQ(text.find("conf-pw-5521"), std::string::npos) << text;
}

TEST(ConfInfoServerTest, AnEmptyRecordGivesTheRecordsDefaults) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, "", 0);
  auto got = env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);
  ASSERT_TRUE(got.Found());
  const auto* info = got.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->open_mode(), mt::emMt_OPEN);
  EXPECT_EQ(info->mix_param().discuss_mode(), mt::emMcuWholeMix);
  EXPECT_EQ(info->dual_mode(), mt::MT_DUAL_MODE_SPEAKER);
}

TEST(ConfInfoServerTest, InformationWithModesThatAreNotEnumeratorsIsDropped) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  TRtcConfInfo rec = ConfInfoSrvRecord(1);
  rec.m_nOpenMode = 9;
  ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, rec);
  env.Svc().ExpectNone(ev::Ev_Mtpa_GetConfInfo_Rsp);
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnGetConfInfo_Rsp] open mode 9, dual mode 1 or mix mode 1 not valid, dropped"),
            std::string::npos)
      << text;
}

// ---- short information

TEST(ConfInfoServerTest, ShortInformationIsReportedAndStored) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  TRtcSimpleConfInfo rec{};
  rec.m_tBasic.m_tSpeak = TRtcLabel{1, 7};
  rec.m_tBasic.m_tChair = TRtcLabel{1, 3};
  rec.m_nMixMod = 9;  // no enumerator
  rec.m_nVmpMod = 2;
  rec.m_wStreamNum = 2;
  std::strcpy(rec.m_atStreamId[0].m_achStreamId, "vid-7");
  std::strcpy(rec.m_atStreamId[1].m_achStreamId, "aud-7");
  ConfInfoSrvUp(env, ev::Ev_Rtc_SimpleConfInfo_Ntf, rec);

  mt::TMtSimpConfInfo want;
  *want.mutable_speaker() = ConfInfoSrvId(1, 7);
  *want.mutable_chairman() = ConfInfoSrvId(1, 3);
  want.set_discuss_mode(mt::emMcuNoMix);
  want.set_vmp_mode(mt::emMt_VMP_MODE_AUTO);
  want.set_speak_streamid("vid-7");
  env.Svc().Expect(ev::Ev_Mtpa_SimpleConfInfo_Ntf).With(want);
  // The speaker is not a known terminal: its information is asked for.
  const auto asked = env.Adp().Sends(kConf, kConfInfoSrvTerminalInfoCmd);
  ASSERT_FALSE(asked.empty());
  const auto cmd = asked[0].As<TRtcTermInfoCmdList>();
  EXPECT_EQ(cmd.m_wNum, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_tLabel.m_wMtNo, 7);

  // Stored: the next full information still names the speaker and chair.
  ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, ConfInfoSrvRecord(1));
  auto got = env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);
  ASSERT_TRUE(got.Found());
  const auto* info = got.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->speaker().ter_id(), 7u);
  EXPECT_EQ(info->chairman().ter_id(), 3u);
  EXPECT_EQ(info->vmp_param().vmp_mode(), mt::emMt_VMP_MODE_AUTO);
  EXPECT_EQ(info->mix_param().discuss_mode(), mt::emMcuWholeMix) << "the full information's mixing replaces it";
}

TEST(ConfInfoServerTest, ShortInformationStreamCountIsCutToTheRecord) {
  struct Row {
    uint16_t count;
    int taken;
  };
  constexpr Row kRows[] = {{kRtcMaxSimpleStreamNum, kRtcMaxSimpleStreamNum},
                           {kRtcMaxSimpleStreamNum + 1, kRtcMaxSimpleStreamNum},
                           {500, kRtcMaxSimpleStreamNum}};
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.count);
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
    TRtcSimpleConfInfo rec{};
    rec.m_tBasic.m_tSpeak = TRtcLabel{1, 1};
    rec.m_wStreamNum = row.count;
    for (auto& id : rec.m_atStreamId) std::strcpy(id.m_achStreamId, "s");
    ConfInfoSrvUp(env, ev::Ev_Rtc_SimpleConfInfo_Ntf, rec);
    env.Svc().Expect(ev::Ev_Mtpa_SimpleConfInfo_Ntf);
    const std::string text = log.Finish();
    EXPECT_NE(text.find("[CMtRtcConfCtrl::OnSimpleConfInfo_Ntf] stream count: " + std::to_string(row.taken) + " "),
              std::string::npos)
        << text;
  }
}

// The second video sent while another terminal speaks: stopped only in
// speaker-only dual mode (the close command joins the presentation queue).
TEST(ConfInfoServerTest, AnotherSpeakerStopsTheSecondVideoInSpeakerOnlyDualMode) {
  struct Row {
    const char* what;
    int32_t dualMode;
    TRtcLabel speaker;
    bool stops;
  };
  const Row kRows[] = {
      {"speaker only, another speaker", mt::MT_DUAL_MODE_SPEAKER, TRtcLabel{1, 7}, true},
      {"everyone, another speaker", mt::MT_DUAL_MODE_EVERYONE, TRtcLabel{1, 7}, false},
      {"speaker only, this terminal speaks", mt::MT_DUAL_MODE_SPEAKER, TRtcLabel{1, 1}, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    RtcEnv env;
    ConfInfoSrvInConference(env);
    // The dual mode first, while nothing is presented.
    ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, ConfInfoSrvRecord(row.dualMode));
    env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);
    const mt::TU32 label = mtpbtest::U32(20);
    env.Svc().Send(Msg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label}));
    env.Run();
    ASSERT_TRUE(env.Conf()->SendDual());
    ASSERT_EQ(env.Conf()->AssPubQueue().size(), 1u);

    TRtcSimpleConfInfo rec{};
    rec.m_tBasic.m_tSpeak = row.speaker;
    rec.m_nMixMod = 1;
    ConfInfoSrvUp(env, ev::Ev_Rtc_SimpleConfInfo_Ntf, rec);
    env.Svc().Expect(ev::Ev_Mtpa_SimpleConfInfo_Ntf);
    const auto& queue = env.Conf()->AssPubQueue();
    ASSERT_EQ(queue.size(), row.stops ? 2u : 1u);
    if (row.stops) {
      CMtMsg close;
      ASSERT_TRUE(close.Decode(queue.back().data(), static_cast<uint16_t>(queue.back().size())));
      EXPECT_EQ(close.GetMsgId(), ev::Ev_Mtpa_CloseStream_Cmd);
    }
  }
}

TEST(ConfInfoServerTest, FullInformationInSpeakerOnlyDualModeStopsTheSecondVideo) {
  struct Row {
    int32_t dualMode;
    bool stops;
  };
  constexpr Row kRows[] = {{mt::MT_DUAL_MODE_SPEAKER, true}, {mt::MT_DUAL_MODE_EVERYONE, false}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.dualMode);
    RtcEnv env;
    ConfInfoSrvInConference(env);
    const mt::TU32 label = mtpbtest::U32(20);
    env.Svc().Send(Msg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label}));
    env.Run();
    ASSERT_TRUE(env.Conf()->SendDual());
    // No speaker stored: the default label is not this terminal.
    ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, ConfInfoSrvRecord(row.dualMode));
    env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);
    EXPECT_EQ(env.Conf()->AssPubQueue().size(), row.stops ? 2u : 1u);
  }
}

// ---- prolonging, password request, watermark

TEST(ConfInfoServerTest, ProlongAnswerAndNotice) {
  struct Row {
    int32_t result;
    bool granted;
  };
  constexpr Row kRows[] = {{1, true}, {2, false}, {0, false}};
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.result);
    TRtcApplyResult rec{};
    rec.m_emResult = row.result;
    ConfInfoSrvUp(env, ev::Ev_Rtc_ReqProlong_Rsp, rec);
    env.Svc().Expect(ev::Ev_Mtpa_ReqProlong_Rsp).With(mtpbtest::Bool(row.granted)).WithBodyCount(1);
  }
  struct TimeRow {
    uint32_t time;
    uint32_t reported;
  };
  constexpr TimeRow kTimes[] = {{15, 15}, {70000, 65535}};
  for (const TimeRow& row : kTimes) {
    SCOPED_TRACE(row.time);
    TRtcConfTime rec{};
    rec.m_dwTime = row.time;
    ConfInfoSrvUp(env, ev::Ev_Rtc_ConfDelay_Ntf, rec);
    env.Svc().Expect(ev::Ev_Mtpa_ConfDelay_Ntf).With(mtpbtest::U16(row.reported));
  }
}

TEST(ConfInfoServerTest, WatermarkNotice) {
  struct Row {
    int32_t flag;
    bool on;
  };
  constexpr Row kRows[] = {{1, true}, {0, false}, {5, true}};
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.flag);
    TRtcWatermark rec{};
    rec.m_bWatermark = row.flag;
    ConfInfoSrvUp(env, ev::Ev_Rtc_WaterMark_Ntf, rec);
    env.Svc().Expect(ev::Ev_MT_ConfWaterMark_Ntf).With(mtpbtest::Bool(row.on));
  }
}

// ---- meeting type

TEST(ConfInfoServerTest, ChangeMeetingFromTheServer) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  struct Row {
    const char* what;
    int32_t type;
    bool notice;
    uint32_t queued;  // the first publish code the change queues (0: none)
  };
  const Row kRows[] = {
      {"the current type only logs", 0, false, 0},
      {"audience unpublishes the main stream", 1, true, kRtcPubStop},
      {"audience again only logs", 1, false, 0},
      {"type 7 only logs", 7, false, 0},
      {"speaking publishes the main stream again", 0, true, kRtcPubAudVid},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    const std::vector<uint32_t> before(env.Conf()->PubQueue().begin(), env.Conf()->PubQueue().end());
    TRtcMeetingType rec{};
    rec.m_emMeetingType = row.type;
    ConfInfoSrvUp(env, ev::Ev_Rtc_ChangeMeeting_Ntf, rec);
    if (row.notice) {
      env.Svc().Expect(ev::Ev_MT_MeetingType_Ntf).With(mtpbtest::U32(static_cast<uint32_t>(row.type)));
    } else {
      env.Svc().ExpectNone(ev::Ev_MT_MeetingType_Ntf);
    }
    const std::vector<uint32_t> after(env.Conf()->PubQueue().begin(), env.Conf()->PubQueue().end());
    if (row.queued == 0) {
      EXPECT_EQ(after, before);
    } else {
      ASSERT_GT(after.size(), before.size()) << ::testing::PrintToString(after);
      EXPECT_EQ(after[before.size()], row.queued) << ::testing::PrintToString(after);
    }
  }
}

TEST(ConfInfoServerTest, ChangeMeetingAnswerIsReportedWhateverTheResult) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (int32_t result : {1, 2, 3}) {
    SCOPED_TRACE(result);
    TRtcApplyResult rec{};
    rec.m_emResult = result;
    ConfInfoSrvUp(env, ev::Ev_Rtc_ChangeMeeting_Rsp, rec);
    env.Svc().Expect(ev::Ev_MT_ChangeMeetingTypeRjk_Ntf).WithBodyCount(0);
  }
}

// ---- picture composition, VIP list

TEST(ConfInfoServerTest, PictureCompositionParameters) {
  RtcEnv env;
  ConfInfoSrvInConference(env);

  auto rec = std::make_unique<TRtcVmpParam>();
  rec->m_bForce = 1;
  rec->m_bVmpPublish = 0;
  rec->m_nVmpStyle = 7;
  rec->m_nVmpMod = 1;
  rec->m_wMemberNum = 2;
  rec->m_atMember[0] = TRtcVmpMember{TRtcLabel{1, 4}, 2, {}};
  std::strcpy(rec->m_atMember[0].m_achStreamId, "vid-4");
  rec->m_atMember[1] = TRtcVmpMember{TRtcLabel{1, 5}, 99, {}};  // no channel index
  std::strcpy(rec->m_atMember[1].m_achStreamId, "vid-5");
  ConfInfoSrvUp(env, ev::Ev_Rtc_VmpParam_Ntf, *rec);

  mt::TMtVmpParam want;
  want.set_is_force(true);
  want.set_bvmppublish(false);
  want.set_vmp_style(static_cast<mt::EmMtVmpStyle>(7));
  want.set_vmp_mode(mt::emMt_VMP_MODE_CTRL);
  mt::TMtVmpItem* first = want.add_mt_item();
  *first->mutable_mt_id() = ConfInfoSrvId(1, 4);
  first->set_streamid("vid-4");
  first->set_chan_idx(mt::em3rd);
  first->set_mem_idx(0);
  mt::TMtVmpItem* second = want.add_mt_item();
  *second->mutable_mt_id() = ConfInfoSrvId(1, 5);
  second->set_streamid("vid-5");
  second->set_chan_idx(mt::em1st);
  second->set_mem_idx(1);
  env.Svc().Expect(ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf).With(want);
  // Both members are unknown terminals: their information is asked for.
  EXPECT_GE(env.Adp().Sends(kConf, kConfInfoSrvTerminalInfoCmd).size(), 2u);

  struct Row {
    const char* what;
    uint16_t count;
    int32_t style;
    int items;
    int32_t postedStyle;
  };
  constexpr Row kRows[] = {
      {"no members", 0, 2, 0, 2},
      {"unknown style", 1, 100000, 1, 0},
      {"count one above the record's capacity", kRtcMaxVmpMemberNum + 1, 2, kRtcMaxVmpMemberNum, 2},
      {"count far above the record's capacity", 40000, 2, kRtcMaxVmpMemberNum, 2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    auto r = std::make_unique<TRtcVmpParam>();
    r->m_wMemberNum = row.count;
    r->m_nVmpStyle = row.style;
    for (int i = 0; i < kRtcMaxVmpMemberNum; ++i) r->m_atMember[i].m_tLabel = TRtcLabel{1, 1};
    ConfInfoSrvUp(env, ev::Ev_Rtc_VmpParam_Ntf, *r);
    auto got = env.Svc().Expect(ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf);
    ASSERT_TRUE(got.Found());
    const auto* param = got.Msg().GetBody<mt::TMtVmpParam>(0);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mt_item_size(), row.items);
    EXPECT_EQ(static_cast<int32_t>(param->vmp_style()), row.postedStyle);
  }
}

TEST(ConfInfoServerTest, VipList) {
  struct Row {
    const char* what;
    uint16_t count;
    int vips;
  };
  constexpr Row kRows[] = {
      {"three terminals", 3, 3},
      {"empty", 0, 0},
      {"count above the record's capacity", kRtcMaxTermInfoNum + 1, kRtcMaxTermInfoNum},
  };
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    auto rec = std::make_unique<TRtcTerminalList>();
    rec->m_wListCount = row.count;
    for (int i = 0; i < kRtcMaxTermInfoNum; ++i) {
      rec->m_atTermInfo[i].m_tLabel = TRtcLabel{2, static_cast<uint16_t>(100 + i)};
    }
    ConfInfoSrvUp(env, ev::Ev_Rtc_VipList_Ntf, *rec);
    mt::TRpMtId want;
    for (int i = 0; i < row.vips; ++i) *want.add_mt_id() = ConfInfoSrvId(2, 100 + i);
    env.Svc().Expect(ev::Ev_Mtpa_McInfoTerVip_Ntf).With(want);
  }
}

// ---- custom messages

TEST(ConfInfoServerTest, CustomMessagesOfUnknownKindAreOnlyLogged) {
  struct Row {
    const char* what;
    std::string kind;
    std::string warned;
  };
  const std::vector<Row> rows = {
      {"another kind", "vrs_private", "vrs_private"},
      {"a kind longer than the known one", "Transparent_channel_msg2", "Transparent_channel_msg2"},
      {"a known kind's prefix", "confinfo_sub", "confinfo_sub"},
      {"empty", "", ""},
      {"a kind filling its field", std::string(64, 'K'), std::string(64, 'K')},
  };
  RtcEnv env;
  ConfInfoSrvInConference(env);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto rec = std::make_unique<TRtcTypeValue>();
    std::memcpy(rec->m_achType, row.kind.data(), row.kind.size());
    const std::string json = R"({"type":"ModConfMutRsp","id":1,"body":{"result":1}})";
    std::memcpy(rec->m_achValue, json.data(), json.size());
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
    ConfInfoSrvUp(env, ev::Ev_Rtc_Custommsg_Rsp, *rec);
    const std::string text = log.Finish();
    EXPECT_NE(text.find("[CMtRtcConfCtrl::OnCustommsg_Rsp] m_achType " + row.warned + " "), std::string::npos)
        << text;
    EXPECT_EQ(env.Svc().Pending(), 0u);
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  }
}

// ---- bad records

TEST(ConfInfoServerTest, ServerMessagesWithoutARecordBodyAreDropped) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  const mt::TU32 notRecord = mtpbtest::U32(1);
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  size_t names = 0;
  for (const char* name :
       {ev::Ev_Rtc_ConfInfo_Rsp, ev::Ev_Rtc_SimpleConfInfo_Ntf, ev::Ev_Rtc_ModifyConf_Rsp, ev::Ev_Rtc_ReqProlong_Rsp,
        ev::Ev_Rtc_ConfDelay_Ntf, ev::Ev_Rtc_ChangeMeeting_Ntf, ev::Ev_Rtc_ChangeMeeting_Rsp, ev::Ev_Rtc_WaterMark_Ntf,
        ev::Ev_Rtc_VmpParam_Ntf, ev::Ev_Rtc_VipList_Ntf, ev::Ev_Rtc_Custommsg_Rsp}) {
    SCOPED_TRACE(name);
    const size_t pubQueue = env.Conf()->PubQueue().size();
    env.PostToService(Msg(name, {&handle, &notRecord}));
    env.PostToService(Msg(name, {&handle}));
    EXPECT_EQ(env.Svc().Pending(), 0u);
    EXPECT_EQ(env.Mp().Pending(), 0u);
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
    EXPECT_EQ(env.Conf()->PubQueue().size(), pubQueue);
    ++names;
  }
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "is not a record (TBytes), dropped"), 2 * names) << text;
}

// The service's instance drops them before conference control sees them.
TEST(ConfInfoServerTest, ServerMessagesOfAnotherCallAreDropped) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  mt::TStackHandle other;
  other.set_call(env.CallHandle() + 1);
  mt::TBytes record;
  record.set_value(std::string(sizeof(TRtcMeetingType), '\x01'));
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");
  size_t names = 0;
  for (const char* name :
       {ev::Ev_Rtc_ConfInfo_Rsp, ev::Ev_Rtc_SimpleConfInfo_Ntf, ev::Ev_Rtc_ModifyConf_Rsp, ev::Ev_Rtc_ReqProlong_Rsp,
        ev::Ev_Rtc_ConfDelay_Ntf, ev::Ev_Rtc_ConfPassword_Cmd, ev::Ev_Rtc_ChangeMeeting_Ntf,
        ev::Ev_Rtc_ChangeMeeting_Rsp, ev::Ev_Rtc_WaterMark_Ntf, ev::Ev_Rtc_VmpParam_Ntf, ev::Ev_Rtc_VipList_Ntf,
        ev::Ev_Rtc_Custommsg_Rsp}) {
    SCOPED_TRACE(name);
    const size_t pubQueue = env.Conf()->PubQueue().size();
    env.PostToService(Msg(name, {&other, &record}));
    EXPECT_EQ(env.Svc().Pending(), 0u);
    EXPECT_EQ(env.Mp().Pending(), 0u);
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
    EXPECT_EQ(env.Conf()->PubQueue().size(), pubQueue);
    ++names;
  }
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "call_handle is error, not process"), names) << text;
}

// ---- the conference password in the log

TEST(ConfInfoServerTest, ConferencePasswordsNeverReachTheLog) {
  RtcEnv env;
  ConfInfoSrvInConference(env);
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/confinfo.log");

  // A new password from the terminal service.
  mt::TBytes newPwd;
  newPwd.set_value("Np-31337x");
  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  env.Svc().Send(Msg(ev::Ev_Mtpa_ModifyConfPwd_Req, {&yes, &newPwd}));
  env.Run();
  // The server asks, the terminal service answers.
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  mt::TBytes none;
  none.set_value("");
  env.PostToService(Msg(ev::Ev_Rtc_ConfPassword_Cmd, {&handle, &none}));
  env.Svc().Expect(ev::Ev_Mtpa_McGetTerPwd_Req);
  const mt::TMtId self = ConfInfoSrvId(1, 1);
  mt::TBytes answer;
  answer.set_value("Ans-90210y");
  env.Svc().Send(Msg(ev::Ev_Mtpa_McGetTerPwd_Rsp, {&self, &answer}));
  env.Run();
  // The conference information holds it.
  ConfInfoSrvUp(env, ev::Ev_Rtc_ConfInfo_Rsp, ConfInfoSrvRecord(1));
  env.Svc().Expect(ev::Ev_Mtpa_GetConfInfo_Rsp);

  EXPECT_EQ(env.Adp().Sends(kConf, 42).size(), 1u);
  EXPECT_EQ(env.Adp().Sends(kConf, 53).size(), 1u);
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnModifyConfPwd_Req] modifyConfInfo_req (password)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtRtcConfCtrl::OnMcGetTerPwd_Rsp] confPassword_rsp"), std::string::npos) << text;
  for (const char* secret : {"Np-31337x", "Ans-90210y", "conf-pw-5521"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  }
}

}  // namespace
