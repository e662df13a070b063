#pragma once
// Small helpers for the application, posting and timer tests: instances that
// record what they receive and run a per-application behaviour, on real
// application tasks.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zur/app.h"
#include "zur/post.h"

namespace apptest {

struct Rec {
  uint16_t ins;
  uint16_t event;
  uint16_t type;
  uint32_t srcid;
  uint32_t dstid;
  std::string content;
};

class Recorder {
 public:
  void Add(const Rec& r) {
    std::lock_guard<std::mutex> lk(mu_);
    recs_.push_back(r);
    cv_.notify_all();
  }
  // Waits (real time, bounded) until at least n records are there.
  bool WaitCount(size_t n, int ms = 3000) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return recs_.size() >= n; });
  }
  std::vector<Rec> All() {
    std::lock_guard<std::mutex> lk(mu_);
    return recs_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lk(mu_);
    return recs_.size();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Rec> recs_;
};

// A one-shot gate a handler can wait on.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lk(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool Wait(int ms = 5000) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

class TestIns;
using Behaviour = std::function<void(TestIns*, CMessage*)>;

struct TestAppData {
  Recorder rec;
  Behaviour on_msg;        // runs after recording, on the application task
  std::vector<uint16_t> exited;  // instances whose InstanceExit ran
};

inline Rec MakeRec(uint16_t ins, const CMessage* m) {
  Rec r{ins, m->event, m->type, m->srcid, m->dstid, {}};
  if (m->content && m->length) r.content.assign(reinterpret_cast<const char*>(m->content), m->length);
  return r;
}

class TestIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    data->rec.Add(MakeRec(GetInsID(), m));
    if (data->on_msg) data->on_msg(this, m);
  }
  void DaemonInstanceEntry(CMessage* m, CApp*) override { InstanceEntry(m); }
  void InstanceExit() override { data->exited.push_back(GetInsID()); }
  TestAppData* data = nullptr;
};

template <uint32_t N, uint8_t L = 0>
class TestApp : public zTemplate<TestIns, N, TestAppData, L> {
 public:
  TestApp() {
    this->daemIns.data = this;
    for (auto& i : this->insarray) i.data = this;
  }
};

// Keeps an application object for the rest of the process: its task may still
// be ending when a test finishes. The table itself is never destroyed.
inline void KeepForTheProcess(CApp* app) {
  static std::mutex* mu = new std::mutex;
  static std::vector<CApp*>* kept = new std::vector<CApp*>;
  std::lock_guard<std::mutex> lk(*mu);
  kept->push_back(app);
}

template <uint32_t N, uint8_t L = 0>
TestApp<N, L>* NewTestApp() {
  auto* app = new TestApp<N, L>;
  KeepForTheProcess(app);
  return app;
}

template <uint32_t N, uint8_t L = 0>
TestApp<N, L>* StartApp(uint16_t id, Behaviour b = nullptr, uint16_t queue = 200) {
  auto* app = NewTestApp<N, L>();
  app->on_msg = std::move(b);
  if (app->CreateApp("tapp", id, 100, queue, 0) != 0) return nullptr;
  return app;
}

// Posts ZUR_QUIT and waits until the application has left the pool and its
// task has finished tearing it down.
inline bool QuitApp(uint16_t id) {
  CApp* app = AppPool::GetApp(id);
  AppPool::PutApp(app);
  // An application that is not there refuses the quit; the wait below decides.
  (void)ZurPostMsg(ZurMakeIID(id, 0), ZUR_QUIT, nullptr, 0, 0, 0, 0, false, 0, 2000);
  for (int i = 0; i < 300; ++i) {
    uint8_t prio = 0;
    if (!ZurGetAppPriority(id, &prio) && (!app || !app->IsExiting())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Polls a condition in real time (bounded).
template <class F>
bool WaitFor(F f, int ms = 3000) {
  for (int i = 0; i < ms; i += 5) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

inline int PostText(uint32_t dst, uint16_t event, const std::string& text, uint32_t src = 0) {
  return ZurPost(dst, event, text.data(), static_cast<uint16_t>(text.size()), 0, src, 0, 2000);
}

}  // namespace apptest
