// The models' clock, the main-queue timers and the models' serial queues.
#include "orb/modelqueue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace orb {

namespace {

class ModelSteadyClock final : public Clock {
 public:
  int64_t nowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

ModelSteadyClock& modelSteadyClock() {
  // Never destroyed: the timer thread may still read it while the program ends.
  static auto* clock = new ModelSteadyClock();
  return *clock;
}

std::atomic<Clock*> gModelClock{nullptr};

}  // namespace

struct MainTimer::State {
  // The clock the timer was armed on: only that clock fires it (a timer
  // armed on a test's manual clock never runs on another test's clock, nor
  // on the steady clock once that test's clock is gone).
  uint64_t clock = 0;  // the clock's serial
  int64_t due = 0;
  int64_t period = 0;  // 0: once
  uint64_t seq = 0;    // order of timers due at the same time
  bool cancelled = false;
  bool fired = false;
  Block block;
};

namespace {

// Every armed timer; a worker thread fires them on the steady clock, a
// manual clock fires them from advance().
class TimerRegistry {
 public:
  static TimerRegistry& instance() {
    static TimerRegistry* registry = new TimerRegistry;  // outlives static destructors
    return *registry;
  }

  void arm(const std::shared_ptr<MainTimer::State>& s) {
    std::lock_guard<std::mutex> lock(mu_);
    s->seq = ++seq_;
    timers_.push_back(s);
    if (!worker_started_) {
      worker_started_ = true;
      std::thread([this] { workerLoop(); }).detach();
    }
    cv_.notify_all();
  }

  void cancel(const std::shared_ptr<MainTimer::State>& s) {
    std::lock_guard<std::mutex> lock(mu_);
    s->cancelled = true;
    s->block = nullptr;
    timers_.erase(std::remove(timers_.begin(), timers_.end(), s), timers_.end());
  }

  bool active(const std::shared_ptr<MainTimer::State>& s) {
    std::lock_guard<std::mutex> lock(mu_);
    return !s->cancelled && !s->fired;
  }

  void wake() {
    std::lock_guard<std::mutex> lock(mu_);
    cv_.notify_all();
  }

  // The earliest timer of the clock due at or before limit, or null.
  std::shared_ptr<MainTimer::State> earliestLocked(uint64_t clock, int64_t limit) {
    std::shared_ptr<MainTimer::State> best;
    for (const auto& t : timers_) {
      if (t->clock != clock || t->due > limit) continue;
      if (!best || t->due < best->due || (t->due == best->due && t->seq < best->seq)) best = t;
    }
    return best;
  }

  // Re-arms or retires timer t (due now); the caller posts its block to the
  // main queue once the registry's lock is released (an executor may run
  // it at once).
  std::weak_ptr<MainTimer::State> fireLocked(const std::shared_ptr<MainTimer::State>& t) {
    std::weak_ptr<MainTimer::State> weak = t;
    if (t->period > 0) {
      t->due += t->period;
      t->seq = ++seq_;
    } else {
      t->fired = true;
      timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
    }
    return weak;
  }

  void post(const std::vector<std::weak_ptr<MainTimer::State>>& due) {
    for (const auto& weak : due) mtc::platform::MainQueue::async([this, weak] { runFired(weak); });
  }

  void runFired(const std::weak_ptr<MainTimer::State>& weak) {
    std::shared_ptr<MainTimer::State> t = weak.lock();
    if (!t) return;
    MainTimer::Block block;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (t->cancelled) return;
      block = t->block;
      if (t->period == 0) t->block = nullptr;
    }
    if (block) block();
  }

  // The manual clock's advance: fires in due order, moving the clock to
  // each due time first.
  void advanceManual(uint64_t clock, std::atomic<int64_t>& now, int64_t target) {
    std::vector<std::weak_ptr<MainTimer::State>> due;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (;;) {
        std::shared_ptr<MainTimer::State> t = earliestLocked(clock, target);
        if (!t) break;
        if (t->due > now.load()) now.store(t->due);
        due.push_back(fireLocked(t));
      }
      now.store(target);
    }
    post(due);
  }

 private:
  void workerLoop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      Clock* c = gModelClock.load();
      if (c != nullptr && c != &modelSteadyClock()) {  // a manual clock fires its own timers
        cv_.wait(lock);
        continue;
      }
      const int64_t now = modelSteadyClock().nowMs();
      if (auto t = earliestLocked(modelSteadyClock().serial(), now)) {
        std::vector<std::weak_ptr<MainTimer::State>> due{fireLocked(t)};
        lock.unlock();
        post(due);
        lock.lock();
        continue;
      }
      auto next = earliestLocked(modelSteadyClock().serial(), INT64_MAX);
      if (!next) {
        cv_.wait(lock);
      } else {
        cv_.wait_for(lock, std::chrono::milliseconds(next->due - now));
      }
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<MainTimer::State>> timers_;
  uint64_t seq_ = 0;
  bool worker_started_ = false;
};

}  // namespace

Clock& Clock::instance() {
  Clock* c = gModelClock.load();
  return c != nullptr ? *c : modelSteadyClock();
}

void Clock::install(Clock* clock) {
  gModelClock.store(clock);
  TimerRegistry::instance().wake();
}

void Clock::timeMoved() { TimerRegistry::instance().wake(); }

uint64_t Clock::nextSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

int64_t ManualClock::nowMs() const { return now_.load(); }

void ManualClock::advance(int64_t ms) {
  if (ms < 0) return;
  TimerRegistry::instance().advanceManual(serial(), now_, now_.load() + ms);
}

namespace {
std::shared_ptr<MainTimer> makeMainTimer(int64_t delay, int64_t period, MainTimer::Block block) {
  auto s = std::make_shared<MainTimer::State>();
  const Clock& clock = Clock::instance();
  s->clock = clock.serial();
  s->due = clock.nowMs() + std::max<int64_t>(delay, 0);
  s->period = period;
  s->block = std::move(block);
  auto timer = std::make_shared<MainTimer>(s);
  TimerRegistry::instance().arm(s);
  return timer;
}
}  // namespace

std::shared_ptr<MainTimer> MainTimer::once(Clock::Ms delay, Block block) {
  return makeMainTimer(delay.count(), 0, std::move(block));
}

std::shared_ptr<MainTimer> MainTimer::repeating(Clock::Ms period, Block block) {
  const int64_t p = std::max<int64_t>(period.count(), 1);
  return makeMainTimer(p, p, std::move(block));
}

MainTimer::~MainTimer() { cancel(); }

void MainTimer::cancel() {
  if (state_) TimerRegistry::instance().cancel(state_);
}

bool MainTimer::active() const { return state_ && TimerRegistry::instance().active(state_); }

// ---- ModelQueue

struct ModelQueue::Impl {
  std::shared_ptr<mtc::platform::DispatchQueue> queue;
  std::atomic<size_t> pending{0};
  std::mutex mu;
  std::condition_variable idle;
};

namespace {
thread_local const void* tCurrentQueue = nullptr;
}

ModelQueue::ModelQueue(std::string label) : impl_(std::make_shared<Impl>()) {
  impl_->queue = mtc::platform::DispatchQueue::serial(std::move(label));
}

ModelQueue::~ModelQueue() = default;

void ModelQueue::run(mtc::platform::Task block) {
  if (!block) return;
  impl_->pending.fetch_add(1);
  impl_->queue->async([impl = impl_, block = std::move(block)]() mutable {
    const void* outer = tCurrentQueue;
    tCurrentQueue = impl.get();
    block();
    tCurrentQueue = outer;
    block = nullptr;
    if (impl->pending.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(impl->mu);
      impl->idle.notify_all();
    }
  });
}

const std::string& ModelQueue::label() const { return impl_->queue->label(); }

size_t ModelQueue::pending() const { return impl_->pending.load(); }

bool ModelQueue::waitIdle(std::chrono::milliseconds timeout) const {
  if (mtc::platform::DispatchQueue::isManual()) {
    while (impl_->pending.load() != 0) {
      if (mtc::platform::DispatchQueue::drainAll() == 0) break;
    }
    return impl_->pending.load() == 0;
  }
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->idle.wait_for(lock, timeout, [&] { return impl_->pending.load() == 0; });
}

bool ModelQueue::isCurrent() const { return tCurrentQueue == impl_.get(); }

}  // namespace orb
