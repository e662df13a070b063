// The NMS adapter's TCP socket layer: the node list, the control channel and
// the receive task tRcvTcpDataTask.
#include "adp/tcp_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "mtlog/mtlog.h"
#include "zur/clock.h"
#include "zur/os.h"

namespace {

constexpr const char kTcpSockModule[] = "MDL_AGENTADP";
constexpr const char kTcpSockTaskName[] = "tRcvTcpDataTask";
constexpr uint8_t kTcpSockTaskPriority = 60;
constexpr uint32_t kTcpSockTaskStack = 0x80000;
// A caller's control datagram waits at most this long for room in the
// channel (the receive task busy in a callback), then fails.
constexpr int kTcpCtlSendWaitMs = 2000;

// The control channel: the receive task reads [0], callers send on [1].
int g_aTcpCtlFd[2] = {-1, -1};
ZurSemHandle g_hSyncSem = nullptr;
ZurSemHandle g_hExitTaskSem = nullptr;
// Read by callers (is the caller the task itself?) while the task runs.
std::atomic<ZurTaskId> g_hTcpRcvTask{0};
TTcpNodeInfo g_atTcpNodeList[kTcpMaxNodes];
TTcpCallBackInfo g_tTcpCallBack{};
std::atomic<bool> g_bTcpInitialised{false};
std::atomic<bool> g_bTcpExit{false};
// Entries in use: written by the receive task, read by any task.
std::atomic<uint32_t> g_dwTcpNodeUsed{0};
// Sockets the peer closed (or whose read failed): out of the node list and
// shut down, but still open, so that their numbers cannot go to another
// file while their owner may still send on them. The owner's TcpDisconnect
// (or the task's end) closes them. Receive task only.
int32_t g_aTcpEndedSock[kTcpMaxNodes];
uint32_t g_dwTcpEndedCount = 0;
// Counts the control datagrams: a caller adds before sending, the task reads
// after receiving, so what a caller did before a command is ordered before
// the task's handling of it also for the memory model (the datagram itself
// is a kernel copy).
std::atomic<uint32_t> g_dwTcpCtlSeq{0};

// The socket field of an entry is read by other tasks (the connect's check
// for a full list, the inspection calls): always accessed atomically.
uint32_t TcpNodeSocket(const TTcpNodeInfo& node) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(node.hSocket)).load(std::memory_order_acquire);
}
void TcpSetNodeSocket(TTcpNodeInfo& node, uint32_t sock) {
  std::atomic_ref<uint32_t>(node.hSocket).store(sock, std::memory_order_release);
}

void TcpClearNodeList() {
  for (TTcpNodeInfo& node : g_atTcpNodeList) {
    TcpSetNodeSocket(node, 0);
    std::memset(reinterpret_cast<char*>(&node) + sizeof node.hSocket, 0, sizeof node - sizeof node.hSocket);
  }
  g_dwTcpNodeUsed.store(0);
}

void TcpCloseCtlChannel() {
  for (int& fd : g_aTcpCtlFd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// The control channel in place of a loopback UDP watch socket: a datagram
// pair, so that only this process's own commands arrive, in order.
bool TcpCreateWatchSocket() {
  TcpCloseCtlChannel();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0) {
    MT_LOG_ERROR(kTcpSockModule, "[TcpCreateWatchSocket]create sock Error\n");
    return false;
  }
  g_aTcpCtlFd[0] = fds[0];
  g_aTcpCtlFd[1] = fds[1];
  return true;
}

void TcpLogDelNode(const TTcpNodeInfo& node) {
  if (node.dwIsIpv4 != 0) {
    const auto* l = reinterpret_cast<const uint8_t*>(&node.dwLocalIp);
    const auto* p = reinterpret_cast<const uint8_t*>(&node.dwPeerIp);
    MT_LOG_INFO(kTcpSockModule, "[DelNodeFromList]Local:%u.%u.%u.%u:%u, Peer:%u.%u.%u.%u:%u socket:%u session:0x%x\n", l[0],
                l[1], l[2], l[3], node.wLocalPort, p[0], p[1], p[2], p[3], node.wPeerPort, node.hSocket,
                node.dwSession);
  } else {
    MT_LOG_INFO(kTcpSockModule, "[DelNodeFromList]LocalIpv6 = %s,port = %d", node.achLocalIpv6, node.wLocalPort);
    MT_LOG_INFO(kTcpSockModule, "[DelNodeFromList]PeerIpv6 = %s,port = %d", node.achPeerIpv6, node.wPeerPort);
    MT_LOG_INFO(kTcpSockModule, "[DelNodeFromList]socket =%u session = 0x%x\n", node.hSocket, node.dwSession);
  }
}

// What becomes of the descriptor of a removed node.
enum class TcpNodeEnd {
  kClose,     // closed now (the owner's SOCK_DEL)
  kShutDown,  // shut down and kept open until the owner's SOCK_DEL
  kForget,    // no longer open: its number may belong to another file
};

// Receive task: closes a socket kept open after the peer's end; false when
// the socket is not one of them.
bool TcpCloseEnded(uint32_t sock) {
  for (uint32_t i = 0; i < g_dwTcpEndedCount; ++i) {
    if (g_aTcpEndedSock[i] != static_cast<int32_t>(sock)) continue;
    (void)SockClose(g_aTcpEndedSock[i]);
    g_aTcpEndedSock[i] = g_aTcpEndedSock[--g_dwTcpEndedCount];
    return true;
  }
  return false;
}

void TcpCloseAllEnded() {
  for (uint32_t i = 0; i < g_dwTcpEndedCount; ++i) (void)SockClose(g_aTcpEndedSock[i]);
  g_dwTcpEndedCount = 0;
}

// Receive task: removes the socket's entry; its descriptor as `end` says.
// Socket 0 names no entry (it marks the free ones).
void DelNodeFromList(uint32_t sock, TcpNodeEnd end = TcpNodeEnd::kClose) {
  if (sock == 0) return;
  for (TTcpNodeInfo& node : g_atTcpNodeList) {
    if (TcpNodeSocket(node) != sock) continue;
    TcpLogDelNode(node);
    if (end == TcpNodeEnd::kShutDown && g_dwTcpEndedCount < kTcpMaxNodes) {
      (void)::shutdown(static_cast<int>(sock), SHUT_RDWR);
      g_aTcpEndedSock[g_dwTcpEndedCount++] = static_cast<int32_t>(sock);
    } else if (end != TcpNodeEnd::kForget) {
      (void)SockClose(static_cast<int32_t>(sock));
    }
    TcpSetNodeSocket(node, 0);
    g_dwTcpNodeUsed.fetch_sub(1);
    return;
  }
}

// Receive task: one command of the control channel.
void OnWatchSocket(uint32_t cmd, const uint8_t* payload, ssize_t payload_len) {
  switch (cmd) {
    case SOCK_ADD: {
      MT_LOG_INFO(kTcpSockModule, "[OnWatchSocket add]...");
      if (payload_len < static_cast<ssize_t>(sizeof(TTcpNodeInfo))) break;  // not one of ours
      TTcpNodeInfo rec;
      std::memcpy(&rec, payload, sizeof rec);
      if (rec.hSocket == 0) break;
      bool added = false;
      for (TTcpNodeInfo& node : g_atTcpNodeList) {
        if (TcpNodeSocket(node) != 0) continue;
        std::memcpy(reinterpret_cast<char*>(&node) + sizeof node.hSocket,
                    reinterpret_cast<const char*>(&rec) + sizeof rec.hSocket, sizeof rec - sizeof rec.hSocket);
        TcpSetNodeSocket(node, rec.hSocket);
        g_dwTcpNodeUsed.fetch_add(1);
        added = true;
        break;
      }
      if (!added) MT_LOG_ERROR(kTcpSockModule, "[OnWatchSocket]SOCK_ADD FULL!\n");
      (void)ZurSemGive(g_hSyncSem);
      break;
    }
    case SOCK_DEL: {
      if (payload_len < static_cast<ssize_t>(sizeof(uint32_t))) break;
      uint32_t sock;
      std::memcpy(&sock, payload, sizeof sock);
      if (!TcpCloseEnded(sock)) DelNodeFromList(sock);
      (void)ZurSemGive(g_hSyncSem);
      break;
    }
    case SOCK_SET_CALLBACK:
      if (payload_len < static_cast<ssize_t>(sizeof(TTcpCallBackInfo))) break;
      std::memcpy(&g_tTcpCallBack, payload, sizeof g_tTcpCallBack);
      break;
    default:
      break;
  }
}

// Receive task: reads the node sockets poll found readable. ready[i] is the
// entry index of fds[i].
void OnDispatchMsg(const pollfd* fds, const uint32_t* ready, size_t count, uint8_t* buf) {
  MT_LOG_DEBUG(kTcpSockModule, "[OnDispatchMsg]OnDispatchMsg start");
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    TTcpNodeInfo& node = g_atTcpNodeList[ready[i]];
    const uint32_t sock = TcpNodeSocket(node);
    // Removed (by a command handled in this round) since poll looked.
    if (sock == 0 || sock != static_cast<uint32_t>(fds[i].fd)) continue;
    MT_LOG_DEBUG(kTcpSockModule, "[OnDispatchMsg]OnDispatchMsg nIndex:%d,listen=%d", static_cast<int>(ready[i]),
                 static_cast<int>(node.dwListen));
    if (node.dwListen != 0) continue;
    const uint32_t session = node.dwSession;
    ssize_t real = ::recv(static_cast<int>(sock), buf, kTcpRecvBufSize, MSG_DONTWAIT);
    if (real < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;  // nothing yet
    if (real <= 0) {
      MT_LOG_INFO(kTcpSockModule, "[OnDispatchMsg]DelNodeFromList hNode[%u],nReal =%d!\n", sock,
                  static_cast<int>(real));
      // The owner may still be sending on it: it stays open until the
      // owner's TcpDisconnect. A descriptor that is no longer open is
      // forgotten.
      DelNodeFromList(sock, real < 0 && errno == EBADF ? TcpNodeEnd::kForget : TcpNodeEnd::kShutDown);
    }
    if (g_tTcpCallBack.pfnCallBack != nullptr) {
      g_tTcpCallBack.pfnCallBack(sock, session, buf, static_cast<int32_t>(real));
    }
  }
  MT_LOG_DEBUG(kTcpSockModule, "[OnDispatchMsg]OnDispatchMsg end");
}

void TcpSocketRcvTaskProc(void*) {
  // g_hExitTaskSem was taken for this task by TcpSocketInit; it is given
  // back as the task's last act.
  {
    const int ctl = g_aTcpCtlFd[0];
    if (ctl >= 0) {
      auto buf = std::make_unique<uint8_t[]>(kTcpRecvBufSize);
      auto fds = std::make_unique<pollfd[]>(kTcpMaxNodes + 1);
      auto index = std::make_unique<uint32_t[]>(kTcpMaxNodes + 1);
      g_bTcpExit.store(false);
      MT_LOG_INFO(kTcpSockModule, "[TcpSocketRcvTaskProc]begin");
      for (;;) {
        // The read set: the control channel and every connected socket.
        size_t n = 0;
        fds[n++] = pollfd{ctl, POLLIN, 0};
        for (uint32_t i = 0; i < kTcpMaxNodes; ++i) {
          const TTcpNodeInfo& node = g_atTcpNodeList[i];
          const uint32_t sock = TcpNodeSocket(node);
          if (sock == 0 || node.dwListen != 0) continue;
          index[n] = i;
          fds[n++] = pollfd{static_cast<int>(sock), POLLIN, 0};
        }
        const int rc = ::poll(fds.get(), n, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;  // the channel is gone
        if (fds[0].revents & POLLIN) {
          std::memset(buf.get(), 0, kTcpCtlMsgMax);
          const ssize_t len = ::recv(ctl, buf.get(), kTcpCtlMsgMax, MSG_DONTWAIT);
          (void)g_dwTcpCtlSeq.load(std::memory_order_acquire);
          if (len >= static_cast<ssize_t>(sizeof(uint32_t))) {
            uint32_t cmd;
            std::memcpy(&cmd, buf.get(), sizeof cmd);
            if (cmd == SOCK_EXIT) {
              MT_LOG_INFO(kTcpSockModule, "[TcpSocketRcvTaskProc SOCK_EXIT");
              g_bTcpExit.store(true);
            } else if (cmd == SOCK_ADD || cmd == SOCK_DEL || cmd == SOCK_SET_CALLBACK) {
              MT_LOG_INFO(kTcpSockModule, "[TcpSocketRcvTaskProc]dwCmd= %d,nLen=%d", static_cast<int>(cmd),
                          static_cast<int>(len));
              OnWatchSocket(cmd, buf.get() + sizeof cmd, len - static_cast<ssize_t>(sizeof cmd));
            }
          }
        }
        if (g_bTcpExit.load()) {
          for (TTcpNodeInfo& node : g_atTcpNodeList) {
            const uint32_t sock = TcpNodeSocket(node);
            if (sock == 0) continue;
            (void)SockClose(static_cast<int32_t>(sock));
            TcpSetNodeSocket(node, 0);
          }
          g_dwTcpNodeUsed.store(0);
          TcpCloseAllEnded();
          break;
        }
        OnDispatchMsg(fds.get() + 1, index.get() + 1, n - 1, buf.get());
      }
    }
  }
  (void)ZurSemGive(g_hExitTaskSem);
}

// Sends on the control channel, waiting a bounded time for room.
ssize_t TcpCtlSend(const void* data, size_t len) {
  const int fd = g_aTcpCtlFd[1];
  if (fd < 0) return -1;
  for (;;) {
    const ssize_t n = ::send(fd, data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd p{fd, POLLOUT, 0};
    if (ZurClockPoll(&p, 1, kTcpCtlSendWaitMs) <= 0) return -1;
  }
}

// Waits for a non-blocking connect to end, at most timeoutMs of platform
// time: true when connected.
bool TcpWaitConnected(int fd, uint32_t timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  if (ZurClockPoll(&p, 1, timeoutMs) <= 0) return false;
  int err = 0;
  socklen_t len = sizeof err;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// Connects fd to addr: non-blocking with a limit, then blocking again.
bool TcpConnectNonBlocking(int fd, const sockaddr* addr, socklen_t addr_len, uint32_t timeoutMs) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool ok = ::connect(fd, addr, addr_len) == 0;
  if (!ok && errno == EINPROGRESS) ok = TcpWaitConnected(fd, timeoutMs);
  return ok && ::fcntl(fd, F_SETFL, flags) == 0;
}

void TcpSetSockOpt(int fd) {
  const int on = 1;
  const int sndbuf = kTcpSendBufSize;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  (void)::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// Copies text into a field of `size` bytes, cut to fit with its NUL.
void TcpCopyText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text == nullptr) return;
  const size_t n = ::strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

}  // namespace

int TcpSendCtlMsg(uint32_t dwCmd, const void* pData, int32_t len) {
  if (g_aTcpCtlFd[1] < 0 || len < 0 || len > static_cast<int32_t>(kTcpCtlPayloadMax)) return 0;
  uint8_t msg[kTcpCtlMsgMax] = {};
  std::memcpy(msg, &dwCmd, sizeof dwCmd);
  if (pData != nullptr) {
    if (len <= 0) {
      MT_LOG_ERROR(kTcpSockModule, "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(msg + sizeof dwCmd)),
                   static_cast<int>(kTcpCtlPayloadMax), static_cast<unsigned>(reinterpret_cast<uintptr_t>(pData)),
                   static_cast<int>(len), __FILE_NAME__, __LINE__);
    } else {
      std::memcpy(msg + sizeof dwCmd, pData, static_cast<size_t>(len));
    }
  }
  const size_t want = sizeof dwCmd + static_cast<size_t>(len);
  g_dwTcpCtlSeq.fetch_add(1, std::memory_order_acq_rel);
  return TcpCtlSend(msg, want) == static_cast<ssize_t>(want) ? 1 : 0;
}

int TcpSocketInit(int bSockInit) {
  MT_LOG_INFO(kTcpSockModule, "[TcpSocketInit]  init start");
  if (g_bTcpInitialised.load()) return 1;
  if (bSockInit != 0) (void)SockInit();
  if (!TcpCreateWatchSocket()) return 0;
  if (g_hExitTaskSem != nullptr) (void)ZurSemDelete(g_hExitTaskSem);
  g_hExitTaskSem = nullptr;
  if (ZurSemBCreate(&g_hExitTaskSem) != 1) {
    g_hExitTaskSem = nullptr;
    MT_LOG_ERROR(kTcpSockModule, "[TcpSocketInit]ZurSemBCreate g_hExitTaskSem Error\n");
    return 0;
  }
  if (g_hSyncSem != nullptr) (void)ZurSemDelete(g_hSyncSem);
  g_hSyncSem = nullptr;
  if (ZurSemBCreate(&g_hSyncSem) != 1) {
    g_hSyncSem = nullptr;
    MT_LOG_ERROR(kTcpSockModule, "[TcpSocketInit]ZurSemBCreate g_hSyncSem Error\n");
    return 0;
  }
  // The task holds g_hExitTaskSem for its whole life. It is taken here, on
  // the task's behalf, so that a clean-up right after the start cannot take
  // it before the task does.
  (void)ZurSemTakeByTime(g_hExitTaskSem, 0);
  // g_hSyncSem starts taken, so that each caller's take pairs with the
  // task's answer to its own command: a connect returns once its socket is
  // listed, a disconnect once its socket is closed.
  (void)ZurSemTakeByTime(g_hSyncSem, 0);
  TcpClearNodeList();
  g_dwTcpEndedCount = 0;
  g_tTcpCallBack = TTcpCallBackInfo{};
  g_bTcpExit.store(false);
  ZurTaskId id = 0;
  g_hTcpRcvTask.store(ZurTaskCreate(&TcpSocketRcvTaskProc, kTcpSockTaskName, kTcpSockTaskPriority, kTcpSockTaskStack,
                                    nullptr, 0, &id));
  if (g_hTcpRcvTask.load() == 0) {
    (void)ZurSemGive(g_hExitTaskSem);
    return 0;
  }
  g_bTcpInitialised.store(true);
  MT_LOG_INFO(kTcpSockModule, "[TcpSocketInit]  init end");
  return 1;
}

int TcpSocketClean(int bSockCleanUp) {
  if (!g_bTcpInitialised.load()) return 1;
  bool ended = false;
  if (g_hTcpRcvTask.load() != 0) {
    if (g_hExitTaskSem != nullptr) {
      (void)TcpSendCtlMsg(SOCK_EXIT, nullptr, 0);
      g_bTcpExit.store(true);
      MT_LOG_INFO(kTcpSockModule, "[TcpSocketClean TcpSendCtlMsg SOCK_EXIT");
      ended = ZurSemTakeByTime(g_hExitTaskSem, kTcpExitWaitMs) == 1;
      if (!ended) (void)ZurTaskTerminate(g_hTcpRcvTask.load());
    } else {
      (void)ZurTaskTerminate(g_hTcpRcvTask.load());
    }
    g_hTcpRcvTask.store(0);
  }
  if (ended) {
    // A task that left its loop on a poll error kept its sockets open.
    for (TTcpNodeInfo& node : g_atTcpNodeList) {
      const uint32_t sock = TcpNodeSocket(node);
      if (sock != 0) (void)SockClose(static_cast<int32_t>(sock));
    }
    TcpCloseAllEnded();
  }
  if (g_hExitTaskSem != nullptr) (void)ZurSemDelete(g_hExitTaskSem);
  if (g_hSyncSem != nullptr) (void)ZurSemDelete(g_hSyncSem);
  g_hExitTaskSem = nullptr;
  g_hSyncSem = nullptr;
  TcpCloseCtlChannel();
  if (bSockCleanUp != 0) (void)SockCleanUp();
  TcpClearNodeList();
  g_tTcpCallBack = TTcpCallBackInfo{};
  g_bTcpInitialised.store(false);
  return 1;
}

int TcpSetCallBack(const TTcpCallBackInfo& info) {
  return TcpSendCtlMsg(SOCK_SET_CALLBACK, &info, static_cast<int32_t>(sizeof info));
}

uint32_t TcpConnect(uint32_t dwIp, uint16_t wPort, uint32_t dwSession, const char* pchIpv6, int bIsIpv4) {
  return TcpConnectWithin(dwIp, wPort, dwSession, pchIpv6, bIsIpv4, kTcpConnectTimeoutMs);
}

namespace {

// Waits for the receive task's answer to a SOCK_ADD or SOCK_DEL. The task
// itself (a callback that connects or disconnects) does not wait for its
// own answer: it comes only after the callback has returned.
bool TcpWaitSync() {
  if (ZurTaskSelf() == g_hTcpRcvTask.load()) return true;
  return ZurSemTakeByTime(g_hSyncSem, kTcpSyncWaitMs) == 1;
}

}  // namespace

uint32_t TcpConnectWithin(uint32_t dwIp, uint16_t wPort, uint32_t dwSession, const char* pchIpv6, int bIsIpv4,
                          uint32_t timeoutMs) {
  if (g_dwTcpNodeUsed.load() >= kTcpMaxNodes) return 0;
  TTcpNodeInfo rec{};
  int fd = -1;
  bool connected = false;
  if (bIsIpv4 != 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
      MT_LOG_ERROR(kTcpSockModule, "[TcpConnect]create sock Error\n");
      return 0;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(wPort);
    peer.sin_addr.s_addr = dwIp;
    connected = TcpConnectNonBlocking(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer, timeoutMs);
    if (connected) {
      sockaddr_in local{};
      socklen_t len = sizeof local;
      (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
      rec.dwLocalIp = local.sin_addr.s_addr;
      rec.wLocalPort = ntohs(local.sin_port);
      const auto* l = reinterpret_cast<const uint8_t*>(&rec.dwLocalIp);
      const auto* p = reinterpret_cast<const uint8_t*>(&dwIp);
      MT_LOG_INFO(kTcpSockModule, "[TcpConnect]Local:%u.%u.%u.%u:%u, Peer:%u.%u.%u.%u:%u\n", l[0], l[1], l[2], l[3],
                  rec.wLocalPort, p[0], p[1], p[2], p[3], wPort);
    }
  } else {
    MT_LOG_INFO(kTcpSockModule, "[TcpConnect]pchIpv6 =%s \n", pchIpv6 != nullptr ? pchIpv6 : "");
    fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
      MT_LOG_ERROR(kTcpSockModule, "[TcpConnect]create sock Error\n");
      return 0;
    }
    sockaddr_in6 peer{};
    peer.sin6_family = AF_INET6;
    peer.sin6_port = htons(wPort);
    // A text that is no IPv6 address fails like a refused connect.
    connected = pchIpv6 != nullptr && ZurInetPton(AF_INET6, pchIpv6, &peer.sin6_addr) == 1 &&
                TcpConnectNonBlocking(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer, timeoutMs);
    if (connected) {
      sockaddr_in6 local{};
      socklen_t len = sizeof local;
      char text[34] = {};
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        MT_LOG_WARN(kTcpSockModule, "[TcpConnect] ipv6 getsockname error");
      } else if (ZurInetNtop(AF_INET6, &local.sin6_addr, text, sizeof text) == nullptr) {
        text[0] = '\0';
      }
      rec.wLocalPort = ntohs(local.sin6_port);
      TcpCopyText(rec.achLocalIpv6, sizeof rec.achLocalIpv6, text);
      TcpCopyText(rec.achPeerIpv6, sizeof rec.achPeerIpv6, pchIpv6);
      MT_LOG_INFO(kTcpSockModule, "[TcpConnect]LocalIpv6 = %s,port = %d", text, rec.wLocalPort);
      MT_LOG_INFO(kTcpSockModule, "[TcpConnect]PeerIpv6 = %s,port = %d", pchIpv6, wPort);
    }
  }
  if (!connected) {
    ::close(fd);
    // A peer that refuses or does not answer is no fault of this process.
    MT_LOG_WARN(kTcpSockModule, "[TcpConnect]bIpv4 =%d connect Error(%x:%d),code:%d\n", bIsIpv4, dwIp, wPort, -1);
    return 0;
  }
  rec.hSocket = static_cast<uint32_t>(fd);
  rec.dwSession = dwSession;
  rec.dwListen = 0;
  rec.dwPeerIp = bIsIpv4 != 0 ? dwIp : 0;
  rec.wPeerPort = wPort;
  rec.dwIsIpv4 = bIsIpv4 != 0 ? 1 : 0;
  (void)TcpSendCtlMsg(SOCK_ADD, &rec, static_cast<int32_t>(sizeof rec));
  TcpSetSockOpt(fd);
  if (TcpWaitSync()) return rec.hSocket;
  ::close(fd);
  return 0;
}

int TcpDisconnect(uint32_t sock) {
  if (TcpSendCtlMsg(SOCK_DEL, &sock, static_cast<int32_t>(sizeof sock)) != 1) return 0;
  return TcpWaitSync() ? 1 : 0;
}

int32_t TcpSend(uint32_t sock, const void* data, uint32_t len) {
  if (len == 0 || len > kTcpSendMax || data == nullptr) return 0;
  // MSG_NOSIGNAL: a peer that went away is an error, not a SIGPIPE.
  return static_cast<int32_t>(::send(static_cast<int>(sock), data, len, MSG_NOSIGNAL));
}

uint32_t TcpSendAll(uint32_t sock, const void* data, uint32_t len, uint32_t timeoutMs) {
  if (data == nullptr) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint64_t deadline = ZurClockNowMs() + timeoutMs;
  uint32_t done = 0;
  while (done < len) {
    const ssize_t n = ::send(static_cast<int>(sock), p + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    const uint64_t now = ZurClockNowMs();
    if (now >= deadline) break;
    pollfd w{static_cast<int>(sock), POLLOUT, 0};
    if (ZurClockPoll(&w, 1, static_cast<int64_t>(deadline - now)) < 0) break;
  }
  return done;
}

int TcpShutdownWrite(uint32_t sock) { return ::shutdown(static_cast<int>(sock), SHUT_WR) == 0 ? 1 : 0; }

uint32_t TcpNodeCount() { return g_dwTcpNodeUsed.load(); }

bool TcpNodeListed(uint32_t sock) {
  if (sock == 0) return false;
  for (const TTcpNodeInfo& node : g_atTcpNodeList) {
    if (TcpNodeSocket(node) == sock) return true;
  }
  return false;
}
