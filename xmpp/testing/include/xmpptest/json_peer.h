#pragma once
// A second party of the XMPP tests driven by JSON lines: the slixmpp client
// (testing/peers/slixmpp_peer.py) or our own xmpp_peer program. Commands go
// to its stdin; replies and events come back one JSON object a line.
//
//   xmpptest::JsonPeer bob;
//   ASSERT_TRUE(bob.StartSlixmpp());
//   bob.Call(xmpptest::SlixLogin("bob@localhost/pc", "pw", server.Port()));
//   auto got = bob.WaitEvent("message");

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zurtest/peer_process.h"

namespace xmpptest {

using namespace std::chrono_literals;

// A second party driven by JSON lines (slixmpp_peer.py or xmpp_peer).
class JsonPeer {
 public:
  bool StartSlixmpp() {
    process_.set_stdin_pipe(true);
    return process_.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/slixmpp_peer.py"});
  }
#ifdef XMPP_PEER_BIN
  bool StartXmppPeer(bool manual_clock = false) {
    process_.set_stdin_pipe(true);
    std::vector<std::string> argv = {XMPP_PEER_BIN};
    if (manual_clock) argv.push_back("--manual-clock");
    return process_.Start(argv);
  }
#endif
  // Sends a command and waits for its reply (events before it are kept).
  Json::Value Call(const Json::Value& cmd, std::chrono::milliseconds within = 30s) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string name = cmd["cmd"].asString();
    EXPECT_TRUE(process_.WriteLine(Json::writeString(builder, cmd)));
    auto reply = Wait([&](const Json::Value& v) { return v.isMember("reply") && v["reply"].asString() == name; },
                      within);
    if (!reply) {
      ADD_FAILURE() << "no reply to " << name;
      return Json::Value();
    }
    return *reply;
  }
  // The next line (event or reply) that matches, in arrival order.
  std::optional<Json::Value> Wait(const std::function<bool(const Json::Value&)>& match,
                                  std::chrono::milliseconds within = 20s) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (match(*it)) {
        Json::Value v = *it;
        kept_.erase(it);
        return v;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto line = process_.WaitLine(left);
      if (!line) return std::nullopt;
      if (line->empty() || (*line)[0] != '{') continue;  // the peer's own log
      Json::Value v;
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      std::string errors;
      if (!reader->parse(line->data(), line->data() + line->size(), &v, &errors)) continue;
      if (match(v)) return v;
      kept_.push_back(v);
    }
  }
  std::optional<Json::Value> WaitEvent(const std::string& event, std::chrono::milliseconds within = 20s) {
    return Wait([&](const Json::Value& v) { return v.get("event", "").asString() == event; }, within);
  }
  // The next event `event` about `room` that `match` takes: slixmpp's
  // room_* events carry the room's bare JID in "room", xmpp_peer's room
  // notifications "<room id>@<service>".
  std::optional<Json::Value> WaitRoomEvent(
      const std::string& event, const std::string& room,
      const std::function<bool(const Json::Value&)>& match = [](const Json::Value&) { return true; },
      std::chrono::milliseconds within = 20s) {
    return Wait(
        [&](const Json::Value& v) {
          return v.get("event", "").asString() == event && v.get("room", "").asString() == room && match(v);
        },
        within);
  }
  zurtest::PeerProcess& process() { return process_; }

 private:
  zurtest::PeerProcess process_;
  std::deque<Json::Value> kept_;
};

inline Json::Value Cmd(const std::string& name) {
  Json::Value v;
  v["cmd"] = name;
  return v;
}

inline Json::Value SlixLogin(const std::string& jid, const std::string& password, uint16_t port) {
  Json::Value v = Cmd("login");
  v["jid"] = jid;
  v["password"] = password;
  v["port"] = port;
  return v;
}

// slixmpp joins `room` (its bare JID) as `nick`; the reply has the status
// codes of its own presence, or ok false with the error's condition.
inline Json::Value SlixJoin(const std::string& room, const std::string& nick) {
  Json::Value v = Cmd("join");
  v["room"] = room;
  v["nick"] = nick;
  return v;
}

}  // namespace xmpptest
