// The board list and the current board when the conference names a current
// board again; the model dropped while its events are still queued; a data
// folder too deep for the element path's field; the picture handlers' log
// lines.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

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

// ---- a data folder whose element path would not fit its field

class ReviewModelLongFolderTest : public DataMeetingTest {};

TEST_F(ReviewModelLongFolderTest, AnElementPathLongerThanItsFieldAsksForNoFile) {
  zurtest::TempDir deep("rmdeep");
  std::string data = deep.path();
  for (char c : {'d', 'e', 'f'}) {
    data += "/" + std::string(150, c);
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  }
  zurtest::ScopedEnv env({{"XDG_DATA_HOME", data}});
  model->initMeetingModel();
  const std::string folder = model->downloadPath();
  ASSERT_FALSE(folder.empty());
  ASSERT_GT(folder.size() + std::strlen("/element.json"), 512u);
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  // No element file is asked for at a cut path; the queue does not wait on one.
  for (const DcsRequest& r : forwarders->RequestsOf("DCSDownloadFileReq")) {
    std::unique_ptr<TDCSFileInfo_Api> info = r.as<TDCSFileInfo_Api>(1);
    ASSERT_TRUE(info);
    ADD_FAILURE() << "asked for " << info->achFilenamepath;
  }
  EXPECT_FALSE(model->isDownloadElement());
  // Reports are drawn live.
  FeedLine(Header{"A", 0, 3}, "L", Px(0, 0), Px(4, 4));
  Drain();
  EXPECT_EQ(model->currentPageOperationArray().size(), 1u);
}

// ---- the picture handlers' log lines

class ReviewModelPictureLogsTest : public DataMeetingTest {
 protected:
  static std::vector<std::string> ReviewModelLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& record : mtlogtest::Records(text)) {
      if (record.rfind("MDL_MTAPI_BS (OrbModel:", 0) != 0) continue;
      std::string line = record.substr(record.find(')') + 1);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(ReviewModelPictureLogsTest, EachPictureHandlerLogsItsNameFirst) {
  JoinWithBoards({Board("A", 1)});
  TDCSResult_Api fail;
  std::memset(&fail, 0, sizeof fail);
  fail.dwErrorcode = 25611;
  TDCSResult_Api ok = fail;
  ok.bSuccess = 1;
  TDCSImageUrl_Api url;
  std::memset(&url, 0, sizeof url);
  Put(url.achTabid, "A");
  Put(url.achWbpicentityid, "P1");
  Put(url.achPicurl, "http://dcs.test/pic/P1.png");
  TDCSWbImageOperInfo_Api image;
  std::memset(&image, 0, sizeof image);
  Put(image.achTabid, "A");
  Put(image.tImage.tEntity.achEntityid, "P2");
  TDCSWbInsertPicOperInfo_Api insert;
  std::memset(&insert, 0, sizeof insert);
  Put(insert.achTabid, "A");
  Put(insert.achImgid, "P3");
  for (int i = 0; i < 9; ++i) Put(insert.achMatrixvalue[i], (i % 4 == 0) ? "1" : "0");
  TDCSFileLoadResult_Api upload;
  std::memset(&upload, 0, sizeof upload);
  upload.bSuccess = 1;

  struct Case {
    std::function<void()> feed;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {[&] { FeedEvent(8120, fail, url); }, {"dcsUploadImageResponse", "dcsUploadImageResponse:fail 25611"}},
      {[&] { FeedEvent(8119, url); }, {"dcsUploadImageNotify"}},
      {[&] { FeedEvent(8121, upload); }, {"dcsUploadFileNotif:success"}},
      {[&] { FeedEvent(8117, fail, url); }, {"dcsDownloadImageResponse", "dcsDownloadImageResponse:fail"}},
      {[&] { FeedEvent(8117, ok, url); }, {"dcsDownloadImageResponse", "dcsDownloadImageResponse:success"}},
      {[&] { FeedEvent(8118, url); }, {"dcsDownloadImageNotify"}},
      {[&] { FeedEvent(8070, Content(Header{"A", 0, 5}, 12), image); }, {"dcsImageOperationInfo"}},
      {[&] { FeedEvent(8083, Content(Header{"A", 0, 6}, 12), insert); }, {"dcsInsertPictureOperation"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    zurtest::TempDir dir("rmlog");
    mtlogtest::DebugLogCapture capture(dir.path() + "/mt.log", {{"MDL_MTAPI_BS", "mtapi"}});
    cases[i].feed();
    Drain();
    capture.Stop();
    EXPECT_EQ(ReviewModelLines(capture.Text()), cases[i].lines) << "case " << i;
    EXPECT_EQ(capture.Errors(), "") << "case " << i;
  }
}

}  // namespace dmtest
