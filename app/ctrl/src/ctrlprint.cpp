// The adapters' console lines and log warnings (see ctrlprint.h).

#include "ctrlprint.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "mtlog/mtlog.h"
#include "zur/log.h"

namespace mtc::ctrl {

namespace {
std::atomic<void (*)(const char*)> g_hook{nullptr};

constexpr char kLogModule[] = "mtc";

// One formatted line to the test hook when one is set, else to `sink`.
void Emit(void (*sink)(const char* text), const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (auto* hook = g_hook.load()) {
    hook(text);
    return;
  }
  sink(text);
}
}  // namespace

void SetPrintHookForTest(void (*hook)(const char* line)) { g_hook.store(hook); }

void CtrlPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit([](const char* text) { ZurPrintf(1, 0, "%s", text); }, format, args);
  va_end(args);
}

void CtrlPrintEvent(const char* head, int n, const char* tail) {
  auto* hook = g_hook.load(std::memory_order_acquire);
  // The screen of ZurPrintf is the telnet shell: without a reader its lines
  // reach nobody, so there is nothing to format.
  if (hook == nullptr && !ZurLogScreenHasReader()) return;
  char text[160];
  size_t len = 0;
  auto append = [&](const char* s, size_t size) {
    const size_t k = std::min(size, sizeof text - 1 - len);
    std::memcpy(text + len, s, k);
    len += k;
  };
  append(head, std::strlen(head));
  char digits[12];  // an int takes at most 11
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  append(digits, static_cast<size_t>(end - digits));
  append(tail, std::strlen(tail));
  text[len] = '\0';
  if (hook != nullptr) {
    hook(text);
    return;
  }
  ZurPrintf(1, 0, "%s", text);
}

void CtrlWarn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit([](const char* text) { mtLogWarn(kLogModule, "%s", text); }, format, args);
  va_end(args);
}

void CtrlInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit([](const char* text) { mtLogInfoStr(kLogModule, text); }, format, args);
  va_end(args);
}

}  // namespace mtc::ctrl
