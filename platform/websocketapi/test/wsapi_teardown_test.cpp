// A teardown beside calls on other threads and in callbacks: sends and
// closes running while DestoryWebSocket runs, InitWebSocket during a
// teardown.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "wsapi_fixture.h"

namespace wsapi_teardown_test {

using namespace wsapitest;

class WsApiTeardown : public WsApiTest {};

// One thread sends and another closes while this one destroys: each call
// either reaches the wrapper before the context goes or gets 1 (under the
// thread sanitizer: no access to the freed context).
TEST_F(WsApiTeardown, SendsAndClosesOnOtherThreadsWhileDestroying) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    const uint64_t sent = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
    const uint64_t closed = ConnectAndWait("127.0.0.1", peer.Port(), 1, 1);
    ASSERT_NE(sent, 0u);
    ASSERT_NE(closed, 0u);
    auto sends = std::make_shared<std::atomic<int>>(0);
    std::thread sender([sent, sends] {
      for (;;) {
        const uint32_t code = SendWebSocketMsg(sent, "racing");
        if (code == kWsNotInited) return;
        EXPECT_TRUE(code == kWsOk || code == kWsQueueFull) << code;
        sends->fetch_add(1);
      }
    });
    std::thread closer([closed] {
      bool done = false;
      for (;;) {
        const uint32_t code = CloseWebSocket(closed);
        if (code == kWsNotInited) return;
        if (code == kWsOk) {
          EXPECT_FALSE(done);
          done = true;
        } else {
          EXPECT_TRUE(code == kWsNotConnected || code == kWsUnknownSession) << code;
        }
        std::this_thread::yield();
      }
    });
    while (sends->load() < 20) std::this_thread::yield();
    EXPECT_EQ(DestoryWebSocket(), kWsOk);
    sender.join();
    closer.join();
    EXPECT_EQ(Rec(0).Of(emWsEventClosed).size(), static_cast<size_t>(round + 1));
    EXPECT_EQ(Rec(1).Of(emWsEventClosed).size(), static_cast<size_t>(round + 1));
  }
}

// InitWebSocket in a callback of a teardown (on the socket task, and on the
// thread that finishes the teardown) cannot start the library: 2, and the
// library is idle afterwards.
TEST_F(WsApiTeardown, InitDuringTheTeardownGivesTwo) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  auto onTask = std::make_shared<std::atomic<int>>(-1);
  auto onEnd = std::make_shared<std::atomic<int>>(-1);
  Rec(0).SetHook([onTask, onEnd](const Event& e) {
    if (e.event == emWsEventData && onTask->load() == -1) {
      EXPECT_EQ(DestoryWebSocket(), kWsOk);
      *onTask = static_cast<int>(InitWebSocket(PlainOption()));
    } else if (e.event == emWsEventClosed) {
      *onEnd = static_cast<int>(InitWebSocket(PlainOption()));
    }
  });
  const uint64_t id = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(SendWebSocketMsg(id, "bye"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
  ExpectError("[DestoryWebSocket] WebSocket Has Not Inited!!!");
  const uint32_t code = DestoryWebSocket();  // waits for the end of that teardown, if it still runs
  EXPECT_TRUE(code == kWsOk || code == kWsNotInited) << code;
  EXPECT_EQ(onTask->load(), static_cast<int>(kWsCreateFailed));
  EXPECT_EQ(onEnd->load(), static_cast<int>(kWsCreateFailed));
  EXPECT_TRUE(LogHas("[InitWebSocket] WebSocket Is Being Destroyed!!!"));
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(1)), kWsNotInited);
}

}  // namespace wsapi_teardown_test
