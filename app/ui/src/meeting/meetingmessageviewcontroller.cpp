#include "meeting/meetingmessageviewcontroller.h"

namespace orbui {

MeetingMessageViewController::MeetingMessageViewController() : StandInWindow() {
  resize(392, 120);
}
void MeetingMessageViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void MeetingMessageViewController::initMessageViewIsDelayMeeting(bool isDelayMeeting, const QString& message) {
  logCall("initMessageViewIsDelayMeeting", QStringLiteral("%1 %2").arg(isDelayMeeting).arg(message));
}

MeetingExtendWindowController::MeetingExtendWindowController() : StandInWindow() {
  resize(312, 506);
}

}  // namespace orbui
