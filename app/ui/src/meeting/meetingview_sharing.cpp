// Screen sharing and recording: the share button and its prompt, the start
// and the stop of a share (the meeting window gives way to the sharing
// toolbar, a green border marks the shared screen, the desktop capture
// leaves the toolbar's panel out), the sharing toolbar's buttons, the
// permission alerts, and the cloud recording's start and stop.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/devicecalls.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingview_sharingstate.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orbui {

namespace meetingview_sharing_local {
// The screen capture's start and stop: one after the other on the device
// thread, the latest replacing one not made yet.
constexpr const char* kDesktopCaptureKey = "desktop capture";
}  // namespace meetingview_sharing_local

namespace meetingview_sharing_local {

// Members per page of the sharing toolbar's video list.
constexpr int kSharingMembersPerPage = 5;
// The recording badge in the video area, and its place on the sharing
// toolbar: 70 from the left, its bottom 108 below the top of the toolbar's
// view (which has the screen's size).
constexpr int kRecBadgeWidth = 155;
constexpr int kRecBadgeHeight = 24;
constexpr int kRecBadgeSharingX = 70;
constexpr int kRecBadgeSharingBottom = 108;
// The border's width and colour.
constexpr int kSharingBorderWidth = 4;
// How long a request for the content stream waits for the conference's
// answer before the share counts as failed.
constexpr int64_t kShareAnswerLimitMs = 15000;
// The permission alerts' answers.
constexpr int kPrivacyAlertFirstButton = 1000;
constexpr int kPrivacyAlertSecondButton = 1001;

int sharingPageCount(size_t members) {
  return static_cast<int>((members + kSharingMembersPerPage - 1) / kSharingMembersPerPage);
}

// The system's privacy settings cannot be opened on this platform (no
// such permissions): the alerts' first button stays hidden.
bool privacySettingsCanOpen() { return false; }

}  // namespace meetingview_sharing_local

using meetingview_sharing_local::kPrivacyAlertFirstButton;
using meetingview_sharing_local::kPrivacyAlertSecondButton;
using meetingview_sharing_local::kRecBadgeHeight;
using meetingview_sharing_local::kRecBadgeSharingBottom;
using meetingview_sharing_local::kRecBadgeSharingX;
using meetingview_sharing_local::kRecBadgeWidth;
using meetingview_sharing_local::kShareAnswerLimitMs;
using meetingview_sharing_local::kSharingBorderWidth;
using meetingview_sharing_local::privacySettingsCanOpen;
using meetingview_sharing_local::sharingPageCount;

QRect MeetingViewController::sharingScreenFrame() const {
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
    const QRect frame = win->mainScreenFrame();
    if (!frame.isNull()) return frame;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

// ---------------------------------------------------------------- the conference's report

// The conference's report that this terminal's content stream goes out or
// stopped: the notices' step (it starts the share, or closes its windows).
void MeetingViewController::isSendingAssistantStream(bool isSending) { sendingAssistantStreamChanged(isSending); }

// ---------------------------------------------------------------- the share button and its prompt

void MeetingViewController::shareButtonClicked() {
  meetingLog(QStringLiteral("shareButtonClicked"));
  if (!needExecuteButtonAction()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  hideAllExtendView();
  if (menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview()) {
    menuExtendViewController->closeMenuExtendView();
  }
  if (detail->isAudience()) {
    showAlertView(QStringLiteral("您当前是观看方，暂无权限。"));
    return;
  }
  if (detail->assistantStreamMode() == 0 && !detail->isSpeaker()) {
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(false);
    showAlertView(QStringLiteral("当前只有发言人可以发起共享"));
    return;
  }
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  if (isInviteMemberViewShow) closeInviteMemberView();
  orb::PrivacyUtil::showScreenRecordingPrompt();
  if (!orb::PrivacyUtil::screeningRecordPermissionCheck()) {
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(false);
    showProjectionScreenAuthorityAlert();
    return;
  }
  QString text;
  QString buttonTitle;
  if (meetingModel_->isRtcPlayAssistantStream()) {
    text = QStringLiteral("正在接收桌面共享，您是否要继续？");
    buttonTitle = QStringLiteral("确定");
  } else if (detail->isSharing()) {
    stopShareButtonClicked();
    return;
  } else {
    text = QStringLiteral("正在准备共享您的屏幕，请注意保护个人敏感信息");
    buttonTitle = QStringLiteral("共享");
  }
  confirmShareScreenLabel->setText(text);
  confirmShareScreenButton->setText(buttonTitle);
  confirmShareScreenButton->setAccessibleName(buttonTitle);
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(false);
  confirmShareScreenAlertView->show();
  confirmShareScreenAlertView->raise();
}

void MeetingViewController::cancelShareScreenButtonClicked() { confirmShareScreenAlertView->hide(); }

void MeetingViewController::confirmShareScreenButtonClicked() {
  confirmShareScreenAlertView->hide();
  if (meetingExtendNsPanel != nullptr) meetingExtendNsPanel->closeWindow();
  // The request waits for the conference's answer; none within the limit
  // is a failed share.
  SharingAreaState& area = sharingArea();
  area.shareRequested = true;
  area.requestGivenUp = false;
  const uint64_t request = ++area.shareRequest;
  area.galleryBeforeShare = !meetingModel_->meetingDetailData()->isSpeakerViewStyle();
  auto ask = [this, request] {
    meetingModel_->setSendAssistantStream(1);
    afterDelayInMeeting(kShareAnswerLimitMs, [this, request] {
      SharingAreaState& state = sharingArea();
      if (!state.shareRequested || state.shareRequest != request) return;
      meetingLog(QStringLiteral("confirmShareScreenButtonClicked the conference did not answer"));
      undoFailedShare();
      state.requestGivenUp = true;
    });
  };
  if (isFullScreen) {
    // Full screen is left first; the stream is asked for a second later.
    if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
      if (win->isInFullScreenState()) win->toggleFullScreen();
    } else if (QWidget* other = meetingWindow()) {
      other->showNormal();
    }
    afterDelayInMeeting(1000, ask);
  } else {
    ask();
  }
  if (meetingModel_->meetingMemberArray().size() >= 2 && smallVideoListViewController != nullptr) {
    smallVideoListViewController->show();
  }
}

// ---------------------------------------------------------------- the start

void MeetingViewController::startSharingAction() {
  meetingLog(QStringLiteral("startSharingAction"));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  QWidget* win = meetingWindow();
  // 1. the participants column goes (and comes back with the meeting window)
  sharingArea().membersBeforeShare = false;
  if (meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview()) {
    sharingArea().membersBeforeShare = meetingMemberViewController->window() == win;
    meetingMemberViewController->removeFromSuperview();
    if (win != nullptr) win->setMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
    isMeetingMemberViewShow = false;
  }
  // 2.-4.
  SharingAreaState& area = sharingArea();
  area.shareRequested = false;
  const uint64_t start = ++area.shareStart;
  detail->setIsSharing(true);
  isActiveStopSharing = false;
  // The keyboard the meeting window had goes to the toolbar with it.
  const bool hadKeyboard = win != nullptr && win->isActiveWindow();
  if (win != nullptr) win->hide();
  MeetingSpeakerWindowController::shareInstance()->closeWindow();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(true);
  showAlertView(QStringLiteral("屏幕共享已发起"));

  // 5. the green border around the screen
  const QRect screen = sharingScreenFrame();
  meetingSharingWindowController = MeetingSharingWindowController::shareInstance();
  if (backgroundView != nullptr) backgroundView->deleteLater();
  backgroundView = new QWidget(meetingSharingWindowController);
  backgroundView->setObjectName(QStringLiteral("backgroundView"));
  backgroundView->setAttribute(Qt::WA_StyledBackground, true);
  backgroundView->setStyleSheet(QStringLiteral("#backgroundView { background: transparent; border: %1px solid "
                                               "rgb(27, 131, 3); }")
                                    .arg(kSharingBorderWidth));
  backgroundView->setGeometry(0, 0, screen.width(), screen.height());
  backgroundView->show();
  meetingSharingWindowController->setGeometry(screen);
  meetingSharingWindowController->orderFront();

  // 6. a new panel for the sharing toolbar
  if (meetingSharingPanel != nullptr) {
    if (meetingSharingViewController != nullptr &&
        meetingSharingViewController->window() == meetingSharingPanel.data()) {
      meetingSharingViewController->removeFromSuperview();
    }
    meetingSharingPanel->hide();
    meetingSharingPanel->deleteLater();
  }
  meetingSharingPanel = new MeetingSharingNSPanel();
  connect(this, &QObject::destroyed, meetingSharingPanel.data(), &QObject::deleteLater);
  meetingSharingPanel->setGeometry(screen);
  if (meetingSharingViewController != nullptr) {
    meetingSharingViewController->addToView(meetingSharingPanel);
    meetingSharingViewController->setGeometry(0, 0, screen.width(), screen.height());
  }
  meetingSharingPanel->show();
  meetingSharingPanel->raise();
  if (hadKeyboard) {
    meetingSharingPanel->activateWindow();
    if (meetingSharingViewController != nullptr && meetingSharingViewController->shareButton != nullptr) {
      meetingSharingViewController->shareButton->setFocus(Qt::OtherFocusReason);
    }
  }

  // 7. the list's pages; a share runs in the speaker layout
  speakerViewTotalPage = sharingPageCount(meetingModel_->meetingMemberArray().size());
  if (!detail->isSpeakerViewStyle()) changeSpeakerStyleButtonClicked();
  speakerViewCurrentPage = 0;
  meetingModel_->rtcPlayCurrentPage(0);
  if (smallVideoListViewController != nullptr) smallVideoListViewController->changeTableViewHeight();

  // 8. the sharing toolbar's state
  MeetingSharingViewController* sharing = meetingSharingViewController;
  const bool recording = recStatusViewController != nullptr && recStatusViewController->recordIsWorking();
  if (sharing != nullptr) {
    sharing->initTabbarWithIsMute(detail->isMute(), detail->isQuiet(), isCameraOff);
    sharing->setExistCamera(meetingTabbarViewController == nullptr || meetingTabbarViewController->existCameraDevice);
    sharing->initVideoListTableView();
    sharing->showVideoMeetingTabBarWithManager(detail->isManager(), detail->totalMemberNum());
    sharing->showVideoTabbarByRecordAndDataMeetingRight();
    sharing->meetingSharingViewShowApplySpeakerView(meetingModel_->isRoomModeKnown() && detail->mixType() == 0,
                                                    detail->isSpeaker());
    if (isApplyingSpeaker) sharing->meetingSharingViewSetApplyButtonStateIsApplying();
    if (!detail->isMute()) {
      const orb::RtcStreamDataPtr local = meetingModel_->localRtcStreamData();
      const bool heard = local != nullptr && local->audioData() != nullptr && local->audioData()->canBeHeard();
      sharing->setSharingViewLoaclStreamCanBeHeard(heard);
    }
    sharing->showMeetingName(meetingTitleLabel->text(), meetingTimeCount);
    sharing->refreshRecordButtonStateWithIsRecording(recording);
  }
  // 9. the recording badge onto the toolbar
  if (recording && sharing != nullptr) placeRecStatusViewOnSharingToolbar();
  // 10.
  if (sharing != nullptr) sharing->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
  // The panel covers the screen: the pointer passes through it except over
  // the toolbar's controls.
  meetingSharingPanel->takePointerOnlyOverContent(sharing);

  // 11. the capture leaves the toolbar's panel out. The bridge answers on
  // the device thread (it may take up to its bound); its answer comes back
  // here, for this share only.
  const uint64_t excluded = static_cast<uint64_t>(meetingSharingPanel->winId());
  area.desktopCaptureStarted = false;
  area.desktopCaptureAsked = start;
  DeviceCalls::shared().run<bool>(
      this, meetingview_sharing_local::kDesktopCaptureKey,
      [excluded](mtrtcmphost::RtcDeviceApi& devices) { return devices.startDesktopCapturerWithExcludedWindowId(excluded); },
      [this, start, excluded](bool started) {
        SharingAreaState& state = sharingArea();
        // A stop or a later share came meanwhile: this answer is no one's.
        if (state.desktopCaptureAsked != start) return;
        state.desktopCaptureAsked = 0;
        if (state.undoneShareStart == start || !meetingModel_->meetingDetailData()->isSharing()) return;
        state.desktopCaptureStarted = started;
        if (started) return;
        // Nothing to send: the share is taken back now, not left up with
        // its border and toolbar until the check a second later.
        meetingLog(
            QStringLiteral("startSharingAction startDesktopCapturerWithExcludedWindowId:%1 failed").arg(excluded));
        undoFailedShare();
      });
  // 12.
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
  // 13. a second later: is the share really going out?
  afterDelayInMeeting(1000, [this, start] {
    if (sharingArea().undoneShareStart == start) return;  // taken back and told already
    // The capture's answer has not come yet: that answer tells.
    if (sharingArea().desktopCaptureAsked == start) return;
    const std::shared_ptr<orb::MeetingDetailData> d = meetingModel_->meetingDetailData();
    if (d->isReceivingAssistantStream() || !d->isSendingAssistantStream() ||
        (d->isSharing() && !sharingArea().desktopCaptureStarted)) {
      showAlertView(QStringLiteral("发送共享失败"));
    }
  });
}

void MeetingViewController::undoFailedShare() {
  meetingLog(QStringLiteral("undoFailedShare"));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  SharingAreaState& area = sharingArea();
  area.shareRequested = false;
  area.undoneShareStart = area.shareStart;
  if (detail->isSharing()) {
    // The share's windows go; the toolbar's stop gives the meeting window
    // back and stops the stream (its "no" then shows no notice).
    if (meetingSharingWindowController != nullptr) meetingSharingWindowController->closeWindow();
    if (meetingSharingPanel != nullptr) meetingSharingPanel->orderOut();
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->stopSharingAction();
    }
    if (detail->isSharing()) stopShareButtonClicked();
  }
  // The layout the request found.
  if (area.galleryBeforeShare && detail->isSpeakerViewStyle()) changeGalleryStyleButtonClicked();
  if (!detail->isSpeakerViewStyle() && smallVideoListViewController != nullptr) smallVideoListViewController->hide();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(false);
  showAlertView(QStringLiteral("发送共享失败"));
}

bool MeetingViewController::shareRequestAnswered(bool isSending) {
  SharingAreaState& area = sharingArea();
  if (isSending) {
    if (!area.requestGivenUp) return true;
    // The user was told the share failed: the stream that came late stops.
    area.requestGivenUp = false;
    meetingLog(QStringLiteral("shareRequestAnswered a late yes, the stream stops"));
    area.stopAnswerPending = true;
    isActiveStopSharing = true;  // its "no" is ours, no notice
    meetingModel_->setSendAssistantStream(0);
    return false;
  }
  // The "no" that answers the user's own stop (a request made meanwhile
  // still waits for its own answer, or for its time-out).
  if (area.stopAnswerPending) {
    area.stopAnswerPending = false;
    return true;
  }
  if (!area.shareRequested || meetingModel_->meetingDetailData()->isSharing()) return true;
  meetingLog(QStringLiteral("shareRequestAnswered the conference refused the share"));
  undoFailedShare();
  return false;
}

void MeetingViewController::placeRecStatusViewOnSharingToolbar() {
  if (recStatusViewController == nullptr || meetingSharingViewController == nullptr) return;
  recStatusViewController->removeFromSuperview();
  recStatusViewController->addToView(meetingSharingViewController);
  recStatusViewController->move(kRecBadgeSharingX, kRecBadgeSharingBottom - recStatusViewController->height());
  if (meetingSharingPanel != nullptr) meetingSharingPanel->takePointerOnlyOverContent(meetingSharingViewController);
}

// ---------------------------------------------------------------- the stop

void MeetingViewController::stopShareButtonClicked() {
  meetingLog(QStringLiteral("stopShareButtonClicked"));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  hideAllExtendView();
  if (showMessageWindowController != nullptr) showMessageWindowController->dismissNow();
  QWidget* win = meetingWindow();
  if (detail->isSharing()) {
    if (meetingMemberViewController != nullptr) meetingMemberViewController->removeFromSuperview();
    isMeetingMemberViewShow = false;
    if (win != nullptr) win->setMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
    if (meetingExtendNsPanel != nullptr) meetingExtendNsPanel->closeWindow();
    if (isQualityMonitorViewShow) closeQualityMonitorView();
    if (isInviteMemberViewShow) closeInviteMemberView();
  }
  speakerViewCurrentPage = 0;
  const bool recording = recStatusViewController != nullptr && recStatusViewController->recordIsWorking();
  if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoTabbarByRecordAndDataMeetingRight();
    meetingTabbarViewController->refreshRecordButtonStateWithIsRecording(recording);
    meetingTabbarViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
  }
  displayApplySpeakerViewState();
  if (recording) {
    recStatusViewController->removeFromSuperview();
    recStatusViewController->addToView(videoView);
    recStatusViewController->move(focusView->x() + focusView->width() + 2, focusView->y());
  }
  detail->setIsSharing(false);
  MeetingSpeakerWindowController::shareInstance()->orderFront();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->changeTabbarStateWithIsSharing(false);
  if (smallVideoListViewController != nullptr) {
    SmallVideoListViewController* list = smallVideoListViewController;
    list->show();
    isActiveStopSharing = true;
    if (list->topView != nullptr) list->topView->hide();
    if (list->speakerView != nullptr) list->speakerView->hide();
    list->removeFromSuperview();
    list->changeTableViewHeight();
    list->addToView(videoView);
    refreshSmallVideoListViewFrame();
  } else {
    isActiveStopSharing = true;
  }
  // After the capture's start, in order, on the device thread (a start not
  // made yet is not made at all).
  DeviceCalls::shared().run(meetingview_sharing_local::kDesktopCaptureKey,
                            [](mtrtcmphost::RtcDeviceApi& devices) { devices.stopDesktopCapturer(); });
  sharingArea().desktopCaptureAsked = 0;
  sharingArea().desktopCaptureStarted = false;
  sharingArea().shareRequested = false;
  sharingArea().stopAnswerPending = true;
  meetingModel_->setSendAssistantStream(0);
  meetingLog(QStringLiteral("stopShareButtonClicked [self reloadRtcVideoView]"));
  reloadRtcVideoView();
  if (!detail->isSpeakerViewStyle() && smallVideoListViewController != nullptr) smallVideoListViewController->hide();
  reopenMemberColumnAfterShare();
}

void MeetingViewController::reopenMemberColumnAfterShare() {
  SharingAreaState& area = sharingArea();
  if (!area.membersBeforeShare) return;
  area.membersBeforeShare = false;
  if (isMeetingViewClosed || meetingMemberViewController == nullptr || isMeetingMemberViewShow) return;
  // As its button opens it: the column beside the videos.
  isMeetingMemberViewShow = true;
  meetingModel_->setSubMtList(true);
  fillMeetingMemberView();
}

// ---------------------------------------------------------------- the permission alerts

void MeetingViewController::showPrivacyAlert(const char* name, const QString& message, const QString& templateText,
                                             void (*openSettings)()) {
  auto* box = new QMessageBox(meetingWindow());
  box->setObjectName(QString::fromLatin1(name));
  box->setAttribute(Qt::WA_DeleteOnClose, true);
  box->setWindowModality(Qt::ApplicationModal);
  box->setIcon(QMessageBox::Warning);
  box->setText(message);
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(templateText.arg(QString::fromStdString(orb::NDVersionUtil::getAppName())));
  QPushButton* open = box->addButton(QStringLiteral("打开系统偏好设置"), QMessageBox::AcceptRole);
  open->setObjectName(QStringLiteral("openSystemPreferencesButton"));
  QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  // Nothing opens here: the first button is not offered.
  if (!privacySettingsCanOpen()) {
    open->hide();
    box->setDefaultButton(cancel);
  } else {
    box->setDefaultButton(open);
  }
  box->setEscapeButton(cancel);
  QObject::connect(box, &QMessageBox::buttonClicked, box, [open, cancel, openSettings](QAbstractButton* button) {
    const int result = button == open ? kPrivacyAlertFirstButton : button == cancel ? kPrivacyAlertSecondButton : 0;
    if (result == kPrivacyAlertFirstButton) {
      meetingLog(QStringLiteral("打开系统偏好设置按钮点击事件"));
      openSettings();
    } else if (result == kPrivacyAlertSecondButton) {
      meetingLog(QStringLiteral("取消按钮点击事件"));
    }
  });
  sharingArea().privacyAlert = box;
  box->open();
}

void MeetingViewController::showProjectionScreenAuthorityAlert() {
  showPrivacyAlert("showProjectionScreenAuthorityAlert", QStringLiteral("打开共享"),
                   QStringLiteral("请在“系统偏好设置”的“安全性与隐私”中允许“%1”使用屏幕录制"),
                   &orb::PrivacyUtil::openScreenCaptureSystemPrivacySetting);
}

void MeetingViewController::showCameraAuthorityAlert() {
  showPrivacyAlert("showCameraAuthorityAlert", QStringLiteral("打开摄像头权限"),
                   QStringLiteral("请在“系统偏好设置”的“安全性与隐私”中允许“%1”使用摄像头"),
                   &orb::PrivacyUtil::openCameraSystemPrivacySetting);
}

void MeetingViewController::showMicrophoneAuthorityAlert() {
  showPrivacyAlert("showMicrophoneAuthorityAlert", QStringLiteral("打开麦克风权限"),
                   QStringLiteral("请在“系统偏好设置”的“安全性与隐私”中允许“%1”使用麦克风"),
                   &orb::PrivacyUtil::openMicrophoneSystemPrivacySetting);
}

// ---------------------------------------------------------------- recording

void MeetingViewController::startToRecord() {
  meetingLog(QStringLiteral("startToRecord"));
  if (!needExecuteButtonAction()) return;
  if (recStatusViewController == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  recStatusViewController->prepareToRec();
  if (detail->isSharing()) {
    placeRecStatusViewOnSharingToolbar();
  } else {
    recStatusViewController->addToView(videoView);
    const int x = detail->isSpeakerViewStyle() ? focusView->x() + focusView->width() + 2 : 0;
    recStatusViewController->setGeometry(x, focusView->y(), kRecBadgeWidth, kRecBadgeHeight);
  }
  meetingModel_->startRecordWithPublishMode(false);
}

void MeetingViewController::stopToRecord() {
  meetingLog(QStringLiteral("stopToRecord"));
  if (recStatusViewController != nullptr && recStatusViewController->recordIsWorking()) meetingModel_->stopRecord();
}

// ---------------------------------------------------------------- the sharing toolbar's delegate

void MeetingViewController::meetingSharingViewControllerWithButtonTag(MeetingSharingViewController* /*sharing*/,
                                                                      int64_t tag) {
  switch (tag) {
    case 200:
      microphoneButtonClicked();
      break;
    case 201:
      speakerButtonClicked();
      break;
    case 202:
      cameraButtonClicked();
      break;
    case 203:
      meetingMemberButtonClicked();
      break;
    case 204:
      inviteButtonClicked();
      break;
    case 205:
      stopShareButtonClicked();
      break;
    case 206:
      openQualityMonitorViewFromSharing();
      break;
    case 207:
      applySpeakerButtonClicked();
      break;
    case 208:
      applyManagerAction();
      break;
    case 209:
      if (recStatusViewController != nullptr && recStatusViewController->recordIsWorking()) {
        stopToRecord();
      } else {
        startToRecord();
      }
      break;
    case 210:
      dataMeetingButtonClicked();
      break;
    default:
      break;
  }
}

void MeetingViewController::meetingSharingViewControllerEndMeetingAction() { confirmEndMeeting(); }

void MeetingViewController::openQualityMonitorViewFromSharing() { openQualityMonitorView(); }

void MeetingViewController::meetingSharingViewControllerIsMouseMovedInSmallListView(bool inside) {
  if (inside && speakerViewTotalPage >= 2) {
    setPageUpViewShow(true, true);
    if (speakerViewCurrentPage == 0) {
      setPageUpButtonEnable(false, true);
    } else {
      setPageUpButtonEnable(true, speakerViewCurrentPage != speakerViewTotalPage - 1);
    }
    return;
  }
  setPageUpViewShow(false, false);
}

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadSharingViews() { confirmShareScreenLabel->setTextFormat(Qt::PlainText); }

void MeetingViewController::resetSharingState() {
  isActiveStopSharing = false;
  SharingAreaState& area = sharingArea();
  area.desktopCaptureStarted = false;
  area.desktopCaptureAsked = 0;
  area.shareRequested = false;
  area.stopAnswerPending = false;
  area.requestGivenUp = false;
  area.galleryBeforeShare = false;
  area.membersBeforeShare = false;
  for (meetingpresenters::ApprovalList* list : {&area.speak, &area.chair, &area.cooperation}) list->stopTimeout();
}

void MeetingViewController::layoutSharingViews() {}

void MeetingViewController::clearSharingState() {
  SharingAreaState& area = sharingArea();
  for (meetingpresenters::ApprovalList* list : {&area.speak, &area.chair, &area.cooperation}) list->stopTimeout();
  // The approval panels go with the meeting (the next one shows them anew).
  if (approveSpeakerViewController != nullptr && approveSpeakerViewController->isViewInSuperview()) {
    approveSpeakerViewController->closeApproveSpeakerView();
  }
  if (approveManagerViewController != nullptr && approveManagerViewController->isViewInSuperview()) {
    approveManagerViewController->closeApproveManagerView();
  }
  if (approveOperaterViewController != nullptr && approveOperaterViewController->isViewInSuperview()) {
    approveOperaterViewController->closeApproveOperaterView();
  }
  for (QPointer<MeetingExtendWindowController>* window :
       {&area.speakWindow, &area.chairWindow, &area.cooperationWindow}) {
    if (*window != nullptr) (*window)->hide();
  }
  if (area.privacyAlert != nullptr) area.privacyAlert->close();
}

MeetingViewController::SharingAreaState& MeetingViewController::sharingArea() const {
  if (!sharingArea_) sharingArea_ = std::make_shared<SharingAreaState>();
  return *sharingArea_;
}

bool MeetingViewController::isDesktopCaptureStarted() const { return sharingArea().desktopCaptureStarted; }

QWidget* MeetingViewController::privacyAlert() const { return sharingArea().privacyAlert; }

}  // namespace orbui
