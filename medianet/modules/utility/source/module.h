#pragma once
// Everything that runs on a process thread: the thread asks a module when it
// wants its next pass (TimeUntilNextProcess, 0 or less: at once) and calls
// Process on its own thread when that time has come.

#include <cstdint>

namespace webrtc {

class Module {
 public:
  virtual int32_t ChangeId(int32_t /*id*/) { return 0; }
  virtual int32_t TimeUntilNextProcess() = 0;
  virtual int32_t Process() = 0;
  virtual ~Module() = default;

  // Passes run since the thread last reported them (kept while the thread's
  // debug bookkeeping is on).
  uint32_t ProcessedTimes() const { return processed_times_; }
  void SetProcessedTimes(uint32_t times) { processed_times_ = times; }
  void IncreaseProcessedTimes() { ++processed_times_; }

 private:
  uint32_t processed_times_ = 0;
};

}  // namespace webrtc
