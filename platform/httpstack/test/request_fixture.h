#pragma once
// Test support of the second HTTP stack: the stack started once per test
// program, a recorder of completion callbacks (with the thread each ran on)
// and a capture of the stack's log lines.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "httpstack/httpstack.h"

namespace httpstacktest {

// One completion callback as it was called.
struct Completion {
  int code = -1;
  int status = -1;
  std::string body;
  uint32_t bodyLen = 0;
  std::string thread;  // name of the thread it ran on
};

// Collects the callbacks of the requests posted with it as user pointer.
class CallbackRecorder {
 public:
  static void OnDone(int code, int status, const char* body, uint32_t bodyLen, uint32_t reserved1,
                     uint32_t reserved2, void* user);
  void* user() { return this; }
  // Waits (real time, bounded) until at least n callbacks came; false when not.
  bool WaitFor(size_t n, int seconds = 60);
  std::vector<Completion> calls();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Completion> calls_;
};

// The stack, started (once per program); the CA file setting cleared.
THttpStack* StartedStack();

// Collects every log line of the stack while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text();
};

}  // namespace httpstacktest
