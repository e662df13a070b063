/*
 * A listening socket is opened in the constructor and one thread then takes connections in turn:
 * it reads the request's head, raises the count, writes the same answer and closes. The body and
 * the port are set before that thread starts and stay unchanged, so just the stop flag and the
 * count are shared, both atomic.
 */
#pragma once
// A picture server on loopback for the portrait tests: every HTTP request
// is answered with the picture's bytes (status 200), the requests counted.
// The port is the system's choice.
//
//   orbuitest::PictureServer server(bytes);
//   fetch(server.Url("/alice-64.png"));
//   EXPECT_EQ(server.Requests(), 1);

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace orbuitest {

class PictureServer {
 public:
  explicit PictureServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // With sin_port left 0, bind() takes a free port; getsockname() then writes it back into the
    // address.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "the picture server did not start";
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PictureServer() {
    // The thread must end before its socket is closed. An idle one sees the flag within a 50 ms
    // poll.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests() const { return requests_.load(); }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string request;
      char buffer[1024];
      // Reading ends at the blank line, 16384 bytes, five silent seconds or a closed connection;
      // the request is counted and answered regardless.
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 5000) <= 0) break;
        const ssize_t n = ::read(c, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // Counted before the answer goes out, so a client holding its answer finds itself in
      // Requests().
      ++requests_;
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      (void)!::write(c, answer.data(), answer.size());
      ::close(c);
    }
  }

  std::string body_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace orbuitest
