/*
 * Passes each call on the speaker view to logCall, with its argument as text where it has one, and
 * does nothing else except keep the last speaker name for reading back. The window only sets its
 * starting size.
 */
#include "meeting/standins/meetingspeakerviewcontroller.h"

namespace orbui {

MeetingSpeakerViewController::MeetingSpeakerViewController() : StandInPanel() {}
void MeetingSpeakerViewController::setMaxButtonisDisplay(bool display) {
  logCall("setMaxButtonisDisplay", QString::number(display));
}
void MeetingSpeakerViewController::setMeetingSpeakerName(const QString& name) {
  speakerName_ = name;
  logCall("setMeetingSpeakerName", name);
}
void MeetingSpeakerViewController::disPlayLocalPreview() { logCall("disPlayLocalPreview"); }
void MeetingSpeakerViewController::setSpeakerMicrophoneStateWithIsMute(bool mute) {
  logCall("setSpeakerMicrophoneStateWithIsMute", QString::number(mute));
}

MeetingSpeakerWindowController::MeetingSpeakerWindowController() : StandInWindow() {
  resize(248, 36);
}

}  // namespace orbui
