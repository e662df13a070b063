// Stepped running of the applications (see zur/step.h).

#include "zur/step.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app_internal.h"
#include "spin_internal.h"
#include "step_internal.h"
#include "zur/app.h"
#include "zur/clock.h"

namespace {

enum SlotState : uint8_t {
  kFree = 0,  // in its mailbox, or running freely (stepping off)
  kReady,     // holds a message at the gate
  kRunning,   // let through: inside a handler
  kWaiting,   // inside a handler, waiting for another application
};

// The atomics are written under the stepper's lock; a task at its gate and
// the stepper between two looks also read them without it (a busy wait that
// always ends in a look under the lock).
struct Slot {
  std::atomic<uint8_t> state{kFree};
  std::atomic<bool> granted{false};
  uint16_t event = 0;                 // the message at the gate (diagnostics)
  std::function<bool()> wakeable;     // while kWaiting
  std::atomic<bool> free{false};      // runs freely under stepping (ZurStepRunFree)
  // The task at this gate waits on its own condition variable (with the
  // stepper's lock): letting one through wakes that one alone.
  std::condition_variable gate;
};

struct Stepper {
  std::atomic<bool> enabled{false};
  std::atomic<std::thread::id> stepper{};  // the thread that steps
  std::mutex mu;
  std::condition_variable cv;
  // Moves (under the lock) with every change the condition variable is
  // notified of: the stepper's busy wait looks at it alone.
  std::atomic<uint32_t> changes{0};
  uint16_t cursor = 0;  // the application let through last
  Slot slots[ZUR_MAX_APP_NUM + 1];
};

// A message at the gate is usually let through, and a settling task reaches
// its gate or ends its handler, within a few microseconds of the stepper's
// look: the two sides wait that long awake before they sleep (bounded; see
// spin_internal.h). The stepper waits longer: a handler that asks a server
// on a socket ends within some tens of microseconds, and the stepper's
// wake-up would come on top of it.
constexpr uint64_t kGateSpinNs = 50000;
constexpr uint64_t kStepperSpinNs = 200000;

// Takes the lock again (it was unlocked), trying awake a while first.
void Relock(std::unique_lock<std::mutex>& lock) {
  std::mutex* mu = lock.release();
  zurspin::LockSoon(*mu);
  lock = std::unique_lock<std::mutex>(*mu, std::adopt_lock);
}

// Under the stepper's lock.
void Changed(Stepper& s) { s.changes.fetch_add(1, std::memory_order_release); }

Stepper& S() {
  static Stepper* s = new Stepper;  // application tasks may outlive main
  return *s;
}

thread_local uint16_t t_taskApp = 0;

struct Ended {
  std::mutex mu;
  std::condition_variable cv;
};

Ended& E() {
  static Ended* e = new Ended;
  return *e;
}

std::string AppText(const CApp* app, uint16_t id, const char* what) {
  return std::string(app->GetName() ? app->GetName() : "?") + " (" + std::to_string(id) + ", " + what + ")";
}

}  // namespace

void ZurStepEnable(bool on) {
  Stepper& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.enabled.store(on, std::memory_order_release);
    Changed(s);
  }
  s.cv.notify_all();
  for (Slot& slot : s.slots) slot.gate.notify_all();
}

bool ZurStepEnabled() { return S().enabled.load(std::memory_order_acquire); }

void ZurStepBindTask(uint16_t appId) { t_taskApp = appId; }

void ZurStepGate(uint16_t appId, uint16_t event) {
  Stepper& s = S();
  if (!s.enabled.load(std::memory_order_acquire) || appId > ZUR_MAX_APP_NUM) return;
  Slot& slot = s.slots[appId];
  zurspin::LockSoon(s.mu);
  std::unique_lock<std::mutex> lock(s.mu, std::adopt_lock);
  if (!s.enabled.load(std::memory_order_relaxed) || slot.free.load(std::memory_order_relaxed)) return;
  slot.granted.store(false, std::memory_order_relaxed);
  slot.event = event;
  slot.state.store(kReady, std::memory_order_release);
  Changed(s);
  lock.unlock();
  s.cv.notify_all();
  auto through = [&] {
    return slot.granted.load(std::memory_order_acquire) || slot.free.load(std::memory_order_acquire) ||
           !s.enabled.load(std::memory_order_acquire);
  };
  // Awake a while first. A grant seen there needs no lock: the stepper set
  // the slot running before it granted (both under its lock, the grant
  // released last), and nothing but this task takes a grant back.
  zurspin::SpinFor(kGateSpinNs, through, zurspin::Kind::kStep);
  if (slot.granted.load(std::memory_order_acquire)) {
    slot.granted.store(false, std::memory_order_relaxed);
    return;
  }
  Relock(lock);
  slot.gate.wait(lock, through);
  if (slot.free.load(std::memory_order_relaxed) && !slot.granted.load(std::memory_order_relaxed)) {
    slot.state.store(kFree, std::memory_order_release);
    Changed(s);
    return;
  }
  slot.granted.store(false, std::memory_order_relaxed);
  slot.state.store(kRunning, std::memory_order_release);
}

void ZurStepRunFree(uint16_t appId) {
  if (appId > ZUR_MAX_APP_NUM) return;
  Stepper& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.slots[appId].free.store(true, std::memory_order_release);
    Changed(s);
  }
  s.cv.notify_all();
  s.slots[appId].gate.notify_all();
}

void ZurStepHandled(uint16_t appId) {
  if (appId > ZUR_MAX_APP_NUM) return;
  Stepper& s = S();
  Slot& slot = s.slots[appId];
  // Free running never leaves the slot: no lock per message then.
  if (slot.state.load(std::memory_order_acquire) == kFree) return;
  {
    zurspin::LockSoon(s.mu);
    std::lock_guard<std::mutex> lock(s.mu, std::adopt_lock);
    slot.state.store(kFree, std::memory_order_release);
    Changed(s);
  }
  s.cv.notify_all();
}

void ZurStepAppReset(uint16_t appId) {
  if (appId > ZUR_MAX_APP_NUM) return;
  Stepper& s = S();
  Slot& slot = s.slots[appId];
  std::function<bool()> old;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    slot.state.store(kFree, std::memory_order_release);
    slot.granted.store(false, std::memory_order_relaxed);
    slot.free.store(false, std::memory_order_relaxed);
    old.swap(slot.wakeable);
    Changed(s);
  }
  s.cv.notify_all();
  slot.gate.notify_all();
}

EmZurStep ZurStepOnce(uint32_t limitMs, std::string* busy) {
  Stepper& s = S();
  s.stepper.store(std::this_thread::get_id(), std::memory_order_relaxed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::vector<uint16_t> ready;
  std::vector<uint16_t> waiting;
  zurspin::LockSoon(s.mu);
  std::unique_lock<std::mutex> lock(s.mu, std::adopt_lock);
  bool spin = zurspin::Worthwhile();  // the next wait starts awake
  for (;;) {
    ready.clear();
    waiting.clear();
    // The first application that keeps the bus busy, and why; its text is
    // only written for a time-out (a look is on every message's way).
    uint16_t firstId = 0;
    const char* firstWhat = nullptr;
    auto note = [&](uint16_t id, const char* what) {
      if (!firstWhat) {
        firstId = id;
        firstWhat = what;
      }
    };
    ZurAppPoolVisit([&](CApp* app) {
      const uint16_t id = app->m_wAppId;
      Slot& slot = s.slots[id];
      switch (slot.state.load(std::memory_order_acquire)) {
        case kReady:
          ready.push_back(id);
          break;
        case kRunning:
          note(id, "in a handler");
          break;
        case kWaiting:
          waiting.push_back(id);
          break;
        default:
          // No task passes its gate while the lock is held here; one that
          // took a message still counts it as waiting until it has.
          if (app->GetMsgWaitingNum() != 0 || app->GetBakMsgNum() != 0) note(id, "mail waiting");
          break;
      }
    });
    // Out of the pool's lock: the checks may look into the pool themselves.
    for (uint16_t id : waiting) {
      const Slot& slot = s.slots[id];
      if (slot.state.load(std::memory_order_acquire) == kWaiting && slot.wakeable && slot.wakeable())
        note(id, "waking");
    }
    const bool first = firstWhat != nullptr;
    if (!first) {
      if (ready.empty()) return EmZurStep::kIdle;
      uint16_t pick = ready.front();
      for (uint16_t id : ready) {
        if (id > s.cursor) {
          pick = id;
          break;
        }
      }
      s.cursor = pick;
      Slot& slot = s.slots[pick];
      slot.state.store(kRunning, std::memory_order_release);
      slot.granted.store(true, std::memory_order_release);  // seen by the gate without the lock
      Changed(s);
      lock.unlock();
      slot.gate.notify_all();
      return EmZurStep::kRan;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (busy) {
        *busy = "? (" + std::to_string(firstId) + ", " + firstWhat + ")";
        ZurAppPoolVisit([&](CApp* app) {
          if (app->m_wAppId == firstId) *busy = AppText(app, firstId, firstWhat);
        });
      }
      return EmZurStep::kTimeout;
    }
    // A task settling is signalled (a change), mail arriving and the end of
    // a wait in a handler are not: look again shortly. Awake first, while
    // changes come quickly; asleep after a busy wait that saw none, until
    // one comes (a long handler costs one busy wait, not a busy core).
    const uint32_t seen = s.changes.load(std::memory_order_acquire);
    if (spin) {
      lock.unlock();
      spin = zurspin::SpinFor(kStepperSpinNs, [&] { return s.changes.load(std::memory_order_acquire) != seen; }, zurspin::Kind::kStep);
      Relock(lock);
    } else {
      s.cv.wait_for(lock, std::chrono::microseconds(200));
      spin = zurspin::Worthwhile() && s.changes.load(std::memory_order_acquire) != seen;
    }
  }
}

ZurStepWaitScope::ZurStepWaitScope(std::function<bool()> wakeable) {
  Stepper& s = S();
  if (t_taskApp == 0 || !s.enabled.load(std::memory_order_acquire)) return;
  appId_ = t_taskApp;
  Slot& slot = s.slots[appId_];
  {
    zurspin::LockSoon(s.mu);
    std::lock_guard<std::mutex> lock(s.mu, std::adopt_lock);
    if (slot.state.load(std::memory_order_relaxed) != kRunning) {
      appId_ = 0;  // a handler that began before stepping: it runs freely
      return;
    }
    slot.wakeable = std::move(wakeable);
    slot.state.store(kWaiting, std::memory_order_release);
    Changed(s);
  }
  s.cv.notify_all();
}

ZurStepWaitScope::~ZurStepWaitScope() {
  if (appId_ == 0) return;
  Stepper& s = S();
  Slot& slot = s.slots[appId_];
  std::function<bool()> old;
  {
    zurspin::LockSoon(s.mu);
    std::lock_guard<std::mutex> lock(s.mu, std::adopt_lock);
    if (slot.state.load(std::memory_order_relaxed) == kWaiting) slot.state.store(kRunning, std::memory_order_release);
    old.swap(slot.wakeable);
  }
}

void ZurStepWaitScope::Wake() {
  if (appId_ == 0) return;
  Stepper& s = S();
  zurspin::LockSoon(s.mu);
  std::lock_guard<std::mutex> lock(s.mu, std::adopt_lock);
  Slot& slot = s.slots[appId_];
  if (slot.state.load(std::memory_order_relaxed) == kWaiting) slot.state.store(kRunning, std::memory_order_release);
}

void ZurStepWaitScope::Sleep() {
  if (appId_ == 0) return;
  Stepper& s = S();
  {
    zurspin::LockSoon(s.mu);
    std::lock_guard<std::mutex> lock(s.mu, std::adopt_lock);
    Slot& slot = s.slots[appId_];
    if (slot.state.load(std::memory_order_relaxed) == kRunning) slot.state.store(kWaiting, std::memory_order_release);
    Changed(s);
  }
  s.cv.notify_all();
}

void ZurStepDelay(uint32_t ms) {
  const uint64_t until = ZurClockNowMs() + ms;
  ZurStepWaitScope wait([until] { return ZurClockNowMs() >= until; });
  ZurClockSleepUntil(until);
  wait.Wake();
}

// ---------------------------------------------------------------- ends of applications

void ZurAppNoteEnded() {
  Ended& e = E();
  {
    std::lock_guard<std::mutex> lock(e.mu);
  }
  e.cv.notify_all();
}

bool ZurAppWaitGone(const CApp* app, uint32_t ms) {
  Ended& e = E();
  std::unique_lock<std::mutex> lock(e.mu);
  // AppExit notifies under the same lock; the short period only covers an
  // application that leaves the pool without passing there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (ZurAppRuns(app)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    e.cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
  }
  return true;
}

bool ZurAppWaitEnded(uint16_t appId, const CApp* app, uint32_t timeoutMs) {
  auto ended = [appId, app] { return !ZurAppPoolContains(appId, nullptr) && (!app || !app->IsExiting()); };
  const uint64_t deadline = ZurClockNowMs() + timeoutMs;
  // A wait whose limit has passed is back to running as well: a stepper that
  // has just moved the clock must not see this task settled before it is.
  ZurStepWaitScope scope([ended, deadline] { return ended() || ZurClockNowMs() >= deadline; });
  Ended& e = E();
  // The limit is in platform time: a moved manual clock wakes the wait.
  ZurClockWaiter waiter;
  waiter.wake = [](void* arg) {
    auto* w = static_cast<Ended*>(arg);
    { std::lock_guard<std::mutex> lock(w->mu); }
    w->cv.notify_all();
  };
  waiter.arg = &e;
  ZurClockAddWaiter(&waiter);
  bool done = false;
  // On the thread that steps, nobody else would let the application run to
  // its end: step here while waiting.
  const bool stepHere = ZurStepEnabled() && S().stepper.load(std::memory_order_relaxed) == std::this_thread::get_id();
  // Nobody moves a manual clock while its tester waits here: real time then.
  const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (stepHere && !(done = ended()) && ZurClockNowMs() < deadline &&
         std::chrono::steady_clock::now() < realDeadline) {
    if (ZurStepOnce(1000) == EmZurStep::kRan) continue;
    std::unique_lock<std::mutex> lock(e.mu);
    e.cv.wait_for(lock, std::chrono::milliseconds(1), ended);
  }
  if (!stepHere) {
    std::unique_lock<std::mutex> lock(e.mu);
    for (;;) {
      done = ended();
      const uint64_t now = ZurClockNowMs();
      if (done || now >= deadline) break;
      if (ZurClockIsManual())
        e.cv.wait(lock);
      else
        e.cv.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
  }
  ZurClockRemoveWaiter(&waiter);
  scope.Wake();
  return done;
}
