#pragma once
// The enumerations that travel as strings: one table per enumeration, read
// by one mechanism in each direction.
//
//   const char* t = RtcEnumToText(emRtcAuthFailed);      // "Auth Failed"
//   EmRtcAuthResult r = RtcTextToEnum<EmRtcAuthResult>("Need Auth");
//
// A value outside its table writes the table's out-of-range text; a text
// outside the table (the empty text included) reads as the table's default.

#include <cstdint>
#include <string_view>

#include "rtcadapter/rtcwire.h"

enum class ERtcEnumTable : int32_t {
  AuthResult,
  AuthScheme,
  ApplyResult,
  ServerResult,
  ScreenPos,
  VideoProfile,
  MediaType,
  MemberStatus,
  HashAlg,
  RedirectResult,
  Direction,
  TransportError,
  StreamPriority,
  SubscribeType,
  MeetingType,
  SetupRole,
  CandidateType,
  TransportProto,
  RtpHdrExt,
  Vendor,
  TerminalType,
  CallReason,
  Count,
};

const char* RtcEnumValueToText(ERtcEnumTable table, int32_t value);
int32_t RtcEnumTextToValue(ERtcEnumTable table, std::string_view text);

template <class E>
struct TRtcEnumTableOf;
#define RTC_ENUM_TABLE_OF(E, T) \
  template <>                   \
  struct TRtcEnumTableOf<E> {   \
    static constexpr ERtcEnumTable kTable = ERtcEnumTable::T; \
  };
RTC_ENUM_TABLE_OF(EmRtcAuthResult, AuthResult)
RTC_ENUM_TABLE_OF(EmRtcAuthScheme, AuthScheme)
RTC_ENUM_TABLE_OF(EmRtcApplyResult, ApplyResult)
RTC_ENUM_TABLE_OF(EmRtcServerResult, ServerResult)
RTC_ENUM_TABLE_OF(EmRtcScreenPos, ScreenPos)
RTC_ENUM_TABLE_OF(EmRtcVideoProfile, VideoProfile)
RTC_ENUM_TABLE_OF(EmRtcMediaType, MediaType)
RTC_ENUM_TABLE_OF(EmRtcMemberStatus, MemberStatus)
RTC_ENUM_TABLE_OF(EmRtcHashAlg, HashAlg)
RTC_ENUM_TABLE_OF(EmRtcRedirectResult, RedirectResult)
RTC_ENUM_TABLE_OF(EmRtcDirection, Direction)
RTC_ENUM_TABLE_OF(EmRtcTransportError, TransportError)
RTC_ENUM_TABLE_OF(EmRtcStreamPriority, StreamPriority)
RTC_ENUM_TABLE_OF(EmRtcSubscribeType, SubscribeType)
RTC_ENUM_TABLE_OF(EmRtcMeetingType, MeetingType)
RTC_ENUM_TABLE_OF(EmRtcSetupRole, SetupRole)
RTC_ENUM_TABLE_OF(EmRtcCandidateType, CandidateType)
RTC_ENUM_TABLE_OF(EmRtcTransportProto, TransportProto)
RTC_ENUM_TABLE_OF(EmRtcRtpHdrExt, RtpHdrExt)
RTC_ENUM_TABLE_OF(EmRtcVendor, Vendor)
RTC_ENUM_TABLE_OF(EmRtcTerminalType, TerminalType)
RTC_ENUM_TABLE_OF(EmRtcCallReason, CallReason)
#undef RTC_ENUM_TABLE_OF

template <class E>
const char* RtcEnumToText(E value) {
  return RtcEnumValueToText(TRtcEnumTableOf<E>::kTable, static_cast<int32_t>(value));
}
template <class E>
E RtcTextToEnum(std::string_view text) {
  return static_cast<E>(RtcEnumTextToValue(TRtcEnumTableOf<E>::kTable, text));
}

// The header-extension pair by its own names. ExtType2Enum logs
// "ExtType2Enum strExtType.size() = %d\n" at error level for an empty text.
const char* ExtType2Str(int32_t value);
int32_t ExtType2Enum(std::string_view strExtType);
