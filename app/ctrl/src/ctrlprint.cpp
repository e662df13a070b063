// The adapters' console lines and log warnings (see ctrlprint.h).

#include "ctrlprint.h"

#include <atomic>
#include <algorithm>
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
  // The last line made on this thread: each adapter that takes an event
  // prints the same "HandleMsg:<n>" line.
  struct Line {
    const char* head = nullptr;
    const char* tail = nullptr;
    int n = 0;
    char text[160];
  };
  thread_local Line last;
  if (last.head != head || last.tail != tail || last.n != n) {
    char* text = last.text;
    size_t len = 0;
    auto append = [&](const char* s) {
      const size_t k = std::min(std::strlen(s), sizeof last.text - 1 - len);
      std::memcpy(text + len, s, k);
      len += k;
    };
    append(head);
    char digits[12];
    size_t nd = 0;
    // Magnitude as unsigned: INT_MIN has no positive int.
    uint32_t mag = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
      digits[nd++] = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    if (n < 0 && len + 1 < sizeof last.text) text[len++] = '-';
    while (nd > 0 && len + 1 < sizeof last.text) text[len++] = digits[--nd];
    append(tail);
    text[len] = '\0';
    last.head = head;
    last.tail = tail;
    last.n = n;
  }
  if (hook != nullptr) {
    hook(last.text);
    return;
  }
  ZurPrintf(1, 0, "%s", last.text);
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
