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
//
// Numbered notifications: the events of the client API are named by their
// number in decimal ("2160"; a number of 2^31 or more as the negative int32
// it is, "-1"). The overloads that take the number find its observers by
// the number itself, with no text made or compared; a name in that decimal
// form and its number are the same notification, whichever form posts or
// registers it.
#pragma once

#include <cstdint>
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
  void addObserver(const void* observer, uint32_t number, Observer fn);
  // An empty name removes the observer from every name and number.
  void removeObserver(const void* observer, std::string_view name = {});
  void removeObserver(const void* observer, uint32_t number);
  // Runs the name's observers on this thread, in registration order.
  void post(std::string name, std::shared_ptr<const UserInfo> info = nullptr);
  void post(const Notification& note);
  // The same for a numbered notification: its name is the number's text.
  void post(uint32_t number, std::shared_ptr<const UserInfo> info = nullptr);

  // Observers registered under name (tests, diagnostics).
  size_t observerCount(std::string_view name) const;
  size_t observerCount(uint32_t number) const;

  // The number a name stands for: true when name is a number's text as
  // described above ("2160", "-1"; not "02160", "+1" or "2160 ").
  static bool numberOf(std::string_view name, uint32_t* number);
  // The name of a numbered notification.
  static std::string nameOf(uint32_t number);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mtc::platform
