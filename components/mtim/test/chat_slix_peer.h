#pragma once
// The other user of the chat and own-details tests: slixmpp
// (xmpp/testing/peers/slixmpp_peer.py) driven by JSON lines, with just
// enough JSON for its commands and the flat fields of its events.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zurtest/peer_process.h"

namespace chatpeer {

using namespace std::chrono_literals;

// A JSON text value (ASCII and the escapes json.dumps writes for it).
inline std::string JsonQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
// The first string field `key` of a JSON line ("" when absent or not a text).
inline std::string JsonText(const std::string& line, const std::string& key) {
  const std::string head = "\"" + key + "\": \"";
  size_t pos = line.find(head);
  if (pos == std::string::npos) return {};
  std::string out;
  for (pos += head.size(); pos < line.size() && line[pos] != '"'; ++pos) {
    if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
    out += line[pos];
  }
  return out;
}
inline bool JsonTrue(const std::string& line, const std::string& key) {
  return line.find("\"" + key + "\": true") != std::string::npos;
}

// The other user: slixmpp driven by JSON lines.
class SlixPeer {
 public:
  bool Start() {
    proc_.set_stdin_pipe(true);
    return proc_.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/slixmpp_peer.py"});
  }
  // {"cmd": name, <fields>} and its reply line (events before it are kept).
  std::optional<std::string> Call(const std::string& name, const std::string& fields = "") {
    const std::string line = "{\"cmd\": " + JsonQuote(name) + (fields.empty() ? "" : ", " + fields) + "}";
    if (!proc_.WriteLine(line)) return std::nullopt;
    return Wait([&](const std::string& l) { return JsonText(l, "reply") == name; }, 30s);
  }
  // Logs in (available presence) and waits for the session.
  bool Login(const std::string& jid, const std::string& password, uint16_t port) {
    auto reply = Call("login", "\"jid\": " + JsonQuote(jid) + ", \"password\": " + JsonQuote(password) +
                                   ", \"port\": " + std::to_string(port));
    return reply && JsonTrue(*reply, "ok");
  }
  std::optional<std::string> Wait(const std::function<bool(const std::string&)>& match,
                                  std::chrono::milliseconds within = 20s) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (match(*it)) {
        std::string v = *it;
        kept_.erase(it);
        return v;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto line = proc_.WaitLine(left);
      if (!line) return std::nullopt;
      if (line->empty() || (*line)[0] != '{') continue;
      if (match(*line)) return *line;
      kept_.push_back(*line);
    }
  }
  std::optional<std::string> WaitEvent(const std::string& event, std::chrono::milliseconds within = 20s) {
    return Wait([&](const std::string& l) { return JsonText(l, "event") == event; }, within);
  }

 private:
  zurtest::PeerProcess proc_;
  std::vector<std::string> kept_;
};

}  // namespace chatpeer
