#pragma once
// Test support: a client program run to its end, without a shell, with its
// output read back and the whole run bounded in time; and the form the RPC
// tests use it in, a client script that reads the server's access token
// from a file.
//
//   const std::string out = zurtest::RunTokenClient(dir + "/client.py", port, token, dir + "/token",
//                                                   {"good", "system.listMethods"});

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "zurtest/run_program.h"

namespace zurtest {

// Runs argv (looked up on PATH) with stdin from /dev/null and returns what it
// wrote to stdout and stderr (one stream, as "2>&1"). A run past `limit` is
// killed; its output then starts with "timed out: ". "no program" when it
// could not start.
inline std::string RunForOutput(const std::vector<std::string>& argv,
                                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "no program";
  pid_t pid = 0;
  const int spawned = SpawnProgram(argv, out[1], &pid);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return "no program";
  }
  std::string text;
  bool timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    char buf[512];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program closed its output (it ended)
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return timedOut ? "timed out: " + text : text;
}

// Writes token and a line end into tokenFile (only the owner may read it),
// then runs `python3 script <port> <tokenFile> args...` as RunForOutput does;
// "no token file" when the file could not be written.
inline std::string RunTokenClient(const std::string& script, uint16_t port, const std::string& token,
                                  const std::string& tokenFile, const std::vector<std::string>& args,
                                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const int fd = ::open(tokenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "no token file";
  const std::string line = token + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) return "no token file";
  std::vector<std::string> argv{"python3", script, std::to_string(port), tokenFile};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunForOutput(argv, limit);
}

}  // namespace zurtest
