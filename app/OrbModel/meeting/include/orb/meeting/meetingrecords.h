#pragma once
// The meeting's member records, shared by reference between the meeting
// models and the views (held by std::shared_ptr, compared by identity, never
// copied); MeetingDetailData, the one ongoing meeting, is in orb/modeldata.h.
//
// - MeetingMemberData: one participant of the ongoing meeting, identified
//   by (mcuId, terminalId).
// - MemberDetailData: one row of a member list (participant, invitee or
//   chat-room member) with its calling state; an invitee row shows as calling
//   for kCallingTicks ticks of the invitee timer, then as rejected for
//   kRejectTicks more, then as neither.
// - ParticipantData: one invitee of a scheduled meeting.
// - MeetingConfigData: the local terminal's switches for the meeting.
// - MeetingHistoryData, DcsUserInfoData: a line of the in-meeting history,
//   a data-meeting user.
//
// Properties as in orb/modeldata.h: getter of the property's name, setter
// "set" + Name, numbers and flags atomic, texts and references under the
// record's own lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "orb/modeldata.h"

namespace orb {

struct ContactData;
struct MemberData;  // a chat room's member (the chat models')

// The invitee timer: ticks shown as calling, then as rejected.
inline constexpr int kCallingTicks = 5;
inline constexpr int kRejectTicks = 4;

#define ORB_MEETING_MEMBER_FIELDS(S, T, R)                                                              \
  T(name, Name) T(namePinyin, NamePinyin) T(namePinyinHead, NamePinyinHead) T(e164, E164)               \
  S(int32_t, memberType, MemberType) S(uint32_t, mcuId, McuId) S(uint32_t, terminalId, TerminalId)      \
  S(uint32_t, audioCsrc, AudioCsrc) S(bool, isManager, IsManager) S(bool, isSpeaker, IsSpeaker)         \
  S(bool, isSelectedToView, IsSelectedToView) S(bool, isAssistantStreamSender, IsAssistantStreamSender) \
  S(bool, isMute, IsMute) S(bool, isQuiet, IsQuiet) S(bool, isAudioMember, IsAudioMember)               \
  S(bool, isVip, IsVip) S(bool, isLocalFocus, IsLocalFocus) S(bool, isJoinedDcs, IsJoinedDcs)           \
  S(bool, isDcsOper, IsDcsOper) S(bool, isVmpMeetingMember, IsVmpMeetingMember)

class MeetingMemberData {
  ORB_PROP_RECORD_BASE(MeetingMemberData)
  ORB_MEETING_MEMBER_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // Same terminal: both ids equal.
  bool hasId(uint32_t mcu, uint32_t ter) const { return mcuId() == mcu && terminalId() == ter; }
};
using MeetingMemberDataPtr = std::shared_ptr<MeetingMemberData>;

#define ORB_PARTICIPANT_FIELDS(S, T, R)                                                                 \
  T(niid, Niid) T(email, Email) T(name, Name) R(std::shared_ptr<const ::orb::Bytes>, portrait64, Portrait64) \
  S(int32_t, responseType, ResponseType) S(bool, isOrganizer, IsOrganizer)

class ParticipantData {
  ORB_PROP_RECORD_BASE(ParticipantData)
  ORB_PARTICIPANT_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // EmParticipantResponse
  enum : int32_t { emResponseNoFeedback = 0, emResponseReject = 1, emResponseParticipant = 2, emResponseCustom = 3 };
};
using ParticipantDataPtr = std::shared_ptr<ParticipantData>;

#define ORB_MEMBER_DETAIL_FIELDS(S, T, R)                                                               \
  R(std::shared_ptr<::orb::MemberData>, memberData, MemberData)                                         \
  R(std::shared_ptr<::orb::MeetingMemberData>, meetingMemberData, MeetingMemberData)                    \
  R(std::shared_ptr<::orb::ParticipantData>, participantData, ParticipantData)                          \
  R(std::shared_ptr<::orb::ContactData>, contactData, ContactData)                                      \
  R(std::shared_ptr<const ::orb::Bytes>, offlineGrayPortrait, OfflineGrayPortrait)                      \
  S(bool, isFriend, IsFriend) S(bool, isSelf, IsSelf) S(bool, isCalling, IsCalling)                     \
  S(bool, isRejectCall, IsRejectCall) S(bool, isNotMeetingMember, IsNotMeetingMember)                   \
  S(bool, isCallingTimer, IsCallingTimer) S(bool, isRejectCallTimer, IsRejectCallTimer)                 \
  S(uint64_t, isCallingCount, IsCallingCount) S(uint64_t, isRejectCallCount, IsRejectCallCount)

class MemberDetailData {
  ORB_PROP_RECORD_BASE(MemberDetailData)
  ORB_MEMBER_DETAIL_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // Puts the row into the calling state (timed from tick 0).
  void startCalling();
  // One tick of the invitee timer: calling for kCallingTicks ticks, then
  // rejected for kRejectTicks ticks, then neither. True when the row's shown
  // state changed.
  bool advanceCallingTick();
};
using MemberDetailDataPtr = std::shared_ptr<MemberDetailData>;

#define ORB_MEETING_CONFIG_FIELDS(S, T, R)                                                              \
  S(bool, isMute, IsMute) S(bool, isQuiet, IsQuiet) S(bool, isLocalCameraOn, IsLocalCameraOn)           \
  S(bool, isFrontCamera, IsFrontCamera) S(int32_t, currentMemberNumberType, CurrentMemberNumberType)    \
  S(int32_t, currentMeetingType, CurrentMeetingType)

class MeetingConfigData {
  ORB_PROP_RECORD_BASE(MeetingConfigData)
  ORB_MEETING_CONFIG_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // Microphone and loudspeaker on, camera on, front camera, a multi-party
  // video meeting.
  void clearProperties();
};
using MeetingConfigDataPtr = std::shared_ptr<MeetingConfigData>;

// One line of the in-meeting history.
#define ORB_MEETING_HISTORY_FIELDS(S, T, R) \
  T(historyTime, HistoryTime) T(historyMessage, HistoryMessage) S(double, messageHeight, MessageHeight)

class MeetingHistoryData {
  ORB_PROP_RECORD_BASE(MeetingHistoryData)
  ORB_MEETING_HISTORY_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using MeetingHistoryDataPtr = std::shared_ptr<MeetingHistoryData>;

// A data-meeting user.
#define ORB_DCS_USER_INFO_FIELDS(S, T, R)                                                               \
  T(e164, E164) T(name, Name) S(int32_t, deviceType, DeviceType) S(bool, isOnline, IsOnline)             \
  S(bool, isOperator, IsOperator) S(bool, isAdmin, IsAdmin)

class DcsUserInfoData {
  ORB_PROP_RECORD_BASE(DcsUserInfoData)
  ORB_DCS_USER_INFO_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using DcsUserInfoDataPtr = std::shared_ptr<DcsUserInfoData>;

}  // namespace orb
