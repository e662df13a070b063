// What a send reports: a full write queue (5, the message not queued), an
// empty text (taken, nothing handed to the wrapper).
#include <libwebsockets.h>

#include <mutex>
#include <string>
#include <vector>

#include "websocketwrapper/wsswrapper.h"
#include "wsapi_fixture.h"

namespace wsapi_send_test {

using namespace wsapitest;

class WsApiSend : public WsApiTest {};

// The wrapper's log lines while an object lives.
class WsApiSendWrapperLog {
 public:
  WsApiSendWrapperLog() {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().clear();
    WssSetLogLevel(kMask, &Record);
  }
  ~WsApiSendWrapperLog() { WssSetLogLevel(kMask, &lwsl_emit_stderr); }
  WsApiSendWrapperLog(const WsApiSendWrapperLog&) = delete;
  WsApiSendWrapperLog& operator=(const WsApiSendWrapperLog&) = delete;

  bool Has(const std::string& part) const {
    std::lock_guard<std::mutex> lock(Mutex());
    for (const std::string& l : Lines()) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static constexpr int kMask = LLL_ERR | LLL_WARN | LLL_NOTICE;
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(int, const char* line) {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().emplace_back(line);
  }
};

// The socket task is held, so nothing of the queue is written: the send
// after kWssMaxQueuedFrames of them gives 5 and is not sent; once the peer
// has read, sends are taken again.
TEST_F(WsApiSend, AFullWriteQueueGivesFiveAndTheMessageIsNotSent) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
  const uint64_t other = ConnectAndWait("127.0.0.1", peer.Port(), 1, 1);
  ASSERT_NE(id, 0u);
  ASSERT_NE(other, 0u);
  WorkerBlocker blocker;
  Rec(1).SetHook(blocker.Hook(emWsEventData));
  ASSERT_EQ(SendWebSocketMsg(other, "hold"), kWsOk);
  ASSERT_TRUE(blocker.WaitHeld());
  for (uint32_t i = 0; i < kWssMaxQueuedFrames; ++i) {
    ASSERT_EQ(SendWebSocketMsg(id, ("m" + std::to_string(i)).c_str()), kWsOk) << i;
  }
  EXPECT_EQ(SendWebSocketMsg(id, "one too many"), kWsQueueFull);
  EXPECT_TRUE(LogHas("[Send] Send Queue Full!!!"));
  blocker.Release();
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData, kWssMaxQueuedFrames));
  EXPECT_EQ(SendWebSocketMsg(id, "after"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData, kWssMaxQueuedFrames + 1));
  const auto data = Rec(0).Of(emWsEventData);
  ASSERT_EQ(data.size(), kWssMaxQueuedFrames + 1);
  EXPECT_EQ(data[kWssMaxQueuedFrames - 1].data, "m" + std::to_string(kWssMaxQueuedFrames - 1));
  EXPECT_EQ(data.back().data, "after");
  for (const LogLine& l : LogLines()) EXPECT_LT(l.level, kLogError) << l.text;
}

TEST_F(WsApiSend, AnEmptyTextIsTakenAndNothingIsSent) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  WsApiSendWrapperLog wrapperLog;
  EXPECT_EQ(SendWebSocketMsg(id, ""), kWsOk);
  EXPECT_EQ(SendWebSocketMsg(id, nullptr), kWsOk);
  EXPECT_EQ(SendWebSocketMsg(id, "after"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  EXPECT_EQ(Rec(0).Of(emWsEventData).front().data, "after");
  EXPECT_FALSE(wrapperLog.Has("can't writedata"));
}

}  // namespace wsapi_send_test
