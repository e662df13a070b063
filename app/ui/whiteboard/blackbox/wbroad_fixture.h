#pragma once
// The whiteboard road's fixture: the demo platform (tools/demo/orb_demo.py)
// and two wbpeers, alice and bob, each with its own HOME, driven by JSON
// lines; the fake data-conference server's control port.
//
//   WbRoadDemo demo;                         // in a test: ASSERT_TRUE(demo.Start());
//   WbPeer alice("alice"), bob("bob");
//   ASSERT_TRUE(alice.Start(demo));
//   const WbLine reply = alice.Call(R"("cmd":"join")");      // the answer, ok checked
//   ASSERT_TRUE(alice.WaitEvent("dcsCreateConf"));           // bounded
//
// Every wait is bounded and blocks on the peer's output (no sleeps). The
// peers' lines are flat JSON objects; WbLine reads their scalar members.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "wbdcs_control_fixture.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

#ifndef WBPEER_BIN
#error "WBPEER_BIN (the wbpeer program) is defined by the road's target"
#endif
#ifndef WBROAD_SOURCE_DIR
#error "WBROAD_SOURCE_DIR (the source tree) is defined by the road's target"
#endif

namespace wbroad {

using namespace std::chrono_literals;

// How long a peer's login and a step of the road may take.
inline constexpr std::chrono::milliseconds kDemoWithin{120000};
inline constexpr std::chrono::milliseconds kLoginWithin{90000};
inline constexpr std::chrono::milliseconds kStepWithin{30000};

// ---- flat JSON lines

// The scalar members of one flat JSON object line (strings unescaped;
// numbers, true, false and null as written; nested values as their text).
class WbLine {
 public:
  WbLine() = default;
  static std::optional<WbLine> Parse(const std::string& text) {
    WbLine line;
    line.text_ = text;
    size_t i = 0;
    auto skip = [&] {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto string = [&](std::string* out) {
      if (i >= text.size() || text[i] != '"') return false;
      ++i;
      while (i < text.size() && text[i] != '"') {
        char c = text[i++];
        if (c == '\\' && i < text.size()) {
          const char e = text[i++];
          switch (e) {
            case 'n':
              c = '\n';
              break;
            case 't':
              c = '\t';
              break;
            case 'r':
              c = '\r';
              break;
            case 'u': {
              if (i + 4 > text.size()) return false;
              const unsigned code = static_cast<unsigned>(std::strtoul(text.substr(i, 4).c_str(), nullptr, 16));
              i += 4;
              if (code < 0x80) {
                c = static_cast<char>(code);
              } else {
                out->push_back('?');
                continue;
              }
              break;
            }
            default:
              c = e;
          }
        }
        out->push_back(c);
      }
      if (i >= text.size()) return false;
      ++i;
      return true;
    };
    skip();
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    ++i;
    for (;;) {
      skip();
      if (i < text.size() && text[i] == '}') return line;
      std::string key;
      if (!string(&key)) return std::nullopt;
      skip();
      if (i >= text.size() || text[i] != ':') return std::nullopt;
      ++i;
      skip();
      std::string value;
      if (i < text.size() && text[i] == '"') {
        if (!string(&value)) return std::nullopt;
      } else if (i < text.size() && (text[i] == '[' || text[i] == '{')) {
        int depth = 0;
        bool quoted = false;
        const size_t from = i;
        for (; i < text.size(); ++i) {
          const char c = text[i];
          if (quoted) {
            if (c == '\\')
              ++i;
            else if (c == '"')
              quoted = false;
            continue;
          }
          if (c == '"') quoted = true;
          if (c == '[' || c == '{') ++depth;
          if ((c == ']' || c == '}') && --depth == 0) {
            ++i;
            break;
          }
        }
        value = text.substr(from, i - from);
      } else {
        const size_t from = i;
        while (i < text.size() && text[i] != ',' && text[i] != '}') ++i;
        value = text.substr(from, i - from);
        while (!value.empty() && value.back() == ' ') value.pop_back();
      }
      line.fields_[key] = value;
      skip();
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '}') return line;
      return std::nullopt;
    }
  }

  bool Has(const std::string& key) const { return fields_.count(key) != 0; }
  std::string Str(const std::string& key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? std::string() : it->second;
  }
  long long Num(const std::string& key, long long fallback = -1) const {
    auto it = fields_.find(key);
    if (it == fields_.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(it->second.c_str(), &end, 10);
    return *end == '\0' || *end == '.' ? v : fallback;
  }
  bool Bool(const std::string& key) const { return Str(key) == "true"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::map<std::string, std::string> fields_;
};

// A string as a JSON string literal.
inline std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after "key": in a JSON text (the first one), or 0.
inline long long JsonNumberAfter(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find("\"" + key + "\"", from);
  if (at == std::string::npos) return 0;
  size_t i = text.find(':', at);
  if (i == std::string::npos) return 0;
  ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::strtoll(text.c_str() + i, nullptr, 10);
}

// ---- the demo platform

class WbRoadDemo {
 public:
  WbRoadDemo() : dir_("wbroad") {}

  ::testing::AssertionResult Start() {
    const std::string build = std::filesystem::path(WBPEER_BIN).parent_path().parent_path().string();
    const std::vector<std::string> argv = {zurtest::kPeerPython,
                                           std::string(WBROAD_SOURCE_DIR) + "/tools/demo/orb_demo.py",
                                           "--build",
                                           build,
                                           "--dir",
                                           dir_.path(),
                                           "--no-echo-peer"};
    if (!demo_.StartWhenLine(
            argv, [](const std::string& line) { return line.rfind("READY ", 0) == 0; }, kDemoWithin)) {
      return ::testing::AssertionFailure() << "the demo platform did not start";
    }
    profile_ = demo_.ready_line().substr(6);
    const std::string text = ReadWholeFile(profile_);
    controlPort_ = static_cast<uint16_t>(JsonNumberAfter(text, "dcs_control_port"));
    if (controlPort_ == 0) return ::testing::AssertionFailure() << "demo.json names no dcs_control_port:\n" << text;
    return ::testing::AssertionSuccess();
  }

  const std::string& Profile() const { return profile_; }
  const std::string& Dir() const { return dir_.path(); }

  // One command on the fake data-conference server's control port: its
  // "= " lines; false (and the test failed) unless it answered "OK".
  bool Control(const std::string& command, std::vector<std::string>* out = nullptr,
               std::chrono::milliseconds within = kStepWithin) {
    const std::optional<std::string> answer = DcsControlCall(controlPort_, command, out, within);
    if (!answer) {
      ADD_FAILURE() << "the fake data-conference server's control port does not answer";
      return false;
    }
    if (*answer != "OK") {
      ADD_FAILURE() << "the fake data-conference server answered \"" << *answer << "\" to " << command;
      return false;
    }
    return true;
  }

 private:
  zurtest::TempDir dir_;
  zurtest::PeerProcess demo_;
  std::string profile_;
  uint16_t controlPort_ = 0;
};

// ---- a peer

class WbPeer {
 public:
  explicit WbPeer(std::string account) : account_(std::move(account)) {}

  // Starts the peer in a HOME of its own under the demo's folder and waits
  // for its login. extra: more arguments (--transfer-limit-ms N).
  ::testing::AssertionResult Start(const WbRoadDemo& demo, std::vector<std::string> extra = {}) {
    home_ = demo.Dir() + "/home-" + account_;
    std::filesystem::create_directories(home_);
    std::vector<std::string> argv = {WBPEER_BIN, "--demo", demo.Profile(), "--account", account_, "--home", home_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    peer_.set_stdin_pipe(true);
    if (!peer_.StartWhenLine(
            argv, [](const std::string& line) { return line.rfind("READY e164=", 0) == 0; }, kLoginWithin)) {
      return ::testing::AssertionFailure() << account_ << "'s wbpeer did not log in";
    }
    e164_ = peer_.ready_line().substr(11);
    if (e164_.empty()) return ::testing::AssertionFailure() << account_ << " has no number";
    return ::testing::AssertionSuccess();
  }

  const std::string& E164() const { return e164_; }
  const std::string& Home() const { return home_; }
  const std::string& Name() const { return account_; }

  // Sends {"cmd": ..., <members>} with an id and returns its answer; the
  // test fails unless it came and was ok (unless expectOk is false).
  WbLine Call(const std::string& cmd, const std::string& members = {}, bool expectOk = true,
              std::chrono::milliseconds within = kStepWithin) {
    const long long id = ++lastId_;
    std::string line = "{\"cmd\":" + JsonText(cmd) + ",\"id\":" + std::to_string(id);
    if (!members.empty()) line += "," + members;
    line += "}";
    if (!peer_.WriteLine(line)) {
      ADD_FAILURE() << account_ << ": cannot send " << line;
      return {};
    }
    std::optional<WbLine> answer =
        Next([&](const WbLine& l) { return !l.Has("event") && l.Num("id") == id; }, within, false);
    if (!answer) {
      ADD_FAILURE() << account_ << ": no answer to " << line.substr(0, 200);
      return {};
    }
    if (expectOk && !answer->Bool("ok"))
      ADD_FAILURE() << account_ << ": " << line.substr(0, 200) << " -> " << answer->Text();
    return *answer;
  }

  // The first event line (kept since the last mark, or coming within
  // `within`) with that name for which `match` holds, taken out of the kept
  // ones; the test fails when none comes.
  std::optional<WbLine> WaitEvent(const std::string& name, const std::function<bool(const WbLine&)>& match = {},
                                  std::chrono::milliseconds within = kStepWithin) {
    std::optional<WbLine> found =
        Next([&](const WbLine& l) { return l.Str("event") == name && (!match || match(l)); }, within, true);
    if (!found) ADD_FAILURE() << account_ << ": no event \"" << name << "\" within " << within.count() << " ms";
    return found;
  }

  // Forgets the events seen so far (later waits look at newer ones only).
  void Mark() { events_.clear(); }

  // Renders a tab ("" the current board) and returns its SHA-256.
  // With WBROAD_KEEP_RENDERS=DIR each render is also kept there as
  // <account>-<n>.png (to look at a difference).
  std::string Render(const std::string& tab, const std::string& from = "live", int width = 1080, int height = 680) {
    std::string members = "\"tab\":" + JsonText(tab) + ",\"width\":" + std::to_string(width) +
                          ",\"height\":" + std::to_string(height) + ",\"from\":" + JsonText(from);
    if (const char* keep = std::getenv("WBROAD_KEEP_RENDERS"); keep != nullptr && keep[0] == '/') {
      members +=
          ",\"path\":" + JsonText(std::string(keep) + "/" + account_ + "-" + std::to_string(++renders_) + ".png");
    }
    return Call("render", members).Str("sha256");
  }

 private:
  // The first kept or coming line that `match` takes. Events seen while
  // waiting are kept (for later waits) unless taken; answers are not kept.
  std::optional<WbLine> Next(const std::function<bool(const WbLine&)>& match, std::chrono::milliseconds within,
                             bool fromKept) {
    if (fromKept) {
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (match(*it)) {
          WbLine l = *it;
          events_.erase(it);
          return l;
        }
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      std::optional<std::string> text = peer_.WaitLine(left);
      if (!text) return std::nullopt;
      if (text->empty() || text->front() != '{') continue;  // the stack's log
      std::optional<WbLine> line = WbLine::Parse(*text);
      if (!line) continue;
      if (match(*line)) return line;
      if (line->Has("event")) events_.push_back(*line);
    }
  }

  std::string account_;
  std::string home_;
  std::string e164_;
  zurtest::PeerProcess peer_;
  std::vector<WbLine> events_;
  long long lastId_ = 0;
  int renders_ = 0;
};

}  // namespace wbroad
