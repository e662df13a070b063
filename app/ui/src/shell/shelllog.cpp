// The shell's log lines (see shelllog.h).

#include "shell/shelllog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "orb/modelhelpers.h"

namespace orbui {

namespace shelllog_impl {
// Writes the shell's log lines and the optional timing of its start. The observer is guarded by
// g_observerLock, while the trace switch and origin have no lock: startTraceBegin() must set them
// before other threads call startTrace().
std::mutex g_observerLock;
std::function<void(const std::string&)> g_observer;
bool g_trace = false;
std::chrono::steady_clock::time_point g_traceOrigin;
}  // namespace shelllog_impl

void startTraceBegin() {
  const char* on = std::getenv("ORB_START_TRACE");
  shelllog_impl::g_trace = on != nullptr && *on != '\0';
  // The origin is set before the "main" step is written, so that step shows about 0 ms and later
  // ones their distance from it.
  shelllog_impl::g_traceOrigin = std::chrono::steady_clock::now();
  startTrace("main");
}

void startTrace(const char* step) {
  if (!shelllog_impl::g_trace) return;
  const auto now = std::chrono::steady_clock::now();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  std::fprintf(stderr, "orb start: %8.3f %s (%lld)\n",
               std::chrono::duration<double, std::milli>(now - shelllog_impl::g_traceOrigin).count(), step,
               static_cast<long long>(ns));
}

void shellLog(std::string_view text) {
  orb::ConsoleLog(text);
  // The observer is copied under the lock and called outside it, so it may itself call shellLog()
  // or setShellLogObserver() without deadlock.
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard<std::mutex> g(shelllog_impl::g_observerLock);
    observer = shelllog_impl::g_observer;
  }
  if (observer) observer(std::string(text));
}

void setShellLogObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> g(shelllog_impl::g_observerLock);
  shelllog_impl::g_observer = std::move(observer);
}

}  // namespace orbui
