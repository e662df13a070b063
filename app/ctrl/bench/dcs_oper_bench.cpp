// Cost of the whiteboard operations' road: 10,000 pencil strokes (event
// 8068, an operation content and a TDCSWbPencilOperInfo_Api of 3001 points,
// 24 KB) from the owner's CMtEntityCtrl::ApiMsgCallBack -> the data-conference
// adapter's row (the trace name, both records boxed) -> its serial queue
// "com.quorvan.mtc.DcsSerialQueue" -> NotificationCenter::defaultCenter() ->
// the observer (RegisterEventObserver) on a pool worker, beside the floor:
// one memcpy of each record into a buffer of its own and one hand-off to a
// consumer thread through a mutex, a deque and a condition variable.
//
// - BM_DcsOperRoad / BM_DcsOperFloor: per iteration 10,000 strokes posted back
//   to back, then waited for: strokes per second. Every observer checks its
//   stroke's sequence (the serial queue keeps the order) and its last point.
//   Target: the road at least 0.5 of the floor's rate (the "aim:" line
//   prints the ratio of the medians).
//
// Each 24 KB record crosses from the posting thread to the one that takes
// it: where the two run (the processors that share a cache or not) halves
// or doubles both figures from one repetition to the next. So both run
// seven repetitions in a random order of turns and the aim compares their
// medians.
//
// Not part of CI. Run on four pinned cores:
//   taskset -c 11-14 build/bin/ctrl_dcs_oper_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "mtapi/apistruct_structdcs.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/platform.h"
#include "zurtest/bench_aim.h"

#include "bench_floor.h"

namespace {

using mtc::platform::Box;
using mtc::platform::Notification;

constexpr uint32_t kPencilEvent = 8068;
constexpr uint32_t kStrokes = 10000;
constexpr uint32_t kPoints = 3001;
constexpr size_t kContentBytes = sizeof(TDCSOperContent_Api);
constexpr size_t kPencilBytes = sizeof(TDCSWbPencilOperInfo_Api);
static_assert(kPencilBytes == 24168);

// The stroke: its content (sequence in dwMsgsequence) and 3001 points.
struct Stroke {
  TDCSOperContent_Api content;
  std::unique_ptr<TDCSWbPencilOperInfo_Api> pencil = std::make_unique<TDCSWbPencilOperInfo_Api>();
  Stroke() {
    std::memset(&content, 0, sizeof content);
    content.emOper = 3;
    std::strcpy(content.achTabid, "tab-1");
    std::memset(pencil.get(), 0, sizeof *pencil);
    std::strcpy(pencil->achTabid, "tab-1");
    pencil->tPencil.dwCount = kPoints;
    for (uint32_t i = 0; i < kPoints; ++i) {
      pencil->tPencil.atList[i].iPosx = int32_t(i);
      pencil->tPencil.atList[i].iPosy = -int32_t(i);
    }
  }
};

bool LastPointIsRight(const TDCSWbPencilOperInfo_Api* p) {
  return p->tPencil.dwCount == kPoints && p->tPencil.atList[kPoints - 1].iPosx == int32_t(kPoints - 1);
}

// What both roads share: the strokes seen, in order or not, and the wait.
struct Probe {
  std::mutex m;
  std::condition_variable cv;
  uint64_t seen = 0;
  uint64_t next = 0;  // the sequence expected next
  uint64_t bad = 0;
  void arrived(uint64_t seq, bool ok) {
    std::lock_guard lock(m);
    if (seq != next || !ok) ++bad;
    next = seq + 1;
    if (++seen % kStrokes == 0) cv.notify_one();
  }
  bool await(uint64_t total) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return seen >= total; });
  }
  void reset() {
    std::lock_guard lock(m);
    seen = next = bad = 0;
  }
};

Probe& probe() {
  static Probe* p = new Probe;
  return *p;
}

void NoPrint(const char*) {}

// ---- the road -----------------------------------------------------------------

struct Road {
  Road() {
    // The adapters' console lines ("HandleMsg:8068", the trace name) go nowhere.
    mtc::ctrl::SetPrintHookForTest(&NoPrint);
    CMtEntityCtrl::CreateInstance();
    RegisterEventObserver(kPencilEvent, this, [](const Notification& n) {
      const Box* content = n.userInfo->find("TDCSOperContent_Api");
      const Box* pencil = n.userInfo->find("TDCSWbPencilOperInfo_Api");
      uint32_t seq = 0;
      bool ok = content != nullptr && pencil != nullptr && pencil->size() == kPencilBytes;
      if (ok) {
        TDCSOperContent_Api c;
        (void)content->get(&c);
        seq = c.dwMsgsequence;
        ok = LastPointIsRight(reinterpret_cast<const TDCSWbPencilOperInfo_Api*>(pencil->data()));
      }
      probe().arrived(seq, ok);
    });
  }
  ~Road() {
    UnregisterEventObserver(kPencilEvent, this);
    CMtEntityCtrl::DestroyInstance();
    mtc::ctrl::SetPrintHookForTest(nullptr);
  }
  void post(Stroke& s, uint32_t seq) {
    s.content.dwMsgsequence = seq;
    (void)CMtEntityCtrl::ApiMsgCallBack(kPencilEvent, &s.content, s.pencil.get(), kContentBytes, kPencilBytes, 1);
  }
};

// ---- the floor ------------------------------------------------------------------

// One memcpy of each record into a buffer of its own, one hand-off.
struct Floor {
  struct Item {
    std::unique_ptr<uint8_t[]> bytes;  // the content, then the pencil record
  };
  ctrlbench::HandOff<Item> handOff{[](const Item& item) {
    TDCSOperContent_Api c;
    std::memcpy(&c, item.bytes.get(), sizeof c);
    const auto* p = reinterpret_cast<const TDCSWbPencilOperInfo_Api*>(item.bytes.get() + kContentBytes);
    probe().arrived(c.dwMsgsequence, LastPointIsRight(p));
  }};
  void post(Stroke& s, uint32_t seq) {
    s.content.dwMsgsequence = seq;
    Item item{std::unique_ptr<uint8_t[]>(new uint8_t[kContentBytes + kPencilBytes])};
    std::memcpy(item.bytes.get(), &s.content, kContentBytes);
    std::memcpy(item.bytes.get() + kContentBytes, s.pencil.get(), kPencilBytes);
    handOff.push(std::move(item));
  }
};

// Per iteration: 10,000 strokes, then the wait for all of them.
template <class Target>
void Run(benchmark::State& state, Target& target) {
  Stroke stroke;
  probe().reset();
  uint64_t total = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kStrokes; ++i) target.post(stroke, static_cast<uint32_t>(total++));
    if (!probe().await(total)) {
      state.SkipWithError("strokes lost");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.SetBytesProcessed(static_cast<int64_t>(total * (kContentBytes + kPencilBytes)));
  if (probe().bad != 0) state.SkipWithError("an observer saw a stroke out of order or a wrong record");
}

void BM_DcsOperRoad(benchmark::State& state) {
  Road road;
  Run(state, road);
}
BENCHMARK(BM_DcsOperRoad)->UseRealTime()->MinTime(0.5)->Unit(benchmark::kMillisecond)->Repetitions(7);

void BM_DcsOperFloor(benchmark::State& state) {
  Floor floor;
  Run(state, floor);
}
BENCHMARK(BM_DcsOperFloor)->UseRealTime()->MinTime(0.5)->Unit(benchmark::kMillisecond)->Repetitions(7);

const zurtest::bench::RateAim kStrokeAim("BM_DcsOperRoad", "BM_DcsOperFloor", 0.5);

}  // namespace

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
