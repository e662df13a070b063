#pragma once
// The bare UDP pair the frame benchmarks hold the library beside: a sender
// that cuts a frame into datagrams of a 12-byte header (RTP's first bytes,
// the frame's index at byte 4) and up to 1260 bytes of the frame and hands
// them to the kernel in one sendmmsg call, and a receiver that drains its
// socket with recvmmsg, 10 messages a call, as the library's transport does.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bare_udp_pair {

constexpr size_t kDatagram = 1272;
constexpr size_t kHeader = 12;
constexpr size_t kPiece = kDatagram - kHeader;

// The number of datagrams a frame of `bytes` bytes is cut into.
inline int PiecesOf(size_t bytes) { return static_cast<int>((bytes + kPiece - 1) / kPiece); }

// A UDP socket on a kernel-chosen port of 127.0.0.1 with buffers of `buffer`
// bytes each way; its port in *port.
inline int Socket(uint16_t* port, int buffer) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  socklen_t len = sizeof(sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return fd;
}

inline sockaddr_in Loopback(uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  return sa;
}

// Cuts frames into datagrams and sends each frame's datagrams in one call.
class Sender {
 public:
  Sender(int fd, const sockaddr_in& to) : fd_(fd), to_(to) {}

  void SendFrame(uint32_t index, const uint8_t* frame, size_t bytes) {
    const size_t n = static_cast<size_t>(PiecesOf(bytes));
    if (bufs_.size() < n * kDatagram) bufs_.resize(n * kDatagram);
    iov_.resize(n);
    msgs_.resize(n);
    for (size_t i = 0; i < n; i++) {
      uint8_t* d = bufs_.data() + i * kDatagram;
      const size_t off = i * kPiece;
      const size_t len = std::min(kPiece, bytes - off);
      const uint16_t seq = static_cast<uint16_t>(i);
      d[0] = 0x80;
      d[1] = 106;
      std::memcpy(d + 2, &seq, 2);
      std::memcpy(d + 4, &index, 4);
      std::memset(d + 8, 0, 4);
      std::memcpy(d + kHeader, frame + off, len);
      iov_[i] = {d, kHeader + len};
      msgs_[i] = {};
      msgs_[i].msg_hdr.msg_name = &to_;
      msgs_[i].msg_hdr.msg_namelen = sizeof(to_);
      msgs_[i].msg_hdr.msg_iov = &iov_[i];
      msgs_[i].msg_hdr.msg_iovlen = 1;
    }
    for (size_t off = 0; off < n;) {
      const int sent = sendmmsg(fd_, msgs_.data() + off, static_cast<unsigned>(n - off), 0);
      if (sent <= 0) break;  // loopback with large buffers: only a broken socket
      off += static_cast<size_t>(sent);
    }
  }

 private:
  int fd_;
  sockaddr_in to_;
  std::vector<uint8_t> bufs_;
  std::vector<iovec> iov_;
  std::vector<mmsghdr> msgs_;
};

// Waits up to 20 ms for the socket, then reads what it holds, 10 datagrams a
// call, handing each datagram's frame index to on_piece. Runs until stop.
template <typename OnPiece>
void Receive(int fd, const std::atomic<bool>& stop, OnPiece on_piece) {
  constexpr int kBatch = 10;
  std::vector<uint8_t> bufs(kBatch * 2048);
  iovec iov[kBatch];
  mmsghdr msgs[kBatch] = {};
  for (int i = 0; i < kBatch; i++) {
    iov[i] = {bufs.data() + i * 2048, 2048};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    for (;;) {
      const int n = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
      if (n <= 0) break;
      for (int i = 0; i < n; i++) {
        if (msgs[i].msg_len < kHeader) continue;
        uint32_t frame;
        std::memcpy(&frame, bufs.data() + i * 2048 + 4, 4);
        on_piece(frame);
      }
      if (n < kBatch) break;
    }
  }
}

}  // namespace bare_udp_pair
