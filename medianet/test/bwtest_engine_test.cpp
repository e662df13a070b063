// The bandwidth-test client's protocol engine without a task, on a driven
// clock: round set-up (rates, packet lengths, durations, the top rate), the
// next rate after a report, the finish messages on a socket pair, and the
// downlink reports.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bwtest/mnet_bwtest.h"
#include "bwtest/mnet_bwtest_internal.h"

namespace bwtest_engine_test {

u64 g_now = 5'000'000'000ull;
u64 Clock() { return g_now; }

void Put16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
void Put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
u32 Get32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
u16 Get16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

std::vector<u8> StartTest(u32 startRate, u16 maxRate, u16 seconds, u16 dataPort = 5001) {
  std::vector<u8> m(36, 0);
  Put32(m.data(), NTT_START_TEST);
  m[4] = 1;
  Put16(m.data() + 8, 77);
  Put16(m.data() + 10, dataPort);
  Put16(m.data() + 18, maxRate);
  Put16(m.data() + 20, seconds);
  Put32(m.data() + 24, startRate);
  return m;
}

std::vector<u8> Report(u16 round, u16 seq, u16 lost, u32 elapsed) {
  std::vector<u8> m(20, 0);
  Put32(m.data(), NTT_RECV_REPORT);
  m[4] = 1;
  Put32(m.data() + 8, elapsed);
  Put16(m.data() + 12, 77);
  Put16(m.data() + 14, round);
  Put16(m.data() + 16, seq);
  Put16(m.data() + 18, lost);
  return m;
}

std::vector<u8> Finish(u32 type, u32 bw1, u32 loss1, u32 bw2, u32 loss2) {
  std::vector<u8> m(type == NTT_FINISH_TEST ? 52 : 32, 0);
  Put32(m.data(), type);
  m[4] = 1;
  Put32(m.data() + 16, bw1);
  Put32(m.data() + 24, loss1);
  if (type == NTT_FINISH_TEST) {
    Put32(m.data() + 36, bw2);
    Put32(m.data() + 44, loss2);
  }
  return m;
}

class BwTestEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NttIsTestRunning(), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair_), 0);
    NttSetClockSource(&Clock);
    StartOverWithTheLoopbackServer();
  }
  void TearDown() override {
    NttSetClockSource(nullptr);
    NttResetForReplay(AF_INET, nullptr);
    close(pair_[0]);
    close(pair_[1]);
  }
  // A fresh engine whose server is on the loopback and whose control
  // connection is the socket pair's first end.
  void StartOverWithTheLoopbackServer() {
    sockaddr_storage server{};
    auto* a = reinterpret_cast<sockaddr_in*>(&server);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(9);
    NttResetForReplay(AF_INET, &server);
    NttSenderState()->ctrlSock = pair_[0];
  }
  int Dispatch(const std::vector<u8>& m) { return NttDispatchCtrlMsg(m.data(), static_cast<s32>(m.size())); }
  // What the client sent on the control connection since the last call.
  std::vector<u8> Sent() {
    std::vector<u8> out(4096);
    const ssize_t n = recv(pair_[1], out.data(), out.size(), MSG_DONTWAIT);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  // Every packet of the round counted as sent (the data socket is none).
  void SendWholeRound() {
    NttSender& s = *NttSenderState();
    g_now = s.roundStartTs + static_cast<u64>(s.interval) * (s.packetCount + 1);
    NttSendRound(-1, g_now);
    ASSERT_EQ(s.sentCount, s.packetCount);
  }
  int pair_[2] = {-1, -1};
};

struct SetupCase {
  u32 startRate;
  u16 maxRate;
  u16 seconds;
  u32 rate;      // of the first round
  u16 len;
  u32 durationMs;
};

class BwTestRoundSetup : public BwTestEngine, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(BwTestRoundSetup, RateLengthAndCount) {
  const SetupCase& c = GetParam();
  ASSERT_EQ(Dispatch(StartTest(c.startRate, c.maxRate, c.seconds)), 1);
  const NttSender& s = *NttSenderState();
  ASSERT_EQ(s.state, NTT_STATE_SENDING);
  EXPECT_EQ(s.round, 1);
  EXPECT_EQ(s.roundRate, c.rate);
  EXPECT_EQ(s.packetLen, c.len);
  // The packets of the planned duration at the rate, 42 bytes charged each.
  const u64 count = static_cast<u64>(c.rate) * 128 * c.durationMs / (c.len + 42u) / 1000;
  EXPECT_EQ(s.packetCount, count);
  EXPECT_LE(s.packetCount, 10240);
  EXPECT_GT(s.interval, 0u);
  // Paced so that the round's packets take about its duration.
  const u64 planned = static_cast<u64>(s.interval) * ((s.packetCount + s.burst - 1) / s.burst);
  EXPECT_NEAR(static_cast<double>(planned), c.durationMs * 1000.0, c.durationMs * 1000.0 * 0.2 + 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BwTestRoundSetup,
    ::testing::Values(SetupCase{0, 11999, 10, 768, 982, 1400},        // start rate 0: 768
                      SetupCase{3000, 1000, 10, 1000, 982, 1400},     // the maximum lowers the start
                      SetupCase{512, 11999, 10, 512, 640, 1400},
                      SetupCase{513, 11999, 10, 513, 982, 1400},
                      SetupCase{2048, 11999, 10, 2048, 1358, 2000},
                      SetupCase{2049, 11999, 10, 2049, 1418, 2000},
                      SetupCase{1499, 11999, 10, 1499, 1358, 1400},
                      SetupCase{1500, 11999, 10, 1500, 1358, 2000},
                      // The last step of the curve, 230 per cent ...
                      SetupCase{10499, 11999, 10, 10499, 1418, 4600},
                      // ... also for a faster start lowered to the maximum.
                      SetupCase{20000, 10499, 10, 10499, 1418, 4600},
                      // 25404 packets in 27.6 s: shortened to 3.45 s.
                      SetupCase{10499, 11999, 60, 10499, 1418, 3450},
                      // A time limit above 60 s is lowered to 60 s (the rounds planned as for 60 s).
                      SetupCase{0, 11999, 61, 768, 982, 8400}, SetupCase{0, 11999, 65535, 768, 982, 8400}));

// A first round at 10500 kbps or more (after the maximum) lies beyond the
// duration curve: the uplink ends without a packet, with the finish message.
TEST_F(BwTestEngine, ARateBeyondTheDurationCurveEndsTheUplinkWithoutSending) {
  struct Case {
    u32 startRate;
    u16 maxRate;
    int logged;  // the rate in the log line
  };
  for (const Case& c : {Case{10500, 11999, 10500}, Case{11999, 11999, 11999}, Case{12000, 65535, 12000},
                        Case{20000, 65535, 20000}, Case{65535, 10500, 10500}}) {
    SCOPED_TRACE(c.startRate);
    NttResetForReplay(AF_INET, nullptr);
    StartOverWithTheLoopbackServer();
    NttSender& s = *NttSenderState();
    testing::internal::CaptureStdout();
    ASSERT_EQ(Dispatch(StartTest(c.startRate, c.maxRate, 10)), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("BUG, no duraiton curve for rate " + std::to_string(c.logged) + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("amend duration"), std::string::npos) << out;
    EXPECT_EQ(s.state, NTT_STATE_FINISHED);
    EXPECT_EQ(s.sentCount, 0u);
    EXPECT_EQ(s.NextSendTs, UINT64_MAX);
    const std::vector<u8> sent = Sent();
    ASSERT_EQ(sent.size(), 32u);
    EXPECT_EQ(Get32(sent.data()), NTT_FINISH_SEND);
  }
}

// A next rate beyond the curve ends the uplink too: at a maximum of 11999
// kbps, a round at 3600 kbps that measured about that without loss asks for
// three times it.
TEST_F(BwTestEngine, ANextRateBeyondTheDurationCurveEndsTheUplink) {
  ASSERT_EQ(Dispatch(StartTest(3600, 11999, 10)), 1);
  NttSender& s = *NttSenderState();
  ASSERT_EQ(s.roundRate, 3600u);
  // The round's bursts, all due at once.
  g_now = s.roundStartTs + static_cast<u64>(s.interval) * ((s.packetCount + s.burst - 1) / s.burst);
  NttSendRound(-1, g_now);
  ASSERT_EQ(s.sentCount, s.packetCount);
  const u16 seq = s.packetCount;
  // About 3600 kbps measured: each packet of 1460 bytes in 3.17 ms.
  const u32 per = static_cast<u32>((s.packetLen + 42u) * 8 * 1000000ull / (3600ull * 1024));
  testing::internal::CaptureStdout();
  ASSERT_EQ(Dispatch(Report(1, seq, 0, static_cast<u32>(seq) * per)), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("BUG, no duraiton curve for rate 10"), std::string::npos) << out;
  EXPECT_EQ(s.state, NTT_STATE_FINISHED);
  EXPECT_EQ(s.round, 2);
}

struct NextRateCase {
  u16 lost;       // of 179 packets at 1024 kbps, measured 1000 kbps
  bool zeroRate;  // the report measures nothing
  u32 next;       // 0: the uplink finishes
};

class BwTestNextRate : public BwTestEngine, public ::testing::WithParamInterface<NextRateCase> {};

TEST_P(BwTestNextRate, FollowsTheReport) {
  const NextRateCase& c = GetParam();
  ASSERT_EQ(Dispatch(StartTest(1024, 4000, 10)), 1);
  NttSender& s = *NttSenderState();
  ASSERT_EQ(s.packetCount, 179);
  SendWholeRound();
  const u16 seq = s.packetCount;
  // 1000 kbps: (seq - lost) packets of 1024 bytes in 8 ms each.
  const u32 elapsed = c.zeroRate ? 0xFFFFFFFFu : static_cast<u32>(seq - c.lost) * 8000;
  ASSERT_EQ(Dispatch(Report(1, seq, c.lost, elapsed)), 1);
  if (c.next == 0) {
    EXPECT_EQ(s.state, NTT_STATE_FINISHED);
    const std::vector<u8> sent = Sent();
    ASSERT_EQ(sent.size(), 32u) << "FINISH_SEND: the server's has not come";
    EXPECT_EQ(Get32(sent.data()), NTT_FINISH_SEND);
    EXPECT_EQ(Get32(sent.data() + 16), 1000u) << "the round's bandwidth";
  } else {
    EXPECT_EQ(s.state, NTT_STATE_SENDING);
    EXPECT_EQ(s.round, 2);
    EXPECT_EQ(s.roundRate, c.next);
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_EQ(s.results[0].rate, 1024u);
}

INSTANTIATE_TEST_SUITE_P(Engine, BwTestNextRate,
                         ::testing::Values(NextRateCase{1, false, 2976},   // 5 per mille: 3x
                                           NextRateCase{6, false, 1472},   // 33: 1.5x
                                           NextRateCase{13, false, 992},   // 72: the rate itself
                                           NextRateCase{22, false, 0},     // 122: finished
                                           NextRateCase{0, true, 768}));   // nothing measured: 768

TEST_F(BwTestEngine, RepeatedRateFinishes) {
  // 448 measured 448 with 30 per mille: 1.5x is lowered to the maximum 448,
  // the rate of the round just closed.
  ASSERT_EQ(Dispatch(StartTest(448, 448, 10)), 1);
  NttSender& s = *NttSenderState();
  SendWholeRound();
  const u16 seq = s.packetCount;
  const u16 lost = static_cast<u16>(seq * 3 / 100);
  const u32 elapsed = static_cast<u32>(static_cast<u64>(seq - lost) * 682 * 8 * 1000000 / (448 * 1024));
  ASSERT_EQ(Dispatch(Report(1, seq, lost, elapsed)), 1);
  EXPECT_EQ(s.state, NTT_STATE_FINISHED);
}

TEST_F(BwTestEngine, FinishSendThenFinishTestAndTheResult) {
  ASSERT_EQ(Dispatch(StartTest(1024, 4000, 10)), 1);
  NttSender& s = *NttSenderState();
  SendWholeRound();
  ASSERT_EQ(Dispatch(Report(1, s.packetCount, 30, (s.packetCount - 30) * 8000)), 1);
  ASSERT_EQ(s.state, NTT_STATE_FINISHED);
  std::vector<u8> sent = Sent();
  ASSERT_EQ(sent.size(), 32u);
  EXPECT_EQ(Get32(sent.data()), NTT_FINISH_SEND);
  EXPECT_EQ(std::memcmp(sent.data() + 4, "\x01\x00\x00\x00", 4), 0) << "the marker";
  EXPECT_EQ(Get16(sent.data() + 8), 77) << "the test id";

  // The server's FINISH_SEND: now the client knows both blocks.
  ASSERT_EQ(Dispatch(Finish(NTT_FINISH_SEND, 3333, 12, 0, 0)), 1);
  sent = Sent();
  ASSERT_EQ(sent.size(), 52u);
  EXPECT_EQ(Get32(sent.data()), NTT_FINISH_TEST);
  EXPECT_EQ(Get32(sent.data() + 16), 1000u) << "block 1: the best uplink round";
  EXPECT_EQ(Get32(sent.data() + 36), 3333u) << "block 2: the server's downlink block";
  EXPECT_EQ(Get32(sent.data() + 44), 12u);

  // The server's FINISH_TEST ends the test with its figures.
  EXPECT_EQ(Dispatch(Finish(NTT_FINISH_TEST, 2500, 7, 1800, 3)), 0);
  const NttTestResult r = NttLastResult();
  EXPECT_EQ(r.downBandwidth, 2500u);
  EXPECT_EQ(r.downDropRate, 7u);
  EXPECT_EQ(r.upBandwidth, 1800u);
  EXPECT_EQ(r.upDropRate, 3u);
}

TEST_F(BwTestEngine, NoDataPortFinishesAtOnceWithAZeroBlock) {
  ASSERT_EQ(Dispatch(StartTest(1024, 4000, 10, /*dataPort=*/0)), 1);
  EXPECT_EQ(NttSenderState()->state, NTT_STATE_FINISHED);
  const std::vector<u8> sent = Sent();
  ASSERT_EQ(sent.size(), 32u);
  for (size_t i = 12; i < 32; ++i) EXPECT_EQ(sent[i], 0) << "byte " << i;
}

// A test starts once: a start message that comes again (however often)
// changes neither the running round nor the test's time limit and start.
TEST_F(BwTestEngine, AStartThatComesAgainIsIgnored) {
  ASSERT_EQ(Dispatch(StartTest(1024, 4000, 10)), 1);
  const NttSender& s = *NttSenderState();
  const NttSender first = s;
  for (int i = 0; i < 20; ++i) {
    g_now += 30000;
    std::vector<u8> again = StartTest(2048, 8000, 60, 6001);
    Put16(again.data() + 8, static_cast<u32>(100 + i));  // another test id
    ASSERT_EQ(Dispatch(again), 1) << i;
  }
  EXPECT_EQ(s.round, 1);
  EXPECT_EQ(s.state, NTT_STATE_SENDING);
  EXPECT_EQ(s.testId, first.testId);
  EXPECT_EQ(s.testSeconds, 10);
  EXPECT_EQ(s.startTs, first.startTs);
  EXPECT_EQ(s.roundRate, 1024u);
  EXPECT_EQ(s.maxRate, 4000);
  EXPECT_EQ(std::memcmp(&s.peerAddr, &first.peerAddr, sizeof s.peerAddr), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(BwTestEngine, MalformedMessagesEndTheTest) {
  std::vector<u8> start = StartTest(1024, 4000, 10);
  start[7] = 1;  // marker 01 00 00 01
  EXPECT_EQ(Dispatch(start), 0);
  start = StartTest(1024, 4000, 10);
  start.resize(30);
  EXPECT_EQ(Dispatch(start), 0);
  std::vector<u8> v6(164, 0);
  Put32(v6.data(), NTT_START_TEST_V6C);
  v6[4] = 1;
  EXPECT_EQ(Dispatch(v6), 0) << "START_TEST_V6C in an IPv4 test";
  std::vector<u8> four(8, 0);
  Put32(four.data(), NTT_TYPE_4);
  EXPECT_EQ(Dispatch(four), 0);
  EXPECT_EQ(Dispatch(Finish(NTT_FINISH_TEST, 1, 1, 1, 1)), 0);
  EXPECT_TRUE(Sent().empty()) << "nothing is sent on a bad message";
}

TEST_F(BwTestEngine, DownlinkReportsCountTheBitmap) {
  NttSender& s = *NttSenderState();
  u8 packet[640] = {};
  auto data = [&](u16 round, u16 seq, u16 count, bool roundData) {
    Put16(packet + 2, round);
    Put16(packet + 8, seq);
    Put16(packet + 10, count);
    Put32(packet + 32, roundData ? 3 : 2);
    g_now += 1000;
    NttOnDataPacket(packet, sizeof packet, g_now);
  };
  // Without the round-data flag only the echo moves.
  data(1, 5, 10, false);
  EXPECT_EQ(s.downLastSeq, 5);
  EXPECT_EQ(s.downRound, 0);
  EXPECT_EQ(s.downPhase, 0);
  EXPECT_TRUE(Sent().empty());

  data(1, 1, 10, true);
  data(1, 2, 10, true);
  data(1, 4, 10, true);
  EXPECT_EQ(s.downPhase, 1);
  EXPECT_EQ(s.downBytes, 3u * (640 + 42));
  // Not sending: every packet is reported; the last one has 4 - 3 lost.
  const std::vector<u8> sent = Sent();
  ASSERT_EQ(sent.size(), 60u);
  const u8* last = sent.data() + 40;
  EXPECT_EQ(Get32(last), NTT_RECV_REPORT);
  EXPECT_EQ(Get32(last + 8), 2000u) << "since the round's first packet";
  EXPECT_EQ(Get16(last + 14), 1);
  EXPECT_EQ(Get16(last + 16), 4);
  EXPECT_EQ(Get16(last + 18), 1);

  // Sequence numbers outside the bitmap are not marked; a new round clears it.
  data(1, 0, 10, true);
  data(1, 10241, 10, true);
  data(2, 1, 65535, true);
  EXPECT_EQ(s.downRound, 2);
  EXPECT_EQ(s.downBitmap[0], 1);
  // After the server's FINISH_SEND no more reports.
  (void)Sent();
  ASSERT_EQ(Dispatch(Finish(NTT_FINISH_SEND, 1, 0, 0, 0)), 1);
  data(2, 2, 65535, true);
  EXPECT_TRUE(Sent().empty());
}

TEST(BwTestBestRound, ChoosesTheFastestUsableRound) {
  struct Row {
    std::vector<NttRoundResult> results;
    u32 best;
  };
  const std::vector<Row> rows = {
      {{{800, 768, 0, 1}, {2100, 2304, 0, 1}, {1900, 2048, 0, 1}}, 1},
      {{{800, 768, 0, 1}, {800, 2304, 0, 1}}, 0},          // equal: the earlier
      {{{0, 768, 0, 1}, {0, 2304, 0, 1}}, 0},              // none usable
      {{{900, 768, 60, 1}, {2000, 2304, 80, 1}, {1000, 1024, 60, 1}}, 2},  // lowest loss, then rate
      {{{900, 768, 60, 1}, {500, 2304, 40, 1}}, 1},        // loss 40 beats any rate above 50
  };
  for (const Row& r : rows) EXPECT_EQ(NttSelectBestRound(r.results.data(), static_cast<u32>(r.results.size())), r.best);
}

}  // namespace bwtest_engine_test
