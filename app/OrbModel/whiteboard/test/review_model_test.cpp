// The board list and the current board when the conference names a current
// board again; the model dropped while its events are still queued.
#include "datameeting_fixture.h"

namespace dmtest {

class ReviewModelBoardsTest : public DataMeetingTest {};

TEST_F(ReviewModelBoardsTest, ACurrentBoardNoticeAfterASwitchLeavesTheOtherBoardsAsListed) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  FeedSwitchBoard(Board("B", 2));
  Drain();
  ASSERT_EQ(model->currentTabId(), "B");
  // The conference names A current again (a rejoin of the data conference):
  // B stays in the list as it was, A is current.
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"A", "B"}));
  ASSERT_TRUE(model->currentBoardData());
  EXPECT_EQ(model->currentBoardData()->tabId, "A");
  EXPECT_EQ(model->currentTabId(), "A");
  // B is switched to again by its own record.
  FeedSwitchBoard(Board("B", 2));
  Drain();
  EXPECT_EQ(model->currentBoardData()->tabId, "B");
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ReviewModelBoardsTest, ACurrentBoardNoticeOfTheSameBoardIsFilledInPlace) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  FeedSwitchBoard(Board("B", 2));
  Drain();
  BoardSpec renamed = Board("B", 2);
  renamed.name = "second";
  FeedCurrentBoard(renamed);
  Drain();
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(model->boardsArray()[1]->name, "second");
  EXPECT_EQ(model->currentBoardData()->name, "second");
}

class ReviewModelLifetimeTest : public DataMeetingTest {};

TEST_F(ReviewModelLifetimeTest, EventsQueuedWhenTheModelIsDroppedAreIgnored) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  FeedLine(Header{"A", 0, 2}, "L", Px(0, 0), Px(4, 4));
  FeedPencil(Header{"A", 0, 3}, "P", {Px(1, 1), Px(2, 2)}, false);
  FeedSwitchBoard(Board("B", 2));
  FeedElementFinish("B");
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3)});
  std::weak_ptr<orb::DataMeetingModel> weak = model;
  model.reset();
  EXPECT_TRUE(weak.expired());
  Drain();
  // No handler ran: no callback and no request.
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_EQ(forwarders->RequestsOf("DCSDownloadFileReq").size(), 0u);
  EXPECT_EQ(forwarders->RequestsOf("DCSSwitchReq").size(), 0u);
}

}  // namespace dmtest
