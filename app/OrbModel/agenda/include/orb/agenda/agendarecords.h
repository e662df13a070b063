#pragma once
// The scheduled-meeting records, shared by reference between the agenda
// models and the views (held by std::shared_ptr, never copied, compared by
// identity):
//
// - MeetingAgendaData: one scheduled meeting as the list shows it, or the
//   header row of a day in the flat list (isMeetingTimeGroupHeader set; such
//   a row carries only startTime).
// - MeetingAgendaDetailData: a scheduled meeting with what the detail page
//   shows.
// - CreateAgendaData: the form of a meeting being booked or edited.
// - SelectedMeetingAgendaData: a day group of scheduled meetings.
// - AgendaHistoryData: one scheduled-meeting notice as the local store keeps
//   it (orb/store/records.h: boxed numbers are OptNumber, missing when empty).
// - MeetingHistoryData: one line of the in-meeting history
//   (orb/meeting/meetingrecords.h).
//
// Properties as in orb/modeldata.h: a getter of the property's name, a
// setter "set" + Name; numbers and flags atomic, texts and references under
// the record's own lock. A new record has every number 0, every flag false,
// every text missing (nameText() answers "") and every reference null; a new
// SelectedMeetingAgendaData has an empty agenda list. Texts are stored as
// copies; lists and byte buffers as the same shared object (a change made
// through another holder shows in the record). The meeting's password is a
// wiped buffer, and DescribeAgenda prints a record without it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

#include "orb/meeting/meetingrecords.h"
#include "orb/modeldata.h"
#include "orb/secretbuffer.h"
#include "orb/store/records.h"

namespace orb {

// A shared list of texts (the booked rooms' decimal ids).
using AgendaTextList = std::vector<std::string>;
using AgendaTextListPtr = std::shared_ptr<AgendaTextList>;

// EmRestMeetingState (the current list query's states).
inline constexpr uint32_t kAgendaStateBook = 1;
inline constexpr uint32_t kAgendaStateStart = 2;
inline constexpr uint32_t kAgendaStateEnd = 3;
inline constexpr uint32_t kAgendaStatePending = 6;
inline constexpr uint32_t kAgendaStateApprovalFailed = 7;

// EmParticipantResponse (the logged-in user's answer; 3 also for meetings
// the user organises).
inline constexpr int32_t kAgendaResponseNoFeedback = 0;
inline constexpr int32_t kAgendaResponseReject = 1;
inline constexpr int32_t kAgendaResponseParticipant = 2;
inline constexpr int32_t kAgendaResponseCustom = 3;

#define ORB_MEETING_AGENDA_FIELDS(S, T, R)                                                                 \
  S(int32_t, agendaId, AgendaId) T(confID, ConfID) T(meetingID, MeetingID) T(subject, Subject)            \
  T(startTime, StartTime) T(endTime, EndTime) T(organizerNiid, OrganizerNiid) S(uint32_t, status, Status) \
  S(bool, isVideoMeeting, IsVideoMeeting) R(::orb::AgendaTextListPtr, roomIds, RoomIds)                   \
  S(int32_t, participatResponseType, ParticipatResponseType) S(int32_t, regularId, RegularId)             \
  R(std::shared_ptr<const ::orb::Bytes>, portrait64, Portrait64) S(bool, hasPassword, HasPassword)        \
  R(::orb::SecretBuffer, password, Password) S(bool, isManualend, IsManualend)                            \
  T(shareConfLinkString, ShareConfLinkString) S(bool, isMeetingTimeConflict, IsMeetingTimeConflict)       \
  S(bool, isMeetingTimeGroupHeader, IsMeetingTimeGroupHeader)

class MeetingAgendaData {
  ORB_PROP_RECORD_BASE(MeetingAgendaData)
  ORB_MEETING_AGENDA_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  virtual ~MeetingAgendaData() = default;
  // The password from a text (the text's copy in the record is wiped with it).
  void setPasswordText(std::string_view text) { setPassword(::orb::SecretBuffer(text)); }
  // The meeting's day: the first 10 characters of startTime ("yyyy-MM-dd").
  std::string startDay() const;
  // Calls f(start, end) with the two time texts ("" for missing) under the
  // record's lock, without copying them (f must not call back into the
  // record).
  template <class F>
  decltype(auto) readTimes(F&& f) const {
    std::lock_guard<std::mutex> guard(propLock_);
    return f(startTime_ ? std::string_view(*startTime_) : std::string_view(),
             endTime_ ? std::string_view(*endTime_) : std::string_view());
  }
  // A header row of a day: only the start time and the flag set.
  static std::shared_ptr<MeetingAgendaData> makeGroupHeader(const std::string& startTime);
};
using MeetingAgendaDataPtr = std::shared_ptr<MeetingAgendaData>;
using MeetingAgendaArray = std::vector<MeetingAgendaDataPtr>;
using MeetingAgendaArrayPtr = std::shared_ptr<MeetingAgendaArray>;

#define ORB_MEETING_AGENDA_DETAIL_FIELDS(S, T, R)                                                        \
  T(organizer, Organizer) T(organizerEmail, OrganizerEmail) T(organizerPhone, OrganizerPhone)           \
  T(phone, Phone) T(mobile, Mobile) T(brief, Brief) T(meetingE164, MeetingE164)                         \
  S(uint32_t, meetingDuration, MeetingDuration) S(bool, isSynchronized, IsSynchronized)                 \
  S(bool, isEnableAudience, IsEnableAudience) S(bool, isInitMute, IsInitMute)

class MeetingAgendaDetailData : public MeetingAgendaData {
  ORB_PROP_RECORD_BASE(MeetingAgendaDetailData)
  ORB_MEETING_AGENDA_DETAIL_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using MeetingAgendaDetailDataPtr = std::shared_ptr<MeetingAgendaDetailData>;

// isInitMute is the inherited field (no storage of its own here).
#define ORB_CREATE_AGENDA_FIELDS(S, T, R)                                                                \
  S(bool, isMessageNotify, IsMessageNotify) T(day, Day) T(startShortTime, StartShortTime)               \
  T(endShortTime, EndShortTime) S(bool, isAutoCall, IsAutoCall) T(templateId, TemplateId)               \
  T(meetingFormKey, MeetingFormKey) S(int32_t, roomId, RoomId)

class CreateAgendaData : public MeetingAgendaDetailData {
  ORB_PROP_RECORD_BASE(CreateAgendaData)
  ORB_CREATE_AGENDA_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using CreateAgendaDataPtr = std::shared_ptr<CreateAgendaData>;

// A day group: its meetings in ascending start time.
#define ORB_SELECTED_MEETING_AGENDA_FIELDS(S, T, R) \
  T(startDay, StartDay) R(::orb::MeetingAgendaArrayPtr, agendaArray, AgendaArray) S(uint64_t, regularCount, RegularCount)

class SelectedMeetingAgendaData {
 public:
  // An empty day, regularCount 0 and an empty (non-null) agenda list.
  SelectedMeetingAgendaData();
  SelectedMeetingAgendaData(const SelectedMeetingAgendaData&) = delete;
  SelectedMeetingAgendaData& operator=(const SelectedMeetingAgendaData&) = delete;
  static constexpr const char* className() { return "SelectedMeetingAgendaData"; }

 private:
  mutable std::mutex propLock_;
  ORB_SELECTED_MEETING_AGENDA_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using SelectedMeetingAgendaDataPtr = std::shared_ptr<SelectedMeetingAgendaData>;
using SelectedMeetingAgendaArray = std::vector<SelectedMeetingAgendaDataPtr>;

using AgendaHistoryDataPtr = std::shared_ptr<AgendaHistoryData>;

// One line for the log: every field but the password (only whether there is
// one), the room ids counted.
std::string DescribeAgenda(const MeetingAgendaData& agenda);

// Field-by-field copies (the records offer no copying): the base fields,
// then the detail fields of a detail record.
void CopyAgendaFields(const MeetingAgendaData& from, MeetingAgendaData& to);
void CopyAgendaDetailFields(const MeetingAgendaDetailData& from, MeetingAgendaDetailData& to);

}  // namespace orb
