// The handlers' lines in the terminal log: each handler's name first, the
// outcomes and counts in their words.
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "mtlogtest/debug_log_capture.h"

namespace dmtest {

// Captures the terminal log while events are fed and compares the model's lines with an exact
// list, so both wording and order are fixed. ModelLines cuts the model's own messages out of the
// captured text. A second test counts the model's observers in the shared notification center,
// while the model lives and after it is dropped.
class DmBoardsLogsTest : public DataMeetingTest {
 protected:
  // The texts of the model's lines in the log, in order.
  static std::vector<std::string> ModelLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& record : mtlogtest::Records(text)) {
      if (record.rfind("MDL_MTAPI_BS (OrbModel:", 0) != 0) continue;
      // The prefix ends at the first closing bracket, and the message starts right behind it,
      // without a space.
      const size_t close = record.find(')');
      std::string line = record.substr(close + 1);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(DmBoardsLogsTest, EachHandlerLogsItsNameAndItsOutcome) {
  zurtest::TempDir dir("dmlog");
  mtlogtest::DebugLogCapture capture(dir.path() + "/mt.log", {{"MDL_MTAPI_BS", "mtapi"}});
  model->initMeetingModel();
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  TDCSResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.dwErrorcode = 25607;
  FeedEvent(8045, r);
  Drain();
  // The code 25607 stays in the struct, so the expected success line without a number shows that
  // the flag decides, not the code.
  r.bSuccess = 1;
  FeedEvent(8045, r);
  Drain();
  auto erase = Zeroed<TDCSWbReginEraseOperInfo_Api>();
  Put(erase->achTabid, "A");
  erase->dwEraseGraphsIdNum = 70;
  erase->dwCreateGraphCount = 2;
  FeedEvent(8082, Content(Header{"A", 0, 1}, 7), *erase);
  Drain();
  FeedFileLoad(false, true, "A");
  Drain();
  FeedFileLoad(true, true, "B");
  Drain();
  FeedElementFinish("B");
  Drain();
  capture.Stop();
  EXPECT_EQ(ModelLines(capture.Text()),
            (std::vector<std::string>{"dcsGetAllWhiteBoard", "dcsCurrentWhiteBoard",
                                      "dcsApplyOperResponse:failed = 25607", "dcsApplyOperResponse:success",
                                      "dcsReginEraseOperation", "tDCSWbReginEraseOperInfo.dwIdCnt=70",
                                      "tDCSWbReginEraseOperInfo.dwCreateGraphsCnt=2", "dcsDownloadFile", "图元下载失败",
                                      "dcsDownloadFile", "图元下载成功", "dcsElementOperFinish"}));
  EXPECT_EQ(capture.Errors(), "");
}

TEST_F(DmBoardsLogsTest, TheFortyTwoEventsAreObserved) {
  const std::vector<uint32_t> observed = {8045, 8048, 8049, 8051, 8062, 8063, 8064, 8065, 8066, 8067, 8068,
                                          8069, 8070, 8071, 8072, 8073, 8074, 8075, 8076, 8077, 8078, 8079,
                                          8080, 8082, 8083, 8084, 8085, 8086, 8087, 8111, 8112, 8113, 8114,
                                          8117, 8118, 8119, 8120, 8121, 8122, 8123, 8124, 8125};
  ASSERT_EQ(observed.size(), 42u);
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  // Observers are registered under the event number as decimal text. The count must be exactly 1,
  // since a second registration would handle the same event twice.
  for (uint32_t e : observed) EXPECT_EQ(center.observerCount(std::to_string(e)), 1u) << e;
  for (uint32_t e : {8081u, 8050u, 8088u, 8115u}) EXPECT_EQ(center.observerCount(std::to_string(e)), 0u) << e;
  // The fixture's pointer has to be the last owner for the model to be destroyed here. Its
  // observers must go with it, or a later event could reach a dead object.
  model.reset();
  for (uint32_t e : observed) EXPECT_EQ(center.observerCount(std::to_string(e)), 0u) << e;
}

}  // namespace dmtest
