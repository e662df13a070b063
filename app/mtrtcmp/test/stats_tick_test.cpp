// The statistics tick's computations over report values, without media:
// minute boundaries, bitrates, losses, anomalies, audio levels, frame maps,
// simulcast layers, the mixed-audio report and the no-received-bytes
// detector.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "packetcapture.h"
#include "stats_support.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using statstest::StatsRecorder;
using statstest::StatsSsrcReport;

// An engine in a call without queues or timers: the tests hand it reports as
// the completions of a tick would.
class StatsTickTest : public mtrtcmptest::EngineTestBase<StatsRecorder> {
 protected:
  // Raises the connected flag by hand, because the engine drops reports while it is down (see
  // NothingAfterTheCallEnded), and then sets up the tables the reports are rated against.
  void SetUp() override {
    EngineTestBase::SetUp();
    engine_->isCallConnected_ = true;
    engine_->initStatsData();
  }
  // Lowers the flag that SetUp raised by hand, before the base fixture takes the engine down.
  void TearDown() override {
    engine_->isCallConnected_ = false;
    EngineTestBase::TearDown();
  }

  // Makes a fresh context per call. The connection count says how many reports the tick waits for
  // before it decides whether bytes arrived, so the default of 1 lets a single Report complete it.
  // The minute boundary and the interval change keep their defaults, and a test that needs them
  // sets them itself.
  std::shared_ptr<WebRTCHelper::StatsTick> Tick(int32_t connections = 1, int32_t interval = 5,
                                                bool repeat = false) {
    auto tick = std::make_shared<WebRTCHelper::StatsTick>();
    tick->peerConnectionCount = connections;
    tick->interval = interval;
    tick->isRepeatStart = repeat;
    return tick;
  }
  // Runs the engine's completion for one connection on the calling thread, so the delegate's calls
  // can be read right after it. The two sets are the current track ids and sources: a video report
  // outside them is skipped.
  void Report(uint32_t i, const std::vector<rtcf::LegacyStatsReport>& reports,
              const std::shared_ptr<WebRTCHelper::StatsTick>& tick, const std::set<std::string>& tracks = {},
              const std::set<std::string>& ssrcs = {}) {
    engine_->statisticConnectionReport(i, reports, tracks, ssrcs, tick);
  }
  // Copies the entry under the lock that guards the tables, and looks it up with find so that
  // asking does not create it. A missing key gives a default record, so a test must expect a value
  // that a fresh record does not have.
  RtcStatsData Entry(RtcStatsDictionary* table, const std::string& key) {
    std::lock_guard<std::mutex> lock(engine_->statsCondition);
    auto it = table->find(key);
    return it == table->end() ? RtcStatsData() : it->second;
  }

  // Being a member, the capture is in place before SetUp runs and stays until the fixture is
  // destroyed, so a post made at any point of the test is recorded.
  statstest::StatsPosts posts_;
  mtrtcmptest::BridgeLog log_;
};

// Compares the long double loss rates with a tolerance, because they come from divisions such as
// 11/1001 that have no exact binary form. A NaN fails the comparison.
bool StatsNear(long double a, long double b) { return std::fabs(static_cast<double>(a - b)) < 1e-12; }

// A minute closes after 60 / interval ticks: 12 ticks of 5 s or 20 of 3 s. advanceStatisticCount
// then returns true and puts the counter back to 0, which makes the boundaries repeat. An interval
// of 0 must give no boundary at all.
TEST(StatsMinuteTest, BoundaryEveryMinuteOfTicksAndAverageOverIt) {
  struct Row {
    const char* name;
    int32_t interval;
    std::vector<int> boundaries;  // tick numbers within 60 ticks
    int divisor;
  };
  const Row rows[] = {
      {"interval 5", 5, {12, 24, 36, 48, 60}, 12},
      {"interval 3", 3, {20, 40, 60}, 20},
      {"interval 0 never closes a minute", 0, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t count = 0;
    std::vector<int> boundaries;
    for (int tick = 1; tick <= 60; ++tick) {
      if (WebRTCHelper::advanceStatisticCount(row.interval, &count)) {
        boundaries.push_back(tick);
        EXPECT_EQ(count, 0);
      }
    }
    EXPECT_EQ(boundaries, row.boundaries);
    if (row.divisor > 0) {
      // The average divides the losses added up over the minute by its number of ticks: at 5 s,
      // 14.4 / 12 = 1.2.
      EXPECT_DOUBLE_EQ(WebRTCHelper::minuteAverageLoss(1.2 * row.divisor, row.interval), 1.2);
    }
  }
}

// The rate is integer arithmetic in two steps: bytes / 128 gives units of 1024 bits, which are
// then divided by the seconds. From 100,000 to 162,500 that is 62,500 / 128 = 488, and 488 / 5 =
// 97 or 488 / 3 = 162, both rounded down.
TEST(StatsBitrateTest, KilobitsPerSecondFromTheByteCounter) {
  struct Row {
    const char* name;
    int64_t before, after;
    int32_t interval;
    bool changed;
    int64_t bitrate;  // the last bitrate was 50
    bool moved;
  };
  const Row rows[] = {
      {"100,000 to 162,500 over 5 s", 100000, 162500, 5, false, 97, true},
      {"same over 3 s", 100000, 162500, 3, false, 162, true},
      {"counter went back: last bitrate", 162500, 100000, 5, false, 50, true},
      {"first tick after a timer switch: last bitrate", 100000, 162500, 5, true, 50, true},
      {"no bytes", 100000, 100000, 5, false, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtcStatsData entry;
    entry.transferBytes = row.before;
    // 50 is neither 0 nor one of the computed rates, so a row that expects 50 shows that the old
    // rate was kept.
    entry.bitrate = 50;
    // The return value says whether the counter differs from the last one, in either direction. A
    // counter that went back therefore counts as moved although its rate is not recomputed.
    EXPECT_EQ(WebRTCHelper::trackBitrate(entry, row.after, row.interval, row.changed), row.moved);
    EXPECT_EQ(entry.bitrate, row.bitrate);
    // The new counter is stored in every row, even where the rate is kept, so the next tick is
    // measured from here and not from a stale value.
    EXPECT_EQ(entry.transferBytes, row.after);
  }
}

// The tick's loss is the newly lost packets over newly lost plus newly received (or sent) ones. In
// the first row's second step that is 20 / (20 + 180) = 0.1, while the cumulative value is 30 /
// (30 + 1170) = 0.025. A fresh entry has -1 lost, so its first step counts 10 lost as 11: 11 / (11
// + 990).
TEST(StatsLossTest, LegacyLossOverTheTickAndCumulative) {
  struct Step {
    std::map<std::string, std::string> values;
    long double realTime, cumulative;
    int64_t lost, packets;
  };
  struct Row {
    const char* name;
    bool isSent;
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"receive: 10 then 30 lost of 990 then 1,170",
       false,
       {{{{"packetsLost", "10"}, {"packetsReceived", "990"}}, 11.0L / 1001.0L, 10.0L / 1000.0L, 10, 990},
        {{{"packetsLost", "30"}, {"packetsReceived", "1170"}}, 0.1L, 0.025L, 30, 1170}}},
      {"send counts packetsSent",
       true,
       {{{{"packetsLost", "0"}, {"packetsSent", "100"}}, 0.0L, 0.0L, 0, 100},
        {{{"packetsLost", "25"}, {"packetsSent", "175"}}, 0.25L, 25.0L / 200.0L, 25, 175}}},
      {"no packet counter: the tick's packets are its lost ones",
       false,
       {{{{"packetsLost", "4"}}, 1.0L, 0.0L, 4, 0}}},
      {"fewer lost than before keeps the last value",
       false,
       {{{{"packetsLost", "10"}, {"packetsReceived", "90"}}, 11.0L / 101.0L, 0.1L, 10, 90},
        {{{"packetsLost", "5"}, {"packetsReceived", "190"}}, 11.0L / 101.0L, 5.0L / 195.0L, 5, 190}}},
      {"packets 0", false, {{{{"packetsLost", "0"}, {"packetsReceived", "0"}}, -1.0L, 0.0L, 0, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One entry lives through the steps of a row, since each step is measured against the counters
    // the step before left in it. With no packets at all the tick's loss stays at -1, not
    // measured, which differs from a measured 0.
    RtcStatsData entry;
    int n = 0;
    for (const Step& step : row.steps) {
      SCOPED_TRACE(++n);
      WebRTCHelper::calculatePackageLostPercent(step.values, entry, row.isSent);
      EXPECT_TRUE(StatsNear(entry.realTimePackageLostPercent, step.realTime)) << entry.realTimePackageLostPercent;
      EXPECT_TRUE(StatsNear(entry.packageLostPercent, step.cumulative)) << entry.packageLostPercent;
      EXPECT_EQ(entry.packageLost, step.lost);
      EXPECT_EQ(entry.package, step.packets);
    }
  }
}

// A standard report of one sending video track: per layer an outbound
// object and, when lost >= 0, the far end's object for it.
rtcf::StatisticsReport StatsLayerReport(const std::vector<std::tuple<int, int64_t, int64_t, int64_t>>& layers) {
  rtcf::StatisticsReport report;
  for (const auto& [rid, bytes, sent, lost] : layers) {
    // Layer 2 gets source 1002. It is the one value that the outbound object and the far end's
    // object have in common, so it has to be the same in both for a loss to be matched to its
    // layer.
    const std::string ssrc = std::to_string(1000 + rid);
    rtcf::StatsObject out;
    out.id = "OT" + ssrc;
    out.type = "outbound-rtp";
    out.values = {{"ssrc", ssrc},
                  {"rid", std::to_string(rid)},
                  {"bytesSent", std::to_string(bytes)},
                  {"packetsSent", std::to_string(sent)},
                  {"frameWidth", "640"},
                  {"frameHeight", "360"},
                  {"framesPerSecond", "15"}};
    report.statistics[out.id] = out;
    // A negative count leaves the far end's object out altogether, which is not the same as
    // reporting 0 lost: the layer's loss, jitter and round trip time then keep their -1.
    if (lost >= 0) {
      rtcf::StatsObject in;
      in.id = "RI" + ssrc;
      in.type = "remote-inbound-rtp";
      in.values = {{"ssrc", ssrc}, {"packetsLost", std::to_string(lost)}, {"jitter", "0.004"},
                   {"roundTripTime", "0.02"}};
      report.statistics[in.id] = in;
    }
  }
  return report;
}

// Runs two ticks over one table. The first fills it and the second is rated against it. The layers
// are passed in a mixed order both times, so the order of the result comes from the sorting by rid
// and not from the input.
TEST(StatsLayerTest, LayersRatedAgainstTheirLastValuesAndDeliveredHighestFirst) {
  RtcStatsDictionary table;
  std::vector<RtcStatsData> layers;
  WebRTCHelper::layerRecordsFromReport(StatsLayerReport({{0, 1000, 500, -1}, {2, 100000, 1000, 5}, {1, 5000, 80, 0}}),
                                       layers);
  WebRTCHelper::updateLayerRecords(layers, table, 5, false);
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].rid, 2);
  EXPECT_EQ(layers[1].rid, 1);
  EXPECT_EQ(layers[2].rid, 0);
  EXPECT_TRUE(layers[0].isRtpStats);
  EXPECT_EQ(layers[0].ssrc, 1002);
  EXPECT_EQ(layers[0].frameWidth, 640u);
  EXPECT_EQ(layers[0].frameHeigth, 360u);
  EXPECT_EQ(layers[0].frameRate, 15u);
  EXPECT_DOUBLE_EQ(layers[0].jitter, 0.004);
  EXPECT_DOUBLE_EQ(layers[0].roundTripTime, 0.02);
  EXPECT_EQ(layers[2].jitter, -1.0);

  // The vector is emptied for the second tick while the table stays, because the table carries the
  // last counters from one tick to the next.
  layers.clear();
  WebRTCHelper::layerRecordsFromReport(
      StatsLayerReport({{2, 162500, 1400, 25}, {0, 1000, 600, -1}, {1, 400, 80, 0}}), layers);
  WebRTCHelper::updateLayerRecords(layers, table, 5, false);
  ASSERT_EQ(layers.size(), 3u);
  // Layer 2 lost 20 more (5 to 25) while 400 more were sent (1000 to 1400): 20 / 400 = 0.05.
  // Unlike the legacy loss, the lost packets are not added to the divisor, since packets sent
  // already include those lost on the way.
  EXPECT_TRUE(StatsNear(layers[0].realTimePackageLostPercent, 0.05L)) << layers[0].realTimePackageLostPercent;
  EXPECT_EQ(layers[0].bitrate, (62500 / 128) / 5);
  // The sent counter stood still at 80, so there is nothing to divide by and the loss is given as
  // 0.
  EXPECT_EQ(layers[1].realTimePackageLostPercent, 0.0L);  // no packets sent
  // Bytes fell from 5000 to 400, so the rate of the first tick stays. That one was counted from 0:
  // 5000 / 128 = 39, and 39 / 5 = 7.
  EXPECT_EQ(layers[1].bitrate, (5000 / 128) / 5);         // bytes went back: the last value
  EXPECT_EQ(layers[2].realTimePackageLostPercent, -1.0L);  // no far-end report
  EXPECT_EQ(layers[2].packageLost, -1);
  // The table is keyed by the rid as text and holds the values of the latest tick, including the
  // -1 of a layer without a far-end object.
  EXPECT_EQ(table.at("2").packageLost, 25);
  EXPECT_EQ(table.at("0").realTimePackageLostPercent, -1.0L);
}

// The layers are delivered although Tick() leaves the display flag off; that flag gates the legacy
// records, not these. Each sending connection has its own table, so the equal rids of the two do
// not overwrite each other.
TEST_F(StatsTickTest, LayerReportReachesTheDelegateByRidHighestFirst) {
  const rtcf::StatisticsReport report = StatsLayerReport({{0, 100, 10, 0}, {2, 300, 30, 0}, {1, 200, 20, 0}});
  engine_->statisticLayers(EmPub, &report, Tick());
  engine_->statisticLayers(EmAssPub, &report, Tick());
  const auto arrays = delegate_.Arrays();
  ASSERT_EQ(arrays.size(), 2u);
  // 3 is also the type under which the second receive connection reports, there with a null array,
  // so the number alone does not tell a receiver that it holds layers.
  EXPECT_EQ(arrays[0].dataType, 3);
  EXPECT_EQ(arrays[1].dataType, 4);
  ASSERT_EQ(arrays[0].records.size(), 3u);
  std::vector<int32_t> rids;
  for (const RtcStatsData& r : arrays[0].records) rids.push_back(r.rid);
  EXPECT_EQ(rids, (std::vector<int32_t>{2, 1, 0}));
  std::lock_guard<std::mutex> lock(engine_->statsCondition);
  EXPECT_EQ(engine_->mainStreamSendVideoRtcRtpStatsDictionary->size(), 3u);
  EXPECT_EQ(engine_->secondStreamSendVideoRtcRtpStatsDictionary->size(), 3u);
}

// The seeded entry makes the tick's share exact: 10 more lost and 10 more packets give 10 / 20 =
// 0.5, which is already an anomaly, while 9 more lost give 9 / 19, about 0.47, and are not. The
// delegate gets the number of the connection as the type.
TEST_F(StatsTickTest, RealTimeLossOfHalfIsAnAnomalyOfItsConnection) {
  struct Row {
    const char* name;
    uint32_t connection;
    int64_t lostNow;  // 10 lost of 100 before; now 110 packets
    bool anomaly;
  };
  const Row rows[] = {
      {"main send 0.5", EmPub, 20, true},
      {"main receive 0.5", EmSub, 20, true},
      {"second send 0.5", EmAssPub, 20, true},
      {"main send below 0.5", EmPub, 19, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    delegate_.Clear();
    // Each row starts from empty tables, so the values of the row before cannot enter its
    // difference. The table pointer below is taken after this call and so belongs to the current
    // row.
    engine_->initStatsData();
    const bool sent = row.connection != EmSub;
    RtcStatsDictionary* table = row.connection == EmPub   ? engine_->mainStreamSendVideoRtcStatsDictionary.get()
                                : row.connection == EmSub ? engine_->mainStreamReceiveVideoRtcStatsDictionary.get()
                                                          : engine_->secondStreamSendVideoRtcStatsDictionary.get();
    {
      std::lock_guard<std::mutex> lock(engine_->statsCondition);
      // The entry must exist before the report. Without it the loss would be counted from -1 lost
      // and 0 packets, and 20 lost of 110 would stay far below a half.
      RtcStatsData& seeded = (*table)["v1"];
      seeded.trackId = "v1";
      seeded.packageLost = 10;
      seeded.package = 100;
    }
    const int64_t packets = 110;
    Report(row.connection,
           {StatsSsrcReport({{"mediaType", "video"},
                             {"googTrackId", "v1"},
                             {"ssrc", "55"},
                             {sent ? "bytesSent" : "bytesReceived", "1000"},
                             {"packetsLost", std::to_string(row.lostNow)},
                             {sent ? "packetsSent" : "packetsReceived", std::to_string(packets)}})},
           Tick(), {"v1"}, {"55"});
    EXPECT_EQ(delegate_.Anomalies(), row.anomaly ? std::vector<int32_t>{static_cast<int32_t>(row.connection)}
                                                 : std::vector<int32_t>{});
  }
  EXPECT_TRUE(log_.Has("statistic :2 packageLostPercent:0.500000"));
}

TEST_F(StatsTickTest, MinuteAverageOfAThirdIsAnAnomalyAndTheAccumulatorEmpties) {
  struct Row {
    const char* name;
    uint32_t connection;
    int32_t interval;
    double accumulated;
    bool anomaly;
  };
  const Row rows[] = {
      {"send, 20 ticks of 3 s, average 0.3", EmPub, 3, 6.0, true},
      {"receive, 20 ticks of 3 s, average 0.3", EmSub, 3, 6.0, true},
      {"send, 12 ticks of 5 s, average 0.2999", EmPub, 5, 0.2999 * 12, false},
      {"receive, 12 ticks of 5 s, average 0.6", EmSub, 5, 7.2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    delegate_.Clear();
    // Must stay a reference: the row's value is stored into the engine's own atomic, and the loads
    // below see what the report left there.
    std::atomic<double>& accumulator = row.connection == EmPub
                                           ? engine_->mainSendStreamAveragePacketLostPercentInMinute
                                           : engine_->mainReceiveStreamAveragePacketLostPercentInMinute;
    accumulator = row.accumulated;
    auto tick = Tick(1, row.interval);
    // An empty report adds no loss, so whatever changes the accumulator in this test is the
    // minute's end alone.
    Report(row.connection, {}, tick);  // not the minute's end yet: kept
    EXPECT_DOUBLE_EQ(accumulator.load(), row.accumulated);
    tick = Tick(1, row.interval);
    // Set by hand because Tick() counts nothing; in a running call makeStatsTick derives it from
    // the tick counter.
    tick->isMinuteBoundary = true;
    Report(row.connection, {}, tick);
    // The accumulator is emptied whether or not the minute was an anomaly, so a bad minute does
    // not weigh on the next one.
    EXPECT_EQ(accumulator.load(), 0.0);
    EXPECT_EQ(delegate_.Anomalies(), row.anomaly ? std::vector<int32_t>{static_cast<int32_t>(row.connection)}
                                                 : std::vector<int32_t>{});
  }
  EXPECT_TRUE(log_.Has("statistic :0 isNetAnomalyInMinute :0.300000"));
  EXPECT_TRUE(log_.Has("stream :1 isNetAnomalyInMinute :0.300000"));
}

// 400 itself counts as heard. A track without a level is left out of the map instead of being
// reported as silent, which is why a3 is missing below.
TEST_F(StatsTickTest, AudioLevelOf400IsHeard) {
  Report(EmSub,
         {StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a1"}, {"audioOutputLevel", "399"}}),
          StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a2"}, {"audioOutputLevel", "400"}}),
          StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a3"}})},
         Tick(), {"a1", "a2", "a3"});
  // The sending side is judged by audioInputLevel and delivered as local, in a delegate call of
  // its own.
  Report(EmPub, {StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "m"}, {"audioInputLevel", "399"}})}, Tick(),
         {"m"});
  const auto heard = delegate_.Heard();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].heard, (std::map<std::string, bool>{{"a1", false}, {"a2", true}}));
  EXPECT_EQ(heard[0].heardArray, (std::vector<std::string>{"a2"}));
  EXPECT_FALSE(heard[0].isLocal);
  EXPECT_EQ(heard[1].heard, (std::map<std::string, bool>{{"m", false}}));
  EXPECT_FALSE(heard[1].heardArray);  // nobody heard
  EXPECT_TRUE(heard[1].isLocal);
}

// Each report but one fails a different condition: an unknown track, a source no longer current,
// audio without a track id, and no media type. Source 3 alone passes. Source 2 belongs to the same
// track with 15 frames, so counting it could turn the false below into true.
TEST_F(StatsTickTest, ReportsOfOtherTracksAndSourcesAreSkipped) {
  Report(EmSub,
         {StatsSsrcReport({{"mediaType", "video"}, {"googTrackId", "gone"}, {"ssrc", "1"}, {"bytesReceived", "9"},
                           {"googFrameRateReceived", "15"}}),
          StatsSsrcReport({{"mediaType", "video"}, {"googTrackId", "v"}, {"ssrc", "2"}, {"bytesReceived", "9"},
                           {"googFrameRateReceived", "15"}}),
          StatsSsrcReport({{"mediaType", "video"}, {"googTrackId", "v"}, {"ssrc", "3"}, {"bytesReceived", "9"},
                           {"googFrameRateReceived", "0"}}),
          StatsSsrcReport({{"mediaType", "audio"}, {"audioOutputLevel", "500"}}),
          StatsSsrcReport({{"googTrackId", "v"}, {"bytesReceived", "9"}})},
         Tick(), {"v"}, {"3"});
  const auto frames = delegate_.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].hasFrame, (std::map<std::string, bool>{{"v", false}}));  // only the current source
  EXPECT_FALSE(frames[0].isLocal);
  EXPECT_TRUE(delegate_.Heard().empty());
  EXPECT_TRUE(log_.HasLine("statistic audio trackId==nil"));
  std::lock_guard<std::mutex> lock(engine_->statsCondition);
  // A skipped report must not leave an entry behind either, or the table would gather tracks that
  // are gone.
  EXPECT_EQ(engine_->mainStreamReceiveVideoRtcStatsDictionary->count("gone"), 0u);
}

// Without a track id the source number "4321" serves as the key of the table and of the frame map,
// while the delivered record keeps its track id empty. A receiver therefore cannot match the two
// by track id here.
TEST_F(StatsTickTest, MainSendVideoWithoutTrackIdIsTrackedUnderItsSsrc) {
  const rtcf::LegacyStatsReport first = StatsSsrcReport(
      {{"mediaType", "video"}, {"ssrc", "4321"}, {"bytesSent", "100000"}, {"packetsSent", "100"},
       {"packetsLost", "0"}, {"googFrameRateSent", "30"}, {"googFrameWidthSent", "1280"},
       {"googFrameHeightSent", "720"}, {"framesEncoded", "300"}, {"googCodecName", "VP8"}});
  // Only the byte counter moves between the two reports. The rate becomes 97 and, with no further
  // packet lost, the tick's loss is 0.
  rtcf::LegacyStatsReport second = first;
  second.values["bytesSent"] = "162500";
  Report(EmPub, {first}, Tick(1, 5, true));  // no track set: not asked for this key
  Report(EmPub, {second}, Tick(1, 5, true));
  EXPECT_EQ(Entry(engine_->mainStreamSendVideoRtcStatsDictionary.get(), "4321").bitrate, 97);
  const auto arrays = delegate_.Arrays();
  ASSERT_EQ(arrays.size(), 2u);
  ASSERT_EQ(arrays[1].records.size(), 1u);
  const RtcStatsData& r = arrays[1].records[0];
  EXPECT_EQ(arrays[1].dataType, 0);
  EXPECT_EQ(r.trackId, "");
  EXPECT_EQ(r.mediaType, 1);
  EXPECT_EQ(r.bitrate, 97);
  EXPECT_EQ(r.frameWidth, 1280u);
  EXPECT_EQ(r.frameHeigth, 720u);
  EXPECT_EQ(r.frameRate, 30u);
  EXPECT_EQ(r.frameCount, 300);
  EXPECT_EQ(r.protocol, "VP8");
  EXPECT_EQ(r.packageLost, 0);
  EXPECT_EQ(r.realTimePackageLostPercent, 0.0L);
  const auto frames = delegate_.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].hasFrame, (std::map<std::string, bool>{{"4321", true}}));
  EXPECT_TRUE(frames[1].isLocal);
}

// The flag in the tick decides whether records are delivered, so the same report gives nothing
// with false and one array with true. The second receive connection gets its call too, but with a
// null array.
TEST_F(StatsTickTest, RecordsOnlyWhileTheDisplayIsOnAndNeverForTheSecondReceive) {
  const auto audio = StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a"}, {"bytesReceived", "10"},
                                      {"packetsReceived", "5"}, {"googCodecName", "opus"}});
  Report(EmSub, {audio}, Tick(1, 5, false), {"a"});
  EXPECT_TRUE(delegate_.Arrays().empty());
  Report(EmSub, {audio}, Tick(1, 5, true), {"a"});
  Report(EmAssSub, {StatsSsrcReport({{"mediaType", "video"}, {"googTrackId", "s"}, {"bytesReceived", "10"}})},
         Tick(1, 5, true), {"s"});
  const auto arrays = delegate_.Arrays();
  ASSERT_EQ(arrays.size(), 2u);
  ASSERT_EQ(arrays[0].records.size(), 1u);
  EXPECT_EQ(arrays[0].records[0].trackId, "a");
  EXPECT_EQ(arrays[0].records[0].protocol, "opus");
  // Five packets were received, yet the delivered record shows 0.
  EXPECT_EQ(arrays[0].records[0].package, 0);  // the record takes only the losses of its entry
  EXPECT_EQ(arrays[0].records[0].packageLost, 0);
  EXPECT_TRUE(arrays[1].null);
  EXPECT_EQ(arrays[1].dataType, 3);
  EXPECT_TRUE(log_.HasLine("statistic googFrameRateReceived==nil"));
}

// The stream status message of a post, as the RTC service reads it.
std::optional<bool> StatsStreamStatus(const CMtMsg& msg) {
  // An empty result equals neither true nor false, so a post with another id or body count fails
  // the comparisons in the tests instead of passing for a status.
  if (msg.GetMsgId() != ev::Ev_MtRtcCodeStreamStatus_Ntf || msg.GetBodyCount() != 1) return std::nullopt;
  const auto* body = msg.GetBody<mt::TBOOL32>(0);
  if (!body) return std::nullopt;
  return body->value();
}

// The message is due after 30 seconds in ticks: 6 ticks of 5 s or 10 of 3 s. It is posted on a
// change only: false once when the bytes stop, true once when they return.
TEST_F(StatsTickTest, NoBytesForThirtySecondsThenBytesAgain) {
  struct Row {
    const char* name;
    int32_t interval;
    int ticks;  // without bytes until the message
  };
  const Row rows[] = {{"interval 5", 5, 6}, {"interval 3", 3, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Empties the tables as well, so that "v" from the row before is gone and its 100 bytes below
    // are a first value again.
    engine_->initStatsData();
    posts_.Clear();
    // Only the send connection: no receive counter moves.
    for (int n = 1; n <= row.ticks + 3; ++n) {
      Report(EmPub, {}, Tick(1, row.interval));
      EXPECT_EQ(posts_.All().size(), n < row.ticks ? 0u : 1u) << "tick " << n;
    }
    auto all = posts_.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(StatsStreamStatus(*all[0]), false);

    // Two connections: the first report alone decides nothing; the receive
    // counter moves in the second.
    const auto video = [](const char* bytes) {
      return StatsSsrcReport({{"mediaType", "video"}, {"googTrackId", "v"}, {"ssrc", "8"}, {"bytesReceived", bytes},
                              {"googFrameRateReceived", "1"}});
    };
    Report(EmSub, {video("100")}, Tick(1, row.interval), {"v"}, {"8"});  // a new entry: not a move
    EXPECT_EQ(posts_.All().size(), 1u);
    // Both reports must share this one tick, since it gathers what the connections saw. The
    // decision falls when the second of the two has come in.
    auto tick = Tick(2, row.interval);
    Report(EmPub, {}, tick);
    EXPECT_EQ(posts_.All().size(), 1u);
    // Now there is a last value to compare with: 100 to 200 is a move, which ends the silence.
    Report(EmSub, {video("200")}, tick, {"v"}, {"8"});
    all = posts_.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(StatsStreamStatus(*all[1]), true);
    // Bytes go on arriving, so the state does not change and nothing more is posted.
    Report(EmSub, {video("300")}, Tick(1, row.interval), {"v"}, {"8"});
    EXPECT_EQ(posts_.All().size(), 2u);
    EXPECT_EQ(engine_->statsNoReceivedBytesChangedCount, 0);
  }
  EXPECT_TRUE(log_.HasLine("sendStatsNoReceivedBytes:1"));
  EXPECT_TRUE(log_.HasLine("sendStatsNoReceivedBytes:0"));
  EXPECT_TRUE(log_.HasLine("statistic isNoReceivedBytes:NO count:0"));
}

// Follows one map from the engine to the delegate and back. The delegate's answer lists the
// sources still unknown to it; 0 is logged and dropped, and 7 goes out in a single request whose
// second body, the list of ids, is empty.
TEST_F(StatsTickTest, MixedAudioAnswerAsksForEachNonZeroCsrc) {
  delegate_.SetMixAnswer(std::vector<uint32_t>{0, 7});
  const std::map<std::string, uint32_t> map = {{"mix-audio", 7}};
  engine_->mixAudioReport(map);
  auto mixes = delegate_.Mixes();
  ASSERT_EQ(mixes.size(), 1u);
  EXPECT_EQ(mixes[0].trackIdCsrc, map);
  EXPECT_FALSE(mixes[0].needRtcPlay);
  EXPECT_TRUE(log_.HasLine("statistic isMixAudioCsrcDictionaryChanged"));
  EXPECT_TRUE(log_.HasLine("sendCsrcMtid csrc==0"));
  EXPECT_TRUE(log_.HasLine("sendCsrcMtid csrc:7"));
  auto all = posts_.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->GetMsgId(), ev::Ev_MT_RtcGetTerInfo_Cmd);
  ASSERT_EQ(all[0]->GetBodyCount(), 2u);
  const auto* csrcs = all[0]->GetBody<mt::TMultiU32>(0);
  ASSERT_TRUE(csrcs);
  EXPECT_EQ(std::vector<uint32_t>(csrcs->values().begin(), csrcs->values().end()), std::vector<uint32_t>{7});
  const auto* ids = all[0]->GetBody<mt::TRpMtId>(1);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->mt_id_size(), 0);

  // The same map again: nothing; after a restart once more, once.
  EXPECT_FALSE(engine_->isMixAudioCsrcDictionaryChanged(map));
  // The first report stored the map, so an equal one reaches neither the delegate nor the bus.
  engine_->mixAudioReport(map);
  EXPECT_EQ(delegate_.Mixes().size(), 1u);
  // Forgets the stored map. The next report counts as changed, asks the delegate and posts again,
  // and the one after it is silent once more.
  engine_->restartMixAudioStatistic();
  engine_->mixAudioReport(map);
  engine_->mixAudioReport(map);
  EXPECT_EQ(delegate_.Mixes().size(), 2u);
  EXPECT_EQ(posts_.All().size(), 2u);
}

// A map is changed if its size, a track or the source of a track differs.
TEST_F(StatsTickTest, MixedAudioMapChanges) {
  struct Row {
    const char* name;
    std::map<std::string, uint32_t> next;
    bool changed;
  };
  const Row rows[] = {
      {"same", {{"a", 1}, {"b", 2}}, false},
      {"other source", {{"a", 1}, {"b", 3}}, true},
      {"one less", {{"a", 1}}, true},
      {"other track", {{"a", 1}, {"c", 2}}, true},
      {"one more", {{"a", 1}, {"b", 2}, {"c", 3}}, true},
  };
  // With no map stored, even an empty one counts as changed: nothing stored and an empty map are
  // different states.
  EXPECT_TRUE(engine_->isMixAudioCsrcDictionaryChanged({}));  // nothing before
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      // Stored anew for each row, so that the row is compared with this map and not with one left
      // by an earlier check. The inner scope gives the lock back before the engine is called.
      std::lock_guard<std::mutex> lock(engine_->midCondition);
      engine_->lastMixAudioCsrcDictionary =
          std::make_unique<std::map<std::string, uint32_t>>(std::map<std::string, uint32_t>{{"a", 1}, {"b", 2}});
    }
    EXPECT_EQ(engine_->isMixAudioCsrcDictionaryChanged(row.next), row.changed);
  }
}

// The three ways in (a completed report, a tick, the display switch) each check the flag for
// themselves, as their separate log lines show. A completion that arrives after the call's end is
// thus dropped.
TEST_F(StatsTickTest, NothingAfterTheCallEnded) {
  engine_->isCallConnected_ = false;
  Report(EmSub, {StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a"}, {"audioOutputLevel", "900"}})},
         Tick(), {"a"});
  engine_->statistic();
  engine_->statisticRepeat(true);
  EXPECT_TRUE(delegate_.Heard().empty());
  // The switch is refused as a whole: the display flag stays off too.
  EXPECT_FALSE(engine_->isStatisticRepeatStart.load());
  EXPECT_TRUE(log_.HasLine("statistic statsForTrack callback return"));
  EXPECT_TRUE(log_.HasLine("statistic isCallDisconnected return"));
  EXPECT_TRUE(log_.HasLine("statisticRepeat isCallDisconnected return"));
}

// A real call of the engine (queues, the statistic timer), ticked by the
// test on the serial queue as the timer does.
class StatsCallTest : public mtrtcmptest::EngineTestBase<StatsRecorder> {
 protected:
  // Connecting the call gives the engine its serial queue. The timer is removed at once, because a
  // tick of its own would disturb the exact counts of ticks and delegate calls.
  void SetUp() override {
    EngineTestBase::SetUp();
    engine_->callConnected(2048);
    engine_->destroyStatisticTimer();  // the test ticks
  }
  // Sync returns after the block has run, so the block may capture the test's locals by reference.
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void OnQueue(const std::function<void()>& block) {
    std::shared_ptr<SerialQueue> queue = engine_->serialQueue();
    ASSERT_TRUE(queue);
    queue->Sync(block);
  }

  mtrtcmptest::BridgeLog log_;
};

// A connection that does not exist is still reported while the display is on: each of the four
// types gets one null array, and no report is requested for it.
TEST_F(StatsCallTest, MissingConnectionsGiveNoRecordsWhileTheDisplayIsOn) {
  engine_->isStatisticRepeatStart = true;
  OnQueue([&] { engine_->statistic(); });
  // The predicate runs with the recorder's lock held, so it must read through arraysLocked;
  // Arrays() would take the same mutex again.
  ASSERT_TRUE(delegate_.WaitFor([](const StatsRecorder& d) { return d.arraysLocked().size() == 4; }));
  std::vector<int32_t> types;
  for (const auto& call : delegate_.Arrays()) {
    EXPECT_TRUE(call.null);
    types.push_back(call.dataType);
  }
  // Sorted first, so the test does not depend on the order in which the four calls arrive.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(log_.Has("statistic statsForTrack:"));
  EXPECT_EQ(engine_->dispatchSourceStatisticCount.load(), 1);
}

// The receive connection exists but has no contributing sources, so the tick drops the stored map.
// If the same map came back later it would count as changed and be reported again.
TEST_F(StatsCallTest, AReceiveConnectionWithoutContributingSourcesForgetsTheLastMap) {
  {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    engine_->lastMixAudioCsrcDictionary =
        std::make_unique<std::map<std::string, uint32_t>>(std::map<std::string, uint32_t>{{"a", 7}});
  }
  // The connection is created and the tick run in one block, so no other work of the queue can
  // come between them.
  OnQueue([&] {
    engine_->selectOrCreatePeerConnection(EmSub);
    engine_->statistic();
  });
  EXPECT_TRUE(log_.HasLine("statistic isMixAudioCsrcDictionaryChanged nil"));
  EXPECT_TRUE(log_.HasLine("statistic statsForTrack:1"));
  std::lock_guard<std::mutex> lock(engine_->midCondition);
  EXPECT_FALSE(engine_->lastMixAudioCsrcDictionary);
}

TEST_F(StatsCallTest, TheTickContextFollowsTheTimer) {
  engine_->dispatchSourceInterval = 0;  // counts as 5 for rates, never closes a minute
  for (int n = 0; n < 30; ++n) {
    auto tick = engine_->makeStatsTick();
    EXPECT_EQ(tick->interval, 5);
    EXPECT_FALSE(tick->isMinuteBoundary);
  }
  engine_->dispatchSourceInterval = 3;
  // At 3 s a minute has 20 ticks. From 18 the next tick is the 19th and closes nothing; the one
  // after it is the 20th, closes the minute and returns the counter to 0.
  engine_->dispatchSourceStatisticCount = 18;
  engine_->isDispatchSourceChanged = true;
  engine_->isStatisticRepeatStart = true;
  auto tick = engine_->makeStatsTick();
  EXPECT_EQ(tick->interval, 3);
  EXPECT_FALSE(tick->isMinuteBoundary);
  EXPECT_TRUE(tick->isIntervalChanged);
  EXPECT_TRUE(tick->isRepeatStart);
  // A tick starts out assuming that no bytes came, and a receive counter that moves has to refute
  // it. A tick whose reports are all empty therefore counts towards the silence.
  EXPECT_TRUE(tick->isNoReceivedBytes.load());
  tick = engine_->makeStatsTick();  // the 20th
  EXPECT_TRUE(tick->isMinuteBoundary);
  EXPECT_EQ(engine_->dispatchSourceStatisticCount.load(), 0);
  engine_->isStatisticRepeatStart = false;
}

// The ordinary timer is only paused while the display's faster one runs, and the interval moves
// along with the switch (5, 3, then 5 again) so that rates and minutes fit the timer in use.
TEST_F(StatsCallTest, TheDisplaySwitchesBetweenTheTimers) {
  // SetUp removed the ordinary timer, and the switch needs one to pause and resume.
  engine_->initStatisticTimer();
  engine_->statisticRepeat(true);
  EXPECT_TRUE(engine_->isStatisticRepeatStart.load());
  EXPECT_TRUE(engine_->isStatisticDispatchSourcePaused);
  EXPECT_NE(engine_->statisticDispatchRepeatSource, 0u);
  EXPECT_EQ(engine_->dispatchSourceInterval.load(), 3);
  const SerialQueue::TimerId repeat = engine_->statisticDispatchRepeatSource;
  // The unchanged id shows that switching on twice does not start a second timer, of which one
  // would be lost track of.
  engine_->statisticRepeat(true);  // already on: nothing
  EXPECT_EQ(engine_->statisticDispatchRepeatSource, repeat);

  engine_->statisticRepeat(false);
  EXPECT_FALSE(engine_->isStatisticRepeatStart.load());
  EXPECT_EQ(engine_->statisticDispatchRepeatSource, 0u);
  EXPECT_FALSE(engine_->isStatisticDispatchSourcePaused);
  EXPECT_EQ(engine_->dispatchSourceInterval.load(), 5);
  engine_->destroyStatisticTimer();
}

// Builds a candidate report whose port is text, as in the other report values. The id is made from
// the address, so candidates with different addresses have different ids.
rtcf::LegacyStatsReport StatsCandidate(const char* type, const char* kind, const char* ip, const char* port) {
  rtcf::LegacyStatsReport report;
  report.id = std::string("Cand-") + ip;
  report.type = type;
  report.values = {{"candidateType", kind}, {"ipAddress", ip}, {"portNumber", port}};
  return report;
}

// Endpoints are taken from candidates of type host, and only while a capture runs. The srflx and
// relay candidates come last in the list, so if they were accepted they would overwrite the host
// addresses checked below.
TEST_F(StatsTickTest, HostCandidatesGiveTheCapturedConnectionsEndpoints) {
  auto observer = std::make_shared<RtcPacketObserver>();
  {
    std::lock_guard<std::mutex> lock(engine_->packetObserverMutex);
    engine_->mainStreamReceivePacketObserver = observer;
  }
  const std::vector<rtcf::LegacyStatsReport> reports = {
      StatsCandidate("localcandidate", "host", "127.0.0.1", "5000"),
      StatsCandidate("remotecandidate", "host", "10.1.2.3", "3478"),
      StatsCandidate("localcandidate", "srflx", "192.0.2.7", "6000"),
      StatsCandidate("remotecandidate", "relay", "192.0.2.8", "6001")};

  Report(EmSub, reports, Tick());  // no capture running: untouched
  // A family of 0 means that no address has been set yet.
  EXPECT_EQ(observer->localAddress().sin_family, 0);
  EXPECT_EQ(observer->remoteAddress().sin_port, 0);

  {
    std::lock_guard<std::mutex> lock(engine_->diagCondition);
    engine_->isNetCaptureStarted = true;
  }
  Report(EmPub, reports, Tick());  // connection 0 has no observer here
  EXPECT_EQ(observer->localAddress().sin_family, 0);
  Report(EmSub, reports, Tick());
  const sockaddr_in local = observer->localAddress();
  const sockaddr_in remote = observer->remoteAddress();
  EXPECT_EQ(local.sin_family, AF_INET);
  // The address is in network byte order but the port below is not, so code that reads this
  // sockaddr_in must not pass the port through ntohs.
  EXPECT_EQ(local.sin_addr.s_addr, htonl(0x7f000001));
  EXPECT_EQ(local.sin_port, 5000);  // the plain number
  EXPECT_EQ(remote.sin_addr.s_addr, htonl(0x0a010203));
  EXPECT_EQ(remote.sin_port, 3478);
  {
    std::lock_guard<std::mutex> lock(engine_->diagCondition);
    engine_->isNetCaptureStarted = false;
  }
  // Held to the end of the test, so the engine's pointer is cleared under its mutex. The local
  // pointer still keeps the observer alive until then.
  std::lock_guard<std::mutex> lock(engine_->packetObserverMutex);
  engine_->mainStreamReceivePacketObserver.reset();
}

// The translators copy what the report has and leave the rest of the record at its defaults, so a
// value that was not reported stays recognisable.
TEST(StatsTranslateTest, RecordsFromLegacyAndStandardValues) {
  const StatsValues sendVideo = {{"googTrackId", "cam"},       {"googFrameWidthSent", "640"},
                                 {"googFrameHeightSent", "360"}, {"googFrameRateSent", "15"},
                                 {"framesEncoded", "1234567890123"}, {"googCodecName", "H264"}};
  RtcStatsData r;
  WebRTCHelper::translateSendVideoStats(sendVideo, r);
  EXPECT_EQ(r.trackId, "cam");
  EXPECT_EQ(r.mediaType, 1);
  EXPECT_EQ(r.frameWidth, 640u);
  EXPECT_EQ(r.frameHeigth, 360u);
  EXPECT_EQ(r.frameRate, 15u);
  // This count does not fit in 32 bits, so the conversion and the field both have to be wider.
  EXPECT_EQ(r.frameCount, 1234567890123);
  EXPECT_EQ(r.protocol, "H264");
  EXPECT_FALSE(r.isRtpStats);

  RtcStatsData received;
  WebRTCHelper::translateReceiveVideoStats({{"googTrackId", "rv"}, {"googFrameWidthReceived", "1280"},
                                           {"googFrameHeightReceived", "720"}, {"googFrameRateReceived", "25"},
                                           {"framesDecoded", "99"}},
                                          received);
  EXPECT_EQ(received.frameWidth, 1280u);
  EXPECT_EQ(received.frameHeigth, 720u);
  EXPECT_EQ(received.frameRate, 25u);
  EXPECT_EQ(received.frameCount, 99);
  // The values name no codec, so the protocol stays empty.
  EXPECT_EQ(received.protocol, "");

  RtcStatsData audio;
  // Preset to video, so the 0 below must have been written by the translator and is not just the
  // default.
  audio.mediaType = 1;
  WebRTCHelper::translateReceiveAudioStats({{"googTrackId", "ra"}, {"googCodecName", "opus"}}, audio);
  EXPECT_EQ(audio.mediaType, 0);
  EXPECT_EQ(audio.trackId, "ra");

  // -1 marks a value as not measured. A reader must test for it before using the number, since 0
  // is a real measurement.
  RtcStatsData fresh;  // not measured yet
  EXPECT_EQ(fresh.jitter, -1.0);
  EXPECT_EQ(fresh.roundTripTime, -1.0);
  EXPECT_EQ(fresh.packageLost, -1);
  EXPECT_EQ(fresh.realTimePackageLostPercent, -1.0L);
  RtcStatsData inbound;
  WebRTCHelper::translateSendVideoInboundRtpStats({{"ssrc", "77"}, {"packetsLost", "12.9"}}, inbound);
  EXPECT_TRUE(inbound.isRtpStats);
  // A fractional count is cut, not rounded: "12.9" gives 12. The jitter is absent from these
  // values and keeps its -1.
  EXPECT_EQ(inbound.packageLost, 12);
  EXPECT_EQ(inbound.jitter, -1.0);
  EXPECT_EQ(inbound.ssrc, 77);
}

}  // namespace
}  // namespace mtrtcmp
