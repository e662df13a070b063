// wbpeer's containers over the real model: a page's full drawing and its
// live records, in the orders the peer's thread can get them, draw the page
// as a fresh container draws the stored page (the same PNG bytes), each
// stroke once.
#include <gtest/gtest.h>

#if __has_include("datameeting_fixture.h")

#include <memory>
#include <string>
#include <vector>

#include "wb/drawnpages.h"
#include "datameeting_fixture.h"
#include "wb/boardcanvasview.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"

namespace wbqt_peerpages_model_test_local {

using dmtest::Header;

constexpr int kPagesW = 480;
constexpr int kPagesH = 320;
constexpr char kPagesTab[] = "T1";

class PeerPagesModelTest : public dmtest::DataMeetingTest {
 protected:
  void SetUp() override {
    DataMeetingTest::SetUp();
    JoinWithBoards({dmtest::Board(kPagesTab, 1)});
    live_.setFrameSize({kPagesW, kPagesH});
  }

  Header Next() {
    Header h;
    h.tabId = kPagesTab;
    h.seq = ++seq_;
    h.self = true;
    return h;
  }

  // A zigzag of n points from (x, y), as the road draws it.
  static std::vector<TDCSWbPoint_Api> Zigzag(int32_t x, int32_t y, size_t n) {
    static constexpr int32_t kRise[] = {0, 5, 10, 15, 20, 15, 10, 5};
    std::vector<TDCSWbPoint_Api> pts;
    for (size_t i = 0; i < n; ++i) pts.push_back(dmtest::Px(x + 6 * static_cast<int32_t>(i), y + kRise[i % 8]));
    return pts;
  }

  // The records dataOperateBlock handed out since the last call.
  std::vector<orb::OperationPtr> TakeLive() {
    std::vector<orb::OperationPtr> all = log->Drawn();
    std::vector<orb::OperationPtr> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
    taken_ = all.size();
    return fresh;
  }

  void DrawLive(const std::vector<orb::OperationPtr>& ops) {
    for (const orb::OperationPtr& op : ops) pages_.drawLive(live_, kPagesTab, op);
  }

  // The stored page drawn into a fresh container.
  std::vector<uint8_t> StoredPng() {
    const std::optional<orb::OperationList> ops = model->getCurrentPageOperationArrayByTabId(kPagesTab);
    EXPECT_TRUE(ops.has_value());
    wb::WhiteBoardView fresh(images_);
    fresh.setFrameSize({kPagesW, kPagesH});
    if (ops) fresh.drawOperations(*ops);
    return wb::BoardSurface::renderPng(fresh, kPagesW, kPagesH);
  }
  std::vector<uint8_t> LivePng() { return wb::BoardSurface::renderPng(live_, kPagesW, kPagesH); }

  std::shared_ptr<wb::QtBoardImages> images_ = std::make_shared<wb::QtBoardImages>();
  wb::WhiteBoardView live_{images_};
  wb::DrawnPages pages_;
  uint32_t seq_ = 0;
  size_t taken_ = 0;
};

// The road's case: the page's snapshot was taken after the first stroke was
// filed, and the stroke's own dataOperate reaches the container after the
// full drawing.
TEST_F(PeerPagesModelTest, ARecordTheFullDrawingHeldIsNotDrawnAgainWhenItComesLive) {
  FeedPencil(Next(), "S1", Zigzag(60, 100, 40), true);
  Drain();
  const std::vector<orb::OperationPtr> first = TakeLive();
  ASSERT_EQ(first.size(), 1u);
  pages_.drawAnew(live_, kPagesTab, model->currentPageOperationArray());
  DrawLive(first);
  ASSERT_EQ(live_.canvas().pathsArray().size(), 1u);
  EXPECT_EQ(live_.canvas().pathsArray()[0]->pointsArray.size(), 40u) << "the stroke drawn once";

  // Later strokes come live and are drawn.
  FeedPencil(Next(), "S2", Zigzag(60, 180, 40), true);
  FeedPencil(Next(), "S3", Zigzag(60, 260, 40), true);
  Drain();
  DrawLive(TakeLive());
  ASSERT_EQ(live_.canvas().pathsArray().size(), 3u);
  for (const wb::BezierPathPtr& r : live_.canvas().pathsArray()) EXPECT_EQ(r->pointsArray.size(), 40u);
  EXPECT_EQ(LivePng(), StoredPng());
}

// A full drawing over strokes the container drew live before: drawn anew,
// not on top of them.
TEST_F(PeerPagesModelTest, AFullDrawingReplacesWhatWasDrawnLive) {
  FeedPencil(Next(), "S1", Zigzag(60, 100, 40), true);
  FeedPencil(Next(), "S2", Zigzag(60, 180, 40), true);
  Drain();
  DrawLive(TakeLive());
  pages_.drawAnew(live_, kPagesTab, model->currentPageOperationArray());
  ASSERT_EQ(live_.canvas().pathsArray().size(), 2u);
  EXPECT_EQ(live_.canvas().pathsArray()[0]->pointsArray.size(), 40u);
  EXPECT_EQ(LivePng(), StoredPng());
}

// A stroke in pieces with the full drawing between them: the snapshot holds
// the first piece, the second piece comes live and continues it.
TEST_F(PeerPagesModelTest, APieceAfterTheSnapshotContinuesTheStroke) {
  const std::vector<TDCSWbPoint_Api> all = Zigzag(60, 100, 40);
  FeedPencil(Next(), "S1", std::vector<TDCSWbPoint_Api>(all.begin(), all.begin() + 15), false);
  Drain();
  const orb::OperationList snapshot = model->currentPageOperationArray();  // as the model's queue takes it
  FeedPencil(Next(), "S1", std::vector<TDCSWbPoint_Api>(all.begin() + 15, all.end()), true);
  Drain();
  const std::vector<orb::OperationPtr> pieces = TakeLive();
  ASSERT_EQ(pieces.size(), 2u);
  DrawLive({pieces[0]});
  pages_.drawAnew(live_, kPagesTab, snapshot);
  DrawLive({pieces[1]});
  ASSERT_EQ(live_.canvas().pathsArray().size(), 1u);
  EXPECT_EQ(live_.canvas().pathsArray()[0]->pointsArray.size(), 40u);
  EXPECT_EQ(LivePng(), StoredPng());
}

// A container cleared for its board (or dropped) forgets what its last full
// drawing held: the same record handed again is drawn.
TEST_F(PeerPagesModelTest, AForgottenTabDrawsEveryRecord) {
  FeedPencil(Next(), "S1", Zigzag(60, 100, 40), true);
  Drain();
  const std::vector<orb::OperationPtr> first = TakeLive();
  pages_.drawAnew(live_, kPagesTab, model->currentPageOperationArray());
  live_.clearBoardView();
  pages_.forget(kPagesTab);
  DrawLive(first);
  ASSERT_EQ(live_.canvas().pathsArray().size(), 1u);
  EXPECT_EQ(LivePng(), StoredPng());
  EXPECT_FALSE(pages_.drawLive(live_, kPagesTab, nullptr));
}

}  // namespace wbqt_peerpages_model_test_local

#endif
