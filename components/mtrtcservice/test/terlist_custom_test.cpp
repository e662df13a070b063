// The server's custom messages turned into answers to the terminal service:
// the transparent channel (conference mute and watermark answers, the
// conference status, the status list of terminals, the main conference's
// compressed range lists) and the conference-information subscription.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtutils/mtcrypto.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::RtcEnv;

// Every name this file's handling may post.
const char* const kTerCustomPosts[] = {
    ev::Ev_Mtpa_ModifyConf_Rsp,        ev::Ev_MT_ConfStatus_Rsp,          ev::Ev_Mtpa_GetMtListStatus_Rsp,
    ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf,
    ev::Ev_Mtpa_GetTerminalInfo_Rsp,
};

// The body of "GetRangeTerlistRsp": Base64 of the zlib stream of the JSON.
std::string TerCustomPacked(const std::string& json) {
  uLongf size = compressBound(static_cast<uLong>(json.size()));
  std::vector<uint8_t> packed(size);
  EXPECT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(json.data()), static_cast<uLong>(json.size())),
            Z_OK);
  std::string text(4 * ((size + 2) / 3) + 4, '\0');
  text.resize(mtBase64Encode(packed.data(), static_cast<uint32_t>(size), text.data()));
  return text;
}

// One page of the main conference's range list: `online` terminals with
// status 1 (terminal ids from firstOnline) and `offline` ones with status 0.
std::string TerCustomRangePage(bool end, int online, int offline, int firstOnline = 1, int firstOffline = 500) {
  std::string items;
  const auto add = [&](int ter, int status) {
    if (!items.empty()) items += ",";
    items += "{\"label\":{\"mcu\":1,\"mt\":" + std::to_string(ter) + "},\"displayname\":\"t" + std::to_string(ter) +
             "\",\"e164\":\"0512" + std::to_string(ter) + "\",\"status\":" + std::to_string(status) + "}";
  };
  for (int i = 0; i < online; ++i) add(firstOnline + i, 1);
  for (int i = 0; i < offline; ++i) add(firstOffline + i, 0);
  const std::string json = std::string("{\"bEnd\":") + (end ? "true" : "false") + ",\"terminfo\":[" + items + "]}";
  return "{\"type\":\"GetRangeTerlistRsp\",\"id\":1,\"body\":\"" + TerCustomPacked(json) + "\"}";
}

std::string TerCustomStatusList(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    if (!items.empty()) items += ",";
    items += "{\"label\":{\"mcu\":1,\"mt\":" + std::to_string(i + 1) + "},\"mute\":1,\"silence\":0,\"status\":1}";
  }
  return "{\"type\":\"GetMtlistStatusRsp\",\"body\":{\"bEnd\":true,\"terminfo\":[" + items + "]}}";
}

class TerCustomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Connect();
    env_.Assign(1, 1);
    env_.Svc().Clear();
    env_.Adp().ClearCalls();
    log_ = std::make_unique<rtcsvctest::FrameLogCapture>(env_.Fx().Base() + "/tercustom.log");
  }

  // The normal road logs no error.
  void ExpectNoErrorLine() {
    const std::string text = log_->Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, " ERROR - "), 0u) << text;
  }

  // As the custom-message handler hands the texts on (the service task is
  // idle between runs), then the bus until idle.
  void Transparent(const std::string& text) {
    Conf().HandleTransparentChannelMsg(text.c_str(), static_cast<uint32_t>(text.size()));
    env_.Run();
  }
  void Subscription(const std::string& text) {
    Conf().HandleConfInfoSubscribeMsg(text.c_str(), static_cast<uint32_t>(text.size()));
    env_.Run();
  }
  void ExpectNothingPosted() {
    for (const char* name : kTerCustomPosts) env_.Svc().ExpectNone(name);
    EXPECT_TRUE(Conf().TerminalList().empty());
  }

  CMtRtcConfCtrl& Conf() { return *env_.Conf(); }

  RtcEnv env_;
  std::unique_ptr<rtcsvctest::FrameLogCapture> log_;
};

// ---- the transparent channel

TEST_F(TerCustomTest, ChangeAnswersReportTheirTypeAndResult) {
  struct Row {
    const char* text;
    uint32_t type;
    bool result;
  };
  const Row rows[] = {
      {R"({"type":"ModConfMutRsp","id":1,"body":{"result":1}})", 7, true},
      {R"({"type":"ModConfMutRsp","id":1,"body":{}})", 7, false},
      {R"({"type":"ModConfMutRsp"})", 7, false},
      {R"({"type":"ModConfMutRsp","body":{"result":2}})", 7, false},
      {R"({"type":"ModConfMutRsp","body":{"result":"1"}})", 7, false},
      {R"({"type":"ModWatermarkRsp","body":{"result":1}})", 9, true},
      {R"({"type":"ModWatermarkRsp","body":{"result":0}})", 9, false},
      {R"({"type":"PushSubscribeDate","body":{"result":1}})", 7, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Transparent(row.text);
    env_.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).WithBody(0, mtpbtest::U32(row.type)).WithBody(1, mtpbtest::Bool(row.result));
    ExpectNothingPosted();
  }
  ExpectNoErrorLine();
}

TEST_F(TerCustomTest, ChangeAnswerOfATypeOutsideTheEnumerationReportsZero) {
  Conf().SendModifyConfRspToService(10, 1);
  Conf().SendModifyConfRspToService(9, 1);
  env_.Run();
  env_.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).WithBody(0, mtpbtest::U32(0)).WithBody(1, mtpbtest::Bool(true));
  env_.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).WithBody(0, mtpbtest::U32(9)).WithBody(1, mtpbtest::Bool(true));
}

TEST_F(TerCustomTest, ConfStatusAnswerBecomesTheConferenceStatus) {
  Transparent(
      R"({"type":"ConfStatusRsp","id":1,"conf_164":"0512001","body":{"conf_mute":1,"isbanmtcancelmute":1,"watermark":0,"audience_num":25}})");
  auto posted = env_.Svc().Expect(ev::Ev_MT_ConfStatus_Rsp);
  ASSERT_TRUE(posted.Found());
  const auto* info = posted.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->is_all_init_dumb());
  EXPECT_TRUE(info->is_banmtcancelmute());
  EXPECT_FALSE(info->is_watermark());
  EXPECT_EQ(info->audience_num(), 25u);
  ExpectNothingPosted();  ExpectNoErrorLine();
}

TEST_F(TerCustomTest, StatusListIsPostedWhole) {
  Transparent(TerCustomStatusList(2));
  auto two = env_.Svc().Expect(ev::Ev_Mtpa_GetMtListStatus_Rsp);
  ASSERT_TRUE(two.Found());
  const auto* list = two.Msg().GetBody<mt::TTerStatusList>(0);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->bend());
  ASSERT_EQ(list->terstatuslist_size(), 2);
  EXPECT_EQ(list->terstatuslist(1).mtid().ter_id(), 2u);
  EXPECT_EQ(list->terstatuslist(1).dwmute(), 1u);
  EXPECT_EQ(list->terstatuslist(1).dwstatus(), 1u);

  // Past the adapter's 64 of a terminal list: every entry goes on.
  Transparent(TerCustomStatusList(100));
  auto all = env_.Svc().Expect(ev::Ev_Mtpa_GetMtListStatus_Rsp);
  ASSERT_TRUE(all.Found());
  const auto* whole = all.Msg().GetBody<mt::TTerStatusList>(0);
  ASSERT_EQ(whole->terstatuslist_size(), 100);
  EXPECT_EQ(whole->terstatuslist(99).mtid().ter_id(), 100u);
  ExpectNothingPosted();  ExpectNoErrorLine();
}

TEST_F(TerCustomTest, RangeListsOfTheMainConferenceArePostedWhenComplete) {
  // 64 online and 64 offline terminals over two pages.
  Transparent(TerCustomRangePage(false, 32, 32, 1, 500));
  env_.Svc().ExpectNone(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  Transparent(TerCustomRangePage(true, 32, 32, 33, 532));

  auto online = env_.Svc().Expect(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(online.Found());
  online.WithBodyCount(2);
  EXPECT_EQ(online.Msg().GetBody<mt::TU8>(1)->value(), 1u);
  const auto* on = online.Msg().GetBody<mt::TRpMtInfo>(0);
  ASSERT_EQ(on->mt_info_size(), 64);
  EXPECT_EQ(on->mt_info(0).label().ter_id(), 1u);
  EXPECT_EQ(on->mt_info(63).label().ter_id(), 64u);
  EXPECT_EQ(on->mt_info(63).alias(), "t64");
  EXPECT_EQ(on->mt_info(63).e164(), "051264");

  auto offline = env_.Svc().Expect(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(offline.Found());
  EXPECT_EQ(offline.Msg().GetBody<mt::TU8>(1)->value(), 2u);
  const auto* off = offline.Msg().GetBody<mt::TRpMtInfo>(0);
  ASSERT_EQ(off->mt_info_size(), 64);
  EXPECT_EQ(off->mt_info(0).label().ter_id(), 500u);

  // Not an audience meeting: the online terminals joined the terminal table.
  EXPECT_EQ(Conf().TerminalList().size(), 64u);
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);

  // The next answer starts afresh.
  Transparent(TerCustomRangePage(true, 1, 0, 200));
  auto next = env_.Svc().Expect(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(next.Found());
  EXPECT_EQ(next.Msg().GetBody<mt::TRpMtInfo>(0)->mt_info_size(), 1);
  auto none = env_.Svc().Expect(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(none.Found());
  EXPECT_EQ(none.Msg().GetBody<mt::TRpMtInfo>(0)->mt_info_size(), 0);  ExpectNoErrorLine();
}

TEST_F(TerCustomTest, RangePageAboveTheRecordIsCut) {
  Transparent(TerCustomRangePage(true, kRtcMaxTermInfoNum + 1, 0));
  auto online = env_.Svc().Expect(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(online.Found());
  EXPECT_EQ(online.Msg().GetBody<mt::TRpMtInfo>(0)->mt_info_size(), kRtcMaxTermInfoNum);
  EXPECT_EQ(Conf().TerminalList().size(), static_cast<size_t>(kRtcMaxTermInfoNum));
}

TEST_F(TerCustomTest, RangeListInAnAudienceMeetingLeavesTheTerminalTable) {
  Conf().SetMeetingType(1);  // audience meeting, conference type not SFU
  Transparent(TerCustomRangePage(true, 3, 1));
  EXPECT_TRUE(env_.Svc().Prepone(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp).Found());
  EXPECT_TRUE(env_.Svc().Prepone(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp).Found());
  EXPECT_TRUE(Conf().TerminalList().empty());
}

TEST_F(TerCustomTest, RangeListAfterTheCompleteListAnnouncesNewTerminals) {
  const std::string first = TerCustomRangePage(true, 1, 0, 7);
  Conf().HandleTransparentChannelMsg(first.c_str(), static_cast<uint32_t>(first.size()));
  env_.Run();
  env_.Svc().Clear();
  auto list = std::make_unique<TRtcTerminalList>();
  list->m_bEnd = 1;
  list->m_emStatus = emRtcMemberConnected;
  Conf().HandleTerminallist(true, true, emRtcMemberConnected, true, *list);  // the complete list
  env_.Run();
  env_.Svc().Clear();
  Transparent(TerCustomRangePage(true, 2, 0, 7));  // 1:7 known, 1:8 new
  auto joined = env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  ASSERT_TRUE(joined.Found());
  joined.WithBody(0, mtpbtest::Bool(false));
  const auto* one = joined.Msg().GetBody<mt::TRpMtInfo>(2);
  ASSERT_EQ(one->mt_info_size(), 1);
  EXPECT_EQ(one->mt_info(0).label().ter_id(), 8u);
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
}

TEST_F(TerCustomTest, TextsThatAreNotAnswersAreDropped) {
  const std::string rows[] = {
      "",
      "not json",
      "{\"type\":\"ModConfMutRsp\"",  // cut
      "[1,2,3]",
      "\"ModConfMutRsp\"",
      R"({"body":{"result":1}})",
      R"({"type":7,"body":{"result":1}})",
      R"({"type":null})",
      R"({"type":"modconfmutrsp","body":{"result":1}})",  // names compare exactly
      R"({"type":"SomethingNew","body":{"result":1}})",
      R"({"type":"ErrorSubscribe","body":{"result":1}})",
      R"({"type":"GetRangeTerlistRsp","body":{"not":"text"}})",
      R"({"type":"GetRangeTerlistRsp","body":"@@@@"})",
      R"({"type":"GetRangeTerlistRsp","body":"bm90IHpsaWI="})",  // Base64 of "not zlib"
      std::string(64 * 3, '[') + std::string(64 * 3, ']'),
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    Transparent(text);
    ExpectNothingPosted();
  }
  Conf().HandleTransparentChannelMsg(nullptr, 10);
  env_.Run();
  ExpectNothingPosted();
}

TEST_F(TerCustomTest, TextEndsAtItsFirstZero) {
  const std::string text = std::string(R"({"type":"ModWatermarkRsp","body":{"result":1}})") + '\0' + "trailing";
  Transparent(text);
  env_.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).WithBody(0, mtpbtest::U32(9)).WithBody(1, mtpbtest::Bool(true));
  // A length shorter than the text reads only that much: not JSON.
  const std::string whole = R"({"type":"ModWatermarkRsp","body":{"result":1}})";
  Conf().HandleTransparentChannelMsg(whole.c_str(), 10);
  env_.Run();
  ExpectNothingPosted();
}

// ---- the conference-information subscription

TEST_F(TerCustomTest, SubscriptionPushesReportTheParticipantsCount) {
  Subscription(
      R"({"type":"PushSubscribeDate","body":"{\"conf_164\":\"0512001\",\"online_mt_num\":5,\"online_audience_num\":120}"})");
  auto pushed = env_.Svc().Expect(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf);
  ASSERT_TRUE(pushed.Found());
  mt::TConfParticipantsCount count;
  count.set_strconfe164("0512001");
  count.set_dwspeakingcount(5);
  count.set_dwaudiencecount(120);
  pushed.WithBody(0, count).WithBody(1, mtpbtest::Bool(true));

  Subscription(R"({"type":"ModConfMutRsp","body":"{\"online_mt_num\":2}"})");
  mt::TConfParticipantsCount two;
  two.set_dwspeakingcount(2);
  env_.Svc().Expect(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf).WithBody(0, two).WithBody(1, mtpbtest::Bool(true));

  Subscription(R"({"type":"ErrorSubscribe","body":"{\"errcode\":3}"})");
  env_.Svc()
      .Expect(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf)
      .WithBody(0, mt::TConfParticipantsCount())
      .WithBody(1, mtpbtest::Bool(false));
  ExpectNothingPosted();  ExpectNoErrorLine();
}

TEST_F(TerCustomTest, SubscriptionTextsThatAreNotPushesAreDropped) {
  const std::string rows[] = {
      "",
      "{",
      R"({"body":"{}"})",
      R"({"type":"PushSubscribeDate"})",
      R"({"type":"PushSubscribeDate","body":{"online_mt_num":5}})",  // body not a text
      R"({"type":"PushSubscribeDate","body":"not json"})",
      R"({"type":"PushSubscribeDate","body":"[5]"})",
      R"({"type":"ErrorSubscribe"})",
      R"({"type":"ConfStatusRsp","body":"{}"})",
      R"({"type":"Whatever","body":"{}"})",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    Subscription(text);
    ExpectNothingPosted();
  }
  Conf().HandleConfInfoSubscribeMsg(nullptr, 3);
  env_.Run();
  ExpectNothingPosted();
}

}  // namespace
