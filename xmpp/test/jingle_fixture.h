#pragma once
// The API and the client application under test: the real application runs
// on the platform; what it (and the API) hands to the worker is taken by a
// scripted worker here, which answers as the worker does (login and logout
// acknowledgements, held-room reports). Events the application takes and the
// notifications it raises are recorded for bounded waits.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/xmpp/xmppApp.h"
#include "xmpp/libjingleex.h"
#include "zur/clock.h"
#include "zur/timer.h"

namespace jingletest {

using namespace std::chrono_literals;

// Posts an event with a body to the application, as the worker does.
inline void PostToApp(uint16_t event, const void* body = nullptr, size_t len = 0) {
  auto buffer = std::make_unique<CJingleMsgBuf>();
  if (body != nullptr && len != 0) buffer->SetBody(body, len);
  g_cJingleData.PostToJingleApp(event, buffer.get());
}

struct Forwarded {
  uint32_t id = 0;
  std::shared_ptr<talk_base::MessageData> data;
  // The bytes of a CommonMsg's record (empty for other data).
  std::vector<uint8_t> Bytes() const {
    auto* common = dynamic_cast<CommonMsg*>(data.get());
    if (common == nullptr || common->m_pData == nullptr) return {};
    const auto* p = static_cast<const uint8_t*>(common->m_pData);
    return std::vector<uint8_t>(p, p + common->Len());
  }
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(data.get());
  }
};

struct Event {
  uint16_t id = 0;
  std::vector<uint8_t> body;
};

struct Notice {
  uint32_t id = 0;
  std::vector<uint8_t> data;
};

// Keeps items in arrival order; waits are bounded in real time.
template <class T>
class Journal {
 public:
  void Add(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    cursor_ = 0;
  }
  // The first item matching after those already looked at by Next, waiting
  // at most `within`.
  bool Next(const std::function<bool(const T&)>& match, T* out, std::chrono::milliseconds within = 5s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] {
      for (; cursor_ < items_.size(); ++cursor_) {
        if (match(items_[cursor_])) {
          if (out != nullptr) *out = items_[cursor_];
          ++cursor_;
          return true;
        }
      }
      return false;
    });
  }
  std::vector<T> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {items_.begin(), items_.end()};
  }
  size_t Count(const std::function<bool(const T&)>& match) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const T& item : items_) n += match(item) ? 1 : 0;
    return n;
  }
  // Waits until at least n items match (the cursor stays).
  bool WaitCount(const std::function<bool(const T&)>& match, size_t n, std::chrono::milliseconds within = 5s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] {
      size_t count = 0;
      for (const T& item : items_) count += match(item) ? 1 : 0;
      return count >= n;
    });
  }
  // Waits until more than `seen` items arrived, at most `within`.
  void WaitMore(size_t seen, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, within, [&] { return items_.size() > seen; });
  }
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  void Skip() {
    std::lock_guard<std::mutex> lock(mutex_);
    cursor_ = items_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> items_;
  size_t cursor_ = 0;
};

// The scripted worker and the recorders (one per test program).
struct Stage {
  Journal<Forwarded> forwarded;
  Journal<Event> events;
  Journal<Notice> notices;
  std::atomic<bool> answer_logout{true};    // 22004 → 22005 {0}
  std::atomic<bool> answer_hold_rooms{true};  // 22047 → 22057
  // With `probe_logout` set, an ON_XMPP_STATE notice looks whether a waiting
  // logout returns while the notice is being delivered (it waits for that at
  // most 200 ms): 1 it did, 0 it did not, -1 no notice came.
  std::atomic<bool> probe_logout{false};
  std::atomic<int> logout_returned_during_notice{-1};
  // With `probe_data_lock` set, every notice looks (from another thread)
  // whether the data lock is held while it is being delivered.
  std::atomic<bool> probe_data_lock{false};
  std::atomic<int> notices_under_data_lock{0};
  std::mutex logout_mutex;
  std::condition_variable logout_cv;
  bool logout_returned = false;
  void MarkLogoutReturned() {
    std::lock_guard<std::mutex> lock(logout_mutex);
    logout_returned = true;
    logout_cv.notify_all();
  }

  static Stage& Get() {
    static Stage stage;
    return stage;
  }
  void Reset() {
    forwarded.Clear();
    events.Clear();
    notices.Clear();
    answer_logout = true;
    answer_hold_rooms = true;
    probe_logout = false;
    logout_returned_during_notice = -1;
    probe_data_lock = false;
    notices_under_data_lock = 0;
    std::lock_guard<std::mutex> lock(logout_mutex);
    logout_returned = false;
  }
};

inline bool ScriptedWorker(uint32_t id, talk_base::MessageData* data) {
  // The worker's own quit still reaches it, so that it ends and is joined.
  if (id == XMPP_MSG_QUIT) return false;
  Stage& stage = Stage::Get();
  stage.forwarded.Add({id, std::shared_ptr<talk_base::MessageData>(data)});
  if (id == EV_JINGLE_XMPP_LOGOUT_REQ && stage.answer_logout) {
    const uint32_t sub_code = 0;
    PostToApp(EV_XMPP_JINGLE_LOGOUT_ACK, &sub_code, 4);
  }
  if (id == EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD && stage.answer_hold_rooms)
    PostToApp(EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY);
  return true;
}

inline void RecordEvent(uint16_t event, const uint8_t* body, uint16_t len) {
  Stage::Get().events.Add({event, body != nullptr ? std::vector<uint8_t>(body, body + len) : std::vector<uint8_t>()});
}

inline void RecordNotice(uint32_t id, void* /*client*/, uint64_t /*user*/, const void* data, uint32_t len) {
  Stage& stage = Stage::Get();
  if (id == ON_XMPP_STATE && stage.probe_logout) {
    std::unique_lock<std::mutex> lock(stage.logout_mutex);
    const bool returned = stage.logout_cv.wait_for(lock, 200ms, [&] { return stage.logout_returned; });
    stage.logout_returned_during_notice = returned ? 1 : 0;
  }
  if (stage.probe_data_lock) {
    bool free = false;
    std::thread probe([&] {
      free = g_cJingleData.JTryLock();
      if (free) g_cJingleData.JUnlock();
    });
    probe.join();
    if (!free) ++stage.notices_under_data_lock;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  Stage::Get().notices.Add({id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + len) : std::vector<uint8_t>()});
}

inline std::function<bool(const Forwarded&)> IsForward(uint32_t id) {
  return [id](const Forwarded& f) { return f.id == id; };
}
inline std::function<bool(const Event&)> IsEvent(uint16_t id) {
  return [id](const Event& e) { return e.id == id; };
}
inline std::function<bool(const Notice&)> IsNotice(uint32_t id) {
  return [id](const Notice& n) { return n.id == id; };
}

inline TJidRecord Jid(const char* node, const char* domain, const char* resource = "") {
  TJidRecord jid = {};
  CopyXmppText(node, jid.node, sizeof(jid.node));
  CopyXmppText(domain, jid.domain, sizeof(jid.domain));
  CopyXmppText(resource, jid.resource, sizeof(jid.resource));
  return jid;
}

template <class T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}
inline std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
  if (offset + width > bytes.size()) return "<short>";
  const char* p = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string(p, strnlen(p, width));
}

// Moves the manual clock and lets the platform's timers see it.
inline void AdvanceClock(ZurManualClock& clock, uint64_t ms) {
  while (ms > 0) {
    const uint64_t step = ms < 50000 ? ms : 50000;
    clock.Advance(step);
    ZurTimerRunOnce();
    ms -= step;
  }
}

// Waits (bounded) until a condition on shared state holds; the state is
// read, the application's events are the moments it may change.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds within = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Stage::Get().events.WaitMore(Stage::Get().events.Size(), 5ms);
  }
  return true;
}

// A client initialised for the test with the scripted worker; torn down
// (SetJingleIfState(0)) after it.
class JingleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibJingleEx::SetJingleIfState(STATE_IDLE);  // whatever an earlier test left
    EndIdleClient();
    Stage::Get().Reset();
    SetJingleForwardHook(&ScriptedWorker);
    SetJingleEventObserver(&RecordEvent);
  }
  void TearDown() override {
    if (LibJingleEx::GetJingleIfState() == STATE_SERVICE || LibJingleEx::GetJingleIfState() == STATE_LOGGING) {
      Stage::Get().answer_logout = true;
      LibJingleEx::Logout(handle_);
    }
    LibJingleEx::SetJingleIfState(STATE_IDLE);
    EndIdleClient();
    SetJingleEventObserver(nullptr);
    SetJingleEventDoneObserver(nullptr);
    SetJingleForwardHook(nullptr);
    JAutoLock lock;
    g_cJingleData.ClearLists();
    g_cJingleData.m_bRosterReceived = 0;
    g_cJingleData.m_bDmsGroupsReceived = 0;
    g_cJingleData.m_bDmsMembersReceived = 0;
    g_cJingleData.m_dwLastGroupId = 0;
    g_cJingleData.m_dwLastMemberId = 0;
  }

  void InitClient() { ASSERT_EQ(LibJingleEx::Init(&RecordNotice), 0u); }
  // SetJingleIfState(0) out of a session only logs: an idle client that is
  // still initialised ends with its application here.
  static void EndIdleClient() {
    if (g_cJingleData.IsIdle() && g_cJingleData.IsInited()) g_cJingleData.Uninit();
  }

  // Login, the worker's acknowledgement, Service and the caller's confirmation.
  void SignIn() {
    InitClient();
    TLoginSettings login = {};
    CopyXmppText("alice", login.szUserName, sizeof(login.szUserName));
    CopyXmppText("localhost", login.szDomain, sizeof(login.szDomain));
    CopyXmppText("secret", login.szPassword, sizeof(login.szPassword));
    CopyXmppText("desk", login.szResource, sizeof(login.szResource));
    ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 77), 0u);
    ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
    PostToApp(EV_XMPP_JINGLE_LOGIN_ACK);
    ASSERT_TRUE(WaitFor([] { return g_cJingleData.IsLoginReady() && JingleAppState() == JINGLE_INS_SERVICE; }));
    ASSERT_EQ(LibJingleEx::SetJingleIfState(STATE_SERVICE), 0u);
    const TJidRecord self = Jid("alice", "localhost", "desk");
    PostToApp(EV_XMPP_JINGLE_SET_SELFJID_NTY, &self, sizeof(self));
    Settle();
  }

  // Every event posted so far has been handled: a marker event goes through
  // the application's mailbox behind them.
  void Settle() {
    const size_t markers = Stage::Get().events.Count(IsEvent(kMarker)) + 1;
    PostToApp(kMarker);  // logged and dropped in every state
    ASSERT_TRUE(Stage::Get().events.WaitCount(IsEvent(kMarker), markers));
  }
  static constexpr uint16_t kMarker = 21002;

  void* handle_ = nullptr;
};

}  // namespace jingletest
