#pragma once
// The process thread: a table of modules ordered by the time each wants to
// run next, and a kit thread that sleeps until the earliest of those times,
// runs every module that is due and puts it back at the time it asks for.
//
// One recursive lock guards the table and the thread handle; it is held
// across every module call of a pass, never during the sleep. A module may
// register or remove modules (itself included) from inside its own Process
// or TimeUntilNextProcess: a module removed that way is not called again in
// the pass and is not put back, so it may even be deleted right after its
// DeRegisterModule.
//
// The table is an array of (time, module) kept in order of time, equal
// times in the order they went in (as an ordered multimap would keep
// them). A pass walks its front in place; the modules it ran wait beside
// it with their next times and go back in at the end in one merge that
// puts each after the entries of equal time already there. When every
// module ran (the usual pass of a busy thread) that merge is a copy: the
// pass costs no tree rebalancing per module, only a look at the next
// entry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/critical_section.h"
#include "kit/event.h"
#include "kit/thread_wrapper.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread.h"

namespace webrtc {

// Where a process thread reads the time and how it sleeps. The thread's own
// is the kit's millisecond tick clock with the kit's event; tests give one
// they move by hand.
class ProcessThreadClock {
 public:
  virtual ~ProcessThreadClock() = default;
  // Milliseconds of a monotonic time base.
  virtual int64_t NowMs() = 0;
  // Sleeps at most max_time_ms or until Wake: kEventSignaled,
  // kEventTimeout or kEventError. A Wake while nobody sleeps is kept for
  // the next Wait.
  virtual EventTypeWrapper Wait(unsigned long max_time_ms) = 0;
  virtual void Wake() = 0;
};

class ProcessThreadImpl final : public ProcessThread {
 public:
  explicit ProcessThreadImpl(int32_t engine_id);
  // Time and sleep through clock (not owned; must outlive the object).
  ProcessThreadImpl(int32_t engine_id, ProcessThreadClock* clock);
  // Stops a thread that still runs before anything is freed.
  ~ProcessThreadImpl() override;
  ProcessThreadImpl(const ProcessThreadImpl&) = delete;
  ProcessThreadImpl& operator=(const ProcessThreadImpl&) = delete;

  void SetThreadIndex(int32_t index) override;
  void SetPooled(bool pooled) override;
  int32_t Start() override;
  int32_t Stop() override;
  int32_t RegisterModule(Module* module) override;
  int32_t DeRegisterModule(Module* module) override;

  int32_t ThreadIndex() const;
  bool Pooled() const;
  // (engine id << 16) + 10000, shared by all threads of one engine.
  int32_t TraceId() const { return trace_id_; }

  // The thread function: one pass of `obj`'s Process.
  static bool Run(void* obj);
  // One pass: sleep until the first module is due (100 ms with no module),
  // then run every due module once. False when Stop ended the sleep.
  bool Process();

 private:
  struct Entry {
    int64_t time;  // next run, on the thread's clock
    Module* module;
  };
  // Entries in order of time; equal times in the order they went in.
  using ModuleTable = std::vector<Entry>;

  // The entries of the table still waiting: those a pass in progress has
  // not taken yet (the whole table outside a pass).
  ModuleTable::iterator Waiting() { return modules_.begin() + static_cast<std::ptrdiff_t>(walked_); }
  // Whether the module is in the table or among the pass's run modules.
  bool Registered(const Module* module) const;
  // Removes the module's entry from the waiting ones or the run ones.
  bool EraseEntry(const Module* module);
  // Inserts among the waiting entries, after those of equal time.
  void Insert(int64_t time, Module* module);
  // Ends a pass: the entries it took go, the run modules go back in.
  void PutBack();
  size_t Count() const;
  void ReportWaiting();
  void WriteSummary(int64_t now);

  int32_t thread_index_ = 0;
  bool pooled_ = false;
  int64_t last_summary_ms_ = 0;
  const int32_t engine_id_;
  const int32_t trace_id_;
  std::unique_ptr<ProcessThreadClock> own_clock_;
  ProcessThreadClock* clock_;
  CriticalSectionWrapper* lock_;
  ModuleTable modules_;
  ThreadWrapper* thread_ = nullptr;

  // State of a pass in progress (guarded by lock_, which the pass holds):
  // how many entries at the front of the table it has taken, the modules
  // already run with their next times (in running order), the module being
  // called now and whether it was removed during the call.
  size_t walked_ = 0;
  ModuleTable rescheduled_;
  ModuleTable merged_;  // room for the end of a pass's merge, kept
  Module* current_ = nullptr;
  bool current_removed_ = false;
};

}  // namespace webrtc
