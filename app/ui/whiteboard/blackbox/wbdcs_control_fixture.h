#pragma once
// The fake data-conference server's control port (tools/demo): one command
// a line; the server answers with "= " lines and ends with "OK" or "ERR ...".
//
//   std::vector<std::string> out;
//   const auto answer = wbroad::DcsControlCall(port, "frames 21", &out, 10s);
//   // answer: nullopt when the port does not answer; else "OK", "ERR ..." or ""

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wbroad {

// One command on the control port at `port` of this machine: its "= " lines
// go to out (when given); the server's last line ("" when none came within).
inline std::optional<std::string> DcsControlCall(uint16_t port, const std::string& command,
                                                 std::vector<std::string>* out, std::chrono::milliseconds within) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  const std::string line = command + "\n";
  const bool ok = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  std::string buffer;
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (ok && answer.empty()) {
    size_t end;
    while ((end = buffer.find('\n')) != std::string::npos) {
      std::string l = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l == "OK" || l.rfind("ERR", 0) == 0) {
        answer = l;
        break;
      }
      if (out != nullptr && l.rfind("= ", 0) == 0) out->push_back(l.substr(2));
    }
    if (!answer.empty()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

}  // namespace wbroad
