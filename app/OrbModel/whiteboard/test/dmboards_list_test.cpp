// The board list: the full list, its order, new and deleted boards, the current board.
#include "datameeting_fixture.h"

namespace dmtest {

class DmBoardsListTest : public DataMeetingTest {};

TEST_F(DmBoardsListTest, InitAsksForAllBoardsOfTheMeeting) {
  model->initMeetingModel();
  Drain();
  std::optional<DcsRequest> r = forwarders->Last("DCSGetAllWhiteBoardReq");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(0), kMeetingE164);
  EXPECT_EQ(model->meetingE164(), kMeetingE164);
  EXPECT_FALSE(model->downloadPath().empty());
}

TEST_F(DmBoardsListTest, SortedByNumberEqualNumbersKeepTheirOrder) {
  model->initMeetingModel();
  FeedAllBoards({Board("T3", 3), Board("T1", 1), Board("T2a", 2), Board("T2b", 2)});
  Drain();
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T2a", "T2b", "T3"}));
  EXPECT_EQ(log->Count("boardsArrayUpdate 1 0 "), 1u);
}

}  // namespace dmtest
