#pragma once
// Test support: a TCP listener on 127.0.0.1 that takes connections and never
// answers them.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zurtest/loopback.h"

namespace rpc_listener {

// A listener on 127.0.0.1 (port 0: one the kernel picks) that never answers;
// it counts the connections that reached it.
class Listener {
 public:
  explicit Listener(uint16_t port = 0) : held_(zurtest::PortUse::kListening, port, 16) {}
  ~Listener() {
    for (int c : accepted_) ::close(c);
  }
  uint16_t port() const { return held_.port(); }
  // Takes the connections waiting; how many reached it in all.
  size_t Connections() {
    pollfd p{held_.fd(), POLLIN, 0};
    while (held_.port() != 0 && ::poll(&p, 1, 0) == 1) {
      const int c = ::accept(held_.fd(), nullptr, nullptr);
      if (c < 0) break;
      accepted_.push_back(c);
    }
    return accepted_.size();
  }

 private:
  zurtest::HeldPort held_;
  std::vector<int> accepted_;
};

}  // namespace rpc_listener
