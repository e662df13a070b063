#include "meetinglist/meetingpasswordviewcontroller.h"

namespace orbui {

MeetingPasswordViewController::MeetingPasswordViewController() : MeetingPanel() {}

}  // namespace orbui
