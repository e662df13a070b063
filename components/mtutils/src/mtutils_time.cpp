#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "mtutils/mtutils.h"
#include "util_log.h"

namespace {

std::atomic<uint32_t> g_previous_index{0};

bool ReadUptime(double* up, double* idle) {
  FILE* file = std::fopen("/proc/uptime", "r");
  if (file == nullptr) return false;
  const bool ok = std::fscanf(file, "%lf %lf", up, idle) == 2;
  std::fclose(file);
  return ok;
}

}  // namespace

void mtGetSysTime(TMtSysTime* time) {
  if (time == nullptr) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  time->nYear = local.tm_year + 1900;
  time->nMonth = local.tm_mon + 1;
  time->nDay = local.tm_mday;
  time->nHour = local.tm_hour;
  time->nMinute = local.tm_min;
  time->nSecond = local.tm_sec;
  time->nMilliSecond = static_cast<int32_t>(now.tv_usec / 1000);
}

uint64_t mtGetTick() { return mtutils_internal::PlatformTick(); }

uint32_t mtGetRandomIndex(uint32_t n) {
  if (n < 2) {
    g_previous_index.store(0);
    return 0;
  }
  mtutils_internal::PlatformDelayMs(1);
  std::srand(static_cast<unsigned>(mtutils_internal::PlatformTick()));
  const uint32_t previous = g_previous_index.load();
  uint32_t value;
  do {
    value = static_cast<uint32_t>(std::rand()) % n;
  } while (value == previous);
  g_previous_index.store(value);
  return value;
}

uint32_t mtGetSysUpTime() {
  double up = 0, idle = 0;
  return ReadUptime(&up, &idle) ? static_cast<uint32_t>(up) : 0;
}

uint32_t mtGetSysIdleTime() {
  double up = 0, idle = 0;
  return ReadUptime(&up, &idle) ? static_cast<uint32_t>(idle) : 0;
}
