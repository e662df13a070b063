// The task command channel over a pipe.

#include "common/mnet_ipc.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>

#include "common/mnet_log.h"

namespace mnet_ipc_cpp {

std::atomic<u32> g_write_wait_ms{MNET_IPC_WRITE_WAIT_MS};

s32 AddPending(mnet_ipc_t* ipc, s32 delta) { return __atomic_add_fetch(&ipc->pending, delta, __ATOMIC_ACQ_REL); }

// A fresh number per command.
u32 NextSeq() {
  thread_local std::mt19937 gen{std::random_device{}()};
  return static_cast<u32>(gen());
}

}  // namespace mnet_ipc_cpp

mnet_ipc_t* mnet_create_ipc() {
  auto* ipc = static_cast<mnet_ipc_t*>(std::calloc(1, sizeof(mnet_ipc_t)));
  if (ipc == nullptr) {
    MNET_LOG_E(nullptr, -1, "[os_wrapper]malloc ipc failed\n");
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    MNET_LOG_E(nullptr, -1, "[ipc]create pipe failed, errno = %d\n", errno);
    std::free(ipc);
    return nullptr;
  }
  // The write end does not block: a write into a full pipe waits for room
  // with a bound (poll) rather than for ever.
  const int flags = fcntl(fds[1], F_GETFL);
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  ipc->rfd = fds[0];
  ipc->wfd = fds[1];
  ipc->pending = 0;
  return ipc;
}

s32 mnet_destroy_ipc(mnet_ipc_t* ipc) {
  if (ipc == nullptr) return MNET_EINVAL;
  close(ipc->rfd);
  close(ipc->wfd);
  std::free(ipc);
  return MNET_OK;
}

void mnet_ipc_set_write_wait(u32 ms) { mnet_ipc_cpp::g_write_wait_ms = ms != 0 ? ms : MNET_IPC_WRITE_WAIT_MS; }

s32 mnet_ipc_pending(const mnet_ipc_t* ipc) {
  return ipc != nullptr ? __atomic_load_n(&ipc->pending, __ATOMIC_ACQUIRE) : 0;
}

s32 _ipc_write(mnet_ipc_t* ipc, const void* buf, u32 len) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(mnet_ipc_cpp::g_write_wait_ms.load());
  ssize_t n;
  for (;;) {
    n = write(ipc->wfd, buf, len);
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
    if (errno == EINTR) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      errno = ETIMEDOUT;
      n = -1;
      break;
    }
    pollfd p{ipc->wfd, POLLOUT, 0};
    (void)poll(&p, 1, static_cast<int>(left));
  }
  if (n <= 0) MNET_LOG_E(nullptr, -1, "[ipc]get from pipe failed, errno = %d\n", errno);
  return static_cast<s32>(n);
}

s32 _ipc_read(mnet_ipc_t* ipc, void* buf, u32 len) {
  ssize_t n;
  do {
    n = read(ipc->rfd, buf, len);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) MNET_LOG_E(nullptr, -1, "[ipc]read pipe failed, errno = %d\n", errno);
  return static_cast<s32>(n);
}

s32 mnet_ipc_write(mnet_ipc_t* ipc, const void* buf, u32 len) {
  if (ipc == nullptr || buf == nullptr || len == 0) return MNET_EINVAL;
  // Counted first, so that a task woken by the pipe already sees it.
  mnet_ipc_cpp::AddPending(ipc, 1);
  const char* at = static_cast<const char*>(buf);
  u32 done = 0;
  while (done < len) {
    const s32 n = _ipc_write(ipc, at + done, len - done);
    if (n <= 0) {
      mnet_ipc_cpp::AddPending(ipc, -1);
      return n;
    }
    done += static_cast<u32>(n);
  }
  return static_cast<s32>(len);
}

s32 mnet_ipc_read(mnet_ipc_t* ipc, void* buf, u32 len) {
  if (ipc == nullptr || buf == nullptr || len == 0) return MNET_EINVAL;
  char* at = static_cast<char*>(buf);
  u32 done = 0;
  while (done < len) {
    const s32 n = _ipc_read(ipc, at + done, len - done);
    if (n <= 0) return n;
    done += static_cast<u32>(n);
  }
  mnet_ipc_cpp::AddPending(ipc, -1);
  return static_cast<s32>(len);
}

s32 mnet_send_cmd(mnet_ipc_t* cmd_ch, mnet_ipc_t* reply_ch, s32 cmd, void* arg) {
  if (cmd_ch == nullptr || reply_ch == nullptr) return MNET_EINVAL;
  mnet_ipc_cmd_t msg{};
  msg.seq = mnet_ipc_cpp::NextSeq();
  msg.cmd = cmd;
  msg.arg = arg;
  const s32 written = mnet_ipc_write(cmd_ch, &msg, sizeof msg);
  if (written < static_cast<s32>(sizeof msg)) {
    MNET_LOG_W(nullptr, -1, "[core]send cmd %d to task failed, ret= %d\n", cmd, written);
    return MNET_ERROR;
  }
  mnet_ipc_reply_t reply{};
  const s32 got = mnet_ipc_read(reply_ch, &reply, sizeof reply);
  if (got == static_cast<s32>(sizeof reply) && reply.seq == msg.seq) return reply.result;
  MNET_LOG_W(nullptr, -1, "[core]recv cmd %d reply from task, not match we sent, %u:%u\n", cmd, reply.seq, msg.seq);
  return MNET_ERROR;
}

s32 mnet_ipc_serve(mnet_ipc_t* cmd_ch, mnet_ipc_t* reply_ch, mnet_ipc_cmd_fn fn, void* task) {
  if (cmd_ch == nullptr || reply_ch == nullptr || fn == nullptr) return MNET_EINVAL;
  s32 answered = 0;
  while (mnet_ipc_pending(cmd_ch) > 0) {
    mnet_ipc_cmd_t msg{};
    const s32 got = mnet_ipc_read(cmd_ch, &msg, sizeof msg);
    if (got != static_cast<s32>(sizeof msg)) {
      MNET_LOG_E(nullptr, -1, "[core]recv ipc msg failed, ret = %d\n", got);
      return MNET_ERROR;
    }
    mnet_ipc_reply_t reply{};
    reply.seq = msg.seq;
    reply.cmd = msg.cmd;
    reply.result = fn(task, msg.cmd, msg.arg);
    const s32 put = mnet_ipc_write(reply_ch, &reply, sizeof reply);
    if (put != static_cast<s32>(sizeof reply)) {
      MNET_LOG_E(nullptr, -1, "[core]send ipc reply failed, ret = %d\n", put);
      return MNET_ERROR;
    }
    ++answered;
  }
  return answered;
}

s32 mnet_ipc_table_add(void** table, u32* count, u32 size, void* obj) {
  if (table == nullptr || count == nullptr || obj == nullptr) return MNET_EINVAL;
  if (*count >= size) return MNET_EFULL;
  for (u32 i = 0; i < *count; ++i) {
    if (table[i] == obj) return MNET_EMISMATCH;
  }
  table[*count] = obj;
  // The count is read by the library's listings on other threads.
  __atomic_store_n(count, *count + 1, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 mnet_ipc_table_remove(void** table, u32* count, u32 size, void* obj) {
  if (table == nullptr || count == nullptr) return MNET_EINVAL;
  for (u32 i = 0; i < *count; ++i) {
    if (table[i] != obj) continue;
    for (u32 j = i + 1; j < *count; ++j) table[j - 1] = table[j];
    __atomic_store_n(count, *count - 1, __ATOMIC_RELEASE);
    if (*count < size) table[*count] = nullptr;
    return MNET_OK;
  }
  return MNET_ENOENT;
}
