// Addresses, the socket server's poll loop (on the platform clock) and the
// non-blocking TCP socket it drives.

#include "xmppengine/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zur/clock.h"

namespace talk_base {

namespace socket_cpp {

// The host text without the brackets of "[v6]".
std::string BareHost(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool ParseV4(const std::string& host, uint32_t* ip) {
  in_addr a{};
  if (host.empty() || inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
  *ip = ntohl(a.s_addr);
  return true;
}

bool ParseV6(const std::string& host, in6_addr* out) {
  const std::string bare = BareHost(host);
  return !bare.empty() && inet_pton(AF_INET6, bare.c_str(), out) == 1;
}

std::string V4Text(uint32_t ip) {
  in_addr a{};
  a.s_addr = htonl(ip);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

}  // namespace socket_cpp

// ---------------------------------------------------------------------------
// SocketAddress

SocketAddress::SocketAddress(const std::string& host, int port) {
  SetIP(host);
  SetPort(port);
}

SocketAddress::SocketAddress(uint32_t ip, int port) {
  SetIP(ip);
  SetPort(port);
}

void SocketAddress::SetIP(const std::string& host) {
  hostname_ = host;
  uint32_t ip = 0;
  ip_ = socket_cpp::ParseV4(host, &ip) ? ip : 0;
}

void SocketAddress::SetIP(uint32_t ip) {
  hostname_.clear();
  ip_ = ip;
}

void SocketAddress::SetPort(int port) { port_ = static_cast<uint16_t>(port); }

int SocketAddress::family() const {
  in6_addr a6{};
  return socket_cpp::ParseV6(hostname_, &a6) ? AF_INET6 : AF_INET;
}

bool SocketAddress::ResolveIP() {
  if (ip_ != 0) return true;
  if (hostname_.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(hostname_.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  ip_ = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(res);
  return ip_ != 0;
}

bool SocketAddress::ToSockAddr(sockaddr_storage* out, socklen_t* len) const {
  std::memset(out, 0, sizeof *out);
  in6_addr a6{};
  if (socket_cpp::ParseV6(hostname_, &a6)) {
    auto* s6 = reinterpret_cast<sockaddr_in6*>(out);
    s6->sin6_family = AF_INET6;
    s6->sin6_port = htons(port_);
    s6->sin6_addr = a6;
    *len = sizeof(sockaddr_in6);
    return true;
  }
  if (ip_ != 0 || hostname_.empty()) {
    auto* s4 = reinterpret_cast<sockaddr_in*>(out);
    s4->sin_family = AF_INET;
    s4->sin_port = htons(port_);
    s4->sin_addr.s_addr = htonl(ip_);
    *len = sizeof(sockaddr_in);
    return !hostname_.empty() || ip_ != 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(hostname_.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  bool ok = false;
  for (addrinfo* ai = res; ai != nullptr && !ok; ai = ai->ai_next) {
    if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ai->ai_addrlen <= sizeof *out) {
      std::memcpy(out, ai->ai_addr, ai->ai_addrlen);
      *len = static_cast<socklen_t>(ai->ai_addrlen);
      if (ai->ai_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(out)->sin_port = htons(port_);
      } else {
        reinterpret_cast<sockaddr_in6*>(out)->sin6_port = htons(port_);
      }
      ok = true;
    }
  }
  freeaddrinfo(res);
  return ok;
}

std::string SocketAddress::ToString() const {
  std::string host = hostname_.empty() ? socket_cpp::V4Text(ip_) : hostname_;
  in6_addr a6{};
  if (socket_cpp::ParseV6(hostname_, &a6)) host = "[" + socket_cpp::BareHost(hostname_) + "]";
  return host + ":" + std::to_string(port_);
}

// ---------------------------------------------------------------------------
// SocketServer

struct SocketServer::Impl {
  std::mutex mu;  // guards the registrations (Add/Remove may come from any thread)
  // Registered dispatchers with the serial of their registration, so that a
  // dispatcher removed (and another added at the same address) during a
  // round does not get that round's events.
  std::unordered_map<Dispatcher*, uint64_t> registered;
  std::vector<Dispatcher*> order;  // registration order, for a stable poll list
  uint64_t next_serial = 1;
  int wake_fd = -1;
  // Listed with the platform clock while the owner follows it; its wake
  // writes the wake descriptor (lock-free, as the clock's lock is held).
  ZurClockWaiter clock_waiter;
  int follow_depth = 0;  // owner's thread only

  static void WakeOnAdvance(void* arg) {
    const uint64_t one = 1;
    ssize_t n;
    do {
      n = write(*static_cast<int*>(arg), &one, sizeof one);
    } while (n < 0 && errno == EINTR);
  }

  bool StillRegistered(Dispatcher* d, uint64_t serial) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = registered.find(d);
    return it != registered.end() && it->second == serial;
  }
};

SocketServer::SocketServer() : impl_(std::make_unique<Impl>()) {
  impl_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SocketServer::~SocketServer() {
  if (impl_->follow_depth > 0) ZurClockRemoveWaiter(&impl_->clock_waiter);
  if (impl_->wake_fd >= 0) close(impl_->wake_fd);
}

void SocketServer::FollowClock(bool on) {
  if (impl_->wake_fd < 0) return;
  if (on) {
    if (impl_->follow_depth++ == 0) {
      impl_->clock_waiter.wake = &Impl::WakeOnAdvance;
      impl_->clock_waiter.arg = &impl_->wake_fd;
      ZurClockAddWaiter(&impl_->clock_waiter);
    }
  } else if (impl_->follow_depth > 0 && --impl_->follow_depth == 0) {
    ZurClockRemoveWaiter(&impl_->clock_waiter);
  }
}

void SocketServer::Add(Dispatcher* dispatcher) {
  if (!dispatcher) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (impl_->registered.count(dispatcher)) return;
    impl_->registered[dispatcher] = impl_->next_serial++;
    impl_->order.push_back(dispatcher);
  }
  WakeUp();  // the poll list changed
}

void SocketServer::Remove(Dispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (impl_->registered.erase(dispatcher) == 0) return;
  for (auto it = impl_->order.begin(); it != impl_->order.end(); ++it) {
    if (*it == dispatcher) {
      impl_->order.erase(it);
      break;
    }
  }
}

void SocketServer::WakeUp() {
  if (impl_->wake_fd < 0) return;
  const uint64_t one = 1;
  ssize_t n;
  do {
    n = write(impl_->wake_fd, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
}

bool SocketServer::Wait(int64_t timeout_ms) {
  struct Entry {
    Dispatcher* dispatcher;
    uint64_t serial;
  };
  std::vector<Entry> entries;
  std::vector<pollfd> fds;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    entries.reserve(impl_->order.size());
    fds.reserve(impl_->order.size() + 1);
    for (Dispatcher* d : impl_->order) {
      entries.push_back(Entry{d, impl_->registered[d]});
    }
  }
  // The dispatchers' state is read on the loop's thread, outside the lock.
  for (const Entry& e : entries) {
    const short events = e.dispatcher->GetRequestedEvents();
    const int fd = e.dispatcher->GetDescriptor();
    // Nothing wanted: not polled at all, so that a hang-up the owner has not
    // read up to yet does not spin the loop.
    fds.push_back(pollfd{events != 0 ? fd : -1, events, 0});
  }
  fds.push_back(pollfd{impl_->wake_fd, POLLIN, 0});
  int rc;
  if (impl_->follow_depth > 0 && timeout_ms != 0) {
    // Every advance writes the wake descriptor, so the manual clock needs no
    // deadline here: the caller reads the time again after the wake. In real
    // mode platform time runs with the monotonic clock.
    const int wait = ZurClockIsManual() ? -1 : static_cast<int>(std::min<int64_t>(timeout_ms, INT32_MAX));
    do {
      rc = poll(fds.data(), fds.size(), timeout_ms < 0 ? -1 : wait);
    } while (rc < 0 && errno == EINTR);
  } else {
    rc = ZurClockPoll(fds.data(), fds.size(), timeout_ms);
  }
  if (rc < 0) return false;
  if (rc == 0) return true;
  if (fds.back().revents & POLLIN) {
    uint64_t count = 0;
    while (read(impl_->wake_fd, &count, sizeof count) > 0) {
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    if (!impl_->StillRegistered(entries[i].dispatcher, entries[i].serial)) continue;
    entries[i].dispatcher->OnEvent(fds[i].revents);
  }
  return true;
}

// ---------------------------------------------------------------------------
// PhysicalSocket

namespace socket_cpp {

class PhysicalSocket : public AsyncSocket, public Dispatcher {
 public:
  PhysicalSocket(SocketServer* server, int family) : server_(server), family_(family) {}
  ~PhysicalSocket() override { Close(); }

  bool Create(int family) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      error_ = errno;
      return false;
    }
    family_ = family;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    server_->Add(this);
    return true;
  }

  int Connect(const SocketAddress& addr) override {
    if (state_ != CS_CLOSED) {
      error_ = EALREADY;
      return -1;
    }
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (!addr.ToSockAddr(&ss, &len)) {
      error_ = EHOSTUNREACH;
      return -1;
    }
    // A descriptor serves one connect: a new attempt (or another family)
    // gets a new one.
    if (fd_ >= 0 && (used_ || ss.ss_family != family_)) CloseDescriptor();
    if (fd_ < 0 && !Create(ss.ss_family)) return -1;
    used_ = true;
    closed_signalled_ = false;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
      state_ = CS_CONNECTED;
      read_enabled_ = true;
      connect_pending_ = true;  // the connect event still follows on the loop
      return 0;
    }
    error_ = errno;
    if (error_ == EINPROGRESS) {
      state_ = CS_CONNECTING;
      return -1;
    }
    return -1;
  }

  int Send(const void* data, size_t len) override {
    // After a close event the descriptor still tells the kernel's error
    // (EPIPE, ECONNRESET) until Close().
    if (fd_ < 0 || state_ == CS_CONNECTING) {
      error_ = ENOTCONN;
      return -1;
    }
    ssize_t n;
    do {
      n = ::send(fd_, data, len, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = errno;
      if (error_ == EAGAIN || error_ == EWOULDBLOCK) write_wanted_ = true;
      return -1;
    }
    if (static_cast<size_t>(n) < len) write_wanted_ = true;
    return static_cast<int>(n);
  }

  int Recv(void* buffer, size_t len) override {
    if (fd_ < 0 || state_ == CS_CONNECTING) {
      error_ = ENOTCONN;
      return -1;
    }
    ssize_t n;
    do {
      n = ::recv(fd_, buffer, len, 0);
    } while (n < 0 && errno == EINTR);
    // Reading again: the next readable state (more data, or the peer's
    // close) is reported on the loop.
    read_enabled_ = true;
    if (n < 0) {
      error_ = errno;
      return -1;
    }
    return static_cast<int>(n);
  }

  int Close() override {
    CloseDescriptor();
    state_ = CS_CLOSED;
    return 0;
  }

  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  ConnState GetState() const override { return state_; }

  int GetDescriptor() override { return fd_; }

  short GetRequestedEvents() override {
    if (fd_ < 0 || closed_signalled_) return 0;
    switch (state_) {
      case CS_CONNECTING:
        return POLLOUT;
      case CS_CONNECTED: {
        short events = 0;
        if (read_enabled_) events |= POLLIN;
        if (write_wanted_ || connect_pending_) events |= POLLOUT;
        return events;
      }
      default:
        return 0;
    }
  }

  void OnEvent(short revents) override {
    if (state_ == CS_CONNECTING) {
      if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
      const int err = SocketError();
      if (err == 0 && !(revents & POLLHUP)) {
        state_ = CS_CONNECTED;
        read_enabled_ = true;
        SignalConnectEvent(this);
      } else {
        SignalClosed(err != 0 ? err : ECONNREFUSED);
      }
      return;
    }
    if (state_ != CS_CONNECTED) return;
    if (connect_pending_ && (revents & POLLOUT)) {
      connect_pending_ = false;
      SignalConnectEvent(this);
      if (state_ != CS_CONNECTED || fd_ < 0) return;
    }
    if (revents & POLLERR) {
      const int err = SocketError();
      SignalClosed(err != 0 ? err : ECONNRESET);
      return;
    }
    if ((revents & (POLLIN | POLLHUP)) && read_enabled_) {
      // Data first; a close is reported once nothing is left to read.
      char probe;
      ssize_t n;
      do {
        n = ::recv(fd_, &probe, 1, MSG_PEEK);
      } while (n < 0 && errno == EINTR);
      if (n > 0) {
        read_enabled_ = false;  // until the owner reads
        SignalReadEvent(this);
        if (state_ != CS_CONNECTED || fd_ < 0) return;
      } else if (n == 0) {
        SignalClosed(0);
        return;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        SignalClosed(errno);
        return;
      }
    }
    if ((revents & POLLOUT) && write_wanted_) {
      write_wanted_ = false;
      SignalWriteEvent(this);
    }
  }

 private:
  int SocketError() {
    int err = 0;
    socklen_t len = sizeof err;
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }

  // The close event, once; the descriptor stays until Close().
  void SignalClosed(int err) {
    if (closed_signalled_) return;
    closed_signalled_ = true;
    error_ = err;
    state_ = CS_CLOSED;
    SignalCloseEvent(this, err);
  }

  void CloseDescriptor() {
    if (fd_ < 0) return;
    server_->Remove(this);
    ::close(fd_);
    fd_ = -1;
    used_ = false;
    read_enabled_ = false;
    write_wanted_ = false;
    connect_pending_ = false;
  }

  SocketServer* server_;
  int family_;
  int fd_ = -1;
  int error_ = 0;
  ConnState state_ = CS_CLOSED;
  bool read_enabled_ = false;
  bool write_wanted_ = false;
  bool connect_pending_ = false;
  bool closed_signalled_ = false;
  bool used_ = false;  // the descriptor has been connected (or tried)
};

}  // namespace socket_cpp

AsyncSocket* SocketServer::CreateAsyncSocket(int family) {
  if (family != AF_INET && family != AF_INET6) return nullptr;
  auto* socket = new socket_cpp::PhysicalSocket(this, family);
  if (!socket->Create(family)) {
    delete socket;
    return nullptr;
  }
  return socket;
}

}  // namespace talk_base
