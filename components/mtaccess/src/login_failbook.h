#pragma once
// Failed-login records: one record per user name with the number of failed
// logins and the time of the last one (seconds of the system clock). A user
// whose count reached the allowed number is locked out until the lock time
// has passed since the last failure; below that number the record is
// forgotten once the lock time has passed.

#include <cstdint>
#include <list>
#include <string>

struct TLoginFailRecord {
  uint32_t count = 0;
  uint32_t time = 0;  // seconds of the system clock at the last failure
  std::string userName;
};

// What the detection found for one user.
struct TLoginFailCheck {
  bool locked = false;
  bool found = false;  // the user has a record
  uint32_t count = 0;  // its failures (0 without a record)
  uint32_t time = 0;   // its last failure
};

class CLoginFailBook {
 public:
  static constexpr uint32_t kUserNameMax = 128;

  // ErrorLoginDetect: loginCount failures allowed, the window is waitMinutes
  // minutes; an expired record is removed.
  TLoginFailCheck Detect(const std::string& userName, uint32_t now, uint32_t loginCount, uint32_t waitMinutes);
  // RecordLoginFailure: found and failed counts up, found and not failed
  // removes the record, not found and failed adds one.
  void Record(const std::string& userName, bool found, bool failed, uint32_t now);
  // The user's record, or null.
  const TLoginFailRecord* Find(const std::string& userName) const;
  void Clear() { records_.clear(); }
  size_t Size() const { return records_.size(); }

 private:
  std::list<TLoginFailRecord>::iterator FindIt(const std::string& userName);
  std::list<TLoginFailRecord> records_;
};
