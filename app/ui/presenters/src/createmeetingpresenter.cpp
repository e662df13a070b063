#include "meetingpresenters/createmeetingpresenter.h"

namespace meetingpresenters {

std::u16string createMeetingFilterText(std::u16string_view text, const CreateMeetingTextRule& rule) {
  if (!rule) return std::u16string(text);
  if (rule(text)) return std::u16string(text);
  std::u16string kept;
  kept.reserve(text.size());
  for (const char16_t unit : text) {
    if (rule(std::u16string_view(&unit, 1))) kept.push_back(unit);
  }
  return kept;
}

bool createMeetingIsDigitText(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

std::string createMeetingMemberButtonTitle(int64_t pickedContacts) {
  return "添加（" + std::to_string(pickedContacts + 1) + "）";
}

std::string createMeetingDefaultName(std::string_view contactName, std::string_view userName) {
  return std::string(contactName.empty() ? userName : contactName) + "的会议";
}

CreateMeetingRoomRow createMeetingRoomRow(int32_t edition, bool personalRoomOpen, bool hasRoomRecord) {
  if (createMeetingStartsInPersonalRoom(edition, personalRoomOpen, hasRoomRecord)) {
    return CreateMeetingRoomRow{12, 28, 18, true, false};
  }
  return CreateMeetingRoomRow{};
}

bool createMeetingStartsInPersonalRoom(int32_t edition, bool personalRoomOpen, bool hasRoomRecord) {
  return edition == 2 && personalRoomOpen && hasRoomRecord;
}

CreateMeetingDevices createMeetingBridgeDevices(bool cameraSwitch, bool cameraPermitted, bool microphoneSwitch,
                                                bool microphonePermitted) {
  return CreateMeetingDevices{cameraSwitch && cameraPermitted, microphoneSwitch && microphonePermitted};
}

}  // namespace meetingpresenters
