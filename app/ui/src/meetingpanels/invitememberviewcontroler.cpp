#include "meetingpanels/invitememberviewcontroler.h"

namespace orbui {

// ---- the invitation panel

InviteMemberViewControler::InviteMemberViewControler() : MeetingPanel() {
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

}  // namespace orbui
