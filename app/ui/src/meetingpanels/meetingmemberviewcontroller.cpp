#include "meetingpanels/meetingmemberviewcontroller.h"

namespace orbui {

// ---- the participants panel

MeetingMemberViewController::MeetingMemberViewController() : MeetingPanel() {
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
  logCall("refreshMeetingMemberListWithMemberArray",
          QStringLiteral("%1 %2").arg(QString::number(members.size()), QString::number(audienceNum)));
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

}  // namespace orbui
