// The end-to-end tests' hold on a media peer process: the second media peer
// program (mtrtcmp_peer) or the aiortc answerer (testing/aiortc_peer.py),
// started through zurtest::PeerProcess with --listen and driven by JSON lines
// over its loopback command connection. Every exchange is bounded in real
// time; a missing or failed reply is a test failure.
//
//   E2ePeerChannel peer;
//   ASSERT_TRUE(peer.StartMediaPeer());
//   Json::Value reply = peer.Call(E2eCommand("answer_publish", {{"sdp", offer}}));
//   ASSERT_TRUE(E2eOk(reply));

#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"

#ifndef MTRTCMP_PEER_BIN
#error "MTRTCMP_PEER_BIN (the second media peer program) is defined by the test target"
#endif

namespace mtrtcmptest {

// A command: {"cmd": name, field: value, ...}.
inline Json::Value E2eCommand(const std::string& name,
                              std::initializer_list<std::pair<const char*, Json::Value>> fields = {}) {
  Json::Value command(Json::objectValue);
  command["cmd"] = name;
  for (const auto& [key, value] : fields) command[key] = value;
  return command;
}

inline bool E2eOk(const Json::Value& reply) { return reply.isObject() && reply.get("ok", false).asBool(); }

inline std::string E2eLine(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

class E2ePeerChannel {
 public:
  static constexpr std::chrono::milliseconds kReplyWithin{45000};

  E2ePeerChannel() = default;
  ~E2ePeerChannel() { Stop(); }
  E2ePeerChannel(const E2ePeerChannel&) = delete;
  E2ePeerChannel& operator=(const E2ePeerChannel&) = delete;

  // The second media peer program.
  bool StartMediaPeer() { return StartCommand({MTRTCMP_PEER_BIN, "--listen"}); }
  // The aiortc answerer (Debian's python3 with python3-aiortc).
  bool StartAiortcPeer() {
    return StartCommand({zurtest::kPeerPython, std::string(MTRTCMP_TESTING_DIR) + "/aiortc_peer.py", "--listen"});
  }

  // Sends a command and reads its reply (null, with a test failure, when no
  // reply came within `limit`). The reply's "ok" is the caller's to check.
  Json::Value Call(const Json::Value& command, std::chrono::milliseconds limit = kReplyWithin) {
    if (!client_ || !client_->connected()) {
      ADD_FAILURE() << "the media peer is not running";
      return Json::Value();
    }
    if (!client_->Send(E2eLine(command) + "\n")) {
      ADD_FAILURE() << "the media peer took no command";
      return Json::Value();
    }
    std::string line;
    if (!ReadLine(&line, limit)) {
      ADD_FAILURE() << "no reply of the media peer to " << command.get("cmd", "").asString() << " within "
                    << limit.count() << " ms";
      return Json::Value();
    }
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    if (!reader->parse(line.data(), line.data() + line.size(), &reply, &error)) {
      ADD_FAILURE() << "the media peer's reply is no JSON (" << error << "): " << line;
      return Json::Value();
    }
    return reply;
  }

  // Call, failing the test unless the reply says ok.
  Json::Value CallOk(const Json::Value& command, std::chrono::milliseconds limit = kReplyWithin) {
    Json::Value reply = Call(command, limit);
    EXPECT_TRUE(E2eOk(reply)) << command.get("cmd", "").asString() << ": " << E2eLine(reply);
    return reply;
  }

  void Stop() {
    if (client_ && client_->connected()) {
      client_->Send(E2eLine(E2eCommand("quit")) + "\n");
      std::string line;
      (void)ReadLine(&line, std::chrono::milliseconds(5000));
    }
    client_.reset();
    process_.Stop();
  }

  zurtest::PeerProcess& process() { return process_; }

 private:
  bool StartCommand(std::vector<std::string> argv) {
    if (!process_.Start(std::move(argv))) return false;
    const uint16_t port = process_.Port();
    if (port == 0) return false;
    client_ = std::make_unique<zurtest::LoopbackClient>(port);
    if (!client_->connected()) {
      ADD_FAILURE() << "cannot connect to the media peer on port " << port;
      return false;
    }
    return true;
  }

  // One reply line, waiting at most `limit` (poll on the socket).
  bool ReadLine(std::string* line, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        *line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{client_->fd(), POLLIN, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(left));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return false;
      char buf[65536];
      const ssize_t n = ::read(client_->fd(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  zurtest::PeerProcess process_;
  std::unique_ptr<zurtest::LoopbackClient> client_;
  std::string pending_;
};

}  // namespace mtrtcmptest
