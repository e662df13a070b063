#pragma once
// The end-to-end tests' harness: our client in this process through its API
// (one login at a time: the client is a process-wide singleton), its
// notifications kept for bounded waits, and the second parties as processes
// driven by JSON lines (slixmpp_peer.py, xmpp_peer).

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zur/clock.h"
#include "zurtest/peer_process.h"

namespace road {

using namespace std::chrono_literals;

struct Notice {
  uint32_t id = 0;
  std::vector<uint8_t> data;
  uint64_t at_ms = 0;  // platform time when the client raised it
  template <typename T>
  T As() const {
    T value{};
    std::memcpy(&value, data.data(), std::min(sizeof(T), data.size()));
    return value;
  }
};

class Recorder {
 public:
  static Recorder& Get() {
    static Recorder recorder;
    return recorder;
  }
  void Add(uint32_t id, const void* data, uint32_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (pass_ && !pass_(id, bytes, len)) {
      ++held_back_;
      return;
    }
    ++changes_;
    notices_.push_back(
        {id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + len) : std::vector<uint8_t>(), ZurClockNowMs()});
    changed_.notify_all();
  }
  // From now on only the notices `pass` takes are kept (and wake a wait);
  // the others are only counted, and no log text is kept. An empty function
  // keeps every notice and log text again.
  void SetFilter(std::function<bool(uint32_t id, const uint8_t* data, uint32_t len)> pass) {
    std::lock_guard<std::mutex> lock(mutex_);
    pass_ = std::move(pass);
    held_back_ = 0;
  }
  // The notices the filter left out since it was set.
  uint64_t HeldBack() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_back_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.clear();
    taken_ = 0;
    log_.clear();
  }
  void Log(const char* text) {
    if (text == nullptr) return;
    if (std::getenv("ROAD_TRACE") != nullptr) std::fputs(text, stderr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (pass_) return;
    log_ += text;
    ++changes_;
    changed_.notify_all();
  }
  size_t LogSize() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
  }
  // The log text from the first occurrence of `marker` (at or after `from`)
  // on, once it is there.
  std::optional<std::string> WaitLog(const std::string& marker, std::chrono::milliseconds within = 20s,
                                     size_t from = 0) {
    auto at = WaitLogAt(marker, within, from);
    if (!at) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.substr(*at);
  }
  // Where in the log that occurrence is.
  std::optional<size_t> WaitLogAt(const std::string& marker, std::chrono::milliseconds within = 20s,
                                  size_t from = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t at = std::string::npos;
    changed_.wait_for(lock, within, [&] { return (at = log_.find(marker, from)) != std::string::npos; });
    if (at == std::string::npos) return std::nullopt;
    return at;
  }
  // The next notice (after the ones already taken) that matches, waiting in
  // real time at most `within`; notices before it are taken too.
  std::optional<Notice> Next(const std::function<bool(const Notice&)>& match,
                             std::chrono::milliseconds within = 20s) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<Notice> found;
    changed_.wait_for(lock, within, [&] {
      for (; taken_ < notices_.size(); ++taken_) {
        if (match(notices_[taken_])) {
          found = notices_[taken_++];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Waits (in real time, at most `within`) until `done` holds; it is checked
  // again at every notice and every log line of the client.
  // `done` runs with no lock of the recorder held (the client logs with its
  // own locks held).
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      uint64_t seen = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = changes_;
      }
      if (done()) return true;
      std::unique_lock<std::mutex> lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) return false;
    }
  }
  // How often `marker` is in the log.
  size_t LogCount(const std::string& marker) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (size_t at = log_.find(marker); at != std::string::npos; at = log_.find(marker, at + marker.size())) ++n;
    return n;
  }
  std::optional<Notice> NextId(uint32_t id, std::chrono::milliseconds within = 20s) {
    return Next([id](const Notice& n) { return n.id == id; }, within);
  }
  size_t Count(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Notice& notice : notices_) n += notice.id == id ? 1 : 0;
    return n;
  }
  std::vector<Notice> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {notices_.begin(), notices_.end()};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Notice> notices_;
  size_t taken_ = 0;
  std::string log_;
  uint64_t changes_ = 0;  // notices and log texts so far
  std::function<bool(uint32_t, const uint8_t*, uint32_t)> pass_;
  uint64_t held_back_ = 0;
};

inline void OnNotice(uint32_t id, void*, uint64_t, const void* data, uint32_t len) { Recorder::Get().Add(id, data, len); }

inline bool IsState(const Notice& n, uint32_t state) {
  return n.id == ON_XMPP_STATE && n.As<TXmppStateInfo>().dwState == state;
}

inline void Copy(char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); }

inline TJidRecord JidOf(const std::string& text) {
  TJidRecord jid = {};
  LibJingleEx::Str2Jid(text.c_str(), &jid);
  return jid;
}

inline std::string JidText(const TJidRecord& jid) {
  char text[256] = {};
  LibJingleEx::Jid2Str(&jid, text, sizeof text);
  return text;
}

// Our client, in this process.
class Client {
 public:
  ~Client() { Teardown(); }
  static TLoginSettings Settings(const std::string& user, const std::string& password, uint16_t port,
                                 const std::string& resource = "desk") {
    TLoginSettings s = {};
    Copy(s.szUserName, sizeof s.szUserName, user);
    Copy(s.szDomain, sizeof s.szDomain, "localhost");
    Copy(s.szPassword, sizeof s.szPassword, password);
    Copy(s.szHost, sizeof s.szHost, "127.0.0.1");
    Copy(s.szResource, sizeof s.szResource, resource);
    s.wPort = port;
    s.bAudio = 1;
    s.bVideo = 1;
    s.dwInitialPresence = PRESENCE_ONLINE;
    return s;
  }
  bool Init() {
    Recorder::Get().Clear();
    // The client's log texts are kept (and with ROAD_TRACE shown on stderr).
    LibJingleEx::SetDebugInfoHandler([](const char* text, uint64_t, uint64_t, uint64_t) { Recorder::Get().Log(text); },
                                     [](const char* text) { Recorder::Get().Log(text); });
    // The client is initialised once and signs in many times. The teardown
    // of a standing session (SetJingleIfState(0) in a session) ends it and
    // Init starts it again; an idle client stays initialised with this
    // callback, and a second Init then answers 1 (already initialised).
    static bool started_once = false;
    const uint32_t rc = LibJingleEx::Init(OnNotice);
    if (rc == JINGLE_ERR_ALREADY_INITED && started_once) {
      inited_ = true;
      return true;
    }
    EXPECT_EQ(rc, JINGLE_OK);
    inited_ = rc == JINGLE_OK;
    started_once = started_once || inited_;
    return inited_;
  }
  uint32_t Login(const TLoginSettings& settings) { return LibJingleEx::Login(&handle_, &settings, 0); }
  // The next ON_XMPP_STATE (open 3 or closed 4).
  std::optional<TXmppStateInfo> NextState(std::chrono::milliseconds within = 20s) {
    auto n = Recorder::Get().NextId(ON_XMPP_STATE, within);
    if (!n) return std::nullopt;
    return n->As<TXmppStateInfo>();
  }
  // Login, open, in service and ready.
  bool SignIn(const TLoginSettings& settings) {
    const size_t log_from = Recorder::Get().LogSize();
    if (Login(settings) != JINGLE_OK) return false;
    auto state = NextState();
    if (!state || state->dwState != 3) {
      ADD_FAILURE() << "no open state: " << (state ? state->dwState : 0) << "/" << (state ? state->dwSubCode : 0);
      return false;
    }
    EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_SERVICE), 0u);
    EXPECT_EQ(LibJingleEx::SetReady(handle_), JINGLE_OK);
    // The application has taken the acknowledgement (it logs so just before
    // it marks the session in service).
    EXPECT_TRUE(Recorder::Get().WaitLogAt("OnLogging g_cJingleData.SetJingleIfState(STATE_SERVICE)", 20s, log_from));
    return true;
  }
  // Every change of the interface state to Idle is followed by a log line
  // ("Logout success!", "SetJingleIfState success..."): the state is read
  // again at each one.
  bool WaitIdle(std::chrono::milliseconds within = 20s) {
    return Recorder::Get().WaitUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }, within);
  }
  uint32_t Logout() { return LibJingleEx::Logout(handle_); }
  // After the connection closed by itself: the interface state stays where it
  // was until the caller logs out; then the client is idle again.
  bool LogoutAfterClose() {
    EXPECT_NE(LibJingleEx::GetJingleIfState(), STATE_IDLE);
    EXPECT_EQ(Logout(), JINGLE_OK);
    return WaitIdle();
  }
  // Ends a session that is still there with the teardown, which leaves the
  // client initialised with its application: Uninit ends them, so that the
  // next client starts afresh.
  void Teardown() {
    if (!inited_) return;
    if (LibJingleEx::GetJingleIfState() != STATE_IDLE) {
      EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_IDLE), 0u);
      EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
      LibJingleEx::Uninit();
    }
    inited_ = false;
  }
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
  bool inited_ = false;
};

using xmpptest::JsonPeer;

// A server of the test's own with alice's account.
inline xmpptest::ProsodyOptions Options(bool tls) {
  xmpptest::ProsodyOptions options;
  options.tls = tls;
  options.users = {{"alice", "secret"}};
  return options;
}

using xmpptest::Cmd;
using xmpptest::SlixLogin;

// A loopback listener that never accepts: a connect succeeds and nothing
// ever answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Moves the manual clock by exactly `ms` and waits (real time, bounded) until
// as many threads wait on the platform clock again as before: the client's
// threads have taken what became due. What they raise is then waited for
// with the recorder's bounded waits.
inline bool AdvanceAndSettle(uint64_t ms) {
  const size_t waiting = ZurClockWaiterCount();
  ZurClockAdvance(ms);
  return ZurClockWaitForWaiters(waiting, 5000);
}

}  // namespace road
