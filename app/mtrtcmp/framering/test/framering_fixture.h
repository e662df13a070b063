#pragma once
// Test support of the frame rings: a child process running a function (the
// bridge's side of a test, or a hostile writer), the stamp of a frame's rows
// and its check, and the count of this process's open descriptors.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "framering/framering.h"

namespace framering::test {

// A forked child that runs body() and exits with its result (a test's
// checks in the child are its exit codes); the destructor kills and reaps a
// child still running.
class Child {
 public:
  explicit Child(const std::function<int()>& body) {
    pid_ = ::fork();
    if (pid_ == 0) ::_exit(body());
    if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0 && pidfd_ >= 0; }
  // True when the child has ended (without reaping it).
  bool ended() const {
    pollfd p{pidfd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // Waits up to timeoutMs for the child to end and reaps it; its exit code,
  // 128 + signal for a killed child, nullopt when it is still running.
  std::optional<int> wait(int timeoutMs = 60000) {
    if (reaped_) return status_;
    pollfd p{pidfd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  void kill(int signal) { ::kill(pid_, signal); }

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Every row of the frame holds `counter` in every 4-byte pixel (its low 32
// bits), so that a frame mixing two writes shows in any row.
inline void StampRows(uint8_t* dst, int stride, int width, int height, uint64_t counter) {
  const auto value = static_cast<uint32_t>(counter);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) row[x] = value;
  }
}

// True when every pixel of the view holds the view's counter.
inline bool RowsStampedWith(const FrameView& view) {
  const auto value = static_cast<uint32_t>(view.counter);
  for (int y = 0; y < view.height; ++y) {
    const uint8_t* row = view.pixels + static_cast<size_t>(y) * view.stride;
    for (int x = 0; x < view.width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      if (pixel != value) return false;
    }
  }
  return true;
}

// True when the view lies inside the reader's mapping.
inline bool InsideMapping(const FrameRingReader& reader, const FrameView& view) {
  const auto [begin, size] = reader.mappedBytes();
  if (!begin || view.width <= 0 || view.height <= 0 || view.stride < 4 * view.width) return false;
  const uint8_t* end = begin + size;
  const uint8_t* last = view.pixels + static_cast<size_t>(view.height - 1) * view.stride + 4 * view.width;
  return view.pixels >= begin + kPixelsOffset && last <= end;
}

// The descriptors open in this process now.
inline int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory's own
}

}  // namespace framering::test
