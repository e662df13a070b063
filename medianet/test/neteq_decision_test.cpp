// The decision logic of a voice channel's playout: every branch of the
// normal variant on the worked examples (16000 Hz, 320-sample output
// blocks and packets, target 1024, limits 768 and 1792), comfort noise,
// the time-scaling hold-off, the fax and off variants, and a channel run
// on constant 20 ms arrivals with the real filter and delay manager.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "kit/expand.h"
#include "kit/sync_buffer.h"
#include "modules/audio_coding/neteq4/decision_logic.h"
#include "neteq_test_util.h"
#include "rtpbase_trace_capture.h"

namespace neteq_decision_test {

using neteq_test_util::MakePacket;
using webrtc::DecisionLogic;
using webrtc::Operation;

// A filter whose level the test sets; it records what it is fed.
class SetLevelFilter : public webrtc::BufferLevelFilter {
 public:
  SetLevelFilter() : BufferLevelFilter(1) {}
  void Update(int buffer_size_packets, int time_stretched_samples, int packet_len_samples) override {
    updates.push_back({buffer_size_packets, time_stretched_samples, packet_len_samples});
  }
  int FilteredLevel() const override { return level; }

  int level = 0;
  std::vector<std::array<int, 3>> updates;
};

constexpr int kFs = 16000;
constexpr int kOutput = 320;
constexpr uint32_t kTarget = 100000;  // the timestamp playout expects next
constexpr size_t kSyncLength = 6400;

// The collaborators of one channel's decisions. The sync buffer holds
// exactly the expand overlap ahead of the playout point unless a case asks
// for more, so the buffered samples are those of the held packets.
struct Decisions {
  explicit Decisions(int playout_mode = webrtc::kPlayoutOn)
      : buffer(640, 302080, 1),
        detector(1),
        manager(1, 640, &detector),
        sync(1, kSyncLength),
        expand(nullptr, &sync, nullptr, kFs, 1) {
    neteq_test_util::RegisterTestDecoders(&db);
    manager.SetPacketAudioLength(20);  // target 1024, limits 768 and 1792
    logic.reset(DecisionLogic::Create(1, kFs, kOutput, playout_mode, &db, &buffer, &manager, &filter));
    logic->SetPacketLengthSamples(320);
    SetFuture(0);
    sync.set_end_timestamp(kTarget);
  }
  // Samples ahead of the playout point beyond the overlap.
  void SetFuture(int samples) {
    sync.set_next_index(kSyncLength - expand.overlap_length() - static_cast<size_t>(samples));
  }
  void Hold(uint32_t ts, uint8_t pt = neteq_test_util::kPtPcmu) {
    ASSERT_EQ(buffer.InsertPacket(MakePacket({seq++, ts, pt, 160})), 0);
  }
  // The hold-off the next decision sees at its check.
  void HoldOffAtNextCheck(int value) {
    if (value == 0) {
      logic->Reset();
    } else {
      logic->SoftReset();  // 11: the n-th decision after it checks 11 - n
      for (int i = 0; i < DecisionLogic::kMinTimescaleInterval - 1 - value; ++i)
        Decide(webrtc::kModeNormal, 320, false, true);
    }
    logic->SetPacketLengthSamples(320);
  }
  Operation Decide(int last_mode, int frame_length = 320, bool dtmf = false, bool without_packet = false) {
    reset_decoder = false;
    return logic->GetDecision(sync, expand, frame_length, without_packet ? nullptr : buffer.FrontHeader(), last_mode,
                              dtmf, &reset_decoder);
  }

  webrtc::DecoderDatabase db;
  webrtc::PacketBuffer buffer;
  webrtc::DelayPeakDetector detector;
  webrtc::DelayManager manager;
  SetLevelFilter filter;
  webrtc::SyncBuffer sync;
  webrtc::Expand expand;
  std::unique_ptr<DecisionLogic> logic;
  uint16_t seq = 1;
  bool reset_decoder = false;
};

constexpr int64_t kNoPacket = INT64_MIN;

struct Row {
  const char* name;
  int last_mode;
  int filtered;
  int hold_off;
  int expands;
  int64_t leap;  // packet timestamp - expected timestamp; kNoPacket: none
  Operation expected;
  const char* trace = nullptr;  // a line the decision writes
  int frame_length = 320;
  int future = 0;
  bool dtmf = false;
  int packets = 1;
  uint8_t pt = neteq_test_util::kPtPcmu;
  bool reset_decoder = false;
};

TEST(NeteqDecisionLogic, NormalPlayoutBranches) {
  using namespace webrtc;
  const uint8_t cn = neteq_test_util::kPtCn;
  const Row rows[] = {
      // Expected packet: the filtered level against the limits.
      {"above the higher limit", 0, 2000, 0, 0, 0, kAccelerate, "decision=kAccelerate"},
      {"at the higher limit", 0, 1792, 0, 0, 0, kAccelerate},
      {"above it, time-scaling held off", 0, 2000, 3, 0, 0, kNormal, "decision=kNormal"},
      {"4 x higher overrides the hold-off", 0, 7168, 3, 0, 0, kAccelerate},
      {"just below 4 x higher, held off", 0, 7167, 3, 0, 0, kNormal},
      {"below the lower limit", 0, 700, 0, 0, 0, kPreemptiveExpand, "decision=kPreemptiveExpand"},
      {"at the lower limit", 0, 768, 0, 0, 0, kNormal},
      {"below it, held off", 0, 700, 3, 0, 0, kNormal},
      {"after an expansion, low", kModeExpand, 700, 0, 0, 0, kNormal},
      {"after an expansion, very high", kModeExpand, 7168, 0, 0, 0, kNormal},
      {"telephone event pending", 0, 700, 0, 0, 0, kNormal, "condition=ExpectedPacketAvailable", 320, 0, true},
      // A packet ahead, after an expansion: keep expanding while it is late.
      {"640 ahead, 1 expand", kModeExpand, 1000, 0, 1, 640, kExpand, "decision=kExpand (consecutive)"},
      {"640 ahead, 1 expand, event", kModeExpand, 1000, 0, 1, 640, kDtmf, "decision=kDtmf", 320, 0, true},
      {"640 ahead, 2 expands (not above 2 x 320)", kModeExpand, 1000, 0, 2, 640, kMerge, "decision=kMerge"},
      {"6400 ahead, 9 expands", kModeExpand, 1000, 0, 9, 6400, kExpand},
      {"6400 ahead, 10 expands", kModeExpand, 1000, 0, 10, 6400, kMerge},
      {"31999 ahead", kModeExpand, 1000, 0, 1, 31999, kExpand},
      {"32000 ahead (100 x 320)", kModeExpand, 1000, 0, 1, 32000, kMerge},
      {"level at the target", kModeExpand, 1024, 0, 1, 640, kExpand},
      {"level above the target", kModeExpand, 1025, 0, 1, 640, kMerge},
      // A packet ahead after normal playout.
      {"ahead, frame of a whole block", 0, 1000, 0, 0, 640, kExpand, "decision=kExpand"},
      {"ahead, frame of a whole block, event", 0, 1000, 0, 0, 640, kDtmf, nullptr, 320, 0, true},
      {"ahead, half frames, 321 buffered", 0, 1000, 0, 0, 640, kMerge, nullptr, 160, 161},
      {"ahead, half frames, 320 buffered", 0, 1000, 0, 0, 640, kExpand, nullptr, 160, 160},
      // A speech packet ahead while comfort noise plays (320 noise samples
      // counted by this decision).
      {"noise not yet up to the packet", kModeRfc3389Cng, 1000, 0, 0, 1000, kRfc3389CngNoPacket},
      {"codec noise not yet up to the packet", kModeCodecInternalCng, 1000, 0, 0, 1000, kCodecInternalCng},
      {"noise reaches the packet", kModeRfc3389Cng, 1000, 0, 0, 320, kNormal},
      {"buffer above 4 x the target in samples", kModeRfc3389Cng, 1000, 0, 0, 1000, kNormal, nullptr, 320, 0, false,
       17},
      {"buffer at 4 x the target in samples", kModeRfc3389Cng, 1000, 0, 0, 1000, kRfc3389CngNoPacket, nullptr, 320, 0,
       false, 16},
      // Older than expected, errors, too many expansions.
      {"packet older than expected", 0, 1000, 0, 0, -320, kUndefined, "New stream. Reset"},
      {"error, no packet", kModeError, 1000, 0, 0, kNoPacket, kExpand},
      {"error, packet", kModeError, 1000, 0, 0, 0, kUndefined},
      {"error, comfort-noise packet", kModeError, 1000, 0, 0, 0, kUndefined, nullptr, 320, 0, false, 1, cn},
      {"101 expands", kModeExpand, 1000, 0, 101, 0, kNormal, "Too many expands. Reset", 320, 0, false, 1,
       neteq_test_util::kPtPcmu, true},
      {"100 expands", 0, 2000, 0, 100, 0, kAccelerate},
      {"101 expands, comfort-noise packet", 0, 1000, 0, 101, 0, kRfc3389Cng, "condition=CngOperation", 320, 0, false, 1,
       cn},
      {"101 expands, no packet", kModeExpand, 1000, 0, 101, kNoPacket, kExpand, "decisnon=kExpand"},
      {"no packet, event", 0, 1000, 0, 0, kNoPacket, kDtmf, "decisnon=kDtmf", 320, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtpbase_trace::TraceCapture trace;
    Decisions d;
    d.HoldOffAtNextCheck(row.hold_off);
    for (int i = 0; i < row.expands; ++i) d.logic->NoteExpandDecision(true);
    if (row.leap != kNoPacket) {
      for (int i = 0; i < row.packets; ++i)
        d.Hold(static_cast<uint32_t>(kTarget + row.leap + 320 * i), i == 0 ? row.pt : neteq_test_util::kPtPcmu);
    }
    d.SetFuture(row.future);
    d.filter.level = row.filtered;
    trace.Clear();
    EXPECT_EQ(d.Decide(row.last_mode, row.frame_length, row.dtmf), row.expected);
    EXPECT_EQ(d.logic->TimescaleHoldOff(), row.hold_off);
    EXPECT_EQ(d.reset_decoder, row.reset_decoder);
    if (row.trace != nullptr) {
      EXPECT_EQ(trace.Count(row.trace, webrtc::kTraceDebug), 1) << trace.All();
    }
  }
}

TEST(NeteqDecisionLogic, ComfortNoisePackets) {
  using namespace webrtc;
  struct Case {
    const char* name;
    uint32_t target;
    uint32_t packet;
    int last_mode;
    Operation expected;
    int noise_after;
  };
  // Optimal wait: (1024 x 320) >> 8 = 1280 samples. A packet more than 1.5
  // times that ahead makes the noise clock jump by the excess.
  const Case cases[] = {
      {"500 ahead, noise playing", 500, 1000, kModeRfc3389Cng, kRfc3389CngNoPacket, 320},
      {"500 ahead, speech before", 500, 1000, kModeNormal, kRfc3389Cng, 0},
      {"4500 ahead: excess 3220 > 640, noise playing", 500, 5000, kModeRfc3389Cng, kRfc3389CngNoPacket, 3220},
      {"4500 ahead: excess 3220 > 640", 500, 5000, kModeNormal, kRfc3389Cng, 3220},
      {"at the expected timestamp, noise playing", 500, 500, kModeRfc3389Cng, kRfc3389Cng, 320},
      {"across the timestamp wrap", 0xFFFFFF00u, 0x1000, kModeNormal, kRfc3389Cng, 0x1100 - 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decisions d;
    d.sync.set_end_timestamp(c.target);
    d.Hold(c.packet, neteq_test_util::kPtCn);
    EXPECT_EQ(d.Decide(c.last_mode), c.expected);
    EXPECT_EQ(d.logic->GeneratedNoiseSamples(), c.noise_after);
  }
}

TEST(NeteqDecisionLogic, ComfortNoiseStateWithoutPackets) {
  using namespace webrtc;
  rtpbase_trace::TraceCapture trace;
  Decisions d;
  struct Step {
    int last_mode;
    bool stop_cng;  // the channel took a packet for decoding first
    Operation expected;
    int noise;
  };
  const Step steps[] = {
      {kModeNormal, false, kExpand, 0},
      {kModeExpand, false, kExpand, 320},
      {kModeRfc3389Cng, false, kRfc3389CngNoPacket, 640},
      {kModeNormal, false, kRfc3389CngNoPacket, 640},  // the state stays on
      {kModeNormal, true, kExpand, 640},
      {kModeCodecInternalCng, false, kCodecInternalCng, 960},
      {kModeCodecInternalCng, true, kCodecInternalCng, 1280},  // the mode turns it on again
  };
  for (const Step& step : steps) {
    if (step.stop_cng) d.logic->StopCng();
    EXPECT_EQ(d.Decide(step.last_mode), step.expected);
    EXPECT_EQ(d.logic->GeneratedNoiseSamples(), step.noise);
  }
  EXPECT_EQ(trace.Count("decisnon=kRfc3389CngNoPacket"), 2);
  EXPECT_EQ(trace.Count("decisnon=kCodecInternalCng"), 2);
  d.logic->SetGeneratedNoiseSamples(0);
  EXPECT_EQ(d.logic->GeneratedNoiseSamples(), 0);
  // Comfort-noise modes do not feed the filter.
  EXPECT_EQ(d.filter.updates.size(), 4u);
}

TEST(NeteqDecisionLogic, TimeScalingHoldOff) {
  using namespace webrtc;
  Decisions d;
  d.logic->SoftReset();
  d.logic->SetPacketLengthSamples(320);
  d.filter.level = 2000;  // between the higher limit and 4 times it
  d.Hold(kTarget);
  // Construction and SoftReset hold off ten decisions; the eleventh can
  // accelerate.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(d.Decide(kModeNormal), kNormal) << "decision " << i;
  EXPECT_EQ(d.Decide(kModeNormal), kAccelerate);
  // After the acceleration: the channel marks it and the samples it took
  // out; the next decision feeds them to the filter and holds off again.
  d.logic->SetPrevTimeScale(true);
  d.logic->SetSampleMemory(-160);
  d.filter.updates.clear();
  EXPECT_EQ(d.Decide(kModeAccelerate), kNormal);
  ASSERT_EQ(d.filter.updates.size(), 1u);
  EXPECT_EQ(d.filter.updates[0], (std::array<int, 3>{1, -160, 320}));
  EXPECT_EQ(d.logic->TimescaleHoldOff(), 10);
  for (int i = 2; i <= 10; ++i) EXPECT_EQ(d.Decide(kModeNormal), kNormal) << "decision " << i;
  EXPECT_EQ(d.Decide(kModeNormal), kAccelerate);
  // A mark followed by anything but a time-scaling mode is dropped.
  d.logic->SetPrevTimeScale(true);
  d.logic->SetSampleMemory(480);
  d.filter.updates.clear();
  EXPECT_EQ(d.Decide(kModeMerge), kAccelerate);
  EXPECT_EQ(d.filter.updates[0], (std::array<int, 3>{1, 0, 320}));
  // The packet length in samples turns the buffered samples into packets
  // for the filter; 0 gives 0.
  d.SetFuture(960);
  d.filter.updates.clear();
  d.Decide(kModeNormal);
  d.logic->SetPacketLengthSamples(0);
  d.Decide(kModeNormal);
  ASSERT_EQ(d.filter.updates.size(), 2u);
  EXPECT_EQ(d.filter.updates[0], (std::array<int, 3>{4, 0, 320}));
  EXPECT_EQ(d.filter.updates[1], (std::array<int, 3>{0, 0, 0}));
}

TEST(NeteqDecisionLogic, FaxAndOffPlayout) {
  using namespace webrtc;
  struct Case {
    int mode;
    int64_t leap;
    uint8_t pt;
    int last_mode;
    Operation expected;
  };
  const uint8_t cn = neteq_test_util::kPtCn;
  const uint8_t pcmu = neteq_test_util::kPtPcmu;
  const Case cases[] = {
      {kPlayoutFax, kNoPacket, pcmu, kModeNormal, kFaxNoPacket},
      {kPlayoutOff, kNoPacket, pcmu, kModeNormal, kOffNoPacket},
      {kPlayoutFax, 640, pcmu, kModeNormal, kFaxFuturePacket},
      {kPlayoutOff, 640, pcmu, kModeNormal, kOffFuturePacket},
      {kPlayoutFax, 0, pcmu, kModeNormal, kNormal},
      {kPlayoutOff, -320, pcmu, kModeNormal, kNormal},  // behind: the noise lead is positive
      {kPlayoutFax, 320, pcmu, kModeExpand, kNormal},   // 320 concealed samples reach it
      {kPlayoutFax, 640, pcmu, kModeRfc3389Cng, kRfc3389CngNoPacket},
      {kPlayoutOff, 640, pcmu, kModeCodecInternalCng, kCodecInternalCng},
      {kPlayoutFax, kNoPacket, pcmu, kModeRfc3389Cng, kRfc3389CngNoPacket},
      {kPlayoutOff, kNoPacket, pcmu, kModeCodecInternalCng, kCodecInternalCng},
      {kPlayoutFax, 0, cn, kModeNormal, kRfc3389Cng},
      {kPlayoutFax, 640, cn, kModeNormal, kRfc3389CngNoPacket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", leap " << c.leap << ", pt " << int{c.pt} << ", last "
                                    << c.last_mode);
    Decisions d(c.mode);
    EXPECT_EQ(d.logic->PlayoutMode(), c.mode);
    if (c.leap != kNoPacket) d.Hold(static_cast<uint32_t>(kTarget + c.leap), c.pt);
    EXPECT_EQ(d.Decide(c.last_mode), c.expected);
  }
}

TEST(NeteqDecisionLogic, CreationAndSampleRates) {
  Decisions streaming(webrtc::kPlayoutStreaming);
  EXPECT_TRUE(streaming.manager.StreamingMode());
  Decisions normal(webrtc::kPlayoutOn);
  EXPECT_FALSE(normal.manager.StreamingMode());
  EXPECT_EQ(normal.logic->FsMult(), 2);
  EXPECT_EQ(normal.logic->TimescaleHoldOff(), DecisionLogic::kMinTimescaleInterval);
  struct Case {
    int fs;
    int output;
    int mult;
  };
  const Case cases[] = {{8000, 160, 1}, {16000, 320, 2}, {32000, 640, 4}, {48000, 960, 6}};
  for (const Case& c : cases) {
    normal.logic->SetSampleRate(c.fs, c.output);
    EXPECT_EQ(normal.logic->FsMult(), c.mult);
    EXPECT_EQ(normal.logic->OutputSizeSamples(), c.output);
  }
}

// ---- a channel on constant arrivals --------------------------------------

// One voice channel's jitter control with the real filter: a packet of 20 ms
// arrives every period and is inserted, then the period's decision is
// taken and carried out (every operation but expansion takes the first
// packet; time-scaling is marked without stretching anything).
struct ConstantArrivals {
  ConstantArrivals()
      : buffer(640, 302080, 1),
        detector(1),
        manager(1, 640, &detector),
        filter(1),
        sync(1, 1920),
        expand(nullptr, &sync, nullptr, kFs, 1) {
    neteq_test_util::RegisterTestDecoders(&db);
    manager.SetPacketAudioLength(20);
    logic.reset(DecisionLogic::Create(1, kFs, kOutput, webrtc::kPlayoutOn, &db, &buffer, &manager, &filter));
    logic->SetPacketLengthSamples(320);
    sync.set_next_index(sync.Size() - expand.overlap_length());
    sync.set_end_timestamp(kFirstTs);
  }

  Operation Period(uint16_t n) {
    const uint32_t ts = kFirstTs + 320u * n;
    webrtc::PacketList list;
    list.push_back(MakePacket({n, ts}));
    EXPECT_EQ(buffer.InsertPacketList(&list, db, &speech_pt, &cng_pt), 0);
    if (n > 0) manager.AddElapsedTime(20);
    EXPECT_EQ(manager.Update(n, ts, kFs, 1), 0);
    bool reset = false;
    const Operation op = logic->GetDecision(sync, expand, 320, buffer.FrontHeader(), last_mode, false, &reset);
    logic->NoteExpandDecision(op == webrtc::kExpand);
    if (op == webrtc::kExpand) {
      last_mode = webrtc::kModeExpand;
      return op;
    }
    webrtc::Packet* packet = buffer.GetNextPacket(nullptr);
    EXPECT_NE(packet, nullptr);
    if (packet != nullptr) sync.set_end_timestamp(packet->header.timestamp + 320);
    delete packet;
    last_mode = webrtc::kModeNormal;
    if (op == webrtc::kAccelerate || op == webrtc::kPreemptiveExpand) {
      last_mode = op == webrtc::kAccelerate ? webrtc::kModeAccelerate : webrtc::kModePreemptiveExpand;
      logic->SetPrevTimeScale(true);
      logic->SetSampleMemory(0);
    }
    return op;
  }

  static constexpr uint32_t kFirstTs = 0xFFFF0000u;  // wraps during the run
  webrtc::DecoderDatabase db;
  webrtc::PacketBuffer buffer;
  webrtc::DelayPeakDetector detector;
  webrtc::DelayManager manager;
  webrtc::BufferLevelFilter filter;
  webrtc::SyncBuffer sync;
  webrtc::Expand expand;
  std::unique_ptr<DecisionLogic> logic;
  uint8_t speech_pt = 255;
  uint8_t cng_pt = 255;
  int last_mode = webrtc::kModeNormal;
};

TEST(NeteqDecisionLogic, ConstantArrivalsPlayEveryPeriod) {
  ConstantArrivals channel;
  // One packet buffered at each decision: the filtered level climbs from 0
  // towards 256 (11, 21, 31, ...); the target is 1 packet from the first
  // counted arrival, so the lower limit is 192. Whenever time-scaling is
  // allowed (decision 11, then every 11th after each pre-emptive
  // expansion) a level below 192 lengthens: 94 at 11, 151 at 22, 187 at
  // 33; at 44 the level is 209 and from there on every period plays
  // normally.
  std::vector<int> preemptive;
  for (int n = 0; n < 1500; ++n) {
    const Operation op = channel.Period(static_cast<uint16_t>(n));
    if (op == webrtc::kPreemptiveExpand) {
      preemptive.push_back(n + 1);
    } else {
      ASSERT_EQ(op, webrtc::kNormal) << "decision " << n + 1;
    }
  }
  EXPECT_EQ(preemptive, (std::vector<int>{11, 22, 33}));
  EXPECT_EQ(channel.filter.FilteredLevel(), 256);
  EXPECT_EQ(channel.manager.TargetLevel(0), 256);
  EXPECT_TRUE(channel.buffer.IsEmpty());
}

}  // namespace neteq_decision_test
