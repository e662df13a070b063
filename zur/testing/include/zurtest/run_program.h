#pragma once
// Test support: runs a program to its end with its output in a log file.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zurtest {

struct ProgramRun {
  int spawnError = 0;  // errno of the start (ENOENT: no such program); 0 when it ran
  int exitCode = -1;   // its exit code; -1 when it did not run or died of a signal
  bool ok() const { return spawnError == 0 && exitCode == 0; }
};

// Starts argv (looked up on PATH) with stdin from /dev/null and stdout and
// stderr on outFd, in the directory `cwd` when one is given. 0 with *pid,
// else the errno of the start (EINVAL: no argv).
inline int SpawnProgram(const std::vector<std::string>& argv, int outFd, pid_t* pid, const std::string& cwd = "") {
  if (argv.empty()) return EINVAL;
  std::vector<char*> raw;
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const int error = posix_spawnp(pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Runs argv (looked up on PATH) with stdin from /dev/null and stdout and
// stderr into log_path (appended, or truncated first), in `cwd` when one is
// given, and waits for it.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& log_path,
                             bool append = true, const std::string& cwd = "") {
  ProgramRun run;
  const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (log < 0) {
    run.spawnError = errno;
    return run;
  }
  pid_t pid = 0;
  run.spawnError = SpawnProgram(argv, log, &pid, cwd);
  ::close(log);
  if (run.spawnError != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Runs argv (looked up on PATH) with its output discarded and waits for its
// end, at most timeoutMs (then it is killed); its wait status, or -1 when it
// did not start.
inline int RunDiscardingOutput(const std::vector<std::string>& argv, int timeoutMs) {
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = -1;
  const int error = SpawnProgram(argv, devnull, &pid);
  if (devnull >= 0) ::close(devnull);
  if (error != 0) return -1;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) ::kill(pid, SIGKILL);
    ::close(pidfd);
  }
  int status = -1;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace zurtest
