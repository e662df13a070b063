#include "mtporttest/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace mtporttest {

namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

}  // namespace

UdpSocket::UdpSocket(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  socklen_t len = sizeof a;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::SendTo(uint16_t port, const Bytes& data) const {
  const sockaddr_in to = Loopback(port);
  return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(data.size());
}

std::optional<Bytes> UdpSocket::Recv(int limitMs) const {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, limitMs) != 1) return std::nullopt;
  Bytes buf(2048);
  const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

bool UdpSocket::HasQueued() const {
  uint8_t byte;
  return ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0;
}

void UdpSocket::Drain() const {
  while (Recv(0)) {
  }
}

uint16_t FreeUdpPort() {
  UdpSocket s;
  return s.port();
}

std::vector<uint16_t> FreeUdpPorts(size_t count) {
  // Every probe stays open until all are chosen: a closed probe's port may
  // be the kernel's next choice.
  std::vector<std::unique_ptr<UdpSocket>> probes;
  std::vector<uint16_t> ports;
  for (size_t i = 0; i < count; ++i) {
    auto probe = std::make_unique<UdpSocket>();
    if (!probe->ok()) return {};
    ports.push_back(probe->port());
    probes.push_back(std::move(probe));
  }
  return ports;
}

bool UdpPortFree(uint16_t port) {
  UdpSocket s(port);
  return s.ok();
}

Bytes RtpPacket(uint16_t seq) {
  Bytes p = {0x80, 96, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0x03, 0xE8,
             0x11, 0x22, 0x33, 0x44};
  const std::string payload = "rtp payload " + std::to_string(seq);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

Bytes RtcpPacket() {
  // V=2, no reports, PT 201 (RR), length 1 (two 32-bit words), SSRC.
  return {0x80, 201, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
}

}  // namespace mtporttest
