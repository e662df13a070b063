// NotificationCenter: notifications posted by name, observers registered by
// (observer, name).
//
// post() calls the observers of the name on the posting thread, over a
// snapshot of the observer list taken when the post starts: an observer may
// add or remove observers (itself included) inside its call, and no lock is
// held while observers run.
//
// Removal: after removeObserver returns, no call of that observer runs or
// starts, except a call on the removing thread itself (an observer that
// removes itself finishes its own call). removeObserver waits for the calls
// running on other threads; so an observer must not remove, from inside its
// call, an observer whose call may in turn be waiting to remove it.
//
// Registering the same (observer, name) again replaces its function in
// place: one registration, one delivery per post (a post already under way
// calls the new function in place of the old one).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mtc/platform/userinfo.h"

namespace mtc::platform {

struct Notification {
  std::string name;
  std::shared_ptr<const UserInfo> userInfo;  // null: no user information
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process's center. Never destroyed: observers and queues may post
  // from any thread until the process ends.
  static NotificationCenter& defaultCenter();

  void addObserver(const void* observer, std::string name, Observer fn);
  // An empty name removes the observer from every name.
  void removeObserver(const void* observer, std::string_view name = {});
  // Runs the name's observers on this thread, in registration order.
  void post(std::string name, std::shared_ptr<const UserInfo> info = nullptr);
  void post(const Notification& note);

  // Observers registered under name (tests, diagnostics).
  size_t observerCount(std::string_view name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mtc::platform
