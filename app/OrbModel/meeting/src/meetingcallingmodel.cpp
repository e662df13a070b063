// The outgoing-call window's model and the notification records.
#include "orb/meeting/meetingcallingmodel.h"

#include <charconv>
#include <string>

#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"

namespace orb {

namespace mlistcalling {

// An absent key gives nullopt, which stays distinct from a key that is present with an empty text.
std::optional<std::string> valueOf(const OrbModel::Dictionary& dictionary, const char* key) {
  const auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  return it->second;
}

}  // namespace mlistcalling

void NotifyData::initWithDictionary(const OrbModel::Dictionary& dictionary, int32_t type) {
  setNotifyDataType(type);
  int64_t timestamp = 0;
  if (const std::optional<std::string> text = mlistcalling::valueOf(dictionary, "timestamp")) {
    const char* first = text->data();
    const char* last = first + text->size();
    while (first < last && *first == ' ') ++first;
    // from_chars takes a minus sign but neither leading blanks nor a plus sign, so both are
    // stepped over first: " +15" is read as 15.
    if (first < last && *first == '+') ++first;
    // Reading stops at the first character that is no digit, so "12ab" gives 12. No digits at all,
    // or a value beyond 64 bits, gives 0, as does a missing key.
    if (std::from_chars(first, last, timestamp).ec != std::errc()) timestamp = 0;
  }
  setTimestamp(timestamp);
}

void MeetingNotifyData::initWithDictionary(const OrbModel::Dictionary& dictionary, int32_t type) {
  NotifyData::initWithDictionary(dictionary, type);
  // Any other type sets only the type and the timestamp and leaves the source fields as they were.
  if (type == kNotifyConferenceInvitation) {
    setSourceName(mlistcalling::valueOf(dictionary, "confname"));
    setSourceE164(mlistcalling::valueOf(dictionary, "confE164"));
  } else if (type == kNotifyTerminalInvitation) {
    setSourceName(mlistcalling::valueOf(dictionary, "mtname"));
    setSourceE164(mlistcalling::valueOf(dictionary, "mtE164"));
    setSourceJid(mlistcalling::valueOf(dictionary, "mtjid"));
  }
}

std::shared_ptr<MeetingCallingModel> MeetingCallingModel::create() {
  // The object must be owned by a shared_ptr from the start, because joinURLNotifyMeeting relies
  // on weak_from_this.
  return std::shared_ptr<MeetingCallingModel>(new MeetingCallingModel());
}

MeetingCallingModel::~MeetingCallingModel() {
  // Stops the calls still waiting for their delay. A callback already under way holds only a weak
  // reference and finds the model gone.
  for (const auto& timer : timers_) timer->cancel();
}

std::shared_ptr<MeetingNotifyData> MeetingCallingModel::meetingNotifyData() const {
  std::lock_guard<std::mutex> guard(lock_);
  return meetingNotifyData_;
}

void MeetingCallingModel::setMeetingNotifyData(std::shared_ptr<MeetingNotifyData> data) {
  std::lock_guard<std::mutex> guard(lock_);
  meetingNotifyData_ = std::move(data);
}

void MeetingCallingModel::hangUp() {
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfCtrl()->HangupConfCmd(1);
}

void MeetingCallingModel::joinURLNotifyMeeting(int32_t meetingType) {
  std::weak_ptr<MeetingCallingModel> weak = weak_from_this();
  // The timer only waits; the call itself is placed from the global queue, not from the timer's
  // callback. Both steps capture the model weakly, so a pending call does not keep it alive.
  auto timer = MainTimer::once(Clock::Ms(kJoinByUrlDelayMs), [weak, meetingType] {
    mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.GlobalQueue")->async([weak, meetingType] {
      if (std::shared_ptr<MeetingCallingModel> self = weak.lock()) self->placeUrlCall(meetingType);
    });
  });
  std::lock_guard<std::mutex> guard(lock_);
  // Timers that are no longer active are dropped at each new request, so the list does not grow
  // with every call.
  std::erase_if(timers_, [](const std::shared_ptr<MainTimer>& t) { return !t->active(); });
  timers_.push_back(std::move(timer));
}

void MeetingCallingModel::placeUrlCall(int32_t meetingType) {
  // Tested before setCallProtocol, so a call given up during the delay does not touch the
  // protocol.
  if (OrbModel::getCallingViewClosed()) return;  // the user gave up meanwhile
  if (OrbModel::setCallProtocol(meetingType) != 5) return;  // calls go over RTC only
  // The number is read after the delay, so data set during the wait decides who is called.
  std::shared_ptr<MeetingNotifyData> data = meetingNotifyData();
  const std::string e164 = data ? data->sourceE164Text() : std::string();
  if (e164.empty()) {
    ConsoleLog("joinURLNotifyMeeting: no meeting number, no call");
    return;
  }
  if (CMtEntityCtrl* owner = MtEntityPtr()) {
    (void)owner->GetConfCtrl()->MakeCallCmd(e164.c_str(), meetingType == 1 ? 64 : 1024, 5);
  }
}

}  // namespace orb
