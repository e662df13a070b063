#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"

#include <QEvent>
#include <QRegion>

#include "meeting/meetingviewcontroller.h"

namespace orbui {

namespace meetingsharing_local {

QString sharingFlag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace meetingsharing_local

using meetingsharing_local::sharingFlag;

MeetingSharingViewController::MeetingSharingViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("MeetingSharingViewController"));
  speakerLabel = new QLabel(QStringLiteral("当前发言: "), this);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
  speakerLabel->setTextFormat(Qt::PlainText);
  meetingNameLabel = named(new QLabel(this), "meetingNameLabel");
  meetingNameLabel->setTextFormat(Qt::PlainText);
  meetingMemberLabel = named(new QLabel(this), "meetingMemberLabel");
  applySpeakerLabel = named(new QLabel(QStringLiteral("申请发言"), this), "applySpeakerLabel");
  applySpeakerLabel->hide();
  recordLabel = named(new QLabel(QStringLiteral("云端录像"), this), "recordLabel");
}

void MeetingSharingViewController::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

MeetingViewController* MeetingSharingViewController::delegate() const { return delegate_.data(); }

void MeetingSharingViewController::stopSharingAction() {
  logCall("stopSharingAction");
  if (QWidget* panel = window(); panel != this) panel->hide();
  if (delegate_ == nullptr) return;
  // The meeting window comes back at its standard size where it stood.
  if (QWidget* meetingWindow = delegate_->window(); meetingWindow != delegate_) {
    meetingWindow->resize(kMeetingWindowWidth, kMeetingWindowHeight);
    meetingWindow->show();
    meetingWindow->raise();
  }
  delegate_->meetingSharingViewControllerWithButtonTag(this, kTagStopShare);
}

void MeetingSharingViewController::buttonClickedWithTag(int64_t tag) {
  logCall("buttonClickedWithTag", QString::number(tag));
  if (tag == kTagStopShare) {
    stopSharingAction();
    return;
  }
  if (delegate_ != nullptr) delegate_->meetingSharingViewControllerWithButtonTag(this, tag);
}

void MeetingSharingViewController::initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff) {
  isMute_ = mute;
  isQuiet_ = quiet;
  isCameraOff_ = cameraOff;
  logCall("initTabbarWithIsMute",
          QStringLiteral("%1 %2 %3").arg(sharingFlag(mute), sharingFlag(quiet), sharingFlag(cameraOff)));
}

void MeetingSharingViewController::setExistCamera(bool exists) {
  existCamera_ = exists;
  logCall("setExistCamera", sharingFlag(exists));
}

void MeetingSharingViewController::initVideoListTableView() { logCall("initVideoListTableView"); }

void MeetingSharingViewController::reloadSharingViewVideoListTableView() {
  logCall("reloadSharingViewVideoListTableView");
}

void MeetingSharingViewController::hideVideoListTableView() { logCall("hideVideoListTableView"); }

void MeetingSharingViewController::showVideoMeetingTabBarWithManager(bool manager, int64_t memberCount) {
  meetingMemberLabel->setText(manager ? QStringLiteral("与会方管理(%1)").arg(memberCount)
                                      : QStringLiteral("与会方(%1)").arg(memberCount));
  logCall("showVideoMeetingTabBarWithManager",
          QStringLiteral("%1 %2").arg(sharingFlag(manager), QString::number(memberCount)));
}

void MeetingSharingViewController::showVideoTabbarByRecordAndDataMeetingRight() {
  logCall("showVideoTabbarByRecordAndDataMeetingRight");
}

void MeetingSharingViewController::meetingSharingViewShowApplySpeakerView(bool show, bool isSpeaker) {
  applySpeakerShown_ = show;
  applySpeakerLabel->setVisible(show);
  logCall("meetingSharingViewShowApplySpeakerView",
          QStringLiteral("%1 %2").arg(sharingFlag(show), sharingFlag(isSpeaker)));
}

void MeetingSharingViewController::meetingSharingViewShowApplyButtonStateIsNormal(bool normal) {
  logCall("meetingSharingViewShowApplyButtonStateIsNormal", sharingFlag(normal));
  if (normal) applySpeakerLabel->setText(QStringLiteral("申请发言"));
}

void MeetingSharingViewController::meetingSharingViewSetApplyButtonStateIsApplying() {
  applySpeakerLabel->setText(QStringLiteral("申请中..."));
  logCall("meetingSharingViewSetApplyButtonStateIsApplying");
}

void MeetingSharingViewController::setSharingViewLoaclStreamCanBeHeard(bool heard) {
  logCall("setSharingViewLoaclStreamCanBeHeard", sharingFlag(heard));
}

void MeetingSharingViewController::showMeetingName(const QString& name, int64_t timeCount) {
  meetingName_ = name;
  meetingNameLabel->setText(name);
  logCall("showMeetingName", QStringLiteral("%1 %2").arg(name, QString::number(timeCount)));
}

void MeetingSharingViewController::changeMeetingName(const QString& name) {
  meetingName_ = name;
  meetingNameLabel->setText(name);
  logCall("changeMeetingName", name);
}

void MeetingSharingViewController::refreshRecordButtonStateWithIsRecording(bool recording) {
  isRecording_ = recording;
  recordLabel->setText(recording ? QStringLiteral("结束录像") : QStringLiteral("云端录像"));
  logCall("refreshRecordButtonStateWithIsRecording", sharingFlag(recording));
}

void MeetingSharingViewController::showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting) {
  isInDataMeeting_ = inDataMeeting;
  logCall("showVideoMeetingTabBarWithIsInDataMeeting", sharingFlag(inDataMeeting));
}

void MeetingSharingViewController::revertAllSettingHoverButton() { logCall("revertAllSettingHoverButton"); }

}  // namespace orbui
