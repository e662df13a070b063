// The bandwidth-test client against our fake server over loopback: measured
// rates and losses behind the server's throttle, the error codes of a
// silent, closing or malformed server (silence on a driven clock), the start
// results, an IPv6 test, and datagrams from a foreign source.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "bwtest/mnet_bwtest.h"
#include "testing/bwt_server.h"

namespace bwtest_client_test {

using namespace std::chrono_literals;

// The driven clock of the time-out cases, and how often the test task has
// read it.
std::atomic<u64> g_drivenNow{1'000'000'000'000ull};
std::atomic<u64> g_clockReads{0};
u64 DrivenClock() {
  g_clockReads.fetch_add(1);
  return g_drivenNow.load();
}

struct Outcome {
  int calls = 0;
  u32 ip = 0;
  u32 port = 0;
  u32 err = 0xFFFFFFFF;
  NttTestResult result{};
  sockaddr_storage addr{};
  u32 startInCallback = 0xFFFFFFFF;
  u64 clockAtEnd = 0;  // the driven clock when the callback came
};

std::mutex g_mutex;
std::condition_variable g_cond;
Outcome g_outcome;
bool g_startFromCallback = false;

void OnResult(u32 ip, u32 port, NttTestResult* result, u32 err) {
  u32 again = 0xFFFFFFFF;
  if (g_startFromCallback) again = NttStartBandwidthTest(ip, port, &OnResult);
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_outcome.calls;
  g_outcome.ip = ip;
  g_outcome.port = port;
  g_outcome.err = err;
  g_outcome.result = result != nullptr ? *result : NttTestResult{0xFFFFFFFF, 0, 0, 0};
  g_outcome.startInCallback = again;
  g_outcome.clockAtEnd = g_drivenNow.load();
  g_cond.notify_all();
}

void OnAddrResult(sockaddr_storage* addr, NttTestResult* result, u32 err) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_outcome.calls;
  g_outcome.addr = *addr;
  g_outcome.err = err;
  g_outcome.result = *result;
  g_cond.notify_all();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

u32 Loopback() { return htonl(INADDR_LOOPBACK); }

class BwTestClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitUntil([] { return NttIsTestRunning() == 0; }, 20s)) << "a test of an earlier case still runs";
    NttSetClockSource(nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_outcome = Outcome{};
    g_startFromCallback = false;
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([] { return NttIsTestRunning() == 0; }, 20s)) << "the test task did not end";
    NttSetClockSource(nullptr);
  }
  // Waits for the callback, at most `bound`.
  Outcome AwaitResult(std::chrono::milliseconds bound = 20s) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_cond.wait_for(lock, bound, [] { return g_outcome.calls > 0; });
    return g_outcome;
  }
  Outcome Current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_outcome;
  }
};

// ---- measured rates and losses

struct RateCase {
  const char* name;
  u32 throttleKbps;
  u32 lossPermille;
  u32 startRate;
  u16 maxRate;
  u16 testSeconds;
  bool forger;         // a foreign socket sprays the client's data ports
  u32 expectRate;      // up and down, within 15% (0: not checked)
  int expectLoss;      // up and down, within 20 per mille (per mille); -1: not checked
};

class BwTestRates : public BwTestClient, public ::testing::WithParamInterface<RateCase> {};

// A datagram socket bound to `ip` (a loopback address) and a port the
// kernel chooses.
int BoundSocket(const char* ip) {
  const int sock = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &at.sin_addr);
  EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << ip;
  return sock;
}

// A sender on another host than the server's (127.0.0.2): downlink packets
// of a far round to every port the client may hold.
void Spray(std::atomic<bool>& stop) {
  const int sock = BoundSocket("127.0.0.2");
  u8 packet[640] = {};
  packet[2] = 0x7f;  // round 32512
  packet[9] = 1;     // sequence 1
  packet[11] = 1;    // count 1
  packet[35] = 1;    // round data
  while (!stop.load()) {
    for (u16 port = 5200; port < 5216; ++port) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = Loopback();
      to.sin_port = htons(port);
      (void)sendto(sock, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::this_thread::sleep_for(5ms);
  }
  close(sock);
}

TEST_P(BwTestRates, MeasuresTheThrottledLoopback) {
  const RateCase& c = GetParam();
  bwt::Options options;
  options.throttleKbps = c.throttleKbps;
  options.lossPermille = c.lossPermille;
  options.startRate = c.startRate;
  options.maxRate = c.maxRate;
  options.testSeconds = c.testSeconds;
  options.downStartRate = c.startRate != 0 ? c.startRate : 768;
  options.downMaxRate = c.maxRate;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  std::atomic<bool> stopSpray{false};
  std::thread sprayer;
  if (c.forger) sprayer = std::thread([&] { Spray(stopSpray); });

  ASSERT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_OK);
  const Outcome out = AwaitResult();
  stopSpray.store(true);
  if (sprayer.joinable()) sprayer.join();
  ASSERT_EQ(out.calls, 1) << server.Log();
  EXPECT_EQ(out.err, NTT_ERR_OK) << server.Log();
  EXPECT_EQ(out.ip, Loopback());
  EXPECT_EQ(out.port, server.CtrlPort());
  const bwt::Figures sent = server.LastFigures();
  EXPECT_EQ(out.result.upBandwidth, sent.upBandwidth) << "the figures of the server's FINISH_TEST";
  EXPECT_EQ(out.result.downBandwidth, sent.downBandwidth);
  EXPECT_EQ(out.result.upDropRate, sent.upDropRate);
  EXPECT_EQ(out.result.downDropRate, sent.downDropRate);
  if (c.expectRate != 0) {
    EXPECT_NEAR(out.result.upBandwidth, c.expectRate, c.expectRate * 0.15) << server.Log();
    EXPECT_NEAR(out.result.downBandwidth, c.expectRate, c.expectRate * 0.15) << server.Log();
  }
  if (c.expectLoss >= 0) {
    EXPECT_NEAR(out.result.upDropRate, c.expectLoss, 20) << server.Log();
    EXPECT_NEAR(out.result.downDropRate, c.expectLoss, 20) << server.Log();
  }
  if (c.forger) {
    EXPECT_GT(server.UpPackets(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, BwTestRates,
    ::testing::Values(
        // Rounds from 768 kbps up past the throttle; the last one measures it.
        RateCase{"Throttle2048", 2048, 0, 0, 11999, 2, false, 2048, -1},
        // Rounds below the throttle: only the loss option drops.
        RateCase{"Throttle512Loss5Percent", 512, 50, 448, 448, 4, false, 0, 50},
        // Datagrams from another host change nothing.
        RateCase{"ForeignHostDropped", 2048, 0, 0, 11999, 2, true, 2048, -1}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// ---- failures of the server

struct FailureCase {
  const char* name;
  bwt::Mode mode;
  bool drivenClock;   // the silence is waited out on the driven clock
  u64 advanceUs;      // how far the driven clock moves before the result is due
  bool callback;      // false: the test ends without a callback
  u32 err;
};

class BwTestFailures : public BwTestClient, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BwTestFailures, EndsWithTheCodeAndZeroFigures) {
  const FailureCase& c = GetParam();
  bwt::Options options;
  options.mode = c.mode;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  if (c.drivenClock) NttSetClockSource(&DrivenClock);

  ASSERT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_OK);
  if (c.drivenClock) {
    ASSERT_TRUE(WaitUntil([&] { return server.Accepted() == 1; }, 10s));
    // Nothing comes while the clock stands short of the time-out.
    g_drivenNow.fetch_add(c.advanceUs - 200000);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Current().calls, 0) << "ended before the time-out";
    EXPECT_EQ(NttIsTestRunning(), 1);
    // Then past it, in steps, until the loop sees it.
    ASSERT_TRUE(WaitUntil(
        [&] {
          g_drivenNow.fetch_add(100000);
          return Current().calls > 0;
        },
        10s));
  }
  if (c.callback) {
    const Outcome out = AwaitResult();
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.result.upBandwidth, 0u);
    EXPECT_EQ(out.result.upDropRate, 0u);
    EXPECT_EQ(out.result.downBandwidth, 0u);
    EXPECT_EQ(out.result.downDropRate, 0u);
  } else {
    ASSERT_TRUE(WaitUntil([] { return NttIsTestRunning() == 0; }, 20s));
    EXPECT_EQ(Current().calls, 0) << "a malformed message ends the test without a result";
  }
  EXPECT_TRUE(WaitUntil([] { return NttIsTestRunning() == 0; }, 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, BwTestFailures,
    ::testing::Values(FailureCase{"SilentServer", bwt::Mode::kSilent, true, 2000000, true, NTT_ERR_CONNECT},
                      FailureCase{"ClosesMidTest", bwt::Mode::kCloseMidTest, false, 0, true, NTT_ERR_CTRL_READ},
                      FailureCase{"TruncatedStartThenClose", bwt::Mode::kTruncatedStart, false, 0, true,
                                  NTT_ERR_CTRL_READ},
                      FailureCase{"TruncatedStartRestNeverComes", bwt::Mode::kTruncatedStartOpen, true, 4000000, true,
                                  NTT_ERR_CTRL_READ},
                      FailureCase{"StartWithoutMarker", bwt::Mode::kBadMarker, false, 0, false, 0},
                      FailureCase{"StartOfTheOtherFamily", bwt::Mode::kWrongFamilyStart, false, 0, false, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- servers that hold the test open

struct HoldCase {
  const char* name;
  bwt::Mode mode;
  u16 testSeconds;  // the time limit the server sets
  u64 stepUs;       // the driven clock's step
  u32 chatterEvery; // steps from one chatter step of the server to the next (0: none)
  u64 endsAfterUs;  // the test ends at this much clock after the start message, or up to three steps later
  // A datagram from this address (another port than the server's) to the
  // client's data port each step; none when null.
  const char* foreigner = nullptr;
};

// A foreign datagram of downlink form (round 1, sequence 1 of 1).
void SendForeign(int sock, u16 port) {
  u8 packet[640] = {};
  packet[3] = 1;   // round 1
  packet[9] = 1;   // sequence 1
  packet[11] = 1;  // count 1
  packet[35] = 1;  // round data
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = Loopback();
  to.sin_port = htons(port);
  (void)sendto(sock, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

class BwTestHolds : public BwTestClient, public ::testing::WithParamInterface<HoldCase> {};

// Whatever the server keeps doing, the test ends by its time limit (the
// server's, lowered to the client's longest) with the code of a timed-out
// test and zero figures, and the next start is accepted.
TEST_P(BwTestHolds, TheTestEndsByItsTimeLimit) {
  const HoldCase& c = GetParam();
  bwt::Options options;
  options.mode = c.mode;
  options.testSeconds = c.testSeconds;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  NttSetClockSource(&DrivenClock);
  ASSERT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_OK);
  ASSERT_TRUE(WaitUntil([&] { return server.StartsSent() == 1; }, 10s));
  const u64 start = g_drivenNow.load();
  // The clock moves one step at a time, the server's chatter sent before
  // the steps it is due at, and the next step only once the test task has
  // read the clock since (so that it keeps up), until the result comes or
  // ten minutes of clock have passed.
  const int foreign = BoundSocket(c.foreigner ? c.foreigner : "127.0.0.1");
  bool ended = false;
  bool stepped = true;
  for (u32 step = 0; stepped && !ended && g_drivenNow.load() - start <= 600ull * 1000000; ++step) {
    if (c.chatterEvery != 0 && step % c.chatterEvery == 0) stepped = server.Chatter();
    if (c.foreigner && server.ClientDataPort() != 0) SendForeign(foreign, server.ClientDataPort());
    const u64 reads = g_clockReads.load();
    g_drivenNow.fetch_add(c.stepUs);
    stepped = stepped && WaitUntil([&] { return g_clockReads.load() > reads || Current().calls > 0; }, 10s);
    ended = Current().calls > 0;
  }
  close(foreign);
  ASSERT_TRUE(stepped) << "the server's chatter or the test task's clock read did not come";
  const Outcome out = Current();
  ASSERT_EQ(out.calls, 1) << "no result after " << (g_drivenNow.load() - start) / 1000 << " ms of clock";
  const u64 took = out.clockAtEnd - start;
  EXPECT_EQ(out.err, NTT_ERR_CONNECT);
  EXPECT_EQ(out.result.upBandwidth + out.result.upDropRate + out.result.downBandwidth + out.result.downDropRate, 0u);
  EXPECT_GE(took, c.endsAfterUs) << "ended before its time limit";
  EXPECT_LE(took, c.endsAfterUs + 3 * c.stepUs);
  ASSERT_TRUE(WaitUntil([] { return NttIsTestRunning() == 0; }, 10s));
  NttSetClockSource(nullptr);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_outcome = Outcome{};
  }
  bwt::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  EXPECT_EQ(NttStartBandwidthTest(Loopback(), refusing.Port(), &OnResult), NTT_START_OK);
  EXPECT_EQ(AwaitResult().err, NTT_ERR_CONNECT);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, BwTestHolds,
    ::testing::Values(
        // The longest limit a server can set (18 h) is lowered to 60 s: the
        // uplink ends then, and the silence after it ends the test 2 s later.
        HoldCase{"SilentAfterAStartOf65535Seconds", bwt::Mode::kStartThenSilent, 65535, 250000, 0, 62000000},
        // Reports for another round every 1.5 s keep the silence away: the
        // test ends 2 x 2 s + 10 s after its start message.
        HoldCase{"ReportsAnotherRoundEvery1500ms", bwt::Mode::kReportsAnotherRound, 2, 100000, 15, 14000000},
        // Downlink data every 100 ms, for ever: the same bound.
        HoldCase{"DownlinkDataEvery100ms", bwt::Mode::kEndlessDownlink, 2, 100000, 1, 14000000},
        // A silent server while another host sends datagrams to the
        // client's data port: they are no sign of the server, and the
        // silence after the 2 s uplink ends the test 2 s later.
        HoldCase{"SilentWhileAnotherHostSendsData", bwt::Mode::kStartThenSilent, 2, 100000, 0, 4000000, "127.0.0.2"},
        // Datagrams from the server's address are the server's whatever
        // their port: they keep the silence away, and the test ends by the
        // bound of endless downlink data.
        HoldCase{"DataFromAnotherPortOfTheServersAddress", bwt::Mode::kStartThenSilent, 2, 100000, 0, 14000000,
                 "127.0.0.1"}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(BwTestClient, RefusedConnectionGivesCode4) {
  bwt::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  ASSERT_EQ(NttStartBandwidthTest(Loopback(), refusing.Port(), &OnResult), NTT_START_OK);
  const Outcome out = AwaitResult();
  ASSERT_EQ(out.calls, 1);
  EXPECT_EQ(out.err, NTT_ERR_CONNECT);
  EXPECT_EQ(out.result.upBandwidth + out.result.downBandwidth, 0u);
}

// ---- start results

TEST_F(BwTestClient, StartRefusesMissingArguments) {
  struct Row {
    u32 ip;
    u32 port;
    NttResultCallback cb;
  };
  for (const Row& r : {Row{0, 80, &OnResult}, Row{Loopback(), 0, &OnResult}, Row{Loopback(), 80, nullptr}}) {
    EXPECT_EQ(NttStartBandwidthTest(r.ip, r.port, r.cb), NTT_START_BAD_ARG);
    EXPECT_EQ(NttIsTestRunning(), 0) << "no task starts";
  }
  EXPECT_EQ(NttStartBandwidthTestAddr(nullptr, &OnAddrResult), NTT_START_BAD_ARG);
  sockaddr_storage v4{};
  v4.ss_family = AF_INET;
  EXPECT_EQ(NttStartBandwidthTestAddr(&v4, nullptr), NTT_START_BAD_ARG);
  EXPECT_EQ(_NSTClientStartTest(nullptr, reinterpret_cast<void (*)()>(&OnResult), 1), NTT_START_BAD_ARG);
}

TEST_F(BwTestClient, AddressEntryRefusesIpv6AndOtherFamilies) {
  sockaddr_storage v6{};
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&v6);
  a6->sin6_family = AF_INET6;
  a6->sin6_addr = in6addr_loopback;
  a6->sin6_port = htons(5001);
  EXPECT_EQ(NttStartBandwidthTestAddr(&v6, &OnAddrResult), NTT_START_FAILED);
  sockaddr_storage unix{};
  unix.ss_family = AF_UNIX;
  EXPECT_EQ(_NSTClientStartTest(&unix, reinterpret_cast<void (*)()>(&OnAddrResult), 2), NTT_START_BUSY);
  EXPECT_EQ(NttIsTestRunning(), 0);
}

TEST_F(BwTestClient, SecondStartWhileOneRunsGives3) {
  bwt::Options options;
  options.mode = bwt::Mode::kSilent;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  NttSetClockSource(&DrivenClock);
  ASSERT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_OK);
  EXPECT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_BUSY);
  sockaddr_storage v4{};
  reinterpret_cast<sockaddr_in*>(&v4)->sin_family = AF_INET;
  reinterpret_cast<sockaddr_in*>(&v4)->sin_addr.s_addr = Loopback();
  reinterpret_cast<sockaddr_in*>(&v4)->sin_port = htons(server.CtrlPort());
  EXPECT_EQ(NttStartBandwidthTestAddr(&v4, &OnAddrResult), NTT_START_BUSY);
  ASSERT_TRUE(WaitUntil(
      [&] {
        g_drivenNow.fetch_add(250000);
        return Current().calls > 0;
      },
      10s));
  EXPECT_EQ(Current().err, NTT_ERR_CONNECT);
  EXPECT_EQ(server.Accepted(), 1u) << "the second start made no connection";
}

TEST_F(BwTestClient, StartFromTheCallbackGives3) {
  g_startFromCallback = true;
  bwt::Options options;
  options.mode = bwt::Mode::kCloseMidTest;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(NttStartBandwidthTest(Loopback(), server.CtrlPort(), &OnResult), NTT_START_OK);
  const Outcome out = AwaitResult();
  ASSERT_EQ(out.calls, 1);
  EXPECT_EQ(out.startInCallback, NTT_START_BUSY) << "the task still runs during its callback";
}

// A server reached at the wildcard address that names another host as its
// data address: the data goes to the peer of the control connection, never
// to the host the message names.
TEST_F(BwTestClient, DataGoesToTheControlPeerNotTheAnnouncedHost) {
  bwt::Options options;
  options.announcedDataIp = inet_addr("192.0.2.1");
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  sockaddr_storage any{};
  auto* a = reinterpret_cast<sockaddr_in*>(&any);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = INADDR_ANY;
  a->sin_port = htons(server.CtrlPort());
  ASSERT_EQ(NttStartBandwidthTestAddr(&any, &OnAddrResult), NTT_START_OK);
  const Outcome out = AwaitResult();
  ASSERT_EQ(out.calls, 1) << server.Log();
  EXPECT_EQ(out.err, NTT_ERR_OK) << server.Log();
  EXPECT_GT(server.UpPackets(), 0u) << "the uplink reached the server";
  EXPECT_GT(out.result.upBandwidth, 0u);
}

// The common start takes IPv6: START_TEST_V6C, the data over ::1, the
// figures to the address callback with the server's address.
TEST_F(BwTestClient, Ipv6TestThroughTheCommonStart) {
  bwt::Options options;
  options.ipv6 = true;
  options.testSeconds = 1;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  sockaddr_storage v6{};
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&v6);
  a6->sin6_family = AF_INET6;
  a6->sin6_addr = in6addr_loopback;
  a6->sin6_port = htons(server.CtrlPort());
  ASSERT_EQ(_NSTClientStartTest(&v6, reinterpret_cast<void (*)()>(&OnAddrResult), 2), NTT_START_OK);
  const Outcome out = AwaitResult();
  ASSERT_EQ(out.calls, 1) << server.Log();
  EXPECT_EQ(out.err, NTT_ERR_OK) << server.Log();
  EXPECT_EQ(out.addr.ss_family, AF_INET6);
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&out.addr)->sin6_port, htons(server.CtrlPort()));
  EXPECT_GT(out.result.upBandwidth, 0u) << server.Log();
  EXPECT_GT(out.result.downBandwidth, 0u) << server.Log();
  EXPECT_GT(server.UpPackets(), 0u);
}

}  // namespace bwtest_client_test
