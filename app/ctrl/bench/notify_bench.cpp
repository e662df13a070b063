// Cost of an event's road from the client API to a notification observer:
// IMtObject::PostMsgToObserver (a real API object) -> the owner's
// CMtEntityCtrl::ApiMsgCallBack -> the adapters that map the number -> the
// event boxed into a UserInfo -> a new concurrent queue of the global pool
// -> NotificationCenter::defaultCenter() -> the observer (RegisterEventObserver)
// on a pool worker, beside the floor: a direct std::function call that
// hands the event to a consumer thread through one mutex, deque and
// condition variable (the least any hop to another thread costs).
//
// The small event is 2160 (the conference adapter's row "int", concurrent;
// the audio adapter takes and drops it). The large one is 4029, the meeting
// adapter's row: the error record and the meeting details, each boxed once,
// posted from a new concurrent queue.
//
// - BM_NotifySmallRate / BM_FloorSmallRate: a 4-byte event, batches of 256
//   posted back to back, each batch waited for: events per second. Here the
//   floor's consumer takes most events without a wake-up (the hand-off is
//   shared by a batch), so the ratio measures the road's own work per event.
//   Target: at least 0.5 of the floor's rate. The machine's pace changes
//   from second to second (a shared machine: either side alone ran at 3.4
//   or 5.0 million events a second from one moment to the next), so three
//   repetitions of the road and then three of the floor compared different
//   moments. Both run eleven shorter repetitions, each after the same
//   warm-up, in a random order of turns (Google Benchmark's random
//   interleaving, set by this program's main), and the aim compares the
//   medians. The caller's own --benchmark_enable_random_interleaving wins.
// - BM_NotifySmallLatency / BM_FloorSmallLatency: one 4-byte event in flight
//   at a time (each with its own hand-off to a waiting thread); counters
//   p50_us and p99_us from the post to the observer. Target: at least 0.5 of
//   the floor's rate.
// - BM_NotifyLargeRate / BM_FloorLargeRate: the meeting details record of
//   event 4029 (an error record plus 8,900,024 bytes of TMTConfInfoById_Api).
//   The road boxes it once and every holder shares that buffer: the counter
//   record_copies (Box copies of a megabyte or more per event) must be
//   exactly 1 and record_allocations (allocations of a megabyte or more per
//   event, counted by this program's operator new; below 1 when the Box
//   reuses the last released buffer) at most that, or the case fails. The
//   floor copies the record once too (its bytes live only during the call).
// - BM_NotifyLargeLatency: one large event in flight, p50_us and p99_us.
//
// Not part of CI. Run on one quiet core:
//   taskset -c 13 build/bin/ctrl_notify_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "mtapi/mtapi_imtobject.h"
#include "mtapi/mtapi_structs.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/platform.h"
#include "zurtest/bench_aim.h"

// Allocations of a record's size, counted.
#include "../test/large_allocations.h"
// The floor's hand-off to a consumer thread.
#include "bench_floor.h"

using ctrltest::g_largeAllocations;

namespace {

using Clock = std::chrono::steady_clock;
using mtc::platform::Box;
using mtc::platform::DispatchQueue;
using mtc::platform::Notification;
using mtc::platform::NotificationCenter;

constexpr uint32_t kSmallEvent = 2160;
constexpr uint32_t kLargeEvent = 4029;
constexpr size_t kRecordBytes = sizeof(TMTConfInfoById_Api);
static_assert(kRecordBytes == 8900024);
constexpr size_t kErrorBytes = sizeof(TRestErrorInfo_Api);  // the error record ahead of it
constexpr int kBatch = 256;
constexpr size_t kMaxSamples = 1 << 20;

// ---- what both roads share: stamps, the observer's count ---------------------

struct Probe {
  std::vector<Clock::time_point> posted = std::vector<Clock::time_point>(kMaxSamples);
  std::vector<double> latencyUs = std::vector<double>(kMaxSamples);
  std::atomic<uint64_t> seen{0};
  std::atomic<uint64_t> bad{0};
  std::mutex m;
  std::condition_variable cv;
  std::atomic<uint64_t> want{0};

  // The observer's part: one event of sequence number seq arrived. Only the
  // arrival that completes the batch takes the waiter's lock, so observers
  // called side by side on several threads do not queue on it.
  void arrived(uint32_t seq) {
    latencyUs[seq % kMaxSamples] =
        std::chrono::duration<double, std::micro>(Clock::now() - posted[seq % kMaxSamples]).count();
    const uint64_t now = seen.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (now == want.load(std::memory_order_acquire)) {
      std::lock_guard lock(m);
      cv.notify_one();
    }
  }
  // Before a batch is posted: the total count that ends it.
  void expect(uint64_t total) { want.store(total, std::memory_order_release); }
  // Waits until the `total` expected arrived in all (bounded); false on a loss.
  bool await(uint64_t total) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.load() >= total; });
  }
};

Probe& probe() {
  static Probe* p = new Probe;
  return *p;
}

void Percentiles(benchmark::State& state, size_t samples) {
  samples = std::min(samples, kMaxSamples);
  if (samples == 0) return;
  std::vector<double> v(probe().latencyUs.begin(), probe().latencyUs.begin() + static_cast<long>(samples));
  std::sort(v.begin(), v.end());
  state.counters["p50_us"] = v[samples / 2];
  state.counters["p99_us"] = v[std::min(samples - 1, samples * 99 / 100)];
}

// ---- the road -----------------------------------------------------------------

void NoPrint(const char*) {}

struct Road {
  IMtObject api;
  std::atomic<const uint8_t*> source{nullptr};  // the large record posted
  Road() {
    // The adapters' console lines ("HandleMsg:2160" per event) go nowhere.
    mtc::ctrl::SetPrintHookForTest(&NoPrint);
    CMtEntityCtrl::CreateInstance();
    api.SetNotifyCallback(&CMtEntityCtrl::ApiMsgCallBack);
    RegisterEventObserver(kSmallEvent, this, [](const Notification& n) {
      uint32_t seq = 0;
      n.userInfo->find("int")->get(&seq);
      probe().arrived(seq);
    });
    RegisterEventObserver(kLargeEvent, this, [this](const Notification& n) {
      uint32_t seq = 0;
      n.userInfo->find("TRestErrorInfo_Api")->get(&seq);
      const Box* rec = n.userInfo->find("TMTConfInfoById_Api");
      if (rec == nullptr || rec->size() != kRecordBytes || rec->data() == source.load() ||
          rec->data()[kRecordBytes - 1] != 0x5A) {
        probe().bad.fetch_add(1);
      }
      probe().arrived(seq);
    });
  }
  ~Road() {
    UnregisterEventObserver(kSmallEvent, this);
    UnregisterEventObserver(kLargeEvent, this);
    CMtEntityCtrl::DestroyInstance();
    mtc::ctrl::SetPrintHookForTest(nullptr);
  }
  void postSmall(uint32_t seq) {
    probe().posted[seq % kMaxSamples] = Clock::now();
    benchmark::DoNotOptimize(api.PostMsgToObserver(kSmallEvent, &seq, nullptr, sizeof seq, 0));
  }
  void postLarge(uint32_t seq, const uint8_t* record) {
    TRestErrorInfo_Api error;
    std::memset(&error, 0, sizeof error);
    std::memcpy(&error, &seq, sizeof seq);
    source.store(record);
    probe().posted[seq % kMaxSamples] = Clock::now();
    benchmark::DoNotOptimize(api.PostMsgToObserver(kLargeEvent, &error, record, kErrorBytes, kRecordBytes));
  }
};

// ---- the floor ------------------------------------------------------------------

// A direct std::function call that hands the event to a consumer thread.
struct Floor {
  struct Item {
    uint32_t seq;
    std::unique_ptr<uint8_t[]> record;
  };
  ctrlbench::HandOff<Item> handOff{[](const Item& item) {
    if (item.record && item.record[kRecordBytes - 1] != 0x5A) probe().bad.fetch_add(1);
    probe().arrived(item.seq);
  }};
  std::function<void(uint32_t, const uint8_t*)> call;

  Floor() {
    call = [this](uint32_t seq, const uint8_t* record) {
      Item item{seq, nullptr};
      if (record != nullptr) {
        item.record.reset(new uint8_t[kRecordBytes]);
        std::memcpy(item.record.get(), record, kRecordBytes);
      }
      handOff.push(std::move(item));
    };
  }
  void post(uint32_t seq, const uint8_t* record) {
    probe().posted[seq % kMaxSamples] = Clock::now();
    call(seq, record);
  }
};

std::unique_ptr<uint8_t[]> Record() {
  std::unique_ptr<uint8_t[]> r(new uint8_t[kRecordBytes]);
  std::memset(r.get(), 0x5A, kRecordBytes);
  return r;
}

// Runs the state's loop: `perIteration` events posted by post(seq), then
// waited for. Items are events.
template <class Post>
void Run(benchmark::State& state, int perIteration, Post&& post) {
  Probe& p = probe();
  p.seen.store(0);
  p.bad.store(0);
  uint64_t total = 0;
  for (auto _ : state) {
    p.expect(total + static_cast<uint64_t>(perIteration));
    for (int i = 0; i < perIteration; ++i) post(static_cast<uint32_t>(total++));
    if (!p.await(total)) {
      state.SkipWithError("events lost");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  if (p.bad.load() != 0) state.SkipWithError("an observer saw a wrong record");
  Percentiles(state, std::min<uint64_t>(total, kMaxSamples));
}

void BM_NotifySmallRate(benchmark::State& state) {
  Road road;
  Run(state, kBatch, [&](uint32_t seq) { road.postSmall(seq); });
}
// Both small-burst cases: the same warm-up, turns and number of repetitions.
void SmallRateRuns(benchmark::internal::Benchmark* b) { b->UseRealTime()->MinWarmUpTime(0.1)->MinTime(0.3)->Repetitions(11); }
BENCHMARK(BM_NotifySmallRate)->Apply(SmallRateRuns);

void BM_FloorSmallRate(benchmark::State& state) {
  Floor floor;
  Run(state, kBatch, [&](uint32_t seq) { floor.post(seq, nullptr); });
}
BENCHMARK(BM_FloorSmallRate)->Apply(SmallRateRuns);

void BM_NotifySmallLatency(benchmark::State& state) {
  Road road;
  Run(state, 1, [&](uint32_t seq) { road.postSmall(seq); });
}
BENCHMARK(BM_NotifySmallLatency)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_FloorSmallLatency(benchmark::State& state) {
  Floor floor;
  Run(state, 1, [&](uint32_t seq) { floor.post(seq, nullptr); });
}
BENCHMARK(BM_FloorSmallLatency)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_NotifyLargeRate(benchmark::State& state) {
  auto record = Record();
  Road road;
  probe();  // its sample arrays are not the road's
  const uint64_t allocationsBefore = g_largeAllocations.load();
  const uint64_t copiesBefore = Box::largeCopies();
  uint64_t events = 0;
  Run(state, 4, [&](uint32_t seq) {
    road.postLarge(seq, record.get());
    ++events;
  });
  const uint64_t copies = Box::largeCopies() - copiesBefore;
  const uint64_t allocations = g_largeAllocations.load() - allocationsBefore;
  const double n = events ? static_cast<double>(events) : 1;
  state.counters["record_copies"] = static_cast<double>(copies) / n;
  state.counters["record_allocations"] = static_cast<double>(allocations) / n;
  // One copy per event (the Box), and no other copy of the record's size
  // anywhere (an allocation of that size that is not the Box's).
  if (copies != events || allocations > copies) state.SkipWithError("the record was not copied exactly once per event");
}
BENCHMARK(BM_NotifyLargeRate)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_FloorLargeRate(benchmark::State& state) {
  auto record = Record();
  Floor floor;
  Run(state, 4, [&](uint32_t seq) { floor.post(seq, record.get()); });
}
BENCHMARK(BM_FloorLargeRate)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_NotifyLargeLatency(benchmark::State& state) {
  auto record = Record();
  Road road;
  Run(state, 1, [&](uint32_t seq) { road.postLarge(seq, record.get()); });
}
BENCHMARK(BM_NotifyLargeLatency)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

const zurtest::bench::RateAim kSmallBurstAim("BM_NotifySmallRate", "BM_FloorSmallRate", 0.5);
const zurtest::bench::RateAim kSmallOneByOneAim("BM_NotifySmallLatency", "BM_FloorSmallLatency", 0.5);

}  // namespace

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
