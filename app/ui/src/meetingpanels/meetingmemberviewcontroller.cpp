#include "meetingpanels/meetingmemberviewcontroller.h"

namespace orbui {

// ---- the participants panel

MeetingMemberViewController::MeetingMemberViewController() : StandInPanel() {
  setObjectName(QStringLiteral("MeetingMemberViewController"));
  resize(300, 620);
}
void MeetingMemberViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void MeetingMemberViewController::initMemberViewWithMemberArray(
    const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members,
    const std::shared_ptr<orb::MeetingDetailData>&) {
  logCall("initMemberViewWithMemberArray", QString::number(members.size()));
}
void MeetingMemberViewController::refreshMeetingMemberListWithMemberArray(
    const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members, int32_t audienceNum) {
  logCall("refreshMeetingMemberListWithMemberArray", QStringLiteral("%1 %2").arg(members.size()).arg(audienceNum));
}
void MeetingMemberViewController::refreshMemberListWithIsManager(bool manager) {
  logCall("refreshMemberListWithIsManager", QString::number(manager));
}
void MeetingMemberViewController::setApplyManagerButtonIsEnable(bool enable) {
  applyManagerButtonIsEnable_ = enable;
  logCall("setApplyManagerButtonIsEnable", QString::number(enable));
}
void MeetingMemberViewController::showIsAllMuteState(bool allMute) {
  logCall("showIsAllMuteState", QString::number(allMute));
}
void MeetingMemberViewController::resetAllMuteState() { logCall("resetAllMuteState"); }
void MeetingMemberViewController::isShowingWaterMark() { logCall("isShowingWaterMark"); }
void MeetingMemberViewController::setIsShowCloseButton(bool show) {
  isShowCloseButton_ = show;
  logCall("setIsShowCloseButton", QString::number(show));
}
void MeetingMemberViewController::clearSearchResult() { logCall("clearSearchResult"); }
void MeetingMemberViewController::refreshTrackingArea() { logCall("refreshTrackingArea"); }
void MeetingMemberViewController::clearTipWindowView() { logCall("clearTipWindowView"); }
int64_t MeetingMemberViewController::getVmpMeetingMemberIndex() const {
  logCall("getVmpMeetingMemberIndex");
  return -1;
}
void MeetingMemberViewController::updateNotMeetingMemberStatus() { logCall("updateNotMeetingMemberStatus"); }
void MeetingMemberViewController::updateNotMeetingMemberTableView() { logCall("updateNotMeetingMemberTableView"); }

// ---- the invitation panel

InviteMemberViewControler::InviteMemberViewControler() : StandInPanel() {
  setObjectName(QStringLiteral("InviteMemberViewControler"));
  resize(652, 526);
}
void InviteMemberViewControler::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void InviteMemberViewControler::initInviteMemberViewWithMeetingDetailData(
    const std::shared_ptr<orb::MeetingDetailData>&, const QString& loginUserName) {
  logCall("initInviteMemberViewWithMeetingDetailData", loginUserName);
}
void InviteMemberViewControler::refreshMeetingTimeLabelWithEndTimeString(const QString& endTime) {
  logCall("refreshMeetingTimeLabelWithEndTimeString", endTime);
}
void InviteMemberViewControler::clearInviteMemberViewData() { logCall("clearInviteMemberViewData"); }

// ---- the call-statistics panel

QualityMonitorViewController::QualityMonitorViewController() : StandInPanel() {
  setObjectName(QStringLiteral("QualityMonitorViewController"));
  resize(984, 544);
}
void QualityMonitorViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void QualityMonitorViewController::initQualityMonitorViewWithMeetingData(
    const std::shared_ptr<orb::MeetingDetailData>&) {
  logCall("initQualityMonitorViewWithMeetingData");
}
void QualityMonitorViewController::setWindowHeight(int32_t height) {
  windowHeight_ = height;
  logCall("setWindowHeight", QString::number(height));
}
void QualityMonitorViewController::updateViewWithDataArray(
    const std::vector<std::shared_ptr<orb::RtcStatsDetailData>>& rows, int32_t type) {
  logCall("updateViewWithDataArray", QStringLiteral("%1 %2").arg(rows.size()).arg(type));
}
void QualityMonitorViewController::clearQualityMonitorData() { logCall("clearQualityMonitorData"); }

MeetingPasswordViewController::MeetingPasswordViewController() : StandInPanel() {}

}  // namespace orbui
