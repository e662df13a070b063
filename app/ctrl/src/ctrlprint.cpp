// The adapters' console lines and log warnings (see ctrlprint.h).

#include "ctrlprint.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "mtlog/mtlog.h"
#include "zur/log.h"

namespace mtc::ctrl {

namespace {
std::atomic<void (*)(const char*)> g_hook{nullptr};

constexpr char kLogModule[] = "mtc";
}  // namespace

void SetPrintHookForTest(void (*hook)(const char* line)) { g_hook.store(hook); }

void CtrlPrint(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (auto* hook = g_hook.load()) {
    hook(text);
    return;
  }
  ZurPrintf(1, 0, "%s", text);
}

void CtrlWarn(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (auto* hook = g_hook.load()) {
    hook(text);
    return;
  }
  mtLogWarn(kLogModule, "%s", text);
}

void CtrlInfo(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (auto* hook = g_hook.load()) {
    hook(text);
    return;
  }
  mtLogInfoStr(kLogModule, text);
}

}  // namespace mtc::ctrl
