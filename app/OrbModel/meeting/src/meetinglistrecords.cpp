// The fills of the meeting-list records from the meeting-management API's
// records.
#include "orb/meeting/meetinglistrecords.h"

#include <string>
#include <string_view>

#include "meetingtext.h"

#include <cstdarg>
#include "mtapi/apistruct_structrest.h"
#include "orb/pinyin.h"

namespace orb {

namespace meetingtext {

// The varargs are only gathered here and handed to vformat as a va_list. Arguments must match the
// format's specifiers in type and number, since a variadic call does not convert them to fit, and
// a std::string must go in as c_str().
std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = apirecords::vformat(format, args);
  va_end(args);
  return out;
}

}  // namespace meetingtext

namespace mlistrecords {

using meetingtext::fieldText;

// Name and its two search keys, lower case throughout (the search matches
// them case-sensitively against the lower-cased text typed).
void setNameAndKeys(MeetingData& data, std::string name) {
  // Both keys are built from the name before it is moved into the record. Moving it first would
  // leave the keys to be made from a moved-from string.
  data.setNamePinYin(PinyinMatchUtil::lowerCaseAscii(PinyinMatchUtil::chineseNameToPinYin(name)));
  data.setNamePinYinHead(PinyinMatchUtil::lowerCaseAscii(PinyinMatchUtil::wordChineseUTF8ToPinYin(name)));
  data.setName(std::move(name));
}

// "YYYY-MM-DD HH:MM:SS": HH:MM from position 11 and MM-DD from position 5
// when the text has 16 characters or more; else the whole text and "".
struct TimeSplit {
  std::string time;
  std::string date;
};
TimeSplit splitTime(const std::string& text) {
  // 16 is 11 + 5, so both cuts get their full five characters and substr cannot throw. "2024-03-05
  // 09:30:00" gives time "09:30" and date "03-05"; a short text such as "09:30" stays whole, with
  // an empty date.
  if (text.size() >= 16) return {text.substr(11, 5), text.substr(5, 5)};
  return {text, std::string()};
}

}  // namespace mlistrecords

// Inverse of maxJoinMtCountOfCode: 64 gives 2, and 2 gives 64 back. A new size has to be added to
// both switches, or the round trip breaks.
int32_t maxJoinMtCodeOfCount(uint32_t count) {
  switch (count) {
    case 8: return 0;
    case 32: return 1;
    case 64: return 2;
    case 192: return 3;
    default: return -1;
  }
}

// Returns -1 for an unknown code, so callers must test for it before using the result as a count.
int32_t maxJoinMtCountOfCode(int32_t code) {
  switch (code) {
    case 0: return 8;
    case 1: return 32;
    case 2: return 64;
    case 3: return 192;
    default: return -1;
  }
}

// Unlike the two mappings above there is no failure value: whatever is not listed falls into type
// 4.
int32_t resolutionTypeOf(int32_t resolution) {
  switch (resolution) {
    case 16: return 0;  // 4CIF
    case 17: return 1;  // 720p
    case 21: return 2;  // 1080p
    case 48: return 3;  // 3840x2160
    default: return 4;  // 1080i (20) too
  }
}

void fillMeetingData(const TMTInstantConfElement_Api& e, MeetingData& data) {
  mlistrecords::setNameAndKeys(data, meetingtext::fieldText(e.achName));
  data.setE164(meetingtext::fieldText(e.achConfID));
  const mlistrecords::TimeSplit start = mlistrecords::splitTime(meetingtext::fieldText(e.achStartTime));
  const mlistrecords::TimeSplit end = mlistrecords::splitTime(meetingtext::fieldText(e.achEndTime));
  data.setStartTime(start.time);
  data.setStartDate(start.date);
  data.setEndTime(end.time);
  data.setEndDate(end.date);
  data.setCreator(meetingtext::fieldText(e.tConfInitiator.achName));
  data.setBitRate(e.dwBitrate);
  data.setEncryptType(e.emEncryptedtype);
  data.setMeetingSettingType(e.emConfType);
  // A count outside the four sizes, say 100, maps to -1 and the setter is skipped, so the record
  // keeps the value it already had instead of an invalid code.
  if (const int32_t code = maxJoinMtCodeOfCount(e.dwMaxJoinMt); code >= 0) data.setMaxJoinMt(code);
  data.setIsAutoEnd(e.dwDuration != 0);
  data.setIsEnableAudience(e.bEnableAudience != 0);
}

// Stores the times without their dates and does not touch the encryption, setting type, size or
// audience fields. A reused record therefore keeps the old values of those.
void fillMeetingData(const TMTConferenceElement_Api& e, MeetingData& data) {
  mlistrecords::setNameAndKeys(data, meetingtext::fieldText(e.achName));
  data.setCreator(meetingtext::fieldText(e.tConfInitiator.achName));
  data.setE164(meetingtext::fieldText(e.achConfID));
  data.setBitRate(e.dwBitrate);
  data.setStartTime(mlistrecords::splitTime(meetingtext::fieldText(e.achStarTime)).time);
  data.setEndTime(mlistrecords::splitTime(meetingtext::fieldText(e.achEndTime)).time);
  data.setIsAutoEnd(e.dwDuration != 0);
  data.setMeetingListType(kMeetingListBooked);
}

void fillMeetingData(const TMTVConfInfo_Api& r, MeetingData& data) {
  mlistrecords::setNameAndKeys(data, meetingtext::fieldText(r.achVirualroomname));
  data.setE164(meetingtext::fieldText(r.achConfe164));
  data.setBitRate(r.dwBitrate);
  data.setMeetingListType(kMeetingListVirtual);
  // Stored as it comes, without maxJoinMtCodeOfCount, unlike the instant conference's dwMaxJoinMt,
  // which is a count.
  data.setMaxJoinMt(r.emMaxjoinmt);
  data.setStatusType(r.emConfstatus);
  data.setIsExclusive(r.bExclusive != 0);
  data.setVirtualConfId(meetingtext::fieldText(r.achConfid));
  data.setMeetingSettingType(r.emConftype);
  data.setResolutionType(resolutionTypeOf(r.emResolution));
}

void fillMeetingRoomData(const TMTShortRoom_Api& room, MeetingRoomData& data) {
  data.setRoomId(room.iId);
  data.setName(meetingtext::fieldText(room.achName));
  data.setRegionName(meetingtext::fieldText(room.achRegionname));
}

void fillMeetingRoomData(const TMTRoomInfo_Api& room, MeetingRoomData& data) {
  // The cast makes the change to a signed 32-bit id explicit; the short room record above needs
  // none for its iId.
  data.setRoomId(static_cast<int32_t>(room.dwId));
  data.setName(meetingtext::fieldText(room.achName));
  data.setRegionName(meetingtext::fieldText(room.achRegionname));
}

void fillMeetingRoomData(const TMTMeetingRoom_Api& room, MeetingRoomData& data) {
  data.setRoomId(static_cast<int32_t>(room.dwId));
  data.setName(meetingtext::fieldText(room.achName));
  data.setRegionName(meetingtext::fieldText(room.achRegionName));
}

}  // namespace orb
