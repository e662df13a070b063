/*
 * Formats each line once, cut at 1023 characters, then gives it to the hook if one is set, else to
 * the platform print.
 */
#include "zrt_log.h"

#include <zur/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zrt_internal {
namespace {
std::atomic<PrintHook> g_hook{nullptr};
}

void SetPrintHookForTest(PrintHook hook) { g_hook.store(hook); }

void ConsolePrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (PrintHook hook = g_hook.load()) {
    hook(text);
    return;
  }
  // Passed through "%s", since the finished text may itself hold percent signs.
  ZurPrintf(1, 0, "%s", text);
}

}  // namespace zrt_internal
