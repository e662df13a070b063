// The conference object's mixing, picture-composition, terminal-muting and
// stream requests on a live session, through their entry functions: each
// posts its message with exactly its bodies; a mix list goes out with its
// 8-bit count; the custom composition and the select-VMP flag reach the
// cache as the command goes out; a null record or an enumerated field
// outside its enumeration posts nothing and caches nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_conf_mix_test {

using objtest::CmdRow;
using vctest::Exactly;

class VcConfMixTest : public vctest::VcConfObjectTest {};

TMtVmpItem_Api Item(uint32_t idx, uint32_t ter) {
  TMtVmpItem_Api it;
  std::memset(&it, 0, sizeof it);
  it.dwMemIdx = idx;
  it.emMtType = 1;  // emVMPMmbMCSspec
  it.tMtId = {1, ter};
  it.emChanIdx = 0;
  std::strcpy(it.achStreamId, "v");
  return it;
}

std::unique_ptr<TMtCustomVmpParam_Api> Custom(uint32_t items, int32_t mode = 1) {
  auto p = std::make_unique<TMtCustomVmpParam_Api>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof *p);
  p->emVmpMode = mode;
  p->emVmpStyle = 3;  // emMt_VMP_STYLE_2_1X2
  p->dwMtItemNum = items;
  for (uint32_t i = 0; i < items && i < 25; ++i) p->atMtItem[i] = Item(i, 20 + i);
  p->bIsForce = 1;
  return p;
}

std::unique_ptr<TMtVmpParam_Api> Conference(int32_t mode = 1) {
  auto p = std::make_unique<TMtVmpParam_Api>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof *p);
  p->emVmpMode = mode;
  p->emVmpStyle = 3;
  p->bBvmpBroadcast = 1;
  p->dwMtItemNum = 1;
  p->atMtItem[0] = Item(0, 20);
  return p;
}

// n terminals {2, 40 + i}.
std::vector<TMtId_Api> Members(uint32_t n) {
  std::vector<TMtId_Api> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back({2, 40 + i});
  return v;
}

constexpr const char* kItem = R"(mt_item { mt_id { mcu_id: 1 ter_id: 20 } mt_type: emVMPMmbMCSspec chan_idx: em1st
                                         mem_idx: 0 streamId: "v" })";

TEST_F(VcConfMixTest, EveryRequestPostsItsMessageWithExactlyItsBodies) {
  const TMtId_Api ter{3, 17};
  const auto custom = Custom(1);
  const auto vmp = Conference();
  const std::vector<TMtId_Api> three = Members(3);
  const std::string id = "mcu_id: 3 ter_id: 17";
  const std::string list = "mt_id { mcu_id: 2 ter_id: 40 } mt_id { mcu_id: 2 ter_id: 41 } mt_id { mcu_id: 2 ter_id: 42 }";
  const std::string customText =
      std::string("vmp_mode: emMt_VMP_MODE_CTRL vmp_style: emMt_VMP_STYLE_2_1X2 ") + kItem + " is_force: true bVmpPublish: false";
  const std::string confText = std::string("vmp_mode: emMt_VMP_MODE_CTRL vmp_style: emMt_VMP_STYLE_2_1X2 ") + kItem +
                               " bvmp_broadcast: true badd_mmb_alias: false";
  const CmdRow rows[] = {
      {"second-stream send status", [] { return ZrtMt_GetAssSndVidStatusReq(1); }, 0,
       ev::Ev_MT_BLL_Conf_AssSndSream_Status_Req, {}, 0},
      {"second-stream receive status", [] { return ZrtMt_GetAssRcvVidStatusReq(1); }, 0,
       ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Req, {}, 0},
      {"force broadcast", [] { return ZrtMt_StartForceBroadcastCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StartForceBroadcast_Cmd, {}, 0},
      {"stop forcing", [] { return ZrtMt_StopForceBroadcastCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopForceBroadcast_Cmd, {}, 0},
      {"vac", [] { return ZrtMt_StartVacCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StartVAC_Cmd, {}, 0},
      {"stop vac", [] { return ZrtMt_StopVacCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopVAC_Cmd, {}, 0},
      {"discussion", [] { return ZrtMt_StartDiscussCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StartDiscuss_Cmd, {}, 0},
      {"stop discussion", [] { return ZrtMt_StopDiscussCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopDiscuss_Cmd, {}, 0},
      {"custom composition", [&] { return ZrtMt_StartCustomVMPCmd(custom.get(), 1); }, 0,
       ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {}, 1, Exactly({{"mt.TMtVmpParam", customText}})},
      {"stop custom composition", [] { return ZrtMt_StopCustomVMPCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd, {}, 0},
      {"custom parameters", [&] { return ZrtMt_SetCustomVMPParamCmd(custom.get(), 1); }, 0,
       ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, {}, 1, Exactly({{"mt.TMtVmpParam", customText}})},
      {"conference composition", [&] { return ZrtMt_StartConfVMPCmd(vmp.get(), 1); }, 0, ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {},
       1, Exactly({{"mt.TMtVmpParam", confText}})},
      {"stop conference composition", [] { return ZrtMt_StopConfVMPCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopVMP_Cmd, {}, 0},
      {"conference parameters", [&] { return ZrtMt_SetConfVMPParamCmd(vmp.get(), 1); }, 0,
       ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {}, 1, Exactly({{"mt.TMtVmpParam", confText}})},
      {"ask the composition", [] { return ZrtMt_GetConfVMPParamCmd(1); }, 0, ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd, {}, 0},
      {"mute a terminal", [&] { return ZrtMt_SetTerMuteCmd(&ter, 1, 0, 1); }, 0, ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, {}, 3,
       Exactly({{"mt.TMtId", id}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}})},
      {"silence a terminal (7 is true)", [&] { return ZrtMt_SetTerQuiteCmd(&ter, 7, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, {}, 2, Exactly({{"mt.TMtId", id}, {"mt.TBOOL32", "value: true"}})},
      {"cancel a mute", [&] { return ZrtMt_CancelTerMuteCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, {}, 1,
       Exactly({{"mt.TMtId", id}})},
      {"single picture", [] { return ZrtMt_SwitchBroadCastStyleCmd(1, 1); }, 0, ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd,
       {}, 1, Exactly({{"mt.TBOOL32", "value: true"}})},
      {"select vmp", [] { return ZrtMt_SelectVmpCmd(1, 1); }, 0, ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: true"}})},
      {"custom mix of three", [&] { return ZrtMt_StartCustomMixCmd(three.data(), 3, 1); }, 0,
       ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, {}, 1, Exactly({{"mt.TRpMtId", list}})},
      {"stop custom mix", [] { return ZrtMt_StopCustomMixCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopCustomMix_Cmd, {}, 0},
      {"add mix members", [&] { return ZrtMt_AddMixMemberCmd(three.data(), 3, 1); }, 0, ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd,
       {}, 1, Exactly({{"mt.TRpMtId", list}})},
      {"remove mix members", [&] { return ZrtMt_RemoveMixMemberCmd(three.data(), 3, 1); }, 0,
       ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd, {}, 1, Exactly({{"mt.TRpMtId", list}})},
      {"mix members", [] { return ZrtMt_GetMixMemberListReq(1); }, 0, ev::Ev_MT_BLL_Conf_MixParam_Req, {}, 0},
      {"closed main video", [] { return ZrtMt_GetCloseMainVidReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req, {}, 0},
      {"viewed terminal", [] { return ZrtMt_GetViewMtParamReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Req, {}, 0},
      {"peer aliases", [] { return ZrtMt_GetPeerVidAliasReq(1); }, 0, ev::Ev_MT_BLL_Conf_PeerVideoAlias_Req, {}, 0},
      {"peer sources", [] { return ZrtMt_GetPeerVidSrcReq(1); }, 0, ev::Ev_MT_BLL_Conf_PeerVideoSrc_Req, {}, 0},
      {"a terminal's aliases", [&] { return ZrtMt_GetTerVidAlias(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd,
       {}, 1, Exactly({{"mt.TMtId", id}})},
      {"custom parameters request", [] { return ZrtMt_GetCustomVmpParamReq(1); }, 0, ev::Ev_MT_BLL_Conf_CustomVmpParam_Req, {},
       0},
      {"second-stream sender", [] { return ZrtMt_GetDualStreamSenderReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetDualStreamSender_Req,
       {}, 0},
      {"a terminal's camera", [&] { return ZrtMt_GetTerCameroPos(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd,
       {}, 1, Exactly({{"mt.TMtId", id}})},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfMixTest, AMixListGoesOutWithItsEightBitCount) {
  const std::vector<TMtId_Api> members = Members(300);
  const struct {
    const char* what;
    const TMtId_Api* list;
    uint8_t count;
    int sent;
  } cases[] = {
      {"three", members.data(), 3, 3},
      {"255, the most a count holds", members.data(), 255, 255},
      {"256 is a count of 0", members.data(), static_cast<uint8_t>(256), 0},
      {"no list", nullptr, 3, 0},
  };
  using Call = uint32_t (*)(const TMtId_Api*, uint8_t, uint32_t);
  const struct {
    Call call;
    const char* name;
  } requests[] = {{&ZrtMt_StartCustomMixCmd, ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd},
                  {&ZrtMt_AddMixMemberCmd, ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd},
                  {&ZrtMt_RemoveMixMemberCmd, ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd}};
  for (const auto& r : requests) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.what);
      ClearPosted();
      EXPECT_EQ(r.call(c.list, c.count, 1), 0u);
      const auto posted = Posted();
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted.front()->msg.GetMsgId(), std::string(r.name));
      const auto* ids = dynamic_cast<const mt::TRpMtId*>(posted.front()->msg.GetBody(0));
      ASSERT_NE(ids, nullptr);
      ASSERT_EQ(ids->mt_id_size(), c.sent);
      for (int i = 0; i < c.sent; ++i) {
        EXPECT_EQ(ids->mt_id(i).mcu_id(), 2u);
        EXPECT_EQ(ids->mt_id(i).ter_id(), 40u + uint32_t(i));
      }
    }
  }
  ClearPosted();
  // The conversion itself takes the low 8 bits of a wider count.
  const struct {
    uint32_t count;
    int entries;
  } widths[] = {{256, 0}, {259, 3}, {511, 255}};
  for (const auto& w : widths) {
    mt::TRpMtId rec;
    MtIdArrayToRpMtId(members.data(), w.count, &rec);
    EXPECT_EQ(rec.mt_id_size(), w.entries) << w.count;
  }
}

TEST_F(VcConfMixTest, StoppingTheSelectionClearsTheFlagAtOnceAndAStartLeavesItToTheAnswer) {
  const struct {
    BOOL32 before;
    BOOL32 start;
    BOOL32 after;
  } cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.start));
    {
      std::lock_guard<std::mutex> lock(Conf().ObjectLock());
      Conf().m_bSelVmp = c.before;
    }
    EXPECT_EQ(ZrtMt_SelectVmpCmd(c.start, 1), 0u);
    BOOL32 flag = 99;
    ASSERT_EQ(ZrtMt_IsSelVmp(&flag, 1), 0u);
    EXPECT_EQ(flag, c.after);
  }
  ClearPosted();
}

TEST_F(VcConfMixTest, TheCustomCompositionSentIsCachedAtOnceWithACountTheRecordHolds) {
  const auto custom = Custom(2);
  EXPECT_EQ(ZrtMt_SetCustomVMPParamCmd(custom.get(), 1), 0u);
  auto cached = std::make_unique<TMtCustomVmpParam_Api>();
  ASSERT_EQ(ZrtMt_GetCustomVmpParam(cached.get(), 1), 0u);
  EXPECT_EQ(std::memcmp(cached.get(), custom.get(), sizeof *cached), 0);
  ClearPosted();
  // 40 members claimed: 25 go out and the cache counts 25.
  const auto many = Custom(40);
  EXPECT_EQ(ZrtMt_SetCustomVMPParamCmd(many.get(), 1), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* vmp = dynamic_cast<const mt::TMtVmpParam*>(posted.front()->msg.GetBody(0));
  ASSERT_NE(vmp, nullptr);
  EXPECT_EQ(vmp->mt_item_size(), 25);
  ClearPosted();
  ASSERT_EQ(ZrtMt_GetCustomVmpParam(cached.get(), 1), 0u);
  EXPECT_EQ(cached->dwMtItemNum, 25u);
}

TEST_F(VcConfMixTest, ARefusedRecordPostsNothingAnswersOneAndCachesNothing) {
  const auto kept = Custom(1);
  {
    std::lock_guard<std::mutex> lock(Conf().ObjectLock());
    Conf().m_tCustomVmpParam = *kept;
  }
  const auto badMode = Custom(1, 4);
  const auto badStyle = Custom(1);
  badStyle->emVmpStyle = 9999;
  const auto badItem = Custom(1);
  badItem->atMtItem[0].emMtType = 99;
  const auto badConf = Conference(3);
  const CmdRow rows[] = {
      {"no custom composition", [] { return ZrtMt_StartCustomVMPCmd(nullptr, 1); }, 1, ""},
      {"custom composition of mode 4", [&] { return ZrtMt_StartCustomVMPCmd(badMode.get(), 1); }, 1, ""},
      {"no custom parameters", [] { return ZrtMt_SetCustomVMPParamCmd(nullptr, 1); }, 1, ""},
      {"custom parameters of mode 4", [&] { return ZrtMt_SetCustomVMPParamCmd(badMode.get(), 1); }, 1, ""},
      {"custom parameters of style 9999", [&] { return ZrtMt_SetCustomVMPParamCmd(badStyle.get(), 1); }, 1, ""},
      {"custom parameters of member type 99", [&] { return ZrtMt_SetCustomVMPParamCmd(badItem.get(), 1); }, 1, ""},
      {"no conference composition", [] { return ZrtMt_StartConfVMPCmd(nullptr, 1); }, 1, ""},
      {"conference composition of mode 3", [&] { return ZrtMt_StartConfVMPCmd(badConf.get(), 1); }, 1, ""},
      {"no conference parameters", [] { return ZrtMt_SetConfVMPParamCmd(nullptr, 1); }, 1, ""},
      {"conference parameters of mode 3", [&] { return ZrtMt_SetConfVMPParamCmd(badConf.get(), 1); }, 1, ""},
      {"mute: nobody", [] { return ZrtMt_SetTerMuteCmd(nullptr, 1, 1, 1); }, 1, ""},
      {"silence: nobody", [] { return ZrtMt_SetTerQuiteCmd(nullptr, 1, 1); }, 1, ""},
      {"cancel mute: nobody", [] { return ZrtMt_CancelTerMuteCmd(nullptr, 1); }, 1, ""},
      {"aliases: nobody", [] { return ZrtMt_GetTerVidAlias(nullptr, 1); }, 1, ""},
      {"camera: nobody", [] { return ZrtMt_GetTerCameroPos(nullptr, 1); }, 1, ""},
  };
  RunCmdRows(rows);
  std::lock_guard<std::mutex> lock(Conf().ObjectLock());
  EXPECT_EQ(std::memcmp(&Conf().m_tCustomVmpParam, kept.get(), sizeof *kept), 0);
}

TEST_F(VcConfMixTest, TheRequestsWriteTheirInformationLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/vc_conf_mix_lines.log", {{"MDL_MTAPI_VC", "mtapi"}});
  const TMtId_Api ter{3, 17};
  const std::vector<TMtId_Api> three = Members(3);
  EXPECT_EQ(ZrtMt_SetTerMuteCmd(&ter, 1, 0, 1), 0u);
  EXPECT_EQ(ZrtMt_SetTerQuiteCmd(&ter, 1, 1), 0u);
  EXPECT_EQ(ZrtMt_CancelTerMuteCmd(&ter, 1), 0u);
  EXPECT_EQ(ZrtMt_SwitchBroadCastStyleCmd(0, 1), 0u);
  EXPECT_EQ(ZrtMt_SelectVmpCmd(1, 1), 0u);
  EXPECT_EQ(ZrtMt_StartCustomMixCmd(three.data(), 3, 1), 0u);
  EXPECT_EQ(ZrtMt_StopCustomMixCmd(1), 0u);
  EXPECT_EQ(ZrtMt_RemoveMixMemberCmd(three.data(), static_cast<uint8_t>(258), 1), 0u);
  EXPECT_EQ(ZrtMt_GetMixMemberListReq(1), 0u);
  const auto custom = Custom(1);
  EXPECT_EQ(ZrtMt_StartCustomVMPCmd(custom.get(), 1), 0u);
  EXPECT_EQ(ZrtMt_AddMixMemberCmd(three.data(), 3, 1), 0u);
  EXPECT_EQ(ZrtMt_SetCustomVMPParamCmd(custom.get(), 1), 0u);
  const auto vmp = Conference();
  EXPECT_EQ(ZrtMt_StartConfVMPCmd(vmp.get(), 1), 0u);
  EXPECT_EQ(ZrtMt_SetConfVMPParamCmd(vmp.get(), 1), 0u);
  EXPECT_EQ(ZrtMt_GetTerVidAlias(&ter, 1), 0u);
  EXPECT_EQ(ZrtMt_GetTerCameroPos(&ter, 1), 0u);
  ClearPosted();
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[CMtConf::SetTerMuteCmd] terid=17, mcuid=3, bMute =1, bForbid =0",
           "[CMtConf::SetTerQuiteCmd] terid=17, mcuid=3, bQuite=1",
           "[CMtConf::CancelTerMuteCmd] terid=17, mcuid=3",
           "[CMtConf::SwitchBroadCastStyleCmd] bSingle=0",
           "[CMtConf::SelectVmpCmd] bStart=1",
           "[CMtConf::StartCustomMixCmd] byCount=3",
           "[CMtConf::StopCustomMixCmd] ",
           "[CMtConf::RemoveMixMemberCmd] byCount=2",
           "[CMtConf::GetMixMemberListReq] ........",
           "[CMtConf::StartCustomVMPCmd] ...",
           "[CMtConf::AddMixMemberCmd] byCount=3",
           "[CMtConf::SetCustomVMPParamCmd] ...",
           "[CMtConf::StartConfVMPCmd] ...",
           "[CMtConf::SetConfVMPParamCmd] ...",
           "[CMtConf::GetTerVidAlias] ...",
           "[CMtConf::GetTerCameroPos] ...",
       }) {
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  }
  EXPECT_NE(text.find("[CMtConf::StartCustomVMPCmd] VmpParam=vmp_mode: emMt_VMP_MODE_CTRL"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// After the conference confirmed a selection (its answer sets the flag), a
// further start leaves the flag as it is and a stop clears it at once,
// before any answer.
TEST_F(VcConfMixTest, AfterAConfirmedSelectionAStopClearsTheFlagAtOnce) {
  Deliver(ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf, {{"mt.TBOOL32", "value: true"}});
  ASSERT_EQ(EventsOf(2111).size(), 1u);
  ClearEvents();
  const struct {
    BOOL32 start;
    BOOL32 after;
  } steps[] = {{1, 1}, {0, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.start);
    EXPECT_EQ(ZrtMt_SelectVmpCmd(s.start, 1), 0u);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {}, 1));
    BOOL32 flag = 99;
    ASSERT_EQ(ZrtMt_IsSelVmp(&flag, 1), 0u);
    EXPECT_EQ(flag, s.after);
  }
  EXPECT_TRUE(Events().empty()) << "a command raises no event";
}

// A post that fails (no usable destination) is answered as it is; the
// cache change made before it stays: the custom composition is cached, the
// select-VMP flag cleared.
TEST_F(VcConfMixTest, AFailedPostIsAnsweredAsItIsAndTheCacheChangeBeforeItStays) {
  {
    std::lock_guard<std::mutex> lock(Conf().ObjectLock());
    Conf().m_bSelVmp = 1;
  }
  const auto custom = Custom(2);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_conf_mix_failed_post.log");
  ASSERT_TRUE(errors.started());
  PostNowhere();
  EXPECT_EQ(ZrtMt_SetCustomVMPParamCmd(custom.get(), 1), 1u);
  EXPECT_EQ(ZrtMt_SelectVmpCmd(0, 1), 1u);
  PostToThePeerAgain();
  ExpectNothingPosted();
  auto cached = std::make_unique<TMtCustomVmpParam_Api>();
  ASSERT_EQ(ZrtMt_GetCustomVmpParam(cached.get(), 1), 0u);
  EXPECT_EQ(std::memcmp(cached.get(), custom.get(), sizeof *cached), 0);
  BOOL32 flag = 99;
  ASSERT_EQ(ZrtMt_IsSelVmp(&flag, 1), 0u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(RefusedPosts(errors.Text()), 2u) << errors.Text();
}

// The custom composition goes out with its mode rule (a controlled one
// carries the struct's style, an automatic one the dynamic style) and its
// publish flag, by both commands.
TEST_F(VcConfMixTest, TheCustomCompositionCarriesItsModeRuleAndThePublishFlag) {
  const struct {
    const char* what;
    int32_t mode;
    BOOL32 publish;
    const char* head;  // the record's fields before the item
    const char* tail;  // and after it
  } cases[] = {
      {"controlled, published", 1, 1, "vmp_mode: emMt_VMP_MODE_CTRL vmp_style: emMt_VMP_STYLE_2_1X2 ",
       " is_force: true bVmpPublish: true"},
      {"automatic: the dynamic style", 2, 0, "vmp_mode: emMt_VMP_MODE_AUTO vmp_style: emMt_VMP_STYLE_DYNAMIC ",
       " is_force: true bVmpPublish: false"},
      {"normal: no style", 5, 7, "vmp_mode: emMt_VMP_MODE_NORMAL ", " is_force: true bVmpPublish: true"},
  };
  using Call = uint32_t (*)(const TMtCustomVmpParam_Api*, uint32_t);
  const struct {
    Call call;
    const char* name;
  } commands[] = {{&ZrtMt_StartCustomVMPCmd, ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd},
                  {&ZrtMt_SetCustomVMPParamCmd, ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd}};
  for (const auto& cmd : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(cmd.name) + ": " + c.what);
      const auto custom = Custom(1, c.mode);
      custom->bVmpPublish = c.publish;
      EXPECT_EQ(cmd.call(custom.get(), 1), 0u);
      const auto posted = Posted();
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted.front()->msg.GetMsgId(), std::string(cmd.name));
      vctest::ExpectBodies(posted.front()->msg, {{"mt.TMtVmpParam", std::string(c.head) + kItem + c.tail}});
      ClearPosted();
    }
  }
}

}  // namespace vc_conf_mix_test
