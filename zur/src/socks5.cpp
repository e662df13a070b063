// SOCKS5 proxy connections: greeting and authentication, CONNECT for a node
// behind the proxy, and UDP ASSOCIATE.
//
// Replies are read until they are complete: a proxy (or the network) may
// hand a reply over in several pieces, and the length of a CONNECT or UDP
// ASSOCIATE reply depends on its address type. A reply that ends early is a
// clear failure. The user name and password never reach a log line.

#include "zur/socks5.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "node_internal.h"
#include "zur/clock.h"
#include "zur/log.h"

namespace {

constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kAuthVersion = 1;
constexpr uint8_t kCmdConnect = 1;
constexpr uint8_t kCmdUdpAssociate = 3;
constexpr uint8_t kAtypIpv4 = 1;
constexpr uint8_t kAtypDomain = 3;
constexpr uint8_t kAtypIpv6 = 4;
constexpr uint32_t kMinConnectMs = 1000;
constexpr int kSockBufSize = 0x200000;

enum class ReadResult { kOk, kTimeout, kPollError, kClosed, kRecvError };

// Reads exactly len bytes before the deadline (platform time; no deadline
// when timeoutMs is 0). *got tells how many arrived.
ReadResult RecvExact(int sock, uint8_t* buf, uint32_t len, uint32_t timeoutMs, uint64_t startMs,
                     uint32_t* got, int* err) {
  *got = 0;
  *err = 0;
  while (*got < len) {
    int64_t wait = -1;
    if (timeoutMs != 0) {
      uint64_t now = ZurClockNowMs();
      uint64_t end = startMs + timeoutMs;
      wait = now >= end ? 0 : static_cast<int64_t>(end - now);
    }
    pollfd pfd{sock, POLLIN, 0};
    int rc = ZurClockPoll(&pfd, 1, wait);
    if (rc < 0) {
      *err = errno;
      return ReadResult::kPollError;
    }
    if (rc == 0) return ReadResult::kTimeout;
    ssize_t n = recv(sock, buf + *got, len - *got, 0);
    if (n == 0) return ReadResult::kClosed;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      *err = errno;
      return ReadResult::kRecvError;
    }
    *got += static_cast<uint32_t>(n);
  }
  return ReadResult::kOk;
}

bool SendAll(int sock, const uint8_t* data, uint32_t len) {
  uint32_t done = 0;
  while (done < len) {
    ssize_t n = send(sock, data + done, len - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<uint32_t>(n);
  }
  return true;
}

// The line printed when a reply ended before it was complete.
void PrintShortReply(const char* func, ReadResult r, uint32_t got, uint32_t want, int err) {
  if (r == ReadResult::kClosed) {
    ZurLevelPrintf(1, "[zur][%s]proxy closed the connection after %u of %u reply bytes!\n", func,
                   got, want);
  } else {
    ZurLevelPrintf(1, "[zur][%s]recv reply failed after %u of %u bytes, errno = %d\n", func, got,
                   want, err);
  }
}

uint16_t AddrPort(const TZurNetAddr& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

// "address" text of an address (without the port).
void AddrText(const TZurNetAddr& a, char* buf, size_t size) {
  buf[0] = '\0';
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf,
              static_cast<socklen_t>(size));
  } else if (a.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf,
              static_cast<socklen_t>(size));
  }
}

bool FamilyOk(int family) { return family == AF_INET || family == AF_INET6; }

// CONNECT or UDP ASSOCIATE request for an address: 10 or 22 bytes.
uint32_t BuildRequest(uint8_t cmd, const TZurNetAddr& a, uint8_t* out) {
  out[0] = kSocksVersion;
  out[1] = cmd;
  out[2] = 0;
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    out[3] = kAtypIpv4;
    memcpy(out + 4, &in.sin_addr, 4);
    memcpy(out + 8, &in.sin_port, 2);
    return 10;
  }
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
  out[3] = kAtypIpv6;
  memcpy(out + 4, &in6.sin6_addr, 16);
  memcpy(out + 20, &in6.sin6_port, 2);
  return 22;
}

// Reads a complete CONNECT / UDP ASSOCIATE reply: the four fixed bytes, then
// the bound address by its type and the port. buf holds at least 4 + 1 +
// 255 + 2 bytes; *len is what was read. An unknown address type stops after
// the four fixed bytes (the caller refuses the reply by them).
ReadResult ReadCommandReply(int sock, uint8_t* buf, uint32_t timeoutMs, uint32_t* len,
                            uint32_t* want, int* err) {
  uint64_t start = ZurClockNowMs();
  uint32_t got = 0;
  *len = 0;
  *want = 4;
  ReadResult r = RecvExact(sock, buf, 4, timeoutMs, start, &got, err);
  *len = got;
  if (r != ReadResult::kOk) return r;
  uint32_t rest = 0;
  switch (buf[3]) {
    case kAtypIpv4: rest = 4 + 2; break;
    case kAtypIpv6: rest = 16 + 2; break;
    case kAtypDomain:
      *want = 5;
      r = RecvExact(sock, buf + 4, 1, timeoutMs, start, &got, err);
      *len += got;
      if (r != ReadResult::kOk) return r;
      rest = static_cast<uint32_t>(buf[4]) + 2;
      break;
    default: return ReadResult::kOk;
  }
  *want = *len + rest;
  r = RecvExact(sock, buf + *len, rest, timeoutMs, start, &got, err);
  *len += got;
  return r;
}

// Prints why a command reply could not be read; timeoutLine is printed for a
// time-out with the time-out value.
void PrintReplyFailure(const char* func, ReadResult r, uint32_t len, uint32_t want, int err,
                       uint32_t timeoutMs, bool udp) {
  if (r == ReadResult::kPollError) {
    ZurLevelPrintf(1, "[zur][%s]select/epoll failed! %d\n", func, err);
  } else if (r == ReadResult::kTimeout) {
    if (udp) {
      ZurLevelPrintf(1, "[zur][ZurUdpAssociateThroughSock5Proxy]recv udp associate reply "
                        "timeout(%lu)! nRet %d!\n",
                     static_cast<unsigned long>(timeoutMs), 0);
    } else {
      ZurLevelPrintf(1, "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]recv connect reply "
                        "timeout(%d)! nRet %d!\n",
                     static_cast<int>(timeoutMs), 0);
    }
  } else {
    PrintShortReply(func, r, len, want, err);
  }
}

constexpr uint32_t kMaxRequest = 22;

// A command's reply as read: the fixed bytes, then the address and the port.
struct TCommandReply {
  uint8_t bytes[4 + 1 + 255 + 2] = {};
  uint32_t len = 0;
};

// Sends a CONNECT or UDP ASSOCIATE request for an address (built into req, at
// most kMaxRequest bytes) and reads the proxy's reply. The request's length,
// or 0 (the failure printed) when it could not be sent or the reply not read.
uint32_t RunCommand(int sock, uint8_t cmd, const TZurNetAddr& addr, uint32_t timeoutMs, uint8_t* req,
                    TCommandReply* reply) {
  const bool udp = cmd == kCmdUdpAssociate;
  const char* func = udp ? "ZurUdpAssociateThroughSock5Proxy" : "ZurNetConnectTcpNodeThroughSock5Proxy";
  const uint32_t reqLen = BuildRequest(cmd, addr, req);
  if (sock < 0 || !SendAll(sock, req, reqLen)) {
    ZurLevelPrintf(1, "[zur][%s]send %s request failed %d!\n", func, udp ? "udp associate" : "connect", errno);
    return 0;
  }
  uint32_t want = 0;
  int err = 0;
  const ReadResult r = ReadCommandReply(sock, reply->bytes, timeoutMs, &reply->len, &want, &err);
  if (r != ReadResult::kOk) {
    PrintReplyFailure(func, r, reply->len, want, err, timeoutMs, udp);
    return 0;
  }
  return reqLen;
}

void ToNetRecord(const TZurSock5Proxy* in, TZurNetSock5Proxy* out) {
  memset(out, 0, sizeof(*out));
  auto* a = reinterpret_cast<sockaddr_in*>(&out->tProxyAddr);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = in->dwProxyIp;
  a->sin_port = htons(in->wProxyPort);
  out->byAuthNum = in->byAuthNum;
  memcpy(out->abyAuthMethod, in->abyAuthMethod, sizeof(out->abyAuthMethod));
  // At most kZurSock5NameMax characters each; the record was zeroed above.
  memcpy(out->achUserName, in->achUserName, strnlen(in->achUserName, kZurSock5NameMax));
  memcpy(out->achPassword, in->achPassword, strnlen(in->achPassword, kZurSock5NameMax));
}

}  // namespace

int ZurNetConnectToSock5Proxy(const TZurNetSock5Proxy* proxy, uint32_t timeoutMs) {
  if (proxy == nullptr) return -1;
  const TZurNetAddr& pa = proxy->tProxyAddr;
  if (!FamilyOk(pa.ss_family)) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]not support family %d!\n", pa.ss_family);
    return -1;
  }
  if (proxy->byAuthNum == 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate method Num incorrect!\n");
    return -1;
  }
  // The records' fields may lack their terminator: measure within them.
  size_t userLen = strnlen(proxy->achUserName, sizeof(proxy->achUserName));
  size_t pwdLen = strnlen(proxy->achPassword, sizeof(proxy->achPassword));
  bool offersUserPass =
      memchr(proxy->abyAuthMethod, ZUR_SOCK5_USER_PASS, proxy->byAuthNum) != nullptr;
  if (offersUserPass && (userLen > kZurSock5NameMax || pwdLen > kZurSock5NameMax)) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]UserName or Password length incorrect!\n");
    return -1;
  }

  char addrText[INET6_ADDRSTRLEN] = "";
  AddrText(pa, addrText, sizeof(addrText));
  uint16_t port = AddrPort(pa);
  uint32_t connectMs = timeoutMs < kMinConnectMs ? kMinConnectMs : timeoutMs;
  int sock = zur_tcp_connect_to(&pa, nullptr, false, connectMs, false, nullptr);
  if (sock < 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]connect to %s@%hu failed\n", addrText, port);
    return -1;
  }
  int one = 1;
  int bufSize = kSockBufSize;
  if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]set nodelay failed %d\n", errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof(bufSize)) != 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]set send buf failed %d\n", errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof(bufSize)) != 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]set recv buf failed %d\n", errno);
  }
  if (setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one)) != 0) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]set keep alive failed %d\n", errno);
  }
  ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]connect to%s@%d OK!\n", addrText, port);
  if (Sock5Authenticate(sock, proxy, timeoutMs) == 0) {
    close(sock);
    return -1;
  }
  return sock;
}

int Sock5Authenticate(int sock, const TZurNetSock5Proxy* proxy, uint32_t timeoutMs) {
  const char* func = "ZurConnectToSock5Proxy";
  size_t userLen = strnlen(proxy->achUserName, sizeof(proxy->achUserName));
  size_t pwdLen = strnlen(proxy->achPassword, sizeof(proxy->achPassword));

  uint8_t greeting[2 + 255];
  greeting[0] = kSocksVersion;
  greeting[1] = proxy->byAuthNum;
  memcpy(greeting + 2, proxy->abyAuthMethod, proxy->byAuthNum);
  if (!SendAll(sock, greeting, 2u + proxy->byAuthNum)) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]send authenticate request failed! %d\n", errno);
    return 0;
  }

  uint8_t choice[2] = {};
  uint32_t got = 0;
  int err = 0;
  ReadResult r = RecvExact(sock, choice, 2, timeoutMs, ZurClockNowMs(), &got, &err);
  if (r == ReadResult::kPollError) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]select/epoll failed! errno = %d\n", err);
    return 0;
  }
  if (r == ReadResult::kTimeout) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]recv authenticate reply timeout(%lu)! nRet =%d\n",
                   static_cast<unsigned long>(timeoutMs), 0);
    return 0;
  }
  if (r != ReadResult::kOk) {
    PrintShortReply(func, r, got, 2, err);
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate reply message unknown!\n");
    return 0;
  }
  if (choice[0] != kSocksVersion) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate reply message unknown!\n");
    return 0;
  }
  if (choice[1] == ZUR_SOCK5_NO_AUTH) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate success!\n\n");
    return 1;
  }
  if (choice[1] != ZUR_SOCK5_USER_PASS) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate be denied!\n");
    return 0;
  }

  // User name and password (RFC 1929). The lengths were limited above only
  // when method 2 was offered; a proxy may pick it anyway.
  if (userLen + pwdLen >= 251 || userLen > 255 || pwdLen > 255) {
    ZUR_LOG("HINT", "ZurNetConnectToSock5Proxy", ZUR_LOG_ERROR,
            "username[%d] or password[%d] too long in zur sock5 connect\n",
            static_cast<int>(userLen), static_cast<int>(pwdLen));
    return 0;
  }
  uint8_t auth[3 + 255 + 255];
  uint32_t n = 0;
  auth[n++] = kAuthVersion;
  auth[n++] = static_cast<uint8_t>(userLen);
  memcpy(auth + n, proxy->achUserName, userLen);
  n += static_cast<uint32_t>(userLen);
  auth[n++] = static_cast<uint8_t>(pwdLen);
  memcpy(auth + n, proxy->achPassword, pwdLen);
  n += static_cast<uint32_t>(pwdLen);
  bool sent = SendAll(sock, auth, n);
  explicit_bzero(auth, sizeof(auth));  // no copy of the password stays behind
  if (!sent) {
    ZurLevelPrintf(1, "Zur: ZurConnectToSock5Proxy() send detailed authenticate request failed!\n");
    return 0;
  }
  uint8_t status[2] = {};
  r = RecvExact(sock, status, 2, timeoutMs, ZurClockNowMs(), &got, &err);
  if (r == ReadResult::kPollError) {
    ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]select/epoll failed! errno = %d\n", err);
    return 0;
  }
  if (r == ReadResult::kTimeout) {
    ZurLevelPrintf(1,
                   "[zur][ZurConnectToSock5Proxy]recv detailed authenticate reply timeout,timeout "
                   ":%lu ms, ret=%d\n",
                   static_cast<unsigned long>(timeoutMs), 0);
    return 0;
  }
  if (r != ReadResult::kOk) PrintShortReply(func, r, got, 2, err);
  if (r != ReadResult::kOk || status[0] != kAuthVersion || status[1] != 0) {
    ZurLevelPrintf(
        1, "[zur][ZurConnectToSock5Proxy]detailed authenticate UserName or Password incorrect!\n");
    return 0;
  }
  ZurLevelPrintf(1, "[zur][ZurConnectToSock5Proxy]authenticate success!\n\n");
  return 1;
}

int ZurConnectToSock5Proxy(const TZurSock5Proxy* proxy, uint32_t timeoutMs) {
  if (proxy == nullptr) return -1;
  TZurNetSock5Proxy rec;
  ToNetRecord(proxy, &rec);
  int sock = ZurNetConnectToSock5Proxy(&rec, timeoutMs);
  explicit_bzero(rec.achPassword, sizeof(rec.achPassword));
  return sock;
}

int Sock5ConnectCommand(int sock, const TZurNetAddr& dest, uint32_t timeoutMs) {
  uint8_t req[kMaxRequest];
  TCommandReply reply;
  if (!RunCommand(sock, kCmdConnect, dest, timeoutMs, req, &reply)) return 0;
  const uint32_t len = reply.len;
  // The bound address is not used: a proxy may answer with any address type.
  bool ok = len >= 4 && reply.bytes[0] == kSocksVersion && reply.bytes[1] == 0 && reply.bytes[2] == 0 &&
            (reply.bytes[3] == kAtypIpv4 || reply.bytes[3] == kAtypIpv6 || reply.bytes[3] == kAtypDomain);
  if (!ok) {
    ZurLevelPrintf(1,
                   "[zur][ZurNetConnectTcpNodeThroughSock5Proxy] connect failed!recv first 4 byte is "
                   "[%02hhx%02hhx%02hhx%02hhx]\n",
                   reply.bytes[0], reply.bytes[1], reply.bytes[2], reply.bytes[3]);
    return 0;
  }
  return 1;
}

uint32_t ZurNetConnectTcpNodeThroughSock5Proxy(const TZurNetSock5Proxy* proxy, uint16_t hb,
                                               uint8_t hbNum, uint32_t timeoutMs,
                                               uint32_t /*reserved1*/, uint32_t /*reserved2*/,
                                               TZurNetAddr dest) {
  if (proxy == nullptr) return 0;
  if (!FamilyOk(dest.ss_family)) {
    ZurLevelPrintf(1,
                   "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]not support server family %d!\n",
                   dest.ss_family);
    return 0;
  }
  int sock = ZurNetConnectToSock5Proxy(proxy, timeoutMs);
  if (sock == -1) {
    ZurLevelPrintf(
        1, "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]ZurConnectToSock5Proxy failed return %d!\n",
        sock);
    return 0;
  }
  auto fail = [&]() {
    close(sock);
    return 0u;
  };
  char destText[INET6_ADDRSTRLEN] = "";
  AddrText(dest, destText, sizeof(destText));
  ZurLevelPrintf(
      1, "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]connect to server %s@%hu, please wait...\n",
      destText, AddrPort(dest));
  if (Sock5ConnectCommand(sock, dest, timeoutMs) == 0) return fail();
  uint32_t node = 0;
  if (Regist(sock, &node, hb, hbNum, 0, proxy->tProxyAddr) == 0) {
    ZurLevelPrintf(1,
                   "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]regist socket failed, close it.\n");
    return 0;
  }
  ZurLevelPrintf(
      1,
      "[zur][ZurNetConnectTcpNodeThroughSock5Proxy]connect to %s@%d successfully, the nodeid = %d!\n",
      destText, AddrPort(dest), static_cast<int>(node));
  PostDaemonWake();
  return node;
}

uint32_t ZurConnectTcpNodeThroughSock5Proxy(const TZurSock5Proxy* proxy, uint32_t destIp,
                                            uint16_t destPort, uint16_t hb, uint8_t hbNum,
                                            uint32_t timeoutMs) {
  if (proxy == nullptr) return 0;
  TZurNetSock5Proxy rec;
  ToNetRecord(proxy, &rec);
  TZurNetAddr dest{};
  auto* a = reinterpret_cast<sockaddr_in*>(&dest);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = destIp;
  a->sin_port = htons(destPort);
  uint32_t node = ZurNetConnectTcpNodeThroughSock5Proxy(&rec, hb, hbNum, timeoutMs, 0, 0, dest);
  explicit_bzero(rec.achPassword, sizeof(rec.achPassword));
  return node;
}

int ZurNetUdpAssociateThroughSock5Proxy(int32_t sock, TZurNetAddr* relay, uint32_t timeoutMs,
                                        TZurNetAddr client) {
  if (!FamilyOk(client.ss_family)) {
    ZurLevelPrintf(1, "[zur][ZurUdpAssociateThroughSock5Proxy]localAddr's family %d unknown!\n",
                   client.ss_family);
    return 0;
  }
  char clientText[INET6_ADDRSTRLEN] = "";
  AddrText(client, clientText, sizeof(clientText));
  ZurLevelPrintf(1, "[zur][ZurUdpAssociateThroughSock5Proxy]from local %s@%d, please wait...\n",
                 clientText, AddrPort(client));
  uint8_t req[kMaxRequest];
  TCommandReply reply;
  const uint32_t reqLen = RunCommand(sock, kCmdUdpAssociate, client, timeoutMs, req, &reply);
  if (reqLen == 0) return 0;
  const uint32_t len = reply.len;
  // The relay address is used, so it must be of the request's type.
  if (len != reqLen || reply.bytes[0] != kSocksVersion || reply.bytes[1] != 0 || reply.bytes[2] != 0 ||
      reply.bytes[3] != req[3]) {
    ZurLevelPrintf(1,
                   "[zur][ZurUdpAssociateThroughSock5Proxy]udp associate failed!recv first 4 byte is "
                   "[%02hhx%02hhx%02hhx%02hhx]\n",
                   reply.bytes[0], reply.bytes[1], reply.bytes[2], reply.bytes[3]);
    return 0;
  }
  TZurNetAddr out{};
  if (reply.bytes[3] == kAtypIpv4) {
    auto* a = reinterpret_cast<sockaddr_in*>(&out);
    a->sin_family = AF_INET;
    memcpy(&a->sin_addr, reply.bytes + 4, 4);
    memcpy(&a->sin_port, reply.bytes + 8, 2);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out);
    a->sin6_family = AF_INET6;
    memcpy(&a->sin6_addr, reply.bytes + 4, 16);
    memcpy(&a->sin6_port, reply.bytes + 20, 2);
  }
  char relayText[INET6_ADDRSTRLEN] = "";
  AddrText(out, relayText, sizeof(relayText));
  ZurLevelPrintf(1, "[zur][ZurUdpAssociateThroughSock5Proxy]to %s@%d success!\n", relayText,
                 AddrPort(out));
  if (relay != nullptr) *relay = out;
  return 1;
}

int ZurUdpAssociateThroughSock5Proxy(int32_t sock, uint32_t clientIp, uint16_t clientPort,
                                     uint32_t* relayIp, uint16_t* relayPort, uint32_t timeoutMs) {
  TZurNetAddr client{};
  auto* a = reinterpret_cast<sockaddr_in*>(&client);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = clientIp;
  a->sin_port = htons(clientPort);
  TZurNetAddr relay{};
  if (ZurNetUdpAssociateThroughSock5Proxy(sock, &relay, timeoutMs, client) == 0) return 0;
  if (relay.ss_family == AF_INET) {
    const auto& r = reinterpret_cast<const sockaddr_in&>(relay);
    if (relayIp != nullptr) *relayIp = r.sin_addr.s_addr;
    if (relayPort != nullptr) *relayPort = ntohs(r.sin_port);
  }
  return 1;
}

int ZurDisconnectFromSock5Proxy(int32_t sock) {
  if (sock == -1) return 0;
  close(sock);
  return 1;
}
