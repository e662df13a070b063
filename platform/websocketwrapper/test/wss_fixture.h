#pragma once
// Test support for the WebSocket wrapper: event recorders with bounded
// waits, an echo server on the wrapper, a hand-made WebSocket server peer
// (for fragments, oversized messages and stalls the wrapper never sends),
// certificates with faults, and a thread count.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "websocketwrapper/wsswrapper.h"

namespace wsstest {

// Upper bound of every wait of these tests (real time).
inline constexpr std::chrono::milliseconds kWait{20000};

// A thread-safe list of event texts that a test waits on.
class EventLog {
 public:
  void Add(const std::string& event);
  std::vector<std::string> All() const;
  // Waits until pred(events) holds; false after `within`.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
               std::chrono::milliseconds within = kWait) const;
  // Waits for an event equal to `event` (or starting with it when it ends
  // with '*').
  bool WaitForEvent(const std::string& event, std::chrono::milliseconds within = kWait) const;
  // Events that match `event` as WaitForEvent does.
  size_t Count(const std::string& event) const;
  void Clear();

 private:
  static bool Matches(const std::string& have, const std::string& want);
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<std::string> events_;
};

// How a message shows in an event: the text itself when short, else
// "#<length>".
std::string Describe(const char* data, uint32_t length);

// A client that records its events: "up", "text:<msg>", "bin:<msg>",
// "close", "err:<connect error text>".
class RecordingClient : public CWSSClient {
 public:
  ~RecordingClient() override { detach(); }  // the test thread deletes it
  EventLog events;
  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onBinaryData(const char* data, uint32_t length) override;
  void onClose() override;
  void onConnectErr() override;
};

// The server side connection of the echo server. Text "close" closes the
// connection; "repeat:<n>:<text>" answers n times; "drain:<n>:<text>" answers
// n times and closes after those writes; anything else is echoed
// in its own mode. Events go to ServerEvents(): "srv-up <addr>", "srv-text:<msg>",
// "srv-bin:<msg>", "srv-close".
class EchoConn : public CWSSConn {
 public:
  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onBinaryData(const char* data, uint32_t length) override;
  void onClose() override;
};
EventLog& ServerEvents();
using EchoServer = CWSSServer<EchoConn, 4096, 4096>;

// Context descriptions for loopback tests.
TWSSContextInfo ClientInfo(const std::string& caFile = "");
TWSSContextInfo ServerInfo(const std::string& certFile = "", const std::string& keyFile = "");

// A wrapper echo server and a client context, both on 127.0.0.1.
class Loopback {
 public:
  // Starts the server (TLS when a certificate is given) and the client context.
  explicit Loopback(const std::string& certFile = "", const std::string& keyFile = "",
                    const std::string& caFile = "");
  ~Loopback();
  bool ok() const { return ok_; }
  int port() const { return server_.getListenPort(); }
  std::string Url(const char* scheme = "ws") const;
  CWSSContext* client_context() const { return holder_.getOwnedContext(); }
  EchoServer& server() { return server_; }
  void StopClientContext() { holder_.destroyContext(); }
  void StopServer() { server_.StopServer(); }

 private:
  EchoServer server_;
  CWSSClient holder_;
  bool ok_ = false;
};

// A WebSocket server written out by hand on a blocking socket, driven by the
// test's thread: one connection at a time.
class RawWsServer {
 public:
  RawWsServer();
  ~RawWsServer();
  uint16_t port() const { return port_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  // Accepts the next connection.
  bool Accept();
  // Reads the HTTP request head (kept in request()).
  bool ReadRequest();
  // Accept, ReadRequest and the 101 answer.
  bool Handshake();
  const std::string& request() const { return request_; }
  // Sends one frame (server frames are not masked).
  bool SendFrame(uint8_t opcode, bool fin, const std::string& payload);
  bool SendText(const std::string& text) { return SendFrame(kText, true, text); }
  // Sends a message in pieces: the first with the opcode, the rest as
  // continuations, FIN on the last.
  bool SendFragments(uint8_t opcode, const std::vector<std::string>& pieces);
  // Reads one frame from the client; false on end or after `within`.
  bool ReadFrame(uint8_t* opcode, std::string* payload, std::chrono::milliseconds within = kWait);
  // True when the client has closed (a close frame, or the end of the stream).
  bool WaitClosed(std::chrono::milliseconds within = kWait);
  // Reads and drops until the stream ends: 0 for an orderly end (the
  // client's FIN), the error of the end (ECONNRESET for a reset), -1 when
  // it did not end within `within`.
  int WaitEnd(std::chrono::milliseconds within = kWait);
  void CloseConnection();

  static constexpr uint8_t kText = 0x1;
  static constexpr uint8_t kBinary = 0x2;
  static constexpr uint8_t kContinuation = 0x0;
  static constexpr uint8_t kClose = 0x8;
  static constexpr uint8_t kPing = 0x9;
  static constexpr uint8_t kPong = 0xA;

 private:
  bool ReadExact(size_t n, std::string* out, std::chrono::steady_clock::time_point deadline);
  int listen_fd_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string request_;
  std::string pending_;  // read past the request head
};

// Connects the client on the context to the peer, answers its handshake and
// waits for the client's "up"; false when any step failed.
bool ConnectToRaw(RecordingClient& client, CWSSContext* context, RawWsServer& peer);

// A hand-made peer, a client context of its own and a recording client:
// the set-up of the tests that play the server side by hand.
struct RawPeerLink {
  explicit RawPeerLink(const TWSSContextInfo& info = ClientInfo());
  // Connects the client to the peer (ConnectToRaw); false without a context.
  bool Up();

  RawWsServer peer;
  CWSSClient holder;
  CWSSContext* context = nullptr;
  RecordingClient client;  // destroyed first: it detaches from the context
};

// Runs `fn` on the context's worker thread and waits for it.
bool RunOnWorker(CWSSContext* context, const std::function<void()>& fn);

}  // namespace wsstest
