#include "wss_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>


namespace wsstest {

// ---------------------------------------------------------------- EventLog

void EventLog::Add(const std::string& event) {
  // Notified under the lock: a waiter that returns may destroy the log at once.
  std::lock_guard<std::mutex> lock(mu_);
  events_.push_back(event);
  cv_.notify_all();
}

std::vector<std::string> EventLog::All() const {
  std::lock_guard<std::mutex> lock(mu_);
  return events_;
}

bool EventLog::WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                       std::chrono::milliseconds within) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, within, [&] { return pred(events_); });
}

bool EventLog::Matches(const std::string& have, const std::string& want) {
  if (!want.empty() && want.back() == '*') return have.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
  return have == want;
}

bool EventLog::WaitForEvent(const std::string& event, std::chrono::milliseconds within) const {
  return WaitFor(
      [&](const std::vector<std::string>& all) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& e) { return Matches(e, event); });
      },
      within);
}

size_t EventLog::Count(const std::string& event) const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<size_t>(
      std::count_if(events_.begin(), events_.end(), [&](const std::string& e) { return Matches(e, event); }));
}

void EventLog::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  events_.clear();
}

std::string Describe(const char* data, uint32_t length) {
  if (length <= 256) return std::string(data, length);
  return "#" + std::to_string(length);
}

// ---------------------------------------------------------------- peers

void RecordingClient::onEstablished() {
  CWSSClient::onEstablished();  // the result handler first: a test waiting for "up" sees both
  events.Add("up");
}
void RecordingClient::onTextData(const char* data, uint32_t length) { events.Add("text:" + Describe(data, length)); }
void RecordingClient::onBinaryData(const char* data, uint32_t length) { events.Add("bin:" + Describe(data, length)); }
void RecordingClient::onClose() { events.Add("close"); }
void RecordingClient::onConnectErr() {
  CWSSClient::onConnectErr();
  events.Add("err:" + getConnectErr());
}

EventLog& ServerEvents() {
  static EventLog log;
  return log;
}

void EchoConn::onEstablished() { ServerEvents().Add("srv-up " + getPeerAddr()); }

void EchoConn::onTextData(const char* data, uint32_t length) {
  const std::string text(data, length);
  ServerEvents().Add("srv-text:" + Describe(data, length));
  if (text == "close") {
    close();
    return;
  }
  const bool drain = text.rfind("drain:", 0) == 0;
  if (drain || text.rfind("repeat:", 0) == 0) {
    const size_t start = drain ? 6 : 7;
    const size_t colon = text.find(':', start);
    const int n = std::stoi(text.substr(start, colon - start));
    const std::string body = text.substr(colon + 1);
    for (int i = 0; i < n; ++i) writeData(body.data(), body.size());
    if (drain) closeAfterWrites();
    return;
  }
  writeData(data, length, WSS_MODE_TEXT);
}

void EchoConn::onBinaryData(const char* data, uint32_t length) {
  ServerEvents().Add("srv-bin:" + Describe(data, length));
  writeData(data, length, WSS_MODE_BINARY);
}

void EchoConn::onClose() { ServerEvents().Add("srv-close"); }

TWSSContextInfo ClientInfo(const std::string& caFile) {
  TWSSContextInfo info;
  info.dwOptions = WSS_OPTS_IPV4_ONLY;
  std::snprintf(info.achCAPath, sizeof info.achCAPath, "%s", caFile.c_str());
  info.bUseTls = caFile.empty() ? 0 : 1;
  return info;
}

TWSSContextInfo ServerInfo(const std::string& certFile, const std::string& keyFile) {
  TWSSContextInfo info;
  info.nPort = 0;
  info.dwOptions = WSS_OPTS_IPV4_ONLY;
  std::snprintf(info.achInterface, sizeof info.achInterface, "%s", "127.0.0.1");
  if (!certFile.empty()) {
    info.bUseTls = 1;
    std::snprintf(info.achCertPath, sizeof info.achCertPath, "%s", certFile.c_str());
    std::snprintf(info.achKeyPath, sizeof info.achKeyPath, "%s", keyFile.c_str());
  }
  return info;
}

Loopback::Loopback(const std::string& certFile, const std::string& keyFile, const std::string& caFile) {
  ServerEvents().Clear();
  const TWSSContextInfo serverInfo = ServerInfo(certFile, keyFile);
  if (server_.InitServer(&serverInfo) != 0) {
    ADD_FAILURE() << "the echo server did not start";
    return;
  }
  if (server_.getListenPort() <= 0) {
    ADD_FAILURE() << "the echo server has no port";
    return;
  }
  const TWSSContextInfo clientInfo = ClientInfo(caFile);
  if (holder_.createContext(&clientInfo, 4096, 4096) == nullptr) {
    ADD_FAILURE() << "the client context did not start";
    return;
  }
  ok_ = true;
}

Loopback::~Loopback() {
  holder_.destroyContext();
  server_.StopServer();
}

std::string Loopback::Url(const char* scheme) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port());
}

// ---------------------------------------------------------------- RawWsServer

namespace {

std::string WsAcceptKey(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
  unsigned char out[64] = {};
  EVP_EncodeBlock(out, digest, static_cast<int>(size));
  return reinterpret_cast<char*>(out);
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::string lname = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  std::transform(lname.begin(), lname.end(), lname.begin(), ::tolower);
  const size_t at = lower.find("\r\n" + lname + ":");
  if (at == std::string::npos) return {};
  size_t start = at + 3 + lname.size();
  while (start < head.size() && head[start] == ' ') ++start;
  const size_t end = head.find("\r\n", start);
  return head.substr(start, end - start);
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

RawWsServer::RawWsServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listen_fd_ >= 0 && ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::listen(listen_fd_, 8) == 0 && ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

RawWsServer::~RawWsServer() {
  CloseConnection();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void RawWsServer::CloseConnection() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool RawWsServer::Accept() {
  CloseConnection();
  pollfd p{listen_fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(kWait.count())) <= 0) return false;
  fd_ = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd_ >= 0;
}

bool RawWsServer::ReadRequest() {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  std::string in;
  char buf[4096];
  while (in.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in.append(buf, static_cast<size_t>(n));
  }
  const size_t end = in.find("\r\n\r\n") + 4;
  request_ = in.substr(0, end);
  pending_ = in.substr(end);
  return true;
}

bool RawWsServer::Handshake() {
  if (!Accept() || !ReadRequest()) return false;
  const std::string key = HeaderValue(request_, "Sec-WebSocket-Key");
  if (key.empty()) return false;
  const std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
      WsAcceptKey(key) + "\r\n\r\n";
  return ::send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size());
}

bool RawWsServer::SendFrame(uint8_t opcode, bool fin, const std::string& payload) {
  std::string frame;
  frame.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
  const uint64_t n = payload.size();
  if (n < 126) {
    frame.push_back(static_cast<char>(n));
  } else if (n < 65536) {
    frame.push_back(126);
    frame.push_back(static_cast<char>(n >> 8));
    frame.push_back(static_cast<char>(n & 0xff));
  } else {
    frame.push_back(127);
    for (int i = 7; i >= 0; --i) frame.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  }
  frame += payload;
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RawWsServer::SendFragments(uint8_t opcode, const std::vector<std::string>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!SendFrame(i == 0 ? opcode : kContinuation, i + 1 == pieces.size(), pieces[i])) return false;
  }
  return true;
}

bool RawWsServer::ReadExact(size_t n, std::string* out, std::chrono::steady_clock::time_point deadline) {
  char buf[65536];
  while (pending_.size() < n) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
    const ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
    if (got <= 0) return false;
    pending_.append(buf, static_cast<size_t>(got));
  }
  *out = pending_.substr(0, n);
  pending_.erase(0, n);
  return true;
}

bool RawWsServer::ReadFrame(uint8_t* opcode, std::string* payload, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::string head;
  if (!ReadExact(2, &head, deadline)) return false;
  *opcode = static_cast<uint8_t>(head[0]) & 0x0f;
  const bool masked = (static_cast<uint8_t>(head[1]) & 0x80) != 0;
  uint64_t n = static_cast<uint8_t>(head[1]) & 0x7f;
  std::string ext;
  if (n == 126) {
    if (!ReadExact(2, &ext, deadline)) return false;
    n = (static_cast<uint8_t>(ext[0]) << 8) | static_cast<uint8_t>(ext[1]);
  } else if (n == 127) {
    if (!ReadExact(8, &ext, deadline)) return false;
    n = 0;
    for (char c : ext) n = (n << 8) | static_cast<uint8_t>(c);
  }
  std::string mask;
  if (masked && !ReadExact(4, &mask, deadline)) return false;
  if (!ReadExact(static_cast<size_t>(n), payload, deadline)) return false;
  if (masked) {
    for (size_t i = 0; i < payload->size(); ++i) (*payload)[i] = static_cast<char>((*payload)[i] ^ mask[i % 4]);
  }
  return true;
}

bool RawWsServer::WaitClosed(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    uint8_t opcode = 0;
    std::string payload;
    const int left = RemainingMs(deadline);
    if (left <= 0) return false;
    if (!ReadFrame(&opcode, &payload, std::chrono::milliseconds(left))) {
      return RemainingMs(deadline) > 0;  // the end of the stream came before the time was up
    }
    if (opcode == kClose) return true;
  }
}

int RawWsServer::WaitEnd(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  char buf[4096];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int left = RemainingMs(deadline);
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return -1;
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n == 0) return 0;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return errno;
  }
}

bool ConnectToRaw(RecordingClient& client, CWSSContext* context, RawWsServer& peer) {
  return client.connect(context, peer.Url(), "") && peer.Handshake() && client.events.WaitForEvent("up");
}

RawPeerLink::RawPeerLink(const TWSSContextInfo& info) : context(holder.createContext(&info, 4096, 4096)) {}

bool RawPeerLink::Up() { return context != nullptr && ConnectToRaw(client, context, peer); }

bool RunOnWorker(CWSSContext* context, const std::function<void()>& fn) {
  EventLog done;
  context->AddTimer(
      [&](WssTimerHandle) {
        fn();
        done.Add("done");
        return false;
      },
      0);
  return done.WaitForEvent("done");
}

}  // namespace wsstest
