// The common layer of the media network library beside its floors.
//
// BM_MallocFree1844 / BM_PktPoolPerThread / BM_PktPoolShared: 4 threads,
// each taking a window of 8 packet buffers of 1844 bytes and giving them
// back, touching each (the pools through mnet_alloc_pkts / mnet_free_pkts,
// which clear each packet's 344-byte head). The floor is glibc malloc/free
// making the same packet (its head cleared with memset); BM_PktPoolPerThread
// gives each thread a packet pool of its own (as every entry has its own
// send and receive pools), BM_PktPoolShared has the 4 threads share one
// pool (the library's shared pool). Aim: the per-thread pools at least 2x
// the floor's rate.
//
// BM_PriorityQueueRearm / BM_TimerManagerRearm: 10,000 armed deadlines; each
// iteration takes the earliest and arms it again one interval later. The
// floor is a bare std::priority_queue of the deadlines (pop + push); the
// manager restarts the earliest of 10,000 started timers on a threaded
// manager (mnet_start_timer: out of the heap and back in, the active list,
// the clock). Aim: at least 0.5 of the floor's rate.
//
// BM_PlainRing / BM_RingBuffer: 512 pointers into a 1024-place ring and
// out again, one at a time, each checked on its way out. The floor is a
// plain ring written in place: the same array of 1024 places, the same
// full and empty checks at wrapping indexes, the element checked the same
// way, all of it inlined. The ring also checks its arguments and its
// interleaving on every call, out of line. Aim: at least 0.5.
//
// BM_IpcCommandRoundTrip / BM_BarePipeRoundTrip: one command round trip of
// the task command channel (mnet_send_cmd to a task thread that waits on the
// pipe, reads the command, answers it and writes the reply) against a bare
// pipe round trip between two threads (16 bytes one way, 12 back, plain
// read and write). Aim: at least 0.7 of the bare pipe's rate.
//
// BM_TimerJitter10ms: a periodic 10 ms timer on a threaded manager, 200
// calls; "p99_us" is the 99th percentile of how late the calls came and
// "aim_2ms_over_p99" is 2000 us over it (at least 1: p99 within 2 ms).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_common_bench

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "common/mnet_ipc.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_ringbuf.h"
#include "common/timer/mnet_timer.h"
#include "zurtest/bench_aim.h"

namespace common_bench {

constexpr int kWindow = 8;
constexpr size_t kPktBytes = 1844;
constexpr int kTimers = 10000;
constexpr u32 kTimerIntervalMs = 60000;
constexpr int kRingBatch = 512;

// ---- packets -----------------------------------------------------------------

void BM_MallocFree1844(benchmark::State& state) {
  void* held[kWindow];
  for (auto _ : state) {
    for (int i = 0; i < kWindow; i++) {
      held[i] = std::malloc(kPktBytes);
      // The same packet as the pool's: its head zeroed, then its first
      // data byte written.
      std::memset(held[i], 0, MNET_PKT_HEAD_SIZE);
      static_cast<u8*>(held[i])[MNET_PKT_HEAD_SIZE] = static_cast<u8>(i);
    }
    benchmark::DoNotOptimize(held);
    for (int i = 0; i < kWindow; i++) std::free(held[i]);
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
}

void PktPoolRun(benchmark::State& state, mnet_mem_pool_t* pool) {
  mnet_pkt_t* held[kWindow];
  for (auto _ : state) {
    if (mnet_alloc_pkts(pool, kWindow, 1500, held) != MNET_OK) {
      state.SkipWithError("pool exhausted");
      return;
    }
    for (int i = 0; i < kWindow; i++) held[i]->data[0] = static_cast<u8>(i);
    benchmark::DoNotOptimize(held);
    mnet_free_pkts(held, kWindow);
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
}

mnet_mem_pool_t g_shared_pool;
std::once_flag g_shared_once;

void BM_PktPoolPerThread(benchmark::State& state) {
  // Made on the thread that uses it, as an entry's pools are made with it.
  thread_local mnet_mem_pool_t* pool = [] {
    auto* p = new mnet_mem_pool_t{};
    mnet_init_pkt_pool(p, 64);
    return p;
  }();
  PktPoolRun(state, pool);
}

void BM_PktPoolShared(benchmark::State& state) {
  std::call_once(g_shared_once, [] { mnet_init_pkt_pool(&g_shared_pool, 512); });
  PktPoolRun(state, &g_shared_pool);
}

BENCHMARK(BM_MallocFree1844)->Threads(4)->UseRealTime();
BENCHMARK(BM_PktPoolPerThread)->Threads(4)->UseRealTime();
BENCHMARK(BM_PktPoolShared)->Threads(4)->UseRealTime();
const zurtest::bench::RateAim kPoolAim("BM_PktPoolPerThread", "BM_MallocFree1844", 2.0);

// ---- timers --------------------------------------------------------------------

void BM_PriorityQueueRearm(benchmark::State& state) {
  std::priority_queue<u64, std::vector<u64>, std::greater<u64>> pq;
  u64 now = mnet_clock_us();
  for (int i = 0; i < kTimers; i++) pq.push(now + kTimerIntervalMs * 1000ull + static_cast<u64>(i));
  for (auto _ : state) {
    pq.pop();
    pq.push(mnet_clock_us() + kTimerIntervalMs * 1000ull);
    benchmark::DoNotOptimize(pq.top());
  }
  state.SetItemsProcessed(state.iterations());
}

s32 NeverCalled(void*, u64) { return MNET_OK; }

void BM_TimerManagerRearm(benchmark::State& state) {
  mnet_timer_init();
  mnet_timer_cfg_t cfg{10000, MNET_TIMER_FLAG_THREAD};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  if (!m) {
    state.SkipWithError("no timer manager");
    return;
  }
  __atomic_add_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  std::vector<mnet_timer_t*> timers;
  timers.reserve(kTimers);
  for (int i = 0; i < kTimers; i++) timers.push_back(mnet_create_timer(m, 0, kTimerIntervalMs, NeverCalled, nullptr));
  size_t next = 0;
  for (auto _ : state) {
    // Started in this order with one interval: the next one is the earliest.
    if (mnet_start_timer(timers[next]) != MNET_OK) {
      state.SkipWithError("start failed");
      break;
    }
    if (++next == timers.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  for (mnet_timer_t* t : timers) mnet_destroy_timer(t);
  __atomic_sub_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  v1_tm_destroy_instance(m);
}

BENCHMARK(BM_PriorityQueueRearm);
BENCHMARK(BM_TimerManagerRearm);
const zurtest::bench::RateAim kTimerAim("BM_TimerManagerRearm", "BM_PriorityQueueRearm", 0.5);

// ---- ring buffer -------------------------------------------------------------------

// The floor: a ring of the same places with the same checks, in place.
struct PlainRing {
  explicit PlainRing(u32 places) : items(places), size(places) {}
  bool Push(void* element) {
    u32 next = end + 1;
    if (next == size) next = 0;
    if (next == start) return false;
    items[end] = element;
    end = next;
    return true;
  }
  bool Pop(void** element) {
    if (start == end) return false;
    *element = items[start];
    if (++start == size) start = 0;
    return true;
  }
  std::vector<void*> items;
  u32 size;
  u32 start = 0;
  u32 end = 0;
};

void BM_PlainRing(benchmark::State& state) {
  PlainRing ring(1024);
  std::vector<void*> elems(kRingBatch);
  for (int i = 0; i < kRingBatch; i++) elems[i] = &elems[i];
  void* got = nullptr;
  for (auto _ : state) {
    for (int i = 0; i < kRingBatch; i++) ring.Push(elems[i]);
    for (int i = 0; i < kRingBatch; i++) {
      if (!ring.Pop(&got) || got != elems[i]) {
        state.SkipWithError("ring lost an element");
        return;
      }
      benchmark::DoNotOptimize(got);
    }
  }
  state.SetBytesProcessed(state.iterations() * kRingBatch * static_cast<int64_t>(sizeof(void*)));
}

void BM_RingBuffer(benchmark::State& state) {
  mnet_ringbuffer_t ring{};
  if (mnet_create_ringbuffer(&ring, 1024) != MNET_OK) {
    state.SkipWithError("no ring");
    return;
  }
  std::vector<void*> elems(kRingBatch);
  for (int i = 0; i < kRingBatch; i++) elems[i] = &elems[i];
  void* got = nullptr;
  for (auto _ : state) {
    for (int i = 0; i < kRingBatch; i++) mnet_ringbuffer_enqueue(&ring, elems[i]);
    for (int i = 0; i < kRingBatch; i++) {
      if (mnet_ringbuffer_dequeue(&ring, &got) != MNET_OK || got != elems[i]) {
        state.SkipWithError("ring lost an element");
        mnet_destroy_ringbuffer(&ring);
        return;
      }
      benchmark::DoNotOptimize(got);
    }
  }
  state.SetBytesProcessed(state.iterations() * kRingBatch * static_cast<int64_t>(sizeof(void*)));
  mnet_destroy_ringbuffer(&ring);
}

BENCHMARK(BM_PlainRing);
BENCHMARK(BM_RingBuffer);
const zurtest::bench::RateAim kRingAim("BM_RingBuffer", "BM_PlainRing", 0.5);

// ---- expiry jitter -----------------------------------------------------------------

struct JitterProbe {
  std::mutex m;
  std::condition_variable cv;
  std::vector<u64> late_us;
  size_t want = 0;
};

s32 OnJitterTimer(void* arg, u64 late_us) {
  auto* p = static_cast<JitterProbe*>(arg);
  std::lock_guard<std::mutex> lock(p->m);
  p->late_us.push_back(late_us);
  if (p->late_us.size() >= p->want) p->cv.notify_all();
  return MNET_OK;
}

void BM_TimerJitter10ms(benchmark::State& state) {
  mnet_timer_init();
  mnet_timer_cfg_t cfg{10000, MNET_TIMER_FLAG_THREAD};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  if (!m) {
    state.SkipWithError("no timer manager");
    return;
  }
  __atomic_add_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  u64 p99 = 0;
  for (auto _ : state) {
    JitterProbe probe;
    probe.want = 200;
    mnet_timer_t* t = mnet_create_timer(m, 1, 10, OnJitterTimer, &probe);
    bool done;
    {
      std::unique_lock<std::mutex> lock(probe.m);
      done = probe.cv.wait_for(lock, std::chrono::seconds(30), [&] { return probe.late_us.size() >= probe.want; });
    }
    mnet_destroy_timer(t);
    if (!done) {
      state.SkipWithError("the timer stopped firing");
      break;
    }
    std::vector<u64> late(probe.late_us.begin(), probe.late_us.begin() + static_cast<long>(probe.want));
    std::sort(late.begin(), late.end());
    p99 = late[probe.want * 99 / 100 - 1];
  }
  state.counters["p99_us"] = static_cast<double>(p99);
  state.counters["aim_2ms_over_p99"] = 2000.0 / static_cast<double>(std::max<u64>(p99, 1));
  __atomic_sub_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  v1_tm_destroy_instance(m);
}

BENCHMARK(BM_TimerJitter10ms)->Iterations(1)->UseRealTime();
const zurtest::bench::CounterAim kJitterAim("BM_TimerJitter10ms", "aim_2ms_over_p99", 1.0);

}  // namespace common_bench

// ---- task command channel ------------------------------------------------------

namespace common_bench_ipc {

struct BenchTask {
  mnet_ipc_t* cmd = nullptr;
  mnet_ipc_t* reply = nullptr;
  std::atomic<int> running{1};
};

s32 BenchCarry(void* raw, s32 cmd, void* /*arg*/) {
  auto* task = static_cast<BenchTask*>(raw);
  if (cmd == MNET_IPC_CMD_STOP) task->running = 0;
  return cmd == MNET_IPC_CMD_QUERY ? task->running.load() : 0;
}

s32 BenchTaskLoop(void* raw) {
  auto* task = static_cast<BenchTask*>(raw);
  while (task->running.load() != 0) {
    pollfd p{task->cmd->rfd, POLLIN, 0};
    (void)poll(&p, 1, 100);
    if (mnet_ipc_serve(task->cmd, task->reply, &BenchCarry, task) < 0) return -1;
  }
  return 0;
}

void BM_IpcCommandRoundTrip(benchmark::State& state) {
  BenchTask task;
  task.cmd = mnet_create_ipc();
  task.reply = mnet_create_ipc();
  mnet_os_thread_t* thread = mnet_os_thread_create(&BenchTaskLoop, &task, 0);
  if (task.cmd == nullptr || task.reply == nullptr || thread == nullptr) {
    state.SkipWithError("no task");
    return;
  }
  bool wrong = false;
  for (auto _ : state) {
    if (mnet_send_cmd(task.cmd, task.reply, MNET_IPC_CMD_QUERY, nullptr) != 1) wrong = true;
  }
  mnet_send_cmd(task.cmd, task.reply, MNET_IPC_CMD_STOP, nullptr);
  mnet_os_thread_wait(thread, nullptr);
  mnet_destroy_ipc(task.cmd);
  mnet_destroy_ipc(task.reply);
  if (wrong) state.SkipWithError("a command was not answered");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IpcCommandRoundTrip)->UseRealTime();

// The floor: two bare pipes and a thread that answers every 16 bytes with 12.
void BM_BarePipeRoundTrip(benchmark::State& state) {
  int to_task[2], to_caller[2];
  if (pipe(to_task) != 0 || pipe(to_caller) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  std::thread server([&] {
    char in[16];
    char out[12] = {};
    for (;;) {
      if (read(to_task[0], in, sizeof in) != static_cast<ssize_t>(sizeof in) || in[0] == 'q') break;
      if (write(to_caller[1], out, sizeof out) != static_cast<ssize_t>(sizeof out)) break;
    }
  });
  char msg[16] = {};
  char back[12];
  bool wrong = false;
  for (auto _ : state) {
    if (write(to_task[1], msg, sizeof msg) != static_cast<ssize_t>(sizeof msg) ||
        read(to_caller[0], back, sizeof back) != static_cast<ssize_t>(sizeof back)) {
      wrong = true;
    }
  }
  msg[0] = 'q';
  (void)write(to_task[1], msg, sizeof msg);
  server.join();
  for (int fd : {to_task[0], to_task[1], to_caller[0], to_caller[1]}) close(fd);
  if (wrong) state.SkipWithError("a round trip failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePipeRoundTrip)->UseRealTime();

const zurtest::bench::RateAim kIpcAim("BM_IpcCommandRoundTrip", "BM_BarePipeRoundTrip", 0.7);

}  // namespace common_bench_ipc
