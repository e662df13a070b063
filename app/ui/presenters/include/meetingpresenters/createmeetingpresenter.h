#pragma once
// The start-meeting form's rules without widgets: the filters of its name
// and password fields, the add button's title, the personal meeting room
// row, the default name, which create request a start sends and what the
// media bridge is told. Texts are UTF-16 (as the fields hold them) or UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace meetingpresenters {

// The name field's and the password fields' limits (UTF-16 units).
inline constexpr size_t kCreateMeetingNameMaxLength = 32;
inline constexpr size_t kCreateMeetingPasswordMaxLength = 16;

// A whole-text rule: true when every character of the text is allowed.
using CreateMeetingTextRule = std::function<bool(std::u16string_view)>;

// The fields' filter: a text the rule passes comes back unchanged;
// otherwise every UTF-16 unit is tested alone and only the units that pass
// stay, in their order (a lone surrogate passes no rule of valid text).
std::u16string createMeetingFilterText(std::u16string_view text, const CreateMeetingTextRule& rule);

// The password rule: ASCII digits only.
bool createMeetingIsDigitText(std::u16string_view text);

// The add button's title "添加（n）": n counts the picked contacts plus the
// user.
std::string createMeetingMemberButtonTitle(int64_t pickedContacts);

// The default meeting name "<name>的会议": the contact name, or the login
// user name when that is empty.
std::string createMeetingDefaultName(std::string_view contactName, std::string_view userName);

// The personal meeting room row and the offsets that go with it.
struct CreateMeetingRoomRow {
  int meetingNumberTop = 0;
  int meetingNumberHeight = 0;
  int microphoneSwitchTop = 53;
  bool personalRowShown = false;
  bool passwordRowShown = true;
  bool operator==(const CreateMeetingRoomRow&) const = default;
};
// Edition 2 with the setting on and a room record: the room row; every other
// case: the password row.
CreateMeetingRoomRow createMeetingRoomRow(int32_t edition, bool personalRoomOpen, bool hasRoomRecord);

// Whether a start goes to the personal meeting room (else an instant one).
bool createMeetingStartsInPersonalRoom(int32_t edition, bool personalRoomOpen, bool hasRoomRecord);

// The devices the media bridge starts with: on only where switched on and
// permitted.
struct CreateMeetingDevices {
  bool camera = false;
  bool microphone = false;
  bool operator==(const CreateMeetingDevices&) const = default;
};
CreateMeetingDevices createMeetingBridgeDevices(bool cameraSwitch, bool cameraPermitted, bool microphoneSwitch,
                                                bool microphonePermitted);

}  // namespace meetingpresenters
