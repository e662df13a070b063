// The utility classes' console lines (see utilconsole.h).

#include "orb/utilconsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "orb/modelhelpers.h"

namespace orb {

namespace utilconsole_impl {
std::atomic<void (*)(const char*)> g_console_hook{nullptr};
}  // namespace utilconsole_impl

void SetUtilConsoleHookForTest(void (*hook)(const char* line)) { utilconsole_impl::g_console_hook.store(hook); }

void UtilConsolePrint(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (auto* hook = utilconsole_impl::g_console_hook.load()) {
    hook(text);
    return;
  }
  // The models' console log: standard error and the stack log.
  ConsoleLog(text);
}

}  // namespace orb
