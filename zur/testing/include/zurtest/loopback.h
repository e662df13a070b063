#pragma once
// Loopback sockets for tests: the address of a loopback text, a port held
// by another socket (listening, or bound only so that connects are refused;
// IPv4 or IPv6), a listener that never answers a new connect (its queue
// full), and a raw TCP client of a server on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace zurtest {

// What a held port does with connects: accept them into its backlog, or
// refuse them (bound only: every connect gets a reset at once).
enum class PortUse { kListening, kBoundOnly };

// The socket address of `host` (a dotted IPv4 address, or an IPv6 one such
// as "::1") at `port`, and its length; false for any other text.
inline bool LoopbackAddress(const char* host, uint16_t port, sockaddr_storage& a, socklen_t& len) {
  a = sockaddr_storage{};
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
  if (::inet_pton(AF_INET6, host, &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(port);
    len = sizeof *a6;
    return true;
  }
  auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
  a4->sin_family = AF_INET;
  a4->sin_port = htons(port);
  len = sizeof *a4;
  return ::inet_pton(AF_INET, host, &a4->sin_addr) == 1;
}

// The port of a socket address LoopbackAddress made (or getsockname filled).
inline uint16_t LoopbackPortOf(const sockaddr_storage& a) {
  return ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port
                                       : reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}

// A socket on `host` (a loopback address, IPv4 or IPv6, 127.0.0.1 unless
// given) at `port` (0: a port the kernel chooses), so that the port is taken
// while the object lives. port() is 0 when that failed (a given port another
// socket holds, a host not of this machine). A given port is bound with
// SO_REUSEADDR, as a server binds it: it is taken also past TIME_WAITs left
// on it (a server's stopped connections). backlog: the connects a listening
// port keeps before they are accepted.
class HeldPort {
 public:
  explicit HeldPort(PortUse use = PortUse::kListening, uint16_t port = 0, int backlog = 1,
                    const char* host = "127.0.0.1") {
    sockaddr_storage a{};
    socklen_t len = 0;
    if (!LoopbackAddress(host, port, a, len)) return;
    fd_ = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && port != 0) {
      const int on = 1;
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        (use == PortUse::kBoundOnly || ::listen(fd_, backlog) == 0) &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = LoopbackPortOf(a);
    }
  }
  ~HeldPort() { Release(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  uint16_t port() const { return port_; }
  // The socket (-1 once released), e.g. to accept from.
  int fd() const { return fd_; }
  // Frees the port before the object goes.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A listener on host:port with backlog 0 whose accept queue the object
// fills with connects of its own, so that the SYN of any further connect
// goes unanswered: a peer that never answers (a connect to it runs to its
// bound). filled() is false when the listener could not be made or its
// queue never filled (checked: a further connect stays pending). Close()
// (or the end of the object) ends the listener and the fillers; a connect
// still waiting is then refused or runs to its bound.
class SilentPort {
 public:
  SilentPort(const char* host, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::inet_pton(AF_INET, host, &a.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0) {
      return;
    }
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    port_ = ntohs(a.sin_port);
    while (fillers_.size() < kMaxFillers && Connects(a, 500)) {
    }
    filled_ = fillers_.size() < kMaxFillers && !Connects(a, 300);
  }
  ~SilentPort() { Close(); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;

  bool filled() const { return filled_; }
  // The listener's port (0 when it could not be made).
  uint16_t port() const { return port_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    for (int f : fillers_) ::close(f);
    fillers_.clear();
  }

 private:
  static constexpr size_t kMaxFillers = 8;
  // A connect started without waiting (its socket kept): true when it
  // completes within waitMs.
  bool Connects(const sockaddr_in& a, int waitMs) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c < 0) return false;
    fillers_.push_back(c);
    if (::connect(c, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd p{c, POLLOUT, 0};
    if (::poll(&p, 1, waitMs) != 1) return false;
    int err = 0;
    socklen_t len = sizeof err;
    (void)::getsockopt(c, SOL_SOCKET, SO_ERROR, &err, &len);
    return err == 0;
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  bool filled_ = false;
  std::vector<int> fillers_;
};

// A TCP connection to 127.0.0.1:port. Every blocking read is bounded (20 s by
// default), so a server that hangs fails the test instead of blocking it.
class LoopbackClient {
 public:
  explicit LoopbackClient(uint16_t port, int recvLimitSec = 20) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{recvLimitSec, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool Send(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  void EndSending() { ::shutdown(fd_, SHUT_WR); }
  // Everything until the server closes (or the read limit passes).
  std::string ReadToEnd() {
    std::string in;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) in.append(buf, static_cast<size_t>(n));
    return in;
  }
  // One whole HTTP answer, head and body by its Content-length; "" when the
  // server closed (or the read limit passed) first.
  std::string ReadHttpAnswer() {
    std::string in;
    char buf[4096];
    for (;;) {
      const size_t headEnd = in.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const size_t at = in.find("Content-length: ");
        if (at == std::string::npos || at > headEnd) return {};
        if (in.size() >= headEnd + 4 + std::stoul(in.substr(at + 16))) return in;
      }
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return {};
      in.append(buf, static_cast<size_t>(n));
    }
  }
  // Open: nothing to read yet and no end seen (checked without waiting).
  bool IsOpen() {
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  // Waits for the server to close (bounded by the read limit).
  bool WaitClosed() {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A loopback port whose last server socket (SO_REUSEADDR, as servers set it)
// is closed, with the one connection it had left in TIME_WAIT: the server's
// side closed first, as at a stop. 0 when that could not be made. Nothing
// listens there; a server that binds it again with SO_REUSEADDR gets it.
inline uint16_t PortLeftInTimeWait() {
  sockaddr_storage a{};
  socklen_t len = 0;
  if (!LoopbackAddress("127.0.0.1", 0, a, len)) return 0;
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  uint16_t port = 0;
  if (server >= 0 && client >= 0 && ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      ::bind(server, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(server, 1) == 0 &&
      ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
      ::connect(client, reinterpret_cast<sockaddr*>(&a), len) == 0) {
    const int accepted = ::accept(server, nullptr, nullptr);
    if (accepted >= 0) {
      ::close(accepted);  // the server's side first: its end goes to TIME_WAIT
      char byte = 0;
      timeval limit{5, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      if (::recv(client, &byte, 1, 0) == 0) port = LoopbackPortOf(a);
    }
  }
  if (client >= 0) ::close(client);
  if (server >= 0) ::close(server);
  return port;
}

}  // namespace zurtest
