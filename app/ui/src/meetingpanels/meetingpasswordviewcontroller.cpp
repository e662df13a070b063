/*
 * Builds the panel without a parent, so it starts out closed.
 */
#include "meetingpanels/meetingpasswordviewcontroller.h"

namespace orbui {

MeetingPasswordViewController::MeetingPasswordViewController() : MeetingPanel() {}

}  // namespace orbui
