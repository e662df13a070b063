#pragma once
// The outgoing-call window's model (MeetingCallingModel: hang up, and for a
// meeting opened from a link place the call two seconds later) and the
// notification records that carry an invitation or a link-opened meeting
// into that window (NotifyData, MeetingNotifyData).
//
// Threads: the records are shared by reference and may be read from any
// thread (each property whole). The delayed call runs from the main queue's
// timer on a global queue and holds the model weakly, so the model is
// always made shared (create()); a model that goes away first drops its
// pending call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orb {

class MainTimer;

// What a notification is (notifyDataType): 0 to 2 are the chat model's.
inline constexpr int32_t kNotifyTerminalInvitation = 3;
inline constexpr int32_t kNotifyConferenceInvitation = 4;

class NotifyData {
  ORB_PROP_RECORD_BASE(NotifyData)
  // 0 for this class, 1 for MeetingNotifyData.
  ORB_PROP_SCALAR(int32_t, notifyDataClassType, NotifyDataClassType)
  ORB_PROP_SCALAR(int32_t, notifyDataType, NotifyDataType)
  ORB_PROP_SCALAR(int64_t, timestamp, Timestamp)

 public:
  virtual ~NotifyData() = default;
  // The type, and the dictionary's "timestamp" read as a 64-bit integer
  // (0 when missing or not a number).
  virtual void initWithDictionary(const OrbModel::Dictionary& dictionary, int32_t type);
};

class MeetingNotifyData : public NotifyData {
 public:
  MeetingNotifyData() { setNotifyDataClassType(1); }
  MeetingNotifyData(const MeetingNotifyData&) = delete;
  MeetingNotifyData& operator=(const MeetingNotifyData&) = delete;
  static constexpr const char* className() { return "MeetingNotifyData"; }

  // Who or what the invitation comes from.
  ORB_PROP_TEXT(sourceName, SourceName)
  ORB_PROP_TEXT(sourceE164, SourceE164)
  ORB_PROP_TEXT(sourceJid, SourceJid)

 public:
  // As NotifyData, then for type 4 "confname" and "confE164", for type 3
  // "mtname", "mtE164" and "mtjid".
  void initWithDictionary(const OrbModel::Dictionary& dictionary, int32_t type) override;

 private:
  mutable std::mutex propLock_;
};

class MeetingCallingModel : public OrbModel, public std::enable_shared_from_this<MeetingCallingModel> {
 public:
  static constexpr int64_t kJoinByUrlDelayMs = 2000;

  static std::shared_ptr<MeetingCallingModel> create();
  ~MeetingCallingModel() override;
  MeetingCallingModel(const MeetingCallingModel&) = delete;
  MeetingCallingModel& operator=(const MeetingCallingModel&) = delete;

  // Hangs up with reason 1 (normal).
  void hangUp();
  // Two seconds later, unless the calling window was closed meanwhile and
  // only over RTC: calls sourceE164 of meetingNotifyData (64 kbit/s for an
  // audio meeting, type 1; 1024 otherwise).
  void joinURLNotifyMeeting(int32_t meetingType);

  std::shared_ptr<MeetingNotifyData> meetingNotifyData() const;
  void setMeetingNotifyData(std::shared_ptr<MeetingNotifyData> data);
  bool isMeetingJoinByURL() const { return isMeetingJoinByURL_.load(); }
  void setIsMeetingJoinByURL(bool v) { isMeetingJoinByURL_.store(v); }

 private:
  MeetingCallingModel() = default;
  void placeUrlCall(int32_t meetingType);

  mutable std::mutex lock_;
  std::shared_ptr<MeetingNotifyData> meetingNotifyData_;
  std::vector<std::shared_ptr<MainTimer>> timers_;
  std::atomic<bool> isMeetingJoinByURL_{false};
};

}  // namespace orb
