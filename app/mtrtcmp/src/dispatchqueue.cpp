// The engine's queues. The serial queue is one thread that runs its blocks in
// order and fires its timers between them; the concurrent queue a small pool.
//
// The state of each queue lives in a shared record that its threads hold as
// well: when the last owner lets a queue go on one of the queue's own threads
// (a block that held the last reference to the engine), that thread is
// detached instead of joined and ends after the block it is running.

#include "dispatchqueue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mtrtcmp {

namespace {

// A thread name of at most 15 characters from a queue label: the text after
// the last-but-one dot ("webrtchelper.s" of "com.quorvan.webrtchelper.s").
std::string DqThreadName(const std::string& label, const std::string& suffix) {
  std::string name = label;
  const size_t last = name.rfind('.');
  if (last != std::string::npos && last > 0) {
    const size_t before = name.rfind('.', last - 1);
    if (before != std::string::npos) name = name.substr(before + 1);
  }
  name += suffix;
  if (name.size() > 15) name = name.substr(name.size() - 15);
  return name;
}

void DqNameThisThread(const std::string& name) { pthread_setname_np(pthread_self(), name.c_str()); }

}  // namespace

// ---------------------------------------------------------------- serial queue

// (Named, not anonymous: the queues' records hold these.)
namespace dqinternal {

struct DqTimer {
  std::chrono::steady_clock::time_point due;
  std::chrono::milliseconds period{0};
  std::shared_ptr<SerialQueue::Block> block;
  bool suspended = false;
};

struct DqSerialState {
  std::string label;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<SerialQueue::Block> blocks;
  std::map<SerialQueue::TimerId, DqTimer> timers;
  SerialQueue::TimerId nextTimer = 1;
  bool stop = false;
  std::thread::id threadId;
};

void DqSerialLoop(std::shared_ptr<DqSerialState> s) {
  std::unique_lock<std::mutex> lock(s->mu);
  for (;;) {
    if (s->stop) return;
    if (!s->blocks.empty()) {
      SerialQueue::Block block = std::move(s->blocks.front());
      s->blocks.pop_front();
      lock.unlock();
      block();
      block = nullptr;  // its captures go before the lock is taken again
      lock.lock();
      continue;
    }
    // The earliest timer that is not suspended.
    auto now = std::chrono::steady_clock::now();
    auto next = s->timers.end();
    for (auto it = s->timers.begin(); it != s->timers.end(); ++it) {
      if (it->second.suspended) continue;
      if (next == s->timers.end() || it->second.due < next->second.due) next = it;
    }
    if (next == s->timers.end()) {
      s->cv.wait(lock);
      continue;
    }
    if (next->second.due > now) {
      // A copy: the wait reads its deadline again after waking, when the
      // timer may have been cancelled and its record freed meanwhile.
      const std::chrono::steady_clock::time_point due = next->second.due;
      s->cv.wait_until(lock, due);
      continue;
    }
    std::shared_ptr<SerialQueue::Block> block = next->second.block;
    if (next->second.period.count() <= 0) {
      s->timers.erase(next);
    } else {
      // Fires missed while the queue was busy fold into this one.
      auto due = next->second.due + next->second.period;
      while (due <= now) due += next->second.period;
      next->second.due = due;
    }
    lock.unlock();
    (*block)();
    block.reset();
    lock.lock();
  }
}

}  // namespace dqinternal

using dqinternal::DqSerialState;
using dqinternal::DqTimer;

struct SerialQueue::Impl {
  std::shared_ptr<DqSerialState> state = std::make_shared<DqSerialState>();
  std::thread thread;
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_unique<Impl>()) {
  impl_->state->label = std::move(label);
  std::shared_ptr<DqSerialState> state = impl_->state;
  const std::string name = DqThreadName(state->label, "");
  // The thread id is known before the constructor returns.
  std::promise<void> started;
  std::future<void> ready = started.get_future();
  impl_->thread = std::thread([state, name, started = std::move(started)]() mutable {
    DqNameThisThread(name);
    {
      std::lock_guard<std::mutex> lock(state->mu);
      state->threadId = std::this_thread::get_id();
    }
    started.set_value();
    dqinternal::DqSerialLoop(state);
  });
  ready.wait();
}

SerialQueue::~SerialQueue() {
  std::deque<Block> dropped;
  std::map<TimerId, DqTimer> timers;
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    impl_->state->stop = true;
    dropped.swap(impl_->state->blocks);
    timers.swap(impl_->state->timers);
  }
  impl_->state->cv.notify_all();
  if (impl_->thread.joinable()) {
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
      impl_->thread.detach();  // ends after the block that let the queue go
    } else {
      impl_->thread.join();
    }
  }
  // The blocks that never ran are released here, outside the lock (a pending
  // Sync learns that its block will not run).
}

const std::string& SerialQueue::label() const { return impl_->state->label; }

void SerialQueue::Async(Block block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    if (impl_->state->stop) return;
    impl_->state->blocks.push_back(std::move(block));
  }
  impl_->state->cv.notify_all();
}

void SerialQueue::Sync(Block block) {
  if (!block) return;
  if (IsCurrent()) {
    block();
    return;
  }
  // The promise goes with the block: when the queue drops the block without
  // running it, the wait ends with a broken promise.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  Async([done, block = std::move(block)]() mutable {
    block();
    done->set_value();
  });
  done.reset();
  try {
    finished.get();
  } catch (const std::future_error&) {
    // dropped by a queue that was going away
  }
}

bool SerialQueue::IsCurrent() const {
  std::lock_guard<std::mutex> lock(impl_->state->mu);
  return impl_->state->threadId == std::this_thread::get_id();
}

SerialQueue::TimerId SerialQueue::StartTimer(std::chrono::milliseconds first, std::chrono::milliseconds period,
                                             Block block) {
  if (!block) return 0;
  TimerId id = 0;
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    if (impl_->state->stop) return 0;
    id = impl_->state->nextTimer++;
    DqTimer timer;
    timer.due = std::chrono::steady_clock::now() + std::max(first, std::chrono::milliseconds(0));
    timer.period = period;
    timer.block = std::make_shared<Block>(std::move(block));
    impl_->state->timers.emplace(id, std::move(timer));
  }
  impl_->state->cv.notify_all();
  return id;
}

void SerialQueue::SuspendTimer(TimerId id) {
  std::lock_guard<std::mutex> lock(impl_->state->mu);
  auto it = impl_->state->timers.find(id);
  if (it != impl_->state->timers.end()) it->second.suspended = true;
}

void SerialQueue::ResumeTimer(TimerId id) {
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    auto it = impl_->state->timers.find(id);
    if (it == impl_->state->timers.end()) return;
    it->second.suspended = false;  // a fire missed meanwhile comes at once
  }
  impl_->state->cv.notify_all();
}

void SerialQueue::CancelTimer(TimerId id) {
  std::shared_ptr<Block> block;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    auto it = impl_->state->timers.find(id);
    if (it == impl_->state->timers.end()) return;
    block = std::move(it->second.block);
    impl_->state->timers.erase(it);
  }
  impl_->state->cv.notify_all();
}

// ---------------------------------------------------------------- concurrent queue

namespace dqinternal {

struct DqPoolState {
  std::string label;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<ConcurrentQueue::Block> blocks;
  bool stop = false;  // finish what is queued, then end
};

void DqPoolLoop(std::shared_ptr<DqPoolState> s) {
  std::unique_lock<std::mutex> lock(s->mu);
  for (;;) {
    s->cv.wait(lock, [&] { return s->stop || !s->blocks.empty(); });
    if (s->blocks.empty()) return;  // stopping, nothing left
    ConcurrentQueue::Block block = std::move(s->blocks.front());
    s->blocks.pop_front();
    lock.unlock();
    block();
    block = nullptr;
    lock.lock();
  }
}

}  // namespace dqinternal

using dqinternal::DqPoolState;

struct ConcurrentQueue::Impl {
  std::shared_ptr<DqPoolState> state = std::make_shared<DqPoolState>();
  std::vector<std::thread> threads;
};

ConcurrentQueue::ConcurrentQueue(std::string label, int threads) : impl_(std::make_unique<Impl>()) {
  impl_->state->label = std::move(label);
  const int count = std::max(1, threads);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<DqPoolState> state = impl_->state;
    const std::string name = DqThreadName(state->label, std::to_string(i));
    impl_->threads.emplace_back([state, name] {
      DqNameThisThread(name);
      dqinternal::DqPoolLoop(state);
    });
  }
}

ConcurrentQueue::~ConcurrentQueue() {
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    impl_->state->stop = true;
  }
  impl_->state->cv.notify_all();
  for (std::thread& t : impl_->threads) {
    if (!t.joinable()) continue;
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // the block that let the queue go is still running here
    } else {
      t.join();
    }
  }
}

const std::string& ConcurrentQueue::label() const { return impl_->state->label; }

void ConcurrentQueue::Async(Block block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> lock(impl_->state->mu);
    if (impl_->state->stop) return;
    impl_->state->blocks.push_back(std::move(block));
  }
  impl_->state->cv.notify_one();
}

}  // namespace mtrtcmp
