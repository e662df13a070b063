// The bandwidth test of the misc component on the bus: the RTC answer, the
// client's result with its caps and rounding, the start retries, the
// time-out and the command checks.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "bwtest/mnet_bwtest.h"
#include "misc_fixture.h"
#include "mtmisc/bandwidth_client.h"
#include "mtmsg/msgnames.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "testing/bwt_server.h"

namespace {

using namespace std::chrono_literals;
using misctest::MiscFixture;
using misctest::Status;

constexpr char kBandwidthKey[] = "emMt_Rt_BandWidth";
// A reported bandwidth: a multiple of 64 below the cap.
constexpr uint32_t kMiscMask = 0x3FC0;

// A timer of d ms fires in the 100 ms step after d: these steps stop short
// of it and pass it.
constexpr auto kShort = -100ms;
constexpr auto kPast = 100ms;

// Moves the clock in 100 ms steps until the client has been started `n`
// times (at most `limit`).
bool AdvanceUntilStarts(MiscFixture& fx, size_t n, std::chrono::milliseconds limit) {
  for (auto t = 0ms; t < limit; t += 100ms) {
    if (fx.Client().Starts().size() >= n) return true;
    fx.Bus().AdvanceBy(100ms);
  }
  return fx.Client().Starts().size() >= n;
}

void SetProtocols(mt::EmMtCallState state, mt::EmConfProtocol callProtocol, mt::EmConfProtocol configured) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  call.set_conf_protocol(callProtocol);
  MiscFixture::Write("emMt_Rt_CallInfo", call);
  mt::TMTCallerProtocol cfg;
  cfg.set_protocol(configured);
  MiscFixture::Write("emMt_Cfg_CallProtocol", cfg);
}

// ---- which protocol runs a test

struct ProtocolCase {
  const char* name;
  mt::EmMtCallState state;
  mt::EmConfProtocol callProtocol;
  mt::EmConfProtocol configured;
  bool runsTest;
};
void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

class MiscProtocolTest : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(MiscProtocolTest, RtcAnswersAtOnceOtherwiseTheClientStarts) {
  const ProtocolCase& c = GetParam();
  MiscFixture fx;
  SetProtocols(c.state, c.callProtocol, c.configured);
  const mt::TMTNetStatus before = Status(true, 1, 2, 3, 4);
  MiscFixture::Write(kBandwidthKey, before);

  fx.Command("192.0.2.7", 0x10000 | 5001);  // only the port's low 16 bits count

  if (c.runsTest) {
    ASSERT_EQ(fx.Client().Starts().size(), 1u);
    EXPECT_EQ(fx.Client().Starts()[0].ip, inet_addr("192.0.2.7"));
    EXPECT_EQ(fx.Client().Starts()[0].port, 5001);
    EXPECT_EQ(fx.LogCount("ip: 192.0.2.7 port:5001"), 1u);
    fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  } else {
    EXPECT_TRUE(fx.Client().Starts().empty());
    fx.Svc().Expect(ev::Ev_MT_BandwidthTestResult_Ntf).With(Status(false, 8192, 0, 8192, 0));
    fx.Svc().ExpectNothingElse();
    // No time-out follows: no test is running.
    fx.Bus().AdvanceBy(15s);
    fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  }
  EXPECT_EQ(MiscFixture::Read<mt::TMTNetStatus>(kBandwidthKey).SerializeAsString(), before.SerializeAsString())
      << "the command itself stores nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, MiscProtocolTest,
    ::testing::Values(ProtocolCase{"RtcCall", mt::emCallConnected, mt::emrtc, mt::emsip, false},
                      ProtocolCase{"NoCallRtcConfigured", mt::emCallIdle, mt::emsip, mt::emrtc, false},
                      ProtocolCase{"SipCallRtcConfigured", mt::emCallConnected, mt::emsip, mt::emrtc, true},
                      ProtocolCase{"NoCallSipConfigured", mt::emCallIdle, mt::emrtc, mt::emsip, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the client's result

struct ResultCase {
  const char* name;
  uint32_t model;
  std::array<uint32_t, 4> values;  // up bandwidth, up drop, down bandwidth, down drop
  int32_t errCode;
  mt::TMTNetStatus expected;
};
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

mt::TMTNetStatus EmptyTimedOut() {
  mt::TMTNetStatus status;
  status.set_is_timeout(true);
  status.mutable_up_bandwidth_info();
  status.mutable_down_bandwidth_info();
  return status;
}

class MiscResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(MiscResultTest, IsCappedRoundedStoredAndReported) {
  const ResultCase& c = GetParam();
  MiscFixture fx({.model = c.model});
  fx.Command();
  ASSERT_EQ(fx.Client().Starts().size(), 1u);

  fx.CallBack(c.values, c.errCode);
  mtbustest::Expectation result = fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf);
  ASSERT_TRUE(result.Found());
  result.With(c.expected);
  EXPECT_EQ(MiscFixture::Read<mt::TMTNetStatus>(kBandwidthKey).SerializeAsString(), c.expected.SerializeAsString());

  // The result came back to misc over the bus and stopped the time-out.
  fx.Bus().AdvanceBy(13s);
  fx.Svc().ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(
    Results, MiscResultTest,
    ::testing::Values(ResultCase{"Capped", 1, {10000, 7, 5000, 9}, 0, Status(false, 8192, 7, 4992, 9)},
                      ResultCase{"EntryModel", 47, {10000, 7, 5000, 9}, 0, Status(false, 4096, 7, 4096, 9)},
                      ResultCase{"SmallRoundsDown", 1, {63, 0, 130, 1}, 0, Status(false, 0, 0, 128, 1)},
                      ResultCase{"NoDownstream", 1, {3000, 4, 0, 6}, 0, Status(true, 2944, 4, 0, 6)},
                      ResultCase{"ClientError", 1, {10000, 7, 5000, 9}, 5, EmptyTimedOut()}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- starts, retries and the time-out

TEST(MiscBandwidthTest, FiveFailedStartsGiveATimedOutResultThreeSecondsAfterTheFifth) {
  MiscFixture fx;
  fx.Client().Results({kMtNttCannotStart});
  fx.Command();
  EXPECT_EQ(fx.Client().Starts().size(), 1u);
  for (size_t n = 2; n <= 5; ++n) {
    fx.Bus().AdvanceBy(3s + kShort);
    EXPECT_EQ(fx.Client().Starts().size(), n - 1) << "attempt " << n << " early";
    ASSERT_TRUE(AdvanceUntilStarts(fx, n, 2 * kPast)) << "attempt " << n << " 3 s after the one before";
  }
  fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  fx.Bus().AdvanceBy(3s + kShort);
  fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  fx.Bus().AdvanceBy(2 * kPast);
  mt::TMTNetStatus timedOut;
  timedOut.set_is_timeout(true);
  fx.Svc().Expect(ev::Ev_MT_BandwidthTestResult_Ntf).With(timedOut);
  fx.Bus().AdvanceBy(20s);
  EXPECT_EQ(fx.Client().Starts().size(), 5u) << "no attempt after the result";
  fx.Svc().ExpectNothingElse();
}

TEST(MiscBandwidthTest, AStartAfterFailuresRunsTheTestAndEndsTheRetries) {
  MiscFixture fx;
  fx.Client().Results({kMtNttCannotStart, kMtNttBadArgs, kMtNttStarted});
  fx.Command();
  ASSERT_TRUE(AdvanceUntilStarts(fx, 3, 7s));
  // Running: no further attempt, and the time-out 12 s after the start.
  fx.Bus().AdvanceBy(12s + kShort);
  EXPECT_EQ(fx.Client().Starts().size(), 3u);
  fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  fx.Bus().AdvanceBy(2 * kPast);
  fx.Svc().Expect(ev::Ev_MT_BandwidthTestResult_Ntf);
  fx.Svc().ExpectNothingElse();
}

TEST(MiscBandwidthTest, AlreadyRunningTouchesNoTimer) {
  MiscFixture fx;
  fx.Client().Results({kMtNttRunning});
  fx.Command();
  EXPECT_EQ(fx.LogCount("server or client is already running !"), 1u);
  fx.Bus().AdvanceBy(20s);
  EXPECT_EQ(fx.Client().Starts().size(), 1u) << "no retry";
  fx.Svc().ExpectNothingElse();
}

TEST(MiscBandwidthTest, ASilentClientTimesOutAndItsLateResultStillCounts) {
  MiscFixture fx;
  const mt::TMTNetStatus before = Status(false, 64, 0, 64, 0);
  MiscFixture::Write(kBandwidthKey, before);
  fx.Command();
  fx.Bus().AdvanceBy(12s + kShort);
  fx.Svc().ExpectNone(ev::Ev_MT_BandwidthTestResult_Ntf);
  fx.Bus().AdvanceBy(2 * kPast);
  mt::TMTNetStatus timedOut;
  timedOut.set_is_timeout(true);
  fx.Svc().Expect(ev::Ev_MT_BandwidthTestResult_Ntf).With(timedOut);
  EXPECT_EQ(MiscFixture::Read<mt::TMTNetStatus>(kBandwidthKey).SerializeAsString(), before.SerializeAsString())
      << "a time-out stores nothing";

  fx.CallBack({2048, 1, 1024, 2}, 0);
  fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf).With(Status(false, 2048, 1, 1024, 2));
  EXPECT_EQ(MiscFixture::Read<mt::TMTNetStatus>(kBandwidthKey).SerializeAsString(),
            Status(false, 2048, 1, 1024, 2).SerializeAsString());
  fx.Bus().AdvanceBy(15s);
  fx.Svc().ExpectNothingElse();
}

TEST(MiscBandwidthTest, ACommandWithoutBodyIsIgnored) {
  MiscFixture fx;
  fx.Svc().Send(ev::Ev_MT_BandwidthTest_Cmd);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.LogCount("[CMiscBandWidthTestHandler::OnBandwidthTestCmd]..."), 1u);
  EXPECT_EQ(fx.LogCount("[OnBandwidthTestCmd] ip["), 0u);
  fx.Bus().AdvanceBy(15s);
  EXPECT_TRUE(fx.Client().Starts().empty());
  fx.Svc().ExpectNothingElse();
}

// MiscStart installs the media network library's client: the command runs a
// real measurement against the test server behind a 2048 kbps throttle, and
// its figures come back capped, rounded to 64 and stored.
TEST(MiscBandwidthTest, TheLibraryClientMeasuresTheTestServer) {
  bwt::Options options;
  options.throttleKbps = 2048;
  options.testSeconds = 2;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  {
    MiscFixture fx({.realClient = true});
    fx.Command("127.0.0.1", server.CtrlPort());
    EXPECT_EQ(fx.LogCount("[CMiscBandWidthTestHandler::StartBandwidthTest] start test success !"), 1u);
    mtbustest::Expectation result = fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf, 20s);
    ASSERT_TRUE(result.Found()) << server.Log();
    const auto* status = result.Msg().GetBody<mt::TMTNetStatus>(0);
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->is_timeout()) << server.Log();
    for (const mt::TMTNetBandWidth* dir : {&status->up_bandwidth_info(), &status->down_bandwidth_info()}) {
      EXPECT_NEAR(dir->band_width(), 2048.0, 2048 * 0.15) << server.Log();
      EXPECT_EQ(dir->band_width() % 64, 0u);
    }
    const bwt::Figures sent = server.LastFigures();
    EXPECT_EQ(status->up_bandwidth_info().band_width(), sent.upBandwidth & kMiscMask);
    EXPECT_EQ(status->up_bandwidth_info().drop_rate(), sent.upDropRate);
    EXPECT_EQ(status->down_bandwidth_info().drop_rate(), sent.downDropRate);
    EXPECT_EQ(MiscFixture::Read<mt::TMTNetStatus>(kBandwidthKey).SerializeAsString(), status->SerializeAsString());
    EXPECT_TRUE(fx.Client().Starts().empty()) << "the fake was not in force";
    fx.Bus().RunUntilIdle();
  }
  for (int i = 0; i < 2000 && NttIsTestRunning() != 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(NttIsTestRunning(), 0);
}

// The test client's clock, driven here, and how often its task read it.
std::atomic<uint64_t> g_clientNow{2'000'000'000'000ull};
std::atomic<uint64_t> g_clientClockReads{0};
uint64_t ClientClock() {
  g_clientClockReads.fetch_add(1);
  return g_clientNow.load();
}

// A test server that starts the test and then sends downlink data for
// ever, never finishing: misc's own time-out answers first, the client's
// time limit then ends the test, and the next command starts a new one.
TEST(MiscBandwidthTest, AServerThatNeverFinishesTimesOutAndTheNextCommandStartsANewTest) {
  bwt::Options options;
  options.mode = bwt::Mode::kEndlessDownlink;
  options.testSeconds = 2;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());
  NttSetClockSource(&ClientClock);
  {
    MiscFixture fx({.realClient = true});
    fx.Command("127.0.0.1", server.CtrlPort());
    ASSERT_EQ(fx.LogCount("[CMiscBandWidthTestHandler::StartBandwidthTest] start test success !"), 1u);
    mt::TMTNetStatus timedOut;
    timedOut.set_is_timeout(true);
    fx.Bus().AdvanceBy(12s + kPast);
    fx.Svc().Expect(ev::Ev_MT_BandwidthTestResult_Ntf).With(timedOut);

    // The client's clock in 100 ms steps, a downlink packet before each,
    // until the test has ended (at most five minutes of its clock).
    const uint64_t start = g_clientNow.load();
    while (NttIsTestRunning() != 0 && g_clientNow.load() - start <= 300ull * 1000000) {
      ASSERT_TRUE(server.Chatter());
      const uint64_t reads = g_clientClockReads.load();
      g_clientNow.fetch_add(100000);
      for (int i = 0; i < 5000 && g_clientClockReads.load() == reads && NttIsTestRunning() != 0; ++i)
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(NttIsTestRunning(), 0) << "the test still runs after five minutes of its clock";
    // Its result, a time-out (a client's result carries both directions,
    // empty), is reported too.
    mt::TMTNetStatus clientTimedOut = timedOut;
    clientTimedOut.mutable_up_bandwidth_info();
    clientTimedOut.mutable_down_bandwidth_info();
    fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf, 10s).With(clientTimedOut);

    // A new command starts a new test (here against a port that refuses it).
    bwt::RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    fx.Command("127.0.0.1", refusing.Port());
    EXPECT_EQ(fx.LogCount("[CMiscBandWidthTestHandler::StartBandwidthTest] start test success !"), 2u);
    EXPECT_EQ(fx.LogCount("server or client is already running !"), 0u);
    fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf, 10s).With(clientTimedOut);
    fx.Bus().RunUntilIdle();
  }
  for (int i = 0; i < 2000 && NttIsTestRunning() != 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(NttIsTestRunning(), 0);
  NttSetClockSource(nullptr);
}

TEST(MiscBandwidthTest, TheDefaultClientCannotStart) {
  MtMiscSetBandwidthClient(nullptr);
  EXPECT_EQ(MtMiscStartBandwidthTest(inet_addr("192.0.2.7"), 5001, nullptr), kMtNttCannotStart);
}

}  // namespace
