#pragma once
// Value maps: the servers number their enumerated settings their own way;
// every such value reaches a schema record only through one of these maps.
// Each map is a row table plus a fallback for every value not listed
// (negative values included), read by MapValue. A missing member reads as
// 0: that is the fallback too, except in the maps with a row for 0 (layout,
// dual mode, call mode, protocol and the RTC conference type), where it is
// that row. Only the protocol and terminal-type maps log their fallback.

#include <cstddef>
#include <cstdint>
#include <span>

namespace mt {
enum EmClosedMeeting : int;
enum EmRestVideoQuality : int;
enum EmRestCascadeMode : int;
enum EmMtFecMode : int;
enum EmPublishMode : int;
enum EmMtMixType : int;
enum EmVmpMode : int;
enum EmMtDcsConfMode : int;
enum EmPollMode : int;
enum EmRecordMode : int;
enum EmMtVMPMmbType : int;
enum EmRestDualMode : int;
enum EmRestMeetingSafeType : int;
enum EmMtOpenMode : int;
enum EmEncryptArithmetic : int;
enum EmMtAddrType : int;
enum EmCallMode : int;
enum EmRestMeetingState : int;
enum EmVidFormat : int;
enum EmConfProtocol : int;
enum EmMtType : int;
enum EmMtResolution : int;
enum EmMtVmpStyle : int;
class TMTAudioFormatList;
}  // namespace mt

template <class E>
struct TRestValueRow {
  int32_t server;
  E value;
};

template <class E>
struct TRestValueMap {
  std::span<const TRestValueRow<E>> rows;
  E fallback;
};

// The enumerator of the first row holding value, else the map's fallback.
template <class E>
constexpr E MapValue(const TRestValueMap<E>& map, int32_t value) {
  for (const TRestValueRow<E>& row : map.rows) {
    if (row.server == value) return row.value;
  }
  return map.fallback;
}

mt::EmClosedMeeting RestMapClosedConf(int32_t value);
mt::EmRestVideoQuality RestMapVideoQuality(int32_t value);
mt::EmRestCascadeMode RestMapCascade(int32_t value);
mt::EmMtFecMode RestMapFec(int32_t value);
mt::EmPublishMode RestMapPublish(int32_t value);
mt::EmMtMixType RestMapMixMode(int32_t value);
mt::EmVmpMode RestMapVmpMode(int32_t value);
mt::EmMtDcsConfMode RestMapDcsMode(int32_t value);
mt::EmPollMode RestMapPollMode(int32_t value);
mt::EmRecordMode RestMapRecordMode(int32_t value);
mt::EmMtVMPMmbType RestMapVmpMemberType(int32_t value);
mt::EmRestDualMode RestMapDualMode(int32_t value);
// The server's conference type as it stands ("conf_type" alone).
mt::EmRestMeetingSafeType RestMapConfTypeDirect(int32_t value);
mt::EmMtOpenMode RestMapOpenMode(int32_t value);
// The conference type with the RTC flag: an RTC conference of type 0 or 1
// is a mixing conference.
mt::EmRestMeetingSafeType RestMapConfType(int32_t confType, int32_t rtc);
mt::EmEncryptArithmetic RestMapEncryption(int32_t value);
mt::EmMtAddrType RestMapAccountType(int32_t value);
mt::EmCallMode RestMapCallMode(int32_t value);
mt::EmRestMeetingState RestMapMeetingState(int32_t value);
mt::EmVidFormat RestMapVideoFormat(int32_t value);
mt::EmMtResolution RestMapResolution(int32_t value);
mt::EmMtVmpStyle RestMapLayout(int32_t value);
// Fills the entry's format (and channel count for AAC); a value outside the
// table leaves the entry without any field set.
void RestMapAudioFormat(int32_t value, mt::TMTAudioFormatList& entry);
// These two log their fallback at error level.
mt::EmConfProtocol Json2EmConfProtocol(int32_t value);
mt::EmMtType Json2EmMtType(int32_t value);
