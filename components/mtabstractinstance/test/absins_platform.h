#pragma once
// Test support: a started platform, a fake bus application (id 107) that
// records every bus message posted to it, and helpers to deliver messages to
// a component as the bus would and to wait in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/clock.h"
#include "zur/post.h"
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
  }
  bool WaitCount(size_t n, int ms = 3000) {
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

inline bool WaitFor(const std::function<bool()>& cond, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

// QuitApp, moving the manual clock (when on) so that its 100 ms polls pass.
inline int QuitAppDriving(CApp* app) {
  auto done = std::async(std::launch::async, [app] { return QuitApp(app); });
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    if (ZurClockIsManual()) ZurClockAdvance(100);
  }
  return done.get();
}

// Waits until an application object has finished its teardown.
inline bool WaitAppGone(CApp* app, uint16_t appId) {
  return WaitFor([&] { return !CAppRef(appId) && !app->IsExiting(); });
}

}  // namespace abstest
