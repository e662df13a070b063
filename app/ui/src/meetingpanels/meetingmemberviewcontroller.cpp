#include "meetingpanels/meetingmemberviewcontroller.h"

namespace orbui {

MeetingMemberViewController::MeetingMemberViewController() : StandInPanel() {}
void MeetingMemberViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void MeetingMemberViewController::refreshMeetingMemberListWithMemberArray(
    const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members, int32_t audienceNum) {
  logCall("refreshMeetingMemberListWithMemberArray", QStringLiteral("%1 %2").arg(members.size()).arg(audienceNum));
}
void MeetingMemberViewController::refreshMemberListWithIsManager(bool manager) {
  logCall("refreshMemberListWithIsManager", QString::number(manager));
}
void MeetingMemberViewController::setApplyManagerButtonIsEnable(bool enable) {
  logCall("setApplyManagerButtonIsEnable", QString::number(enable));
}
void MeetingMemberViewController::showIsAllMuteState(bool allMute) {
  logCall("showIsAllMuteState", QString::number(allMute));
}
void MeetingMemberViewController::resetAllMuteState() { logCall("resetAllMuteState"); }
void MeetingMemberViewController::isShowingWaterMark() { logCall("isShowingWaterMark"); }
void MeetingMemberViewController::clearTipWindowView() { logCall("clearTipWindowView"); }
void MeetingMemberViewController::updateNotMeetingMemberStatus() { logCall("updateNotMeetingMemberStatus"); }
void MeetingMemberViewController::updateNotMeetingMemberTableView() { logCall("updateNotMeetingMemberTableView"); }

InviteMemberViewControler::InviteMemberViewControler() : StandInPanel() {}
void InviteMemberViewControler::refreshMeetingTimeLabelWithEndTimeString(const QString& endTime) {
  logCall("refreshMeetingTimeLabelWithEndTimeString", endTime);
}
void InviteMemberViewControler::clearInviteMemberViewData() { logCall("clearInviteMemberViewData"); }

QualityMonitorViewController::QualityMonitorViewController() : StandInPanel() {}
void QualityMonitorViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void QualityMonitorViewController::updateViewWithDataArray(
    const std::vector<std::shared_ptr<orb::RtcStatsDetailData>>& rows, int32_t type) {
  logCall("updateViewWithDataArray", QStringLiteral("%1 %2").arg(rows.size()).arg(type));
}

MeetingPasswordViewController::MeetingPasswordViewController() : StandInPanel() {}

}  // namespace orbui
