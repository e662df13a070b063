// Test support: the messages the engine posts, caught through one of its
// test hooks instead of sent to the bus, decoded, in order.
//
//   mtrtcmptest::PostCapture posts;   // the engine's posts (setPostHookForTesting)
//   mtrtcmptest::PostCapture stats(&mtrtcmp::WebRTCHelper::setStatsPostHookForTesting);
//   ...
//   std::shared_ptr<CMtMsg> msg = posts.Await(ev::Ev_MT_GetOffer_Ntf);   // bounded

#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "webrtchelper.h"

namespace mtrtcmptest {

class PostCapture {
 public:
  // A setter of one of the engine's post hooks (null removes the hook).
  using HookSetter = void (*)(std::function<void(const std::string& envelope)>);
  static constexpr std::chrono::milliseconds kWait{20000};

  explicit PostCapture(HookSetter setHook = &mtrtcmp::WebRTCHelper::setPostHookForTesting)
      : setHook_(setHook), state_(std::make_shared<State>()) {
    std::shared_ptr<State> state = state_;
    setHook_([state](const std::string& envelope) {
      auto msg = std::make_shared<CMtMsg>();
      const bool decoded = envelope.size() <= kMtMsgMaxLen &&
                           msg->Decode(envelope.data(), static_cast<uint16_t>(envelope.size()));
      {
        std::lock_guard<std::mutex> lock(state->mu);
        if (decoded) {
          state->posts.push_back(std::move(msg));
        } else {
          ++state->undecoded;
        }
      }
      state->cv.notify_all();
    });
  }
  ~PostCapture() { setHook_(nullptr); }
  PostCapture(const PostCapture&) = delete;
  PostCapture& operator=(const PostCapture&) = delete;

  // The first message named `name` not taken yet, waiting up to `limit`;
  // null when none came.
  std::shared_ptr<CMtMsg> Await(const std::string& name, std::chrono::milliseconds limit = kWait) {
    std::unique_lock<std::mutex> lock(state_->mu);
    std::shared_ptr<CMtMsg> found;
    state_->cv.wait_for(lock, limit, [&] {
      for (auto it = state_->posts.begin(); it != state_->posts.end(); ++it) {
        if ((*it)->GetMsgId() == name) {
          found = *it;
          state_->posts.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The messages not taken yet.
  std::vector<std::shared_ptr<CMtMsg>> All() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->posts;
  }
  // Their names.
  std::vector<std::string> Names() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    std::vector<std::string> names;
    for (const auto& msg : state_->posts) names.push_back(msg->GetMsgId());
    return names;
  }
  // Forgets them.
  void Clear() {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->posts.clear();
  }
  // Posts that did not decode.
  int Undecoded() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->undecoded;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::shared_ptr<CMtMsg>> posts;
    int undecoded = 0;
  };
  HookSetter setHook_;
  // Shared with the hook, which may outlive the capture on an engine thread.
  std::shared_ptr<State> state_;
};

}  // namespace mtrtcmptest
