// A call on the road of a meeting, through the conference object's entry
// functions only: the make-call command, the service's notifications as the
// gateway delivers them (link state, label, online terminals, RTC streams,
// an applicant), the getters reading what they left, the hang-up, and after
// the idle link state every cleared getter answering zero.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "vc_fixture.h"

namespace vc_conf_road_test {

class VcConfRoadTest : public vctest::VcApiTest {};

std::string Id(uint32_t mcu, uint32_t ter) { return "mcu_id: " + std::to_string(mcu) + " ter_id: " + std::to_string(ter); }

BOOL32 Flag(uint32_t (*get)(BOOL32*, uint32_t)) {
  BOOL32 v = -1;
  EXPECT_EQ(get(&v, 1), 0u);
  return v;
}

uint32_t Count(uint32_t (*get)(uint32_t*, uint32_t)) {
  uint32_t v = 0xFFFFFFFFu;
  EXPECT_EQ(get(&v, 1), 0u);
  return v;
}

TEST_F(VcConfRoadTest, ACallFillsTheCacheAndItsEndEmptiesIt) {
  ASSERT_EQ(ZrtMt_MakeCallCmd("0512119990001", 2048, 5, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                           {{"mt.TMtCallParam", R"(conf_protocol: emrtc call_rate: 2048 call_addr_type: emAddrE164)"}}, 1));

  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{"mt.TMtCallLinkSate", "call_state: emCallOuting conf_protocol: emrtc"}});
  EXPECT_EQ(EventsOf(2030).size(), 1u);
  EXPECT_EQ(Flag(ZrtMt_IsCalling), 1);
  EXPECT_EQ(Flag(ZrtMt_IsInConf), 0);

  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{"mt.TMtCallLinkSate", "call_state: emCallMCC conf_protocol: emrtc"}});
  EXPECT_EQ(EventsOf(2033).size(), 1u);
  EXPECT_EQ(Flag(ZrtMt_IsInConf), 1);
  EXPECT_EQ(Flag(ZrtMt_IsMccConf), 1);
  EXPECT_EQ(Flag(ZrtMt_IsP2PCall), 0);
  EXPECT_EQ(Flag(ZrtMt_IsCalling), 0);

  // This terminal's label, as the chairman's too.
  Deliver(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {{"mt.TMtId", Id(1, 3)}, {"mt.TBOOL32", "value: true"}});
  TMtId_Api id{0, 0};
  ASSERT_EQ(ZrtMt_GetSelfLabel(&id, 1), 0u);
  EXPECT_EQ(id.dwTerId, 3u);
  ASSERT_EQ(ZrtMt_GetChairman(&id, 1), 0u);
  EXPECT_EQ(id.dwTerId, 3u);

  std::string list;
  for (uint32_t i = 1; i <= 3; ++i) list += "mt_info { label { " + Id(1, i) + " } alias: \"t" + std::to_string(i) + "\" } ";
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", list}});
  EXPECT_EQ(Count(ZrtMt_GetConfMtMemberNum), 3u);
  TMTEntityInfo_Api members[2];
  uint32_t n = 2;
  ASSERT_EQ(ZrtMt_GetConfMtMember(1, members, &n, 1), 0u);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(members[0].dwTerId, 2u);
  EXPECT_EQ(members[1].dwTerId, 3u);

  Deliver(ev::Ev_MT_BLL_RtcStream_Ntf,
          {{"mt.TRtcStreamList", "stream { streamid: \"v-2\" mtid { " + Id(1, 2) + " } } stream { streamid: \"a-2\" mtid { " +
                                     Id(1, 2) + " } is_audio: true }"}});
  TRtcStreamInfo_Api streams[4];
  uint16_t sn = 4;
  EXPECT_EQ(ZrtMt_GetRtcStreamList(streams, &sn, 1), 0u);
  ASSERT_EQ(sn, 2u);
  EXPECT_STREQ(streams[0].achStreamid, "a-2");
  EXPECT_EQ(streams[0].bIsAudio, 1);
  EXPECT_STREQ(streams[1].achStreamid, "v-2");

  Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", Id(1, 2)}});
  EXPECT_EQ(Count(ZrtMt_GetApplySpeakerNum), 1u);

  ASSERT_EQ(ZrtMt_HangupConfCmd(1, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}, 1));
  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
          {{"mt.TMtCallLinkSate", "call_state: emCallIdle call_dis_reason: emDisconnect_Normal"}});
  ASSERT_EQ(EventsOf(2028).size(), 1u);

  // The end of the call emptied the cache: every cleared getter answers zero.
  EXPECT_EQ(Flag(ZrtMt_IsInConf), 0);
  EXPECT_EQ(Flag(ZrtMt_IsMccConf), 0);
  EXPECT_EQ(Flag(ZrtMt_IsCalling), 0);
  EXPECT_EQ(Count(ZrtMt_GetConfMtMemberNum), 0u);
  EXPECT_EQ(Count(ZrtMt_GetConfMtMemberStatusNum), 0u);
  EXPECT_EQ(Count(ZrtMt_GetApplySpeakerNum), 0u);
  uint16_t rtc = 9;
  ASSERT_EQ(ZrtMt_GetRtcStreamNum(&rtc, 1), 0u);
  EXPECT_EQ(rtc, 0u);
  ASSERT_EQ(ZrtMt_GetSelfLabel(&id, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(id));
  ASSERT_EQ(ZrtMt_GetChairman(&id, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(id));
  auto info = std::make_unique<TMtConfInfo_Api>();
  std::memset(static_cast<void*>(info.get()), 0xAB, sizeof *info);
  ASSERT_EQ(ZrtMt_GetConfInfo(info.get(), 1), 0u);
  EXPECT_TRUE(objtest::AllZero(*info));
  TMtCallLinkSate_Api link;
  std::memset(&link, 0xAB, sizeof link);
  ASSERT_EQ(ZrtMt_GetConfLinkState(&link, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(link));
  TViewTerParam_Api view;
  std::memset(&view, 0xAB, sizeof view);
  ASSERT_EQ(ZrtMt_GetViewMtParam(&view, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(view));
  n = 2;
  EXPECT_EQ(ZrtMt_GetConfMtMember(0, members, &n, 1), 0u);
  EXPECT_EQ(n, 0u);
  // What the end of a call keeps.
  EXPECT_EQ(Flag(ZrtMt_GetRecallDial), 1);
}

}  // namespace vc_conf_road_test

namespace vc_conf_road_test {

// The terminal list of n terminals {1, first..first+n-1}.
std::string Terminals(uint32_t first, uint32_t n) {
  std::string s;
  for (uint32_t i = first; i < first + n; ++i) s += "mt_info { label { " + Id(1, i) + " } } ";
  return s;
}

TEST_F(VcConfRoadTest, ADesktopThreadReadsWholeListsWhileTheTaskReplacesThem) {
  // The task replaces the online list with {1..3} or {11..15} while a
  // desktop thread pages it: each copy is one list or the other, whole.
  std::atomic<bool> done{false};
  std::atomic<uint32_t> reads{0};
  std::atomic<uint32_t> torn{0};
  std::thread reader([&] {
    TMTEntityInfo_Api buf[8];
    while (!done.load()) {
      uint32_t n = 8;
      if (ZrtMt_GetConfMtMember(0, buf, &n, 1) != 0) continue;
      reads.fetch_add(1);
      if (n == 0) continue;  // before the first list
      const uint32_t first = buf[0].dwTerId;
      const bool whole = (first == 1 && n == 3) || (first == 11 && n == 5);
      for (uint32_t i = 0; whole && i < n; ++i) {
        if (buf[i].dwTerId != first + i) torn.fetch_add(1);
      }
      if (!whole) torn.fetch_add(1);
    }
  });
  for (int round = 0; round < 40; ++round) {
    Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", round % 2 ? Terminals(11, 5) : Terminals(1, 3)}});
  }
  // At least one read after the last list, bounded by the reader's own pace.
  const uint32_t before = reads.load();
  while (reads.load() < before + 2) std::this_thread::yield();
  done.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_EQ(Count(ZrtMt_GetConfMtMemberNum), 5u);
}

}  // namespace vc_conf_road_test
