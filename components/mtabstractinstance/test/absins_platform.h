#pragma once
// Test support: a started platform, a fake bus application (id 107) that
// records every bus message posted to it, and helpers to deliver messages to
// a component as the bus would, to wait (bounded in real time) for what the
// applications record, and to run a stop that times out on the manual clock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/clock.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zur/zur.h"

namespace abstest {

// A bus message as received (by the fake bus or a component).
struct Seen {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::vector<std::string> bodyTypes;
  std::vector<std::string> subsNames;  // body 0 when it is a TSubsMsgID
  uint32_t u32 = 0;                    // body 0 when it is a TU32
  uint32_t srcId = 0;
  uint32_t srcNode = 0;
};

inline Seen SeenOf(const CMtMsg& m, uint32_t srcId, uint32_t srcNode) {
  Seen s;
  s.name = m.GetMsgId();
  s.session = m.GetSessionId();
  s.path = m.GetReqPath();
  for (uint32_t i = 0; i < m.GetBodyCount(); ++i) s.bodyTypes.emplace_back(m.GetBodyTypeName(i));
  if (const auto* subs = m.GetBody<mt::TSubsMsgID>(0)) s.subsNames.assign(subs->msgid().begin(), subs->msgid().end());
  if (const auto* v = m.GetBody<mt::TU32>(0)) s.u32 = v->value();
  s.srcId = srcId;
  s.srcNode = srcNode;
  return s;
}

// Woken whenever any recorder takes a record (WaitFor below).
struct RecordSignal {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t added = 0;
};
inline RecordSignal& Recorded() {
  static RecordSignal s;
  return s;
}
// Wakes every WaitFor: a recorder took a record, or a test's own callback
// changed what a WaitFor condition reads.
inline void NotifyRecorded() {
  RecordSignal& sig = Recorded();
  {
    std::lock_guard<std::mutex> lock(sig.mu);
    ++sig.added;
  }
  sig.cv.notify_all();
}

// Thread-safe list of records with waits in real time.
template <class T>
class Recorder {
 public:
  void Add(T v) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      items_.push_back(std::move(v));
    }
    cv_.notify_all();
    NotifyRecorded();
  }
  bool WaitCount(size_t n, int ms = 10000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return items_.size() >= n; });
  }
  std::vector<T> All() {
    std::lock_guard<std::mutex> lock(mu_);
    return items_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return items_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    items_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<T> items_;
};

// The fake bus: instance 1 of application 107 records what it gets.
inline Recorder<Seen>& BusSeen() {
  static Recorder<Seen> r;
  return r;
}

class CFakeBusIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    BusSeen().Add(SeenOf(*msg, srcId, srcNode));
    return 1;
  }
};
using CFakeBusApp = zTemplate<CFakeBusIns, 1>;

// Starts the platform once per process.
class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    TZurInitParam param;
    ASSERT_EQ(1, ZurInitParamDefault(&param));
    ASSERT_EQ(0u, ZurInitEx(&param));
  }
  // Stops the platform's tasks before the process tears its statics down.
  void TearDown() override { ZurQuit(); }
};

// Delivers msg to a component instance as the bus does (source: the bus).
inline int Deliver(const CMtMsg& msg, uint32_t dstId) {
  return MtPostMsgToIns(msg, dstId, 0, MT_DISPATCH_IID, 0);
}

// Waits until cond holds, checking it whenever an application records
// something or NotifyRecorded is called (a condition over anything else
// must call it where that changes), at most ms of real time.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
  RecordSignal& sig = Recorded();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> lock(sig.mu);
  for (;;) {
    const uint64_t seen = sig.added;
    lock.unlock();
    if (cond()) return true;
    lock.lock();
    if (!sig.cv.wait_until(lock, end, [&] { return sig.added != seen; })) break;
  }
  lock.unlock();
  return cond();
}

// Waits until an application object has finished its teardown (on its end;
// bounded by 3 s of platform time).
inline bool WaitAppGone(CApp* app, uint16_t appId) { return ZurAppWaitEnded(appId, app, 3000); }

// Runs f, a stop that waits on the manual clock until it gives up, on
// another thread; each time that thread waits on the clock, moves the clock
// by stepMs. Its result; *moved: the platform time moved.
inline int RunWhileMovingClock(const std::function<int()>& f, uint64_t stepMs, uint64_t* moved) {
  *moved = 0;
  const size_t others = ZurClockWaiterCount();  // threads that wait on the clock anyway
  // Listed as a waiter once f has returned, so that the wait below ends then too.
  ZurClockWaiter returned;
  returned.wake = [](void*) {};
  std::atomic<bool> finished{false};
  auto done = std::async(std::launch::async, [&] {
    const int result = f();
    finished = true;
    ZurClockAddWaiter(&returned);
    return result;
  });
  while (!finished) {
    if (!ZurClockWaitForWaiters(others + 1, 10000)) {
      ADD_FAILURE() << "the stop does not wait on the clock";
      break;
    }
    if (finished) break;
    ZurClockAdvance(stepMs);
    *moved += stepMs;
  }
  const int result = done.get();
  ZurClockRemoveWaiter(&returned);
  return result;
}

// Stepped running for the scope (zur/step.h): every application waits with
// the message it took until the test thread lets it run that one handler.
class Stepping {
 public:
  Stepping() { ZurStepEnable(true); }
  ~Stepping() { ZurStepEnable(false); }
  Stepping(const Stepping&) = delete;
  Stepping& operator=(const Stepping&) = delete;

  // Runs handlers one at a time until every application is idle: what they
  // would do is then done, exactly.
  static bool RunUntilIdle() {
    for (;;) {
      std::string busy;
      switch (ZurStepOnce(5000, &busy)) {
        case EmZurStep::kRan:
          continue;
        case EmZurStep::kIdle:
          return true;
        case EmZurStep::kTimeout:
          ADD_FAILURE() << "application " << busy << " does not settle";
          return false;
      }
    }
  }
};

}  // namespace abstest
