// A UDP socket on 127.0.0.1 at a port the kernel chose, shared by the tests
// that send datagrams across the loopback (directly or through the seeded
// lossy relay).

#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "testing/lossy_relay.h"

namespace udp_test_util {

class LoopbackUdp {
 public:
  using Bytes = std::vector<uint8_t>;

  // `receive_buffer` bytes of kernel receive buffer; 0 leaves the default.
  explicit LoopbackUdp(int receive_buffer = 4 << 20) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
    socklen_t len = sizeof(a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackUdp() { ::close(fd_); }
  LoopbackUdp(const LoopbackUdp&) = delete;
  LoopbackUdp& operator=(const LoopbackUdp&) = delete;

  uint16_t port() const { return port_; }

  void SendTo(uint16_t port, const Bytes& b) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }

  // Next datagram within timeout_ms, empty when none came.
  Bytes Receive(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return {};
    Bytes buf(2048);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    buf.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return buf;
  }

  // Every datagram queued now, without waiting.
  std::vector<Bytes> Drain() {
    std::vector<Bytes> out;
    uint8_t buf[2048];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      out.emplace_back(buf, buf + n);
    }
    return out;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// 5% random loss from A to B, and bursts that last two packets on average.
inline testing_lossy_relay::Impairment RandomAndBurstLoss() {
  testing_lossy_relay::Impairment imp;
  imp.loss = 0.05;
  imp.burst_start = 0.02;
  imp.burst_continue = 0.5;
  return imp;
}

// Two loopback sockets with the seeded lossy relay between them: what `a`
// sends to relay.port_a() reaches `b` through the A-to-B impairment.
struct RelayedPair {
  explicit RelayedPair(uint64_t seed) : relay(seed) {}

  // The A-to-B impairment set and the relay started between the sockets.
  bool Start(const testing_lossy_relay::Impairment& a_to_b) {
    relay.Configure(testing_lossy_relay::kAtoB, a_to_b);
    relay.SetEndpoints(a.port(), b.port());
    return relay.Start();
  }

  // Lets the relay take in the `datagrams` sent so far (waiting at most
  // 10 s, `drain(5)` meanwhile), then `drain(0)`.
  void TakeIn(size_t datagrams, const std::function<void(int)>& drain) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (relay.counters(testing_lossy_relay::kAtoB).received < datagrams && std::chrono::steady_clock::now() < until)
      drain(5);
    drain(0);
  }

  // Waits (at most 20 s, `drain(50)` meanwhile) until the relay took in all
  // `datagrams`, holds none back (delayed or reordered) and `received` came
  // to what it forwarded, then stops the relay and `drain(0)`.
  void Finish(size_t datagrams, const size_t& received, const std::function<void(int)>& drain) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
      if (c.received == datagrams && relay.pending() == 0 && received >= c.forwarded) break;
      drain(50);
    }
    relay.Stop();
    drain(0);
  }

  LoopbackUdp a, b;
  testing_lossy_relay::LossyRelay relay;
};

}  // namespace udp_test_util
