// Sleeping, ticks and calendar time, all on the platform clock.

#include <errno.h>
#include <time.h>

#include <atomic>
#include <cstdio>

#include "os_log.h"
#include "zur/clock.h"
#include "zur/os.h"

namespace {
// While this is null, ZurTickGetLocked reads the tick without taking a semaphore.
std::atomic<ZurSemHandle> g_tick_sem{nullptr};

// Linux has no timebase to scale: the monotonic clock counts nanoseconds.
constexpr uint32_t kTimebaseNumer = 1;
constexpr uint32_t kTimebaseDenom = 1;

// A clock that can't be read gives 0. A reading of 2 s and 5 ns gives 2000000005.
unsigned long long ClockNs(clockid_t id) {
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return 0;
  return static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull + static_cast<unsigned long long>(ts.tv_nsec);
}
}  // namespace

void ZurDelay(uint32_t ms) {
  if (ms == 0) return;
  // The wait is until a point in time: at 5000 ms, a delay of 20 ends at 5020.
  ZurClockSleepUntil(ZurClockNowMs() + ms);
}

uint64_t ZurTickGet() { return ZurClockNowTicks(); }

uint32_t ZurTickGetLocked() {
  // The handle is loaded once, so the take and the give act on the same semaphore even if
  // ZurOsSetTickSem stores another in between.
  ZurSemHandle sem = g_tick_sem.load(std::memory_order_acquire);
  if (!sem) return static_cast<uint32_t>(ZurClockNowTicks());
  ZurSemTake(sem);
  const auto tick = static_cast<uint32_t>(ZurClockNowTicks());
  ZurSemGive(sem);
  return tick;
}

void ZurOsSetTickSem(ZurSemHandle sem) { g_tick_sem.store(sem, std::memory_order_release); }

uint32_t ZurClkRateGet() { return kZurClkRate; }

// Keeps the low 32 bits, so the value wraps to 0 after 4294967296 ms, about 49.7 days.
uint32_t ZurMonoMsGet() { return static_cast<uint32_t>(ZurClockNowMs()); }

int ZurGetLocalTime(TZurLocalTime* out) {
  if (!out) return 0;
  const time_t now = static_cast<time_t>(ZurClockWallNowSec());
  // Every console and log line asks for the time: the conversion of the
  // same second in the same zone (a tzset() after a change of TZ gives other
  // names) is kept per thread and not made again.
  thread_local time_t t_second = -1;
  thread_local const char* t_zone[2] = {nullptr, nullptr};
  thread_local long t_offset = 0;
  thread_local bool t_valid = false;
  thread_local TZurLocalTime t_local{};
  // The flag marks the first call, since -1 is itself a possible time_t and can't stand for
  // "nothing kept".
  if (!t_valid || t_second != now || t_zone[0] != tzname[0] || t_zone[1] != tzname[1] || t_offset != timezone) {
    tm local{};
    // On failure neither the kept conversion nor *out has been changed.
    if (!localtime_r(&now, &local)) return 0;
    t_local.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    t_local.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    t_local.wDay = static_cast<uint16_t>(local.tm_mday);
    t_local.wHour = static_cast<uint16_t>(local.tm_hour);
    t_local.wMinute = static_cast<uint16_t>(local.tm_min);
    t_local.wSecond = static_cast<uint16_t>(local.tm_sec);
    t_second = now;
    // Stored after the conversion, because localtime_r may itself set the zone names and offset.
    t_zone[0] = tzname[0];
    t_zone[1] = tzname[1];
    t_offset = timezone;
    t_valid = true;
  }
  *out = t_local;
  return 1;
}

int ZurSetTimeInfo(const TZurLocalTime* in) {
  if (!in) return 0;
  tm local{};
  // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  local.tm_year = in->wYear - 1900;
  local.tm_mon = in->wMonth - 1;
  local.tm_mday = in->wDay;
  local.tm_hour = in->wHour;
  local.tm_min = in->wMinute;
  local.tm_sec = in->wSecond;
  local.tm_isdst = 0;  // standard time
  const time_t t = mktime(&local);
  timespec ts{};
  ts.tv_sec = t;
  // mktime reports failure as -1, so the second before the epoch is refused too. Setting the clock
  // needs privilege on Linux.
  if (t == static_cast<time_t>(-1) || clock_settime(CLOCK_REALTIME, &ts) != 0) {
    std::printf("ZurSetTimeInfo failed , errno : %d\n", errno);
    std::fflush(stdout);
    return 0;
  }
  return 1;
}

void ZurTimebaseDump() {
  const unsigned long long raw = ClockNs(CLOCK_MONOTONIC);
  // One tick here is 10 ms: 1234567890 ns gives 123.
  const unsigned long long tick = raw / 10000000ull;
  const unsigned long long uptime = ClockNs(CLOCK_MONOTONIC_RAW);
  // The address of a weak function is null when nothing defines it; the copy on stdout is printed
  // either way.
  if (&ZurPrintf != nullptr) {
    ZurPrintf(1, 0, "\ttimebase(numer:%u, denom:%u\n", kTimebaseNumer, kTimebaseDenom);
    ZurPrintf(1, 0, "\tmach_absolute_time:%llu => %llu\n", raw, tick);
    ZurPrintf(1, 0, "\tCLOCL_UPTIME_RAW:%llu\n", uptime);
  }
  std::printf("\ttimebase(numer:%u, denom:%u\n", kTimebaseNumer, kTimebaseDenom);
  std::printf("\tmach_absolute_time:%llu => %llu\n", raw, tick);
  std::printf("\tCLOCL_UPTIME_RAW:%llu\n", uptime);
  std::fflush(stdout);
}
