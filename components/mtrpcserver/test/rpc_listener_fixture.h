#pragma once
// Test support: a TCP listener on 127.0.0.1 that takes connections and never
// answers them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rpc_listener {

// A listener on 127.0.0.1 (port 0: one the kernel picks) that never answers;
// it counts the connections that reached it.
class Listener {
 public:
  explicit Listener(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~Listener() {
    for (int c : accepted_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Takes the connections waiting; how many reached it in all.
  size_t Connections() {
    pollfd p{fd_, POLLIN, 0};
    while (port_ != 0 && ::poll(&p, 1, 0) == 1) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      accepted_.push_back(c);
    }
    return accepted_.size();
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> accepted_;
};

}  // namespace rpc_listener
