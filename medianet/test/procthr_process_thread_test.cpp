// The process thread on a clock the test moves by hand: modules run when
// they are due and in table order, the thread sleeps exactly until the
// first module is due, modules come and go (also from inside a pass), and
// the thread starts and stops as asked.

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/utility/source/process_thread.h"
#include "modules/utility/source/process_thread_impl.h"

namespace procthr_process_thread_test {

using webrtc::Module;
using webrtc::ProcessThreadImpl;

// Time moves only by Advance; the thread's sleep ends when the time reaches
// its deadline or on Wake.
class DrivenClock : public webrtc::ProcessThreadClock {
 public:
  int64_t NowMs() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return now_;
  }
  webrtc::EventTypeWrapper Wait(unsigned long max_time_ms) override {
    std::unique_lock<std::mutex> hold(mutex_);
    if (woken_) {
      woken_ = false;
      return webrtc::kEventSignaled;
    }
    waits_.push_back(static_cast<int64_t>(max_time_ms));
    deadline_ = now_ + static_cast<int64_t>(max_time_ms);
    sleeping_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return woken_ || now_ >= deadline_; });
    sleeping_ = false;
    if (woken_) {
      woken_ = false;
      return webrtc::kEventSignaled;
    }
    return webrtc::kEventTimeout;
  }
  void Wake() override {
    std::lock_guard<std::mutex> hold(mutex_);
    woken_ = true;
    changed_.notify_all();
  }

  void Advance(int64_t ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (follower_ != nullptr) follower_->AdvanceTimeMilliseconds(ms);
    now_ += ms;
    changed_.notify_all();
  }
  // A kit clock that moves along (the clock of a module under test).
  void SetFollower(webrtc::SimulatedClock* follower) { follower_ = follower; }
  // True once the thread sleeps towards a time not yet reached, with no
  // wake-up pending: everything due has run. (The bound only guards
  // against a hang.)
  bool Idle() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(60),
                             [&] { return sleeping_ && !woken_ && now_ < deadline_; });
  }
  // The length of every sleep the thread began.
  std::vector<int64_t> Waits() {
    std::lock_guard<std::mutex> hold(mutex_);
    return waits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t now_ = 0;
  int64_t deadline_ = 0;
  bool sleeping_ = false;
  bool woken_ = false;
  std::vector<int64_t> waits_;
  webrtc::SimulatedClock* follower_ = nullptr;
};

// Which module ran at which time, in order.
class RunLog {
 public:
  void Add(int64_t at, const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    runs_[at] += name;
  }
  // The names of the modules that ran at each time, in running order.
  std::map<int64_t, std::string> Runs() {
    std::lock_guard<std::mutex> hold(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::map<int64_t, std::string> runs_;
};

// A module that asks for `delay(n)` before its next pass (n counts the
// questions, the one at registration being 0), logs its passes and may act
// inside them. An action may delete the module: nothing of it is touched
// after the action.
class TestModule : public Module {
 public:
  TestModule(std::string name, RunLog* log, DrivenClock* clock, int32_t period)
      : name_(std::move(name)), log_(log), clock_(clock), period_(period) {}

  int32_t TimeUntilNextProcess() override {
    const int32_t delay = delay_ ? delay_(asked_) : period_;
    ++asked_;
    if (on_ask_) {
      auto act = on_ask_;
      act();  // may delete this
    }
    return delay;
  }
  int32_t Process() override {
    log_->Add(clock_->NowMs(), name_);
    ++runs_;
    if (on_process_) {
      auto act = on_process_;
      act();  // may delete this
    }
    return 0;
  }

  std::function<int32_t(int)> delay_;
  std::function<void()> on_process_;
  std::function<void()> on_ask_;
  int asked_ = 0;
  int runs_ = 0;

 private:
  std::string name_;
  RunLog* log_;
  DrivenClock* clock_;
  int32_t period_;
};

// Moves the time in steps, letting the thread finish everything due after
// each step.
void StepTo(DrivenClock& clock, int64_t until, int64_t step) {
  while (clock.NowMs() < until) {
    clock.Advance(step);
    ASSERT_TRUE(clock.Idle()) << "the thread did not settle at " << clock.NowMs();
  }
}

TEST(ProcthrProcessThread, ModulesRunAtTheirPeriodsInTableOrder) {
  DrivenClock clock;
  RunLog log;
  ProcessThreadImpl thread(0, &clock);
  TestModule a("A", &log, &clock, 5000);
  TestModule b("B", &log, &clock, 1000);
  TestModule c("C", &log, &clock, 1000);
  TestModule z("Z", &log, &clock, 3000);
  z.delay_ = [](int n) { return n == 0 ? 0 : 3000; };  // at once, then every 3 s
  for (Module* m : {static_cast<Module*>(&a), static_cast<Module*>(&b), static_cast<Module*>(&c),
                    static_cast<Module*>(&z)})
    ASSERT_EQ(0, thread.RegisterModule(m));
  ASSERT_EQ(0, thread.Start());
  ASSERT_TRUE(clock.Idle());
  StepTo(clock, 10000, 100);
  ASSERT_EQ(0, thread.Stop());

  // Equal times run in the order the entries went in: A's 5000 went in at
  // registration, before B and C were put back there; Z's 3000, 6000 and
  // 9000 went in a pass before B's and C's.
  const std::map<int64_t, std::string> expected = {
      {0, "Z"},       {1000, "BC"},  {2000, "BC"},  {3000, "ZBC"}, {4000, "BC"},   {5000, "ABC"},
      {6000, "ZBC"},  {7000, "BC"},  {8000, "BC"},  {9000, "ZBC"}, {10000, "ABC"},
  };
  EXPECT_EQ(expected, log.Runs());
  // One sleep per pass, each straight to the next due time (never in
  // 100 ms steps), and a module is asked for its time only at registration
  // and after each of its passes.
  EXPECT_EQ(std::vector<int64_t>(11, 1000), clock.Waits());
  EXPECT_EQ(1 + a.runs_, a.asked_);
  EXPECT_EQ(1 + b.runs_, b.asked_);
  EXPECT_EQ(1 + z.runs_, z.asked_);
}

// A module started late and running for a while keeps its cadence: with
// due time T, period t, a start d late and a pass of p ms, it is next due
// at T + p + t (at once when that has already passed).
TEST(ProcthrProcessThread, LateStartKeepsTheCadence) {
  struct Case {
    int32_t period;
    int64_t late;
    int64_t duration;
    int64_t second_run_at;
  };
  const Case cases[] = {
      {10, 2, 3, 23},
      {1000, 300, 50, 2050},
      {10, 15, 3, 28},  // T + p + t = 23 lies behind the end of the pass (28)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "period " << k.period << " late " << k.late);
    DrivenClock clock;
    RunLog log;
    ProcessThreadImpl thread(0, &clock);
    TestModule m("m", &log, &clock, k.period);
    m.on_process_ = [&] { clock.Advance(k.duration); };
    ASSERT_EQ(0, thread.RegisterModule(&m));
    ASSERT_EQ(0, thread.Start());
    ASSERT_TRUE(clock.Idle());
    clock.Advance(k.period + k.late);
    ASSERT_TRUE(clock.Idle());
    while (log.Runs().size() < 2 && clock.NowMs() < k.second_run_at + 1000) {
      clock.Advance(1);
      ASSERT_TRUE(clock.Idle());
    }
    ASSERT_EQ(0, thread.Stop());
    const auto runs = log.Runs();
    ASSERT_GE(runs.size(), 2u);
    auto it = runs.begin();
    EXPECT_EQ(k.period + k.late, it->first);
    EXPECT_EQ(k.second_run_at, (++it)->first);
  }
}

// A module that asks 0 or less is due again at once and runs once in every
// pass, back to back, without the thread sleeping in between.
TEST(ProcthrProcessThread, ModulesDueAtOnceRunOncePerPass) {
  DrivenClock clock;
  RunLog log;
  ProcessThreadImpl thread(0, &clock);
  TestModule x("x", &log, &clock, 0);
  TestModule y("y", &log, &clock, 0);
  x.delay_ = [](int n) { return n < 4 ? -1 : 100000; };
  y.delay_ = [](int n) { return n < 4 ? 0 : 100000; };
  ASSERT_EQ(0, thread.RegisterModule(&x));
  ASSERT_EQ(0, thread.RegisterModule(&y));
  ASSERT_EQ(0, thread.Start());
  ASSERT_TRUE(clock.Idle());
  ASSERT_EQ(0, thread.Stop());
  EXPECT_EQ((std::map<int64_t, std::string>{{0, "xyxyxyxy"}}), log.Runs());
  EXPECT_EQ(std::vector<int64_t>{100000}, clock.Waits());
}

// An empty table: the thread wakes every 100 ms and calls nothing. A
// registration wakes it: a module 5000 ms ahead is slept towards in one
// sleep, one due at once runs in the very next pass.
TEST(ProcthrProcessThread, SleepsUntilTheFirstModuleIsDue) {
  DrivenClock clock;
  RunLog log;
  ProcessThreadImpl thread(0, &clock);
  ASSERT_EQ(0, thread.Start());
  ASSERT_TRUE(clock.Idle());
  StepTo(clock, 1000, 100);
  EXPECT_EQ(std::vector<int64_t>(11, 100), clock.Waits());

  TestModule slow("s", &log, &clock, 5000);
  ASSERT_EQ(0, thread.RegisterModule(&slow));
  ASSERT_TRUE(clock.Idle());
  EXPECT_EQ(5000, clock.Waits().back());
  TestModule now("n", &log, &clock, 0);
  now.delay_ = [](int n) { return n == 0 ? 0 : 100000; };
  ASSERT_EQ(0, thread.RegisterModule(&now));
  ASSERT_TRUE(clock.Idle());
  EXPECT_EQ((std::map<int64_t, std::string>{{1000, "n"}}), log.Runs());
  EXPECT_EQ(5000, clock.Waits().back());  // what is left of the first sleep
  StepTo(clock, 6000, 500);
  EXPECT_EQ((std::map<int64_t, std::string>{{1000, "n"}, {6000, "s"}}), log.Runs());
  ASSERT_EQ(0, thread.Stop());
}

// A module removes itself or another during a pass (and deletes it right
// away): the removal succeeds, the removed module is never called again,
// and the others keep their places.
TEST(ProcthrProcessThread, DeRegistrationDuringAPass) {
  enum Where { kInProcess, kInTimeQuestion };
  struct Case {
    const char* name;
    char victim;  // 'k' the killer itself, 'f' ran before it, 'l' due after it, 'w' not due
    Where where;
    const char* first_pass;  // who ran at 1000
    const char* later;       // who runs every second after that
  };
  const Case cases[] = {
      {"itself in Process", 'k', kInProcess, "fkl", "fl"},
      {"itself when asked its time", 'k', kInTimeQuestion, "fkl", "fl"},
      {"one that ran earlier in the pass", 'f', kInProcess, "fkl", "kl"},
      {"one due later in the pass", 'l', kInProcess, "fk", "fk"},
      {"one not due", 'w', kInProcess, "fkl", "fkl"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DrivenClock clock;
    RunLog log;
    ProcessThreadImpl thread(0, &clock);
    std::map<char, std::unique_ptr<TestModule>> modules;
    for (char name : {'f', 'k', 'l'}) modules[name] = std::make_unique<TestModule>(std::string(1, name), &log, &clock, 1000);
    modules['w'] = std::make_unique<TestModule>("w", &log, &clock, 4500);
    int32_t removed = 1;
    bool done = false;
    auto kill = [&] {
      if (done) return;
      done = true;
      removed = thread.DeRegisterModule(modules[k.victim].get());
      modules[k.victim].reset();
    };
    if (k.where == kInProcess) {
      modules['k']->on_process_ = kill;
    } else {
      modules['k']->on_ask_ = [&, kill] {
        if (modules['k'] && modules['k']->runs_ > 0) kill();
      };
    }
    for (char name : {'f', 'k', 'l', 'w'}) ASSERT_EQ(0, thread.RegisterModule(modules[name].get()));
    ASSERT_EQ(0, thread.Start());
    ASSERT_TRUE(clock.Idle());
    StepTo(clock, 6000, 250);
    ASSERT_EQ(0, thread.Stop());
    EXPECT_EQ(0, removed);
    std::map<int64_t, std::string> expected;
    expected[1000] = k.first_pass;
    for (int64_t t = 2000; t <= 6000; t += 1000) expected[t] = k.later;
    if (k.victim != 'w') expected[4500] = "w";
    EXPECT_EQ(expected, log.Runs());
    // The others are still registered, each once.
    for (auto& [name, module] : modules) {
      if (!module) continue;
      EXPECT_EQ(0, thread.DeRegisterModule(module.get())) << name;
      EXPECT_EQ(-1, thread.DeRegisterModule(module.get())) << name;
    }
  }
}

// Registration: null and a module already there are refused and leave one
// entry; removal of a module that is not there is refused. A module may
// register another from inside its pass (it runs in the same pass when due
// at once) but not itself again.
TEST(ProcthrProcessThread, RegistrationRules) {
  DrivenClock clock;
  RunLog log;
  ProcessThreadImpl thread(0, &clock);
  TestModule m("m", &log, &clock, 1000);
  TestModule stranger("x", &log, &clock, 1000);
  EXPECT_EQ(-1, thread.RegisterModule(nullptr));
  EXPECT_EQ(-1, thread.DeRegisterModule(&m));  // empty table
  ASSERT_EQ(0, thread.RegisterModule(&m));
  EXPECT_EQ(-1, thread.RegisterModule(&m));
  EXPECT_EQ(-1, thread.DeRegisterModule(&stranger));
  EXPECT_EQ(-1, thread.DeRegisterModule(nullptr));

  TestModule late("n", &log, &clock, 1000);
  late.delay_ = [](int n) { return n == 0 ? 0 : 1000; };
  int32_t again = 0, other = -1;
  m.on_process_ = [&] {
    if (m.runs_ != 2) return;
    again = thread.RegisterModule(&m);
    other = thread.RegisterModule(&late);
  };
  ASSERT_EQ(0, thread.Start());
  ASSERT_TRUE(clock.Idle());
  StepTo(clock, 4000, 500);
  ASSERT_EQ(0, thread.Stop());
  EXPECT_EQ(-1, again);
  EXPECT_EQ(0, other);
  EXPECT_EQ((std::map<int64_t, std::string>{{1000, "m"}, {2000, "mn"}, {3000, "mn"}, {4000, "mn"}}), log.Runs());
  EXPECT_EQ(0, thread.DeRegisterModule(&m));
  EXPECT_EQ(-1, thread.DeRegisterModule(&m));
  EXPECT_EQ(0, thread.DeRegisterModule(&late));
  EXPECT_EQ(-1, thread.DeRegisterModule(&late));
}

// Modules come and go from four threads at once while the thread runs its
// passes back to back (the coming and going modules ask 0 or less: due in
// every pass; the time stands still) beside modules that are never due:
// every module registered runs, none runs once its DeRegisterModule has
// returned, and the modules that stayed are still there, each once.
TEST(ProcthrProcessThread, ModulesComeAndGoFromOtherThreadsWhileItRuns) {
  struct Runs {
    std::mutex mutex;
    std::condition_variable cond;
  } runs;
  struct Busy : Module {
    explicit Busy(Runs* r) : runs(r) {}
    int32_t TimeUntilNextProcess() override { return -1; }
    int32_t Process() override {
      if (!registered.load()) late.fetch_add(1);
      std::lock_guard<std::mutex> hold(runs->mutex);
      ++passes;
      runs->cond.notify_all();
      return 0;
    }
    Runs* runs;
    std::atomic<bool> registered{false};
    std::atomic<int> late{0};
    int passes = 0;  // under runs->mutex
  };
  struct Idle : Module {
    int32_t TimeUntilNextProcess() override { return 1000000; }
    int32_t Process() override {
      calls.fetch_add(1);
      return 0;
    }
    std::atomic<int> calls{0};
  };

  DrivenClock clock;
  ProcessThreadImpl thread(0, &clock);
  Idle idle[8];
  for (Idle& m : idle) ASSERT_EQ(0, thread.RegisterModule(&m));
  ASSERT_EQ(0, thread.Start());
  constexpr int kThreads = 4;
  constexpr int kModules = 3;
  constexpr int kRounds = 25;
  std::vector<std::unique_ptr<Busy>> busy;
  for (int i = 0; i < kThreads * kModules; ++i) busy.push_back(std::make_unique<Busy>(&runs));
  std::atomic<int> refused{0};
  std::atomic<int> unrun{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kModules; ++k) {
          Busy& m = *busy[t * kModules + k];
          int before;
          {
            std::lock_guard<std::mutex> hold(runs.mutex);
            before = m.passes;
          }
          m.registered.store(true);
          if (thread.RegisterModule(&m) != 0) refused.fetch_add(1);
          {
            std::unique_lock<std::mutex> hold(runs.mutex);
            if (!runs.cond.wait_for(hold, std::chrono::seconds(30), [&] { return m.passes > before; })) {
              unrun.fetch_add(1);
            }
          }
          if (thread.DeRegisterModule(&m) != 0) refused.fetch_add(1);
          m.registered.store(false);  // a call after this one is late
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(0, thread.Stop());
  EXPECT_EQ(0, refused.load());
  EXPECT_EQ(0, unrun.load());
  for (const auto& m : busy) {
    EXPECT_EQ(0, m->late.load());
    EXPECT_EQ(-1, thread.DeRegisterModule(m.get()));
  }
  for (Idle& m : idle) {
    EXPECT_EQ(0, m.calls.load());
    EXPECT_EQ(0, thread.DeRegisterModule(&m));
    EXPECT_EQ(-1, thread.DeRegisterModule(&m));
  }
}

// Start on a running thread is refused; Stop ends a thread sleeping on a
// long wait at once, leaves the modules registered, and may be repeated; a
// stopped thread starts again.
TEST(ProcthrProcessThread, StartAndStop) {
  DrivenClock clock;
  RunLog log;
  TestModule m("m", &log, &clock, 5000);
  {
    ProcessThreadImpl thread(0, &clock);
    EXPECT_EQ(0, thread.Stop());  // never started
    ASSERT_EQ(0, thread.RegisterModule(&m));
    ASSERT_EQ(0, thread.Start());
    EXPECT_EQ(-1, thread.Start());
    ASSERT_TRUE(clock.Idle());
    EXPECT_EQ(0, thread.Stop());  // the time has not moved: the sleep was cut short
    EXPECT_EQ(0, thread.Stop());
    EXPECT_TRUE(log.Runs().empty());
    clock.Advance(5000);  // nothing runs while stopped
    EXPECT_TRUE(log.Runs().empty());
    ASSERT_EQ(0, thread.Start());
    ASSERT_TRUE(clock.Idle());
    EXPECT_EQ((std::map<int64_t, std::string>{{5000, "m"}}), log.Runs());
    // Left running: the destructor stops it before anything is freed.
  }
  EXPECT_EQ(1, m.runs_);
}

// The thread of CreateProcessThread, on the kit's own clock and event.
TEST(ProcthrProcessThread, CreatedThreadRunsOnTheTickClock) {
  webrtc::ProcessThread* thread = webrtc::CreateProcessThread(3);
  ASSERT_NE(nullptr, thread);
  EXPECT_EQ((3 << 16) + 10000, static_cast<ProcessThreadImpl*>(thread)->TraceId());
  thread->SetThreadIndex(2);
  thread->SetPooled(true);
  EXPECT_EQ(2, static_cast<ProcessThreadImpl*>(thread)->ThreadIndex());
  EXPECT_TRUE(static_cast<ProcessThreadImpl*>(thread)->Pooled());

  struct Once : Module {
    int32_t TimeUntilNextProcess() override { return asked++ == 0 ? 0 : 1000000; }
    int32_t Process() override {
      std::lock_guard<std::mutex> hold(mutex);
      ran = true;
      cond.notify_all();
      return 0;
    }
    int asked = 0;
    std::mutex mutex;
    std::condition_variable cond;
    bool ran = false;
  } once;
  ASSERT_EQ(0, thread->Start());
  ASSERT_EQ(0, thread->RegisterModule(&once));  // wakes the sleeping thread
  {
    std::unique_lock<std::mutex> hold(once.mutex);
    EXPECT_TRUE(once.cond.wait_for(hold, std::chrono::seconds(30), [&] { return once.ran; }));
  }
  EXPECT_EQ(0, thread->Stop());
  EXPECT_EQ(0, thread->DeRegisterModule(&once));
  webrtc::DestroyProcessThread(thread);
  webrtc::DestroyProcessThread(nullptr);
}

// The RTP/RTCP module is a module of the thread: it asks for a pass every
// 500 ms and gets one.
TEST(ProcthrProcessThread, RunsAnRtpRtcpModule) {
  DrivenClock clock;
  webrtc::SimulatedClock module_clock(0);
  clock.SetFollower(&module_clock);
  webrtc::RtpRtcp::Config config;
  config.id = 5;
  config.audio = true;
  config.clock = &module_clock;
  std::unique_ptr<webrtc::RtpRtcp> module(webrtc::RtpRtcp::CreateModule(config));
  ProcessThreadImpl thread(0, &clock);
  ASSERT_EQ(0, thread.RegisterModule(module.get()));
  ASSERT_EQ(0, thread.Start());
  ASSERT_TRUE(clock.Idle());
  StepTo(clock, 3000, 100);
  ASSERT_EQ(0, thread.Stop());
  EXPECT_EQ(std::vector<int64_t>(7, 500), clock.Waits());
  EXPECT_EQ(500, module->TimeUntilNextProcess());  // its last pass was at 3000
  EXPECT_EQ(0, thread.DeRegisterModule(module.get()));
}

class Lines : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back({level, std::string(message, static_cast<size_t>(length))});
  }
  // Lines of this level that contain text.
  int Count(webrtc::TraceLevel level, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    int n = 0;
    for (const auto& line : lines_)
      if (line.first == level && line.second.find(text) != std::string::npos) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<webrtc::TraceLevel, std::string>> lines_;
};

std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// With DEBUG and STATEINFO on for the thread, every pass is reported and a
// summary every second says how often each module ran; with them off the
// counters stay 0.
TEST(ProcthrProcessThread, DebugBookkeepingCountsPasses) {
  using webrtc::Trace;
  Trace::CreateTrace();
  Lines lines;
  ASSERT_EQ(0, Trace::SetTraceCallback(&lines));
  Trace::SetLevelFilter(webrtc::kTraceDebug | webrtc::kTraceStateInfo | webrtc::kTraceDebugInfo);

  DrivenClock clock;
  RunLog log;
  {
    ProcessThreadImpl thread(1, &clock);
    TestModule fast("f", &log, &clock, 100);
    TestModule slow("s", &log, &clock, 300);
    ASSERT_EQ(0, thread.RegisterModule(&fast));
    ASSERT_EQ(0, thread.RegisterModule(&slow));
    EXPECT_EQ(1, lines.Count(webrtc::kTraceDebugInfo, "number of registered modules has increased to 2"));
    ASSERT_EQ(0, thread.Start());
    ASSERT_TRUE(clock.Idle());
    StepTo(clock, 1000, 100);
    ASSERT_EQ(0, thread.Stop());

    const std::string self = "process=" + Pointer(&thread);
    EXPECT_EQ(1, lines.Count(webrtc::kTraceStateInfo, self + " now=1000 size=2==============="));
    EXPECT_EQ(1, lines.Count(webrtc::kTraceStateInfo,
                             self + " elapse=1000 module=" + Pointer(&fast) + " processedTimes=10"));
    EXPECT_EQ(1, lines.Count(webrtc::kTraceStateInfo,
                             self + " elapse=1000 module=" + Pointer(&slow) + " processedTimes=3"));
    EXPECT_EQ(0u, fast.ProcessedTimes());  // reported and set back
    EXPECT_EQ(10, lines.Count(webrtc::kTraceDebug, self + " process module=" + Pointer(&fast)));
    // The passes at 0 (woken by the registrations' signal), 100 and 200
    // found the slow module waiting for 300 and asked it, for the report,
    // what it wants now; the pass at 0 found the fast one waiting too.
    EXPECT_EQ(3, lines.Count(webrtc::kTraceDebug,
                             self + " wait module=" + Pointer(&slow) + " pos=300 timeout=300"));
    EXPECT_EQ(1, lines.Count(webrtc::kTraceDebug, " wait module=" + Pointer(&fast) + " pos=100 timeout=100"));
    EXPECT_EQ(0, thread.DeRegisterModule(&slow));
    EXPECT_EQ(1, lines.Count(webrtc::kTraceDebugInfo, "number of registered modules has decreased to 1"));

    // Bookkeeping off: the counters are left alone.
    Trace::SetLevelFilter(webrtc::kTraceDefaultLevelFilter);
    lines.Clear();
    ASSERT_EQ(0, thread.Start());
    ASSERT_TRUE(clock.Idle());
    StepTo(clock, 2500, 100);
    ASSERT_EQ(0, thread.Stop());
    EXPECT_EQ(0u, fast.ProcessedTimes());
    EXPECT_EQ(0, lines.Count(webrtc::kTraceStateInfo, "processedTimes"));
    EXPECT_EQ(0, thread.DeRegisterModule(&fast));
  }
  ASSERT_EQ(0, Trace::SetTraceCallback(nullptr));
  Trace::ReturnTrace();
}

}  // namespace procthr_process_thread_test
