// The adapter log: console outputs chosen by LogLevel and LogFilter, and the
// saved log (the configured callback or the platform log file) for the lines
// within the save threshold.

#include "rtc_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "adapter_state.h"
#include "zur/log.h"
#include "zur/os.h"

namespace {

constexpr size_t kRtcLogTextMax = 8191;  // characters of one formatted line
constexpr const char* kRtcLogModule = "PROTOCOL";

// -1 until the first line fixes it.
std::atomic<int32_t> g_nRtcLogSaveLevel{-1};

const char* RtcLogLabel(int32_t level) {
  switch (level) {
    case LOG_EXP:
      return "[ERROR]";
    case LOG_INFO:
      return "[INFO] ";
    case LOG_DEBUG:
      return "[DEBUG]";
    case LOG_DETAIL:
      return "[DTAIL]";
    default:
      return "";
  }
}

int32_t RtcLogSaveLevel() {
  int32_t level = g_nRtcLogSaveLevel.load(std::memory_order_acquire);
  if (level >= 0) return level;
  const int32_t fixed = std::atomic_ref<int32_t>(g_tRtcAdapter.m_bRegistrarMode).load() != 0 ? LOG_DEBUG : LOG_INFO;
  g_nRtcLogSaveLevel.compare_exchange_strong(level, fixed);
  return g_nRtcLogSaveLevel.load(std::memory_order_acquire);
}

int32_t RtcLogConsoleLevel() { return std::atomic_ref<int32_t>(g_tRtcAdapter.LogLevel).load(); }
int32_t RtcLogFilter() { return std::atomic_ref<int32_t>(g_tRtcAdapter.LogFilter).load(); }

// The platform log's "PROTOCOL" module, routed to the platform log file. The
// file keeps the warning level, so the saved lines go at that level.
void RtcLogToPlatform(const char* text, uint32_t length) {
  if (!ZurLogIsRunning()) return;
  int rc = ZurLogUniText(ZUR_LOG_HANDLE_PROTOCOL, kRtcLogModule, nullptr, ZUR_LOG_WARN, 0, 0, text, length);
  if (rc == ZUR_LOG_ERR_NO_MODULE) {
    ZurLogSetModule(ZUR_LOG_HANDLE_PROTOCOL, kRtcLogModule, ZUR_LOG_WARN, ZUR_LOG_DST_FILE);
    ZurLogUniText(ZUR_LOG_HANDLE_PROTOCOL, kRtcLogModule, nullptr, ZUR_LOG_WARN, 0, 0, text, length);
  }
}

}  // namespace

bool RtcLogEnabled(int32_t nLevel) { return nLevel <= RtcLogSaveLevel() || nLevel <= RtcLogConsoleLevel(); }

void RtcLogV(int32_t nLevel, const char* format, va_list args) {
  if (format == nullptr) return;
  const int32_t save_level = RtcLogSaveLevel();
  const int32_t console_level = RtcLogConsoleLevel();
  if (nLevel > save_level && nLevel > console_level) return;

  // The time prefix of the consoles and the log file; a log callback gets
  // the text without it, so it is made only when one of those is written.
  char prefix[32] = {};
  auto make_prefix = [&prefix] {
    TZurLocalTime now{};
    ZurGetLocalTime(&now);
    std::snprintf(prefix, sizeof prefix, "%2.2u-%2.2u %2.2u:%2.2u:%2.2u ", unsigned{now.wMonth}, unsigned{now.wDay},
                  unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond});
  };

  // "TID:%u [RTC] %s %s": task id, level label, then the caller's text.
  char text[kRtcLogTextMax + 1];
  // The task id costs a system call; a thread's id never changes.
  static thread_local const uint32_t tid = ZurTaskSelfId();
  int head = std::snprintf(text, sizeof text, "TID:%u [RTC] %s ", tid, RtcLogLabel(nLevel));
  if (head < 0) return;
  std::vsnprintf(text + head, sizeof text - static_cast<size_t>(head), format, args);
  const size_t length = std::strlen(text);

  if (nLevel <= console_level) {
    make_prefix();
    const int32_t filter = RtcLogFilter();
    if (filter & 2) {
      std::printf("[%s] %s", prefix, text);
      std::fflush(stdout);
    }
    if (filter & 1) ZurPrintf(1, 0, "[%s] %s", prefix, text);
  }
  if (nLevel <= save_level) {
    PFRtcAdapterLogCallBack callback = std::atomic_ref<PFRtcAdapterLogCallBack>(g_tRtcAdapter.tCfg.LogCallBack).load();
    if (callback != nullptr) {
      callback(text, static_cast<uint32_t>(length + 1));
    } else {
      if (prefix[0] == '\0') make_prefix();
      char saved[kRtcLogTextMax + sizeof prefix + 2];
      const int n = std::snprintf(saved, sizeof saved, "%s %s", prefix, text);
      if (n > 0) RtcLogToPlatform(saved, static_cast<uint32_t>(std::strlen(saved)));
    }
  }
}

void RtcLog(int32_t nLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  RtcLogV(nLevel, format, args);
  va_end(args);
}

void RtcWssLogSink(int /*level*/, const char* line) {
  if (line != nullptr) RtcLog(LOG_INFO, "%s", line);
}

void RtcConsoleAndFile(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ZurPrintfV(1, 1, format, args);
  va_end(args);
}
