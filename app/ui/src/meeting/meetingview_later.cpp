// The steps of the meeting view that the other in-meeting screens own
// (notices, the title, the panels, sharing and recording, requests, the
// pointer and the keys, the data meeting): the notice and the small
// indicators as they are meant, the rest as first forms that log their call
// until their screens come.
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
#include "meeting/standins/approvespeakerviewcontroller.h"
#include "meeting/standins/gallerystyleviewcontroller.h"
#include "meeting/standins/meetingmemberviewcontroller.h"
#include "meeting/standins/meetingmessageviewcontroller.h"
#include "meeting/standins/meetingsharingviewcontroller.h"
#include "meeting/standins/menuextendviewcontroller.h"
#include "meeting/standins/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

namespace meetingview_later_detail {

void firstForm(const char* method, const QString& arguments = QString()) {
  QString line = QStringLiteral("MeetingViewController ") + QString::fromLatin1(method);
  if (!arguments.isEmpty()) line += QLatin1Char(' ') + arguments;
  meetingLog(line);
}

}  // namespace meetingview_later_detail

using meetingview_later_detail::firstForm;

// ---------------------------------------------------------------- notices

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

void MeetingViewController::applySpeakerResultMessage(bool accepted) {
  showAlertView(accepted ? QStringLiteral("发言申请成功") : QStringLiteral("管理方拒绝了您的发言申请"));
}

void MeetingViewController::showMeetingMessageString(const QString& text) {
  MeetingMessageViewController::shareInstance()->initMessageViewIsDelayMeeting(false, text);
}

void MeetingViewController::reloadMeetingMemberState(bool isLocal) { firstForm("reloadMeetingMemberState", QString::number(isLocal)); }
void MeetingViewController::meetingMemberStateChange() {
  showTabbarMeetingMemberViewState();
  if (meetingMemberViewController == nullptr || !meetingMemberViewController->isViewInSuperview()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isForceBroadcast()) meetingModel_->sortMeetingMemberArrayByRtcStreamsArray();
  const std::vector<orb::MeetingMemberDataPtr> members = meetingModel_->meetingMemberArray();
  meetingMemberViewController->refreshMeetingMemberListWithMemberArray(
      members, detail->isbEnableAudience() ? detail->totalMemberNum() : static_cast<int32_t>(members.size()));
}
void MeetingViewController::showVmpModeChangeMessage() { firstForm("showVmpModeChangeMessage"); }
void MeetingViewController::displayWaterMarkState() { firstForm("displayWaterMarkState"); }
void MeetingViewController::showWaterMarkViewWithName(bool withName) {
  firstForm("showWaterMarkViewWithName", QString::number(withName));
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
  firstForm("isJoinMeetingByAudience", QString::number(isAudience));
  isApplyingSpeaker = false;
  if (!isAudience && applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}
void MeetingViewController::isSendingAssistantStream(bool isSending) {
  firstForm("isSendingAssistantStream", QString::number(isSending));
}
void MeetingViewController::dataMeetingShowMessageWithState(int32_t state, bool success, int64_t errorId) {
  firstForm("dataMeetingShowMessageWithState", QStringLiteral("%1 %2 %3").arg(state).arg(success).arg(errorId));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSharing()) {
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
    }
  } else if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
  }
}

// ---------------------------------------------------------------- title and member counts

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
void MeetingViewController::setSuperLargeWaitingViewByMemberCount() { firstForm("setSuperLargeWaitingViewByMemberCount"); }
void MeetingViewController::disPlaySuperLargeWaitingView(bool show) { superLargeStaticView->setVisible(show); }
void MeetingViewController::videoMeetingConfinfoChanged() { firstForm("videoMeetingConfinfoChanged"); }
void MeetingViewController::videoDetailDataChangeIsManagerChange(bool manager) {
  firstForm("videoDetailDataChangeIsManagerChange", QString::number(manager));
}
void MeetingViewController::updateNotMeetingMemberStatusByIsExistData(bool exists) {
  firstForm("updateNotMeetingMemberStatusByIsExistData", QString::number(exists));
}

// ---------------------------------------------------------------- small-video list paging, sounds

void MeetingViewController::topPageUpButtonClickAction() { firstForm("topPageUpButtonClickAction"); }
void MeetingViewController::bottomPageDownButtonClickAction() { firstForm("bottomPageDownButtonClickAction"); }
void MeetingViewController::plyaSmsAudioTone() { firstForm("plyaSmsAudioTone"); }

// ---------------------------------------------------------------- sharing and recording

void MeetingViewController::shareButtonClicked() {
  meetingLog(QStringLiteral("shareButtonClicked"));
  if (!needExecuteButtonAction()) return;
  firstForm("shareButtonClicked");
}
void MeetingViewController::confirmShareScreenButtonClicked() { confirmShareScreenAlertView->hide(); }
void MeetingViewController::cancelShareScreenButtonClicked() { confirmShareScreenAlertView->hide(); }
void MeetingViewController::startSharingAction() { firstForm("startSharingAction"); }
void MeetingViewController::stopShareButtonClicked() { firstForm("stopShareButtonClicked"); }
void MeetingViewController::showProjectionScreenAuthorityAlert() { firstForm("showProjectionScreenAuthorityAlert"); }
void MeetingViewController::showCameraAuthorityAlert() { firstForm("showCameraAuthorityAlert"); }
void MeetingViewController::showMicrophoneAuthorityAlert() { firstForm("showMicrophoneAuthorityAlert"); }
void MeetingViewController::startToRecord() { firstForm("startToRecord"); }
void MeetingViewController::stopToRecord() { firstForm("stopToRecord"); }
void MeetingViewController::meetingSharingViewControllerWithButtonTag(MeetingSharingViewController* /*sharing*/,
                                                                      int64_t tag) {
  firstForm("meetingSharingViewController:withButtonTag:", QString::number(tag));
}
void MeetingViewController::meetingSharingViewControllerEndMeetingAction() { confirmEndMeeting(); }

// ---------------------------------------------------------------- panels

void MeetingViewController::inviteButtonClicked() { firstForm("inviteButtonClicked"); }
void MeetingViewController::meetingMemberButtonClicked() { firstForm("meetingMemberButtonClicked"); }
void MeetingViewController::closeMeetingMemberView() {
  if (meetingMemberViewController != nullptr) meetingMemberViewController->removeFromSuperview();
  isMeetingMemberViewShow = false;
}
void MeetingViewController::closeQualityMonitorView() {
  if (qualityMonitorViewController != nullptr) qualityMonitorViewController->removeFromSuperview();
  isQualityMonitorViewShow = false;
}
void MeetingViewController::closeInviteMemberView() {
  if (inviteMemberViewController != nullptr) {
    inviteMemberViewController->clearInviteMemberViewData();
    inviteMemberViewController->removeFromSuperview();
  }
  isInviteMemberViewShow = false;
}

// ---------------------------------------------------------------- window frame and full screen

void MeetingViewController::hideAllExtendView() {
  meetingManageView->hide();
  selectViewStyleView->hide();
  assistantScaleView->hide();
}
void MeetingViewController::hideTabBar() { tabbarStatusTimer.reset(); }
void MeetingViewController::windowFrameChanged(bool isScreenSize) {
  if (isMeetingViewClosed) return;
  meetingLog(QStringLiteral("windowFrameChanged %1").arg(isScreenSize ? QStringLiteral("YES") : QStringLiteral("NO")));
  reloadRtcVideoView();
}
void MeetingViewController::windowFrameWillChange(bool isScreenSize) {
  firstForm("windowFrameWillChange", QString::number(isScreenSize));
}
void MeetingViewController::windowDidExitFullScreen(bool yes) { firstForm("windowDidExitFullScreen", QString::number(yes)); }

// ---------------------------------------------------------------- requests and approvals

void MeetingViewController::receiveApplyChairWithName(const QString& name, bool isAddMember) {
  firstForm("receiveApplyChairWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}
void MeetingViewController::receiveApplySpeakWithName(const QString& name, bool isAddMember) {
  firstForm("receiveApplySpeakWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}
void MeetingViewController::receiveApplyCooperationWithName(const QString& name, bool isAddMember) {
  firstForm("receiveApplyCooperationWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}
void MeetingViewController::displayApplySpeakerViewState() { firstForm("displayApplySpeakerViewState"); }
void MeetingViewController::applySpeakerTimeout() {
  firstForm("applySpeakerTimeout");
  isApplyingSpeaker = false;
  if (applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}
void MeetingViewController::showApplyManagerResutMessage() {
  firstForm("showApplyManagerResutMessage");
  isApplyingManager = false;
  if (applyManagerTimer) {
    applyManagerTimer->cancel();
    applyManagerTimer.reset();
  }
}

// ---------------------------------------------------------------- system messages, images

void MeetingViewController::addSystemMessageWithString(const QString& text) {
  systemMessageArray.push_back(text);
  systemMessageLabel->setText(text);
}
QString MeetingViewController::getImageByImageNamed(const QString& name) const { return name; }

// ---------------------------------------------------------------- pointer and keys

void MeetingViewController::openMouseOverflowEvent() { setMouseTracking(true); }
void MeetingViewController::closeMouseOverflowEvent() { setMouseTracking(false); }
void MeetingViewController::keyDown(QKeyEvent* /*event*/) { ++keyEventsSeen; }
void MeetingViewController::keyUp(QKeyEvent* /*event*/) { ++keyEventsSeen; }

// ---------------------------------------------------------------- data meeting

void MeetingViewController::saveWhiteBoardImageByCloseMeeting() { firstForm("saveWhiteBoardImageByCloseMeeting"); }
void MeetingViewController::saveWhiteBoardImageWhenQuitDataMeeting() { firstForm("saveWhiteBoardImageWhenQuitDataMeeting"); }
void MeetingViewController::deallocDataMeetingView() { firstForm("deallocDataMeetingView"); }
void MeetingViewController::createDataMeeting() { firstForm("createDataMeeting"); }
void MeetingViewController::endDataMeeting() { firstForm("endDataMeeting"); }
void MeetingViewController::exitDataMeeting() { firstForm("exitDataMeeting"); }

}  // namespace orbui
