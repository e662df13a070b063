// In-meeting notices and alerts.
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

void MeetingViewController::showAlertView(const QString& text) {
  meetingLog(QStringLiteral("showAlertView alertString = %1").arg(text));
  if (isMeetingWindowMinimize) return;
  if (showMessageWindowController == nullptr) {
    showMessageWindowController = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  }
  NDShowMessageWindowController* notice = showMessageWindowController;
  notice->showMessageWithString(text);
  const int w = notice->width();
  const int h = notice->height();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect s = screen != nullptr ? screen->geometry() : QRect();
  QWidget* win = meetingWindow();
  const QRect m = win != nullptr ? win->geometry() : geometry();
  int x = 0;
  int y = 0;
  if (meetingModel_->meetingDetailData()->isSharing()) {
    x = static_cast<int>((s.width() - w) * 0.5);
    y = static_cast<int>((s.height() - h) * 0.5);
  } else {
    // Above the window's vertical centre (y grows downwards here).
    x = m.x() + static_cast<int>((m.width() - w) * 0.5);
    const int centreY = m.y() + static_cast<int>((m.height() - h) * 0.5);
    const bool joinOrLeave = text.contains(QStringLiteral("加入会议")) || text.contains(QStringLiteral("退出会议"));
    y = centreY - (joinOrLeave ? (isFullScreen ? 400 : 250) : 30);
  }
  notice->move(x, y);
}

void MeetingViewController::showMeetingMessageString(const QString& text) {
  MeetingMessageViewController::shareInstance()->initMessageViewIsDelayMeeting(false, text);
}

void MeetingViewController::reloadMeetingMemberState(bool isLocal) { meetingFirstForm("reloadMeetingMemberState", QString::number(isLocal)); }

void MeetingViewController::meetingMemberStateChange() {
  showTabbarMeetingMemberViewState();
  if (meetingMemberViewController == nullptr || !meetingMemberViewController->isViewInSuperview()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isForceBroadcast()) meetingModel_->sortMeetingMemberArrayByRtcStreamsArray();
  const std::vector<orb::MeetingMemberDataPtr> members = meetingModel_->meetingMemberArray();
  meetingMemberViewController->refreshMeetingMemberListWithMemberArray(
      members, detail->isbEnableAudience() ? detail->totalMemberNum() : static_cast<int32_t>(members.size()));
}

void MeetingViewController::showVmpModeChangeMessage() { meetingFirstForm("showVmpModeChangeMessage"); }

void MeetingViewController::displayWaterMarkState() { meetingFirstForm("displayWaterMarkState"); }

void MeetingViewController::showWaterMarkViewWithName(bool withName) {
  meetingFirstForm("showWaterMarkViewWithName", QString::number(withName));
}

void MeetingViewController::hideWaterMarkView() {
  displayWaterMarkBackgroundView->hide();
  if (waterMarkViewController != nullptr) waterMarkViewController->removeFromSuperview();
}

void MeetingViewController::showBigVideoLoadingView(bool show) {
  videoLoadingView->setVisible(show);
  videoLoadingIndicator->setVisible(show);
  if (show) videoLoadingView->raise();
}

void MeetingViewController::showSpeakerViewButton() {
  showVideoViewButton->show();
  showVideoListHeightConstraint.constant = 56;
}

void MeetingViewController::hideSpeakerViewButton() {
  if (!showSpeakerViewTimer) return;
  showSpeakerViewTimer->cancel();
  showSpeakerViewTimer.reset();
  if (smallVideoListViewController != nullptr && smallVideoListViewController->isHidden() && !isMoveInVideoListView) {
    showVideoViewButton->hide();
    showVideoListHeightConstraint.constant = 32;
  }
}

void MeetingViewController::isJoinMeetingByAudience(bool isAudience) {
  meetingFirstForm("isJoinMeetingByAudience", QString::number(isAudience));
  isApplyingSpeaker = false;
  if (!isAudience && applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}

void MeetingViewController::dataMeetingShowMessageWithState(int32_t state, bool success, int64_t errorId) {
  meetingFirstForm("dataMeetingShowMessageWithState", QStringLiteral("%1 %2 %3").arg(state).arg(success).arg(errorId));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSharing()) {
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
    }
  } else if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
  }
}

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadNoticesViews() {}
void MeetingViewController::resetNoticesState() {}
void MeetingViewController::layoutNoticesViews() {}
void MeetingViewController::clearNoticesState() {}

}  // namespace orbui
