#pragma once
// The plain records the models share, each with a table of its declared
// fields (an X-macro list in declaration order) so that the helpers can
// check, clear and copy them by name (NovadeskFunction, modelhelpers.h).
//
// A field is a text, a number or picture bytes, each of which may be
// missing (std::nullopt: "no value"), or a flag, which always has a value
// and refuses to be cleared. A secret (a meeting password) is a wiped
// buffer, missing when it holds nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orb/secretbuffer.h"

namespace orb {

using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;
using OptNumber = std::optional<int64_t>;
using OptBytes = std::optional<Bytes>;

// A field's value as the helpers move it: monostate is "no value".
using FieldValue = std::variant<std::monostate, std::string, int64_t, Bytes, bool, SecretBuffer>;

enum class FieldKind { Text, Number, Bytes, Flag, Secret };

template <class R>
struct FieldInfo {
  const char* name;
  FieldKind kind;
  FieldValue (*get)(const R&);
  // False when the field refuses the value (a flag given no value, or a
  // value of another kind): the field keeps what it had.
  bool (*set)(R&, const FieldValue&);
};

namespace detail {
inline FieldValue getField(const OptText& v) { return v ? FieldValue(*v) : FieldValue(); }
inline FieldValue getField(const OptNumber& v) { return v ? FieldValue(*v) : FieldValue(); }
inline FieldValue getField(const OptBytes& v) { return v ? FieldValue(*v) : FieldValue(); }
inline FieldValue getField(const bool& v) { return FieldValue(v); }
inline FieldValue getField(const SecretBuffer& v) { return v.empty() ? FieldValue() : FieldValue(v); }
bool setField(OptText& f, const FieldValue& v);
bool setField(OptNumber& f, const FieldValue& v);
bool setField(OptBytes& f, const FieldValue& v);
bool setField(bool& f, const FieldValue& v);
bool setField(SecretBuffer& f, const FieldValue& v);
template <class T>
constexpr FieldKind kindOf() {
  if constexpr (std::is_same_v<T, OptText>) return FieldKind::Text;
  else if constexpr (std::is_same_v<T, OptNumber>) return FieldKind::Number;
  else if constexpr (std::is_same_v<T, OptBytes>) return FieldKind::Bytes;
  else if constexpr (std::is_same_v<T, bool>) return FieldKind::Flag;
  else return FieldKind::Secret;
}
}  // namespace detail

// Declares the members of a record from its list X(type, name) and the
// table fields() over them, in list order.
#define ORB_RECORD_MEMBER(type, name) type name{};
#define ORB_RECORD_ROW(type, name)                                                                          \
  ::orb::FieldInfo<Self>{#name, ::orb::detail::kindOf<type>(),                                             \
                         [](const Self& r) { return ::orb::detail::getField(r.name); },                     \
                         [](Self& r, const ::orb::FieldValue& v) { return ::orb::detail::setField(r.name, v); }},
#define ORB_RECORD(Class, LIST)                                                                             \
  LIST(ORB_RECORD_MEMBER)                                                                                   \
  using Self = Class;                                                                                       \
  static const std::vector<::orb::FieldInfo<Class>>& fields() {                                            \
    static const std::vector<::orb::FieldInfo<Class>> table{LIST(ORB_RECORD_ROW)};                        \
    return table;                                                                                           \
  }                                                                                                         \
  static constexpr const char* className() { return #Class; }

// An IM contact (the contacts store copies every field by name).
#define ORB_CONTACT_DATA_FIELDS(X)                                                                          \
  X(OptText, brief) X(OptNumber, bChoseMark) X(OptText, department) X(OptText, deviceType) X(OptText, e164) \
  X(OptText, email) X(OptText, extNum) X(OptText, groupId) X(OptNumber, bMaxAudio) X(OptNumber, bMaxVideo)   \
  X(OptNumber, bWeiboInfo) X(OptText, jid) X(OptText, name) X(OptText, markName) X(OptText, memId)           \
  X(OptNumber, bOfflineMsgOver) X(OptText, phoneNo) X(OptBytes, portrait32) X(OptBytes, portrait40)          \
  X(OptText, portrait40URL) X(OptBytes, portrait64) X(OptBytes, portrait128) X(OptBytes, portrait256)        \
  X(OptText, portrait256URL) X(OptText, seat) X(OptText, sort) X(OptText, sortMarkNamePinyin)                \
  X(OptText, sortNamePinyin) X(OptNumber, state) X(OptText, userDomainNiid) X(OptText, userDomainName)       \
  X(OptText, niid) X(OptText, account) X(OptText, ipAddress) X(bool, hasHistory) X(bool, isEnableVideo)      \
  X(bool, isEnableLive) X(bool, isEnablePlay) X(bool, isFriend)

struct ContactData {
  ORB_RECORD(ContactData, ORB_CONTACT_DATA_FIELDS)

  // Presence on the models' scale: 2 online, 3 in a conference, 4 do not
  // disturb, 5 away, 6 offline (7: a roster member not known yet). A state
  // never set reads as 0, so it counts as present.
  // A telephone contact (deviceType exactly "TEL") has no IM presence.
  bool isTelephoneContact() const { return deviceType.has_value() && *deviceType == "TEL"; }
  bool isOnlineState() const { return state.value_or(0) < 6; }
  bool isOnlineStateOrTelephone() const { return isOnlineState() || isTelephoneContact(); }
};

// The user's personal meeting room.
#define ORB_PERSONAL_MEETING_ROOM_FIELDS(X)                                                                 \
  X(OptText, name) X(OptText, roomId) X(OptText, meetingE164) X(bool, isInitMute)                           \
  X(bool, isAllowAnonymousJoin) X(bool, isAllowJoinBeforeOwner) X(OptNumber, meetingProtocolType)           \
  X(OptNumber, meetingDualMode) X(bool, isVideoWaterMark) X(bool, hasPassword) X(SecretBuffer, password)

struct PersonalMeetingRoomData {
  ORB_RECORD(PersonalMeetingRoomData, ORB_PERSONAL_MEETING_ROOM_FIELDS)
};

// ---- shared records with properties
//
// A record shared by reference between models and views (held by
// std::shared_ptr, never copied), read and written from several threads:
// every property has a getter of its own name and a setter "set" + Name.
// Numbers and flags are atomics; texts, bytes and references sit under the
// record's own small lock (taken only inside one getter or setter, so it never
// nests and never runs outside code). A text or reference that was never set
// is missing (std::nullopt / null).
#define ORB_PROP_SCALAR(T, name, Name)                                          \
 public:                                                                       \
  T name() const { return name##_.load(std::memory_order_relaxed); }            \
  void set##Name(T v) { name##_.store(v, std::memory_order_relaxed); }          \
                                                                               \
 private:                                                                      \
  std::atomic<T> name##_{};
#define ORB_PROP_LOCKED(T, name, Name)                                          \
 public:                                                                       \
  T name() const {                                                             \
    std::lock_guard<std::mutex> guard(propLock_);                              \
    return name##_;                                                            \
  }                                                                            \
  void set##Name(T v) {                                                        \
    std::lock_guard<std::mutex> guard(propLock_);                              \
    name##_ = std::move(v);                                                    \
  }                                                                            \
                                                                               \
 private:                                                                      \
  T name##_{};
// A text: missing until set; name##Text() answers "" for missing.
#define ORB_PROP_TEXT(name, Name)                                               \
  ORB_PROP_LOCKED(::orb::OptText, name, Name)                                   \
 public:                                                                       \
  std::string name##Text() const {                                             \
    std::lock_guard<std::mutex> guard(propLock_);                              \
    return name##_.value_or(std::string());                                    \
  }                                                                            \
                                                                               \
 private:
#define ORB_PROP_RECORD_BASE(Class)                                             \
 public:                                                                       \
  Class() = default;                                                           \
  Class(const Class&) = delete;                                                \
  Class& operator=(const Class&) = delete;                                     \
  static constexpr const char* className() { return #Class; }                  \
                                                                               \
 private:                                                                      \
  mutable std::mutex propLock_;

// The running meeting's state (the meeting models fill it; one instance per
// process, OrbModel::getOngoingMeetingDetailData). A new record has every
// number 0, every flag false and every text and reference missing.
#define ORB_MEETING_DETAIL_FIELDS(S, T, R)                                                              \
  S(int32_t, meetingType, MeetingType) S(int32_t, memberNumberType, MemberNumberType)                   \
  R(std::shared_ptr<const ::orb::Bytes>, p2pPortrait64, P2pPortrait64) T(name, Name) T(e164, E164)        \
  S(int64_t, startTimeHour, StartTimeHour) S(int64_t, startTimeMinute, StartTimeMinute)                 \
  T(meetingEndTime, MeetingEndTime) T(startTimeDate, StartTimeDate) T(endTimeDate, EndTimeDate)         \
  S(int64_t, durationTime, DurationTime) S(int64_t, meetingTimeCount, MeetingTimeCount)                 \
  S(int64_t, calledRate, CalledRate) S(int64_t, terminalRate, TerminalRate) S(bool, isManager, IsManager) \
  S(bool, isSpeaker, IsSpeaker) T(managerName, ManagerName) T(speakerName, SpeakerName)                 \
  S(bool, isSharing, IsSharing) S(bool, isMute, IsMute) S(bool, isQuiet, IsQuiet)                       \
  S(bool, isStaticPicture, IsStaticPicture) S(bool, isIncomingCalling, IsIncomingCalling)               \
  S(bool, isReceivingAssistantStream, IsReceivingAssistantStream)                                       \
  S(bool, isReceivedPrimeVideoOff, IsReceivedPrimeVideoOff) S(bool, isAesEncrypt, IsAesEncrypt)         \
  S(int64_t, meetingBitRate, MeetingBitRate) S(int64_t, vmpParam, VmpParam)                             \
  S(int32_t, assistantStreamMode, AssistantStreamMode) S(bool, isSendingAssistantStream, IsSendingAssistantStream) \
  S(bool, isViewMember, IsViewMember) S(bool, isVMPViewMember, IsVMPViewMember) S(bool, isMulitImage, IsMulitImage) \
  S(bool, isMeetingStart, IsMeetingStart) S(bool, isLogoShow, IsLogoShow)                               \
  S(int64_t, recordCurrentProgress, RecordCurrentProgress) S(int32_t, recordType, RecordType)           \
  T(recordId, RecordId) S(bool, hasManager, HasManager) S(bool, hasSpeaker, HasSpeaker)                 \
  S(bool, isDataMeetingJoined, IsDataMeetingJoined) S(bool, isPortMode, IsPortMode)                     \
  S(int64_t, meetingEncrypt, MeetingEncrypt) T(meetingEncryptString, MeetingEncryptString)              \
  S(int32_t, maxJoinMt, MaxJoinMt) S(int32_t, dcsMode, DcsMode) S(bool, isEnableOperate, IsEnableOperate) \
  S(bool, isDataMeetingCreator, IsDataMeetingCreator) S(bool, isForceBroadcast, IsForceBroadcast)       \
  S(bool, isViewMt, IsViewMt) T(shareConfLinkString, ShareConfLinkString) S(bool, isAudience, IsAudience) \
  S(int32_t, totalMemberNum, TotalMemberNum) S(bool, isWaterMarkOn, IsWaterMarkOn)                      \
  S(bool, isAllMute, IsAllMute) S(bool, isCancelMute, IsCancelMute)                                     \
  S(bool, isbEnableAudience, IsbEnableAudience) S(int32_t, mixType, MixType)                            \
  S(bool, isSpeakerViewStyle, IsSpeakerViewStyle) S(bool, isInitSilence, IsInitSilence)                 \
  S(bool, isVmpPublish, IsVmpPublish) S(bool, isVmpModeNone, IsVmpModeNone) S(bool, isOpenModel, IsOpenModel) \
  S(bool, isPureSfuType, IsPureSfuType) S(bool, isDisplayAssistantStream, IsDisplayAssistantStream)


class MeetingDetailData {
  ORB_PROP_RECORD_BASE(MeetingDetailData)
  ORB_MEETING_DETAIL_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // The reset between meetings: texts back to "" (the record id to
  // missing), the portrait dropped, the layout flags back on, the dual mode
  // to "everyone"; the type, member-number type, end time and date, rate,
  // encryption, capacity, mix type and open mode are kept.
  void clearProperties();
  // Tests: the record back to the state of a new one.
  void resetForTest();
};

// A chat room (one multi-user room of the user's room list). A plain
// value: holders share it as std::shared_ptr<const ChatroomData> and replace
// it whole when it changes.
struct ChatroomData {
  OptText roomId;          // up to 128 characters
  OptText chatName;        // up to 128 characters
  OptText chatNamePinYin;  // the name's pinyin, for the room search
  uint32_t sessionId = 0;  // the room's IM session id
  bool isPersistent = false;
  bool isCreator = false;  // the user owns the room
  bool isDisturb = false;  // screened (no alerts)
  uint32_t clientId = 0;   // what quit and dissolve requests send back
  int32_t chatroomType = 0;  // 1 an ordinary room, 2 a meeting's room, 0 invalid
  OptText meetingE164;       // the meeting's number (meeting rooms only)
  bool isMeetingEnd = false;  // the meeting of a meeting's room was closed
  void setChatName(std::string_view v) { chatName = std::string(v); }
  void setIsMeetingEnd(bool v) { isMeetingEnd = v; }
  static constexpr const char* className() { return "ChatroomData"; }
};

// A group of the user's IM roster (kept in memory only).
struct ContactGroupData {
  OptText groupSn;    // the group's serial number and key, at most 20 characters
  OptText groupName;  // the name shown
  OptText parentSn;   // the serial of the parent group
  bool open = false;  // the group is expanded in the roster list
  static constexpr const char* className() { return "ContactGroupData"; }
};

}  // namespace orb
