// The bandwidth-test client: the start entries, the task "BwTestClient"
// with its control connection and data socket, the event loop, the control
// message framing and dispatch, and the result through the caller's
// callback. The protocol engine is mnet_bwtest_proto.cpp.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "bwtest/mnet_bwtest.h"
#include "bwtest/mnet_bwtest_internal.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/zur.h"

namespace mnet_bwtest_client {

constexpr u32 kNttcTaskPriority = 50;
constexpr u32 kNttcTaskStackBytes = 409600;
constexpr u64 kNttcConnectWaitMs = 6000;
constexpr u64 kNttcSilenceUs = 2000000;
constexpr u64 kNttcCtrlRestUs = 4000000;
// A server that stops its downlink without closing the connection ends the
// test after this much silence.
constexpr u64 kNttcDownlinkSilenceUs = 10000000;
// The longest single wait of the loop: longer waits are measured on the
// test's clock in slices of this.
constexpr int kNttcWaitSliceMs = 50;
constexpr u16 kNttcDataPortFirst = 5200;
constexpr u16 kNttcDataPortLast = 5399;

struct NttClient {
  s32 dataSock;
  struct sockaddr_storage srvAddr;
  u64 taskStartTs;
  void (*callback)();
  u32 mode;  // 1: IPv4 address and port, 2: an address
  s32 ctrlSock;
  bool ctrlClosed;
  bool dataClosed;
  struct sockaddr_storage ctrlPeer;
  bool haveCtrlPeer;
};

std::atomic<u8> g_nttRunning{0};
std::atomic<u16> gSrvFamily{0};
std::atomic<u8> g_nttLoop{0};
ZurTaskId g_nttTask = 0;
NttClient g_nttClient;
NttTestResult g_nttLastResult;
std::atomic<u64 (*)()> g_nttClockSource{nullptr};
u64 (*g_nttClock)() = &NttGetTimeUs;

void NttcSetInet(sockaddr_storage* out, int family, u16 portNet) {
  std::memset(out, 0, sizeof *out);
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(out);
    a->sin6_family = AF_INET6;
    a->sin6_port = portNet;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = static_cast<sa_family_t>(family);
    a->sin_port = portNet;
  }
}

u16 NttcPortOf(const sockaddr_storage* a) {
  if (a->ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(a)->sin_port);
  if (a->ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(a)->sin6_port);
  return 0;
}

// The same IP address (a datagram's source against the server's data
// address; the port is not compared).
bool NttcSameHost(const sockaddr_storage* a, const sockaddr_storage* b) {
  if (a->ss_family != b->ss_family) return false;
  if (a->ss_family == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in*>(b);
    return x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a->ss_family == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
    return std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
  }
  return false;
}

// Waits until `fd` is readable, at most `ms` of real time: > 0 readable.
int NttcWaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms);
}

void NttcCloseCtrl() {
  if (!g_nttClient.ctrlClosed) {
    g_nttClient.ctrlClosed = true;
    if (g_nttClient.ctrlSock >= 0) (void)SockClose(g_nttClient.ctrlSock);
  }
}

void NttcCloseData() {
  if (!g_nttClient.dataClosed) {
    g_nttClient.dataClosed = true;
    if (g_nttClient.dataSock >= 0) (void)SockClose(g_nttClient.dataSock);
  }
}

}  // namespace mnet_bwtest_client

using mnet_bwtest_client::g_nttRunning;
using mnet_bwtest_client::gSrvFamily;
using mnet_bwtest_client::g_nttLoop;
using mnet_bwtest_client::g_nttTask;
using mnet_bwtest_client::g_nttClient;
using mnet_bwtest_client::g_nttLastResult;
using mnet_bwtest_client::g_nttClockSource;
using mnet_bwtest_client::g_nttClock;
using mnet_bwtest_client::NttcSetInet;
using mnet_bwtest_client::NttcPortOf;
using mnet_bwtest_client::NttcSameHost;
using mnet_bwtest_client::NttcWaitReadable;
using mnet_bwtest_client::NttcCloseCtrl;
using mnet_bwtest_client::NttcCloseData;
using mnet_bwtest_client::NttClient;
using mnet_bwtest_client::kNttcTaskPriority;
using mnet_bwtest_client::kNttcTaskStackBytes;
using mnet_bwtest_client::kNttcConnectWaitMs;
using mnet_bwtest_client::kNttcSilenceUs;
using mnet_bwtest_client::kNttcCtrlRestUs;
using mnet_bwtest_client::kNttcDownlinkSilenceUs;
using mnet_bwtest_client::kNttcWaitSliceMs;
using mnet_bwtest_client::kNttcDataPortFirst;
using mnet_bwtest_client::kNttcDataPortLast;

// ---- log and clock

void NttLog(int /*level*/, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  (void)vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ZurPrintf(1, 0, "[NTT] %s\n", text);
  printf("[NTT] %s\n", text);
}

u64 NttGetTimeUs() {
  timeval tv{};
  if (gettimeofday(&tv, nullptr) != 0) return 0;
  return static_cast<u64>(tv.tv_sec) * 1000000ull + static_cast<u64>(tv.tv_usec);
}

void NttInitClock() {
  u64 (*source)() = g_nttClockSource.load();
  g_nttClock = source != nullptr ? source : &NttGetTimeUs;
}

void NttSetClockSource(u64 (*clock)()) { g_nttClockSource.store(clock); }

u64 NttNow() { return g_nttClock(); }

// ---- addresses

void nttPrintNetAddr(const struct sockaddr_storage* addr, const char* tag) {
  NttLog(0, "=========== nttPrintNetAddr %s", tag);
  char text[46] = {};
  if (addr->ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(addr);
    (void)ZurInetNtop(AF_INET, &a->sin_addr, text, sizeof text);
    NttLog(0, "ipv4 ip = %s, port = %d", text, ntohs(a->sin_port));
  } else if (addr->ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(addr);
    (void)ZurInetNtop(AF_INET6, &a->sin6_addr, text, sizeof text);
    NttLog(0, "ipv6 ip = %s, port = %d scope_id = %d", text, ntohs(a->sin6_port), static_cast<int>(a->sin6_scope_id));
  }
  NttLog(0, "=========== nttPrintNetAddr end");
}

int NttIsAnyAddr(const struct sockaddr_storage* addr) {
  if (addr->ss_family == AF_INET) return reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr == INADDR_ANY;
  if (addr->ss_family == AF_INET6) {
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, &in6addr_any, sizeof in6addr_any) == 0
               ? 1
               : 0;
  }
  return 0;
}

struct sockaddr_storage* NttCopyAddr(const struct sockaddr_storage* src, u32 length, struct sockaddr_storage* dst) {
  if (length == sizeof(sockaddr_in) || length == sizeof(sockaddr_in6)) std::memcpy(dst, src, length);
  return dst;
}

int NttIsValidAddr(const struct sockaddr_storage* addr) {
  if (addr->ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(addr);
    return a->sin_addr.s_addr != 0 && a->sin_port != 0;
  }
  if (addr->ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(addr);
    return a->sin6_port != 0 && std::memcmp(&a->sin6_addr, &in6addr_any, sizeof in6addr_any) != 0;
  }
  return 0;
}

socklen_t NttAddrLen(const struct sockaddr_storage* addr) {
  return addr->ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// ---- sockets

s32 CreateSocket(int type, const struct sockaddr_storage* addr, int reuse) {
  const int family = addr->ss_family;
  if (family != AF_INET && family != AF_INET6) {
    NttLog(0, "CreateSocket ip type[%d] error!\n", family);
    return -1;
  }
  const int sock = socket(family, type, 0);
  if (sock < 0) {
    NttLog(0, "Create listen socket failed, errno[%d][%s]\n", errno, strerror(errno));
    return -1;
  }
  if (type == SOCK_DGRAM) {
    const int on = 1;
    const int ret = family == AF_INET ? setsockopt(sock, IPPROTO_IP, IP_PKTINFO, &on, sizeof on)
                                      : setsockopt(sock, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
    if (ret != 0) NttLog(0, "set socket IP_PKTINFO failed %d, error[%d][%s]\n", -1, errno, strerror(errno));
  } else {
    (void)signal(SIGPIPE, SIG_IGN);
  }
  const int cloexec = fcntl(sock, F_SETFD, FD_CLOEXEC);
  if (cloexec != 0) {
    NttLog(0, "set socket %d to close exec failed %d\n", sock, cloexec);
    (void)SockClose(sock);
    return -1;
  }
  const u16 port = NttcPortOf(addr);
  if (port == 0) return sock;
  if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
    NttLog(0, "set socket %d port %d reuse failed, errno[%d][%s]\n", sock, port, errno, strerror(errno));
    (void)SockClose(sock);
    return -1;
  }
  if (family == AF_INET6) {
    const int on = 1;
    if (setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
      perror("setsockopt");
      (void)SockClose(sock);
      return -1;
    }
  }
  sockaddr_storage local;
  NttcSetInet(&local, family, htons(port));
  for (int attempt = 0;; ++attempt) {
    if (bind(sock, reinterpret_cast<sockaddr*>(&local), NttAddrLen(&local)) == 0) return sock;
    if (attempt == 3) break;
    // A plain sleep: the platform clock may be a test's manual one.
    usleep(20000);
  }
  NttLog(0, "socket[%d] bind port [%d] error[%d][%s]\n", sock, port, errno, strerror(errno));
  (void)SockClose(sock);
  return -1;
}

s32 NttRecvCtrlMsg(s32 sock, u8* buffer, s32 /*size*/, int flags) {
  const u64 begin = NttNow();
  // Reads exactly `need` bytes: need, 0 closed, -1 failed.
  auto readAll = [&](u8* dst, u32 need) -> s32 {
    u32 got = 0;
    while (got < need) {
      const ssize_t n = recv(sock, dst + got, need - got, flags);
      if (n > 0) {
        got += static_cast<u32>(n);
        continue;
      }
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The rest of a message has 4 s to come.
        if (NttNow() - begin >= kNttcCtrlRestUs) {
          NttLog(0, "receive EAGAIN timeout\n");
          return -1;
        }
        (void)NttcWaitReadable(sock, kNttcWaitSliceMs);
        continue;
      }
      return -1;
    }
    return static_cast<s32>(need);
  };
  s32 r = readAll(buffer, 4);
  if (r <= 0) return r;
  const u32 type = (static_cast<u32>(buffer[0]) << 24) | (static_cast<u32>(buffer[1]) << 16) |
                   (static_cast<u32>(buffer[2]) << 8) | buffer[3];
  static constexpr s32 kLen[] = {0, kNttStartTestLen, kNttFinishSendLen, kNttFinishTestLen, kNttType4Len,
                                 kNttRecvReportLen, kNttStartTestV6cLen};
  if (type < 1 || type > 6) {
    NttLog(0, "receive unkonw packet, type: %d, len = %d\n", static_cast<int>(type), 4);
    return 4;
  }
  const s32 len = kLen[type];
  r = readAll(buffer + 4, static_cast<u32>(len - 4));
  if (r <= 0) return r;
  return len;
}

void ClientFinish(NttTestResult* result, u32 errorCode) {
  NttLog(0, "ClientFinish!!!");
  if (g_nttClient.callback == nullptr) return;
  if (g_nttClient.mode == 1) {
    if (g_nttClient.srvAddr.ss_family != AF_INET) {
      NttLog(0, "family is not ipv4 !!! error!!!");
      return;
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&g_nttClient.srvAddr);
    reinterpret_cast<NttResultCallback>(g_nttClient.callback)(a->sin_addr.s_addr, ntohs(a->sin_port), result,
                                                           errorCode);
  } else if (g_nttClient.mode == 2) {
    sockaddr_storage copy = g_nttClient.srvAddr;
    reinterpret_cast<NttAddrResultCallback>(g_nttClient.callback)(&copy, result, errorCode);
  }
}

// ---- dispatch

namespace mnet_bwtest_client {

bool NttcHasMarker(const u8* msg) { return msg[4] == 1 && msg[5] == 0 && msg[6] == 0 && msg[7] == 0; }

// 1 the test goes on, 0 it ended.
int NttcDispatch(const u8* msg, s32 length) {
  if (length < 4) return 0;
  const u32 type = (static_cast<u32>(msg[0]) << 24) | (static_cast<u32>(msg[1]) << 16) |
                   (static_cast<u32>(msg[2]) << 8) | msg[3];
  const sockaddr_storage* peer = g_nttClient.haveCtrlPeer ? &g_nttClient.ctrlPeer : nullptr;
  // A test starts once: a start message that comes again would restart its
  // rounds and its time limit.
  if ((type == NTT_START_TEST || type == NTT_START_TEST_V6C) && NttSenderState()->started != 0) {
    NttLog(0, "start message of type %u again, ignored\n", static_cast<unsigned>(type));
    return 1;
  }
  switch (type) {
    case NTT_START_TEST:
      if (gSrvFamily.load() != AF_INET) {
        NttLog(0, "START_TEST recv but gSrvFamily is [%d]\n", gSrvFamily.load());
        break;
      }
      if (length < kNttStartTestLen || !NttcHasMarker(msg)) {
        NttLog(0, "START_TEST packet not receive complete");
        break;
      }
      NttOnStartMsg(msg, length, peer);
      return 1;
    case NTT_START_TEST_V6C:
      if (gSrvFamily.load() != AF_INET6) {
        NttLog(0, "START_TEST_V6C recv but gSrvFamily is [%d]\n", gSrvFamily.load());
        break;
      }
      if (length < kNttStartTestV6cLen || !NttcHasMarker(msg)) {
        NttLog(0, "START_TEST_V6C packet not receive complete");
        break;
      }
      NttOnStartMsg(msg, length, peer);
      return 1;
    case NTT_FINISH_SEND:
      if (length < kNttFinishSendLen) {
        NttLog(0, "FINISH_SEND packet not receive complete");
        break;
      }
      NttOnFinishSend(msg);
      return 1;
    case NTT_FINISH_TEST: {
      if (length < kNttFinishTestLen) {
        NttLog(0, "FINISH_TEST packet not receive complete");
        break;
      }
      auto get32 = [&](int at) {
        return (static_cast<u32>(msg[at]) << 24) | (static_cast<u32>(msg[at + 1]) << 16) |
               (static_cast<u32>(msg[at + 2]) << 8) | msg[at + 3];
      };
      NttTestResult result{};
      result.downBandwidth = get32(12 + 4);
      result.downDropRate = get32(12 + 12);
      result.upBandwidth = get32(32 + 4);
      result.upDropRate = get32(32 + 12);
      g_nttLastResult = result;
      g_nttLoop.store(0);
      NttcCloseCtrl();
      NttcCloseData();
      const int took = static_cast<int>((NttNow() - g_nttClient.taskStartTs) / 1000);
      NttLog(0, "complete test in %dms\n", took);
      NttLog(0, "up %dkbps, down %dkbps\n", static_cast<int>(result.upBandwidth),
             static_cast<int>(result.downBandwidth));
      ClientFinish(&result, NTT_ERR_OK);
      return 0;
    }
    case NTT_RECV_REPORT:
      if (length < kNttRecvReportLen) break;
      NttOnRoundReport(msg, NttNow());
      return 1;
    default:
      NttLog(0, "unknown packet type:\n");
      break;
  }
  NttLog(0, "client process message failed\n");
  return 0;
}

// The wait of one pass: 10 ms while sending, else 2 s (or 50 rtt after
// the uplink when that is longer).
u64 NttcWaitUs(const NttSender& s) {
  if (s.state == NTT_STATE_SENDING) return 10000;
  if (s.state == NTT_STATE_FINISHED && 50ull * s.rtt > 1999999) return 50ull * s.rtt;
  return kNttcSilenceUs;
}

// When the test ends whatever the server does: NTT_LONGEST_TEST_SECONDS
// after the connection stood, and once the start message has come, twice
// its time limit (already lowered to NTT_MAX_TEST_SECONDS) and the grace
// after it, if that is sooner.
u64 NttcDeadline(const NttSender& s, u64 connectedTs) {
  u64 deadline = connectedTs + NTT_LONGEST_TEST_SECONDS * 1000000ull;
  if (s.startTs != 0) {
    const u64 limitUs = (2ull * s.testSeconds + NTT_FINISH_GRACE_SECONDS) * 1000000ull;
    deadline = std::min(deadline, s.startTs + limitUs);
  }
  return deadline;
}

// A test the server let time out: the wait that ran out, then code 4 and
// zero figures.
void NttcTimedOut(const NttSender& s, u64 waitUs) {
  NttLog(0, "[%d][%d] Test network condition failed by timeout sec[%d] usec[%d]\n", static_cast<int>(s.state),
         s.downPhase, static_cast<int>(waitUs / 1000000), static_cast<int>(waitUs % 1000000));
  NttTestResult zero{};
  ClientFinish(&zero, NTT_ERR_CONNECT);
}

void NttcEndTask() {
  NttLog(0, "[nettest] complete test in %dms\n", static_cast<int>((NttNow() - g_nttClient.taskStartTs) / 1000));
  NttcCloseCtrl();
  NttcCloseData();
  gSrvFamily.store(0);
  g_nttRunning.store(0, std::memory_order_release);
}

void NttcSetupFailed(u32 code) {
  NttTestResult zero{};
  ClientFinish(&zero, code);
  g_nttLoop.store(0);
  NttLog(0, "Nts Client Init Failed! client task exit!");
  NttcEndTask();
}

void BwClientTask(void* /*param*/) {
  NttClient& c = g_nttClient;
  NttSender& s = *NttSenderState();
  c.taskStartTs = NttNow();
  const int family = gSrvFamily.load();

  // The control connection.
  sockaddr_storage any;
  NttcSetInet(&any, family, 0);
  const s32 ctrl = CreateSocket(SOCK_STREAM, &any, 0);
  if (ctrl < 0) {
    NttcSetupFailed(NTT_ERR_SOCKET);
    return;
  }
  c.ctrlSock = ctrl;
  c.ctrlClosed = false;
  bool connected = false;
  const int flags = fcntl(ctrl, F_GETFL, 0);
  if (flags >= 0 && fcntl(ctrl, F_SETFL, flags | O_NONBLOCK) == 0) {
    const int ret = connect(ctrl, reinterpret_cast<const sockaddr*>(&c.srvAddr), NttAddrLen(&c.srvAddr));
    if (ret == 0) {
      NttLog(0, "connect, ret[%d][%s]\n", errno, strerror(errno));
      connected = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{ctrl, POLLOUT, 0};
      int ready;
      do {
        ready = poll(&p, 1, static_cast<int>(kNttcConnectWaitMs));
      } while (ready < 0 && errno == EINTR);
      int err = -1;
      socklen_t len = sizeof err;
      if (ready > 0 && getsockopt(ctrl, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) connected = true;
      if (!connected && err > 0) errno = err;
    }
  }
  const int connectErrno = errno;
  if (flags >= 0) (void)fcntl(ctrl, F_SETFL, flags);
  if (!connected) {
    char text[46] = {};
    if (family == AF_INET) {
      (void)ZurInetNtop(AF_INET, &reinterpret_cast<sockaddr_in*>(&c.srvAddr)->sin_addr, text, sizeof text);
    } else {
      (void)ZurInetNtop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&c.srvAddr)->sin6_addr, text, sizeof text);
    }
    NttLog(0, "connect to server %s failed, errno[%d][%s]\n", text, connectErrno, strerror(connectErrno));
    NttcCloseCtrl();
    NttcSetupFailed(NTT_ERR_CONNECT);
    return;
  }
  socklen_t peerLen = sizeof c.ctrlPeer;
  c.haveCtrlPeer = getpeername(ctrl, reinterpret_cast<sockaddr*>(&c.ctrlPeer), &peerLen) == 0;

  // The data socket, on the first free port of 5200-5399.
  s32 data = -1;
  u16 port = 0;
  for (u32 p = kNttcDataPortFirst; p <= kNttcDataPortLast && data < 0; ++p) {
    sockaddr_storage local;
    NttcSetInet(&local, family, htons(static_cast<u16>(p)));
    data = CreateSocket(SOCK_DGRAM, &local, 0);
    if (data >= 0) port = static_cast<u16>(p);
  }
  if (data < 0) {
    NttcCloseCtrl();
    NttLog(0, "create data socket err, errno[%d][%s]\n", errno, strerror(errno));
    NttcSetupFailed(NTT_ERR_SOCKET);
    return;
  }
  c.dataSock = data;
  c.dataClosed = false;
  if (fcntl(data, F_SETFL, O_NONBLOCK) != 0) {
    NttLog(0, "create data socket err, errno[%d][%s]\n", errno, strerror(errno));
    NttcSetupFailed(NTT_ERR_SOCKET);
    return;
  }
  for (int size : {512 * 1024, 256 * 1024, 128 * 1024, 64 * 1024}) {
    if (setsockopt(data, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0) break;
  }
  bool sendBuf = false;
  for (int size : {2048 * 1024, 1024 * 1024, 512 * 1024, 256 * 1024, 128 * 1024, 64 * 1024}) {
    if (setsockopt(data, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0) {
      sendBuf = true;
      break;
    }
  }
  if (!sendBuf) {
    NttLog(0, "create data socket err, errno[%d][%s]\n", errno, strerror(errno));
    NttcSetupFailed(NTT_ERR_SOCKET);
    return;
  }
  s.ctrlSock = ctrl;
  s.peerAddr = c.srvAddr;
  NttcSetInet(&s.localAddr, family, htons(port));

  // The event loop.
  u8 buffer[kNttCtrlBufLen];
  u8 datagram[kNttPacketBytes];
  const u64 connectedTs = NttNow();
  u64 lastHeard = connectedTs;
  // Since when the server has been quiet: its last message or accepted
  // datagram, or the start of the first pass after sending (the wait
  // begins there). Datagrams from anyone else are no sign of the server
  // and do not stretch a wait.
  u64 quietSince = connectedTs;
  bool sentLastPass = false;
  while (g_nttLoop.load() != 0) {
    const u64 deadline = NttcDeadline(s, connectedTs);
    const u64 passTs = NttNow();
    if (s.state == NTT_STATE_SENDING || sentLastPass) quietSince = passTs;
    sentLastPass = s.state == NTT_STATE_SENDING;
    if (passTs >= deadline) {
      const u64 ranUs = passTs - (s.startTs != 0 ? s.startTs : connectedTs);
      NttLog(0, "[%d][%d] Test ended by its time limit after %d ms (limit %u s)\n", static_cast<int>(s.state),
             s.downPhase, static_cast<int>(ranUs / 1000), static_cast<unsigned>(s.testSeconds));
      NttTestResult zero{};
      ClientFinish(&zero, NTT_ERR_CONNECT);
      break;
    }
    const u64 waitUs = NttcWaitUs(s);
    pollfd fds[2] = {{ctrl, POLLIN, 0}, {data, POLLIN, 0}};
    int ready = 0;
    if (s.state == NTT_STATE_SENDING) {
      ready = poll(fds, 2, static_cast<int>(waitUs / 1000));
    } else {
      // Long waits are measured on the test's clock from the server's last
      // sign, and end at the deadline. A message that is there when the
      // wait runs out is no silence: the sockets are looked at once more
      // before it counts.
      const u64 begin = passTs;
      const u64 quietUs = passTs - quietSince;
      const u64 untilUs = std::min(waitUs > quietUs ? waitUs - quietUs : 0, deadline - begin);
      for (;;) {
        const u64 spent = NttNow() - begin;
        const int slice =
            spent >= untilUs ? 0 : static_cast<int>(std::min<u64>((untilUs - spent + 999) / 1000, kNttcWaitSliceMs));
        ready = poll(fds, 2, slice);
        if (ready != 0 || spent >= untilUs) break;
      }
    }
    if (ready < 0) {
      if (errno != EINTR) NttLog(0, "BwClientTask get error[%d][%s], continue...\n", errno, strerror(errno));
      continue;
    }
    // The deadline, not silence: the next pass ends the test.
    if (ready == 0 && NttNow() >= deadline) continue;
    if (ready == 0) {
      if (s.downPhase == 1 || s.state == NTT_STATE_SENDING) {
        if (s.state == NTT_STATE_SENDING) {
          NttSendRound(data, NttNow());
        } else if (NttNow() - lastHeard >= kNttcDownlinkSilenceUs) {
          NttcTimedOut(s, kNttcDownlinkSilenceUs);
          break;
        }
        continue;
      }
      NttcTimedOut(s, waitUs);
      break;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::memset(buffer, 0, sizeof buffer);
      const s32 n = NttRecvCtrlMsg(ctrl, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) {
        NttTestResult zero{};
        ClientFinish(&zero, NTT_ERR_CTRL_READ);
        NttLog(0, "client process message failed\n");
        break;
      }
      lastHeard = NttNow();
      quietSince = lastHeard;
      if (NttcDispatch(buffer, n) == 0) break;
    } else if ((fds[1].revents & POLLIN) != 0) {
      for (;;) {
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(data, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                   &fromLen);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Only datagrams from the server's address, whatever their port.
        if (!NttcSameHost(&from, &s.peerAddr)) continue;
        lastHeard = NttNow();
        quietSince = lastHeard;
        NttOnDataPacket(datagram, static_cast<u32>(n), lastHeard);
      }
    }
    if (s.state == NTT_STATE_SENDING && g_nttLoop.load() != 0) NttSendRound(data, NttNow());
  }
  g_nttLoop.store(0);
  NttcEndTask();
}

}  // namespace mnet_bwtest_client

using mnet_bwtest_client::BwClientTask;
using mnet_bwtest_client::NttcDispatch;

// ---- start

u32 NttStartBandwidthTest(u32 ip, u32 port, NttResultCallback callback) {
  if (ip == 0 || port == 0 || callback == nullptr) {
    printf("bandwidth testing parameter input error");
    printf("ip = 0x%x, port = %d, callback = 0x%p\n", ip, static_cast<int>(port),
           reinterpret_cast<void*>(callback));
    return NTT_START_BAD_ARG;
  }
  sockaddr_storage addr{};
  auto* a = reinterpret_cast<sockaddr_in*>(&addr);
  a->sin_family = AF_INET;
  a->sin_port = htons(static_cast<u16>(port & 0xFFFF));
  a->sin_addr.s_addr = ip;
  return _NSTClientStartTest(&addr, reinterpret_cast<void (*)()>(callback), 1);
}

u32 NttStartBandwidthTestAddr(const struct sockaddr_storage* serverAddr, NttAddrResultCallback callback) {
  if (serverAddr != nullptr && serverAddr->ss_family == AF_INET6) {
    printf("IPV6 srv is not support!");
    return NTT_START_FAILED;
  }
  return _NSTClientStartTest(serverAddr, reinterpret_cast<void (*)()>(callback), 2);
}

u32 _NSTClientStartTest(const struct sockaddr_storage* serverAddr, void (*callback)(), u32 mode) {
  if (serverAddr == nullptr || callback == nullptr) {
    printf("bandwidth testing parameter input error");
    printf("ptSvrAddr = %p,callback = 0x%p\n", static_cast<const void*>(serverAddr), reinterpret_cast<void*>(callback));
    return NTT_START_BAD_ARG;
  }
  if (ZurIsInitialized() != 1) {
    TZurInitParam param;
    (void)ZurInitParamDefault(&param);
    param.dwTelnetOff = 1;
    param.dwTelnetPort = 0;
    param.pchModuleName = nullptr;
    param.dwNodeNum = 512;
    param.dwDispatchQueSize = 1024;
    const u32 ret = ZurInitEx(&param);
    if (ret != ZUR_INIT_OK && ret != ZUR_INIT_ALREADY) {
      printf("Init Zur failed");
      return NTT_START_FAILED;
    }
  }
  // Claimed at once: two callers at the same time cannot both start.
  u8 idle = 0;
  if (!g_nttRunning.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
    NttLog(0, "Client Testing is created !");
    return NTT_START_BUSY;
  }
  const int family = serverAddr->ss_family;
  if (family != AF_INET && family != AF_INET6) {
    NttLog(0, "svr addr family[%d] is err!", family);
    g_nttRunning.store(0, std::memory_order_release);
    return NTT_START_BUSY;
  }
  gSrvFamily.store(static_cast<u16>(family));
  std::memset(&g_nttClient, 0, sizeof g_nttClient);
  std::memset(NttSenderState(), 0, sizeof(NttSender));
  g_nttClient.dataSock = -1;
  g_nttClient.ctrlSock = -1;
  NttSenderState()->ctrlSock = -1;
  g_nttLastResult = NttTestResult{};
  if (SockInit() != 1) {
    NttLog(0, "init sock failed\n");
    gSrvFamily.store(0);
    g_nttRunning.store(0, std::memory_order_release);
    return NTT_START_FAILED;
  }
  NttInitClock();
  g_nttClient.callback = callback;
  g_nttClient.mode = mode;
  std::memcpy(&g_nttClient.srvAddr, serverAddr, sizeof g_nttClient.srvAddr);
  nttPrintNetAddr(&g_nttClient.srvAddr, "_NSTClientStartTest");
  NttLog(0, "net test start at [%d]ms client addr[%p] cb addr[%p]\n", static_cast<int>(NttNow() / 1000),
         static_cast<void*>(&g_nttClient), static_cast<void*>(&g_nttClient.callback));
  g_nttLoop.store(1);
  g_nttTask = ZurTaskCreate(&BwClientTask, "BwTestClient", kNttcTaskPriority, kNttcTaskStackBytes, nullptr, 0, nullptr);
  if (g_nttTask == 0) {
    NttLog(0, "create client task failed!\n");
    g_nttLoop.store(0);
    gSrvFamily.store(0);
    g_nttRunning.store(0, std::memory_order_release);
    return NTT_START_FAILED;
  }
  return NTT_START_OK;
}

u8 NttIsTestRunning() { return g_nttRunning.load(std::memory_order_acquire); }

// ---- replay of the readers

void NttResetForReplay(int family, const struct sockaddr_storage* serverAddr) {
  std::memset(&g_nttClient, 0, sizeof g_nttClient);
  std::memset(NttSenderState(), 0, sizeof(NttSender));
  g_nttClient.dataSock = -1;
  g_nttClient.ctrlSock = -1;
  g_nttClient.ctrlClosed = true;
  g_nttClient.dataClosed = true;
  NttSenderState()->ctrlSock = -1;
  if (serverAddr != nullptr) {
    std::memcpy(&g_nttClient.srvAddr, serverAddr, sizeof g_nttClient.srvAddr);
    NttSenderState()->peerAddr = *serverAddr;
  }
  gSrvFamily.store(static_cast<u16>(family));
  g_nttLastResult = NttTestResult{};
  NttInitClock();
}

int NttDispatchCtrlMsg(const u8* msg, s32 length) {
  u8 buffer[kNttCtrlBufLen] = {};
  if (msg == nullptr || length <= 0) return 0;
  std::memcpy(buffer, msg, static_cast<size_t>(std::min<s32>(length, kNttCtrlBufLen)));
  return NttcDispatch(buffer, std::min<s32>(length, kNttCtrlBufLen));
}

NttTestResult NttLastResult() { return g_nttLastResult; }
