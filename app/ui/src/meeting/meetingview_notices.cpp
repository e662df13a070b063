// In-meeting notices and alerts: the floating notice and its placement, the
// message panel, the microphone state of the video area, the unified-control
// notice, the watermark, the loading indicator, the small-video button, the
// audience role, this terminal's content sending as the conference reports
// it, and the data conference's results.
#include <algorithm>

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingneighbours.h"
#include "meeting/meetingmessageviewcontroller.h"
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
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingview_notices_local {

// The main screen's frame, as the meeting window sees it (its test frame
// when it has one).
QRect noticesMainScreen(QWidget* meetingWindow) {
  if (auto* window = qobject_cast<MeetingWindowController*>(meetingWindow)) return window->mainScreenFrame();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

// Brings the window to the front as the key window.
void noticesBringToFront(QWidget* window) {
  if (window == nullptr) return;
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace meetingview_notices_local

using meetingview_notices_local::noticesBringToFront;
using meetingview_notices_local::noticesMainScreen;

// ---- the floating notice

void MeetingViewController::showAlertView(const QString& text) {
  meetingLog(QStringLiteral("showAlertView alertString = %1").arg(text));
  // A notice of a minimised window is dropped, not kept for later.
  if (isMeetingWindowMinimize) return;
  if (showMessageWindowController == nullptr) {
    showMessageWindowController = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  }
  NDShowMessageWindowController* notice = showMessageWindowController;
  notice->showMessageWithString(text);
  // The notice keeps its size; only its place follows the rules.
  const QSize size = notice->size();
  const QPoint place = alertViewOrigin(text, size);
  notice->setGeometry(QRect(place, size));
}

QPoint MeetingViewController::alertViewOrigin(const QString& text, const QSize& notice) const {
  const int w = notice.width();
  const int h = notice.height();
  if (meetingModel_->meetingDetailData()->isSharing()) {
    // Centred on the main screen (its origin not added).
    const QRect s = noticesMainScreen(meetingWindow());
    return QPoint(static_cast<int>((s.width() - w) * 0.5), static_cast<int>((s.height() - h) * 0.5));
  }
  QWidget* win = meetingWindow();
  const QRect m = win != nullptr ? win->geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
  const int x = m.x() + static_cast<int>((m.width() - w) * 0.5);
  const int centreY = m.y() + static_cast<int>((m.height() - h) * 0.5);
  // Above the window's vertical centre (y grows downwards here): the join
  // and leave notices 400 in full screen and 250 in a window, others 30.
  const bool joinOrLeave = text.contains(QStringLiteral("加入会议")) || text.contains(QStringLiteral("退出会议"));
  const int above = joinOrLeave ? (isFullScreen ? 400 : 250) : 30;
  return QPoint(x, centreY - above);
}

void MeetingViewController::showMeetingMessageString(const QString& text) {
  MeetingMessageViewController::shareInstance()->initMessageViewIsDelayMeeting(false, text);
}

// ---- the microphone state of the video area

void MeetingViewController::reloadMeetingMemberState(bool isLocal) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isSpeakerViewStyle()) {
    meetingLog(QStringLiteral("reloadMeetingMemberState 画廊模式"));
    if (galleryStyleViewController != nullptr) galleryStyleViewController->reloadGalleryViewMicrophoneState();
    return;
  }
  // The big video's stream and whether it is this terminal's.
  orb::RtcStreamDataPtr stream;
  bool local = false;
  if (detail->isForceBroadcast()) {
    stream = detail->isAudience() ? meetingModel_->selectPlayedRtcStreamData(0)
                                  : meetingModel_->selectForceBroadCastStreamData(0);
    if (stream == nullptr || meetingModel_->isLocalTerMinalByMcuId(stream->mcuId(), stream->terminalId())) {
      stream = meetingModel_->localRtcStreamData();
      local = true;
    }
  } else if (!meetingModel_->playedRtcStreamsArray().empty() && !isChangeLocalStreamToLeftBigVideo) {
    stream = meetingModel_->selectPlayedRtcStreamData(0);
  } else {
    stream = meetingModel_->localRtcStreamData();
    local = true;
  }
  if (local && !isExistMicrophoneDevice) {
    setBigVideoViewIsMute(true);
  } else {
    const bool mute = local ? detail->isMute()
                            : (stream != nullptr && meetingModel_->getMemberIsMuteByMcuId(stream->mcuId(), stream->terminalId()));
    setBigVideoViewIsMute(mute);
    if (!mute) {
      const orb::RtcStreamAudioDataPtr audio = stream != nullptr ? stream->audioData() : nullptr;
      setBigVideoViewCanBeHeared(audio != nullptr && audio->canBeHeard());
    }
  }
  if (!detail->isSharing()) {
    meetingLog(QStringLiteral("reloadMeetingMemberState aaa setRtcBigEaglVideoViewByStreamData"));
    setRtcBigEaglVideoViewByStreamData(stream, local);
  }
  if (smallVideoListViewController == nullptr) return;
  smallVideoListViewController->changeTableViewHeight();
  if (meetingTimeCount > 9 && isLocal) {
    meetingLog(QStringLiteral("reloadMeetingMemberState IsLocal"));
    smallVideoListViewController->reloadLocalCellState();
  } else {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

void MeetingViewController::meetingMemberStateChange() {
  showTabbarMeetingMemberViewState();
  if (meetingMemberViewController == nullptr || !meetingMemberViewController->isViewInSuperview()) return;
  if (!meetingModel_->meetingDetailData()->isForceBroadcast()) meetingModel_->sortMeetingMemberArrayByRtcStreamsArray();
  refreshMemberPanelList();
}

// ---- unified control

void MeetingViewController::showVmpModeChangeMessage() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isVmpPublish()) return;
  if (detail->isVmpModeNone()) {
    viewStyleChangeButton->setEnabled(true);
    return;
  }
  showAlertView(QStringLiteral("正在接受统一会控，您将无法选看画面"));
  viewStyleChangeButton->setEnabled(false);
  selectViewStyleView->hide();
  if (!detail->isSpeakerViewStyle()) changeSpeakerStyleButtonClicked();
}

// ---- the watermark

void MeetingViewController::displayWaterMarkState() {
  if (meetingModel_->meetingDetailData()->isWaterMarkOn()) {
    showWaterMarkViewWithName(true);
  } else {
    hideWaterMarkView();
    if (meetingModel_->isRtcPlayAssistantStream()) showWaterMarkViewWithName(false);
  }
  if (meetingMemberViewController != nullptr) meetingMemberViewController->isShowingWaterMark();
}

void MeetingViewController::showWaterMarkViewWithName(bool withName) {
  displayWaterMarkBackgroundView->show();
  displayWaterMarkBackgroundView->raise();
  if (waterMarkViewController == nullptr) waterMarkViewController = NDWaterMarkViewController::shareInstance();
  QString name;
  if (withName) {
    if (const std::shared_ptr<const orb::ContactData> user = orb::OrbModel::getLoginUserContactData()) {
      name = QString::fromStdString(user->name.value_or(std::string()));
    }
  }
  waterMarkViewController->createWaterMarkView(name);
  waterMarkViewController->addToView(displayWaterMarkBackgroundView);
  // Four screens wide and six (less 100) high, from one screen left and
  // three below the backdrop's origin: the tiles cover the view however the
  // window is moved or sized (the frame flipped to y downwards).
  const QRect s = noticesMainScreen(meetingWindow());
  const int layerHeight = 6 * s.height() - 100;
  const int bottomUp = -3 * s.height();
  const int top = displayWaterMarkBackgroundView->height() - (bottomUp + layerHeight);
  waterMarkViewController->setGeometry(-s.width(), top, 4 * s.width(), layerHeight);
}

void MeetingViewController::hideWaterMarkView() {
  displayWaterMarkBackgroundView->hide();
  if (waterMarkViewController != nullptr) waterMarkViewController->removeFromSuperview();
}

// ---- the loading indicator, the small-video button

void MeetingViewController::showBigVideoLoadingView(bool show) {
  videoLoadingView->setVisible(show);
  videoLoadingIndicator->setVisible(show);
  // A busy bar animates while it is shown (range 0..0).
  videoLoadingIndicator->setRange(0, show ? 0 : 1);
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
  const bool listHidden = smallVideoListViewController == nullptr || smallVideoListViewController->isHidden();
  if (listHidden && !isMoveInVideoListView) {
    showVideoViewButton->hide();
    showVideoListHeightConstraint.constant = 32;
  }
}

// ---- the audience role

void MeetingViewController::isJoinMeetingByAudience(bool isAudience) {
  isApplyingSpeaker = false;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (isAudience) {
    detail->setIsMute(true);
    meetingModel_->changeLocalMute(detail->isMute());
    if (detail->isSharing()) {
      if (meetingSharingPanel != nullptr) meetingSharingPanel->orderOut();
      if (meetingSharingViewController != nullptr) meetingSharingViewController->stopSharingAction();
      noticesBringToFront(meetingWindow());
    }
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showApplyButtonStateIsNormal(true);
    return;
  }
  if (applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
  disPlaySuperLargeWaitingView(false);
}

// ---- this terminal's content sending, as the conference reports it

void MeetingViewController::sendingAssistantStreamChanged(bool isSending) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (isSending) {
    // A yes to a request given up as unanswered starts nothing.
    if (!shareRequestAnswered(true)) return;
    int64_t delay = 0;
    const bool playingContent = meetingModel_->isRtcPlayAssistantStream();
    if (detail->isSpeakerViewStyle()) {
      if (playingContent && speakerViewCurrentPage != 0) {
        speakerViewCurrentPage = 1;
        topPageUpButtonClickAction();
        delay = 300;
      }
    } else if (playingContent) {
      changeSpeakerStyleButtonClicked();
      delay = 300;
    }
    if (delay > 0) {
      afterDelayInMeeting(delay, [this] { startSharingAction(); });
      return;
    }
    // At the main queue's next turn, while this meeting is still open.
    std::weak_ptr<int> alive = alive_;
    QPointer<MeetingViewController> self(this);
    const uint64_t generation = meetingGeneration;
    mtc::platform::MainQueue::async([alive, self, generation] {
      if (alive.expired() || self == nullptr) return;
      if (generation != self->meetingGeneration || self->isMeetingViewClosed) return;
      self->startSharingAction();
    });
    return;
  }
  // A refusal of a share that had not started is taken back and told.
  if (!shareRequestAnswered(false)) return;
  // The notice is chosen from the state the report found, and shown once
  // the share has stopped: the stop closes the transient notice (and marks
  // the stop as the user's), which would take this one away unseen.
  QString notice;
  if (detail->isReceivingAssistantStream()) {
    notice = QStringLiteral("发送共享失败");
  } else if (!isActiveStopSharing) {
    notice = QStringLiteral("共享发送已停止");
  }
  if (meetingSharingWindowController != nullptr) meetingSharingWindowController->closeWindow();
  if (detail->isSharing()) {
    if (meetingSharingPanel != nullptr) meetingSharingPanel->orderOut();
    if (meetingSharingViewController != nullptr) meetingSharingViewController->stopSharingAction();
  }
  if (!notice.isEmpty()) showAlertView(notice);
}

// ---- the data conference's results

void MeetingViewController::dataMeetingShowMessageWithState(int32_t state, bool success, int64_t errorId) {
  meetingLog(QStringLiteral("dataMeetingShowMessageWithState state = %1 success = %2 errorId = %3")
                 .arg(QString::number(state), QString::number(success ? 1 : 0), QString::number(errorId)));
  switch (state) {
    case 0:
      if (success) {
        DataMeeingWindowController* window = DataMeeingWindowController::shareInstance();
        const QRect s = noticesMainScreen(meetingWindow());
        // Centred on the main screen, 120 above its middle, clear of the
        // speaker window (shown, or where it shows once the board covers
        // the meeting window). The frame is placed: its title bar too.
        QRect speaker = MeetingSpeakerWindowController::frameOnScreen(s);
        auto* shown = OrbMacWindowController::registeredInstance<MeetingSpeakerWindowController>();
        if (shown != nullptr && shown->isVisible()) speaker = shown->frameGeometry();
        // Above the meeting's tool bar, which stays in sight and within
        // reach (before the board's first showing its frame is counted
        // without the title bar the desktop adds: the meeting window's).
        QWidget* meeting = meetingWindow();
        QRect toolbar;
        if (meetingTabbarViewController != nullptr && meetingTabbarViewController->isVisible()) {
          toolbar = QRect(meetingTabbarViewController->mapToGlobal(QPoint(0, 0)), meetingTabbarViewController->size());
        }
        const QSize frame = window->frameGeometry().size();
        if (meeting != nullptr && !toolbar.isEmpty() && frame == window->size()) {
          toolbar.setTop(toolbar.top() - (meeting->frameGeometry().height() - meeting->height()));
        }
        const QPoint origin = DataMeeingWindowController::openingOrigin(s, frame, speaker, toolbar);
        window->move(origin);
        const QRect board(origin, frame);
        QScreen* on = meeting != nullptr && meeting->screen() != nullptr ? meeting->screen() : QGuiApplication::primaryScreen();
        const QRect available = on != nullptr ? on->availableGeometry() : s;
        QRect meetingFrame = meeting != nullptr ? meeting->frameGeometry() : QRect();
        if (meeting != nullptr && board.intersects(toolbar)) {
          // No room above it: the meeting window goes down until its tool
          // bar lies below the board, as far as the screen allows.
          const int down = std::min(board.bottom() + 9 - toolbar.top(), available.bottom() - meetingFrame.bottom());
          if (down > 0) {
            meetingFrame.translate(0, down);
            meeting->move(meetingFrame.topLeft());
          }
        }
        // The speaker window then steps clear of the board (and of the
        // meeting window where it can).
        if (shown != nullptr && shown->isVisible() && board.intersects(speaker)) {
          QRect clear = MeetingSpeakerWindowController::frameClearOf(speaker, board.united(meetingFrame), available);
          if (clear == speaker) clear = MeetingSpeakerWindowController::frameClearOf(speaker, board, available);
          shown->move(clear.topLeft());
        }
        window->orderFront();
        DataMeetingViewController::shareInstance()->initDataMeetingView();
      } else {
        if (errorId == 25603) {
          meetingneighbours::showMainWindowMessage(QStringLiteral("当前数据协作资源已达到上限，无法进行数据协作"));
        } else if (orb::OrbModel::getIsInMeeting()) {
          meetingneighbours::showMainWindowMessage(QStringLiteral("数据协作暂不可用"));
        }
        deallocDataMeetingView();
      }
      break;
    case 1:
      if (success) {
        saveWhiteBoardImageWhenQuitDataMeeting();
        orb::OrbModel::setLocalCrteateDataMeeting(false);
      } else {
        meetingneighbours::showMainWindowMessage(QStringLiteral("退出数据协作失败,请稍后再试"));
      }
      break;
    case 2:
      if (!success) saveWhiteBoardImageWhenQuitDataMeeting();
      break;
    case 3:
      if (success) saveWhiteBoardImageWhenQuitDataMeeting();
      break;
    default:
      break;
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSharing()) {
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
    }
  } else if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoMeetingTabBarWithIsInDataMeeting(detail->isDataMeetingJoined());
  }
}

// ---- the area's views and state

void MeetingViewController::loadNoticesViews() {
  // The title: the system font of size 12, as it is measured.
  QFont titleFont = meetingTitleLabel->font();
  titleFont.setPixelSize(12);
  meetingTitleLabel->setFont(titleFont);
  // The ticker's text: the system font of size 14.
  QFont tickerFont = systemMessageLabel->font();
  tickerFont.setPixelSize(14);
  systemMessageLabel->setFont(tickerFont);
  superLargeStaticLabel->setAlignment(Qt::AlignCenter);
  superLargeStaticLabel->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
  superLargeStaticLabel->setText(QStringLiteral("等待互动方入会"));
  superLargeStaticImageView->setAlignment(Qt::AlignCenter);
  // The ticker's strip lets the pointer through to the video under it (its
  // moving label is clipped to it).
  systemMessageView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MeetingViewController::resetNoticesState() {
  clearSystemMessages();
  superLargeStaticViewTrailingConstraint.constant = 0;
}

void MeetingViewController::layoutNoticesViews() {
  const int w = width();
  const int videoHeight = videoView->height();
  // The title as wide as its text, within the bar's left half.
  const int titleRoom = qMax(0, w / 2 - 12);
  meetingTitleLabel->setGeometry(12, 3, qMin(titleRoom, static_cast<int>(meetingTitleLabelWidthConstraint.constant) + 4),
                                 20);
  // The waiting view: its trailing edge moves in by the participants
  // column while that is open in a window.
  const int trailing = static_cast<int>(superLargeStaticViewTrailingConstraint.constant);
  superLargeStaticView->setGeometry(0, 0, qMax(0, w + trailing), videoHeight);
  const int waitingWidth = superLargeStaticView->width();
  superLargeStaticImageView->setGeometry(0, qMax(0, videoHeight / 2 - 80), waitingWidth, 120);
  superLargeStaticLabel->setGeometry(0, qMax(0, videoHeight / 2 + 48), waitingWidth, 24);
  // The ticker's strip: 794 wide, centred over the video area (moved left
  // by 150 with the participants column open).
  const int stripWidth = 794;
  const int centreShift = static_cast<int>(systemMessageCenterXConstraint.constant);
  systemMessageView->setGeometry((w - stripWidth) / 2 + centreShift, kMeetingTitleBarHeight + 4, stripWidth, 42);
  layoutSystemMessageLabel();
}

void MeetingViewController::clearNoticesState() {
  clearSystemMessages();
  systemMessageView->hide();
}

}  // namespace orbui
