// Audio jitter control of many voice channels on one process thread, and
// the process thread's cost per registered module.
//
// BM_JitterOnProcessThread / BM_JitterDirect / BM_DequeFloor: 512 voice
// channels, each receiving one 20 ms PCMU packet (160 bytes) per period:
// the packet is made (header and payload array), handed to the channel's
// packet buffer as a list (payload-type tracking, ordered insertion), its
// arrival goes to the delay manager (histogram, quantile, peak detector,
// limits), and the period's playout decision is taken and carried out
// (filter update, decision, the packet taken out and deleted). On the
// process thread each channel is a module due every 20 ms of the thread's
// driven clock, and one iteration is one pass over all 512; BM_JitterDirect
// runs the same channels in a plain loop. The floor makes the same packets
// and pushes each onto a bare std::deque per channel and pops it again,
// with no jitter control and no decision. Aim: the channels on the process
// thread at least 0.3 of the floor's packet rate.
//
// BM_ProcessThreadTick/N / BM_BareSchedulerTick/N: N modules (1, 64, 512)
// with an empty Process, each due every 20 ms; one iteration is one pass
// of the process thread (its lock, its driven clock, the table ordered by
// next-run time, every module asked for its next time). "ns_per_module" is
// the pass's cost per registered module, "aim_1us_over_cost" is 1000 ns
// over it (at least 1: a module costs the thread under 1 us a tick). The
// floor is a bare array of next-run times in order doing the same walk
// (the due entries at its front called in turn, each put beside it one
// period later, the two merged back in order) without lock, clock or
// questions. Aim at 512 modules: at least 0.3 of the floor's rate (the
// thread reads its clock after every module and asks it its next time).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_engine_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "kit/decoder_database.h"
#include "kit/expand.h"
#include "kit/sync_buffer.h"
#include "modules/audio_coding/neteq4/buffer_level_filter.h"
#include "modules/audio_coding/neteq4/decision_logic.h"
#include "modules/audio_coding/neteq4/delay_manager.h"
#include "modules/audio_coding/neteq4/delay_peak_detector.h"
#include "modules/audio_coding/neteq4/packet_buffer.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread_impl.h"
#include "zurtest/bench_aim.h"

namespace engine_bench {

constexpr int kChannels = 512;
constexpr int kPeriodMs = 20;
constexpr int kFs = 8000;
constexpr int kPacketSamples = 160;  // 20 ms at 8000 Hz
constexpr int kPayloadBytes = 160;   // PCMU
constexpr uint8_t kPayloadType = 0;

// The process thread's time, moved on by the benchmark one period before
// each pass, so that the pass finds every module due and runs it without
// sleeping.
class DrivenClock : public webrtc::ProcessThreadClock {
 public:
  int64_t NowMs() override { return now_ms_; }
  webrtc::EventTypeWrapper Wait(unsigned long max_time_ms) override {
    now_ms_ += static_cast<int64_t>(max_time_ms);
    return webrtc::kEventTimeout;
  }
  void Wake() override {}
  void Advance(int64_t ms) { now_ms_ += ms; }

 private:
  int64_t now_ms_ = 0;
};

webrtc::Packet* MakePacket(uint16_t seq, uint32_t ts) {
  auto* packet = new webrtc::Packet;
  packet->header.sequenceNumber = seq;
  packet->header.timestamp = ts;
  packet->header.payloadType = kPayloadType;
  packet->payload_length = kPayloadBytes;
  packet->payload = std::make_unique<uint8_t[]>(kPayloadBytes);
  std::memset(packet->payload.get(), 0xFF, kPayloadBytes);
  return packet;
}

// One voice channel's receive and playout jitter control.
class JitterChannel : public webrtc::Module {
 public:
  JitterChannel(int id, const webrtc::DecoderDatabase* db, webrtc::ProcessThreadClock* clock)
      : db_(db),
        clock_(clock),
        buffer_(webrtc::PacketBuffer::kVoiceChannelMaxPackets, webrtc::PacketBuffer::kVoiceChannelMaxMemoryBytes,
                static_cast<uint32_t>((1 << 16) + id)),
        detector_((1 << 16) + id),
        manager_((1 << 16) + id, 640, &detector_),
        filter_((1 << 16) + id),
        sync_(1, 960),
        expand_(nullptr, &sync_, nullptr, kFs, 1),
        ts_(static_cast<uint32_t>(id) * 7919u) {
    manager_.SetPacketAudioLength(kPeriodMs);
    logic_.reset(webrtc::DecisionLogic::Create((1 << 16) + id, kFs, kPacketSamples, webrtc::kPlayoutOn, db, &buffer_,
                                               &manager_, &filter_));
    logic_->SetPacketLengthSamples(kPacketSamples);
    sync_.set_next_index(sync_.Size() - expand_.overlap_length());
    sync_.set_end_timestamp(ts_);
  }

  int32_t TimeUntilNextProcess() override { return static_cast<int32_t>(next_ms_ - clock_->NowMs()); }
  int32_t Process() override {
    next_ms_ += kPeriodMs;
    Period();
    return 0;
  }

  // One 20 ms period: a packet arrives, then the playout decision.
  void Period() {
    webrtc::PacketList list;
    list.push_back(MakePacket(seq_, ts_));
    if (buffer_.InsertPacketList(&list, *db_, &speech_pt_, &cng_pt_) != webrtc::PacketBuffer::Ok) ++faults_;
    manager_.AddElapsedTime(kPeriodMs);
    manager_.Update(seq_, ts_, kFs, 1);
    ++seq_;
    ts_ += kPacketSamples;

    bool reset = false;
    const webrtc::Operation op =
        logic_->GetDecision(sync_, expand_, kPacketSamples, buffer_.FrontHeader(), last_mode_, false, &reset);
    logic_->NoteExpandDecision(op == webrtc::kExpand);
    if (op == webrtc::kExpand) {
      last_mode_ = webrtc::kModeExpand;
      ++not_played_;
      return;
    }
    webrtc::Packet* packet = buffer_.GetNextPacket(nullptr);
    if (packet == nullptr) {
      ++faults_;
      return;
    }
    sync_.set_end_timestamp(packet->header.timestamp + kPacketSamples);
    delete packet;
    ++played_;
    last_mode_ = webrtc::kModeNormal;
    if (op == webrtc::kAccelerate || op == webrtc::kPreemptiveExpand) {
      last_mode_ = op == webrtc::kAccelerate ? webrtc::kModeAccelerate : webrtc::kModePreemptiveExpand;
      logic_->SetPrevTimeScale(true);
      logic_->SetSampleMemory(0);
    } else if (op != webrtc::kNormal) {
      ++not_played_;
    }
  }

  uint64_t played() const { return played_; }
  uint64_t not_played() const { return not_played_; }
  uint64_t faults() const { return faults_; }
  int held() const { return buffer_.PacketCount(); }

 private:
  const webrtc::DecoderDatabase* db_;
  webrtc::ProcessThreadClock* clock_;
  webrtc::PacketBuffer buffer_;
  webrtc::DelayPeakDetector detector_;
  webrtc::DelayManager manager_;
  webrtc::BufferLevelFilter filter_;
  webrtc::SyncBuffer sync_;
  webrtc::Expand expand_;
  std::unique_ptr<webrtc::DecisionLogic> logic_;
  int64_t next_ms_ = 0;
  uint16_t seq_ = 0;
  uint32_t ts_;
  uint8_t speech_pt_ = 255;
  uint8_t cng_pt_ = 255;
  int last_mode_ = webrtc::kModeNormal;
  uint64_t played_ = 0;
  uint64_t not_played_ = 0;
  uint64_t faults_ = 0;
};

struct Channels {
  explicit Channels(webrtc::ProcessThreadClock* clock) {
    db.RegisterPayload(kPayloadType, webrtc::kDecoderKindPcmu);
    for (int i = 0; i < kChannels; ++i) channels.push_back(std::make_unique<JitterChannel>(i, &db, clock));
  }
  // Every packet played in its own period: nothing concealed, nothing piling
  // up in a buffer, no refused insertion.
  bool Sound(uint64_t periods) const {
    for (const auto& c : channels) {
      if (c->faults() != 0 || c->not_played() != 0 || c->held() != 0 || c->played() != periods) return false;
    }
    return true;
  }
  webrtc::DecoderDatabase db;
  std::vector<std::unique_ptr<JitterChannel>> channels;
};

void BM_JitterOnProcessThread(benchmark::State& state) {
  DrivenClock clock;
  Channels set(&clock);
  webrtc::ProcessThreadImpl thread(1, &clock);
  for (auto& c : set.channels) thread.RegisterModule(c.get());
  uint64_t passes = 0;
  for (auto _ : state) {
    thread.Process();
    clock.Advance(kPeriodMs);
    ++passes;
  }
  for (auto& c : set.channels) thread.DeRegisterModule(c.get());
  if (!set.Sound(passes)) state.SkipWithError("a channel did not play every packet in its period");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChannels);
}
BENCHMARK(BM_JitterOnProcessThread);

void BM_JitterDirect(benchmark::State& state) {
  DrivenClock clock;
  Channels set(&clock);
  uint64_t periods = 0;
  for (auto _ : state) {
    for (auto& c : set.channels) c->Period();
    ++periods;
  }
  if (!set.Sound(periods)) state.SkipWithError("a channel did not play every packet in its period");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChannels);
}
BENCHMARK(BM_JitterDirect);

void BM_DequeFloor(benchmark::State& state) {
  std::vector<std::deque<webrtc::Packet*>> queues(kChannels);
  std::vector<uint16_t> seqs(kChannels, 0);
  std::vector<uint32_t> timestamps(kChannels, 0);
  uint64_t popped = 0;
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      queues[c].push_back(MakePacket(seqs[c]++, timestamps[c]));
      timestamps[c] += kPacketSamples;
      webrtc::Packet* packet = queues[c].front();
      queues[c].pop_front();
      popped += packet->header.sequenceNumber == static_cast<uint16_t>(seqs[c] - 1) ? 1 : 0;
      delete packet;
    }
  }
  if (popped != static_cast<uint64_t>(state.iterations()) * kChannels) state.SkipWithError("a packet went astray");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChannels);
}
BENCHMARK(BM_DequeFloor);

// ---- the process thread's tick -----------------------------------------------

class IdleModule : public webrtc::Module {
 public:
  explicit IdleModule(webrtc::ProcessThreadClock* clock) : clock_(clock) {}
  int32_t TimeUntilNextProcess() override { return static_cast<int32_t>(next_ms_ - clock_->NowMs()); }
  int32_t Process() override {
    next_ms_ += kPeriodMs;
    ++runs_;
    return 0;
  }
  uint64_t runs() const { return runs_; }

 private:
  webrtc::ProcessThreadClock* clock_;
  int64_t next_ms_ = 0;
  uint64_t runs_ = 0;
};

void BM_ProcessThreadTick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DrivenClock clock;
  std::vector<std::unique_ptr<IdleModule>> modules;
  webrtc::ProcessThreadImpl thread(1, &clock);
  for (int i = 0; i < n; ++i) {
    modules.push_back(std::make_unique<IdleModule>(&clock));
    thread.RegisterModule(modules.back().get());
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    thread.Process();
    clock.Advance(kPeriodMs);
  }
  const double elapsed_ns =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                              .count());
  for (auto& m : modules) thread.DeRegisterModule(m.get());
  for (auto& m : modules) {
    if (m->runs() != static_cast<uint64_t>(state.iterations())) {
      state.SkipWithError("a module missed a pass");
      break;
    }
  }
  const double modules_run = static_cast<double>(state.iterations()) * n;
  state.SetItemsProcessed(static_cast<int64_t>(modules_run));
  const double ns_per_module = modules_run > 0 ? elapsed_ns / modules_run : 0;
  state.counters["ns_per_module"] = ns_per_module;
  state.counters["aim_1us_over_cost"] = ns_per_module > 0 ? 1000.0 / ns_per_module : 0;
}
BENCHMARK(BM_ProcessThreadTick)->Arg(1)->Arg(64)->Arg(512);

void BM_BareSchedulerTick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DrivenClock clock;
  std::vector<std::unique_ptr<IdleModule>> modules;
  using Entry = std::pair<int64_t, webrtc::Module*>;
  std::vector<Entry> table, ran, merged;
  for (int i = 0; i < n; ++i) {
    modules.push_back(std::make_unique<IdleModule>(&clock));
    table.emplace_back(0, modules.back().get());
  }
  const auto earlier = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  int64_t now = 0;
  for (auto _ : state) {
    size_t due = 0;
    for (; due < table.size() && table[due].first <= now; ++due) {
      table[due].second->Process();
      ran.emplace_back(now + kPeriodMs, table[due].second);
    }
    table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(due));
    if (table.empty() || table.back().first <= ran.front().first) {
      table.insert(table.end(), ran.begin(), ran.end());
    } else {
      merged.clear();
      std::merge(table.begin(), table.end(), ran.begin(), ran.end(), std::back_inserter(merged), earlier);
      table.swap(merged);
    }
    ran.clear();
    now += kPeriodMs;
  }
  for (auto& m : modules) {
    if (m->runs() != static_cast<uint64_t>(state.iterations())) {
      state.SkipWithError("a module missed a pass");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_BareSchedulerTick)->Arg(1)->Arg(64)->Arg(512);

const zurtest::bench::RateAim kJitterAim("BM_JitterOnProcessThread", "BM_DequeFloor", 0.3);
const zurtest::bench::RateAim kTickAim("BM_ProcessThreadTick/512", "BM_BareSchedulerTick/512", 0.3);
const zurtest::bench::CounterAim kTickCostAim("BM_ProcessThreadTick/512", "aim_1us_over_cost", 1.0);

}  // namespace engine_bench
