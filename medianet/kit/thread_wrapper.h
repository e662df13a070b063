#pragma once
// A thread that calls its run function again and again until the function
// returns false or the thread is told to stop.

#include <cstdint>

namespace webrtc {

// The run function: true to be called again, false to end the thread.
typedef bool (*ThreadRunFunction)(void* obj);

// Priorities are recorded but not applied: every kit thread runs at the
// normal priority of the process.
enum ThreadPriority {
  kLowPriority = 1,
  kNormalPriority = 2,
  kHighPriority = 3,
  kHighestPriority = 4,
  kRealtimePriority = 5,
};

class ThreadWrapper {
 public:
  // Longest thread name kept (the system's limit is 15 characters).
  static constexpr int kThreadMaxNameLength = 15;

  // A new, not yet started thread owned by the caller; null without a run
  // function. The name (may be null) is cut to kThreadMaxNameLength.
  static ThreadWrapper* CreateThread(ThreadRunFunction func, void* obj, ThreadPriority prio = kNormalPriority,
                                     const char* thread_name = nullptr);

  virtual ~ThreadWrapper() = default;

  // Tells the thread to end after the current call of its run function;
  // does not wait.
  virtual void SetNotAlive() = 0;
  // Starts the thread and gives it a process-unique number in id; false
  // when it was started before or the system refused.
  virtual bool Start(unsigned int& id) = 0;
  // Tells the thread to end and waits until it has. True once the thread
  // has ended (or never ran); false when called from the thread itself.
  virtual bool Stop() = 0;
};

}  // namespace webrtc
