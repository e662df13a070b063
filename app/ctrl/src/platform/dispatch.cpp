#include "mtc/platform/dispatch.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mtc::platform {

namespace {

using Block = DispatchQueue::Block;

// Blocks a serial queue runs before it lets the pool's other work in.
constexpr size_t kStrandBatch = 64;
constexpr unsigned kMaxWorkers = 8;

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

// The global pool: a fixed set of workers over one FIFO. Built on first use
// and joined by its static destructor at process exit: blocks still waiting
// then are dropped, running ones finish. Submissions after the stop are
// dropped too. What the workers touch (the notification center, the manual
// list) is never destroyed, so no static of ours dies under a worker.
class Pool {
 public:
  Pool() {
    // At least two, so that a block waiting for another never stalls the
    // pool on a single processor.
    const unsigned n = std::clamp(UsableProcessors(), 2u, kMaxWorkers);
    workers_.reserve(n);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { run(); });
  }

  ~Pool() {
    std::deque<Block> dropped;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      dropped.swap(blocks_);
    }
    cv_.notify_all();
    for (auto& w : workers_) {
      if (w.get_id() == std::this_thread::get_id()) {
        w.detach();  // the process ends from a block: this thread cannot join itself
      } else {
        w.join();
      }
    }
    // Destroyed here, outside the lock: a block's captures may submit.
  }

  void submit(Block block) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;  // block destroyed after the unlock
      blocks_.push_back(std::move(block));
    }
    cv_.notify_one();
  }

  size_t size() const { return workers_.size(); }

 private:
  void run() {
    t_worker = true;
    for (;;) {
      Block block;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || !blocks_.empty(); });
        if (stop_) return;
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      block();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Block> blocks_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

Pool& pool() {
  static Pool p;
  return p;
}

void submit(Block block) {
  if (g_manual.load(std::memory_order_acquire)) {
    ManualList& m = manualList();
    std::lock_guard lock(m.mutex);
    m.blocks.push_back(std::move(block));
    return;
  }
  pool().submit(std::move(block));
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
    if (schedule) {
      auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
      pool().submit([self] { self->runBatch(); });
    }
  }

 private:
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
    auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
    pool().submit([self] { self->runBatch(); });
  }

  std::mutex mutex_;
  std::deque<Block> blocks_;
  bool scheduled_ = false;
};

// The main queue's executor and its hand-drained blocks.
struct Main {
  std::mutex mutex;
  std::shared_ptr<const MainQueue::Executor> exec;
  std::deque<Block> blocks;
};

Main& mainState() {
  static Main* m = new Main;  // never destroyed: blocks may arrive until exit
  return *m;
}

}  // namespace

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label) {
  return std::make_shared<ConcurrentQueue>(std::move(label));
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
  size_t ran = 0;
  for (;;) {
    Block block;
    {
      std::lock_guard lock(m.mutex);
      if (m.blocks.empty()) break;
      block = std::move(m.blocks.front());
      m.blocks.pop_front();
    }
    block();
    ++ran;
  }
  return ran;
}

size_t DispatchQueue::poolSize() { return pool().size(); }

void MainQueue::setExecutor(Executor exec) {
  Main& m = mainState();
  std::lock_guard lock(m.mutex);
  m.exec = exec ? std::make_shared<const Executor>(std::move(exec)) : nullptr;
}

void MainQueue::async(Block block) {
  if (!block) return;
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
  size_t ran = 0;
  for (;;) {
    Block block;
    {
      std::lock_guard lock(m.mutex);
      if (m.blocks.empty()) break;
      block = std::move(m.blocks.front());
      m.blocks.pop_front();
    }
    block();
    ++ran;
  }
  return ran;
}

}  // namespace mtc::platform
