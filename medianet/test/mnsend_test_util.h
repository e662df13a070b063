#pragma once
// Helpers of the frame-sending, receive-setting, conference-mode and
// send-policy tests: instances made and destroyed through the handle API,
// loopback addresses with kernel-chosen ports, a bare UDP peer, and a driven
// library clock.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "core/mnet_policy.h"
#include "common/mnet_log.h"
#include "zurtest/temp_dir.h"

namespace mnsend_test_util {

// The library with its tasks at normal priority (set before the first
// instance starts the library).
inline void PrepareLibrary() {
  setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
}

// An instance destroyed at the end of the scope.
class Instance {
 public:
  Instance(u32 send_ptype, u32 recv_ptype) {
    PrepareLibrary();
    handle_ = mnet_create_rt_instance(send_ptype, recv_ptype);
  }
  ~Instance() {
    if (handle_ > 0) {
      EXPECT_EQ(mnet_destroy_instance(handle_), 0);
    }
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  MNET_HANDLE handle() const { return handle_; }
  bool ok() const { return handle_ > 0; }
  // The entry, with one reference held until the returned holder goes.
  struct Held {
    mnet_entry_t* entry;
    ~Held() {
      if (entry) mnet_put_entry(entry);
    }
    mnet_entry_t* operator->() const { return entry; }
  };
  Held entry() const { return Held{mnet_get_entry(handle_)}; }

 private:
  MNET_HANDLE handle_ = -1;
};

// 127.0.0.1 with a port (0: the kernel chooses).
inline mnet_netaddr_t Loopback(u16 port) {
  mnet_netaddr_t a{};
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  mnet_netaddr_from_sockaddr(&a, &sin, sizeof(sin));
  return a;
}

inline mnet_netaddr_t Ipv4(const char* ip, u16 port) {
  mnet_netaddr_t a{};
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  inet_pton(AF_INET, ip, &sin.sin_addr);
  mnet_netaddr_from_sockaddr(&a, &sin, sizeof(sin));
  return a;
}

// A bare UDP socket on 127.0.0.1 with a kernel-chosen port.
class UdpPeer {
 public:
  UdpPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    socklen_t len = sizeof(sin);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &len);
    port_ = ntohs(sin.sin_port);
  }
  ~UdpPeer() {
    if (fd_ >= 0) close(fd_);
  }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  u16 port() const { return port_; }
  mnet_netaddr_t addr() const { return Loopback(port_); }
  // One datagram within the bound, or an empty vector.
  std::vector<u8> Recv(int timeout_ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return {};
    std::vector<u8> buf(2048);
    const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
  }
  void SendTo(u16 port, const std::vector<u8>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }

 private:
  int fd_ = -1;
  u16 port_ = 0;
};

// Waits for a condition, polling, within a bound.
inline bool WaitFor(const std::function<bool()>& cond, int bound_ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

// A driven library clock (microseconds); installed for a scope.
inline std::atomic<u64>& ClockCell() {
  static std::atomic<u64> now{0};
  return now;
}
inline u64 DrivenNow() { return ClockCell().load(std::memory_order_relaxed); }

class DrivenClock {
 public:
  explicit DrivenClock(u64 start_us) {
    ClockCell().store(start_us);
    mnet_set_time_source(&DrivenNow);
  }
  ~DrivenClock() { mnet_set_time_source(nullptr); }
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;
  void AdvanceMs(u64 ms) { ClockCell().fetch_add(ms * 1000); }
  u64 NowMs() const { return DrivenNow() / 1000; }
};

// The library's log lines and console prints captured through the
// engine-trace destination while it lives; the log is started in a temporary
// directory when nothing started it yet, and the destinations are put back.
class Capture {
 public:
  Capture() : dir_("mnsend_log") {
    (void)mnet_log_set_dir(dir_.path().c_str());  // refused once the log runs
    EXPECT_EQ(mnet_log_init(), 0);
    // The library's start puts its engine glue on the trace destination:
    // started first, so that the capture comes after it.
    PrepareLibrary();
    EXPECT_EQ(mnet_init(), 0);
    dst_ = mnet_log_get_dst();
    print_ = mnet_log_get_print_dst();
    error_ = mnet_log_get_print_error_dst();
    mnet_log_set_engine_trace(&Capture::Add);
    mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC);
    mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
    mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC);
    Take();
  }
  ~Capture() {
    mnet_log_set_dst(0, dst_);
    mnet_log_set_print_dst(print_);
    mnet_log_set_print_error_dst(error_);
    mnet_log_set_engine_trace(nullptr);
    mnet_uninit();
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  static std::string Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::string s;
    s.swap(Text());
    return s;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& Text() {
    static std::string t;
    return t;
  }
  static void Add(const char* text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Text() += text;
  }
  zurtest::TempDir dir_;
  u32 dst_ = 0;
  u32 print_ = 0;
  u32 error_ = 0;
};

}  // namespace mnsend_test_util
