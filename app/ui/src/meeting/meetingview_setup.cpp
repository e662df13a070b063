// The set-up of a meeting's toolbar and video area, the lock of the window's
// title-bar buttons, the speaker window, the history panel, the sharing
// bubble and the two pinning helpers.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWheelEvent>

#include "base/keyboardaccess.h"
#include "base/orbmacwindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "settings/videosettingviewcontroller.h"

namespace orbui {

// ---------------------------------------------------------------- 1. the toolbar

void MeetingViewController::initVideoTabbar() {
  if (meetingTabbarViewController == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  MeetingTabbarViewController* bar = meetingTabbarViewController;
  bar->initMeetingTabBarWithDelegate(this);
  if (bar->parentWidget() != this) bar->setParent(this);
  orderTheKeyboardsWay();
  bar->setGeometry(0, height() - kMeetingToolbarHeight, width(), kMeetingToolbarHeight);
  bar->show();
  bar->raise();
  bar->changeTabbarStateWithMicrophoneState(detail->isMute() ? 1 : 0, 0, isCameraOff ? 1 : 0);
  bar->setEndButtonLabelByIsManager(detail->isManager());
  bar->showVideoMeetingTabBarWithManager(detail->isManager(), detail->totalMemberNum());
  // Every delayed step of the set-up belongs to its meeting: a meeting
  // closed before it (or a later one) is left alone.
  afterDelayInMeeting(300, [this] {
    if (meetingTabbarViewController != nullptr)
      meetingTabbarViewController->showVideoTabbarByRecordAndDataMeetingRight();
    displayApplySpeakerViewState();
  });
}

// ---------------------------------------------------------------- 2. the video area

void MeetingViewController::initVideoView() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  is64BitRateMeeting = detail->calledRate() == 64 || detail->meetingBitRate() == 64;
  if (is64BitRateMeeting) {
    viewStyleChangeButton->hide();
    detail->setIsSpeakerViewStyle(false);
    galleryVideoView->show();
    galleryBackgroundView->show();
  } else {
    viewStyleChangeButton->show();
    detail->setIsSpeakerViewStyle(true);
    galleryVideoView->hide();
    galleryBackgroundView->hide();
  }
  viewStyleChangeButton->setEnabled(true);
  bigVideoView->show();
  bigVideoLogoView->show();
  if (smallVideoListViewController != nullptr)
    smallVideoListViewController->getCurrentMeetingIs64BitRate(is64BitRateMeeting);
  if (galleryStyleViewController != nullptr)
    galleryStyleViewController->getCurrentMeetingIs64BitRate(is64BitRateMeeting);
  if (meetingTabbarViewController != nullptr)
    meetingTabbarViewController->setCurrentMeetingIs64BitRateMeeting(is64BitRateMeeting);
  displayMeetingName();
  createTemporaryMicrophoneView();
  displayWaterMarkState();

  // The media starts half a second later; the first layout half a second
  // after that.
  afterDelayInMeeting(500, [this] {
    const std::shared_ptr<orb::MeetingDetailData> d = meetingModel_->meetingDetailData();
    meetingModel_->changeLocalMute(d->isMute());
    const std::optional<orb::PlistValue> mirrored =
        orb::ConfigFileController::getSystemSettingPathValueWithKey("videoIsMirrored");
    if (!(mirrored && mirrored->boolValue()) && !isLocalPreviewFlipped) isLocalPreviewFlipped = true;
    // The local camera's preview: mirrored exactly while "videoIsMirrored" is YES.
    VideoSettingViewController::applyStoredMirrorToMeetingPreview();
    // The conference answers these only while its call is up: a meeting
    // that ended within the half second (or a view opened without one) asks
    // nothing.
    if (!isMeetingViewClosed && orb::OrbModel::getIsInMeeting()) {
      meetingModel_->getOnlineMtRangeTerReq();
      meetingModel_->getConfInfo();
    } else {
      meetingLog(QStringLiteral("initVideoView no meeting: members and information not asked"));
    }
    afterDelayInMeeting(500, [this] {
      // The first layout plays the page's streams: not after the meeting.
      if (isMeetingViewClosed || !orb::OrbModel::getIsInMeeting()) return;
      meetingLog(QStringLiteral("initVideoView [self reloadRtcVideoView]"));
      reloadRtcVideoView();
    });
  });

  meetingModel_->setSubMtList(true);
  if (is64BitRateMeeting) {
    bigVideoView->hide();
    if (smallVideoListViewController != nullptr) smallVideoListViewController->hide();
    focusView->hide();
    if (recStatusViewController != nullptr && recStatusViewController->isViewInSuperview()) {
      recStatusViewController->move(0, recStatusViewController->y());
    }
    bigVideoLogoView->hide();
    if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->addToView(videoView);
      galleryStyleViewController->setGeometry(videoView->rect());
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
      galleryStyleViewController->reloadGalleryViewMicrophoneState();
    }
  }
  if (meetingTabbarViewController != nullptr && !meetingTabbarViewController->checkIsExistCamera()) {
    cameraDeviceCountChange(false);
  }
  if (detail->isManager()) meetingModel_->getRecordList();
  // The big video's scroll position: the content view reports its moves.
  meetingModel_->getMemberAudioStatus();
}

// ---------------------------------------------------------------- 3., 4.

void MeetingViewController::checkDevicePermission() {
  afterDelayInMeeting(2000, [this] {
    if (!orb::PrivacyUtil::microphonePermissionCheck()) showMicrophoneAuthorityAlert();
    if (!orb::PrivacyUtil::cameraPermissionCheck()) showCameraAuthorityAlert();
  });
}

void MeetingViewController::boundsDidChangeNotification(int x, int y) { contentChangedPoint = QPointF(x, y); }

// ---------------------------------------------------------------- 5. the title-bar buttons

void MeetingViewController::setMeetingViewWindowIsEnable(bool enable) {
  QWidget* win = meetingWindow();
  if (win == nullptr) return;
  OrbMacWindowController::setStandardButtonsEnabled(win, enable, enable, enable);
}

// ---------------------------------------------------------------- 6. the speaker window

void MeetingViewController::showSpeakerWindowAction() {
  if (meetingSpeakerViewController == nullptr) return;
  MeetingSpeakerWindowController* speakerWindow = MeetingSpeakerWindowController::shareInstance();
  meetingSpeakerViewController->show();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect s = screen != nullptr ? screen->geometry() : QRect();
  // At its place at the screen's top right, unless the meeting window
  // stands there (a small screen): then beside it, off its title bar, its
  // menus and the statistics over it.
  QRect frame = MeetingSpeakerWindowController::frameOnScreen(s);
  if (QWidget* win = meetingWindow(); win != nullptr && win->isVisible() && screen != nullptr) {
    frame = MeetingSpeakerWindowController::frameClearOf(frame, win->frameGeometry(), screen->availableGeometry());
  }
  // Placed before it shows: shown first, the window manager puts it by its
  // own rule (over the tool bar, under the pointer), and moved while it is
  // being mapped it may stay there.
  speakerWindow->setGeometry(frame);
  speakerWindow->orderFront();
  meetingSpeakerViewController->setMaxButtonisDisplay(false);
  updateSpeakerLabelName();
  meetingSpeakerViewController->setSpeakerMicrophoneStateWithIsMute(meetingModel_->meetingDetailData()->isMute());
}

// ---------------------------------------------------------------- 7. history and member buttons

void MeetingViewController::historyButtonClicked() {
  if (!needExecuteButtonAction()) return;
  meetingHistoryView->show();
  meetingHistoryView->raise();
  reloadTableView(meetingHistoryTableView);
  if (meetingHistoryTableView->count() > 0) meetingHistoryTableView->scrollToItem(meetingHistoryTableView->item(0));
}

void MeetingViewController::meetingHistoryViewUpdate() {
  if (meetingHistoryView->isHidden()) return;
  reloadTableView(meetingHistoryTableView);
  if (meetingHistoryTableView->count() > 0) meetingHistoryTableView->scrollToItem(meetingHistoryTableView->item(0));
}

void MeetingViewController::topMeetingMemberButtonClicked() {
  if (!needExecuteButtonAction()) return;
  meetingMemberButtonClicked();
}

// ---------------------------------------------------------------- 8. the sharing bubble

void MeetingViewController::showSharingBubbleView() {
  sharingBubbleView->show();
  // The hide belongs to this meeting: a bubble of the next one keeps its 5 s.
  afterDelayInMeeting(5000, [this] { sharingBubbleView->hide(); });
}

// ---------------------------------------------------------------- 9. pinning

namespace meetingview_setup_detail {

// Keeps one child as large as its parent (the four edges pinned).
class PinToSuperItem : public QObject {
 public:
  PinToSuperItem(QWidget* item, QWidget* superItem) : QObject(item), item_(item) {
    superItem->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && item_ != nullptr && item_->parentWidget() == watched) {
      item_->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    return false;
  }

 private:
  QPointer<QWidget> item_;
};

// The big video's scroll view (a zoomed share) does not scroll by wheel:
// its wheel events are the meeting view's (the zoom, the paging).
class WheelToMeetingView : public QObject {
 public:
  WheelToMeetingView(QWidget* source, MeetingViewController* view) : QObject(source), source_(source), view_(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel || watched != source_ || view_ == nullptr) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    const double deltaY = angle.y() != 0 ? angle.y() : wheel->pixelDelta().y();
    const QPointF point = view_->mapFromGlobal(source_->mapToGlobal(wheel->position()));
    view_->scrollWheelActionWithPoint(point, deltaY);
    return true;
  }

 private:
  QPointer<QWidget> source_;
  QPointer<MeetingViewController> view_;
};

// Up and Down on the scale list pick the row above or below, as a click
// on it does.
class ScaleListKeys : public QObject {
 public:
  ScaleListKeys(QListWidget* list, MeetingViewController* view) : QObject(list), list_(list), view_(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || watched != list_ || view_ == nullptr) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    const int64_t row = view_->selectedItemIndex + (key == Qt::Key_Down ? 1 : -1);
    if (row >= 0 && row < view_->numberOfRowsInTableView(list_)) view_->tableViewShouldSelectRow(list_, row);
    return true;
  }

 private:
  QPointer<QListWidget> list_;
  QPointer<MeetingViewController> view_;
};

}  // namespace meetingview_setup_detail

void MeetingViewController::addConstraintWithItem(QWidget* item, QWidget* superItem) {
  if (item == nullptr || superItem == nullptr) return;
  if (item->parentWidget() != superItem) item->setParent(superItem);
  item->setGeometry(superItem->rect());
  new meetingview_setup_detail::PinToSuperItem(item, superItem);
}

void MeetingViewController::addConstraintToMeetingMemberView() {
  if (meetingMemberViewController == nullptr) return;
  const int top = isFullScreen ? 0 : 24;
  // The column is always its own width (the window grew by it), whatever
  // size the panel had in another holder.
  const int w = kParticipantsColumnWidth;
  meetingMemberViewController->setGeometry(width() - w, top, w, qMax(0, height() - top));
}

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadSetupViews() {
  // The lock button toggles its state (0 locked, 1 unlocked) before its
  // action runs.
  connect(focusButton, &QPushButton::clicked, this, [this] {
    const QVariant state = focusButton->property("state");
    const int now = state.isValid() ? state.toInt() : 1;
    focusButton->setProperty("state", now == 0 ? 1 : 0);
    focusButtonClicked();
  });
  connect(showVideoViewButton, &QPushButton::clicked, this, [this] { showVideoListButtonClicked(); });
  connect(galleryLeftPageControlButton, &QPushButton::clicked, this, [this] { galleryLeftButtonClicked(); });
  connect(galleryRightPageControlButton, &QPushButton::clicked, this, [this] { galleryRightButtonClicked(); });
  connect(showAssitantScaleButton, &QPushButton::clicked, this, [this] { showAssitantCaleViewButtonClicked(); });
  connect(closeHistoryViewButton, &QPushButton::clicked, this, [this] { closeMeetingHistoryViewButtonClicked(); });
  // The two tables draw no selection: a click on a scale row picks it, a
  // history row cannot be picked.
  for (QListWidget* table : {assistantScaleTableView, meetingHistoryTableView}) {
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setFrameShape(QFrame::NoFrame);
  }
  assistantScaleTableView->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  // The keyboard: the scale list has the focus while it shows, Up and Down
  // pick a row, Escape closes it (the meeting window's keys). The history
  // has nothing to pick: the focus passes it by.
  assistantScaleTableView->setFocusPolicy(Qt::TabFocus);
  assistantScaleTableView->installEventFilter(
      new meetingview_setup_detail::ScaleListKeys(assistantScaleTableView, this));
  keyboardaccess::focusWhileShown(assistantScaleView, assistantScaleTableView);
  connect(assistantScaleTableView, &QListWidget::clicked, this,
          [this](const QModelIndex& index) { tableViewShouldSelectRow(assistantScaleTableView, index.row()); });
  connect(meetingHistoryTableView, &QListWidget::clicked, this,
          [this](const QModelIndex& index) { tableViewShouldSelectRow(meetingHistoryTableView, index.row()); });
  meetingHistoryTitleView->setProperty("title", QStringLiteral("会议记录"));
  QWidget* scrollViewport = bigVideoScrollView->viewport();
  scrollViewport->installEventFilter(new meetingview_setup_detail::WheelToMeetingView(scrollViewport, this));
}

void MeetingViewController::resetSetupState() {
  // A wheel lock of the last meeting goes; its pending release with it.
  ++wheelLockTakes_;
  setIsScrollWheel(false);
  sharingBubbleView->hide();
  assistantScaleView->hide();
  reloadTableView(assistantScaleTableView);
}

void MeetingViewController::layoutSetupViews() {
  if (meetingHistoryView == nullptr) return;
  const int w = meetingHistoryView->width();
  const int h = meetingHistoryView->height();
  meetingHistoryTitleView->setGeometry(0, 0, w, 40);
  closeHistoryViewButton->setGeometry(qMax(0, w - 56), 8, 48, 24);
  closeHistoryViewButton->raise();
  meetingHistoryScrollView->setGeometry(0, 40, w, qMax(0, h - 40));
  meetingHistoryTableView->setGeometry(0, 40, w, qMax(0, h - 40));
  meetingHistoryTableView->raise();
}

void MeetingViewController::clearSetupState() {
  ++wheelLockTakes_;
  setIsScrollWheel(false);
  sharingBubbleView->hide();
}

}  // namespace orbui
