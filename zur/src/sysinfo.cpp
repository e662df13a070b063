// System figures: CPU idle percent, memory and disk, the machine's network
// addresses and resource limits.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sysinfo_internal.h"
#include "zur/log.h"
#include "zur/os.h"

namespace {

// CPU sampling state, under its own lock (usable before platform start-up).
struct CpuState {
  std::mutex lock;
  bool sampled = false;
  uint64_t lastTick = 0;
  uint64_t lastTotal = 0;
  uint64_t lastIdle = 0;
  uint8_t reserved = 100;
  uint8_t minIdle = 100;
  uint8_t maxIdle = 0;
  uint32_t calls = 0, successes = 0, failures = 0, fromReserve = 0;
};

CpuState g_cpu;

constexpr uint64_t kCpuMinTicks = 300;  // 3 seconds between samples

}  // namespace

namespace zursys {

int CpuInfoFrom(const char* statPath, uint8_t* idleOut) {
  if (idleOut == nullptr) return 0;
  CpuState& c = g_cpu;
  std::lock_guard<std::mutex> lock(c.lock);
  ++c.calls;
  uint64_t now = ZurTickGet();
  if (c.sampled && now - c.lastTick < kCpuMinTicks) {
    *idleOut = c.reserved;
    ++c.fromReserve;
    ZurLevelPrintf(255, "ZurGetCpuInfo in short time interval , reserved IdleCpu percent : %d!\n",
                   c.reserved);
    return 1;
  }
  FILE* f = fopen(statPath, "r");
  if (f == nullptr) {
    ++c.failures;
    ZurLevelPrintf(1, "Zur : ZurGetCpuInfo fopen /proc/stat failed! errno : %d\n", errno);
    return 0;
  }
  char line[512];
  unsigned long long user = 0, nice = 0, sys = 0, idle = 0;
  bool found = false;
  while (fgets(line, sizeof(line), f) != nullptr) {
    if (sscanf(line, "cpu %llu %llu %llu %llu", &user, &nice, &sys, &idle) == 4) {
      found = true;
      break;
    }
  }
  if (!found) {
    ++c.failures;
    ZurLevelPrintf(1, "Zur : ZurGetCpuInfo sscanf cpu stat failed!\n");
    fclose(f);
    return 0;
  }
  uint64_t total = user + nice + sys + idle;
  uint64_t prevTotal = c.sampled ? c.lastTotal : 0;
  uint8_t answer = c.reserved;
  if (!c.sampled) {
    c.sampled = true;
  } else if (total != c.lastTotal) {
    answer = static_cast<uint8_t>((idle - c.lastIdle) * 100 / (total - c.lastTotal));
    c.reserved = answer;
  }
  uint64_t prevIdle = c.lastIdle;
  c.lastTotal = total;
  c.lastIdle = idle;
  ++c.successes;
  if (answer < c.minIdle) c.minIdle = answer;
  if (answer > c.maxIdle) c.maxIdle = answer;
  ZurLevelPrintf(255,
                 "ZurGetCpuInfo : byIdleTimePrev(%llu) dwCurrentIdleTick(%llu) dwLastIdleTick(%d) "
                 "dwCurrentTotalTick(%llu) dwLastTotalTick(%llu)!\n",
                 static_cast<unsigned long long>(answer), idle, static_cast<int>(prevIdle),
                 static_cast<unsigned long long>(prevTotal), static_cast<unsigned long long>(total));
  fclose(f);
  c.lastTick = now;
  *idleOut = answer;
  return 1;
}

CpuStats CpuStatsGet() {
  CpuState& c = g_cpu;
  std::lock_guard<std::mutex> lock(c.lock);
  return {c.calls, c.successes, c.failures, c.fromReserve, c.reserved, c.minIdle, c.maxIdle};
}

void CpuReset() {
  CpuState& c = g_cpu;
  std::lock_guard<std::mutex> lock(c.lock);
  c.sampled = false;
  c.lastTick = c.lastTotal = c.lastIdle = 0;
  c.reserved = 100;
  c.minIdle = 100;
  c.maxIdle = 0;
  c.calls = c.successes = c.failures = c.fromReserve = 0;
}

int MemInfoFrom(const char* path, TZurMemInfo* info) {
  if (info == nullptr) return 0;
  FILE* f = fopen(path, "r");
  if (f == nullptr) return 0;
  char line[256];
  unsigned long long total = 0, freeKb = 0;
  bool haveTotal = false, haveFree = false;
  while (!haveTotal && fgets(line, sizeof(line), f) != nullptr) {
    haveTotal = sscanf(line, "MemTotal: %llu kB", &total) == 1;
  }
  if (!haveTotal) {
    fclose(f);
    return 0;
  }
  rewind(f);
  while (!haveFree && fgets(line, sizeof(line), f) != nullptr) {
    haveFree = sscanf(line, "MemFree: %llu kB", &freeKb) == 1;
  }
  fclose(f);
  if (!haveFree) {
    info->qwTotal = info->qwUsed = info->qwFree = 0;
    return 0;
  }
  info->qwTotal = total;
  info->qwFree = freeKb;
  info->qwUsed = total - freeKb;
  return 1;
}

uint32_t MemInfoExFrom(const char* path, TZurMemInfoEx* info) {
  if (info == nullptr) return 1;
  FILE* f = fopen(path, "r");
  if (f == nullptr) {
    int err = errno;
    ZUR_LOG("HINT", "ZurGetMemInfoEx", ZUR_LOG_ERROR, "ptMemInfoEx:%p, open file failed %d\n",
            static_cast<void*>(info), err);
    return static_cast<uint32_t>(err) * 65536u + 2u;
  }
  char line[256];
  unsigned long long total = 0, freeKb = 0, avail = 0, v = 0;
  bool haveTotal = false, haveFree = false, haveAvail = false;
  while (fgets(line, sizeof(line), f) != nullptr) {
    if (!haveTotal && sscanf(line, "MemTotal: %llu kB", &v) == 1) {
      total = v;
      haveTotal = true;
    } else if (!haveFree && sscanf(line, "MemFree: %llu kB", &v) == 1) {
      freeKb = v;
      haveFree = true;
    } else if (!haveAvail && sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
      avail = v;
      haveAvail = true;
    }
    if (haveTotal && haveFree && haveAvail) {
      fclose(f);
      info->qwTotal = total;
      info->qwFree = freeKb;
      info->qwAvailable = avail;
      return 0;
    }
  }
  fclose(f);
  info->qwTotal = info->qwFree = info->qwAvailable = ~0ull;
  ZurPrintf(1, 0, "ZurGetMemInfoEx(%p) total:%d, free:%d, avail:%d, failed\n",
            static_cast<void*>(info), haveTotal ? 1 : 0, haveFree ? 1 : 0, haveAvail ? 1 : 0);
  return 0x10003u + (haveFree ? 0u : 0x20000u) + (haveAvail ? 0u : 0x40000u);
}

}  // namespace zursys

int ZurGetCpuInfo(uint8_t* idle) { return zursys::CpuInfoFrom("/proc/stat", idle); }
int ZurGetMemInfo(TZurMemInfo* info) { return zursys::MemInfoFrom("/proc/meminfo", info); }
uint32_t ZurGetMemInfoEx(TZurMemInfoEx* info) {
  return zursys::MemInfoExFrom("/proc/meminfo", info);
}

int ZurGetDiskInfo(const char* path, TZurDiskInfo* info) {
  if (path == nullptr || info == nullptr) return 0;
  size_t len = strnlen(path, 256);
  if (len == 0 || len > 255) return 0;
  struct statvfs st{};
  if (statvfs(path, &st) != 0) return 0;
  uint64_t bs = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  info->qwTotal = ((bs * st.f_blocks) >> 20) & 0xFFFFFFFFull;
  info->qwAvailable = ((bs * st.f_bavail) >> 20) & 0xFFFFFFFFull;
  info->qwUsed = ((bs * (st.f_blocks - st.f_bfree)) >> 20) & 0xFFFFFFFFull;
  return 1;
}

// ---------------------------------------------------------------- addresses

uint16_t _zur_in_NetAddrListGet(TZurNetAddrEntry* entries, uint16_t* count, int loopback,
                                int linkLocal) {
  if (entries == nullptr || count == nullptr || *count == 0) return 8;
  uint16_t cap = *count;
  memset(entries, 0, sizeof(TZurNetAddrEntry) * cap);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    ZUR_LOG("CON", "_zur_in_NetAddrListGet", ZUR_LOG_ERROR, "getifaddrs fail %d\n", errno);
    return 1;
  }
  uint16_t n = 0;
  for (ifaddrs* p = list; p != nullptr && n < cap; p = p->ifa_next) {
    if (p->ifa_addr == nullptr || (p->ifa_flags & IFF_UP) == 0) continue;
    if ((p->ifa_flags & IFF_LOOPBACK) != 0 && loopback != 1) continue;
    int family = p->ifa_addr->sa_family;
    if (family == AF_INET) {
      entries[n].dwFamily = AF_INET;
      memcpy(&entries[n].tAddr, p->ifa_addr, sizeof(sockaddr_in));
      ++n;
    } else if (family == AF_INET6) {
      const auto* a6 = reinterpret_cast<const sockaddr_in6*>(p->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr) && linkLocal == 0) continue;
      entries[n].dwFamily = AF_INET6;
      memcpy(&entries[n].tAddr, a6, sizeof(sockaddr_in6));
      ++n;
    } else if (family == AF_PACKET) {
      // Link-layer entries of the same list carry no address of ours.
      continue;
    } else {
      ZUR_LOG("CON", "_zur_in_NetAddrListGet", ZUR_LOG_ERROR, "unknown faimly :%d\n", family);
    }
  }
  freeifaddrs(list);
  *count = n;
  return 0;
}

uint16_t ZurNetAddrListGet(TZurNetAddrEntry* entries, uint16_t* count) {
  return _zur_in_NetAddrListGet(entries, count, 1, 0);
}

uint16_t ZurNetIpv4ListGet(uint32_t* ips, uint16_t cap) {
  if (ips == nullptr || cap == 0) return 0;
  auto* entries = static_cast<TZurNetAddrEntry*>(calloc(cap, sizeof(TZurNetAddrEntry)));
  if (entries == nullptr) return 0;
  uint16_t count = cap;
  uint16_t n = 0;
  if (_zur_in_NetAddrListGet(entries, &count, 1, 0) == 0) {
    for (uint16_t i = 0; i < count; ++i) {
      if (entries[i].dwFamily != AF_INET) continue;
      ips[n++] = reinterpret_cast<const sockaddr_in&>(entries[i].tAddr).sin_addr.s_addr;
    }
  }
  free(entries);
  return n;
}

int ZurNetIsLocalHost(TZurNetAddr addr) {
  constexpr uint16_t kMax = 40;
  auto* entries = static_cast<TZurNetAddrEntry*>(calloc(kMax, sizeof(TZurNetAddrEntry)));
  if (entries == nullptr) {
    ZUR_LOG("HINT", "ZurNetIsLocalHost", ZUR_LOG_ERROR, "%s", "get memory failed\n");
    return 0;
  }
  uint16_t count = kMax;
  uint16_t rc = _zur_in_NetAddrListGet(entries, &count, 1, 1);
  if (rc != 0) {
    ZUR_LOG("HINT", "ZurNetIsLocalHost", ZUR_LOG_ERROR, "call internal api fail %u\n", rc);
    free(entries);
    return 0;
  }
  int found = 0;
  for (uint16_t i = 0; i < count && found == 0; ++i) {
    const TZurNetAddr& e = entries[i].tAddr;
    if (e.ss_family != addr.ss_family) continue;
    if (addr.ss_family == AF_INET) {
      found = memcmp(&reinterpret_cast<const sockaddr_in&>(e).sin_addr,
                     &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, 4) == 0;
    } else if (addr.ss_family == AF_INET6) {
      found = memcmp(&reinterpret_cast<const sockaddr_in6&>(e).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, 16) == 0;
    }
  }
  free(entries);
  return found;
}

int ZurIsLocalHost(uint32_t ip) {
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = ip;
  return ZurNetIsLocalHost(a);
}

// ---------------------------------------------------------------- resource limits

namespace {

rlim_t FromU32(uint32_t v) { return v == 0xFFFFFFFFu ? RLIM_INFINITY : static_cast<rlim_t>(v); }
uint32_t ToU32(rlim_t v) {
  return v == RLIM_INFINITY || v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
// RLIM_INFINITY is the largest value, so max() also keeps "unlimited".
rlim_t Raise(rlim_t current, rlim_t wanted) { return wanted > current ? wanted : current; }

}  // namespace

int ZurSetRlimit(uint32_t res, uint32_t soft, uint32_t hard) {
  // A limit is only ever raised: values below the current ones keep them.
  rlimit cur{};
  int rc = getrlimit(static_cast<int>(res), &cur);
  if (rc == 0) {
    rlimit want{Raise(cur.rlim_cur, FromU32(soft)), Raise(cur.rlim_max, FromU32(hard))};
    rc = setrlimit(static_cast<int>(res), &want);
  }
  if (rc != 0) {
    ZUR_LOG("HINT", "ZurSetRlimit", ZUR_LOG_ERROR, "(res:%d, cur:%d, max:%d) failed :%d\n",
            static_cast<int>(res), static_cast<int>(soft), static_cast<int>(hard), errno);
    return 0;
  }
  ZUR_LOG("HINT", "ZurSetRlimit", ZUR_LOG_INFOR, "(res:%d, cur:%d, max:%d) success\n",
          static_cast<int>(res), static_cast<int>(soft), static_cast<int>(hard));
  return 1;
}

int ZurGetRlimit(uint32_t res, uint32_t* soft, uint32_t* hard) {
  rlimit cur{};
  if (getrlimit(static_cast<int>(res), &cur) != 0) {
    ZUR_LOG("HINT", "ZurGetRlimit", ZUR_LOG_ERROR, "(res:%d, cur:%p, max:%p) failed :%d\n",
            static_cast<int>(res), static_cast<void*>(soft), static_cast<void*>(hard), errno);
    return 0;
  }
  if (soft != nullptr) *soft = ToU32(cur.rlim_cur);
  if (hard != nullptr) *hard = ToU32(cur.rlim_max);
  ZUR_LOG("HINT", "ZurGetRlimit", ZUR_LOG_INFOR, "(res:%d, cur:%lld, max:%lld) success\n",
          static_cast<int>(res), static_cast<long long>(cur.rlim_cur),
          static_cast<long long>(cur.rlim_max));
  return 1;
}
