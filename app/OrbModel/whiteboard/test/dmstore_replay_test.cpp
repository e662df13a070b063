// The replay order: live reports that arrive between a board's element
// request and the end of its replay are filed among the replayed elements
// by sequence, once each, so the page equals the same reports filed live.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "datameeting_fixture.h"

namespace dmtest {

namespace dmstore_replay_local {

// The tests fill this by position, in the order kind, entity, points, finished, ids, seq; moving a
// field would silently change or break those initialisers.
struct Report {
  enum Kind { kLine, kSegment, kClear, kUndo, kBoardMatrix, kPictureMatrix, kPictureDelete, kPicture, kRegionErase };
  Kind kind = kLine;
  std::string entity;
  size_t points = 0;
  bool finished = false;
  std::vector<std::string> ids;
  uint32_t seq = 0;
};

// Makes n reports numbered 1 to n, so reports[i] has sequence i + 1. Taking rng() modulo a number,
// without a distribution class, gives the same list for a seed on every standard library, so a
// failing seed can be repeated anywhere.
std::vector<Report> RandomReports(std::mt19937& rng, size_t n) {
  std::vector<Report> out;
  // Three stroke ids and three picture ids make repeats frequent, which is what sets off merging,
  // replacing and deleting.
  const char* strokes[] = {"S0", "S1", "S2"};
  const char* pictures[] = {"P0", "P1", "P2"};
  for (size_t i = 0; i < n; ++i) {
    Report r;
    r.seq = static_cast<uint32_t>(i + 1);
    // Out of 20: 6 segments, 3 lines, 1 clear, 1 undo, 2 board transforms, 2 picture transforms, 1
    // deletion, 2 pictures and 2 region erases.
    const int pick = static_cast<int>(rng() % 20);
    if (pick < 6) {
      r.kind = Report::kSegment;
      r.entity = strokes[rng() % 3];
      r.points = 1 + rng() % 20;
      r.finished = rng() % 3 == 0;
    } else if (pick < 9) {
      r.kind = Report::kLine;
      r.entity = "L" + std::to_string(i);
    } else if (pick < 10) {
      r.kind = Report::kClear;
    } else if (pick < 11) {
      r.kind = Report::kUndo;
    } else if (pick < 13) {
      r.kind = Report::kBoardMatrix;
    } else if (pick < 15) {
      r.kind = Report::kPictureMatrix;
      r.ids = {pictures[rng() % 3]};
      // The second id may equal the first, so a transform can list one picture twice.
      if (rng() % 2) r.ids.push_back(pictures[rng() % 3]);
    } else if (pick < 16) {
      r.kind = Report::kPictureDelete;
      r.ids = {pictures[rng() % 3]};
    } else if (pick < 18) {
      r.kind = Report::kPicture;
      r.entity = pictures[rng() % 3];
    } else {
      r.kind = Report::kRegionErase;
      r.ids = {strokes[rng() % 3]};
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace dmstore_replay_local

namespace dsr = dmstore_replay_local;

// Sends one report either as live or as replayed from the element file, so a test can mix both
// streams on the same page.
class DmStoreReplayTest : public DataMeetingTest {
 protected:
  // One report on board A, page 0, drained.
  void Send(const dsr::Report& r, bool replayed) {
    // The last field marks the report as replayed; the sequence is the report's own, so a report
    // sent both ways can be recognised as the same one.
    const Header h{"A", 0, r.seq, false, replayed};
    switch (r.kind) {
      case dsr::Report::kLine:
        FeedLine(h, r.entity, Px(static_cast<int32_t>(r.seq), 2), Px(30, 40));
        break;
      case dsr::Report::kSegment:
        FeedPencil(h, r.entity, Points(r.points, static_cast<int32_t>(r.seq) * 7, 3), r.finished);
        break;
      case dsr::Report::kClear:
        FeedClear(h);
        break;
      case dsr::Report::kUndo:
        FeedUndo(h);
        break;
      case dsr::Report::kBoardMatrix: {
        TDCSWbDisPlayInfo_Api d;
        std::memset(&d, 0, sizeof d);
        Put(d.achTabid, "A");
        // The offset is the sequence number, so the page's description shows which of several
        // transforms survived.
        PutMatrix(d.achMatrixvalue, 1, 0, r.seq, 0, 1, 0);
        FeedEvent(8080, Content(h, 11), d);
        break;
      }
      case dsr::Report::kPictureMatrix: {
        auto p = Zeroed<TDCSWbPitchPicOperInfo_Api>();
        Put(p->achTabid, "A");
        p->dwGraphsinfoNum = static_cast<uint32_t>(r.ids.size());
        for (size_t i = 0; i < r.ids.size(); ++i) {
          Put(p->atGraphsinfo[i].achGraphsid, r.ids[i]);
          PutMatrix(p->atGraphsinfo[i].achMatrixvalue, 1, 0, r.seq, 0, 1, 0);
        }
        FeedEvent(8086, Content(h, 19), *p);
        break;
      }
      case dsr::Report::kPictureDelete: {
        auto p = Zeroed<TDCSWbDelPicOperInfo_Api>();
        Put(p->achTabid, "A");
        p->dwGraphsidNum = static_cast<uint32_t>(r.ids.size());
        for (size_t i = 0; i < r.ids.size(); ++i) Put(p->achGraphsid[i], r.ids[i]);
        FeedEvent(8087, Content(h, 20), *p);
        break;
      }
      case dsr::Report::kPicture: {
        auto pic = std::make_shared<orb::ImageOperateData>();
        pic->tabId = "A";
        pic->operateType = orb::kWbPicture;
        pic->entityId = r.entity;
        pic->msgSequence = r.seq;
        (void)model->saveOperation(pic, replayed);
        break;
      }
      case dsr::Report::kRegionErase: {
        auto e = Zeroed<TDCSWbReginEraseOperInfo_Api>();
        Put(e->achTabid, "A");
        e->dwPointNum = 3;
        for (int i = 0; i < 3; ++i) e->atPoint[i] = Px(i, i);
        e->dwEraseGraphsIdNum = 1;
        Put(e->achEraseGraphsId[0], r.ids[0]);
        e->dwCreateGraphCount = 1;
        // The segment created by the erase gets an id made from the erased stroke's, such as
        // "S1-rest", which no random stroke has.
        Put(e->atCreateGraphList[0].achEntityId, r.ids[0] + "-rest");
        e->atCreateGraphList[0].dwPointNum = 2;
        FeedEvent(8082, Content(h, 7), *e);
        break;
      }
    }
    // Handles this report before the next is sent, so the order of the Send calls is the order in
    // which the model sees them.
    Drain();
  }

  // A fresh model with board A current and its element file asked for.
  void Open() {
    // Loading is still open when this returns. A test that wants plain live filing has to feed the
    // finish first.
    MakeModel();
    model->initMeetingModel();
    FeedAllBoards({Board("A", 1)});
    FeedCurrentBoard(Board("A", 1));
    Drain();
  }
};

// Report 10 comes live, then the file brings 1, 2, 3 and 10 again. The page must end as 1, 2, 3,
// 10: the older elements go in front and the repeat is dropped.
TEST_F(DmStoreReplayTest, ALiveReportBeforeTheReplayIsFiledOnceAfterTheOlderElements) {
  Open();
  const dsr::Report live{dsr::Report::kLine, "LIVE", 0, false, {}, 10};
  Send(live, false);
  EXPECT_EQ(log->Drawn().size(), 1u);  // drawn live at once
  FeedElementBegin("A", 1);
  Drain();
  for (uint32_t seq = 1; seq <= 3; ++seq)
    Send({dsr::Report::kLine, "E" + std::to_string(seq), 0, false, {}, seq}, true);
  Send(live, true);  // the element file holds it too
  FeedElementFinish("A", true, 10);
  Drain();
  const orb::OperationList page = model->currentPageOperationArray();
  std::vector<uint32_t> seqs;
  for (const auto& op : page) seqs.push_back(op->msgSequence);
  EXPECT_EQ(seqs, (std::vector<uint32_t>{1, 2, 3, 10}));
  EXPECT_EQ(log->Count("boardOperationsUpdate 1"), 1u);
  EXPECT_EQ(log->Drawn().size(), 1u);  // the replay is drawn by the redraw, not segment by segment
}

// Segment 5 comes live, is replayed after segment 4, and segment 6 follows live before the replay
// ends. The stroke has 2 + 3 + 4 = 9 points; counting segment 5 twice would give 12.
TEST_F(DmStoreReplayTest, AStrokeContinuedLiveDuringItsReplayIsOneStroke) {
  Open();
  Send({dsr::Report::kSegment, "S", 3, false, {}, 5}, false);  // live before the replay
  FeedElementBegin("A", 4);
  Drain();
  Send({dsr::Report::kSegment, "S", 2, false, {}, 4}, true);
  Send({dsr::Report::kSegment, "S", 3, false, {}, 5}, true);  // already filed live
  Send({dsr::Report::kSegment, "S", 4, true, {}, 6}, false);  // live during the replay
  FeedElementFinish("A", true, 5);
  Drain();
  const orb::OperationList page = model->currentPageOperationArray();
  ASSERT_EQ(page.size(), 1u);
  const auto* s = orb::OperationAs<orb::CurveOperateData>(page[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pointsArray.size(), 9u);
  EXPECT_TRUE(s->isFinished);
  EXPECT_EQ(s->pointsArray[0].x, 4 * 7);  // the replayed first segment leads
  // Segment 4 gives two points, so index 2 is the first point of segment 5, at x = 35.
  EXPECT_EQ(s->pointsArray[2].x, 5 * 7);
}

// Files each random sequence live to get the expected page, then files it again split between
// replay and live, and compares the two.
TEST_F(DmStoreReplayTest, ReplayEqualsLiveOverSeededSequences) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const size_t n = 5 + rng() % 36;
    const std::vector<dsr::Report> reports = dsr::RandomReports(rng, n);

    // Every report live, in order.
    Open();
    // Ends the loading before any report is sent, so this first run has no replay to sort into.
    FeedElementFinish("A");
    Drain();
    for (const dsr::Report& r : reports) Send(r, false);
    const std::vector<std::string> live = DescribeOperations(model->currentPageOperationArray(), true);

    // The element file holds 1..fileEnd; the live reports after `m` arrive before the replay (those the file
    // holds among them always) or during it.
    const size_t m = rng() % (n + 1);
    // From m to n, so the file may hold none or all of the reports that also arrive live.
    const size_t fileEnd = m + rng() % (n - m + 1);
    // At least fileEnd - m, so every live report the file also holds comes before the replay; at
    // most n - m, so the index stays inside the list. With n = 10, m = 4 and fileEnd = 7 it is 3
    // to 6; at 4, reports 5 to 8 come first, and 5 to 7 are repeated by the file.
    const size_t before = (fileEnd - m) + rng() % (n - fileEnd + 1);
    Open();
    for (size_t i = m; i < m + before; ++i) Send(reports[i], false);
    FeedElementBegin("A", 1);
    Drain();
    // One cursor serves the live reports during the replay, before its finish and after it, so
    // each remaining report is sent once and in order.
    size_t nextLive = m + before;
    for (size_t i = 0; i < fileEnd; ++i) {
      while (nextLive < n && rng() % 3 == 0) Send(reports[nextLive++], false);
      Send(reports[i], true);
    }
    while (nextLive < n && rng() % 2 == 0) Send(reports[nextLive++], false);
    FeedElementFinish("A", true, static_cast<uint32_t>(fileEnd));
    Drain();
    while (nextLive < n) Send(reports[nextLive++], false);
    // Stops at the first seed that differs and prints the split, which is enough to repeat the
    // case.
    ASSERT_EQ(DescribeOperations(model->currentPageOperationArray(), true), live)
        << "m " << m << " fileEnd " << fileEnd << " before " << before;
  }
}

}  // namespace dmtest
