#pragma once
// The records of the meeting list and the room picker: MeetingData (one row
// of the meeting list: an ongoing meeting of the platform, a meeting booked
// for today, or a virtual meeting room) and MeetingRoomData (one bookable
// room), each shared by reference (std::shared_ptr, never copied), and the
// fills from the meeting-management API's records.
//
// A new record has every number 0, every flag false and every text missing.
// The fills read the API's fixed character fields up to their terminating
// zero and never past the field, whatever the platform sent.

#include <cstdint>
#include <memory>

#include "orb/modeldata.h"

struct TMTInstantConfElement_Api;
struct TMTConferenceElement_Api;
struct TMTVConfInfo_Api;
struct TMTShortRoom_Api;
struct TMTRoomInfo_Api;
struct TMTMeetingRoom_Api;

namespace orb {

// Which list an entry came from; the meeting list is ordered by it.
inline constexpr int32_t kMeetingListOngoing = 0;
inline constexpr int32_t kMeetingListBooked = 1;
inline constexpr int32_t kMeetingListVirtual = 2;

class MeetingData {
  ORB_PROP_RECORD_BASE(MeetingData)
  ORB_PROP_TEXT(name, Name)
  ORB_PROP_TEXT(namePinYin, NamePinYin)
  ORB_PROP_TEXT(namePinYinHead, NamePinYinHead)
  ORB_PROP_TEXT(e164, E164)
  ORB_PROP_TEXT(startTime, StartTime)
  ORB_PROP_TEXT(endTime, EndTime)
  ORB_PROP_TEXT(startDate, StartDate)
  ORB_PROP_TEXT(endDate, EndDate)
  ORB_PROP_SCALAR(int32_t, meetingListType, MeetingListType)
  // EmRestMeetingSafeType: 0 public, 1 port, 2 SFU, 3 mixed, 4 automatic.
  ORB_PROP_SCALAR(int32_t, meetingSettingType, MeetingSettingType)
  ORB_PROP_SCALAR(int64_t, bitRate, BitRate)
  ORB_PROP_SCALAR(int64_t, encryptType, EncryptType)
  // Capacity code 0..3: 8, 32, 64 or 192 participants.
  ORB_PROP_SCALAR(int32_t, maxJoinMt, MaxJoinMt)
  // Virtual rooms: 0 idle, 1 busy.
  ORB_PROP_SCALAR(int32_t, statusType, StatusType)
  ORB_PROP_SCALAR(bool, isExclusive, IsExclusive)
  ORB_PROP_TEXT(virtualConfId, VirtualConfId)
  // Virtual rooms: 0 4CIF, 1 720p, 2 1080p, 3 3840x2160, 4 any other.
  ORB_PROP_SCALAR(int32_t, resolutionType, ResolutionType)
  ORB_PROP_SCALAR(bool, isAutoEnd, IsAutoEnd)
  ORB_PROP_TEXT(creator, Creator)
  ORB_PROP_SCALAR(bool, isEnableAudience, IsEnableAudience)
};
using MeetingDataPtr = std::shared_ptr<MeetingData>;

class MeetingRoomData {
  ORB_PROP_RECORD_BASE(MeetingRoomData)
  ORB_PROP_SCALAR(int32_t, roomId, RoomId)
  ORB_PROP_TEXT(name, Name)
  ORB_PROP_TEXT(regionName, RegionName)
  ORB_PROP_SCALAR(int32_t, peopleAdmit, PeopleAdmit)
  ORB_PROP_TEXT(startTime, StartTime)
  ORB_PROP_TEXT(endTime, EndTime)
  ORB_PROP_SCALAR(double, roomRestTime, RoomRestTime)
  ORB_PROP_SCALAR(bool, selected, Selected)
};
using MeetingRoomDataPtr = std::shared_ptr<MeetingRoomData>;

// ---- fills
// An ongoing meeting (the list type stays as it is, 0 for a new record).
void fillMeetingData(const TMTInstantConfElement_Api& element, MeetingData& data);
// A meeting booked for today (list type 1; no dates).
void fillMeetingData(const TMTConferenceElement_Api& element, MeetingData& data);
// A virtual meeting room (list type 2; no times).
void fillMeetingData(const TMTVConfInfo_Api& room, MeetingData& data);
// A room's id, name and region.
void fillMeetingRoomData(const TMTShortRoom_Api& room, MeetingRoomData& data);
void fillMeetingRoomData(const TMTRoomInfo_Api& room, MeetingRoomData& data);
void fillMeetingRoomData(const TMTMeetingRoom_Api& room, MeetingRoomData& data);

// The capacity code of a participant count (8 -> 0, 32 -> 1, 64 -> 2,
// 192 -> 3; -1 for any other count) and back (-1 for a code outside 0..3).
int32_t maxJoinMtCodeOfCount(uint32_t count);
int32_t maxJoinMtCountOfCode(int32_t code);
// The resolution class of an EmMtResolution value.
int32_t resolutionTypeOf(int32_t resolution);

}  // namespace orb
