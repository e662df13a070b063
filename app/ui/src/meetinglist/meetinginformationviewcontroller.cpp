#include "meetinglist/meetinginformationviewcontroller.h"

namespace orbui {

MeetingInformationViewController::MeetingInformationViewController(QWidget* parent)
    : MasterStandInPage("MeetingInformationViewController", parent) {
  meetingInfoView = new QWidget(this);
  meetingInfoView->setObjectName(QStringLiteral("meetingInfoView"));
  meetingInfoView->hide();
}
void MeetingInformationViewController::hideExtenView() {}
void MeetingInformationViewController::updateMeetingInformationViewWithMeetingData(
    const std::shared_ptr<orb::MeetingData>&) {
  logCall("updateMeetingInformationViewWithMeetingData");
}
void MeetingInformationViewController::updateBackToMeetingButton() { logCall("updateBackToMeetingButton"); }

}  // namespace orbui
