// The store under load from two threads: pencil segments arriving one after
// the other (as on the adapter's serial queue) while the main thread takes
// snapshots and walks them, during a replay and live.
#include <atomic>
#include <cstring>
#include <thread>

#include "datameeting_fixture.h"

namespace dmtest {

class DmStoreThreadsTest : public DataMeetingTest {};

TEST_F(DmStoreThreadsTest, TenThousandSegmentsWhileTheMainThreadWalksTheSnapshots) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  std::atomic<bool> done{false};
  constexpr uint32_t kSegments = 10000;
  // The feeder posts each report as the serial queue's block would, on its own thread, one at a time.
  std::thread feeder([&] {
    const std::string strokes[] = {"S0", "S1", "S2", "S3"};
    for (uint32_t i = 0; i < kSegments; ++i) {
      const bool replayed = i < kSegments / 2;
      const Header h{(i % 5 == 4) ? "B" : "A", 0, i + 1, false, replayed};
      std::unique_ptr<TDCSWbPencilOperInfo_Api> p =
          PencilInfo(h.tabId, strokes[i % 4], Points(3, static_cast<int32_t>(i), 1), (i % 97) == 96);
      PostDirect(8068, {{"TDCSOperContent_Api", Bytes(Content(h, 3))}, {"TDCSWbPencilOperInfo_Api", Bytes(*p)}});
      if (i == kSegments / 2) {
        TDcsCacheElementParseResult_Api end;
        std::memset(&end, 0, sizeof end);
        Put(end.achTabid, "B");
        end.bSuccess = 1;
        PostDirect(8124, {{"TDcsCacheElementParseResult_Api", Bytes(end)}});
      }
    }
    done = true;
  });
  size_t walks = 0;
  size_t seenPoints = 0;
  while (!done.load()) {
    for (const orb::OperationPtr& op : model->currentPageOperationArray()) {
      if (const auto* c = orb::OperationAs<orb::CurveOperateData>(op)) {
        for (const orb::BoardPoint& p : c->pointsArray) seenPoints += p.y >= 0 ? 1 : 0;
      }
    }
    if (std::optional<orb::OperationList> b = model->getCurrentPageOperationArrayByTabId("B")) {
      for (const orb::OperationPtr& op : *b) seenPoints += op->operateType == orb::kWbPencil ? 1 : 0;
    }
    for (const orb::BoardPtr& board : model->boardsArray()) seenPoints += board->maxUndoCount >= 0 ? 1 : 0;
    (void)log->Drawn();
    ++walks;
  }
  feeder.join();
  EXPECT_GT(walks, 0u);
  EXPECT_GT(seenPoints, 0u);
  // Every segment of board A is in its strokes (each stroke at most 30,000 points).
  size_t total = 0;
  for (const orb::OperationPtr& op : model->currentPageOperationArray()) {
    const auto* c = orb::OperationAs<orb::CurveOperateData>(op);
    ASSERT_NE(c, nullptr);
    EXPECT_LE(c->pointsArray.size(), 30000u);
    total += c->pointsArray.size();
  }
  EXPECT_EQ(total, 3u * (kSegments - kSegments / 5));
  // The records handed to the view while it walked are the ones filed: nothing changed under it.
  for (const orb::OperationPtr& op : log->Drawn()) {
    const auto* c = orb::OperationAs<orb::CurveOperateData>(op);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pointsArray.size(), 3u);
  }
}

}  // namespace dmtest
