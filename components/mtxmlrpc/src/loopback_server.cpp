// Loopback XML-RPC server: the listening socket, the request framing with its
// optional access-path check, the refusal of system.multicall, the connection
// limits and the stoppable serving loop.

#include "mtxmlrpc/loopback_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <xmlrpcpp/XmlRpcDispatch.h>
#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcServerConnection.h>
#include <xmlrpcpp/XmlRpcSource.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "http_head.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "zur/clock.h"
#include "zur/zur.h"

namespace mtxmlrpc {

using detail::ContentLength;
using detail::HeadComplete;
using detail::HeaderValue;
using detail::HeadLength;

namespace {

// Longest request head (request line and headers) read before the check.
constexpr size_t kMaxHead = 16384;
constexpr const char kForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-length: 0\r\nConnection: close\r\n\r\n";

bool SameText(const std::string& a, const std::string& b) {
  // Constant time in the presented text's content.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The path of a request line "METHOD SP PATH SP VERSION".
std::string RequestPath(const std::string& head) {
  const size_t eol = head.find_first_of("\r\n");
  const std::string line = head.substr(0, eol);
  const size_t sp1 = line.find(' ');
  if (sp1 == std::string::npos) return {};
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return {};
  return line.substr(sp1 + 1, sp2 - sp1 - 1);
}

// The peer's address of a connected socket ("?" when unknown).
std::string PeerAddress(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  char text[INET6_ADDRSTRLEN] = "?";
  if (fd >= 0 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    if (a.ss_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    } else if (a.ss_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
    }
  }
  return text;
}

bool ConnectionClose(const std::string& head) {
  return strcasecmp(HeaderValue(head, "Connection").c_str(), "close") == 0;
}

}  // namespace

TRequestFrame FrameRequest(const std::string& received, bool eof, const std::string& accessPath, size_t maxBody) {
  TRequestFrame frame;
  if (!HeadComplete(received)) {
    frame.kind = eof || received.size() > kMaxHead ? TRequestFrame::kClose : TRequestFrame::kMore;
    return frame;
  }
  if (!accessPath.empty() && !SameText(RequestPath(received), accessPath)) {
    frame.kind = TRequestFrame::kForbidden;
    return frame;
  }
  const size_t headLen = HeadLength(received);
  const std::string head = received.substr(0, headLen);
  const long bodyLen = ContentLength(head);
  if (bodyLen < 0 || static_cast<size_t>(bodyLen) > maxBody) {
    frame.kind = TRequestFrame::kClose;
    return frame;
  }
  if (received.size() - headLen < static_cast<size_t>(bodyLen)) {
    frame.kind = eof ? TRequestFrame::kClose : TRequestFrame::kMore;
    return frame;
  }
  frame.kind = TRequestFrame::kRequest;
  frame.headLen = headLen;
  frame.bodyLen = static_cast<size_t>(bodyLen);
  frame.keepAlive = !ConnectionClose(head);
  return frame;
}

// One client connection: reads the whole request itself, lets the library go
// on only when the path is the server's access path (or any path is served),
// and runs single calls only.
class CLoopbackConnection : public XmlRpc::XmlRpcServerConnection {
 public:
  CLoopbackConnection(int fd, CLoopbackRpcServer* server)
      : XmlRpcServerConnection(fd, server, true), server_(server) {
    Touch();
  }
  ~CLoopbackConnection() override { server_->Forget(this); }

  uint64_t LastActiveMs() const { return lastActiveMs_; }
  uint64_t ActivitySeq() const { return activitySeq_; }

  unsigned handleEvent(unsigned eventType) override {
    Touch();
    if (_connectionState != READ_HEADER) return XmlRpcServerConnection::handleEvent(eventType);
    bool eof = false;
    if (!ReadAvailable(&eof)) return 0;
    const TRequestFrame frame = FrameRequest(_header, eof, server_->AccessPath(), server_->MaxBody());
    switch (frame.kind) {
      case TRequestFrame::kMore: return XmlRpc::XmlRpcDispatch::ReadableEvent;
      case TRequestFrame::kClose: return 0;
      case TRequestFrame::kRequest:
        _keepAlive = frame.keepAlive;
        _request = _header.substr(frame.headLen, frame.bodyLen);
        _contentLength = static_cast<int>(frame.bodyLen);
        _header.clear();
        _connectionState = READ_REQUEST;
        return XmlRpcServerConnection::handleEvent(eventType);
      case TRequestFrame::kForbidden: break;
    }
    server_->LogRefusal(PeerAddress(getfd()), "wrong access path");
    _header.clear();
    _request.clear();
    _response = kForbidden;
    _bytesWritten = 0;
    _keepAlive = false;
    _connectionState = WRITE_RESPONSE;
    return XmlRpcServerConnection::handleEvent(eventType);
  }

  // The response to one framed request body, as executeRequest leaves it.
  std::string RespondTo(const std::string& body) {
    _request = body;
    _response.clear();
    executeRequest();
    return _response;
  }

 protected:
  // As the library runs a request, without its system.multicall: that one
  // runs a nested multicall on the outer parameters again, until the stack
  // overflows. The method list does not offer it either.
  void executeRequest() override {
    XmlRpc::XmlRpcValue params;
    XmlRpc::XmlRpcValue result;
    const std::string method = parseRequest(params);
    if (method == SYSTEM_MULTICALL) {
      server_->LogRefusal(PeerAddress(getfd()), "system.multicall");
      generateFaultResponse(method + ": not offered");
      return;
    }
    try {
      if (!executeMethod(method, params, result)) {
        generateFaultResponse(method + ": unknown method name");
        return;
      }
      if (method == kListMethods) DropMulticall(&result);
      generateResponse(result.toXml());
    } catch (const XmlRpc::XmlRpcException& fault) {
      generateFaultResponse(fault.getMessage(), fault.getCode());
    }
  }

 private:
  static constexpr const char kListMethods[] = "system.listMethods";

  static void DropMulticall(XmlRpc::XmlRpcValue* names) {
    if (names->getType() != XmlRpc::XmlRpcValue::TypeArray) return;
    XmlRpc::XmlRpcValue kept;
    kept.setSize(0);
    int n = 0;
    for (int i = 0; i < names->size(); ++i) {
      XmlRpc::XmlRpcValue& name = (*names)[i];
      if (name.getType() == XmlRpc::XmlRpcValue::TypeString && static_cast<std::string&>(name) == SYSTEM_MULTICALL) {
        continue;
      }
      kept[n++] = name;
    }
    *names = kept;
  }

  void Touch() {
    lastActiveMs_ = ZurClockNowMs();
    activitySeq_ = server_->NextActivity();
  }

  // Appends what the socket holds to _header; false on a read error.
  bool ReadAvailable(bool* eof) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(getfd(), buf, sizeof buf, 0);
      if (n > 0) {
        _header.append(buf, static_cast<size_t>(n));
        if (_header.size() > kMaxHead + server_->MaxBody()) return true;
        continue;
      }
      if (n == 0) {
        *eof = true;
        return true;
      }
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

  CLoopbackRpcServer* server_;
  uint64_t lastActiveMs_ = 0;  // platform time of the last traffic
  uint64_t activitySeq_ = 0;   // larger: more recently active
};

std::string MakeAccessToken() {
  unsigned char raw[32];
  size_t got = 0;
  while (got < sizeof raw) {
    const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : raw) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

int OpenLoopbackListener(uint16_t port, uint16_t* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 5) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(addr.sin_port);
  return fd;
}

int OpenLoopbackListenerRetrying(uint16_t* port, int attempts, int* times,
                                 const std::function<void(const TBindAttempt&)>& onAttempt) {
  int fd = -1;
  int n = 0;
  for (; n < attempts; ++n) {
    const int used = *port != 0 && mtCheckTcpPortUsed(*port, 1) != 0 ? 1 : 0;
    int bound = 0;
    if (!used) {
      uint16_t got = 0;
      fd = OpenLoopbackListener(*port, &got);
      if (fd >= 0) {
        bound = 1;
        *port = got;
      }
    }
    if (onAttempt) onAttempt(TBindAttempt{used, bound, *port, n});
    if (bound) break;
    *port = static_cast<uint16_t>(mtGetRandomIndex(50000) + 10000);
    ZurDelay(100);
  }
  if (times != nullptr) *times = n;
  return fd;
}

// Read end of the wake pipe: ends the dispatcher's work() on the server task,
// for a stop or a move of the platform clock.
class CLoopbackRpcServer::WakeSource : public XmlRpc::XmlRpcSource {
 public:
  WakeSource(int fd, XmlRpc::XmlRpcDispatch* disp) : XmlRpcSource(fd, false), disp_(disp) {}
  unsigned handleEvent(unsigned) override {
    char buf[64];
    while (::read(getfd(), buf, sizeof buf) > 0) {
    }
    disp_->exit();
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  // The pipe belongs to the server; the dispatcher's clear() must not close it.
  void close() override {}

 private:
  XmlRpc::XmlRpcDispatch* disp_;
};

CLoopbackRpcServer::CLoopbackRpcServer(std::string accessPath, size_t maxBody, const char* logModule,
                                       TConnectionLimits limits)
    : path_(std::move(accessPath)), maxBody_(maxBody), logModule_(logModule), limits_(limits) {
  if (limits_.maxConnections == 0) limits_.maxConnections = 1;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    wake_ = std::make_unique<WakeSource>(wakeRead_, &_disp);
  }
}

CLoopbackRpcServer::~CLoopbackRpcServer() {
  shutdown();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void CLoopbackRpcServer::ServeSocket(int fd, int port) {
  // As bindAndListen does after binding.
  setfd(fd);
  _port = port;
  _disp.addSource(this, XmlRpc::XmlRpcDispatch::ReadableEvent);
  if (wake_) _disp.addSource(wake_.get(), XmlRpc::XmlRpcDispatch::ReadableEvent);
}

void CLoopbackRpcServer::Serve() {
  // A move of the manual clock wakes the loop, so that idle connections are
  // closed in platform time.
  ZurClockWaiter clockWake;
  clockWake.wake = [](void* self) { static_cast<CLoopbackRpcServer*>(self)->Wake(); };
  clockWake.arg = this;
  ZurClockAddWaiter(&clockWake);
  while (!stop_.load()) {
    work(WaitSeconds(ZurClockNowMs()));
    Prune(ZurClockNowMs());
  }
  ZurClockRemoveWaiter(&clockWake);
}

void CLoopbackRpcServer::Wake() {
  if (wakeWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
  }
}

void CLoopbackRpcServer::Stop() {
  stop_.store(true);
  Wake();
}

double CLoopbackRpcServer::WaitSeconds(uint64_t nowMs) const {
  // Under the manual clock only an advance ends an idle time: it wakes us.
  if (conns_.empty() || limits_.idleTimeoutMs == 0 || ZurClockIsManual()) return -1.0;
  uint64_t oldest = nowMs;
  for (const CLoopbackConnection* c : conns_) oldest = std::min(oldest, c->LastActiveMs());
  const uint64_t deadline = oldest + limits_.idleTimeoutMs;
  const uint64_t left = deadline > nowMs ? deadline - nowMs : 0;
  return static_cast<double>(left + 1) / 1000.0;
}

void CLoopbackRpcServer::Prune(uint64_t nowMs) {
  std::vector<CLoopbackConnection*> idle;
  std::vector<CLoopbackConnection*> rest;
  for (CLoopbackConnection* c : conns_) {
    const bool expired = limits_.idleTimeoutMs != 0 && c->LastActiveMs() <= nowMs &&
                         nowMs - c->LastActiveMs() >= limits_.idleTimeoutMs;
    (expired ? idle : rest).push_back(c);
  }
  size_t over = 0;
  if (rest.size() > limits_.maxConnections) {
    over = rest.size() - limits_.maxConnections;
    std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(over), rest.end(),
                      [](const CLoopbackConnection* a, const CLoopbackConnection* b) {
                        return a->ActivitySeq() < b->ActivitySeq();
                      });
    if (!limitLogged_) {
      MT_LOG_WARN(logModule_, "[CLoopbackRpcServer::Prune] %u connections reached: closing the least recently active\n",
                  static_cast<unsigned>(limits_.maxConnections));
      limitLogged_ = true;
    }
  } else if (rest.size() < limits_.maxConnections) {
    limitLogged_ = false;
  }
  if (!idle.empty()) {
    MT_LOG_DEBUG(logModule_, "[CLoopbackRpcServer::Prune] closing %u idle connections\n",
                 static_cast<unsigned>(idle.size()));
  }
  if (!refusals_.empty()) FlushRefusals(nowMs);
  // Closing deletes the connection, which then leaves conns_.
  idle.insert(idle.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(over));
  for (CLoopbackConnection* c : idle) {
    _disp.removeSource(c);
    c->close();
  }
}

void CLoopbackRpcServer::LogRefusal(const std::string& peer, const char* what) {
  const uint64_t nowMs = ZurClockNowMs();
  auto it = refusals_.find(peer);
  if (it == refusals_.end()) {
    if (refusals_.size() >= kRefusalLogPeersMax) FlushRefusals(nowMs);
    // Still as many peers within their period: the rest share one entry.
    const std::string key = refusals_.size() >= kRefusalLogPeersMax ? std::string("other peers") : peer;
    it = refusals_.find(key);
    if (it == refusals_.end()) {
      MT_LOG_WARN(logModule_, "[CLoopbackRpcServer] request refused: %s (peer %s)\n", what, key.c_str());
      refusals_.emplace(key, TRefusals{nowMs, 0, what});
      return;
    }
  }
  TRefusals& r = it->second;
  if (nowMs >= r.shownMs && nowMs - r.shownMs < kRefusalLogPeriodMs) {
    ++r.notShown;
    r.what = what;
    return;
  }
  if (r.notShown != 0) {
    MT_LOG_WARN(logModule_, "[CLoopbackRpcServer] request refused: %s (peer %s; %u more refused before, not shown)\n",
                what, it->first.c_str(), r.notShown);
  } else {
    MT_LOG_WARN(logModule_, "[CLoopbackRpcServer] request refused: %s (peer %s)\n", what, it->first.c_str());
  }
  r = TRefusals{nowMs, 0, what};
}

void CLoopbackRpcServer::FlushRefusals(uint64_t nowMs) {
  for (auto it = refusals_.begin(); it != refusals_.end();) {
    const TRefusals& r = it->second;
    if (nowMs >= r.shownMs && nowMs - r.shownMs < kRefusalLogPeriodMs) {
      ++it;
      continue;
    }
    if (r.notShown != 0) {
      MT_LOG_WARN(logModule_, "[CLoopbackRpcServer] %u more requests of peer %s refused (last: %s), not shown\n",
                  r.notShown, it->first.c_str(), r.what);
    }
    it = refusals_.erase(it);
  }
}

void CLoopbackRpcServer::Forget(CLoopbackConnection* conn) {
  conns_.erase(std::remove(conns_.begin(), conns_.end(), conn), conns_.end());
}

void CLoopbackRpcServer::CloseAll() {
  shutdown();
  if (wakeRead_ >= 0) {
    char buf[64];
    while (::read(wakeRead_, buf, sizeof buf) > 0) {
    }
  }
  stop_.store(false);
  limitLogged_ = false;
  FlushRefusals(UINT64_MAX);
}

std::string CLoopbackRpcServer::Respond(const std::string& body) {
  CLoopbackConnection conn(-1, this);
  return conn.RespondTo(body);
}

unsigned CLoopbackRpcServer::acceptConnection() {
  // As the library accepts, with the connection's descriptor close-on-exec
  // from its start: a process started meanwhile (fork and exec) would hold
  // it open, so that closing it here (idle time, the connection limit)
  // would no longer end the connection, and its client would wait for ever
  // for an answer to its next request.
  const int s = ::accept4(getfd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      return XmlRpc::XmlRpcDispatch::ReadableEvent;
    }
    // Out of descriptors and the like: as the library, listen again later.
    _accept_error = true;
    _accept_retry_time_sec = _disp.getTime() + ACCEPT_RETRY_INTERVAL_SEC;
    return 0;
  }
  if (!enoughFreeFDs()) {
    LogRefusal(PeerAddress(s), "too few free descriptors");
    ::close(s);
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  _disp.addSource(createConnection(s), XmlRpc::XmlRpcDispatch::ReadableEvent);
  // End this round of the dispatcher: its wait was reckoned without this
  // connection (none at all when it was the first), and Serve() takes the
  // new connection's idle deadline into the next wait.
  _disp.exit();
  return XmlRpc::XmlRpcDispatch::ReadableEvent;
}

XmlRpc::XmlRpcServerConnection* CLoopbackRpcServer::createConnection(int socket) {
  auto* conn = new CLoopbackConnection(socket, this);
  conns_.push_back(conn);
  // Over the limit: end this round of the dispatcher, so that Serve() closes
  // the least recently active one (the dispatcher holds raw pointers meanwhile).
  if (conns_.size() > limits_.maxConnections) _disp.exit();
  return conn;
}

}  // namespace mtxmlrpc
