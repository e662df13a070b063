#include "meetingpanels/meetingsharingviewcontroller.h"

namespace orbui {

MeetingSharingViewController::MeetingSharingViewController() : StandInPanel() {
  speakerLabel = new QLabel(QStringLiteral("当前发言: "), this);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
}
void MeetingSharingViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void MeetingSharingViewController::stopSharingAction() { logCall("stopSharingAction"); }
void MeetingSharingViewController::initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff) {
  logCall("initTabbarWithIsMute", QStringLiteral("%1 %2 %3").arg(mute).arg(quiet).arg(cameraOff));
}
void MeetingSharingViewController::refreshRecordButtonStateWithIsRecording(bool recording) {
  logCall("refreshRecordButtonStateWithIsRecording", QString::number(recording));
}
void MeetingSharingViewController::showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting) {
  logCall("showVideoMeetingTabBarWithIsInDataMeeting", QString::number(inDataMeeting));
}
void MeetingSharingViewController::initVideoListTableView() { logCall("initVideoListTableView"); }
void MeetingSharingViewController::reloadSharingViewVideoListTableView() {
  logCall("reloadSharingViewVideoListTableView");
}
void MeetingSharingViewController::setExistCamera(bool exists) { logCall("setExistCamera", QString::number(exists)); }
void MeetingSharingViewController::revertAllSettingHoverButton() { logCall("revertAllSettingHoverButton"); }
void MeetingSharingViewController::meetingSharingViewSetApplyButtonStateIsApplying() {
  logCall("meetingSharingViewSetApplyButtonStateIsApplying");
}

MeetingSharingNSPanel::MeetingSharingNSPanel() : StandInWindow() {}
MeetingSharingWindowController::MeetingSharingWindowController() : StandInWindow() {}
MeetingSharingExtendNsPanel::MeetingSharingExtendNsPanel() : StandInWindow() {}

}  // namespace orbui
