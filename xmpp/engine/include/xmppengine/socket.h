#pragma once
// Sockets of the XMPP engine: addresses, the asynchronous stream socket of a
// thread's socket server, and the TLS adapter (ssladapter.h) that wraps one.
// Every socket belongs to the thread whose socket server made it; its events
// are raised on that thread's loop.

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "xmppengine/sigslot.h"

namespace talk_base {

// A host (name or numeric text) and a port. Names resolve with getaddrinfo.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const std::string& host, int port);
  // Host order IPv4 address.
  SocketAddress(uint32_t ip, int port);

  void SetIP(const std::string& host);
  void SetIP(uint32_t ip);
  void SetPort(int port);
  const std::string& hostname() const { return hostname_; }
  uint16_t port() const { return port_; }
  // Host order IPv4 address: of a numeric IPv4 text or of the last
  // resolution; 0 when none.
  uint32_t ip() const { return ip_; }
  // AF_INET6 for a numeric IPv6 text, AF_INET otherwise.
  int family() const;
  bool IsNil() const { return hostname_.empty() && ip_ == 0; }
  // Resolves a host name into the IPv4 address (ip()); true when the address
  // is known afterwards.
  bool ResolveIP();
  // The socket address to connect to (resolving a name when needed).
  bool ToSockAddr(sockaddr_storage* out, socklen_t* len) const;
  // "host:port".
  std::string ToString() const;

 private:
  std::string hostname_;
  uint32_t ip_ = 0;
  uint16_t port_ = 0;
};

// The transport socket: non-blocking, event driven.
class AsyncSocket : public sigslot::has_slots<> {
 public:
  enum ConnState { CS_CLOSED = 0, CS_CONNECTING = 1, CS_CONNECTED = 2 };

  ~AsyncSocket() override = default;

  // 0 when connected at once; -1 with GetError() EINPROGRESS (or another
  // errno value) otherwise. The connect event follows on the loop.
  virtual int Connect(const SocketAddress& addr) = 0;
  // Bytes taken, or -1 with GetError() (EAGAIN when nothing fits now; the
  // write event follows). Sends never raise SIGPIPE (MSG_NOSIGNAL); EPIPE is
  // reported as the error.
  virtual int Send(const void* data, size_t len) = 0;
  // Bytes read (> 0), 0 when the peer closed, -1 with GetError().
  virtual int Recv(void* buffer, size_t len) = 0;
  // 0 on success.
  virtual int Close() = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;
  virtual ConnState GetState() const = 0;

  sigslot::signal1<AsyncSocket*> SignalReadEvent;
  sigslot::signal1<AsyncSocket*> SignalWriteEvent;
  sigslot::signal1<AsyncSocket*> SignalConnectEvent;
  // The socket closed (by the peer or an error); carries the errno value.
  sigslot::signal2<AsyncSocket*, int> SignalCloseEvent;
};

// Something the socket server polls for a thread.
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  virtual int GetDescriptor() = 0;
  // POLLIN / POLLOUT wanted now.
  virtual short GetRequestedEvents() = 0;
  // The poll result (revents) of the descriptor.
  virtual void OnEvent(short revents) = 0;
};

// The poll loop under a thread.
class SocketServer {
 public:
  SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;
  ~SocketServer();

  // A new stream socket (AF_INET or AF_INET6) owned by the caller, or null.
  AsyncSocket* CreateAsyncSocket(int family);
  void Add(Dispatcher* dispatcher);
  void Remove(Dispatcher* dispatcher);
  // Waits (platform time; -1 = no limit) for socket events or WakeUp, and
  // handles the events. False when the poll failed.
  bool Wait(int64_t timeout_ms);
  // Ends a Wait from any thread.
  void WakeUp();
  // While on, every advance of the platform clock (and every switch of its
  // mode) wakes the server, so that a loop that read the time before an
  // advance always reads it again: a Wait that began before the advance
  // returns at once. The owning thread's loop turns it on for its run; the
  // server counts then as one waiter on platform time.
  void FollowClock(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talk_base
