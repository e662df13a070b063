// The meeting view through one meeting: the camera and microphone choice
// before the start, the opening, the meeting clock, minimise and cover, the
// end-meeting prompt, the three closes and the talk-while-held window.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "base/orbmacwindowcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingneighbours.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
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
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orbui {

namespace meetingview_lifecycle_detail {

QRect mainScreenFrame() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

// The machine or its screens go to sleep: a meeting in progress ends at
// once, its window (when it has one) brought to the front first.
void quitMeetingForSleep(MeetingViewController& view, QWidget* window) {
  if (!orb::OrbModel::getIsInMeeting()) return;
  if (window != nullptr) {
    window->raise();
    window->activateWindow();
  }
  const std::shared_ptr<orb::MeetingModel> model = view.meetingModel();
  if (model->meetingDetailData()->isSharing() && view.meetingSharingViewController != nullptr) {
    view.meetingSharingViewController->stopSharingAction();
  }
  model->quitMeeting();
  model->quitDataMeetingWithQuitConf(true);
  view.forceQuitMeetingView();
}

}  // namespace meetingview_lifecycle_detail

using meetingview_lifecycle_detail::mainScreenFrame;
using meetingview_lifecycle_detail::quitMeetingForSleep;

// ---------------------------------------------------------------- join and open

void MeetingViewController::joinMeetingWithCameraState(int64_t camera, int64_t microphone) {
  loadViewIfNeeded();
  if (menuExtendViewController == nullptr) {
    menuExtendViewController = MenuExtendViewController::shareInstance();
    menuExtendViewController->setDelegate(this);
  }
  if (!orb::PrivacyUtil::cameraPermissionCheck()) {
    isCameraOff = true;
  } else if (camera == 0) {
    isCameraOff = true;
  } else if (camera == 1) {
    isCameraOff = false;
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!orb::PrivacyUtil::microphonePermissionCheck()) {
    menuExtendViewController->setMicrophoneSliderValueIsZero(true, 0);
    volumeValue = 0;
    detail->setIsMute(true);
  } else if (microphone == 1) {
    menuExtendViewController->setMicrophoneSliderValueIsZero(false, 128);
    volumeValue = 128;
    detail->setIsMute(false);
  } else if (microphone == 0) {
    detail->setIsMute(true);
  }
  detail->setIsQuiet(false);
}

void MeetingViewController::initMeetingViewWithType(int32_t /*type*/) {
  loadViewIfNeeded();
  meetingLog(QStringLiteral("start initMeetingViewWithType"));
  createBaseMeetingView();
  initVideoTabbar();
  startMeetingTimer();
  initVideoView();
  checkDevicePermission();
  orb::MacSystemUtil::setIsSystemAtuoSleep(false);
  isMeetingViewClosed = false;
  meetingLog(QStringLiteral("MeetingViewController init"));
}

// ---------------------------------------------------------------- the clock

void MeetingViewController::startMeetingTimer() {
  meetingTimeCount = 0;
  meetingTimeLabel->setText(QStringLiteral("00:00:00"));
  if (meetingContinueTimer && meetingContinueTimer->active()) return;
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  meetingContinueTimer = orb::MainTimer::repeating(std::chrono::milliseconds(1000), [alive, self] {
    if (!alive.expired() && self != nullptr) self->updateTime();
  });
}

void MeetingViewController::updateTime() {
  ++meetingTimeCount;
  meetingTimeLabel->setText(QString::fromStdString(orb::TimeUtil::getTimeStringWithDurationSeconds(meetingTimeCount)));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (isFullScreen && !tabbarStatusTimer) {
    std::weak_ptr<int> alive = alive_;
    QPointer<MeetingViewController> self(this);
    tabbarStatusTimer = orb::MainTimer::once(std::chrono::milliseconds(5000), [alive, self] {
      if (!alive.expired() && self != nullptr) self->hideTabBar();
    });
  }
  const bool passwordShown = meetingPasswordViewController != nullptr && meetingPasswordViewController->parentWidget();
  if (meetingTimeCount == 1 && !passwordShown && !isFullScreen && !detail->isSharing()) showSpeakerWindowAction();
  if (meetingTimeCount % 2 == 0) {
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->checkHardwareDeviceCount();
    if (detail->isSharing()) {
      const float screenWidth = static_cast<float>(mainScreenFrame().width());
      if (screenWidth != originScreenWidth) {
        originScreenWidth = screenWidth;
        const QRect screen = mainScreenFrame();
        if (meetingSharingPanel != nullptr) meetingSharingPanel->setGeometry(0, 0, screen.width(), screen.height());
        if (meetingSharingWindowController != nullptr) {
          meetingSharingWindowController->setGeometry(0, 0, screen.width(), screen.height());
        }
        if (meetingSharingViewController != nullptr) meetingSharingViewController->initVideoListTableView();
      }
    }
  }
  if (orb::OrbModel::getRegisterProtocol() == 2) {
    if (meetingTimeCount % 4 == 0) meetingModel_->getConfInfo();
    if (meetingTimeCount % 3 == 0) updateSpeakerLabelName();
    if (meetingTimeCount >= 6 && meetingTimeCount % 6 == 0) {
      const bool memberPanelShown =
          meetingMemberViewController != nullptr && meetingMemberViewController->parentWidget() != nullptr;
      if (detail->isbEnableAudience()) {
        if (detail->isAudience()) {
          meetingModel_->getOnlineMtRangeTerReq();
          meetingModel_->getMemberAudioStatus();
        } else if (bigVideoLogoNameLabel->text().isEmpty() && memberPanelShown) {
          meetingModel_->getOnlineMtRangeTerReq();
        }
      }
      if (memberPanelShown && detail->isManager()) meetingModel_->getOfflineMtRangeTerReq();
    }
  }
}

void MeetingViewController::updateSpeakerLabelName() {
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  mtc::platform::MainQueue::async([alive, self] {
    if (alive.expired() || self == nullptr) return;
    const QString name = QString::fromStdString(self->meetingModel_->getFirstMembertNameWithNotMute());
    const QString text = QStringLiteral("当前发言: %1").arg(name);
    if (self->smallVideoListViewController != nullptr) self->smallVideoListViewController->speakerLabel->setText(text);
    if (self->meetingModel_->meetingDetailData()->isSharing()) {
      if (self->meetingSharingViewController != nullptr) self->meetingSharingViewController->speakerLabel->setText(text);
    } else {
      self->speakerLabel->setText(text);
      if (self->meetingSpeakerViewController != nullptr) self->meetingSpeakerViewController->setMeetingSpeakerName(name);
    }
  });
}

// ---------------------------------------------------------------- minimise, cover, front

namespace meetingview_lifecycle_detail {

void outOfSight(MeetingViewController& view, bool gone, const char* logText) {
  view.isMeetingWindowMinimize = gone;
  if (gone) {
    view.updateSpeakerLabelName();
    return;
  }
  if (!orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = view.meetingModel()->meetingDetailData();
  const int32_t page = detail->isSpeakerViewStyle() ? view.speakerViewCurrentPage : view.galleryViewCurrentPage;
  if (!detail->isStaticPicture() && page != 0) return;
  meetingLog(QString::fromLatin1(logText));
  view.reloadRtcVideoView();
}

}  // namespace meetingview_lifecycle_detail

void MeetingViewController::meetingWindwoWillMinimize(bool minimize) {
  meetingview_lifecycle_detail::outOfSight(*this, minimize, "meetingWindwoWillMinimize [self reloadRtcVideoView]");
}

void MeetingViewController::meetingWindwoDidChangeOcclusionState(bool covered) {
  meetingview_lifecycle_detail::outOfSight(*this, covered,
                                           "meetingWindwoDidChangeOcclusionState [self reloadRtcVideoView]");
}

void MeetingViewController::makeWindowToFront() {
  if (meetingModel_->meetingDetailData()->isSharing()) {
    meetingneighbours::closeChatMessageAlertView();
    meetingneighbours::showMainWindow();
    return;
  }
  if (!isFullScreen) {
    meetingneighbours::closeChatMessageAlertView();
    meetingneighbours::showMainWindow();
  }
  if (QWidget* w = meetingWindow()) {
    w->show();
    w->raise();
    w->activateWindow();
  }
}

// ---------------------------------------------------------------- the prompt

void MeetingViewController::showEndMeetingAlertViewWithTerminateAPP(bool quit) {
  loadViewIfNeeded();
  needTerminate = quit;
  if (menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview()) {
    menuExtendViewController->closeMenuExtendView();
  }
  QWidget* prompt =
      meetingModel_->meetingDetailData()->isManager() ? managerEndMeetingAlertView : confirmEndMeetingAlertView;
  placePrompt(prompt);
  prompt->show();
  prompt->raise();
  setMeetingViewWindowIsEnable(false);
}

// ---------------------------------------------------------------- closes

void MeetingViewController::closeMeetingView() {
  loadViewIfNeeded();
  meetingLog(QStringLiteral("closeMeetingView"));
  isMeetingViewClosed = true;
  ++meetingGeneration;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // 2.-5. the watermark, the tips, the message window, a running share
  if (waterMarkViewController != nullptr && waterMarkViewController->parentWidget() != nullptr) hideWaterMarkView();
  if (microphoneHoverTipWindow != nullptr) {
    microphoneHoverTipWindow->hide();
    microphoneHoverTipWindow->deleteLater();
    microphoneHoverTipWindow = nullptr;
  }
  if (hoverButtonTipWindowController != nullptr) {
    hoverButtonTipWindowController->hide();
    hoverButtonTipWindowController->deleteLater();
    hoverButtonTipWindowController = nullptr;
  }
  if (meetingMessageViewController != nullptr) meetingMessageViewController->closeWindow();
  if (detail->isSharing() && meetingSharingViewController != nullptr) meetingSharingViewController->stopSharingAction();
  if (meetingSharingWindowController != nullptr) meetingSharingWindowController->closeWindow();
  if (meetingSharingPanel != nullptr) meetingSharingPanel->orderOut();
  // 6.-8. menus, history, panels, the waiting view, both prompts
  hideAllExtendView();
  if (!meetingHistoryView->isHidden()) meetingHistoryView->hide();
  if (isMeetingMemberViewShow) closeMeetingMemberView();
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  if (isInviteMemberViewShow) closeInviteMemberView();
  disPlaySuperLargeWaitingView(false);
  confirmEndMeetingAlertView->hide();
  managerEndMeetingAlertView->hide();
  setMeetingViewWindowIsEnable(true);
  // 9. the recording badge
  if (recStatusViewController != nullptr) {
    recStatusViewController->removeFromSuperview();
    recStatusViewController->setRecordIsWorking(false);
  }
  // 10. the window's size: out of full screen, or back to the standard size
  // at the same bottom-left corner
  QWidget* win = meetingWindow();
  if (win != nullptr) {
    if (isFullScreen) {
      win->showNormal();
    } else if (win->width() > kMeetingWindowWidth || win->height() > kMeetingWindowHeight) {
      const QRect g = win->geometry();
      win->setGeometry(g.x(), g.y() + g.height() - kMeetingWindowHeight, kMeetingWindowWidth, kMeetingWindowHeight);
    }
  }
  // 11.-12. the participants panel, the device menu, the password prompt
  if (meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview()) {
    meetingMemberViewController->removeFromSuperview();
    if (win != nullptr) win->setMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
    isMeetingMemberViewShow = false;
  }
  if (menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview()) {
    menuExtendViewController->closeMenuExtendView();
  }
  if (meetingPasswordViewController != nullptr) meetingPasswordViewController->removeFromSuperview();
  // 13. the zoom button again
  if (win != nullptr) OrbMacWindowController::setZoomButtonHidden(win, false);
  // 14. timers, pointer tracking, video views
  clearViewController();
  // 15. the speaker lines, now or after leaving full screen
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  auto resetSpeaker = [alive, self] {
    if (alive.expired() || self == nullptr) return;
    const QString empty = QStringLiteral("当前发言: ");
    if (self->smallVideoListViewController != nullptr) self->smallVideoListViewController->speakerLabel->setText(empty);
    self->speakerLabel->setText(empty);
    if (self->meetingSharingViewController != nullptr) self->meetingSharingViewController->speakerLabel->setText(empty);
    if (self->meetingSpeakerViewController != nullptr) self->meetingSpeakerViewController->setMeetingSpeakerName(QString());
    MeetingSpeakerWindowController::shareInstance()->closeWindow();
  };
  if (isFullScreen) {
    afterDelay(500, resetSpeaker);
  } else {
    mtc::platform::MainQueue::async(resetSpeaker);
  }
  // 16. the window closes
  isFullScreen = false;
  if (auto* meetingWin = qobject_cast<MeetingWindowController*>(win)) {
    meetingWin->closeWindow();
  } else if (win != nullptr) {
    win->hide();
  }
  // 17. the main window offers no way back to a meeting
  meetingneighbours::hideHomeMeetingView();
  meetingneighbours::updateBackToMeetingButton();
  // 18. the application's quit asked for
  if (needTerminate) afterDelay(500, [] { meetingneighbours::terminateApplication(); });
  // 19. the gallery
  if (galleryStyleViewController != nullptr && galleryStyleViewController->isViewInSuperview()) {
    setPageLeftViewShow(false, false);
    galleryStyleViewController->removeFromSuperview();
  }
}

void MeetingViewController::closeMeetingAndShowIdleView() {
  loadViewIfNeeded();
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isDataMeetingJoined()) DataMeeingWindowController::shareInstance()->orderBack();
  closeMeetingView();
  meetingneighbours::showMainWindow();
  if (meetingneighbours::isWillSleep()) {
    if (orb::OrbModel::getLoginPlatformApiSuccess() || orb::OrbModel::getRegisterMeetingServerSuccess()) {
      meetingneighbours::logout();
    }
  } else {
    afterDelay(500, [] {
      meetingneighbours::queryMeetingList();
      meetingneighbours::queryMeetingAgendaList();
    });
  }
  if (DataMeetingViewController::shareInstance()->boardsCount() > 0) {
    afterDelay(300, [this] {
      // The data conference's page is cleared once its boards are recorded.
      QPointer<MeetingViewController> self(this);
      saveWhiteBoardImageByCloseMeeting([self] {
        if (self != nullptr) self->deallocDataMeetingView();
      });
    });
  }
  if (detail->isSharing()) {
    if (meetingSharingViewController != nullptr) meetingSharingViewController->showVideoMeetingTabBarWithIsInDataMeeting(false);
  } else if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoMeetingTabBarWithIsInDataMeeting(false);
  }
}

void MeetingViewController::forceQuitMeetingView() {
  if (closeMeetingTimer) return;
  meetingLog(QStringLiteral("forceQuitMeetingView"));
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  closeMeetingTimer = orb::MainTimer::once(std::chrono::milliseconds(10000), [alive, self] {
    if (!alive.expired() && self != nullptr) self->closeMeetingAndShowIdleView();
  });
}

void MeetingViewController::quitMeetingForTermination() {
  if (isMeetingViewClosed) return;
  meetingLog(QStringLiteral("quitMeetingForTermination"));
  needTerminate = false;
  if (meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr) {
    meetingSharingViewController->stopSharingAction();
  }
  meetingModel_->quitDataMeetingWithQuitConf(true);
  meetingModel_->quitMeeting();
  closeMeetingView();
}

void MeetingViewController::receiveSleepNote() {
  meetingLog(QStringLiteral("receiveSleepNote"));
  quitMeetingForSleep(*this, meetingWindow());
}

void MeetingViewController::receiveScreensSleepNote() {
  meetingLog(QStringLiteral("receiveScreensSleepNote"));
  quitMeetingForSleep(*this, meetingWindow());
}

// ---------------------------------------------------------------- talk-while-held window

void MeetingViewController::createTemporaryMicrophoneView() {
  temporaryMicrophoneViewController = TemporaryMicrophoneViewController::shareInstance();
  if (temporaryMicrophoneWindow != nullptr) return;
  temporaryMicrophoneWindow = new TemporaryMicrophoneWindow();
  connect(this, &QObject::destroyed, temporaryMicrophoneWindow.data(), &QObject::deleteLater);
  temporaryMicrophoneWindow->setContentView(temporaryMicrophoneViewController);
}

void MeetingViewController::setTemporaryMicrophoneWindowFrame() {
  if (temporaryMicrophoneWindow == nullptr) return;
  const QRect screen = mainScreenFrame();
  float x = 0;
  float y = 0;
  QWidget* win = meetingWindow();
  const QRect frame = win != nullptr ? win->geometry() : QRect();
  if (meetingModel_->meetingDetailData()->isSharing()) {
    x = (static_cast<float>(screen.width()) - 100.0f) / 2.0f;
    // 100 above the screen's bottom edge.
    y = static_cast<float>(screen.height()) - 100.0f - 100.0f;
  } else {
    // 100 above the window's bottom edge, centred.
    y = static_cast<float>(frame.y() + frame.height()) - 100.0f - 100.0f;
    x = static_cast<float>(frame.x()) + (static_cast<float>(frame.width()) - 100.0f) / 2.0f;
    if (!isFullScreen && meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview()) {
      x = static_cast<float>(frame.x()) + (static_cast<float>(frame.width()) - 300.0f - 100.0f) / 2.0f;
    }
  }
  temporaryMicrophoneWindow->setGeometry(static_cast<int>(x), static_cast<int>(y), 100, 100);
}

bool MeetingViewController::isCanShowTemporaryMicrophoneWindow() const {
  if (meetingTabbarViewController == nullptr) return !isApplyingSpeaker;
  QWidget* applyView = meetingTabbarViewController->applySpeakerButtonView;
  if (applyView == nullptr || applyView->isHidden()) return true;
  QAbstractButton* applyButton = meetingTabbarViewController->applySpeakerButton;
  if (applyButton != nullptr && applyButton->isEnabled()) return false;
  return !isApplyingSpeaker;
}

}  // namespace orbui
