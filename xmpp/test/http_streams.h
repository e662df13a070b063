#pragma once
// Streams for the HTTP tests: an in-memory asynchronous pair (a pipe each
// way whose writes block beyond a small window, events posted on a Thread's
// loop), a non-blocking TCP connection on loopback driven by the thread's
// socket server, documents in memory (with or without a size, failing on
// demand), a pool that makes a pair per request and hands its other end to
// a server, and loop helpers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talk/http/http.h"
#include "xmppengine/socket.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"

namespace http_test {

using talk_base::StreamInterface;
using talk_base::StreamResult;
using talk_base::StreamState;

// Runs the loop (manual clock or not: nothing waits) until `done` holds,
// for at most 20 s of real time.
inline bool PumpUntil(talk_base::Thread* thread, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    thread->ProcessMessages(0);
  }
  return true;
}

// Runs what is due now, a few rounds (for checks that nothing happens).
inline void PumpIdle(talk_base::Thread* thread) {
  for (int i = 0; i < 20; ++i) thread->ProcessMessages(0);
}

// Runs `fn` on the thread's loop (where Thread::Current() is the thread).
inline void RunOnLoop(talk_base::Thread* thread, std::function<void()> fn) {
  struct Call : talk_base::MessageHandler {
    std::function<void()> fn;
    bool done = false;
    void OnMessage(talk_base::Message*) override {
      fn();
      done = true;
    }
  } call;
  call.fn = std::move(fn);
  thread->Post(&call);
  PumpUntil(thread, [&] { return call.done; });
}

// ---------------------------------------------------------------- in-memory pair

class MemoryStream;

struct Pipe {
  std::deque<char> inbound[2];  // bytes for side i to read
  bool closed[2] = {false, false};
  MemoryStream* end[2] = {nullptr, nullptr};
  size_t window = 0;
};

class MemoryStream : public StreamInterface, public talk_base::MessageHandler {
 public:
  MemoryStream(talk_base::Thread* thread, std::shared_ptr<Pipe> pipe, int side, bool opening)
      : thread_(thread), pipe_(std::move(pipe)), side_(side), opening_(opening) {
    pipe_->end[side_] = this;
  }
  ~MemoryStream() override {
    Close();
    pipe_->end[side_] = nullptr;
  }

  // An opening end connects (SE_OPEN follows on the loop).
  void Open() {
    opening_ = false;
    thread_->Post(this, talk_base::SE_OPEN);
  }

  StreamState GetState() const override {
    if (pipe_->closed[side_] || pipe_->closed[1 - side_]) return talk_base::SS_CLOSED;
    return opening_ ? talk_base::SS_OPENING : talk_base::SS_OPEN;
  }
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override {
    if (read) *read = 0;
    if (pipe_->closed[side_]) return Fail(error, EBADF);
    if (opening_) return talk_base::SR_BLOCK;
    std::deque<char>& in = pipe_->inbound[side_];
    if (in.empty()) {
      if (pipe_->closed[1 - side_]) return talk_base::SR_EOS;
      return talk_base::SR_BLOCK;
    }
    const bool was_full = in.size() >= pipe_->window;
    const size_t n = std::min(len, in.size());
    std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n), static_cast<char*>(buffer));
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
    if (read) *read = n;
    bytes_read_ += n;
    MemoryStream* peer = pipe_->end[1 - side_];
    if (was_full && peer != nullptr && peer->write_blocked_) {
      peer->write_blocked_ = false;
      thread_->Post(peer, talk_base::SE_WRITE);
    }
    return talk_base::SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    if (written) *written = 0;
    if (pipe_->closed[side_]) return Fail(error, EBADF);
    if (opening_) return talk_base::SR_BLOCK;
    if (pipe_->closed[1 - side_]) return Fail(error, EPIPE);
    std::deque<char>& out = pipe_->inbound[1 - side_];
    const size_t room = out.size() < pipe_->window ? pipe_->window - out.size() : 0;
    if (room == 0) {
      write_blocked_ = true;
      return talk_base::SR_BLOCK;
    }
    const size_t n = std::min(len, room);
    const char* p = static_cast<const char*>(data);
    const bool was_empty = out.empty();
    out.insert(out.end(), p, p + n);
    if (written) *written = n;
    MemoryStream* peer = pipe_->end[1 - side_];
    if (was_empty && peer != nullptr) thread_->Post(peer, talk_base::SE_READ);
    return talk_base::SR_SUCCESS;
  }
  void Close() override {
    if (pipe_->closed[side_]) return;
    pipe_->closed[side_] = true;
    MemoryStream* peer = pipe_->end[1 - side_];
    if (peer != nullptr && !pipe_->closed[1 - side_]) thread_->Post(peer, talk_base::SE_CLOSE);
  }
  void OnMessage(talk_base::Message* msg) override { SignalEvent(this, static_cast<int>(msg->message_id), 0); }

  size_t bytes_read() const { return bytes_read_; }

 private:
  static StreamResult Fail(int* error, int code) {
    if (error) *error = code;
    return talk_base::SR_ERROR;
  }

  talk_base::Thread* thread_;
  std::shared_ptr<Pipe> pipe_;
  int side_;
  bool opening_;
  bool write_blocked_ = false;
  size_t bytes_read_ = 0;
};

inline std::pair<std::unique_ptr<MemoryStream>, std::unique_ptr<MemoryStream>> MakePair(
    talk_base::Thread* thread, size_t window = 4096, bool opening = false) {
  auto pipe = std::make_shared<Pipe>();
  pipe->window = window;
  return {std::make_unique<MemoryStream>(thread, pipe, 0, opening),
          std::make_unique<MemoryStream>(thread, pipe, 1, false)};
}

// ---------------------------------------------------------------- TCP on loopback

// One end of a TCP connection, non-blocking, polled by the thread's socket
// server: SE_READ once a read that blocked can go on, SE_WRITE likewise.
class TcpStream : public StreamInterface, public talk_base::Dispatcher {
 public:
  TcpStream(talk_base::Thread* thread, int fd) : server_(thread->socketserver()), fd_(fd) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    server_->Add(this);
  }
  ~TcpStream() override { Close(); }

  int GetDescriptor() override { return fd_; }
  short GetRequestedEvents() override {
    return static_cast<short>((want_read_ ? POLLIN : 0) | (want_write_ ? POLLOUT : 0));
  }
  void OnEvent(short revents) override {
    int events = 0;
    if (want_read_ && (revents & (POLLIN | POLLHUP | POLLERR))) {
      want_read_ = false;
      events |= talk_base::SE_READ;
    }
    if (want_write_ && (revents & (POLLOUT | POLLHUP | POLLERR))) {
      want_write_ = false;
      events |= talk_base::SE_WRITE;
    }
    if (events != 0) SignalEvent(this, events, 0);
  }

  StreamState GetState() const override { return fd_ >= 0 ? talk_base::SS_OPEN : talk_base::SS_CLOSED; }
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override {
    if (read) *read = 0;
    if (fd_ < 0) return talk_base::SR_ERROR;
    const ssize_t n = ::recv(fd_, buffer, len, 0);
    if (n > 0) {
      if (read) *read = static_cast<size_t>(n);
      return talk_base::SR_SUCCESS;
    }
    if (n == 0) return talk_base::SR_EOS;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      want_read_ = true;
      return talk_base::SR_BLOCK;
    }
    if (error) *error = errno;
    return talk_base::SR_ERROR;
  }
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    if (written) *written = 0;
    if (fd_ < 0) return talk_base::SR_ERROR;
    const ssize_t n = ::send(fd_, data, len, MSG_NOSIGNAL);
    if (n >= 0) {
      if (written) *written = static_cast<size_t>(n);
      return talk_base::SR_SUCCESS;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      want_write_ = true;
      return talk_base::SR_BLOCK;
    }
    if (error) *error = errno;
    return talk_base::SR_ERROR;
  }
  void Close() override {
    if (fd_ < 0) return;
    server_->Remove(this);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  talk_base::SocketServer* server_;
  int fd_;
  bool want_read_ = true;
  bool want_write_ = false;
};

// A connected TCP pair on 127.0.0.1 (an ephemeral port); nulls on failure.
inline std::pair<std::unique_ptr<TcpStream>, std::unique_ptr<TcpStream>> MakeTcpPair(talk_base::Thread* thread) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int client = -1;
  int accepted = -1;
  if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::listen(listener, 1) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
  }
  if (listener >= 0) ::close(listener);
  if (accepted < 0) {
    if (client >= 0) ::close(client);
    return {};
  }
  return {std::make_unique<TcpStream>(thread, client), std::make_unique<TcpStream>(thread, accepted)};
}

// ---------------------------------------------------------------- documents

// A document in memory: read from `bytes`, written into them. With
// `sized`, GetSize tells the size. fail_write_after / fail_read_after: the
// byte count at which writes / reads fail (SR_ERROR).
class MemoryDocument : public StreamInterface {
 public:
  explicit MemoryDocument(std::string bytes = {}, bool sized = true) : bytes_(std::move(bytes)), sized_(sized) {}
  StreamState GetState() const override { return closed_ ? talk_base::SS_CLOSED : talk_base::SS_OPEN; }
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override {
    if (read) *read = 0;
    if (pos_ >= fail_read_after) {
      if (error) *error = EIO;
      return talk_base::SR_ERROR;
    }
    if (pos_ >= bytes_.size()) return talk_base::SR_EOS;
    const size_t n = std::min({len, bytes_.size() - pos_, fail_read_after - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (read) *read = n;
    return talk_base::SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    if (written) *written = 0;
    if (bytes_.size() >= fail_write_after) {
      if (error) *error = ENOSPC;
      return talk_base::SR_ERROR;
    }
    const size_t n = std::min(len, fail_write_after - bytes_.size());
    bytes_.append(static_cast<const char*>(data), n);
    if (written) *written = n;
    return talk_base::SR_SUCCESS;
  }
  void Close() override { closed_ = true; }
  bool GetSize(size_t* size) const override {
    if (!sized_) return false;
    *size = bytes_.size();
    return true;
  }
  const std::string& bytes() const { return bytes_; }

  size_t fail_write_after = static_cast<size_t>(-1);
  size_t fail_read_after = static_cast<size_t>(-1);

 private:
  std::string bytes_;
  bool sized_;
  size_t pos_ = 0;
  bool closed_ = false;
};

// ---------------------------------------------------------------- the pool

// Makes a connection per request: the client's end is given out, the other
// end goes to `server` (when set) or waits in `peers` for the test. Returned
// streams are kept (and counted) until the pool goes.
class PairPool : public talk_base::StreamPool {
 public:
  enum Kind { kMemory, kTcp };

  PairPool(talk_base::Thread* thread, Kind kind = kMemory) : thread_(thread), kind_(kind) {}

  StreamInterface* RequestConnectedStream(const std::string& remote, int* error) override {
    ++requests;
    remotes.push_back(remote);
    if (refuse) {
      *error = -1;
      return nullptr;
    }
    *error = 0;
    std::unique_ptr<StreamInterface> mine;
    std::unique_ptr<StreamInterface> other;
    if (kind_ == kTcp) {
      auto pair = MakeTcpPair(thread_);
      mine = std::move(pair.first);
      other = std::move(pair.second);
    } else {
      auto pair = MakePair(thread_, window, opening);
      last_client_end = pair.first.get();
      mine = std::move(pair.first);
      other = std::move(pair.second);
    }
    if (!mine) {
      *error = -1;
      return nullptr;
    }
    StreamInterface* given = mine.get();
    owned_.push_back(std::move(mine));
    if (server != nullptr) {
      server->HandleConnection(other.release());  // handed back through SignalConnectionClosed
    } else {
      peers.push_back(std::move(other));
    }
    return given;
  }
  void ReturnConnectedStream(StreamInterface* stream) override {
    returned.push_back(stream);
    returned_open.push_back(stream->GetState() == talk_base::SS_OPEN);
  }

  talk_base::HttpServer* server = nullptr;
  bool refuse = false;
  bool opening = false;
  size_t window = 4096;
  int requests = 0;
  std::vector<std::string> remotes;
  std::vector<StreamInterface*> returned;
  std::vector<bool> returned_open;
  std::vector<std::unique_ptr<StreamInterface>> peers;
  MemoryStream* last_client_end = nullptr;

 private:
  talk_base::Thread* thread_;
  Kind kind_;
  std::vector<std::unique_ptr<StreamInterface>> owned_;
};

}  // namespace http_test
