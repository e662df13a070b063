// The element-file queue: one replay at a time, the order of the boards,
// failed downloads, and the reset between data meetings.
#include <cstring>

#include "datameeting_fixture.h"
#include "orb/orbmodel.h"

namespace dmtest {

class DmBoardsQueueTest : public DataMeetingTest {
 protected:
  // The tab ids of the element files asked for, in order (forgotten after).
  std::vector<std::string> AskedTabs() {
    std::vector<std::string> out;
    for (const DcsRequest& r : forwarders->RequestsOf("DCSDownloadFileReq")) {
      std::unique_ptr<TDCSFileInfo_Api> info = r.as<TDCSFileInfo_Api>(1);
      if (info && info->bElementcachefile == 1) out.push_back(info->achTabid);
    }
    forwarders->Clear();
    return out;
  }
  void Finish(const std::string& tab) {
    FeedElementBegin(tab);
    FeedElementFinish(tab);
    Drain();
  }
};

TEST_F(DmBoardsQueueTest, TheBoardsAreLoadedOneAfterTheOtherCurrentFirst) {
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3)});
  FeedCurrentBoard(Board("B", 2));
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
  FeedElementBegin("B");
  Drain();
  EXPECT_TRUE(model->isDownloadElement());
  FeedElementFinish("B");
  Drain();
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A"}));
  Finish("A");
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"C"}));
  Finish("C");
  EXPECT_TRUE(AskedTabs().empty());
  EXPECT_EQ(log->Count("downloadElementOperFinish A"), 1u);
  EXPECT_EQ(log->Count("downloadElementOperFinish B"), 1u);
  EXPECT_EQ(log->Count("downloadElementOperFinish C"), 1u);
  // Only the current board's end redraws the page.
  EXPECT_EQ(log->Count("boardOperationsUpdate 1"), 1u);
}

TEST_F(DmBoardsQueueTest, AFailedElementDownloadGoesOnWithTheNextBoard) {
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A"}));
  log->Clear();
  FeedFileLoad(false, true, "A");
  Drain();
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"downloadFileFailed"}));
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
  // Another board's failure is only logged.
  FeedFileLoad(false, true, "B");
  Drain();
  EXPECT_EQ(log->Count("downloadFileFailed"), 1u);
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"C"}));
  // A success of the download itself waits for the replay's end.
  FeedFileLoad(true, true, "C");
  Drain();
  EXPECT_TRUE(AskedTabs().empty());
  Finish("C");
  EXPECT_FALSE(model->isDownloadElement());
  // The current board is drawn live after its failure.
  log->Clear();
  FeedLine(Header{"A", 0, 40}, "L", Px(0, 0), Px(4, 4));
  Drain();
  EXPECT_EQ(log->Drawn().size(), 1u);
}

TEST_F(DmBoardsQueueTest, AReplayThatFailsAtItsEndAlsoGoesOn) {
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  forwarders->Clear();
  FeedElementBegin("A");
  FeedElementFinish("A", false, 0xFFFFFFFF);
  Drain();
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
}

TEST_F(DmBoardsQueueTest, ASwitchToABoardNewToTheStoreWaitsForTheRunningReplayAndGoesFirst) {
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  Finish("A");
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A", "B"}));
  FeedElementBegin("B");
  Drain();
  // While B replays, the user switches to D.
  FeedSwitchBoard(Board("D", 4));
  Drain();
  EXPECT_TRUE(AskedTabs().empty());
  EXPECT_FALSE(model->isDownloadElement());  // D's file is not loading yet: its reports are drawn
  FeedElementFinish("B");
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"D"}));
  FeedElementBegin("D");
  Drain();
  EXPECT_TRUE(model->isDownloadElement());
  FeedElementFinish("D");
  Drain();
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"C"}));
  Finish("C");
  EXPECT_TRUE(AskedTabs().empty());
}

TEST_F(DmBoardsQueueTest, ClearModelResetsTheQueueSoTheNextMeetingDrawsLive) {
  model->initMeetingModel();
  FeedOperators(8112, {{kSelfE164, true}});
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  model->setLineWidth(7);
  model->setLineColor(0xFF102030);
  FeedElementBegin("A");
  Drain();
  ASSERT_TRUE(model->isDownloadElement());
  model->clearModel();
  EXPECT_FALSE(model->isDownloadElement());
  EXPECT_TRUE(model->boardsArray().empty());
  EXPECT_FALSE(model->currentBoardData());
  EXPECT_TRUE(model->currentPageOperationArray().empty());
  EXPECT_FALSE(model->getCurrentPageOperationArrayByTabId("A"));
  EXPECT_EQ(model->meetingE164(), "");
  EXPECT_EQ(model->downloadPath(), "");
  EXPECT_EQ(model->lineWidth(), 2u);
  EXPECT_EQ(model->lineColor(), 0xFF102030u);
  EXPECT_FALSE(model->isEnableOperate());
  // The next data meeting: its board is asked for and drawn live.
  forwarders->Clear();
  log->Clear();
  model->initMeetingModel();
  FeedAllBoards({Board("X", 1)});
  FeedCurrentBoard(Board("X", 1));
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"X"}));
  Finish("X");
  EXPECT_TRUE(AskedTabs().empty());
  FeedLine(Header{"X", 0, 3}, "L", Px(0, 0), Px(4, 4));
  Drain();
  EXPECT_EQ(log->Drawn().size(), 1u);
}

TEST_F(DmBoardsQueueTest, WithoutTheMeetingsFolderNoElementFileIsAskedFor) {
  orb::OrbModel::getOngoingMeetingDetailData()->setE164(std::string("../outside"));
  model->initMeetingModel();
  EXPECT_EQ(model->downloadPath(), "");
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_TRUE(AskedTabs().empty());
  FeedLine(Header{"A", 0, 3}, "L", Px(0, 0), Px(4, 4));
  Drain();
  EXPECT_EQ(log->Drawn().size(), 1u);
}

}  // namespace dmtest

namespace dmtest {

// The conference names its current board right after the join's answer,
// before the view binds the model to the meeting: the board waits and is
// loaded first once the board list comes.
TEST_F(DmBoardsQueueTest, ACurrentBoardNamedBeforeTheBindingIsLoadedWithTheBoardList) {
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_TRUE(AskedTabs().empty());
  EXPECT_FALSE(model->isDownloadElement());
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A"}));
  FeedElementBegin("A");
  FeedLine(Header{"A", 0, 2, false, true}, "L", Px(0, 0), Px(4, 4));
  FeedElementFinish("A");
  Drain();
  EXPECT_EQ(Codes(model->currentPageOperationArray()), (std::vector<int32_t>{0}));
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
}

TEST_F(DmBoardsQueueTest, DeletedBoardsAreNotLoaded) {
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3), Board("D", 4)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A"}));
  FeedDelBoard("B");
  Drain();
  Finish("A");
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"C"}));
  FeedDelAllBoards();
  Drain();
  Finish("C");
  EXPECT_TRUE(AskedTabs().empty());
}

TEST_F(DmBoardsQueueTest, ABoardListAfterTheCurrentBoardsReplayGoesOnWithTheQueue) {
  model->initMeetingModel();
  FeedCurrentBoard(Board("A", 1));
  Drain();
  Finish("A");
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"A"}));
  FeedAllBoards({Board("A", 1), Board("B", 2), Board("C", 3)});
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
  Finish("B");
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"C"}));
  // Before any current board the list waits for it (the current board's file goes first).
  MakeModel();
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  Drain();
  EXPECT_TRUE(AskedTabs().empty());
  FeedCurrentBoard(Board("B", 2));
  Drain();
  EXPECT_EQ(AskedTabs(), (std::vector<std::string>{"B"}));
}

TEST_F(DmBoardsQueueTest, TheCurrentBoardAgainStartsItsPageAfreshOnceInTheStore) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  FeedLine(Header{"A", 0, 7}, "L", Px(0, 0), Px(4, 4));
  Drain();
  ASSERT_EQ(model->getCurrentPageOperationArrayByTabId("A")->size(), 1u);
  // The conference names A current again: its element file is replayed in full, into one fresh entry.
  FeedCurrentBoard(Board("A", 1));
  Drain();
  EXPECT_TRUE(model->currentPageOperationArray().empty());
  EXPECT_TRUE(model->getCurrentPageOperationArrayByTabId("A")->empty());
  FeedElementBegin("A", 7);
  FeedLine(Header{"A", 0, 7, false, true}, "L", Px(0, 0), Px(4, 4));
  FeedElementFinish("A", true, 7);
  Drain();
  EXPECT_EQ(model->currentPageOperationArray().size(), 1u);
  EXPECT_EQ(model->getCurrentPageOperationArrayByTabId("A")->size(), 1u);
  // Another board's list by its tab id; none for a tab not in the store.
  FeedLine(Header{"B", 0, 8}, "M", Px(0, 0), Px(4, 4));
  Drain();
  EXPECT_EQ(model->getCurrentPageOperationArrayByTabId("B")->size(), 1u);
  EXPECT_FALSE(model->getCurrentPageOperationArrayByTabId("Z"));
}

}  // namespace dmtest
