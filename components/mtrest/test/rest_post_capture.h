#pragma once
// Captures what the REST service posts, in place of the bus: while installed,
// every message is recorded as a decoded copy of its encoding (so a test
// sees what a peer would receive) with its name, session id and path.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_requests.h"
#include "structim.pb.h"

namespace resttest {

struct TRestPosted {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::shared_ptr<CMtMsg> msg;  // the decoded copy; null for a marker entry
  const mt::TRestErrorInfo* Error() const { return msg ? msg->GetBody<mt::TRestErrorInfo>(0) : nullptr; }
  template <class T>
  const T* Body(uint32_t index) const {
    return msg ? msg->GetBody<T>(index) : nullptr;
  }
  uint32_t BodyCount() const { return msg ? msg->GetBodyCount() : 0; }
};

class CRestPostCapture {
 public:
  CRestPostCapture() = default;
  CRestPostCapture(const CRestPostCapture&) = delete;
  CRestPostCapture& operator=(const CRestPostCapture&) = delete;
  ~CRestPostCapture() { Remove(); }

  // Routes every post of the service here (each counts as delivered).
  void Install() {
    RestSetPostHookForTest([this](const CMtMsg& msg) {
      std::string encoded;
      msg.Encode(encoded);
      auto copy = std::make_shared<CMtMsg>();
      EXPECT_TRUE(copy->Decode(encoded.data(), static_cast<uint16_t>(encoded.size())));
      Add({msg.GetMsgId(), msg.GetSessionId(), msg.GetReqPath(), std::move(copy)});
      return true;
    });
    installed_ = true;
  }
  // Gives the posts back to the bus.
  void Remove() {
    if (!installed_) return;
    RestSetPostHookForTest({});
    installed_ = false;
  }

  // Records an entry in the same sequence (e.g. a marker of another hook).
  // The waiter is told under the lock: once it has seen the entry, the
  // capture may end at once, and nothing of it is touched after.
  void Add(TRestPosted entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(entry));
    added_.notify_all();
  }
  // Waits, bounded in real time, until a message of that name is recorded
  // (posted from another thread); false when none came in time.
  bool WaitFor(const std::string& name, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return added_.wait_for(lock, timeout, [&] {
      return std::any_of(posted_.begin(), posted_.end(), [&](const TRestPosted& p) { return p.name == name; });
    });
  }
  // Waits, bounded in real time, until at least n messages are recorded.
  bool WaitForCount(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return added_.wait_for(lock, timeout, [&] { return posted_.size() >= n; });
  }
  std::vector<TRestPosted> Posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TRestPosted& p : Posted()) names.push_back(p.name);
    return names;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<TRestPosted> posted_;
  bool installed_ = false;
};

// The posts as CRestPostCapture records them, beside the requests the
// service hands to its network thread and the callbacks that returned, so
// that a test can wait until every request it started has been answered.
// The answers come from the network thread, which may still be leaving a
// hook when a test has seen its last answer: the hooks hold the state (not
// the watch), and record and wake under the state's lock.
class CRestRequestWatch {
 public:
  CRestRequestWatch() = default;
  CRestRequestWatch(const CRestRequestWatch&) = delete;
  CRestRequestWatch& operator=(const CRestRequestWatch&) = delete;
  ~CRestRequestWatch() { Remove(); }

  // Routes every post of the service here and counts its requests.
  void Install() {
    RestSetPostHookForTest([state = state_](const CMtMsg& msg) {
      std::string encoded;
      msg.Encode(encoded);
      auto copy = std::make_shared<CMtMsg>();
      EXPECT_TRUE(copy->Decode(encoded.data(), static_cast<uint16_t>(encoded.size())));
      std::lock_guard<std::mutex> lock(state->mutex);
      state->posted.push_back({msg.GetMsgId(), msg.GetSessionId(), msg.GetReqPath(), std::move(copy)});
      state->added.notify_all();
      return true;
    });
    RestSetStartedHookForTest([state = state_](std::string_view) {
      std::lock_guard<std::mutex> lock(state->mutex);
      ++state->started;
      state->added.notify_all();
    });
    RestSetFinishedHookForTest([state = state_](std::string_view) {
      std::lock_guard<std::mutex> lock(state->mutex);
      ++state->finished;
      state->added.notify_all();
    });
    installed_ = true;
  }
  // Gives the posts back to the bus and stops counting.
  void Remove() {
    if (!installed_) return;
    RestSetStartedHookForTest({});
    RestSetFinishedHookForTest({});
    RestSetPostHookForTest({});
    installed_ = false;
  }

  // Waits, bounded in real time, until the callbacks of every started
  // request have returned and at least count of them; false when not in time.
  bool AwaitFinished(size_t count) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->added.wait_for(lock, std::chrono::seconds(10), [&] {
      return state_->finished >= count && state_->finished == state_->started;
    });
  }
  std::vector<TRestPosted> Posted() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->posted;
  }
  // The posts so far, and none kept.
  std::vector<TRestPosted> TakePosted() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return std::exchange(state_->posted, {});
  }
  void ClearPosted() { (void)TakePosted(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable added;
    std::vector<TRestPosted> posted;
    size_t started = 0;   // requests handed to the network thread
    size_t finished = 0;  // of those, callbacks returned
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool installed_ = false;
};

}  // namespace resttest
