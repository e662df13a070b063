#include "mtc/platform/dispatch.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mtc::platform {

namespace {

using Block = DispatchQueue::Block;

// Blocks a serial queue runs before it lets the pool's other work in.
constexpr size_t kStrandBatch = 64;
constexpr unsigned kMaxWorkers = 8;
// Blocks that may wait per running worker before another one is woken at
// once. A burst of small blocks runs fastest on the worker that runs already:
// each worker more is one more rival for the FIFO's lock (a burst of 256
// notifications on three workers took turns at the lock and ran at a third
// of the pace of one). Blocks that wait longer than kLookout bring the
// lookout in instead (see takeAfterSleepLocked).
constexpr size_t kBacklogPerWorker = 1024;
// How long the idle worker on the lookout watches before it takes a block
// that the running workers did not come back for (they may be slow, or
// waiting for it).
constexpr auto kLookout = std::chrono::milliseconds(1);

// The processors this process may run on (taskset, a container's cpuset),
// not the machine's: more workers than those only take turns.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::thread::hardware_concurrency();
}

std::atomic<bool> g_manual{false};

// The blocks of the manual mode, in submission order.
struct ManualList {
  std::mutex mutex;
  std::deque<Block> blocks;
  std::mutex drainMutex;  // one drainAll at a time: serial order holds
};

ManualList& manualList() {
  static ManualList* list = new ManualList;  // never destroyed (see Pool)
  return *list;
}

thread_local bool t_draining = false;
thread_local bool t_worker = false;
// MainQueue blocks running on this thread (nested drains count twice).
thread_local int t_mainBlocks = 0;
// The thread that called MainQueue::markMainThread (default id: none).
std::atomic<std::thread::id> g_mainThread{};

// The pool's FIFO: a ring of slots of one cache line each, which doubles
// when full and goes back to kKeptSlots once empty after a long backlog.
// The submitter writes a slot and the worker empties it: a slot shares no
// line with its neighbours (a block straddled two), and the ring reuses its
// slots, where a list of chunks allocated one chunk per eight blocks on the
// submitting thread and freed it on the worker's. Guarded by the pool's
// mutex, like the rest of the pool's state.
class BlockRing {
 public:
  BlockRing() : slots_(new Slot[kKeptSlots]), mask_(kKeptSlots - 1) {}
  BlockRing(const BlockRing&) = delete;
  BlockRing& operator=(const BlockRing&) = delete;

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  void push(Block block) {
    if (count_ == mask_ + 1) resize(2 * (size_t{mask_} + 1));
    slots_[(head_ + count_) & mask_].block = std::move(block);
    ++count_;
  }
  // The oldest block; the ring must not be empty.
  Block pop() {
    Block block = std::move(slots_[head_].block);
    head_ = (head_ + 1) & mask_;
    if (--count_ == 0 && mask_ + 1 > kKeptSlots) resize(kKeptSlots);
    return block;
  }
  void swap(BlockRing& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(mask_, other.mask_);
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
  }

 private:
  static constexpr uint32_t kKeptSlots = 256;
  struct alignas(64) Slot {
    Block block;
  };
  static_assert(sizeof(Slot) == 64, "a slot is one cache line");

  void resize(size_t capacity) {
    std::unique_ptr<Slot[]> next(new Slot[capacity]);
    for (uint32_t i = 0; i < count_; ++i) next[i].block = std::move(slots_[(head_ + i) & mask_].block);
    slots_ = std::move(next);
    mask_ = static_cast<uint32_t>(capacity - 1);
    head_ = 0;
  }

  // Small, so that it shares the mutex's line (see Pool).
  std::unique_ptr<Slot[]> slots_;
  uint32_t mask_;  // capacity - 1 (a power of two)
  uint32_t head_ = 0;
  uint32_t count_ = 0;
};

// The global pool: a fixed set of workers over one FIFO. Built on first use
// and joined by its static destructor at process exit: blocks still waiting
// then are dropped, running ones finish. Submissions after the stop are
// dropped too. What the workers touch (the notification center, the manual
// list) is never destroyed, so no static of ours dies under a worker.
//
// Locking: mutex_ guards the FIFO and the workers' states (idle stack,
// counts, lookout, wake-ups). Each worker's claim (the blocks it took from
// the FIFO and has not started) has a mutex of its own, which the owner
// takes for every block it starts and the lookout takes to steal the claim.
// A claim lock is taken alone or under mutex_ (a claim, a steal), never two
// at once. No lock is held while a block runs.
class Pool {
 public:
  Pool() {
    // The lock is held for a push or a claim only, by the submitters and
    // every worker: a taker that finds it held spins a little before it
    // sleeps, so that a release rarely has to wake anyone (glibc's adaptive
    // kind; the mutex is not in use yet).
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) == 0) {
      if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP) == 0) {
        pthread_mutex_destroy(mutex_.native_handle());
        pthread_mutex_init(mutex_.native_handle(), &attr);
      }
      pthread_mutexattr_destroy(&attr);
    }
    // At least two, so that a block waiting for another never stalls the
    // pool on a single processor.
    const unsigned n = std::clamp(UsableProcessors(), 2u, kMaxWorkers);
    states_.reset(new Worker[n]);
    idle_.reserve(n);  // never grows under the lock
    workers_.reserve(n);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this, i] { run(states_[i]); });
  }

  ~Pool() { end(); }

  // Stops the workers and joins them (each ends after the block it runs);
  // the blocks waiting are dropped, as are those submitted later. Once.
  void end() {
    BlockRing dropped;
    {
      std::lock_guard lock(mutex_);
      stop_.store(true, std::memory_order_release);
      dropped.swap(blocks_);
    }
    for (size_t i = 0; i < workers_.size(); ++i) states_[i].cv.notify_one();
    for (auto& w : workers_) {
      if (!w.joinable()) continue;  // ended already
      if (w.get_id() == std::this_thread::get_id()) {
        w.detach();  // the process ends from a block: this thread cannot join itself
      } else {
        w.join();
      }
    }
    // Destroyed here, outside the lock: a block's captures may submit (and
    // are dropped). A worker drops its own claim when it sees the stop; the
    // claim of the one that ends the process goes with states_.
  }

  // Wakes a worker only when one is idle, none is already on its way, and the
  // running workers will not come for the block soon: a burst of submissions
  // costs a wake-up per backlog, not one per block (see wakeOneLocked).
  void submit(Block block) {
    Worker* wake = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (stop_.load(std::memory_order_relaxed)) return;  // block destroyed after the unlock
      blocks_.push(std::move(block));
      wake = wakeOneLocked();
    }
    if (wake != nullptr) wake->cv.notify_one();
  }

  size_t size() const { return workers_.size(); }

 private:
  // Blocks a worker takes from the FIFO at once, at most: it then starts
  // them one by one under its own lock, not the FIFO's, so that a burst's
  // submitter and its worker do not meet at the FIFO's lock for every block
  // (they took turns at it, the lock's line passed between them twice a
  // block).
  static constexpr size_t kMaxClaim = 32;

  // A line of its own for each (the owner writes `started` for every block).
  struct alignas(64) Worker {
    // An idle worker's sleep: a condition of its own on mutex_, so that a
    // wake-up goes to the worker chosen, not to whichever waiter the kernel
    // picks (it picks the one asleep longest: each burst went to another
    // worker, on a processor idle for longer, its caches cold).
    std::condition_variable cv;
    bool woken = false;  // taken off the idle stack by a wake-up (under mutex_)

    // The claim: blocks taken from the FIFO, not started yet, oldest first.
    std::mutex claimMutex;
    std::array<Block, kMaxClaim> claim;  // [claimHead, claimHead + claimCount), modulo kMaxClaim
    size_t claimHead = 0;
    size_t claimCount = 0;
    // How many the next claim may take: doubles up to kMaxClaim with every
    // claim, back to 1 when the lookout steals the claim (its blocks were
    // slow, or waited for each other).
    size_t claimLimit = 1;
    // Blocks this worker started so far: written by it alone, read by the
    // lookout (its measure of progress).
    std::atomic<uint64_t> started{0};

    // Under claimMutex.
    Block popClaimedLocked() {
      if (claimCount == 0) return nullptr;
      Block block = std::move(claim[claimHead]);
      claimHead = (claimHead + 1) % kMaxClaim;
      --claimCount;
      return block;
    }
    void pushClaimedLocked(Block block) {
      claim[(claimHead + claimCount) % kMaxClaim] = std::move(block);
      ++claimCount;
    }
  };

  // A worker already woken takes the block without a second wake-up. While
  // workers run blocks and one idle worker is on the lookout, a short backlog
  // waits for a running worker to come back for it; the lookout takes it
  // after kLookout if none came (a running block may be waiting for it).
  // Without a lookout, or past the backlog, an idle worker is woken: the one
  // that went idle last (its processor has just run, its caches hold what
  // the last blocks touched); the caller notifies it after the unlock.
  Worker* wakeOneLocked() {
    if (idle_.empty() || waking_) return nullptr;
    if (running_ > 0 && lookout_ && blocks_.size() <= running_ * kBacklogPerWorker) return nullptr;
    waking_ = true;
    Worker* w = idle_.back();
    idle_.pop_back();
    w->woken = true;
    return w;
  }

  // Sleeps as idle worker `me` until woken, stopped or, with `bound`, the
  // bound passed; whether it was woken.
  bool sleepLocked(std::unique_lock<std::mutex>& lock, Worker& me, const std::chrono::milliseconds* bound) {
    me.woken = false;
    idle_.push_back(&me);
    const auto wokenOrStopped = [&] { return me.woken || stop_.load(std::memory_order_relaxed); };
    if (bound != nullptr) {
      me.cv.wait_for(lock, *bound, wokenOrStopped);
    } else {
      me.cv.wait(lock, wokenOrStopped);
    }
    if (me.woken) {
      waking_ = false;  // the wake-up arrived
      return true;
    }
    idle_.erase(std::find(idle_.begin(), idle_.end(), &me));  // the bound passed, or the stop
    return false;
  }

  // Whether a worker just out of its sleep takes the first waiting block.
  // While workers run blocks, a short backlog is theirs: they take the next
  // block when they come back, and a woken worker would only add a rival
  // for the lock. It takes the block when no block runs, past the backlog,
  // or when it watched a whole kLookout on the lookout and the running
  // workers did not start as many blocks as were waiting when the watch
  // began (nor one block, if none was): they are slow, or their blocks
  // wait for the waiting ones.
  bool takeAfterSleepLocked(bool behind) const {
    if (blocks_.empty()) return false;
    return behind || running_ == 0 || blocks_.size() > running_ * kBacklogPerWorker;
  }

  // Takes the whole claim of a running worker that has one (older than
  // anything in the FIFO), and makes that worker claim one block at a time
  // again: the lookout does when behind, any worker before it takes from
  // the FIFO. Whether there was one. The caller's claim is empty.
  bool stealLocked(Worker& me) {
    for (size_t i = 0; i < workers_.size(); ++i) {
      Worker& other = states_[i];
      if (&other == &me) continue;
      std::array<Block, kMaxClaim> taken;
      size_t n = 0;
      {
        std::lock_guard victim(other.claimMutex);
        while (other.claimCount > 0) taken[n++] = other.popClaimedLocked();
        if (n > 0) other.claimLimit = 1;
      }
      if (n == 0) continue;
      // One claim lock at a time: the thief's own claim is empty, and only
      // its owner (this thread) fills it.
      std::lock_guard own(me.claimMutex);
      for (size_t k = 0; k < n; ++k) me.pushClaimedLocked(std::move(taken[k]));
      return true;
    }
    return false;
  }

  // Moves up to the worker's limit of waiting blocks into its claim (empty,
  // or just stolen); the number of blocks the claim holds.
  size_t claimLocked(Worker& me) {
    std::lock_guard own(me.claimMutex);
    const size_t n = std::min({me.claimLimit, blocks_.size(), kMaxClaim - me.claimCount});
    for (size_t i = 0; i < n; ++i) me.pushClaimedLocked(blocks_.pop());
    if (n > 0) me.claimLimit = std::min(2 * me.claimLimit, kMaxClaim);
    return me.claimCount;
  }

  uint64_t startedSoFar() const {
    uint64_t n = 0;
    for (size_t i = 0; i < workers_.size(); ++i) n += states_[i].started.load(std::memory_order_relaxed);
    return n;
  }

  // Back at the FIFO with an empty claim (no longer running, if it was):
  // sleeps while there is nothing for it, then claims blocks and counts as
  // running. False at the stop.
  bool refill(Worker& me, bool wasRunning) {
    std::unique_lock lock(mutex_);
    if (wasRunning) --running_;
    bool stolen = false;
    // An idle worker sleeps on its condition: it neither spins nor takes
    // the lock again until a submission (or the stop) wakes it. While
    // blocks run, one of the idle workers is the lookout, whose sleep ends
    // after kLookout; none sleeps timed while no block runs. A worker that
    // has just run its claim takes the next blocks without a sleep.
    if (blocks_.empty()) {
      for (;;) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        bool behind = false;
        if (running_ > 0 && !lookout_) {
          lookout_ = true;
          const uint64_t startedBefore = startedSoFar();
          const uint64_t waiting = std::max<uint64_t>(blocks_.size(), 1);
          const bool woken = sleepLocked(lock, me, &kLookout);
          lookout_ = false;
          behind = !woken && startedSoFar() - startedBefore < waiting;
        } else {
          sleepLocked(lock, me, nullptr);
        }
        if (stop_.load(std::memory_order_relaxed)) return false;
        if (behind && stealLocked(me)) {
          stolen = true;
          break;
        }
        if (takeAfterSleepLocked(behind)) break;
      }
    }
    ++running_;
    // Blocks that another worker took and has not started are older than
    // the FIFO's: they start first (blocks start in the order they came).
    if (!stolen) stealLocked(me);
    const size_t claimed = claimLocked(me);
    // Blocks left, in the FIFO or behind the first of the claim, and no
    // lookout: one idle worker is woken to keep watch (it takes them itself
    // only as above).
    Worker* wake = !blocks_.empty() || claimed > 1 ? wakeOneLocked() : nullptr;
    lock.unlock();
    if (wake != nullptr) wake->cv.notify_one();
    return true;
  }

  void run(Worker& me) {
    t_worker = true;
    bool running = false;
    for (;;) {
      Block block;
      {
        std::lock_guard own(me.claimMutex);
        block = me.popClaimedLocked();
        if (block) me.started.store(me.started.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      }
      if (!block) {
        if (!refill(me, running)) return;
        running = true;
        continue;
      }
      if (stop_.load(std::memory_order_acquire)) {
        // The blocks still waiting are dropped, outside the lock.
        std::array<Block, kMaxClaim> dropped;
        {
          std::lock_guard own(me.claimMutex);
          for (size_t i = 0; me.claimCount > 0; ++i) dropped[i] = me.popClaimedLocked();
        }
        return;
      }
      block();
      block = nullptr;  // its captures go before the claim is taken again
    }
  }

  // The lock and the ring's ends on a line of their own, the counts on the
  // next: nothing else that is written (nor the static guard read before
  // every submission) shares them.
  alignas(64) std::mutex mutex_;
  BlockRing blocks_;
  alignas(64) std::atomic<bool> stop_{false};  // written under mutex_; read by running workers without it
  std::vector<Worker*> idle_;                   // workers waiting for blocks, the last one to go idle at the back
  size_t running_ = 0;                          // workers with a claim or a block running
  bool lookout_ = false;                        // an idle worker sleeps timed (while blocks run)
  bool waking_ = false;                         // one of them was woken and has not run yet
  std::unique_ptr<Worker[]> states_;            // one per worker, by index
  alignas(64) std::vector<std::thread> workers_;
};

// The pool's state for what runs after its static destructor: a block
// submitted by a static that is destroyed later (built before the pool) is
// dropped, not given to a destroyed pool. Trivially destructible: valid
// until the process ends.
std::atomic<bool> g_poolGone{false};

struct PoolHolder {
  Pool pool;
  ~PoolHolder() { g_poolGone.store(true, std::memory_order_release); }
};

Pool& pool() {
  static PoolHolder holder;
  return holder.pool;
}

void poolSubmit(Block block) {
  if (g_poolGone.load(std::memory_order_acquire)) return;  // the process is ending
  pool().submit(std::move(block));
}

void submit(Block block) {
  if (g_manual.load(std::memory_order_acquire)) {
    ManualList& m = manualList();
    std::lock_guard lock(m.mutex);
    m.blocks.push_back(std::move(block));
    return;
  }
  poolSubmit(std::move(block));
}

class ConcurrentQueue final : public DispatchQueue {
 public:
  explicit ConcurrentQueue(std::string label) : DispatchQueue(std::move(label), false) {}
  void async(Block block) override {
    if (block) submit(std::move(block));
  }
};

// A strand: its blocks wait here; one pool job at a time runs them in order.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label), true) {}

  void async(Block block) override {
    if (!block) return;
    if (g_manual.load(std::memory_order_acquire)) {
      // One process-wide FIFO keeps this queue's order by itself.
      submit(std::move(block));
      return;
    }
    bool schedule = false;
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back(std::move(block));
      if (!scheduled_) scheduled_ = schedule = true;
    }
    if (schedule) scheduleBatch();
  }

 private:
  // The pool job of one batch. Its copies share one Run; when the last one
  // goes without having run (the pool dropped it at process exit), the
  // queue's waiting blocks go too: they may hold the queue itself.
  struct Run {
    explicit Run(std::shared_ptr<SerialQueue> q) : queue(std::move(q)) {}
    std::shared_ptr<SerialQueue> queue;
    bool ran = false;
    ~Run() {
      if (!ran) queue->dropWaiting();
    }
  };

  void scheduleBatch() {
    auto run = std::make_shared<Run>(std::static_pointer_cast<SerialQueue>(shared_from_this()));
    poolSubmit([run] {
      run->ran = true;
      run->queue->runBatch();
    });
  }

  void dropWaiting() {
    std::deque<Block> gone;
    {
      std::lock_guard lock(mutex_);
      gone.swap(blocks_);
      scheduled_ = false;
    }
    // Destroyed here, outside the lock.
  }

  void runBatch() {
    for (size_t i = 0; i < kStrandBatch; ++i) {
      Block block;
      {
        std::lock_guard lock(mutex_);
        if (blocks_.empty()) {
          scheduled_ = false;
          return;
        }
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      block();
    }
    // More waiting: go to the back of the pool's line, still scheduled.
    scheduleBatch();
  }

  std::mutex mutex_;
  std::deque<Block> blocks_;
  bool scheduled_ = false;
};

// The main queue's executor and its hand-drained blocks.
struct Main {
  std::mutex mutex;
  std::shared_ptr<const MainQueue::Executor> exec;
  std::deque<MainQueue::Block> blocks;
};

Main& mainState() {
  static Main* m = new Main;  // never destroyed: blocks may arrive until exit
  return *m;
}

// Runs the blocks of `blocks` on the calling thread, one at a time and
// without holding `mutex` while one runs, until none is left (blocks added
// meanwhile included); the number run.
template <class B>
size_t RunUntilEmpty(std::mutex& mutex, std::deque<B>& blocks) {
  size_t ran = 0;
  for (;;) {
    B block;
    {
      std::lock_guard lock(mutex);
      if (blocks.empty()) break;
      block = std::move(blocks.front());
      blocks.pop_front();
    }
    block();
    ++ran;
  }
  return ran;
}

}  // namespace

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

namespace {

// The concurrent queues a thread made last. A static destroyed after the
// thread's own objects (the main thread's, at exit) may still ask for a
// queue: then it gets a new one (t_keptGone is trivially destructible, so it
// outlives t_kept).
thread_local bool t_keptGone = false;
struct KeptQueues {
  static constexpr size_t kKept = 4;
  std::array<std::shared_ptr<DispatchQueue>, kKept> queues;
  size_t next = 0;
  ~KeptQueues() { t_keptGone = true; }
};
thread_local KeptQueues t_kept;

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string_view label) {
  if (t_keptGone) return std::make_shared<ConcurrentQueue>(std::string(label));
  for (const auto& q : t_kept.queues) {
    if (q && q->label() == label) return q;
  }
  auto q = std::make_shared<ConcurrentQueue>(std::string(label));
  t_kept.queues[t_kept.next++ % KeptQueues::kKept] = q;
  return q;
}

void DispatchQueue::setManual(bool on) { g_manual.store(on, std::memory_order_release); }

bool DispatchQueue::isManual() { return g_manual.load(std::memory_order_acquire); }

size_t DispatchQueue::drainAll() {
  if (t_draining) return 0;
  ManualList& m = manualList();
  std::lock_guard drain(m.drainMutex);
  t_draining = true;
  struct Reset {
    ~Reset() { t_draining = false; }
  } reset;
  return RunUntilEmpty(m.mutex, m.blocks);
}

size_t DispatchQueue::poolSize() { return g_poolGone.load() ? 0 : pool().size(); }

void DispatchQueue::endPool() {
  if (g_poolGone.exchange(true, std::memory_order_acq_rel)) return;
  pool().end();
}

void MainQueue::setExecutor(Executor exec) {
  Main& m = mainState();
  std::lock_guard lock(m.mutex);
  m.exec = exec ? std::make_shared<const Executor>(std::move(exec)) : nullptr;
}

void MainQueue::async(Block block) {
  if (!block) return;
  // Whoever runs the block (the executor's thread or a drain()), it runs as
  // the main thread.
  block = [inner = std::move(block)] {
    struct Depth {
      Depth() { ++t_mainBlocks; }
      ~Depth() { --t_mainBlocks; }
    } depth;
    inner();
  };
  Main& m = mainState();
  std::shared_ptr<const Executor> exec;
  {
    std::lock_guard lock(m.mutex);
    exec = m.exec;
    if (!exec) {
      m.blocks.push_back(std::move(block));
      return;
    }
  }
  (*exec)(std::move(block));
}

size_t MainQueue::drain() {
  Main& m = mainState();
  return RunUntilEmpty(m.mutex, m.blocks);
}

void MainQueue::markMainThread() { g_mainThread.store(std::this_thread::get_id()); }

bool MainQueue::isMainThread() {
  if (t_mainBlocks > 0) return true;
  if (t_draining || t_worker) return false;
  const std::thread::id marked = g_mainThread.load();
  return marked != std::thread::id() && marked == std::this_thread::get_id();
}

}  // namespace mtc::platform
