// Socket wrappers.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "os_log.h"
#include "zur/os.h"

namespace {
// Wraps socket calls so that the Sock functions answer 1 for success and 0 for failure. SockSend
// loops until the whole buffer is handed over, waiting for room when needed, while SockRecv
// returns after one successful read of whatever has arrived. The receive path alone updates the
// two process-wide counters here, and the getters at the end read them.
std::atomic<uint64_t> g_recv_max_ticks{0};
std::atomic<uint64_t> g_recv_eagain_total{0};

constexpr int kSendRetries = 3;
constexpr int kRecvRetries = 3;
// A non-blocking socket whose send buffer is full gets this long per attempt
// to drain before the attempt counts as failed (a half-sent frame would
// corrupt the stream).
constexpr int kSendWaitMs = 1000;
}  // namespace

int SockInit() { return 1; }

int SockCleanUp() { return 1; }

// A return of 0 may come after part of the data has gone out, and the caller is not told how much.
// A zero len succeeds without a send.
int SockSend(int32_t sock, const void* data, uint32_t len) {
  if (sock == -1 || !data) return 0;
  const auto* p = static_cast<const char*>(data);
  uint32_t left = len;
  int failures = 0;
  while (left > 0) {
    // MSG_NOSIGNAL: a peer that went away is an error, not a SIGPIPE.
    const ssize_t n = send(sock, p, left, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      left -= static_cast<uint32_t>(n);
      // Only failures in a row count: a peer that drains slowly but steadily never uses up the
      // attempts, while one that takes nothing costs about 3 x 1000 ms.
      failures = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{sock, POLLOUT, 0};
      if (poll(&pfd, 1, kSendWaitMs) > 0 && !(pfd.revents & (POLLERR | POLLNVAL))) continue;
    }
    if (++failures >= kSendRetries) {
      ZUR_OS_LOG("CON", "SockSend", ZUR_LOG_ERROR, "sock send error, fd : %d, errno : %d\n", sock, errno);
      return 0;
    }
  }
  return 1;
}

// Returns 1 with *len_out at 0 when nothing has arrived, so callers must check the length; 0 means
// the peer closed its sending side or the read failed.
int SockRecv(int32_t sock, void* buf, uint32_t size, uint32_t* len_out) {
  if (sock == -1 || !buf) return 0;
  if (len_out) *len_out = 0;
  if (size == 0) return 1;
  int retries = kRecvRetries;
  for (;;) {
    const uint64_t before = ZurTickGet();
    const ssize_t n = recv(sock, buf, size, MSG_DONTWAIT);
    // Saved at once, because the tick call and the logging below may change errno.
    const int err = errno;
    const uint64_t took = ZurTickGet() - before;
    if (took > g_recv_max_ticks.load(std::memory_order_relaxed)) g_recv_max_ticks.store(took, std::memory_order_relaxed);
    if (n > 0) {
      if (len_out) *len_out = static_cast<uint32_t>(n);
      return 1;
    }
    if (n == 0) {
      ZUR_OS_LOG("CON", "SockRecv", ZUR_LOG_ERROR, "socket %d peer shutdown send!\n", sock);
      return 0;
    }
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      const uint64_t total = g_recv_eagain_total.load(std::memory_order_relaxed) + 1;
      g_recv_eagain_total.store(total, std::memory_order_relaxed);
      ZUR_OS_LOG("CON", "SockRecv", ZUR_LOG_ERROR,
                 "sock receive EAGAIN(total:%llu), fd : %d, errno : %d, retry: %d\n",
                 static_cast<unsigned long long>(total), sock, err, retries);
      // Retries follow without a pause, so the fourth EAGAIN (retry 3, 2, 1, 0) ends the call.
      if (retries == 0) {
        if (len_out) *len_out = 0;
        return 1;
      }
      --retries;
      continue;
    }
    ZUR_OS_LOG("CON", "SockRecv", ZUR_LOG_ERROR, "sock receive error, fd : %d, errno %d, retry: %d\n", sock, err,
               retries);
    return 0;
  }
}

int SockShutdown(int32_t sock, uint32_t how) {
  if (sock == -1 || how > 2) return 0;
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  return shutdown(sock, kHow[how]) == 0 ? 1 : 0;
}

int SockClose(int32_t sock) {
  ZUR_OS_LOG("CON", "SockClose", ZUR_LOG_INFOR, "sock:%d\n", sock);
  if (sock == -1) return 0;
  if (sock >= 0 && sock <= 2) {
    ZUR_OS_LOG("CON", "SockClose", ZUR_LOG_ERROR, "%s", "attempt to close stdin stdout stderror\n");
    return 0;
  }
  return close(sock) == 0 ? 1 : 0;
}

int SockSetNonBlock(int32_t sock) {
  int on = 1;
  return ioctl(sock, FIONBIO, &on) == 0 ? 1 : 0;
}

// Passes on inet_pton's own result: 1 converted, 0 malformed text, -1 unknown family.
int ZurInetPton(int family, const char* text, void* addr_out) { return inet_pton(family, text, addr_out); }

const char* ZurInetNtop(int family, const void* addr, char* buf, uint32_t size) {
  return inet_ntop(family, addr, buf, size);
}

uint64_t ZurSockRecvMaxTicks() { return g_recv_max_ticks.load(); }
uint64_t ZurSockRecvEagainTotal() { return g_recv_eagain_total.load(); }
