#pragma once
// The plain records the models share, each with a table of its declared
// fields (an X-macro list in declaration order) so that the helpers can
// check, clear and copy them by name (NovadeskFunction, modelhelpers.h).
//
// A field is a text, a number or picture bytes, each of which may be
// missing (std::nullopt: "no value"), or a flag, which always has a value
// and refuses to be cleared. A secret (a meeting password) is a wiped
// buffer, missing when it holds nothing.

#include <cstdint>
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
};

// The user's personal meeting room.
#define ORB_PERSONAL_MEETING_ROOM_FIELDS(X)                                                                 \
  X(OptText, name) X(OptText, roomId) X(OptText, meetingE164) X(bool, isInitMute)                           \
  X(bool, isAllowAnonymousJoin) X(bool, isAllowJoinBeforeOwner) X(OptNumber, meetingProtocolType)           \
  X(OptNumber, meetingDualMode) X(bool, isVideoWaterMark) X(bool, hasPassword) X(SecretBuffer, password)

struct PersonalMeetingRoomData {
  ORB_RECORD(PersonalMeetingRoomData, ORB_PERSONAL_MEETING_ROOM_FIELDS)
};

// The running meeting's state (the meeting models fill it; one instance per
// process, OrbModel::getOngoingMeetingDetailData).
struct MeetingDetailData {
  static constexpr const char* className() { return "MeetingDetailData"; }
};

// A chat room (the chat models complete it).
struct ChatroomData {
  OptText chatName;
  void setChatName(std::string_view v) { chatName = std::string(v); }
  static constexpr const char* className() { return "ChatroomData"; }
};

}  // namespace orb
