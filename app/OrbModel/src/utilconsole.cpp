// The utility classes' console lines (see utilconsole.h).

#include "orb/utilconsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "zur/log.h"

namespace orb {

namespace {
std::atomic<void (*)(const char*)> g_console_hook{nullptr};
}  // namespace

void SetUtilConsoleHookForTest(void (*hook)(const char* line)) { g_console_hook.store(hook); }

void UtilConsolePrint(const char* format, ...) {
  auto* hook = g_console_hook.load();
  // Without a reader the shell's screen takes nothing: skip the formatting.
  if (hook == nullptr && !ZurLogScreenHasReader()) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (hook != nullptr) {
    hook(text);
  } else {
    ZurPrintf(1, 0, "%s\n", text);
  }
}

}  // namespace orb
