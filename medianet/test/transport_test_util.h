#pragma once
// Helpers of the transport tests: the shared packet pool set up for one
// test, creation requests as the core makes them, plain UDP peer sockets on
// loopback and a bounded wait for a readable socket.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_task.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/mnet_transport.h"
#include "source/transport/trans_udp_impl.h"

namespace transport_test_util {

// The library's shared packet pool for the span of one test (the pool tests
// expect it unset outside). The transport layer's receive pool is the
// library's once the library is up: its receive tasks would take the
// datagrams the test reads itself, so the test's instances join no pool and
// the library's hook-up comes back afterwards.
class SharedPool {
 public:
  SharedPool() {
    mnet_recv_tasks_attach_transports(nullptr);
    if (mnet_shared_pkt_pool.count == 0) {
      EXPECT_EQ(mnet_init_pkt_pool(&mnet_shared_pkt_pool, 2048), 0);
      owned_ = true;
    }
    EXPECT_EQ(mnet_init_transport(), 0);
  }
  ~SharedPool() {
    if (owned_) mnet_destroy_pkt_pool(&mnet_shared_pkt_pool);
    recv_task_pool_t* lib = mnet_recv_task_pool();
    mnet_recv_tasks_attach_transports(lib->tasks ? lib : nullptr);
  }
  SharedPool(const SharedPool&) = delete;
  SharedPool& operator=(const SharedPool&) = delete;

 private:
  bool owned_ = false;
};

inline mnet_netaddr_t Addr(const char* ip, u16 port) {
  mnet_netaddr_t a;
  EXPECT_EQ(mnet_netaddr_set(&a, ip, port), 0) << ip;
  return a;
}

// A request as the core makes it: flags 0, 3 retries, non-blocking, 2 MiB
// buffers.
inline trans_create_option_t Option(const char* ip, u16 port, s32 buffers = 2097152, u8 tos = 0) {
  trans_create_option_t o{};
  o.transport_type = MNET_TRANS_PROTO_UDP;
  o.local_addr = Addr(ip, port);
  o.send_retry_times = 3;
  o.recv_retry_times = 3;
  o.nonblock = 1;
  o.recv_buffer_size = buffers;
  o.send_buffer_size = buffers;
  o.tos = tos;
  o.handle = 7;
  return o;
}

inline u16 PortOf(const mnet_transport_t* t) { return static_cast<u16>(t->port); }

// A plain UDP socket on loopback with a kernel-chosen port.
class Peer {
 public:
  explicit Peer(const char* ip = "127.0.0.1") {
    mnet_netaddr_t a = Addr(ip, 0);
    fd_ = socket(a.addr.ss_family, SOCK_DGRAM, 0);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a.addr), a.len), 0);
    socklen_t len = sizeof(addr_.addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_.addr), &len);
    addr_.len = static_cast<u16>(len);
    addr_.type = mnet_sockaddr_type(&addr_.addr);
  }
  ~Peer() {
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  const mnet_netaddr_t& addr() const { return addr_; }
  int fd() const { return fd_; }
  bool SendTo(const mnet_netaddr_t& to, const void* data, size_t len) const {
    return sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to.addr), to.len) == static_cast<ssize_t>(len);
  }
  bool SendTo(const mnet_netaddr_t& to, const std::vector<u8>& bytes) const {
    return SendTo(to, bytes.data(), bytes.size());
  }
  // One datagram, waiting up to 5 s; empty on a time-out.
  std::vector<u8> Recv(mnet_netaddr_t* from = nullptr) const {
    std::vector<u8> out;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return out;
    out.resize(2048);
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    ssize_t n = recvfrom(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&ss), &len);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (from) mnet_netaddr_from_sockaddr(from, &ss, len);
    return out;
  }

 private:
  int fd_ = -1;
  mnet_netaddr_t addr_{};
};

// Waits up to `ms` until the socket is readable.
inline bool WaitReadable(int fd, int ms = 5000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

// A receive callback that counts and keeps the packets' bytes and sources.
struct Sink {
  std::atomic<int> count{0};
  std::vector<std::vector<u8>> data;
  std::vector<mnet_netaddr_t> from;
  std::vector<mnet_netaddr_t> to;
  static s32 Cb(void* self, mnet_pkt_t* pkt, s32) {
    auto* s = static_cast<Sink*>(self);
    s->data.emplace_back(pkt->trans.data, pkt->trans.data + pkt->trans.datalen);
    s->from.push_back(*static_cast<mnet_netaddr_t*>(pkt->remote_addr));
    s->to.push_back(*static_cast<mnet_netaddr_t*>(pkt->local_addr));
    s->count++;
    return 0;
  }
};

inline bool SameEndpoint(const mnet_netaddr_t& a, const mnet_netaddr_t& b) {
  return a.len == b.len && mnet_netaddr_port(&a) == mnet_netaddr_port(&b) &&
         (a.addr.ss_family == AF_INET
              ? std::memcmp(&reinterpret_cast<const sockaddr_in*>(&a.addr)->sin_addr,
                            &reinterpret_cast<const sockaddr_in*>(&b.addr)->sin_addr, 4) == 0
              : std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&a.addr)->sin6_addr,
                            &reinterpret_cast<const sockaddr_in6*>(&b.addr)->sin6_addr, 16) == 0);
}

}  // namespace transport_test_util
