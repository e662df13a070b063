#include "filetransfer/ft_print.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "zur/clock.h"
#include "zur/log.h"

namespace ft {

std::atomic<uint8_t> g_rcvPrintLevel{0};
std::atomic<uint8_t> g_sendPrintLevel{0};

void Print(const std::atomic<uint8_t>& sideLevel, uint8_t level, const char* fmt, ...) {
  if (level == 0 || sideLevel.load(std::memory_order_relaxed) < level) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  const time_t now = static_cast<time_t>(ZurClockWallNowSec());
  struct tm t {};
  localtime_r(&now, &t);
  ZurPrintf(1, 0, "%2.2u:%2.2u:%2.2u %s", static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
            static_cast<unsigned>(t.tm_sec), text);
}

}  // namespace ft
