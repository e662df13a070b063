// Listening and connecting nodes, the listen registry and address lookup.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "node_table.h"
#include "zur/clock.h"
#include "zur/log.h"

namespace {

constexpr int kNodeSockBuf = 0x200000;
constexpr int kSendTimeoutSec = 5;

void LogStep(const char* func, const char* step, int err) {
  ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s | errcode : %d\n", step, err);
}

socklen_t AddrLen(const TZurNetAddr& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool FamilyOk(const TZurNetAddr& a) { return a.ss_family == AF_INET || a.ss_family == AF_INET6; }

void SetPort(TZurNetAddr* a, uint16_t port) {
  if (a->ss_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(a)->sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in*>(a)->sin_port = htons(port);
  }
}

uint16_t GetPort(const TZurNetAddr& a) {
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}

TZurNetAddr Ipv4Addr(uint32_t ip, uint16_t port) {
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = ip;
  in->sin_port = htons(port);
  return a;
}

bool IsIpv6Any(const TZurNetAddr& a) {
  if (a.ss_family != AF_INET6) return false;
  const in6_addr& ad = reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr;
  return memcmp(&ad, &in6addr_any, sizeof(ad)) == 0;
}

bool IsAny(const TZurNetAddr& a) {
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr == htonl(INADDR_ANY);
  }
  return IsIpv6Any(a);
}

// A listening node asked for the any address binds the loopback address of
// its family unless the any address was allowed.
TZurNetAddr ListenAddr(TZurNetAddr a) {
  if (!IsAny(a) || g_tNodeMan.listenAny.load()) return a;
  if (a.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&a)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else {
    reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr = in6addr_loopback;
  }
  return a;
}

void SetNodeSockOpts(int sock, const char* func, bool accepted) {
  int one = 1;
  int buf = kNodeSockBuf;
  if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0) {
    LogStep(func, accepted ? "accept setsockopt(TCP_NODELAY) fail" : "set sock option TCP_NODELAY fail",
            errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &buf, sizeof(buf)) != 0) {
    LogStep(func, accepted ? "accept setsockopt(SO_SNDBUF) fail" : "set sock option SO_SNDBUF fai",
            errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf)) != 0) {
    LogStep(func, accepted ? "accept setsockopt(SO_RCVBUF) fail" : "set sock option SO_RCVBUF fail",
            errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one)) != 0) {
    LogStep(func,
            accepted ? "accept setsockopt(SO_KEEPALIVE) fail" : "set sock option SO_KEEPALIVE fail",
            errno);
  }
  // Both sides get the 5 s send time-out: a peer that stops reading must not
  // hold the dispatch task (and with it every other node) for ever.
  timeval tv{kSendTimeoutSec, 0};
  if (setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0) {
    LogStep(func, "set sock option SO_SNDTIMEO fail", errno);
  }
}

uint32_t ReadOpt(int sock, int level, int name, const char* failText, const char* okFmt) {
  int v = 0;
  socklen_t len = sizeof(v);
  if (getsockopt(sock, level, name, &v, &len) != 0) {
    LogStep("RegListenSock", failText, errno);
    return 2;
  }
  ZUR_LOG("CON", "RegListenSock", ZUR_LOG_INFOR, okFmt, sock, v);
  return v != 0 ? 1 : 0;
}

int RegListenSock(int sock, uint32_t* pIndex, cb_setappid cb, cb_net_setappid netCb,
                  const TZurNetAddr& addr) {
  TNodeMan& m = g_tNodeMan;
  // The socket's options are read (and logged) before the table is locked.
  uint32_t v6only = addr.ss_family == AF_INET6
                        ? ReadOpt(sock, IPPROTO_IPV6, IPV6_V6ONLY,
                                  "getsockopt(IPPROTO_IPV6, IPV6_V6ONLY)failed",
                                  "getsockopt(%d, IPPROTO_IPV6, IPV6_V6ONLY)succ(%d)\n")
                        : 2;
  uint32_t reuseaddr = ReadOpt(sock, SOL_SOCKET, SO_REUSEADDR,
                               "getsockopt(SOL_SOCKET, SO_REUSEADDR)failed",
                               "getsockopt(%d, SOL_SOCKET, SO_REUSEADDR)succ(%d)\n");
  std::lock_guard<std::mutex> lock(m.tableLock);
  for (uint32_t tries = 0; tries < kListenMax; ++tries) {
    uint32_t index = (m.dwLastListen % kListenMax) + 1;
    m.dwLastListen = index;
    TListenEntry& l = m.atListen[index - 1];
    if (l.valid.load() != 0) continue;
    l.pfCb = cb;
    l.pfNetCb = netCb;
    l.hasHook = (cb != nullptr || netCb != nullptr) ? 1 : 0;
    l.tAddr = addr;
    ZurNetAddrToStr(&addr, l.achText, ZUR_NODE_ADDR_TEXT);
    l.v6only = v6only;
    l.reuseaddr = reuseaddr;
    l.exclusive = 2;
    l.sock.store(sock);
    l.polled.store(1);
    l.valid.store(1, std::memory_order_release);
    *pIndex = index;
    return 1;
  }
  return 0;
}

void ClearListen(TListenEntry& l) {
  l.valid.store(0);
  l.polled.store(0);
  l.sock.store(-1);
  l.tAddr = TZurNetAddr{};
  l.pfCb = nullptr;
  l.pfNetCb = nullptr;
  l.hasHook = 0;
  memset(l.achText, 0, sizeof(l.achText));
  l.v6only = l.reuseaddr = l.exclusive = 2;
}

int SetBlocking(int sock, bool blocking) {
  int fl = fcntl(sock, F_GETFL, 0);
  if (fl < 0) return -1;
  fl = blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK);
  return fcntl(sock, F_SETFL, fl);
}

}  // namespace

void ZurSetNodeListenAny(int allow) { g_tNodeMan.listenAny.store(allow != 0); }

// ---------------------------------------------------------------- listening

int CreateTcpNodeNoRegist(bool reuse, bool v6only, int32_t* pnErr, TZurNetAddr local) {
  const char* func = "CreateTcpNodeNoRegist";
  int family = FamilyOk(local) ? local.ss_family : AF_UNSPEC;
  int sock = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto fail = [&](const char* step, int stepNo) {
    int err = errno;
    LogStep(func, step, err);
    if (sock >= 0) close(sock);
    if (pnErr != nullptr) *pnErr = err * 256 + stepNo;
    return -1;
  };
  if (sock < 0) return fail("get socket fail", 1);
  ZUR_LOG("CON", func, ZUR_LOG_INFOR, "new sock : %d\n", sock);
  int one = 1;
  if (reuse && setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
    return fail("set reuseaddr fail", 3);
  }
  if (IsIpv6Any(local)) {
    int v = v6only ? 1 : 0;
    if (setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v, sizeof(v)) != 0) {
      return fail("set v6only fail", 5);
    }
  }
  if (bind(sock, reinterpret_cast<const sockaddr*>(&local), AddrLen(local)) != 0) {
    return fail("bind error", 6);
  }
  if (listen(sock, 15) != 0) return fail("listen error", 7);
  if (pnErr != nullptr) *pnErr = 0;
  return sock;
}

int _ZurCreateTcpNode(bool reuse, cb_setappid cb, cb_net_setappid netCb, TZurNetAddr local) {
  const char* func = "_ZurCreateTcpNode";
  char text[ZUR_NODE_ADDR_TEXT];
  ZurNetAddrToStr(&local, text, sizeof(text));
  ZUR_LOG("CON", func, ZUR_LOG_INFOR, "tLclAddr(%s), bTcpNodeReuse:%d, cb(%p, %p)\n", text,
          reuse ? 1 : 0, reinterpret_cast<void*>(cb), reinterpret_cast<void*>(netCb));
  if (cb != nullptr && netCb != nullptr) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "cb_setappid: %p, cb_net_setappid: %p, both set, not allow\n",
            reinterpret_cast<void*>(cb), reinterpret_cast<void*>(netCb));
    return -1;
  }
  if (!FamilyOk(local)) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s : %d\n", "invalid family", local.ss_family);
    return -1;
  }
  TZurNetAddr bindAddr = ListenAddr(local);
  ZurNetAddrToStr(&bindAddr, text, sizeof(text));
  int sock = CreateTcpNodeNoRegist(reuse, false, nullptr, bindAddr);
  if (sock < 0) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "creating node %s failed\n", text);
    return -1;
  }
  uint32_t index = 0;
  if (RegListenSock(sock, &index, cb, netCb, bindAddr) == 0) {
    close(sock);
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s", "regist socket failed, close it.\n");
    return -1;
  }
  ZUR_LOG("CON", func, ZUR_LOG_INFOR, "listen %s OK, RegIndex=%u, nSockFd=%d!\n", text, index, sock);
  PostDaemonWake();
  return sock;
}

int ZurCreateTcpNode(uint32_t ip, uint16_t port, bool reuse, cb_setappid cb) {
  return _ZurCreateTcpNode(reuse, cb, nullptr, Ipv4Addr(ip, port));
}

int ZurNetCreateTcpNode(bool reuse, cb_net_setappid netCb, TZurNetAddr local) {
  return _ZurCreateTcpNode(reuse, nullptr, netCb, local);
}

int UnRegListenSock(int sock) {
  TNodeMan& m = g_tNodeMan;
  ZUR_LOG("CON", "UnRegListenSock", ZUR_LOG_INFOR, "sock:%d\n", sock);
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m.tableLock);
    for (TListenEntry& l : m.atListen) {
      if (l.valid.load() == 0 || l.sock.load() != sock || sock < 0) continue;
      ClearListen(l);
      found = true;
      break;
    }
  }
  if (found) {
    // The post daemon may be polling it, which keeps it listening until the
    // poll returns: stop it listening now.
    shutdown(sock, SHUT_RDWR);
    close(sock);
    PostDaemonWake();
    return 1;
  }
  ZUR_LOG("CON", "UnRegListenSock", ZUR_LOG_ERROR, "sock:%d, not found\n", sock);
  return 0;
}

int ZurCloseTcpNode(int sock) {
  ZUR_LOG("CON", "ZurCloseTcpNode", ZUR_LOG_INFOR, "sock:%d\n", sock);
  return UnRegListenSock(sock);
}

int UnRegListenNode(uint32_t index) {
  if (index < 1 || index > kListenMax) {
    ZUR_LOG("CON", "UnRegListenNode", ZUR_LOG_ERROR, "invalid node:%d\n", static_cast<int>(index));
    return 0;
  }
  int sock;
  {
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    TListenEntry& l = g_tNodeMan.atListen[index - 1];
    sock = l.sock.load();
    if (l.valid.load() == 0 || sock < 0) return 0;
  }
  return UnRegListenSock(sock);
}

// Runs on the post daemon for a readable listen entry.
void NodeAcceptOne(uint32_t index) {
  const char* func = "PostDaemon";
  TListenEntry& l = g_tNodeMan.atListen[index - 1];
  int lsock = l.sock.load();
  if (l.valid.load() == 0 || lsock < 0) return;
  TZurNetAddr peer{};
  socklen_t len = sizeof(peer);
  int sock = accept4(lsock, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (sock < 0) {
    LogStep(func, "accept fail", errno);
    return;
  }
  SetNodeSockOpts(sock, func, true);
  uint32_t node = 0;
  if (Regist(sock, &node, 10, 3, 0, peer, true) == 0) {
    close(sock);
    return;
  }
  cb_setappid cb;
  cb_net_setappid netCb;
  {
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    cb = l.pfCb;
    netCb = l.pfNetCb;
  }
  if (cb == nullptr && netCb == nullptr) return;
  uint16_t app = 0;
  int keep;
  if (cb != nullptr) {
    uint32_t ip = peer.ss_family == AF_INET
                      ? reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr
                      : 0;
    keep = cb(node, &app, ip, GetPort(peer));
  } else {
    keep = netCb(node, &app, peer);
  }
  if (keep == 0) {
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "close node:%u, reason:%d\n", node, ZUR_DISC_APP);
    NodeUnRegist(node, ZUR_DISC_APP);
    return;
  }
  if (app >= 1 && app <= 4095) {
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    TNodeEntry* e = NodeEntryGet(node);
    // The heartbeat scan skips a node with an application id.
    if (e != nullptr) e->wAppId = app;
  } else {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "waid(%u) error\n", app);
  }
}

// ---------------------------------------------------------------- connecting

int zur_tcp_connect_to(const TZurNetAddr* dst, const TZurNetAddr* lcl, bool bindLcl,
                       uint32_t timeoutMs, bool v6only, int32_t* bindFailed) {
  const char* func = "zur_tcp_connect_to";
  if (dst == nullptr) return -1;
  char dstText[ZUR_NODE_ADDR_TEXT] = "";
  char lclText[ZUR_NODE_ADDR_TEXT] = "";
  ZurNetAddrToStr(dst, dstText, sizeof(dstText));
  if (lcl != nullptr) ZurNetAddrToStr(lcl, lclText, sizeof(lclText));
  ZUR_LOG("CON", func, ZUR_LOG_INFOR,
          "ptDst(%p|%s) ptLcl(%p|%s) bindLcl:%u timeout:%ums v6only:%u bindFail:%p\n",
          static_cast<const void*>(dst), dstText, static_cast<const void*>(lcl), lclText,
          bindLcl ? 1u : 0u, timeoutMs, v6only ? 1u : 0u, static_cast<void*>(bindFailed));
  int sock = socket(dst->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    LogStep(func, "create socket fail", errno);
    return -1;
  }
  auto fail = [&](const char* step, int err) {
    LogStep(func, step, err);
    close(sock);
    return -1;
  };
  if (bindLcl && lcl != nullptr) {
    if (lcl->ss_family != dst->ss_family) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "param error dst family(%d) bindLcl(%lu) lcl family(%d)!\n",
              dst->ss_family, 1ul, lcl->ss_family);
      close(sock);
      return -1;
    }
    if (lcl->ss_family == AF_INET6) {
      int v = v6only ? 1 : 0;
      if (setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v, sizeof(v)) != 0) {
        return fail("force disable ipv6_v6only fail", errno);
      }
    }
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "ready to bind socket:%d bind addr(%s)\n", sock, lclText);
    if (bind(sock, reinterpret_cast<const sockaddr*>(lcl), AddrLen(*lcl)) != 0) {
      if (bindFailed != nullptr) *bindFailed = 1;
      return fail("bind local fail", errno);
    }
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "socket:%d bind addr(%s[%hu]) successfully!\n", sock,
            lclText, GetPort(*lcl));
  }
  if (bindFailed != nullptr) *bindFailed = 0;
  if (SetBlocking(sock, false) != 0) return fail("socket set nonblocking failed", errno);
  if (connect(sock, reinterpret_cast<const sockaddr*>(dst), AddrLen(*dst)) == 0) {
    if (SetBlocking(sock, true) != 0) LogStep(func, "retrieve blocking fail", errno);
    return sock;
  }
  if (errno != EINPROGRESS) return fail("connecting fail", errno);
  pollfd pfd{sock, POLLOUT, 0};
  int rc = ZurClockPoll(&pfd, 1, timeoutMs == 0 ? -1 : static_cast<int64_t>(timeoutMs));
  if (rc <= 0) return fail("event check fail", rc == 0 ? ETIMEDOUT : errno);
  int soErr = 0;
  socklen_t len = sizeof(soErr);
  if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) {
    return fail("get SO_ERROR fail", errno);
  }
  if (soErr != 0) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "connect asyn error| errcode : %d\n", soErr);
    close(sock);
    return -1;
  }
  if (SetBlocking(sock, true) != 0) LogStep(func, "retrieve blocking fail", errno);
  return sock;
}

uint32_t _ZurConnectTcpNodeEx(uint16_t hb, uint8_t hbNum, uint32_t timeoutMs, TZurNetAddr* local,
                              uint16_t minPort, uint16_t maxPort, TZurNetAddr remote,
                              uint16_t appId, bool bindLocalIp) {
  const char* func = "_ZurConnectTcpNodeEx";
  char rmtText[ZUR_NODE_ADDR_TEXT] = "";
  char lclText[ZUR_NODE_ADDR_TEXT] = "";
  ZurNetAddrToStr(&remote, rmtText, sizeof(rmtText));
  if (local != nullptr) ZurNetAddrToStr(local, lclText, sizeof(lclText));
  ZUR_LOG("CON", func, ZUR_LOG_INFOR,
          "rmt(%s) hb:%u, hbnum:%u timeout(%ums) lcl(%p|%s), port:(%u, %u) aid:%u, bindIp:%d\n",
          rmtText, hb, hbNum, timeoutMs, static_cast<void*>(local), lclText, minPort, maxPort,
          appId, bindLocalIp ? 1 : 0);
  if (!FamilyOk(remote)) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s : %d\n", "invalid remote family", remote.ss_family);
    return 0;
  }
  if (minPort > maxPort) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR,
            "argument error:wMinPort(%u) should not be bigger than wMaxPort(%u)!\n", minPort,
            maxPort);
    return 0;
  }
  if (bindLocalIp && local == nullptr) {
    ZUR_LOG("CON", func, ZUR_LOG_ERROR,
            "argument error:bBindLocalIP(%d), local addr(%p), port range(%u, %u)\n", 1,
            static_cast<void*>(local), minPort, maxPort);
    return 0;
  }
  if (bindLocalIp) {
    if (!FamilyOk(*local)) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s : %d\n", "invalid local family", local->ss_family);
      return 0;
    }
    if (local->ss_family != remote.ss_family) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "local addr family %d, but remote addr family %d!\n",
              local->ss_family, remote.ss_family);
      return 0;
    }
  }
  int sock = -1;
  if (minPort != 0 || maxPort != 0) {
    TZurNetAddr bindAddr{};
    if (bindLocalIp) {
      bindAddr = *local;
    } else if (remote.ss_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&bindAddr);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_any;
    } else {
      bindAddr = Ipv4Addr(htonl(INADDR_ANY), 0);
    }
    bool found = false;
    for (uint32_t port = minPort < 1 ? 1 : minPort; port <= maxPort; ++port) {
      SetPort(&bindAddr, static_cast<uint16_t>(port));
      int32_t bindFailed = 1;
      sock = zur_tcp_connect_to(&remote, &bindAddr, true, timeoutMs, false, &bindFailed);
      if (bindFailed == 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s", "bind fail port exceed range\n");
      return 0;
    }
    if (sock < 0) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s", "connect with bind fail\n");
      return 0;
    }
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "%s", "connect with bind success\n");
  } else {
    sock = zur_tcp_connect_to(&remote, nullptr, false, timeoutMs, false, nullptr);
    if (sock < 0) {
      ZUR_LOG("CON", func, ZUR_LOG_ERROR, "connect fail socket %d\n", sock);
      return 0;
    }
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "connect successfully socket %d\n", sock);
  }
  if (local != nullptr) {
    socklen_t len = sizeof(*local);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(local), &len) != 0) {
      local->ss_family = 0;
      LogStep(func, "get local addr fail", errno);
    }
    ZurNetAddrToStr(local, lclText, sizeof(lclText));
    ZUR_LOG("CON", func, ZUR_LOG_INFOR, "get local addr : %s \n", lclText);
  }
  SetNodeSockOpts(sock, func, false);
  uint32_t node = 0;
  if (Regist(sock, &node, hb, hbNum, appId, remote) == 0) {
    close(sock);
    ZUR_LOG("CON", func, ZUR_LOG_ERROR, "%s", "regist socket failed, close it.\n");
    return 0;
  }
  ZUR_LOG("CON", func, ZUR_LOG_INFOR, "connect ok socket %d, the nodeid = %u!\n", sock, node);
  PostDaemonWake();
  return node;
}

uint32_t ZurNetConnectTcpNodeEx(uint16_t hb, uint8_t hbNum, uint32_t timeoutMs, TZurNetAddr* local,
                                uint16_t minPort, uint16_t maxPort, TZurNetAddr remote,
                                uint16_t appId, bool bindLocalIp) {
  return _ZurConnectTcpNodeEx(hb, hbNum, timeoutMs, local, minPort, maxPort, remote, appId,
                              bindLocalIp);
}

uint32_t ZurNetConnectTcpNode(uint16_t hb, uint8_t hbNum, uint32_t timeoutMs,
                              TZurNetAddr* localOut, uint16_t appId, TZurNetAddr remote) {
  return _ZurConnectTcpNodeEx(hb, hbNum, timeoutMs, localOut, 0, 0, remote, appId, false);
}

uint32_t ZurConnectTcpNode(uint32_t ip, uint16_t port, uint16_t hb, uint8_t hbNum,
                           uint32_t timeoutMs, uint32_t* localIp, uint16_t appId) {
  TZurNetAddr local{};
  uint32_t node =
      _ZurConnectTcpNodeEx(hb, hbNum, timeoutMs, &local, 0, 0, Ipv4Addr(ip, port), appId, false);
  if (node != 0 && localIp != nullptr) {
    *localIp = local.ss_family == AF_INET
                   ? reinterpret_cast<const sockaddr_in*>(&local)->sin_addr.s_addr
                   : 0;
  }
  return node;
}

uint32_t ZurConnectTcpNodeEx(uint32_t ip, uint16_t port, uint16_t hb, uint8_t hbNum,
                             uint32_t timeoutMs, uint32_t* localIp, uint16_t minPort,
                             uint16_t maxPort, uint16_t appId, bool bindLocalIp) {
  if ((bindLocalIp && localIp == nullptr) || minPort > maxPort) return 0;
  TZurNetAddr local = Ipv4Addr(bindLocalIp ? *localIp : htonl(INADDR_ANY), 0);
  uint32_t node = _ZurConnectTcpNodeEx(hb, hbNum, timeoutMs, &local, minPort, maxPort,
                                       Ipv4Addr(ip, port), appId, bindLocalIp);
  if (node != 0 && localIp != nullptr) {
    *localIp = local.ss_family == AF_INET
                   ? reinterpret_cast<const sockaddr_in*>(&local)->sin_addr.s_addr
                   : 0;
  }
  return node;
}

// ---------------------------------------------------------------- lookup

int ZurNetGetAddrInfo(const char* host, const char* service, const TZurAddrInfo* hints,
                      TZurAddrInfo* out, int32_t* count) {
  if (out == nullptr || count == nullptr || *count <= 0) return 8;
  addrinfo h{};
  if (hints != nullptr) {
    h.ai_flags = hints->nFlags;
    h.ai_family = hints->nFamily;
    h.ai_socktype = hints->nSockType;
    h.ai_protocol = hints->nProtocol;
  }
  addrinfo* list = nullptr;
  int rc = getaddrinfo(host, service, &h, &list);
  if (rc != 0) {
    LogStep("ZurNetGetAddrInfo", "getaddrinfo failed", rc);
    *count = 0;
    return 1;
  }
  int32_t cap = *count;
  memset(out, 0, sizeof(TZurAddrInfo) * static_cast<size_t>(cap));
  int32_t n = 0;
  for (addrinfo* p = list; p != nullptr && n < cap; p = p->ai_next) {
    if (p->ai_addrlen > sizeof(TZurNetAddr)) continue;
    out[n].nFlags = p->ai_flags;
    out[n].nFamily = p->ai_family;
    out[n].nSockType = p->ai_socktype;
    out[n].nProtocol = p->ai_protocol;
    memcpy(&out[n].tAddr, p->ai_addr, p->ai_addrlen);
    ++n;
  }
  *count = n;
  freeaddrinfo(list);
  return 0;
}
