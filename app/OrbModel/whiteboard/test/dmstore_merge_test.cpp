// The operation store's merge rules, fed as the conference's reports through the adapter.
#include <string>
#include <variant>
#include <vector>

#include "datameeting_fixture.h"

namespace dmtest {

namespace dmstore_merge_local {

// One report of a case.
struct Step {
  // The kind decides which of the other fields Run reads; a field that its kind does not use keeps
  // its default and has no effect.
  enum Kind { kLine, kPencil, kClear, kBoardMatrix, kPictureMatrix, kPictureDelete, kPicture, kUndo } kind = kLine;
  std::string entity;            // line, pencil, picture
  size_t points = 3;             // pencil
  bool finished = false;         // pencil
  // Becomes the graph list of a picture transform or deletion, in this order; the struct's count
  // is taken from its size.
  std::vector<std::string> ids;  // picture transforms and deletions
  bool self = false;
  double tx = 0;  // board transform
};
Step Make(Step::Kind kind, std::string entity = "") {
  Step s;
  s.kind = kind;
  s.entity = std::move(entity);
  return s;
}
Step Line(std::string id) { return Make(Step::kLine, std::move(id)); }
Step Segment(std::string id, size_t n, bool finished = false) {
  Step s = Make(Step::kPencil, std::move(id));
  s.points = n;
  s.finished = finished;
  return s;
}
Step Clear() { return Make(Step::kClear); }
Step Undo(bool self = false) {
  Step s = Make(Step::kUndo);
  s.self = self;
  return s;
}
Step BoardMatrix(double tx) {
  Step s = Make(Step::kBoardMatrix);
  s.tx = tx;
  return s;
}
Step PicMatrix(std::vector<std::string> ids) {
  Step s = Make(Step::kPictureMatrix);
  s.ids = std::move(ids);
  return s;
}
Step PicDelete(std::vector<std::string> ids) {
  Step s = Make(Step::kPictureDelete);
  s.ids = std::move(ids);
  return s;
}
Step Picture(std::string id) { return Make(Step::kPicture, std::move(id)); }

}  // namespace dmstore_merge_local

namespace dsm = dmstore_merge_local;

// Feeds merge cases to a model joined with two boards. T1 is the board on screen, so its page 0 is
// both stored and drawn; T2 stands for a board in the background.
class DmStoreMergeTest : public DataMeetingTest {
 protected:
  void SetUp() override {
    DataMeetingTest::SetUp();
    JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  }

  // Every call takes the next sequence number, so a test's reports arrive in rising order. All
  // kinds but the picture are packed into the conference's structs and pass through the adapter; a
  // picture goes straight to saveOperation.
  void Run(const dsm::Step& s, uint32_t page = 0, const std::string& tab = "T1") {
    const Header h{tab, page, ++seq_, s.self};
    switch (s.kind) {
      case dsm::Step::kLine:
        FeedLine(h, s.entity, Px(1, 2), Px(3, 4));
        break;
      case dsm::Step::kPencil:
        // The first x coordinate comes from the sequence number, so two segments of one stroke
        // have different points: sequence 101 starts at 1010, 102 at 1020. A merge that lost or
        // swapped points would show.
        FeedPencil(h, s.entity, Points(s.points, static_cast<int32_t>(seq_) * 10), s.finished);
        break;
      case dsm::Step::kClear:
        FeedClear(h);
        break;
      case dsm::Step::kUndo:
        FeedUndo(h);
        break;
      case dsm::Step::kBoardMatrix: {
        TDCSWbDisPlayInfo_Api d;
        std::memset(&d, 0, sizeof d);
        Put(d.achTabid, tab);
        d.dwSubpageid = page;
        // The texts go in row order a, b, tx, c, d, ty, so s.tx is the third value. The rest is
        // the identity, which keeps the matrix invertible; a singular one would be dropped before
        // it reached the store.
        PutMatrix(d.achMatrixvalue, 1, 0, s.tx, 0, 1, 0);
        FeedEvent(8080, Content(h, 11), d);
        break;
      }
      case dsm::Step::kPictureMatrix: {
        auto p = Zeroed<TDCSWbPitchPicOperInfo_Api>();
        Put(p->achTabid, tab);
        p->dwSubpageid = page;
        p->dwGraphsinfoNum = static_cast<uint32_t>(s.ids.size());
        for (size_t i = 0; i < s.ids.size(); ++i) {
          Put(p->atGraphsinfo[i].achGraphsid, s.ids[i]);
          // Scale 2 with an offset of 5 for every graph. The values do not matter to the merge
          // rules, but the matrix must be invertible or its graph would be left out.
          PutMatrix(p->atGraphsinfo[i].achMatrixvalue, 2, 0, 5, 0, 2, 5);
        }
        FeedEvent(8086, Content(h, 19), *p);
        break;
      }
      case dsm::Step::kPictureDelete: {
        auto p = Zeroed<TDCSWbDelPicOperInfo_Api>();
        Put(p->achTabid, tab);
        p->dwSubpageid = page;
        p->dwGraphsidNum = static_cast<uint32_t>(s.ids.size());
        for (size_t i = 0; i < s.ids.size(); ++i) Put(p->achGraphsid[i], s.ids[i]);
        FeedEvent(8087, Content(h, 20), *p);
        break;
      }
      case dsm::Step::kPicture: {
        auto pic = std::make_shared<orb::ImageOperateData>();
        pic->tabId = tab;
        pic->subPageId = page;
        pic->operateType = orb::kWbPicture;
        pic->entityId = s.entity;
        // The adapter is not involved here, so the sequence number that the header otherwise
        // carries has to be set by hand.
        pic->msgSequence = seq_;
        bool saved = true;
        (void)model->saveOperation(pic, false, &saved);
        // The store's answer comes back through the out parameter, and the page limit test reads
        // it from here.
        lastSaved_ = saved;
        break;
      }
    }
    // Processes what was queued, so the caller can read the model and the log right after Run
    // returns.
    Drain();
  }
  void RunAll(const std::vector<dsm::Step>& steps) {
    for (const dsm::Step& s : steps) Run(s);
  }

  // Incremented before use, so the first report has number 101. It is not reset when the Table
  // test builds a new model; just the rising order matters.
  uint32_t seq_ = 100;
  // Written by picture steps alone; after any other step it still holds the answer for the last
  // picture.
  bool lastSaved_ = true;
};

// Each case gives a sequence of reports and the records the page must hold afterwards, in order. A
// changed merge rule shows up as a record too many, one missing or one in another place.
TEST_F(DmStoreMergeTest, Table) {
  struct Case {
    const char* name;
    std::vector<dsm::Step> steps;
    // One text per record, starting with its operation code: "3:S/7f" is stroke S with 7 points,
    // finished; "0:X" is line X; "10" is a clear; "11:3" is a board transform with tx 3; "12:P" is
    // a picture; "19:P," is a picture transform listing P.
    std::vector<std::string> expected;
  };
  using namespace dsm;
  // A clear alone does not decide whether a stroke goes on: S as the page's first record gets a
  // second record after it, but with X in front the segments join to 3 + 2 = 5 points. In "delete
  // P" the picture goes, the transform of P and R keeps R, the transform of P alone disappears,
  // and the deletion leaves no record. If P is not on the page, its transform stays. A transform
  // of P directly after one of P and Q replaces it whole, so Q's entry is lost too.
  const std::vector<Case> cases = {
      {"two segments in a row", {Segment("S", 3), Segment("S", 4, true)}, {"3:S/7f"}},
      {"[S, clear] + S appends", {Segment("S", 3), Clear(), Segment("S", 2)}, {"3:S/3", "10", "3:S/2"}},
      {"[X, S, clear] + S merges", {Line("X"), Segment("S", 3), Clear(), Segment("S", 2)}, {"0:X", "3:S/5", "10"}},
      {"[S, T] + S merges into S", {Segment("S", 3), Segment("T", 3), Segment("S", 2)}, {"3:S/5", "3:T/3"}},
      {"[S, line] + S appends", {Segment("S", 3), Line("L"), Segment("S", 2)}, {"3:S/3", "0:L", "3:S/2"}},
      {"three board transforms leave the last", {BoardMatrix(1), BoardMatrix(2), BoardMatrix(3)}, {"11:3"}},
      {"transform of P after P and Q replaces", {PicMatrix({"P", "Q"}), PicMatrix({"P"})}, {"19:P,"}},
      {"transform of P after Q appends", {PicMatrix({"Q"}), PicMatrix({"P"})}, {"19:Q,", "19:P,"}},
      {"delete P",
       {Picture("P"), Picture("R"), Line("L"), PicMatrix({"P", "R"}), Line("M"), PicMatrix({"P"}), PicDelete({"P"})},
       {"12:R", "0:L", "19:R,", "0:M"}},
      {"delete a picture not listed", {Picture("R"), PicMatrix({"P"}), PicDelete({"P"})}, {"12:R", "19:P,"}},
      {"pictures stay at the head", {Line("L"), Picture("P"), Line("M"), Picture("Q")}, {"12:P", "12:Q", "0:L", "0:M"}},
      // A picture's frame follows the board transforms before it: it is filed after the last of them.
      {"a picture after a board transform follows it",
       {BoardMatrix(1), Line("L"), Picture("P"), Picture("Q")},
       {"11:1", "12:P", "12:Q", "0:L"}},
      {"pictures around board transforms",
       {Picture("P0"), BoardMatrix(1), Picture("P1"), BoardMatrix(2), Line("L")},
       {"12:P0", "11:1", "12:P1", "11:2", "0:L"}},
      // A picture transform raises its picture: a later picture stays above it.
      {"a picture after a picture transform follows it",
       {Picture("B"), PicMatrix({"B"}), Line("L"), Picture("C")},
       {"12:B", "19:B,", "12:C", "0:L"}},
      {"deleting a picture filed after a transform",
       {Picture("P0"), BoardMatrix(1), Picture("P1"), PicMatrix({"P1"}), Line("L"), PicMatrix({"P0", "P1"}),
        PicDelete({"P1"})},
       {"12:P0", "11:1", "0:L", "19:P0,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case, since records left from the case before would change which merge
    // applies. The boards must be joined again because the new model knows none.
    MakeModel();
    JoinWithBoards({Board("T1", 1), Board("T2", 2)});
    RunAll(c.steps);
    EXPECT_EQ(DescribeOperations(model->currentPageOperationArray()), c.expected);
  }
}

// A merge must build a new record instead of extending the stored one: whoever took the list
// earlier still holds the old record and must not see it change.
TEST_F(DmStoreMergeTest, MergedStrokeIsANewRecordTheOldOneStaysAsHandedOut) {
  Run(dsm::Segment("S", 3));
  // This copy of the list keeps the first record alive after the store has replaced it, so the
  // pointer taken from it below stays valid.
  const orb::OperationList before = model->currentPageOperationArray();
  Run(dsm::Segment("S", 4, true));
  const auto* old = orb::OperationAs<orb::CurveOperateData>(before.at(0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->pointsArray.size(), 3u);
  EXPECT_FALSE(old->isFinished);
  const auto* now = orb::OperationAs<orb::CurveOperateData>(model->currentPageOperationArray().at(0));
  ASSERT_NE(now, nullptr);
  // 3 + 4 points, with the old ones in front; the finished flag comes from the later segment.
  EXPECT_EQ(now->pointsArray.size(), 7u);
  EXPECT_EQ(now->pointsArray[0], old->pointsArray[0]);
  EXPECT_EQ(now->pointsArray[2], old->pointsArray[2]);
  EXPECT_TRUE(now->isFinished);
  // Both segments were drawn as they came.
  const auto drawn = log->Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(orb::OperationAs<orb::CurveOperateData>(drawn[1])->pointsArray.size(), 4u);
}

// Nine full segments give 27,009 points, so the tenth has room for 2,991 of its 3,001. The
// eleventh adds no point, yet its finished flag must still reach the stroke, or the stroke would
// stay open.
TEST_F(DmStoreMergeTest, AMergedStrokeKeepsAtMostThirtyThousandPoints) {
  for (int i = 0; i < 10; ++i) Run(dsm::Segment("S", 3001));  // 30,010 points sent
  Run(dsm::Segment("S", 5, true));
  const auto ops = model->currentPageOperationArray();
  ASSERT_EQ(ops.size(), 1u);
  const auto* s = orb::OperationAs<orb::CurveOperateData>(ops[0]);
  EXPECT_EQ(s->pointsArray.size(), 30000u);
  EXPECT_TRUE(s->isFinished);
  // The view was given only what was kept of the last segments.
  const auto drawn = log->Drawn();
  ASSERT_EQ(drawn.size(), 11u);
  // 30,000 - 27,009 = 2,991: the cut applies to the segment handed to the view as well, so the
  // screen and the store show the same stroke.
  EXPECT_EQ(orb::OperationAs<orb::CurveOperateData>(drawn[9])->pointsArray.size(), 30000u - 9u * 3001u);
  EXPECT_EQ(orb::OperationAs<orb::CurveOperateData>(drawn[10])->pointsArray.size(), 0u);
}

// The ids differ, so every accepted picture adds a record. A picture over the limit is refused and
// reported as not saved, and it pushes out no earlier one.
TEST_F(DmStoreMergeTest, APageHoldsAtMost999Pictures) {
  for (int i = 0; i < 999; ++i) {
    Run(dsm::Picture("P" + std::to_string(i)));
    ASSERT_TRUE(lastSaved_) << i;
  }
  Run(dsm::Picture("P999"));
  EXPECT_FALSE(lastSaved_);
  // A second refusal shows that the first one did not free a place or move the limit.
  Run(dsm::Picture("P1000"));
  EXPECT_FALSE(lastSaved_);
  EXPECT_EQ(model->currentPageOperationArray().size(), 999u);
}

// A report for page 0 of an unknown board creates that board's list, whereas page 3 gets none, on
// a known board or on the one just created.
TEST_F(DmStoreMergeTest, AnUnknownBoardEntersTheStoreAPageWithoutListIsNotFiled) {
  EXPECT_FALSE(model->getCurrentPageOperationArrayByTabId("T9"));
  Run(dsm::Line("A"), 0, "T9");
  std::optional<orb::OperationList> t9 = model->getCurrentPageOperationArrayByTabId("T9");
  ASSERT_TRUE(t9);
  EXPECT_EQ(DescribeOperations(*t9), (std::vector<std::string>{"0:A"}));
  // Page 3 of the current board has no list: nothing is filed or drawn.
  Run(dsm::Line("B"), 3, "T1");
  Run(dsm::Line("C"), 3, "T9");
  EXPECT_TRUE(model->currentPageOperationArray().empty());
  EXPECT_EQ(DescribeOperations(*model->getCurrentPageOperationArrayByTabId("T9")), (std::vector<std::string>{"0:A"}));
  // Line A was filed but not drawn either, because T9 is not the board on screen.
  EXPECT_TRUE(log->Drawn().empty());
}

TEST_F(DmStoreMergeTest, OnlyThePageOnScreenIsDrawn) {
  Run(dsm::Line("A"), 0, "T2");
  EXPECT_TRUE(log->Drawn().empty());
  Run(dsm::Line("B"), 0, "T1");
  ASSERT_EQ(log->Drawn().size(), 1u);
  EXPECT_EQ(DescribeOperation(log->Drawn()[0]), "0:B");
}

// Drawing is held back while the element file loads, and the page is shown by a single update at
// the end. Line A therefore never appears in the draw log, and the one entry found there at the
// end is B.
TEST_F(DmStoreMergeTest, WhileTheElementFileLoadsReportsAreFiledNotDrawn) {
  FeedElementBegin("T1");
  Drain();
  EXPECT_TRUE(model->isDownloadElement());
  Run(dsm::Line("A"));
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_EQ(DescribeOperations(model->currentPageOperationArray()), (std::vector<std::string>{"0:A"}));
  FeedElementFinish("T1");
  Drain();
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_EQ(log->Count("boardOperationsUpdate 1"), 1u);
  Run(dsm::Line("B"));
  EXPECT_EQ(log->Drawn().size(), 1u);
}

// The stroke counts once for its two segments, then six lines would bring the counter to 7, but it
// stops at 5. The own undo leaves it at 5 and the peer's takes it to 4.
TEST_F(DmStoreMergeTest, UndoCounterStopsAtFiveAPeersUndoLowersItOwnUndoDoesNot) {
  // A segment merged into its stroke does not count; the stroke's first segment does.
  Run(dsm::Segment("S", 2));
  Run(dsm::Segment("S", 2, true));
  EXPECT_EQ(model->currentBoardData()->maxUndoCount, 1);
  for (int i = 0; i < 6; ++i) Run(dsm::Line("L" + std::to_string(i)));
  EXPECT_EQ(model->currentBoardData()->maxUndoCount, 5);
  Run(dsm::Undo(true));
  EXPECT_EQ(model->currentBoardData()->maxUndoCount, 5);
  Run(dsm::Undo());
  EXPECT_EQ(model->currentBoardData()->maxUndoCount, 4);
  // Another board's counter follows its own reports.
  Run(dsm::Line("X"), 0, "T2");
  const orb::BoardList boards = model->boardsArray();
  // The order is asserted first because the next check picks T2 by its index.
  ASSERT_EQ(TabIds(boards), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(boards[1]->maxUndoCount, 1);
}

// Own transforms and deletions change the page without a draw call, unlike an own line, which is
// drawn. The same steps from a peer are drawn.
TEST_F(DmStoreMergeTest, OwnTransformsAndDeletionsAreFiledNotDrawnAgain) {
  const std::vector<dsm::Step> own = {dsm::BoardMatrix(4), dsm::PicMatrix({"P"}), dsm::PicDelete({"P"})};
  // Taken by value, so the self flag is set on a copy and the list can be sent again below as a
  // peer's reports.
  for (dsm::Step s : own) {
    s.self = true;
    Run(s);
  }
  EXPECT_TRUE(log->Drawn().empty());
  // The deletion leaves no record, and since P is not a picture on this page, its transform stays.
  EXPECT_EQ(DescribeOperations(model->currentPageOperationArray()), (std::vector<std::string>{"11:4", "19:P,"}));
  for (dsm::Step s : own) Run(s);
  // The peer's deletion is drawn as code 20 although the page does not store it.
  EXPECT_EQ(Codes(log->Drawn()), (std::vector<int32_t>{11, 19, 20}));
}

}  // namespace dmtest
