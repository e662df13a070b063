// Small building blocks of the switch: UDP sockets and the receive group's
// socket pair, address text and comparison, the instance-number and switch-id
// tables, endpoint conversions, payload-type tables, the text builder of the
// dumps, the table hash and time helpers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <zur/clock.h>
#include <zur/os.h>

#include "ds_internal.h"

namespace {

constexpr int kDsHelpSockBuf = 134217728;
constexpr uint32_t kDsHelpAddrTextMin = 100;
constexpr uint32_t kDsHelpIdSlots = 4096;

const sockaddr_in* dsHelpIn4(const sockaddr_storage* a) { return reinterpret_cast<const sockaddr_in*>(a); }
const sockaddr_in6* dsHelpIn6(const sockaddr_storage* a) { return reinterpret_cast<const sockaddr_in6*>(a); }

// Numeric text of the address bytes (no port); empty on failure.
void dsHelpIpText(const sockaddr_storage* addr, char* buf, uint32_t size) {
  buf[0] = '\0';
  const void* bytes = nullptr;
  if (addr->ss_family == AF_INET) bytes = &dsHelpIn4(addr)->sin_addr;
  if (addr->ss_family == AF_INET6) bytes = &dsHelpIn6(addr)->sin6_addr;
  if (bytes == nullptr) return;
  if (ZurInetNtop(addr->ss_family, bytes, buf, size) == nullptr) buf[0] = '\0';
}

}  // namespace

// ---- sockets -------------------------------------------------------------------

int32_t createUDPSocket(const sockaddr_storage* addr) {
  if (addr == nullptr) {
    dsLog(DS_LOG_ERR, "CreateSocket ip type(%d) error\n", -1);
    return -1;
  }
  socklen_t len = 0;
  if (addr->ss_family == AF_INET) {
    len = sizeof(sockaddr_in);
  } else if (addr->ss_family == AF_INET6) {
    len = sizeof(sockaddr_in6);
  } else {
    dsLog(DS_LOG_ERR, "CreateSocket ip type(%d) error\n", addr->ss_family);
    return -1;
  }
  char text[128];
  const int s = socket(addr->ss_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) {
    const int err = errno;
    dsLog(DS_LOG_SYS, "Create listen socket addr(%s) failed errno(%d)\n", dsAddrToStr(addr, text, sizeof text), err);
    return -1;
  }
  if (addr->ss_family == AF_INET6) {
    const int on = 1;
    if (setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
      const int err = errno;
      dsLog(DS_LOG_SYS, "[createUDPSocket] addr(%s) set v6only failed(%d)\n", dsAddrToStr(addr, text, sizeof text),
            err);
      close(s);
      return -1;
    }
  }
  if (bind(s, reinterpret_cast<const sockaddr*>(addr), len) != 0) {
    const int err = errno;
    dsLog(DS_LOG_SYS, "Bind socket addr(%s) Error(%d)\n", dsAddrToStr(addr, text, sizeof text), err);
    close(s);
    return -1;
  }
  // The system may cap the sizes; that is not checked.
  const int bufSize = kDsHelpSockBuf;
  (void)setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
  (void)setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof bufSize);
  const int fl = fcntl(s, F_GETFL, 0);
  (void)fcntl(s, F_SETFL, (fl < 0 ? 0 : fl) | O_NONBLOCK);
  return s;
}

void dsGrpSockInit(TDSGrpSock* s) {
  if (s == nullptr) return;
  s->sock4 = -1;
  s->sock6 = -1;
  s->pkts = 0;
  s->sockType = 0;
}

int dsGrpSockOpen(TDSGrpSock* s, const sockaddr_storage* addr) {
  if (s == nullptr || addr == nullptr) return 0;
  if (s->sock4 != -1 || s->sock6 != -1) {
    dsLog(DS_LOG_DBG, "Grp already exist!");
    return 0;
  }
  s->sockType = 0;
  if (dsIsAnyAddr(addr)) {
    sockaddr_storage a4{};
    auto* in4 = reinterpret_cast<sockaddr_in*>(&a4);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_ANY);
    in4->sin_port = dsAddrPort(addr);
    const int32_t s4 = createUDPSocket(&a4);
    if (s4 < 0) return 0;
    uint16_t port = in4->sin_port;
    if (port == 0) {
      // Port 0: both sockets take the port the system gave the IPv4 one.
      sockaddr_in bound{};
      socklen_t blen = sizeof bound;
      if (getsockname(s4, reinterpret_cast<sockaddr*>(&bound), &blen) == 0) port = bound.sin_port;
    }
    sockaddr_storage a6{};
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a6);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_any;
    in6->sin6_port = port;
    const int32_t s6 = createUDPSocket(&a6);
    if (s6 < 0) {
      SockClose(s4);
      s->sock4 = -1;
      return 0;
    }
    s->sock4 = s4;
    s->sock6 = s6;
    s->sockType = 3;
  } else if (addr->ss_family == AF_INET6) {
    const int32_t s6 = createUDPSocket(addr);
    if (s6 < 0) return 0;
    s->sock6 = s6;
    s->sockType = 2;
  } else if (addr->ss_family == AF_INET) {
    const int32_t s4 = createUDPSocket(addr);
    if (s4 < 0) return 0;
    s->sock4 = s4;
    s->sockType = 1;
  }
  std::memcpy(&s->addr, addr, sizeof s->addr);
  return 1;
}

void dsGrpSockClose(TDSGrpSock* s) {
  if (s == nullptr) return;
  if (s->sock4 >= 0) SockClose(s->sock4);
  if (s->sock6 >= 0) SockClose(s->sock6);
  dsGrpSockInit(s);
}

int32_t dsGrpSockGet(const TDSGrpSock* s, const sockaddr_storage* addr) {
  if (s == nullptr || addr == nullptr) return -1;
  if (addr->ss_family == AF_INET6) return s->sock6;
  if (addr->ss_family == AF_INET) return s->sock4;
  return -1;
}

bool dsIsAnyAddr(const sockaddr_storage* addr) {
  if (addr == nullptr) return false;
  if (addr->ss_family == AF_INET) return dsHelpIn4(addr)->sin_addr.s_addr == htonl(INADDR_ANY);
  if (addr->ss_family == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&dsHelpIn6(addr)->sin6_addr);
  return false;
}

void dsPrintGrpSock(const TDSGrpSock* s) {
  if (s == nullptr) return;
  char ip[INET6_ADDRSTRLEN + 1];
  dsHelpIpText(&s->addr, ip, sizeof ip);
  // The IPv4 socket when there is one, else the IPv6 one.
  const int32_t sock = s->sock4 >= 0 ? s->sock4 : s->sock6;
  dsScreenPrint("Socket (%d) %s:%d\n", sock, ip, ntohs(dsAddrPort(&s->addr)));
}

// ---- addresses -----------------------------------------------------------------

char* dsAddrToStr(const sockaddr_storage* addr, char* buf, uint32_t size) {
  if (buf == nullptr || size < kDsHelpAddrTextMin) return nullptr;
  buf[0] = '\0';
  if (addr == nullptr) return buf;
  if (addr->ss_family != AF_INET && addr->ss_family != AF_INET6) return buf;
  return dsAddrToStrAs(addr, addr->ss_family, buf, size);
}

char* dsAddrToStrAs(const sockaddr_storage* addr, int family, char* buf, uint32_t size) {
  if (buf == nullptr || addr == nullptr || size < kDsHelpAddrTextMin) return nullptr;
  if (family != AF_INET && family != AF_INET6) return nullptr;
  char ip[INET6_ADDRSTRLEN + 1] = "";
  uint16_t port = 0;
  if (family == AF_INET) {
    if (ZurInetNtop(AF_INET, &dsHelpIn4(addr)->sin_addr, ip, sizeof ip) == nullptr) ip[0] = '\0';
    port = dsHelpIn4(addr)->sin_port;
  } else {
    if (ZurInetNtop(AF_INET6, &dsHelpIn6(addr)->sin6_addr, ip, sizeof ip) == nullptr) ip[0] = '\0';
    port = dsHelpIn6(addr)->sin6_port;
  }
  std::snprintf(buf, size, "%s:%u", ip, static_cast<unsigned>(ntohs(port)));
  return buf;
}

uint16_t dsAddrPort(const sockaddr_storage* addr) {
  if (addr == nullptr) return 0;
  if (addr->ss_family == AF_INET) return dsHelpIn4(addr)->sin_port;
  if (addr->ss_family == AF_INET6) return dsHelpIn6(addr)->sin6_port;
  return 0;
}

int dsAddrFamilyIndex(const sockaddr_storage* addr) {
  if (addr == nullptr) return 2;
  if (addr->ss_family == AF_INET) return 0;
  if (addr->ss_family == AF_INET6) return 1;
  return 2;
}

bool dsAddrEqualNoPort(const sockaddr_storage* a, const sockaddr_storage* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->ss_family != b->ss_family) return false;
  if (a->ss_family == AF_INET) return dsHelpIn4(a)->sin_addr.s_addr == dsHelpIn4(b)->sin_addr.s_addr;
  if (a->ss_family == AF_INET6) return std::memcmp(&dsHelpIn6(a)->sin6_addr, &dsHelpIn6(b)->sin6_addr, 16) == 0;
  return std::memcmp(a, b, sizeof *a) == 0;
}

bool dsAddrEqual(const sockaddr_storage* a, const sockaddr_storage* b) {
  if (!dsAddrEqualNoPort(a, b)) return false;
  if (a->ss_family == AF_INET || a->ss_family == AF_INET6) return dsAddrPort(a) == dsAddrPort(b);
  return true;
}

bool dsAddrHasPort(const sockaddr_storage* addr) {
  if (addr == nullptr) return false;
  if (addr->ss_family != AF_INET && addr->ss_family != AF_INET6) return false;
  return dsAddrPort(addr) != 0;
}

bool dsAddrIsSpecific(const sockaddr_storage* addr) { return dsAddrHasPort(addr) && !dsIsAnyAddr(addr); }

bool dsGrpAddrMatch(const sockaddr_storage* grpAddr, const sockaddr_storage* addr) {
  if (grpAddr == nullptr || addr == nullptr) return false;
  if (dsIsAnyAddr(grpAddr)) {
    if (addr->ss_family != AF_INET && addr->ss_family != AF_INET6) return false;
    return dsAddrPort(grpAddr) == dsAddrPort(addr);
  }
  return dsAddrEqual(grpAddr, addr);
}

// ---- ids -----------------------------------------------------------------------

namespace {

std::mutex g_dsHelpInstNoMu;
int32_t g_dsHelpInstNos[DS_MAX_INSTANCES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Switch-id rows: 0 free, else the id (an id is never 0: its low half
// counts from 1). Rows start free: the tables (1 MiB each) are zero-filled
// static storage with no constructor, so they cost the program's start
// nothing and take memory only where a row is used.
constexpr int32_t kDsHelpIdFree = 0;
struct DsHelpIdTable {
  int32_t slot[DS_MAX_INSTANCES][kDsHelpIdSlots];
};
static_assert(std::is_trivially_default_constructible_v<DsHelpIdTable>);
DsHelpIdTable g_dsHelpRtpIds;
DsHelpIdTable g_dsHelpSipIds;

void dsHelpResetIds(DsHelpIdTable& t, int32_t instIdx) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES)) return;
  for (auto& v : t.slot[instIdx]) v = kDsHelpIdFree;
}

int32_t dsHelpAllocId(DsHelpIdTable& t, int32_t instIdx) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES)) return -1;
  for (uint32_t s = 0; s < kDsHelpIdSlots; ++s) {
    if (t.slot[instIdx][s] == kDsHelpIdFree) {
      const int32_t id = static_cast<int32_t>((static_cast<uint32_t>(instIdx) << 16) + s + 1);
      t.slot[instIdx][s] = id;
      return id;
    }
  }
  return -1;
}

void dsHelpFreeId(DsHelpIdTable& t, int32_t id) {
  if (id == -1) return;
  const uint32_t u = static_cast<uint32_t>(id);
  const uint32_t instIdx = u >> 16;
  const uint32_t low = u & 0xFFFFu;
  if (instIdx >= DS_MAX_INSTANCES || low == 0 || low > kDsHelpIdSlots) return;
  if (t.slot[instIdx][low - 1] == id) t.slot[instIdx][low - 1] = kDsHelpIdFree;
}

}  // namespace

int32_t dsAllocInstNo() {
  std::lock_guard lock(g_dsHelpInstNoMu);
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    if (g_dsHelpInstNos[i] == -1) {
      g_dsHelpInstNos[i] = static_cast<int32_t>(i + 1);
      return static_cast<int32_t>(i + 1);
    }
  }
  return -1;
}

void dsFreeInstNo(int32_t no) {
  if (no == -1) return;
  std::lock_guard lock(g_dsHelpInstNoMu);
  for (auto& v : g_dsHelpInstNos) {
    if (v == no) v = -1;
  }
}

bool dsIsInstNo(int32_t no) {
  if (no == -1) return false;
  std::lock_guard lock(g_dsHelpInstNoMu);
  for (int32_t v : g_dsHelpInstNos) {
    if (v == no) return true;
  }
  return false;
}

uint32_t dsListInstNos(int32_t* out, uint32_t count) {
  if (out == nullptr) return 0;
  std::lock_guard lock(g_dsHelpInstNoMu);
  uint32_t n = 0;
  for (uint32_t i = 0; i < DS_MAX_INSTANCES && n < count; ++i) {
    if (g_dsHelpInstNos[i] != -1) out[n++] = g_dsHelpInstNos[i];
  }
  return n;
}

void dsResetInstNos() {
  std::lock_guard lock(g_dsHelpInstNoMu);
  for (auto& v : g_dsHelpInstNos) v = -1;
}

void dsResetRtpIds(int32_t instIdx) { dsHelpResetIds(g_dsHelpRtpIds, instIdx); }
void dsResetSipIds(int32_t instIdx) { dsHelpResetIds(g_dsHelpSipIds, instIdx); }
int32_t dsAllocRtpId(int32_t instIdx) { return dsHelpAllocId(g_dsHelpRtpIds, instIdx); }
int32_t dsAllocSipId(int32_t instIdx) { return dsHelpAllocId(g_dsHelpSipIds, instIdx); }
void dsFreeRtpId(int32_t id) { dsHelpFreeId(g_dsHelpRtpIds, id); }
void dsFreeSipId(int32_t id) { dsHelpFreeId(g_dsHelpSipIds, id); }

// ---- payload types -------------------------------------------------------------

namespace {

struct DsHelpPtRow {
  uint32_t pt;
  uint32_t codec;  // for 102 and 103: by channels (below)
  uint32_t freq;
  uint32_t pacms;
  uint32_t bitrate;
};
constexpr DsHelpPtRow kDsHelpPtTable[] = {
    {0, 2, 8, 30, 64000},    {8, 1, 8, 30, 64000},    {9, 2, 8, 30, 64000},     {15, 6, 8, 30, 16000},
    {18, 7, 8, 10, 8000},    {96, 12, 32, 36, 48000}, {98, 5, 32, 20, 24000},   {99, 2, 48, 20, 24000},
    {102, 0, 32, 32, 96000}, {103, 0, 32, 16, 96000}, {120, 13, 48, 20, 56000},
};

const DsHelpPtRow* dsHelpPtRow(uint32_t pt) {
  for (const auto& r : kDsHelpPtTable) {
    if (r.pt == pt) return &r;
  }
  return nullptr;
}

}  // namespace

bool dsIsAudioPtValue(uint32_t pt) { return dsHelpPtRow(pt) != nullptr; }

bool dsIsAudioPt(const TDSMediaAttr* m) { return m != nullptr && dsIsAudioPtValue(m->mediaType); }

uint32_t dsAudioCodecType(const TDSMediaAttr* m) {
  if (m == nullptr) return 0;
  const DsHelpPtRow* r = dsHelpPtRow(m->mediaType);
  if (r == nullptr) return 0;
  if (m->mediaType == 102) return m->channels == 1 ? 8 : m->channels == 2 ? 9 : 0;
  if (m->mediaType == 103) return m->channels == 1 ? 10 : m->channels == 2 ? 11 : 0;
  return r->codec;
}

void dsSetAudioDefaults(TDSMediaAttr* m) {
  if (m == nullptr) return;
  const DsHelpPtRow* r = dsHelpPtRow(m->mediaType);
  if (r == nullptr) return;
  m->freq = r->freq;
  m->pacms = r->pacms;
  m->bitrate = r->bitrate;
}

// ---- packet and command classes --------------------------------------------------

int dsIsHoleKind(uint32_t kind) {
  return kind == DS_PKT_RTP_HOLE || kind == DS_PKT_RTCP_HOLE || kind == DS_PKT_RTP_HOLE_EPID ||
                 kind == DS_PKT_RTCP_HOLE_EPID
             ? 1
             : 0;
}

int dsCmdPrintClass(uint32_t cmd) {
  if (cmd < 1 || cmd > DSCMD_COUNT) return 0;
  if (cmd == 1 || cmd == 2 || cmd == 29 || cmd == 30 || cmd == 45) return 1;
  if ((cmd >= 24 && cmd <= 28) || (cmd >= 38 && cmd <= 44) || (cmd >= 46 && cmd <= 48)) return 2;
  if (cmd >= 34 && cmd <= 37) return 3;
  if (cmd >= 3 && cmd <= 23) return 4;
  return 5;  // 31-33
}

const char* dsCmdName(uint32_t cmd) {
  static const char* const kNames[DSCMD_COUNT + 1] = {
      "Unknow_command",
      "DSCMD_CREATE",
      "DSCMD_DESTORY",
      "DSCMD_ADD",
      "DSCMD_REMOVE",
      "DSCMD_ADD_M2ONE",
      "DSCMD_RM_M2ONE",
      "DSCMD_RM_ALLM2ONE",
      "DSCMD_ADD_SRC_M2ONE",
      "DSCMD_RM_SRC_M2ONE",
      "DSCMD_RM_SRC_ALLM2ONE",
      "DSCMD_ADD_DUMP",
      "DSCMD_RM_DUMP",
      "DSCMD_ADD_SPY",
      "DSCMD_RM_SPY",
      "DSCMD_RM_ALL",
      "DSCMD_SET_CALLBACK",
      "DSCMD_SET_APPDATA",
      "DSCMD_SET_FWD_ADDR",
      "DSCMD_SET_USERDATA",
      "DSCMD_RM_ALL_EXCEPT_DUMP_FILTER",
      "DSCMD_RM_ALL_EXCEPT_DUMP",
      "DSCMD_SET_ADD_SEND_RTCPRR",
      "DSCMD_SET_DEL_SEND_RTCPRR",
      "DSCMD_CREATE_RTPSWITCH",
      "DSCMD_ADD_RTPSWITCH",
      "DSCMD_DEL_RTPSWITCH",
      "DSCMD_DEL_ALLRTPSWITCHIN",
      "DSCMD_DESTORY_RTPSWITCH",
      "DSCMD_CREATE_SOCKET",
      "DSCMD_RELEASE_SOCKET",
      "DSCMD_GET_RTPRTCP_SWITCH_STATIS",
      "DSCMD_GET_RTP_RULE_STATIS",
      "DSCMD_GET_DS_STATIS",
      "DSCMD_CREATE_SIPSWITCH",
      "DSCMD_ADD_SIPSWITCH",
      "DSCMD_DEL_SIPSWITCH",
      "DSCMD_DESTORY_SIPSWITCH",
      "DSCMD_BIND_RULE_SRC",
      "DSCMD_BIND_RULE_DST",
      "DSCMD_DST_INFO_UPDATE",
      "DSCMD_BIND_RULE_SRC_RMV",
      "DSCMD_BIND_RULE_DST_RMV",
      "DSCMD_BIND_PAUSE_DST",
      "DSCMD_BIND_CONTINUE_DST",
      "DSCMD_FLUSH",
      "DSCMD_SET_RTP_EP_MUTE",
      "DSCMD_SET_RTP_EP_SILENT",
      "DSCMD_SET_RTP_EP_SILENT_BIND",
  };
  if (cmd < 1 || cmd > DSCMD_COUNT) return kNames[0];
  return kNames[cmd];
}

// ---- text builder --------------------------------------------------------------

void dsTextInit(TDSText* t) {
  if (t == nullptr) return;
  t->capacity = sizeof t->buf;
  t->pos = 0;
  t->room = t->capacity - 1;
  t->ok = 1;
  t->buf[0] = '\0';
}

void dsTextReset(TDSText* t) { dsTextInit(t); }

int dsTextAppend(TDSText* t, const char* fmt, ...) {
  if (t == nullptr || fmt == nullptr || t->ok == 0 || t->room == 0) return 0;
  va_list ap;
  va_start(ap, fmt);
  // The room left plus the terminator's place.
  const int n = std::vsnprintf(t->buf + t->pos, t->room + 1, fmt, ap);
  va_end(ap);
  if (n < 0 || static_cast<uint32_t>(n) >= t->room) {
    // The piece does not fit whole with its terminator: the text ends at the
    // last piece that did.
    t->buf[t->pos] = '\0';
    t->ok = 0;
    return 0;
  }
  t->pos += static_cast<uint32_t>(n);
  t->room -= static_cast<uint32_t>(n);
  return 1;
}

const char* dsTextGet(const TDSText* t) { return t != nullptr ? t->buf : ""; }

// ---- hash and time -------------------------------------------------------------

// SuperFastHash (Paul Hsieh), with the length as the initial hash; 16-bit
// units little-endian, the trailing odd bytes as signed characters.
uint32_t dsHash(const void* data, uint32_t len) {
  if (data == nullptr || len == 0) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t hash = len;
  const uint32_t rem = len & 3;
  auto get16 = [](const uint8_t* q) { return static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8); };
  for (uint32_t n = len >> 2; n > 0; --n) {
    hash += get16(p);
    const uint32_t tmp = (get16(p + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    p += 4;
    hash += hash >> 11;
  }
  switch (rem) {
    case 3:
      hash += get16(p);
      hash ^= hash << 16;
      hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[2]))) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += get16(p);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[0])));
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

// Wall time in microseconds derived from the platform clock: under the manual
// clock it stands still and moves only by the clock's advances; otherwise it
// is calendar time at microsecond resolution.
uint64_t dsNowUs() {
  const int64_t us = ZurClockWallNowUs();
  return us > 0 ? static_cast<uint64_t>(us) : 0;
}

int dsSetStamp(uint64_t* out, const uint64_t* value) {
  if (out == nullptr) return 0;
  *out = value != nullptr ? *value : dsNowUs();
  return 1;
}

int dsCheckDeadline(const TDSDeadline* d, uint64_t nowUs) {
  if (d == nullptr) return 0;
  const uint64_t now = nowUs != 0 ? nowUs : dsNowUs();
  return now < d->startUs + d->durationUs ? 2 : 1;
}

uint32_t dsMsToTicks(uint32_t ms) {
  const uint32_t rate = static_cast<uint32_t>(ZurClkRateGet());
  const uint64_t ticks = static_cast<uint64_t>(ms) * (rate != 0 ? rate : 100) / 1000;
  if (ms != 0 && ticks == 0) return 1;
  return static_cast<uint32_t>(ticks);
}

uint32_t dsDiffBorrow(uint32_t a, uint32_t b) { return a < b ? a - b - 1 : a - b; }

void dsBeforeSendHook() {}
