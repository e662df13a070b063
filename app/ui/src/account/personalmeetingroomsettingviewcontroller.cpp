#include "account/personalmeetingroomsettingviewcontroller.h"

namespace orbui {

PersonalMeetingRoomSettingViewController::PersonalMeetingRoomSettingViewController(QWidget* parent) : MasterStandInPage("PersonalMeetingRoomSettingViewController", parent) {}
void PersonalMeetingRoomSettingViewController::initPersonalMeetingRoomSettingView() { logCall("initPersonalMeetingRoomSettingView"); }

}  // namespace orbui
