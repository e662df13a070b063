// Connections over loopback: the wrapper's client against its own server
// and against a hand-made WebSocket peer.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#include "wss_core.h"
#include "wss_fixture.h"
#include "zur/clock.h"
#include "zur/shell.h"
#include "zurtest/loopback.h"
#include "zurtest/threads.h"

namespace {

using wsstest::kWait;
using wsstest::Loopback;
using wsstest::RawWsServer;
using wsstest::RecordingClient;
using wsstest::ServerEvents;

using EchoServerV6 = CWSSServer<wsstest::EchoConn, 4096, 4096>;

// Takes the core's mutex for the read, because the context's worker can add or remove records
// meanwhile. The number may be out of date once the lock is released, so a caller that waits for
// zero has to ask again, as WaitNoLinks does.
size_t LinkCount(CWSSContext* context) {
  std::lock_guard<std::mutex> lock(context->core()->mu);
  return context->core()->links.size();
}

// Waits until the context has forgotten every connection record.
bool WaitNoLinks(CWSSContext* context) {
  // The deadline runs on the steady clock, not on the platform clock, so the wait also ends in
  // tests that hold the platform clock still with ZurManualClock.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (LinkCount(context) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // An empty job makes the worker take a turn between two looks at the count, so the loop goes
    // at the worker's pace instead of spinning on the lock. When the job cannot run, waiting
    // longer is pointless and the result is false.
    bool ran = wsstest::RunOnWorker(context, [] {});
    if (!ran) return false;
  }
  return true;
}

TEST(WssConnTest, EchoesTextAndBinaryWithCountersAndAddresses) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  client.writeData("hello", 5);
  // The payload has a zero byte in the middle, so the length must travel with the data: code that
  // treated it as a C string would echo one byte instead of three.
  client.writeData("\x01\x00\x02", 3, WSS_MODE_BINARY);
  ASSERT_TRUE(client.events.WaitForEvent("text:hello"));
  ASSERT_TRUE(client.events.WaitForEvent("bin:" + std::string("\x01\x00\x02", 3)));
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(client.getPeerAddr(), "127.0.0.1");
  EXPECT_EQ(client.getPeerPort(), loop.port());
  EXPECT_EQ(client.getLocalAddr(), "127.0.0.1");
  EXPECT_NE(client.getLocalPort(), 0);
  // Read after both echoes have arrived, so the receive side is complete. The counters hold
  // payload bytes without frame headers: 5 for "hello" and 3 for the binary message give 8 each
  // way.
  const TWSSConnStats stats = client.getStats();
  EXPECT_EQ(stats.qwRxMsgs, 2u);
  EXPECT_EQ(stats.qwRxBytes, 8u);
  EXPECT_EQ(stats.qwTxMsgs, 2u);
  EXPECT_EQ(stats.qwTxBytes, 8u);
  EXPECT_GT(stats.nEstablishedSec, 0);
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-up 127.0.0.1"));
  EXPECT_EQ(client.getContext(), loop.client_context());
}

TEST(WssConnTest, ClosesFromEitherSide) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  {
    SCOPED_TRACE("client closes");
    RecordingClient client;
    ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
    ASSERT_TRUE(client.events.WaitForEvent("up"));
    client.close();
    EXPECT_TRUE(client.events.WaitForEvent("close"));
    EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.events.Count("err:*"), 0u);
  }
  // The server's log still holds the srv-close of the first half. Without this clear the wait
  // below would be met by that old entry and prove nothing.
  ServerEvents().Clear();
  {
    SCOPED_TRACE("server closes");
    RecordingClient client;
    ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
    ASSERT_TRUE(client.events.WaitForEvent("up"));
    // Here the text is a command to the server's connection object, which closes its side when it
    // reads it. The client must then hear onClose once, although it asked for nothing.
    client.writeData("close", 5);
    EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
    EXPECT_TRUE(client.events.WaitForEvent("close"));
    EXPECT_EQ(client.events.Count("close"), 1u);
  }
  // Both ends must drop their records after either kind of close. The clients are already
  // destroyed here, so the records have to go without them.
  EXPECT_TRUE(WaitNoLinks(loop.client_context()));
  EXPECT_TRUE(WaitNoLinks(loop.server().getContext()));
}

TEST(WssConnTest, DropsEmptyWritesAndWritesWithoutConnection) {
  // No context exists in this test, so no worker could take a frame off the queue. Zero queued
  // frames and zero sent messages therefore mean that the writes were refused on entry, not that
  // they were sent quickly.
  RecordingClient client;
  client.writeData("x", 1);
  client.writeData("", 0);
  EXPECT_EQ(client.queuedFrames(), 0u);
  EXPECT_EQ(client.getStats().qwTxMsgs, 0u);
  client.close();  // nothing to close: logged only
  EXPECT_FALSE(client.isConnected());
}

TEST(WssConnTest, WriteQueueHoldsAtMost4096Frames) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));

  // Hold the client's worker so that nothing is written meanwhile.
  std::mutex gate;
  // The gate is locked before the timer is added. In the other order the callback could pass the
  // free mutex and the worker would go on writing while the test fills the queue.
  std::unique_lock<std::mutex> held(gate);
  wsstest::EventLog parked;
  // A timer of interval 0 brings the callback onto the worker thread, where it reports "parked"
  // and then blocks on the gate. Returning false ends the timer after this one run.
  loop.client_context()->AddTimer(
      [&](WssTimerHandle) {
        parked.Add("parked");
        std::lock_guard<std::mutex> wait(gate);
        return false;
      },
      0);
  ASSERT_TRUE(parked.WaitForEvent("parked"));
  // The loop bound is inclusive, so it makes one write more than the limit. With a limit of 4096
  // the texts run from m0 to m4096, which is 4097 writes, and m4096 finds the queue full.
  for (int i = 0; i <= static_cast<int>(kWssMaxQueuedFrames); ++i) {
    const std::string text = "m" + std::to_string(i);
    client.writeData(text.data(), text.size());
  }
  EXPECT_EQ(client.queuedFrames(), kWssMaxQueuedFrames);
  // The worker is still parked, so nothing has reached the socket yet: the sent counter goes up
  // when a frame is queued, and a dropped frame does not count.
  EXPECT_EQ(client.getStats().qwTxMsgs, kWssMaxQueuedFrames);
  held.unlock();

  // Waits for the number of texts and not for a certain text, so that the order and the identity
  // of the messages are judged separately below.
  EXPECT_TRUE(ServerEvents().WaitFor([](const std::vector<std::string>& all) {
    size_t texts = 0;
    for (const std::string& e : all) texts += e.rfind("srv-text:", 0) == 0 ? 1 : 0;
    return texts >= kWssMaxQueuedFrames;
  }));
  const std::vector<std::string> all = ServerEvents().All();
  std::vector<std::string> texts;
  for (const std::string& e : all) {
    // "srv-text:" has nine characters, so substr(9) leaves the message itself, for example "m0".
    if (e.rfind("srv-text:", 0) == 0) texts.push_back(e.substr(9));
  }
  ASSERT_EQ(texts.size(), kWssMaxQueuedFrames);
  EXPECT_EQ(texts.front(), "m0");
  EXPECT_EQ(texts.back(), "m" + std::to_string(kWssMaxQueuedFrames - 1));  // in order; the last one dropped
}

// The server writes its answers and closes after them: the client gets
// every one of them, then the close.
TEST(WssConnTest, ServerCloseAfterWritesSendsItsQueueFirst) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  // More than the socket takes at once: the queue empties over several
  // rounds of the server's worker.
  const std::string ask = "drain:200:" + std::string(65536, 'd');
  client.writeData(ask.data(), ask.size());
  ASSERT_TRUE(client.events.WaitForEvent("close"));
  const std::vector<std::string> events = client.events.All();
  // One "up", 200 texts and one "close" make 202 events. The exact size also rules out a second
  // close or an error after the drain. Long texts are recorded by their length, hence "#65536".
  ASSERT_EQ(events.size(), 202u);
  EXPECT_EQ(events.front(), "up");
  for (size_t i = 1; i <= 200; ++i) EXPECT_EQ(events[i], "text:#65536") << i;
  EXPECT_EQ(events.back(), "close");
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
}

// Frames queued while the worker is busy, then closeAfterWrites: the peer
// reads them all in order, then the close.
TEST(WssConnTest, ClientCloseAfterWritesSendsItsQueueFirst) {
  wsstest::RawPeerLink link;
  ASSERT_TRUE(link.Up());
  std::mutex gate;
  // The same parking as in the queue limit test: the gate is locked first, and the worker is known
  // to stand in the callback before the first write. All 300 frames are then still queued when the
  // close is asked for.
  std::unique_lock<std::mutex> held(gate);
  wsstest::EventLog parked;
  link.context->AddTimer(
      [&](WssTimerHandle) {
        parked.Add("parked");
        std::lock_guard<std::mutex> wait(gate);
        return false;
      },
      0);
  ASSERT_TRUE(parked.WaitForEvent("parked"));
  constexpr int kFrames = 300;
  for (int i = 0; i < kFrames; ++i) {
    const std::string text = "f" + std::to_string(i);
    link.client.writeData(text.data(), text.size());
  }
  link.client.closeAfterWrites();
  // closeAfterWrites returns without waiting and leaves the queue as it was. The frames go out
  // when the worker is free again, and the connection closes after the last one.
  EXPECT_EQ(link.client.queuedFrames(), static_cast<size_t>(kFrames));
  held.unlock();
  for (int i = 0; i < kFrames; ++i) {
    uint8_t opcode = 0;
    std::string payload;
    ASSERT_TRUE(link.peer.ReadFrame(&opcode, &payload)) << i;
    EXPECT_EQ(opcode, RawWsServer::kText);
    EXPECT_EQ(payload, "f" + std::to_string(i));
  }
  EXPECT_TRUE(link.peer.WaitClosed());
  EXPECT_TRUE(link.client.events.WaitForEvent("close"));
  EXPECT_EQ(link.client.events.Count("err:*"), 0u);
  // The parking timer ended when its callback returned false, so zero here means that the finished
  // drain left no timer behind either.
  EXPECT_EQ(link.context->TimerCount(), 0u);
}

// A peer that never reads: the close comes once the queue has not moved
// for the bound on the platform clock.
TEST(WssConnTest, CloseAfterWritesToAPeerThatNeverReadsClosesWithinTheBound) {
  // Made before the link, so the context sees the manual time from its start. Time then moves by
  // Advance alone, which lets the test stand one millisecond before the bound for as long as it
  // likes.
  ZurManualClock clock;
  wsstest::RawPeerLink link;
  ASSERT_TRUE(link.Up());
  // Far more than the socket buffers take: the rest stays queued.
  const std::string big(kWssMaxMessageBytes / 2, 'b');
  for (int i = 0; i < 64; ++i) link.client.writeData(big.data(), big.size());
  // The worker writes until the socket is full, then waits for room that
  // never comes.
  size_t before = 0;
  size_t now = link.client.queuedFrames();
  // Looks for a standstill: the loop ends when two turns of the worker leave the queue length as
  // it was. If the length goes from 64 to 60 and then stays 60, the second pass ends it.
  do {
    before = now;
    ASSERT_TRUE(wsstest::RunOnWorker(link.context, [] {}));
    ASSERT_TRUE(wsstest::RunOnWorker(link.context, [] {}));
    now = link.client.queuedFrames();
  } while (now != before);
  // With an empty queue the close would follow at once and the bound would not be tested, so some
  // frames must be stuck.
  ASSERT_GT(now, 0u);
  link.client.closeAfterWrites();
  // Lets the worker act on the request while the clock stands still, so the bound counts from this
  // moment. If the clock moved first, the bound could start late and the step to its end would
  // fall short.
  ASSERT_TRUE(wsstest::RunOnWorker(link.context, [] {}));
  clock.Advance(kWssDrainCloseBoundMs - 1);
  // An early close would be carried out by the worker. Giving it a turn at the new time makes the
  // zero below mean "not due yet" rather than "not looked at yet".
  ASSERT_TRUE(wsstest::RunOnWorker(link.context, [] {}));
  EXPECT_EQ(link.client.events.Count("close"), 0u);
  EXPECT_TRUE(link.client.isConnected());
  clock.Advance(1);
  // A loaded machine's kernel may still take bytes written before the call
  // (its buffers grow): a bound with progress starts the next one, and the
  // close comes at the end of the first bound without any.
  bool closed = link.client.events.WaitForEvent("close", std::chrono::milliseconds(500));
  for (int bound = 0; bound < 8 && !closed; ++bound) {
    clock.Advance(kWssDrainCloseBoundMs);
    closed = link.client.events.WaitForEvent("close", std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(link.client.events.Count("err:*"), 0u);
}

TEST(WssConnTest, ReassemblesFragmentedMessages) {
  wsstest::RawPeerLink link;
  ASSERT_TRUE(link.Up());
  RawWsServer& peer = link.peer;
  RecordingClient& client = link.client;

  ASSERT_TRUE(peer.SendFragments(RawWsServer::kText, {"ab", "cd", "ef"}));
  // The middle fragment is empty: it must neither end the message nor add a byte. The expected
  // result is the three bytes 0, 1 and 2 as one message, with the leading zero byte kept.
  ASSERT_TRUE(peer.SendFragments(RawWsServer::kBinary, {std::string("\0\1", 2), "", std::string("\2", 1)}));
  const std::string big(200 * 1024, 'z');  // one frame, many receive calls
  ASSERT_TRUE(peer.SendFrame(RawWsServer::kText, true, big));
  // A marker: messages arrive in order, so once this one is recorded the earlier ones are too and
  // the event list can be compared as a whole.
  ASSERT_TRUE(peer.SendText("after"));
  ASSERT_TRUE(client.events.WaitForEvent("text:after"));
  const std::vector<std::string> events = client.events.All();
  const std::vector<std::string> expected = {"up", "text:abcdef", "bin:" + std::string("\0\1\2", 3),
                                             "text:#" + std::to_string(big.size()), "text:after"};
  EXPECT_EQ(events, expected);
  // The counters go by whole messages: three fragments count once. The bytes are the sum of the
  // payloads, 6 + 3 + 204800 + 5 = 204814.
  EXPECT_EQ(client.getStats().qwRxMsgs, 4u);
  EXPECT_EQ(client.getStats().qwRxBytes, 6u + 3u + big.size() + 5u);
}

// The message has size bytes and is sent in the given number of pieces. delivered tells whether it
// should arrive or make the client close the connection, so the cases stand on both sides of the
// limit.
struct CapCase {
  const char* name;
  size_t size;
  size_t pieces;
  bool delivered;
};

class WssCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(WssCapTest, ClosesPastOneMebibyte) {
  const CapCase& c = GetParam();
  wsstest::RawPeerLink link;
  ASSERT_TRUE(link.Up());
  RawWsServer& peer = link.peer;
  RecordingClient& client = link.client;

  const std::string message(c.size, 'q');
  std::vector<std::string> pieces;
  // Rounds up, so the message does not spill into one piece too many. For 1048576 bytes in 3
  // pieces the step is 349526 and the pieces are 349526, 349526 and 349524; rounding down to
  // 349525 would leave a fourth piece of one byte.
  const size_t step = (c.size + c.pieces - 1) / c.pieces;
  for (size_t at = 0; at < c.size; at += step) pieces.push_back(message.substr(at, step));
  // The client may close while the peer still sends: the send result is not checked.
  (void)peer.SendFragments(RawWsServer::kText, pieces);
  if (c.delivered) {
    ASSERT_TRUE(client.events.WaitForEvent("text:#" + std::to_string(c.size)));
    // A second message after one of full size shows that the limit counts per message: the sum of
    // the two is over it, and the connection stays up.
    ASSERT_TRUE(peer.SendText("still here"));
    EXPECT_TRUE(client.events.WaitForEvent("text:still here"));
    EXPECT_EQ(client.events.Count("close"), 0u);
  } else {
    EXPECT_TRUE(client.events.WaitForEvent("close"));
    EXPECT_TRUE(peer.WaitClosed());
    // Pieces that came in before the limit was passed are discarded with the message; the handler
    // must not see a part of it.
    EXPECT_EQ(client.events.Count("text:*"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WssCapTest,
                         ::testing::Values(CapCase{"exactly_1MiB_in_fragments", kWssMaxMessageBytes, 3, true},
                                           CapCase{"one_byte_over_in_fragments", kWssMaxMessageBytes + 1, 3, false},
                                           CapCase{"one_byte_over_in_one_frame", kWssMaxMessageBytes + 1, 1, false}),
                         [](const ::testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST(WssConnTest, ServerClosesPastOneMebibyte) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  // One byte over the limit in the other direction: the server must end the connection without
  // handing the text to its handler, so no srv-text may be logged.
  const std::string over(kWssMaxMessageBytes + 1, 'o');
  client.writeData(over.data(), over.size());
  EXPECT_TRUE(client.events.WaitForEvent("close"));
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
  EXPECT_EQ(ServerEvents().Count("srv-text:*"), 0u);
}

TEST(WssConnTest, RefusedConnectionReportsConnectError) {
  // The port is bound but not listening, so the kernel refuses the connection, and no other
  // process can take the port and answer while the test runs.
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refused.port(), 0);
  CWSSClient holder;
  const TWSSContextInfo info = wsstest::ClientInfo();
  CWSSContext* context = holder.createContext(&info, 4096, 4096);
  ASSERT_NE(context, nullptr);
  RecordingClient client;
  // The handler adds 1 for false and 100 for true, so one number tells both kind and count: 1 is a
  // single false, 2 would be two of them and 101 one of each.
  std::atomic<int> results{0};
  ASSERT_TRUE(client.connect(context, "ws://127.0.0.1:" + std::to_string(refused.port()), "",
                             [&](bool up) { results += up ? 100 : 1; }));
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  const std::string text = client.getConnectErr();
  EXPECT_FALSE(text.empty());
  // A refusal must not be reported with one of the wrapper's own texts for a bind failure or a
  // timeout. The exact wording is left open; it just may not be empty.
  EXPECT_NE(text, WSS_ERR_BIND);
  EXPECT_NE(text, WSS_ERR_CONNECT_TIMEOUT);
  EXPECT_NE(text, WSS_ERR_SSL_TIMEOUT);
  EXPECT_EQ(results.load(), 1);  // the result handler heard false, once
  // The error events are counted again once the record is gone, so that a second report made while
  // the connection was being cleaned up would show.
  EXPECT_TRUE(WaitNoLinks(context));
  EXPECT_EQ(client.events.Count("err:*"), 1u);
  EXPECT_EQ(client.events.Count("close"), 0u);
}

TEST(WssConnTest, BindsToTheLocalAddressOfItsBindOption) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  TWSSLocalBindOption first;
  std::snprintf(first.achLocalAddr, sizeof first.achLocalAddr, "%s", "127.0.0.3");
  TWSSLocalBindOption last;
  std::snprintf(last.achLocalAddr, sizeof last.achLocalAddr, "%s", "127.0.0.2");
  client.addBindOption(first);
  client.addBindOption(last);  // the last one counts
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  EXPECT_EQ(client.getLocalAddr(), "127.0.0.2");
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-up 127.0.0.2"));
}

TEST(WssConnTest, AddressThatCannotBeBoundReportsBindError) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  // Two ways to fail: the first is well-formed but from a range reserved for documentation, so a
  // host normally does not own it; the second is no address at all. Both must end in the same
  // error text.
  const char* const addresses[] = {"192.0.2.1", "not-an-address"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    RecordingClient client;
    TWSSLocalBindOption bind;
    std::snprintf(bind.achLocalAddr, sizeof bind.achLocalAddr, "%s", address);
    client.addBindOption(bind);
    // connect still returns true. The bind failure is reported later through onConnectErr, unlike
    // a connect that cannot start, which returns false and sends no event.
    ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
    ASSERT_TRUE(client.events.WaitForEvent("err:*"));
    EXPECT_EQ(client.getConnectErr(), WSS_ERR_BIND);
    EXPECT_EQ(client.events.Count("up"), 0u);
  }
  EXPECT_EQ(ServerEvents().Count("srv-up*"), 0u);
}

// A listening socket whose accept queue is full: further connects wait in
// SYN-SENT. The fillers stay connected for the object's life.
class FullBacklog {
 public:
  // Connects up to 16 sockets to a listener on which nobody calls accept. The sockets are
  // non-blocking, so each connect returns at once and poll tells how it went. full() stays false
  // when no attempt hung, so users must check it.
  FullBacklog() {
    for (int i = 0; i < 16 && !full_; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(held_.port());
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(fd);
      pollfd p{fd, POLLOUT, 0};
      // A loopback connect completes at once unless the queue is full.
      full_ = ::poll(&p, 1, 500) == 0;
    }
  }
  ~FullBacklog() {
    for (int fd : fillers_) ::close(fd);
  }
  bool full() const { return full_; }
  uint16_t port() const { return held_.port(); }

 private:
  zurtest::HeldPort held_{zurtest::PortUse::kListening};
  std::vector<int> fillers_;
  bool full_ = false;
};

// The name is more than a label: the test body picks the peer by it, and so the stage at which the
// connection hangs. expected is the error text that belongs to that stage.
struct StallCase {
  const char* name;
  const char* expected;
};

class WssStallTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(WssStallTest, TimesOutOnThePlatformClock) {
  const std::string name = GetParam().name;
  // Made first, so the context's timeout is measured on the manual clock from the start. Reaching
  // the stage takes no platform time, and the full 20 seconds are still ahead when the clock is
  // moved.
  ZurManualClock clock;
  CWSSClient holder;
  TWSSContextInfo info = wsstest::ClientInfo();
  info.nTimeoutSecs = 20;
  CWSSContext* context = holder.createContext(&info, 4096, 4096);
  ASSERT_NE(context, nullptr);

  // One of the three is created per case, and it lives until the end of the test, so the peer does
  // not go away and turn the expected timeout into a closed connection.
  std::unique_ptr<FullBacklog> backlog;
  std::unique_ptr<zurtest::HeldPort> silent;
  std::unique_ptr<RawWsServer> raw;
  std::string url;
  if (name == "connect") {
    backlog = std::make_unique<FullBacklog>();
    ASSERT_TRUE(backlog->full());
    url = "ws://127.0.0.1:" + std::to_string(backlog->port());
  } else if (name == "tls") {
    // The kernel completes the TCP connection from the listen queue although no one accepts it, so
    // the client gets past the connect stage and then waits for a TLS answer that does not come.
    silent = std::make_unique<zurtest::HeldPort>(zurtest::PortUse::kListening);
    url = "wss://127.0.0.1:" + std::to_string(silent->port());
  } else {
    raw = std::make_unique<RawWsServer>();
    url = raw->Url();
  }
  RecordingClient client;
  ASSERT_TRUE(client.connect(context, url, ""));
  // Accepting and reading the request proves that the client has reached the WebSocket handshake
  // before the clock moves; otherwise the timeout could strike in the connect stage and give
  // another text.
  if (raw) {
    ASSERT_TRUE(raw->Accept());
    ASSERT_TRUE(raw->ReadRequest());  // and never answers
  }
  if (name == "tls") {
    // The TLS hello is out once the kernel has it queued on the silent port.
    ASSERT_TRUE(wsstest::RunOnWorker(context, [] {}));
  }
  // The timeout of 20 seconds is 20000 ms. At 19999 the worker gets a turn and must report
  // nothing; one more millisecond must bring the error.
  clock.Advance(19999);
  ASSERT_TRUE(wsstest::RunOnWorker(context, [] {}));
  EXPECT_EQ(client.events.Count("err:*"), 0u);
  clock.Advance(1);
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  EXPECT_EQ(client.getConnectErr(), GetParam().expected);
  EXPECT_TRUE(WaitNoLinks(context));
}

INSTANTIATE_TEST_SUITE_P(Stages, WssStallTest,
                         ::testing::Values(StallCase{"connect", WSS_ERR_CONNECT_TIMEOUT},
                                           StallCase{"tls", WSS_ERR_SSL_TIMEOUT},
                                           StallCase{"handshake", "timeout waiting handshake"}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST(WssConnTest, UrlGivesPathAndSchemeGivesTls) {
  struct UrlCase {
    std::string suffix;
    int flags;
    std::string requestLine;
  };
  const UrlCase cases[] = {
      {"", 0, "GET / HTTP/1.1"},
      {"/a/b?x=1", 0, "GET /a/b?x=1 HTTP/1.1"},
      {"", WSS_CONNECT_TLS, "GET / HTTP/1.1"},  // ws: no connection flags, whatever is asked
  };
  CWSSClient holder;
  const TWSSContextInfo info = wsstest::ClientInfo();
  CWSSContext* context = holder.createContext(&info, 4096, 4096);
  ASSERT_NE(context, nullptr);
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.suffix + " flags " + std::to_string(c.flags));
    RawWsServer peer;
    RecordingClient client;
    ASSERT_TRUE(client.connect(context, peer.Url() + c.suffix, "", nullptr, c.flags));
    ASSERT_TRUE(peer.Handshake());
    // Compares the request up to the first line end. The peer reads plain HTTP, so the case that
    // asks for TLS on a ws URL also shows that no TLS was started.
    EXPECT_EQ(peer.request().substr(0, peer.request().find("\r\n")), c.requestLine);
    EXPECT_TRUE(client.events.WaitForEvent("up"));
  }
  RecordingClient bad;
  // An empty URL and a null context are refused by the return value, before there is an attempt
  // that could report an error.
  EXPECT_FALSE(bad.connect(context, "", ""));
  EXPECT_FALSE(bad.connect(nullptr, "ws://127.0.0.1:1", ""));
}

TEST(WssConnTest, ConnectThatCannotStartReturnsFalseAndSendsNoEvent) {
  CWSSClient holder;
  const TWSSContextInfo info = wsstest::ClientInfo();  // IPv4 only: an IPv6 host fails at once
  CWSSContext* context = holder.createContext(&info, 4096, 4096);
  ASSERT_NE(context, nullptr);
  RecordingClient client;
  EXPECT_FALSE(client.connect(context, "ws://[::1]:9", ""));
  EXPECT_FALSE(client.getConnectErr().empty());
  // An event posted by the failed start would reach the client through the worker. Two turns give
  // it the chance to appear before the test states that there was none.
  ASSERT_TRUE(wsstest::RunOnWorker(context, [] {}));
  ASSERT_TRUE(wsstest::RunOnWorker(context, [] {}));
  EXPECT_TRUE(client.events.All().empty());
  EXPECT_EQ(LinkCount(context), 0u);
  // The same object connects again afterwards.
  RawWsServer peer;
  EXPECT_TRUE(wsstest::ConnectToRaw(client, context, peer));
}

TEST(WssConnTest, ConnectsAgainAfterAConnectError) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), "ws://127.0.0.1:" + std::to_string(refused.port()), ""));
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  // The same object and the same context go on after the failure, with no reset in between. The
  // error count of 1 at the end shows that the good attempt adds no late error from the first.
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  client.writeData("again", 5);
  EXPECT_TRUE(client.events.WaitForEvent("text:again"));
  EXPECT_EQ(client.events.Count("err:*"), 1u);
}

TEST(WssConnTest, WritesFromOnEstablishedLeaveWithoutTheClockMoving) {
  // The manual clock stands still, so a write that waited for a timer, even of one millisecond,
  // would not leave and the test would time out.
  ZurManualClock clock;
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  struct EagerClient : RecordingClient {
    void onEstablished() override {
      // Writes before the base class records "up", from inside the handler. The connection must
      // already count as established there, or the three messages would be dropped as writes
      // without a connection.
      for (const char* text : {"one", "two", "three"}) writeData(text, std::strlen(text));
      RecordingClient::onEstablished();
    }
  } client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  EXPECT_TRUE(client.events.WaitForEvent("text:three"));
  EXPECT_EQ(ServerEvents().All(), (std::vector<std::string>{"srv-up 127.0.0.1", "srv-text:one", "srv-text:two",
                                                             "srv-text:three"}));
}

TEST(WssConnTest, TwoClientContextsSideBySide) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  CWSSClient v4;
  CWSSClient v6;
  TWSSContextInfo info = wsstest::ClientInfo();
  ASSERT_NE(v4.createContext(&info, 4096, 4096), nullptr);
  info.dwOptions = WSS_OPTS_IPV6_ONLY;
  ASSERT_NE(v6.createContext(&info, 4096, 4096), nullptr);
  // The info now asks for IPv6 only, yet the holder returns the context it already has. That
  // context keeps its first settings, as the IPv4 connection below shows.
  EXPECT_EQ(v4.createContext(&info, 4096, 4096), v4.getOwnedContext());  // one context per holder
  RecordingClient client;
  ASSERT_TRUE(client.connect(v4.getOwnedContext(), loop.Url(), ""));
  EXPECT_TRUE(client.events.WaitForEvent("up"));
}

TEST(WssConnTest, ConnectsFromTheWorkerThread) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  bool started = false;
  // connect is called on the thread that also serves the connection. It has to return without
  // waiting for that thread's work, since the worker would then wait for itself; the "up" event
  // comes after the job.
  ASSERT_TRUE(wsstest::RunOnWorker(loop.client_context(), [&] {
    EXPECT_TRUE(loop.client_context()->IsWorkerThread());
    started = client.connect(loop.client_context(), loop.Url(), "");
  }));
  EXPECT_TRUE(started);
  EXPECT_TRUE(client.events.WaitForEvent("up"));
}

// A client that deletes itself when its connection ends, as the adapter's
// clients do.
class SelfDeletingClient : public CWSSClient {
 public:
  // The log is held by pointer and must outlive the client: the test reads it after the object has
  // deleted itself.
  explicit SelfDeletingClient(wsstest::EventLog* log) : log_(log) {}
  void onEstablished() override { log_->Add("up"); }
  void onClose() override {
    // The entry is made before the delete because log_ is a member and gone afterwards. For the
    // same reason the delete comes last, and the wrapper must not touch the client once this
    // handler has returned.
    log_->Add("close");
    delete this;
  }
  void onConnectErr() override {
    log_->Add("err");
    delete this;
  }

 private:
  wsstest::EventLog* log_;
};

TEST(WssConnTest, ClientMayDeleteItselfInItsEndHandlers) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  wsstest::EventLog log;
  // No smart pointer: the object belongs to its own end handler, and a second owner would delete
  // it twice. After the write that makes the server close, the test no longer uses the pointer.
  auto* closing = new SelfDeletingClient(&log);
  ASSERT_TRUE(closing->connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(log.WaitForEvent("up"));
  closing->writeData("close", 5);  // the server closes; the client goes in onClose
  ASSERT_TRUE(log.WaitForEvent("close"));

  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  auto* failing = new SelfDeletingClient(&log);
  ASSERT_TRUE(failing->connect(loop.client_context(), "ws://127.0.0.1:" + std::to_string(refused.port()), ""));
  ASSERT_TRUE(log.WaitForEvent("err"));
  EXPECT_TRUE(WaitNoLinks(loop.client_context()));
}

TEST(WssConnTest, ClientDeletedWhileConnectedClosesQuietly) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  auto client = std::make_unique<RecordingClient>();
  ASSERT_TRUE(client->connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client->events.WaitForEvent("up"));
  // The event log is a member of the client and goes with it, so what follows is judged from the
  // server's side and from the context's records.
  client.reset();
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
  EXPECT_TRUE(WaitNoLinks(loop.client_context()));
}

TEST(WssConnTest, ServerRefusesPlainHttpAndOtherUpgrades) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  {
    zurtest::LoopbackClient http(static_cast<uint16_t>(loop.port()));
    ASSERT_TRUE(http.connected());
    // A complete HTTP request without an upgrade: the server has to close the connection and not
    // leave it waiting.
    ASSERT_TRUE(http.Send("GET /x?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(http.WaitClosed());
  }
  {
    zurtest::LoopbackClient upgrade(static_cast<uint16_t>(loop.port()));
    ASSERT_TRUE(upgrade.connected());
    ASSERT_TRUE(upgrade.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n"));
    const std::string answer = upgrade.ReadToEnd();
    // 101 is the HTTP status that accepts an upgrade, so it must not appear in the answer to a
    // request for another protocol.
    EXPECT_EQ(answer.find("101"), std::string::npos) << answer;
  }
  EXPECT_EQ(ServerEvents().Count("srv-up*"), 0u);
  // The server still serves WebSocket clients.
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  EXPECT_TRUE(client.events.WaitForEvent("up"));
}

TEST(WssConnTest, PingsAnIdleConnection) {
  TWSSContextInfo info = wsstest::ClientInfo();
  // The test uses no manual clock, so the ping comes in real time. Neither side sends data after
  // the handshake, which makes the ping the first frame the peer reads.
  info.wPingPongInterval = 1;
  wsstest::RawPeerLink link(info);
  ASSERT_TRUE(link.Up());
  uint8_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(link.peer.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, RawWsServer::kPing);
}

TEST(WssConnTest, Ipv6EndpointsTalkOverIpv6Loopback) {
  // The server's log is shared between tests. This one does not use the Loopback helper, so it
  // empties the log itself before starting its own server.
  ServerEvents().Clear();
  EchoServerV6 server;
  TWSSContextInfo serverInfo = wsstest::ServerInfo();
  serverInfo.dwOptions = WSS_OPTS_IPV6_ONLY;
  std::snprintf(serverInfo.achInterface, sizeof serverInfo.achInterface, "%s", "::1");
  // A machine without IPv6 cannot open the listener on ::1. That says nothing about the wrapper,
  // so the test is skipped there and does not fail.
  if (server.InitServer(&serverInfo) != 0) GTEST_SKIP() << "no IPv6 loopback here";
  CWSSClient holder;
  TWSSContextInfo clientInfo = wsstest::ClientInfo();
  clientInfo.dwOptions = WSS_OPTS_IPV6_ONLY;
  CWSSContext* context = holder.createContext(&clientInfo, 4096, 4096);
  ASSERT_NE(context, nullptr);
  RecordingClient client;
  TWSSLocalBindOption bind;
  std::snprintf(bind.achLocalAddr, sizeof bind.achLocalAddr, "%s", "::1");
  client.addBindOption(bind);
  // In the URL the IPv6 address needs brackets to separate it from the port; the address getters
  // and the bind option use it without them.
  ASSERT_TRUE(client.connect(context, "ws://[::1]:" + std::to_string(server.getListenPort()), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  EXPECT_EQ(client.getPeerAddr(), "::1");
  EXPECT_EQ(client.getLocalAddr(), "::1");
  client.writeData("six", 3);
  EXPECT_TRUE(client.events.WaitForEvent("text:six"));
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-up ::1"));
}

TEST(WssConnTest, RegistersTheWssverCommand) {
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  // Starts at -1 so that the 0 expected below must have been written by the command itself.
  int result = -1;
  EXPECT_EQ(ZurShellRunLine("wssver", &result), 0);
  EXPECT_EQ(result, 0);
  // rfind with start position 0 can match at the beginning alone, so this tests a prefix and lets
  // the version text go on after it.
  EXPECT_EQ(std::string(WssVersion()).rfind("wsswrapperlib_v2.2.1.r18216", 0), 0u);
}

TEST(WssConnTest, WssverComesBackWithTheNextContextAfterTheTableWasEmptied) {
  // The second round shows that the command is not registered just once per process: after the
  // table is emptied again, a new context must bring it back again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ZurClearCommands();  // as a platform stop does
    int result = -1;
    // With the table empty the shell answers 1 for the unknown name, which proves that the later 0
    // comes from the new context.
    EXPECT_EQ(ZurShellRunLine("wssver", &result), 1);
    CWSSClient holder;
    const TWSSContextInfo info = wsstest::ClientInfo();
    ASSERT_NE(holder.createContext(&info, 4096, 4096), nullptr);
    CWSSClient second;  // a second context beside it leaves the command as it is
    ASSERT_NE(second.createContext(&info, 4096, 4096), nullptr);
    EXPECT_EQ(ZurShellRunLine("wssver", &result), 0);
    EXPECT_EQ(result, 0);
  }
}

// A client that hands every received text to another thread, which writes
// the next message: the answer that the worker waits for, awake, after it
// has handed a message up.
class AnsweringClient : public RecordingClient {
 public:
  void onTextData(const char* data, uint32_t length) override {
    // Recorded before the count goes up, so when a waiting thread sees received reach i, the i-th
    // text is already in the event log.
    RecordingClient::onTextData(data, length);
    {
      std::lock_guard<std::mutex> lock(mu);
      ++received;
    }
    cv.notify_all();
  }
  // Guards received, which the worker raises and the test thread reads. The change is made under
  // this lock, so a waiter cannot miss it between its check and its sleep.
  std::mutex mu;
  std::condition_variable cv;
  int received = 0;
};

// Answers written from another thread at once, or late enough that the
// worker sleeps in the library again, all go out; and so does a close
// asked for in the same way.
TEST(WssConnTest, AnswersFromAnotherThreadLeaveWhetherTheWorkerWaitsAwakeOrSleeps) {
  ServerEvents().Clear();
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  AnsweringClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  constexpr int kRounds = 300;
  // This first message starts the exchange. Each round then waits for one echo and sends the next
  // text, so m0 to m299 make 300 messages and 300 echoes.
  client.writeData("m0", 2);
  for (int i = 1; i <= kRounds; ++i) {
    {
      std::unique_lock<std::mutex> lock(client.mu);
      ASSERT_TRUE(client.cv.wait_for(lock, kWait, [&] { return client.received >= i; })) << "round " << i;
    }
    // Every fourth answer a little later each time (up to 0.4 ms), so that
    // answers fall on both sides of the end of the worker's wait.
    if (i % 4 == 0) {
      // The delay in microseconds is i + i / 3: 5 for round 4, 133 for round 100 and 400 for round
      // 300. It is spent in a busy loop because a sleep would overshoot times this short.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i + i / 3);
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    const std::string next = "m" + std::to_string(i);
    if (i < kRounds) client.writeData(next.data(), next.size());
  }
  // Exact counts: a lost answer would have stopped the loop earlier, and a repeated one would show
  // here as more than 300.
  EXPECT_EQ(client.events.Count("text:m*"), static_cast<size_t>(kRounds));
  EXPECT_EQ(client.events.Count("text:m" + std::to_string(kRounds - 1)), 1u);
  client.close();
  EXPECT_TRUE(client.events.WaitForEvent("close"));
  EXPECT_TRUE(ServerEvents().WaitForEvent("srv-close"));
}

TEST(WssConnTest, TeardownDuringTrafficLeavesNoThread) {
  // ThreadSanitizer starts its own background thread with the first thread
  // the program makes: let it do so before counting.
  std::thread([] {}).join();
  // Taken before any context exists, so at the end the workers of both sides must be gone for the
  // number to match.
  const size_t before = zurtest::ThreadCount();
  {
    auto loop = std::make_unique<Loopback>();
    ASSERT_TRUE(loop->ok());
    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int i = 0; i < 3; ++i) {
      clients.push_back(std::make_unique<RecordingClient>());
      ASSERT_TRUE(clients.back()->connect(loop->client_context(), loop->Url(), ""));
      ASSERT_TRUE(clients.back()->events.WaitForEvent("up"));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (auto& c : clients) {
      // The client's address is captured by value, since the loop variable changes with each pass.
      // The writers own nothing, so they must be joined before the clients are destroyed.
      writers.emplace_back([&stop, client = c.get()] {
        while (!stop.load()) client->writeData("repeat:3:traffic", 16);
      });
    }
    // Makes sure that messages already flow in both directions before the teardown begins;
    // otherwise it might run on an idle connection.
    ASSERT_TRUE(clients[0]->events.WaitForEvent("text:traffic"));
    wsstest::EventLog timerRuns;
    // A callback that returns true is due again after one interval, so this timer still fires
    // every millisecond when the context is stopped and the stop has to end it too.
    loop->client_context()->AddTimer(
        [&timerRuns](WssTimerHandle) {
          timerRuns.Add("tick");
          return true;
        },
        1);
    // The writers keep writing through both stops: the server goes first under live traffic, then
    // the client context. Writes that arrive after that must be dropped without harm to the
    // stopped context.
    loop->StopServer();
    // timerRuns is destroyed before the loop object at the end of this scope. Stopping the context
    // here ends the callbacks that refer to it in time.
    loop->StopClientContext();
    stop = true;
    for (std::thread& t : writers) t.join();
    for (auto& c : clients) {
      EXPECT_FALSE(c->isConnected());
      // Each client hears of its end once, as a close or as an error. Which of the two depends on
      // how the stop meets the traffic, so the test checks their sum.
      EXPECT_EQ(c->events.Count("close") + c->events.Count("err:*"), 1u);
    }
  }
  // Waits for the count to come back instead of reading it once, because a joined thread can stay
  // visible in the system for a moment.
  EXPECT_TRUE(zurtest::WaitThreadCount(before));
}

}  // namespace
