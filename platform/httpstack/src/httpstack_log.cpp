// The stack's log: every line starts with the module name "MDL_HTTPSTACK" and
// goes to the log callback, or to the platform log file without one.

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "httpstack_internal.h"
#include "zur/log.h"

namespace {

std::atomic<HttpStackLogFn> g_httpstack_log_fn{nullptr};

constexpr size_t kHttpStackLogLine = 2048;

}  // namespace

void HttpStack_SetLogCallback(HttpStackLogFn fn) { g_httpstack_log_fn.store(fn); }

namespace httpstack {

void Log(uint32_t level, const char* format, ...) {
  char line[kHttpStackLogLine];
  const int prefix = std::snprintf(line, sizeof line, "MDL_HTTPSTACK: ");
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + prefix, sizeof line - static_cast<size_t>(prefix), format, args);
  va_end(args);
  if (HttpStackLogFn fn = g_httpstack_log_fn.load()) {
    fn(level, line);
    return;
  }
  ZurPrintf(0, 1, "%s\n", line);
}

}  // namespace httpstack
