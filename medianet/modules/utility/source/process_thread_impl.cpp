#include "modules/utility/source/process_thread_impl.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "kit/tick_time.h"
#include "kit/trace.h"

namespace process_thread_impl {

// The thread's own time and sleep: the kit's millisecond tick clock and the
// kit's event as the wake-up signal.
class TickClockAndEvent final : public webrtc::ProcessThreadClock {
 public:
  TickClockAndEvent() : event_(webrtc::EventWrapper::Create()) {}
  ~TickClockAndEvent() override { delete event_; }
  int64_t NowMs() override { return webrtc::TickTime::MillisecondTimestamp(); }
  webrtc::EventTypeWrapper Wait(unsigned long max_time_ms) override { return event_->Wait(max_time_ms); }
  void Wake() override { event_->Set(); }

 private:
  webrtc::EventWrapper* event_;
};

constexpr int32_t kEmptyTableWaitMs = 100;
constexpr int64_t kSummaryIntervalMs = 1000;
constexpr int32_t kThreadTraceChannel = 10000;

}  // namespace process_thread_impl

namespace webrtc {

ProcessThread* CreateProcessThread(int32_t engine_id) { return new ProcessThreadImpl(engine_id); }

void DestroyProcessThread(ProcessThread* thread) { delete thread; }

ProcessThreadImpl::ProcessThreadImpl(int32_t engine_id) : ProcessThreadImpl(engine_id, nullptr) {}

ProcessThreadImpl::ProcessThreadImpl(int32_t engine_id, ProcessThreadClock* clock)
    : engine_id_(engine_id),
      trace_id_((engine_id << 16) + process_thread_impl::kThreadTraceChannel),
      own_clock_(clock == nullptr ? new process_thread_impl::TickClockAndEvent() : nullptr),
      clock_(clock == nullptr ? own_clock_.get() : clock),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  last_summary_ms_ = clock_->NowMs();
  Trace::Add(kTraceMemory, kTraceUtility, -1, "%s created", "ProcessThreadImpl");
}

ProcessThreadImpl::~ProcessThreadImpl() {
  // The owner stops the thread first; one still running would go on using
  // the table and the lock freed below, so it is stopped here.
  if (thread_ != nullptr) Stop();
  delete lock_;
  own_clock_.reset();
  Trace::Add(kTraceMemory, kTraceUtility, -1, "%s deleted", "~ProcessThreadImpl");
}

void ProcessThreadImpl::SetThreadIndex(int32_t index) {
  CriticalSectionScoped hold(lock_);
  thread_index_ = index;
}

void ProcessThreadImpl::SetPooled(bool pooled) {
  CriticalSectionScoped hold(lock_);
  pooled_ = pooled;
}

int32_t ProcessThreadImpl::ThreadIndex() const {
  CriticalSectionScoped hold(lock_);
  return thread_index_;
}

bool ProcessThreadImpl::Pooled() const {
  CriticalSectionScoped hold(lock_);
  return pooled_;
}

int32_t ProcessThreadImpl::Start() {
  CriticalSectionScoped hold(lock_);
  if (thread_ != nullptr) return -1;
  thread_ = ThreadWrapper::CreateThread(Run, this, kNormalPriority, "ProcessThread");
  if (thread_ == nullptr) return -1;
  unsigned int id = 0;
  if (!thread_->Start(id)) {
    delete thread_;
    thread_ = nullptr;
    return -1;
  }
  return 0;
}

int32_t ProcessThreadImpl::Stop() {
  lock_->Enter();
  if (thread_ == nullptr) {
    lock_->Leave();
    return 0;
  }
  ThreadWrapper* thread = thread_;
  thread->SetNotAlive();
  thread_ = nullptr;
  clock_->Wake();
  lock_->Leave();
  if (!thread->Stop()) return -1;
  delete thread;
  return 0;
}

bool ProcessThreadImpl::Registered(const Module* module) const {
  if (current_ == module && !current_removed_) return true;
  for (size_t i = walked_; i < modules_.size(); ++i)
    if (modules_[i].module == module) return true;
  for (const Entry& entry : rescheduled_)
    if (entry.module == module) return true;
  return false;
}

bool ProcessThreadImpl::EraseEntry(const Module* module) {
  for (auto it = Waiting(); it != modules_.end(); ++it) {
    if (it->module == module) {
      modules_.erase(it);
      return true;
    }
  }
  for (auto it = rescheduled_.begin(); it != rescheduled_.end(); ++it) {
    if (it->module == module) {
      rescheduled_.erase(it);
      return true;
    }
  }
  return false;
}

void ProcessThreadImpl::Insert(int64_t time, Module* module) {
  const auto at = std::upper_bound(Waiting(), modules_.end(), time,
                                   [](int64_t t, const Entry& entry) { return t < entry.time; });
  modules_.insert(at, Entry{time, module});
}

void ProcessThreadImpl::PutBack() {
  modules_.erase(modules_.begin(), Waiting());
  walked_ = 0;
  if (rescheduled_.empty()) return;
  const auto earlier = [](const Entry& a, const Entry& b) { return a.time < b.time; };
  // In running order; in order of time once sorted (stable: equal times
  // keep the order they ran in).
  if (!std::is_sorted(rescheduled_.begin(), rescheduled_.end(), earlier)) {
    std::stable_sort(rescheduled_.begin(), rescheduled_.end(), earlier);
  }
  if (modules_.empty() || modules_.back().time <= rescheduled_.front().time) {
    modules_.insert(modules_.end(), rescheduled_.begin(), rescheduled_.end());
  } else {
    // std::merge takes the first range's entry first among equal ones: the
    // run modules go after the entries of equal time already waiting.
    merged_.clear();
    std::merge(modules_.begin(), modules_.end(), rescheduled_.begin(), rescheduled_.end(),
               std::back_inserter(merged_), earlier);
    modules_.swap(merged_);
  }
  rescheduled_.clear();
}

size_t ProcessThreadImpl::Count() const {
  return modules_.size() - walked_ + rescheduled_.size() + (current_ != nullptr && !current_removed_ ? 1 : 0);
}

int32_t ProcessThreadImpl::RegisterModule(Module* module) {
  if (module == nullptr) return -1;
  CriticalSectionScoped hold(lock_);
  if (Registered(module)) return -1;
  const int32_t delay = module->TimeUntilNextProcess();
  const int64_t now = clock_->NowMs();
  Insert(delay > 0 ? now + delay : now, module);
  Trace::Add(kTraceDebugInfo, kTraceUtility, -1, "number of registered modules has increased to %d",
             static_cast<int>(Count()));
  clock_->Wake();
  return 0;
}

int32_t ProcessThreadImpl::DeRegisterModule(Module* module) {
  CriticalSectionScoped hold(lock_);
  bool found = false;
  if (module != nullptr && current_ == module && !current_removed_) {
    // Removed from inside its own call: the pass does not put it back.
    current_removed_ = true;
    found = true;
  } else {
    found = module != nullptr && EraseEntry(module);
  }
  if (!found) return -1;
  Trace::Add(kTraceDebugInfo, kTraceUtility, -1, "number of registered modules has decreased to %d",
             static_cast<int>(Count()));
  return 0;
}

bool ProcessThreadImpl::Run(void* obj) { return static_cast<ProcessThreadImpl*>(obj)->Process(); }

bool ProcessThreadImpl::Process() {
  int32_t wait_ms = process_thread_impl::kEmptyTableWaitMs;
  int64_t now = clock_->NowMs();
  bool bookkeeping = false;
  {
    CriticalSectionScoped hold(lock_);
    bookkeeping = Trace::ShouldAdd(kTraceDebug | kTraceStateInfo, kTraceUtility, trace_id_);
    if (!modules_.empty()) wait_ms = static_cast<int32_t>(modules_.front().time - now);
  }
  if (wait_ms > 0) {
    if (clock_->Wait(static_cast<unsigned long>(wait_ms)) == kEventError) return true;
    CriticalSectionScoped hold(lock_);
    if (thread_ == nullptr) return false;
  }

  CriticalSectionScoped hold(lock_);
  if (modules_.empty()) return true;
  now = clock_->NowMs();
  if (bookkeeping) {
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "process=%p now=%lld size=%d===============",
               static_cast<void*>(this), static_cast<long long>(now), static_cast<int>(modules_.size()));
  }
  // Due modules come from the front of the table. Each is taken (the walk
  // moves past it) before it is called and waits in rescheduled_
  // afterwards; a module called now may add or remove entries behind the
  // walk, which reads its next entry afresh each time.
  while (walked_ < modules_.size()) {
    const Entry first = modules_[walked_];
    Module* module = first.module;
    if (module == nullptr) break;
    const int32_t timeout = static_cast<int32_t>(first.time - now);
    if (timeout >= 1) {
      if (bookkeeping) ReportWaiting();
      break;
    }
    if (bookkeeping) {
      Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "process=%p process module=%p pos=%lld timeout=%ld",
                 static_cast<void*>(this), static_cast<void*>(module), static_cast<long long>(first.time),
                 static_cast<long>(timeout));
      module->IncreaseProcessedTimes();
    }
    ++walked_;
    current_ = module;
    current_removed_ = false;
    module->Process();
    now = clock_->NowMs();
    int64_t next = now;
    if (timeout < 0) next += timeout;
    if (!current_removed_) {
      const int32_t delay = module->TimeUntilNextProcess();
      if (delay > 0) next += delay;
    }
    // A module that removed itself is neither touched nor put back.
    if (!current_removed_) rescheduled_.push_back(Entry{next, module});
    current_ = nullptr;
    current_removed_ = false;
  }
  // Back into the table, each after the entries of equal time already
  // there: a module runs at most once per pass.
  PutBack();

  if (bookkeeping && now - last_summary_ms_ >= process_thread_impl::kSummaryIntervalMs) WriteSummary(now);
  return true;
}

void ProcessThreadImpl::ReportWaiting() {
  // TimeUntilNextProcess may change the table (a module removing another),
  // so the walk goes over a copy and asks only modules still waiting.
  std::vector<Entry> waiting;
  for (auto it = Waiting(); it != modules_.end(); ++it) {
    if (it->module == nullptr) break;
    waiting.push_back(*it);
  }
  for (const Entry& entry : waiting) {
    if (std::none_of(Waiting(), modules_.end(), [&](const Entry& e) { return e.module == entry.module; })) continue;
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "process=%p wait module=%p pos=%lld timeout=%ld",
               static_cast<void*>(this), static_cast<void*>(entry.module), static_cast<long long>(entry.time),
               static_cast<long>(entry.module->TimeUntilNextProcess()));
  }
}

void ProcessThreadImpl::WriteSummary(int64_t now) {
  Trace::Add(kTraceStateInfo, kTraceUtility, trace_id_, "process=%p now=%lld size=%d===============",
             static_cast<void*>(this), static_cast<long long>(now), static_cast<int>(modules_.size()));
  for (const Entry& entry : modules_) {
    Trace::Add(kTraceStateInfo, kTraceUtility, trace_id_, "process=%p elapse=%lld module=%p processedTimes=%u",
               static_cast<void*>(this), static_cast<long long>(now - last_summary_ms_),
               static_cast<void*>(entry.module), entry.module->ProcessedTimes());
    entry.module->SetProcessedTimes(0);
  }
  last_summary_ms_ = now;
}

}  // namespace webrtc
