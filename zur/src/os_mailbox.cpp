// Mailboxes: pipes of fixed-length entries. The write end is non-blocking so
// that a full mailbox is reported (after a bounded wait) instead of blocking
// the poster for ever; readers wait with poll(), never select().

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "os_log.h"
#include "zur/os.h"

namespace {

constexpr uint32_t kMaxAppId = 4096;
// Mailbox buffer sizes per application, written at creation, read by the dump.
uint32_t g_mailbox_sizes[kMaxAppId + 1];

uint64_t MonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Waits (real time) for events on fd; 1 ready, 0 timed out, -1 error.
int WaitFd(int fd, short events, uint32_t timeout_ms) {
  const bool forever = timeout_ms == ZUR_WAIT_FOREVER;
  const uint64_t deadline = forever ? 0 : MonoMs() + timeout_ms;
  for (;;) {
    int wait_ms = -1;
    if (!forever) {
      const uint64_t now = MonoMs();
      wait_ms = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, wait_ms);
    if (r > 0) return (p.revents & POLLNVAL) ? -1 : 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

int ZurCreateMailboxEx(const char* name, uint32_t capacity, uint32_t msg_len, int* read_id, int* write_id,
                       uint32_t* buf_size) {
  ZUR_OS_LOG("CON", "ZurCreateMailboxEx", ZUR_LOG_INFOR, "szName:%p(%s), number:%u, len:%u, Rid:%p, Wid:%p, psize:%p\n",
             static_cast<const void*>(name), name ? name : "", capacity, msg_len, static_cast<void*>(read_id),
             static_cast<void*>(write_id), static_cast<void*>(buf_size));
  if (!read_id || !write_id) {
    ZUR_OS_LOG("CON", "ZurCreateMailboxEx", ZUR_LOG_ERROR, "invalid readid(%p) or writeid(%p)\n",
               static_cast<void*>(read_id), static_cast<void*>(write_id));
    return 0;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    const int err = errno;
    *read_id = -1;
    *write_id = -1;
    ZUR_OS_LOG("CON", "ZurCreateMailboxEx", ZUR_LOG_ERROR, "pipe fail(%d)\n", err);
    return 0;
  }
  // Only the write end is non-blocking (the file status flags are per open
  // file description, and the two ends are distinct ones).
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);

  const double wanted = static_cast<double>(capacity) * static_cast<double>(msg_len) * 1.1;
  const auto product = static_cast<int64_t>(wanted);
  if (product >= 65537) {
    ZUR_OS_LOG("CON", "ZurCreateMailboxEx", ZUR_LOG_WARN, "pipe size too large, %u * %u = %d\n", capacity, msg_len,
               static_cast<int>(product));
  }
  // Let the pipe hold its capacity where the system allows (best effort; the
  // default is 64 KB and an unprivileged process may go up to pipe-max-size).
  const uint64_t needed = static_cast<uint64_t>(capacity) * msg_len;
  if (needed > 65536 && needed <= 0x7FFFFFFF) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(needed));

  *read_id = fds[0];
  *write_id = fds[1];
  if (buf_size) {
    const int size = fcntl(fds[1], F_GETPIPE_SZ);
    *buf_size = size > 0 ? static_cast<uint32_t>(size) : 0;
  }
  return 1;
}

int ZurCreateMailbox(const char* name, uint32_t capacity, uint32_t msg_len, int* read_id, int* write_id) {
  return ZurCreateMailboxEx(name, capacity, msg_len, read_id, write_id, nullptr);
}

int ZurCloseMailbox(int read_id, int write_id) {
  ZUR_OS_LOG("CON", "ZurCloseMailbox", ZUR_LOG_INFOR, "readid:%u, writeid:%u\n", static_cast<unsigned>(read_id),
             static_cast<unsigned>(write_id));
  if (read_id > 2) close(read_id);
  if (write_id > 2) close(write_id);
  return 1;
}

int ZurMailboxWrite(int write_id, const void* data, uint32_t len, uint32_t timeout_ms) {
  if (write_id <= 0 || !data) return 0;
  if (timeout_ms == ZUR_WAIT_FOREVER || timeout_ms > kZurMailboxMaxWriteWaitMs) timeout_ms = kZurMailboxMaxWriteWaitMs;
  // The deadline is fixed at the first time the mailbox is found full (most
  // writes find room at once and never read the clock).
  uint64_t deadline = 0;
  for (;;) {
    const ssize_t n = write(write_id, data, len);
    if (n == static_cast<ssize_t>(len)) return 1;
    if (n >= 0) return 0;  // a partial write: only for entries above PIPE_BUF
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return 0;
    // Full: wait for room until the time-out, then refuse.
    const uint64_t now = MonoMs();
    if (deadline == 0) deadline = now + timeout_ms;
    if (now >= deadline) return 0;
    if (WaitFd(write_id, POLLOUT, static_cast<uint32_t>(deadline - now)) < 0) return 0;
  }
}

int ZurMailboxRead(int read_id, uint32_t timeout_ms, void* buf, uint32_t size, uint32_t* len_out) {
  if (len_out) *len_out = 0;
  if (read_id < 0 || !buf) return 0;
  for (;;) {
    // The read end blocks: without a time-out a plain read waits, which is
    // the cheapest wake-up; with one, poll first.
    if (timeout_ms != ZUR_WAIT_FOREVER && WaitFd(read_id, POLLIN, timeout_ms) <= 0) return 0;
    const ssize_t n = read(read_id, buf, size);
    if (n > 0) {
      if (len_out) *len_out = static_cast<uint32_t>(n);
      return 1;
    }
    if (n == 0) return 0;  // every writer is gone
    if (errno == EINTR || errno == EAGAIN) continue;
    return 0;
  }
}

void ZurMailShow() {}

void ZurMailBoxShow() {
  for (uint32_t app = 1; app <= kMaxAppId; ++app) {
    const uint32_t size = g_mailbox_sizes[app];
    if (size != 0) ZUR_OS_PRINT("Zur:appid:%d, size:%d\n", static_cast<int>(app), static_cast<int>(size));
  }
}

uint32_t* ZurMailboxSizeSlot(uint32_t app_id) {
  if (app_id == 0 || app_id > kMaxAppId) return nullptr;
  return &g_mailbox_sizes[app_id];
}
