// The entry functions of the video-on-demand object as a table: every one
// is linked and listed in the package's entry table; for a session without
// a set (2) and before the package's start every one answers 1, posts
// nothing and leaves the caller's out memory alone; the two cache readers
// of session 1 answer 0 and copy the cache, and refuse missing out memory.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_events.h"
#include "mtmsg/msgnames.h"
#include "obj_fixture.h"
#include "vc_entry_table.h"
#include "vc_fixture.h"

namespace vc_vod_entry_test {

// Out memory of the cache readers, filled with 0xAB by the tests.
struct Outs {
  TVodPlayInfo_Api play;
  TMultiVodPlayInfo_Api run;
};
Outs* g_outs = nullptr;

const TVrsLoginInfo_Api kLogin{};
const TVrsGetPrgsReq_Api kPrgs{};
const TVrsSearchFilesReq_Api kSearch{};
const TVrsGetReserveRoomListReq_Api kRooms{};

std::vector<vctest::EntryRow> VodEntries() {
  return {
      MT_ENTRY(ZrtMt_VrsLoginCmd, &kLogin, s),
      MT_ENTRY(ZrtMt_VrsGetFolderInfoCmd, 1, s),
      MT_ENTRY(ZrtMt_VrsGetPrgsInfoCmd, &kPrgs, s),
      MT_ENTRY(ZrtMt_VrsSearchFilesInfoCmd, kSearch, s),
      MT_ENTRY(ZrtMt_VrsGetRoomListInfoCmd, s),
      MT_ENTRY(ZrtMt_VrsGetReserveRoomListInfoCmd, s),
      MT_ENTRY(ZrtMt_VrsNewGetResRoomInfoCmd, kRooms, s),
      MT_ENTRY(ZrtMt_StartPlayVodCmd, "rtsp://v", s),
      MT_ENTRY(ZrtMt_NewStartPlayVodCmd, "rtsp://v", 1, s),
      MT_ENTRY(ZrtMt_GetRunVodInfoReq, s),
      MT_ENTRY(ZrtMt_GetVodInfoReq, 1, s),
      MT_ENTRY(ZrtMt_StopPlayVodCmd, 1, s),
      MT_ENTRY(ZrtMt_NewStopPlayVodCmd, 1, 1, s),
      MT_ENTRY(ZrtMt_PausePlayVodCmd, 1, s),
      MT_ENTRY(ZrtMt_ResumePlayVodCmd, 1, s),
      MT_ENTRY(ZrtMt_ChangeVodSpeedCmd, 1, 2, s),
      MT_ENTRY(ZrtMt_ChangeVodProcessCmd, 1, 60, s),
      MT_ENTRY(ZrtMt_StartPlayVodStreamCmd, 1, 1, s),
      MT_ENTRY(ZrtMt_GetVodStreamInfoReq, 1, 1, s),
      MT_ENTRY(ZrtMt_StopPlayVodStreamCmd, 1, 1, s),
      MT_ENTRY(ZrtMt_GetVodPlayInfo, &g_outs->play, s),
      MT_ENTRY(ZrtMt_GetRunVodInfo, &g_outs->run, s),
  };
}

using OutsHolder = vctest::HeldMemory<Outs>;

TEST(VcVodEntryTable, EveryEntryIsLinkedOnceAndListedInThePackagesTable) {
  vctest::ExpectLinkedOnceAndListed(VodEntries(), 22u);
}

class VcVodEntryTest : public vctest::VcEntryTableTest {};

TEST_F(VcVodEntryTest, ASessionWithoutASetAnswersOnePostsNothingAndLeavesOutMemoryAlone) {
  OutsHolder holder(g_outs);
  ExpectEveryEntryRefused(VodEntries(), 2, holder);
}

TEST_F(VcVodEntryTest, SessionOnesRequestsPostAndItsReadersCopyTheCache) {
  OutsHolder holder(g_outs);
  for (const vctest::EntryRow& r : VodEntries()) EXPECT_EQ(r.call(1), 0u) << r.name;
  EXPECT_EQ(Posted().size(), 20u);
  EXPECT_TRUE(objtest::AllZero(holder.get().play));
  EXPECT_TRUE(objtest::AllZero(holder.get().run));
  // No out memory: 1, nothing read.
  EXPECT_EQ(ZrtMt_GetVodPlayInfo(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_GetRunVodInfo(nullptr, 1), 1u);
  EXPECT_TRUE(Events().empty());
}

// An observer that reads the cache through the readers' entry functions
// while the handler's event is being posted: the handler gave the object's
// lock back before posting, and the readers already answer the new value.
struct ObserverRead {
  uint32_t playId = 99;
  uint8_t running = 99;
  uint32_t afterEnd = 99;
};
ObserverRead g_read;

uint32_t ReadingObserver(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                         uint16_t sessionId) {
  auto play = std::make_unique<TVodPlayInfo_Api>();
  auto run = std::make_unique<TMultiVodPlayInfo_Api>();
  if (eventId == 2144 && ZrtMt_GetVodPlayInfo(play.get(), sessionId) == 0) g_read.playId = play->dwVodId;
  if (eventId == 2145 && ZrtMt_GetRunVodInfo(run.get(), sessionId) == 0) g_read.running = run->byVodInfoNum;
  // 2147 is posted before the cache is zeroed.
  if (eventId == 2147 && ZrtMt_GetVodPlayInfo(play.get(), sessionId) == 0) g_read.afterEnd = play->dwVodId;
  return mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, sessionId);
}

TEST_F(VcVodEntryTest, AnObserverReadsTheCacheWhileItsEventIsPosted) {
  g_read = {};
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&ReadingObserver), 0u);
  Deliver(ev::Ev_MT_BLL_VODStatus_Ntf, {{"mt.TVodPlayInfo", "vod_id: 6"}});
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp, {{"mt.TMultiVodPlayInfo", "vod_info { vod_id: 6 } vod_info { vod_id: 7 }"}});
  Deliver(ev::Ev_MT_BLL_VODOver_Ntf, {{"mt.TU32", "value: 6"}, {"mt.TU32", "value: 0"}});
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
  EXPECT_EQ(g_read.playId, 6u);
  EXPECT_EQ(g_read.running, 2);
  EXPECT_EQ(g_read.afterEnd, 6u);
  for (uint32_t id : {2144u, 2145u, 2147u}) EXPECT_EQ(EventsOf(id).size(), 1u) << id;
}

// A reader on another thread sees whole entries only: the address and the
// id of one status, never parts of two.
TEST_F(VcVodEntryTest, AReaderOnAnotherThreadSeesWholeEntries) {
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    auto play = std::make_unique<TVodPlayInfo_Api>();
    do {  // at least once, however late the thread runs
      if (ZrtMt_GetVodPlayInfo(play.get(), 1) != 0) continue;
      ++reads;
      const std::string want = play->dwVodId ? "rtsp://p/" + std::to_string(play->dwVodId) : "";
      if (std::string(play->achPlayUrl) != want) ++torn;
    } while (!stop.load());
  });
  for (int i = 1; i <= 60; ++i) {
    const std::string id = std::to_string(i);
    Deliver(ev::Ev_MT_BLL_VODStatus_Ntf, {{"mt.TVodPlayInfo", "play_url: \"rtsp://p/" + id + "\" vod_id: " + id}});
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(EventsOf(2144).size(), 60u);
}

class VcVodBeforeStartTest : public vctest::VcBeforeStartEntryTableTest {};

TEST_F(VcVodBeforeStartTest, BeforeThePackagesStartEveryEntryAnswersOneAndPostsNothing) {
  ASSERT_EQ(ZrtMt_VCIsInited(), 0u);
  OutsHolder holder(g_outs);
  ExpectEveryEntryRefused(VodEntries(), 1, holder);
}

}  // namespace vc_vod_entry_test
