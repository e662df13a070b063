#pragma once
// Test support for the tests that run the real mtstack program: the
// launcher (stdout and stderr on one pipe, read with bounds) and a loopback
// port for the debug shell.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mtstacktest {

using Clock = std::chrono::steady_clock;

// Writes text to a file of /proc (for a child about to exec: no streams).
inline bool WriteProc(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t len = static_cast<ssize_t>(strlen(text));
  const bool written = write(fd, text, static_cast<size_t>(len)) == len;
  close(fd);
  return written;
}

// A mount namespace of the process's own. Where it may not make one (no
// CAP_SYS_ADMIN, as in some containers), a user namespace that maps the
// process's user and group onto themselves owns the new mount namespace.
inline bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const unsigned uid = geteuid();
  const unsigned gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  char map[64];
  snprintf(map, sizeof map, "%u %u 1\n", uid, uid);
  if (!WriteProc("/proc/self/setgroups", "deny") || !WriteProc("/proc/self/uid_map", map)) return false;
  snprintf(map, sizeof map, "%u %u 1\n", gid, gid);
  return WriteProc("/proc/self/gid_map", map);
}

// In a child about to exec: leaves the mounts of everyone else alone (a
// mount namespace of its own) and puts dir over itself read-only. A
// read-only mount refuses writes to root as well, which the modes do not.
// The flags the mount under dir already has stay (a user namespace may not
// clear them).
inline bool SeeReadOnly(const char* dir) {
  struct statvfs fs {};
  if (statvfs(dir, &fs) != 0) return false;
  unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  const std::pair<unsigned long, unsigned long> kept[] = {{ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},
                                                          {ST_NOEXEC, MS_NOEXEC},   {ST_NOATIME, MS_NOATIME},
                                                          {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
  for (const auto& [st, ms] : kept) {
    if ((fs.f_flag & st) != 0) flags |= ms;
  }
  return OwnMountNamespace() && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(dir, dir, nullptr, MS_BIND | MS_REC, nullptr) == 0 && mount(nullptr, dir, nullptr, flags, nullptr) == 0;
}

// One mtstack process with its stdout and stderr on one pipe. read_only,
// when given, is a directory the program sees read-only (SeeReadOnly); when
// that cannot be made the child ends with status 125.
class Launcher {
 public:
  explicit Launcher(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    const std::string& read_only = {}) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      if (!read_only.empty() && !SeeReadOnly(read_only.c_str())) {
        const char note[] = "launcher: no read-only view of the directory\n";
        (void)!write(2, note, sizeof note - 1);
        _exit(125);
      }
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(MTSTACK_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(MTSTACK_BIN, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Launcher() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  pid_t pid() const { return pid_; }

  enum class ReadEnd { kDone, kClosed, kFailed };
  // Reads stdout until done() holds, the program closes it, or the time is over.
  template <class Done>
  ReadEnd Read(Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return ReadEnd::kFailed;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return ReadEnd::kFailed;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n == 0) return ReadEnd::kClosed;
      if (n < 0) return ReadEnd::kFailed;
      output_.append(buf, static_cast<size_t>(n));
    }
    return ReadEnd::kDone;
  }

  // Reads stdout until `text` shows up or the time is over.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    return Read([&] { return output_.find(text) != std::string::npos; }, limit) == ReadEnd::kDone;
  }

  // Reads stdout to its end (closed by the program and all it started), at
  // most `limit`: after it, what was not printed never will be. True when
  // the end was reached.
  bool ReadToEnd(std::chrono::milliseconds limit) {
    return Read([] { return false; }, limit) == ReadEnd::kClosed;
  }

  // Waits for the exit; the status, or -1 when it is still running after limit.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      usleep(5000);
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// A port that was free a moment ago (ephemeral, chosen by the kernel).
inline int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

}  // namespace mtstacktest
