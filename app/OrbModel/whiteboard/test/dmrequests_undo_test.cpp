// Undo and redo: sent only while the current board's counters allow and no
// stroke is half drawn; each moves the counters of the current board, whose
// earlier snapshots stay what they were.
#include <memory>
#include <string>

#include "datameeting_fixture.h"

namespace dmtest {

class DmRequestsUndoTest : public DataMeetingTest {
 protected:
  void JoinT1() { JoinWithBoards({Board("T1", 1), Board("T2", 2)}); }
  void Lines(int n, uint32_t seq0 = 100) {
    for (int i = 0; i < n; ++i) {
      FeedLine(Header{"T1", 0, seq0 + i, false}, "L" + std::to_string(seq0 + i), Px(i, i), Px(i + 5, i + 5));
    }
    Drain();
  }
  int Undo() const { return model->currentBoardData() ? model->currentBoardData()->maxUndoCount : -1; }
  int Redo() const { return model->currentBoardData() ? model->currentBoardData()->maxRedoCount : -1; }
};

TEST_F(DmRequestsUndoTest, JudgeCanUndoTable) {
  JoinT1();
  EXPECT_TRUE(model->judgeCanUndoOperate());  // an empty page
  Lines(1);
  EXPECT_TRUE(model->judgeCanUndoOperate());
  FeedPencil(Header{"T1", 0, 200, false}, "S1", Points(5), false);
  Drain();
  EXPECT_FALSE(model->judgeCanUndoOperate());  // a stroke half drawn last
  FeedPencil(Header{"T1", 0, 201, false}, "S1", Points(5, 10), true);
  Drain();
  EXPECT_TRUE(model->judgeCanUndoOperate());
}

TEST_F(DmRequestsUndoTest, UndoWithNoStepsSendsNothing) {
  JoinT1();
  ASSERT_EQ(Undo(), 0);
  model->undoOperate();
  model->redoOperate();
  EXPECT_EQ(forwarders->Count("DCSOperUndoCmd"), 0u);
  EXPECT_EQ(forwarders->Count("DCSOperRedoCmd"), 0u);
}

TEST_F(DmRequestsUndoTest, UndoThenRedoMoveTheCountersAndSendTheTab) {
  JoinT1();
  Lines(2);
  ASSERT_EQ(Undo(), 2);
  const orb::BoardPtr before = model->currentBoardData();
  model->undoOperate();
  ASSERT_EQ(forwarders->Count("DCSOperUndoCmd"), 1u);
  const auto header = forwarders->LastAs<TDCSOperReq_Api>("DCSOperUndoCmd", 0);
  const auto ids = forwarders->LastAs<TDCSWbTabPageIdInfo_Api>("DCSOperUndoCmd", 1);
  ASSERT_TRUE(header && ids);
  EXPECT_STREQ(header->achConfe164, kMeetingE164);
  EXPECT_STREQ(header->achTabid, "T1");
  EXPECT_STREQ(ids->achTabid, "T1");
  EXPECT_EQ(ids->dwSubpageid, 0u);
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Redo(), 1);
  // The snapshot handed out before is unchanged.
  EXPECT_EQ(before->maxUndoCount, 2);
  EXPECT_EQ(before->maxRedoCount, 0);

  model->redoOperate();
  EXPECT_EQ(forwarders->Count("DCSOperRedoCmd"), 1u);
  const auto redo = forwarders->LastAs<TDCSWbTabPageIdInfo_Api>("DCSOperRedoCmd", 1);
  ASSERT_TRUE(redo);
  EXPECT_STREQ(redo->achTabid, "T1");
  EXPECT_EQ(Redo(), 0);
  model->redoOperate();  // none left
  EXPECT_EQ(forwarders->Count("DCSOperRedoCmd"), 1u);

  // A redo gives back its undo step only with its report (the store's count).
  model->undoOperate();
  model->undoOperate();  // only one step left
  EXPECT_EQ(forwarders->Count("DCSOperUndoCmd"), 2u);
  EXPECT_EQ(Undo(), 0);
  EXPECT_EQ(Redo(), 1);
}

TEST_F(DmRequestsUndoTest, AHalfDrawnStrokeBlocksUndo) {
  JoinT1();
  Lines(3);
  FeedPencil(Header{"T1", 0, 300, false}, "S1", Points(5), false);
  Drain();
  ASSERT_GT(Undo(), 0);
  const int undo = Undo();
  model->undoOperate();
  EXPECT_EQ(forwarders->Count("DCSOperUndoCmd"), 0u);
  EXPECT_EQ(Undo(), undo);
}

}  // namespace dmtest
