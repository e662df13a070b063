// The view's marks on a board (saved, its picture) and the meeting's name:
// a mark makes a new snapshot of that board only; a snapshot handed out
// before keeps what it showed.
#include <string>
#include <vector>

#include "datameeting_fixture.h"

namespace dmtest {

// Drives the model with fed conference events and compares the board lists it hands out before and
// after a mark. The two setters find a board by its tab id, and their bool tells whether that tab
// is listed. The lists hold pointers to snapshots, so the same pointer in both lists means an
// untouched board; a test has to take its first list before setting the mark. The last two tests
// leave the marks and check when the meeting's name appears and that no local operation is
// exposed.
class DmBoardsMarksTest : public DataMeetingTest {
 protected:
  // Null stands for a tab that is not listed. Callers that dereference the result at once rely on
  // the board still being in the list.
  static orb::BoardPtr BoardOf(const orb::BoardList& boards, const std::string& tab) {
    for (const orb::BoardPtr& b : boards)
      if (b && b->tabId == tab) return b;
    return nullptr;
  }
};

TEST_F(DmBoardsMarksTest, SavedMarkChangesOnlyThatBoardsSnapshot) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)}, 1);
  const orb::BoardList before = model->boardsArray();
  const orb::BoardPtr t1Before = BoardOf(before, "T1");
  const orb::BoardPtr t2Before = BoardOf(before, "T2");
  ASSERT_NE(t1Before, nullptr);
  ASSERT_NE(t2Before, nullptr);
  const bool t2WasSaved = t2Before->isSaved;

  // The mark is set to the opposite of what T2 had, so a change must show whatever value the
  // fixture's board starts with.
  EXPECT_TRUE(model->setBoardSaved("T2", !t2WasSaved));
  const orb::BoardList after = model->boardsArray();
  EXPECT_EQ(BoardOf(after, "T2")->isSaved, !t2WasSaved);
  EXPECT_EQ(t2Before->isSaved, t2WasSaved) << "a snapshot handed out changed";
  // Compares pointers, not contents: an equal copy of T1 would fail here too.
  EXPECT_EQ(BoardOf(after, "T1"), t1Before) << "the other board got a new snapshot";
  // The mark is the listed board's: T2 is current and still listed once.
  ASSERT_NE(model->currentBoardData(), nullptr);
  EXPECT_EQ(model->currentBoardData()->tabId, "T2");
  EXPECT_EQ(TabIds(after), (std::vector<std::string>{"T1", "T2"}));

  // Back again, and the same mark twice is one state.
  EXPECT_TRUE(model->setBoardSaved("T2", t2WasSaved));
  // The second call changes no value yet returns true, as the result reports a known tab and not a
  // change.
  EXPECT_TRUE(model->setBoardSaved("T2", t2WasSaved));
  EXPECT_EQ(BoardOf(model->boardsArray(), "T2")->isSaved, t2WasSaved);
  EXPECT_TRUE(forwarders->Requests().empty()) << "a mark is the view's: nothing is sent";
}

TEST_F(DmBoardsMarksTest, ImageDataIsKeptWithTheBoard) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  EXPECT_TRUE(model->setBoardImageData("T2", png));
  EXPECT_EQ(BoardOf(model->boardsArray(), "T2")->imageData, png);
  EXPECT_TRUE(BoardOf(model->boardsArray(), "T1")->imageData.empty());
  // A newer picture replaces it; an empty one clears it.
  EXPECT_TRUE(model->setBoardImageData("T2", {1}));
  EXPECT_EQ(BoardOf(model->boardsArray(), "T2")->imageData, (std::vector<uint8_t>{1}));
  EXPECT_TRUE(model->setBoardImageData("T2", {}));
  EXPECT_TRUE(BoardOf(model->boardsArray(), "T2")->imageData.empty());
}

TEST_F(DmBoardsMarksTest, UnknownOrGoneTabChangesNothing) {
  struct Case {
    const char* what;
    std::string tab;
  };
  // T2 was listed and then deleted, so this case also shows that nothing of a removed board can
  // still be marked.
  const std::vector<Case> cases = {{"unknown", "T9"}, {"empty", ""}, {"deleted", "T2"}};
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  FeedDelBoard("T2");
  Drain();
  ASSERT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"T1"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orb::BoardList before = model->boardsArray();
    EXPECT_FALSE(model->setBoardSaved(c.tab, true));
    EXPECT_FALSE(model->setBoardSaved(c.tab, false));
    EXPECT_FALSE(model->setBoardImageData(c.tab, {1, 2, 3}));
    const orb::BoardList after = model->boardsArray();
    // Has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]);
  }
}

TEST_F(DmBoardsMarksTest, MarksBeforeAnyBoardListAreRefused) {
  EXPECT_FALSE(model->setBoardSaved("T1", true));
  EXPECT_FALSE(model->setBoardImageData("T1", {1}));
  EXPECT_TRUE(model->boardsArray().empty());
}

TEST_F(DmBoardsMarksTest, MeetingNameIsTheOngoingMeetingsOnceBound) {
  EXPECT_EQ(model->meetingName(), "");
  model->initMeetingModel();
  EXPECT_EQ(model->meetingName(), kMeetingName);
  EXPECT_EQ(model->meetingE164(), kMeetingE164);
}

TEST_F(DmBoardsMarksTest, NoLocalOperationIsEverHandedOut) {
  JoinWithBoards({Board("T1", 1)});
  EXPECT_EQ(model->localOperateData(), nullptr);
  FeedOperators(8112, {{kSelfE164, true}});
  Drain();
  // Null was already seen with no operation made; the line from (1, 1) to (20, 20) repeats the
  // check after a local one.
  model->lineOperate({1, 1}, {20, 20}, orb::Affine{});
  Drain();
  EXPECT_EQ(model->localOperateData(), nullptr);
}

}  // namespace dmtest
