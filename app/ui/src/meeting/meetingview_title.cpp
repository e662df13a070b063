// The meeting title, the member counts and the audience waiting view.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

void MeetingViewController::displayMeetingName() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  meetingTitleLabel->setText(QString::fromStdString(detail->nameText()) + refreshMeetingTitleString());
}

QString MeetingViewController::refreshMeetingTitleString() const { return QString(); }

void MeetingViewController::showTabbarMeetingMemberViewState() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoMeetingTabBarWithManager(detail->isAudience() ? false : detail->isManager(),
                                                                   detail->totalMemberNum());
  }
}

void MeetingViewController::setSuperLargeWaitingViewByMemberCount() { meetingFirstForm("setSuperLargeWaitingViewByMemberCount"); }

void MeetingViewController::disPlaySuperLargeWaitingView(bool show) { superLargeStaticView->setVisible(show); }

void MeetingViewController::videoMeetingConfinfoChanged() { meetingFirstForm("videoMeetingConfinfoChanged"); }

void MeetingViewController::videoDetailDataChangeIsManagerChange(bool manager) {
  meetingFirstForm("videoDetailDataChangeIsManagerChange", QString::number(manager));
}

void MeetingViewController::updateNotMeetingMemberStatusByIsExistData(bool exists) {
  meetingFirstForm("updateNotMeetingMemberStatusByIsExistData", QString::number(exists));
}

}  // namespace orbui
