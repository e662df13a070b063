// The window frame, full screen and toolbar hiding.
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/textlabel.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/framepresenter.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modelqueue.h"
#include "video/videotile.h"

namespace orbui {

namespace meetingview_fullscreen_local {

namespace fp = meetingpresenters;

// One grey for red, green and blue alike, so both bars keep the same shade and differ from window
// to full screen only in alpha.
constexpr int kBarGrey = 28;
constexpr double kFullScreenBarAlpha = 0.9;

// The presenters work on plain structs instead of Qt types. A default QSize is -1 by -1, so a
// caller that has no window passes {-1, -1} on, not zeros.
fp::FrameSize frameSizeOf(const QSize& size) { return {size.width(), size.height()}; }
QRect rectOf(const fp::FrameRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The bars' backgrounds: opaque in a window, 0.9 in full screen. The
// toolbar paints its palette's window colour; the title bar its style rule.
void setBarAlpha(QWidget* toolbar, QWidget* titleBar, double alpha) {
  // The alpha is rounded, not cut: 0.9 gives 229.5 + 0.5 = 230, and 1.0 gives 255.5, which the
  // cast takes down to 255.
  const QColor colour(kBarGrey, kBarGrey, kBarGrey, static_cast<int>(alpha * 255.0 + 0.5));
  if (toolbar != nullptr) {
    // A child widget does not fill itself from its palette by default; without this the colour set
    // below would not be painted.
    toolbar->setAutoFillBackground(true);
    // The palette is copied and only its Window role changed, so text and button colours stay as
    // they were.
    QPalette palette = toolbar->palette();
    palette.setColor(QPalette::Window, colour);
    toolbar->setPalette(palette);
    toolbar->setProperty("backgroundAlpha", alpha);
  }
  if (titleBar != nullptr) {
    // A plain QWidget subclass ignores a style sheet background unless this attribute is set.
    titleBar->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is bound to the object name, so the labels and buttons inside the bar do not take
    // the background too. It needs a non-empty object name, and it replaces the whole style sheet
    // the bar had. %2 is filled three times by the one grey.
    titleBar->setStyleSheet(QStringLiteral("#%1 { background-color: rgba(%2,%2,%2,%3); }")
                                .arg(titleBar->objectName(), QString::number(kBarGrey), QString::number(alpha)));
    titleBar->setProperty("backgroundAlpha", alpha);
  }
}

// The recording strip's top for the bars' state.
void placeRecStatus(RecStatusViewController* strip, bool fullScreen, bool barsShown) {
  // A strip that is not on screen is left alone. Only the top changes; the strip keeps the x it
  // was given elsewhere.
  if (strip == nullptr || !strip->isViewInSuperview()) return;
  strip->move(strip->x(), fp::recStatusTop(strip->height(), fullScreen, barsShown));
}

// Pins the logo to its parent's left edge, with a top worked out from the parent's current height.
// The result is stale once the parent is resized, which is why layoutFrameViews places it again
// after sizing the big video view in full screen.
void placeBigVideoLogo(QWidget* logo, bool fullScreen, bool barsShown) {
  if (logo == nullptr || logo->parentWidget() == nullptr) return;
  logo->move(0, fp::bigVideoLogoTop(logo->parentWidget()->height(), logo->height(), fullScreen, barsShown));
}

}  // namespace meetingview_fullscreen_local

namespace mvfs = meetingview_fullscreen_local;

// ---------------------------------------------------------------- what the frame reads

QRect MeetingViewController::frameScreen() const { return mainScreenFrame(); }

// Asks the view itself, not the isMeetingMemberViewShow flag, so the answer changes the moment the
// column is taken out of its parent.
bool MeetingViewController::isMemberColumnShown() const {
  return meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview();
}

bool MeetingViewController::isDeviceMenuShown() const {
  return menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview();
}

// True while the window is on its way into or out of full screen. qobject_cast gives null for a
// missing window or one of another class, and both count as no transition.
bool MeetingViewController::frameTransitionUnderWay() const {
  auto* win = qobject_cast<MeetingWindowController*>(meetingWindow());
  return win != nullptr && win->getFullScreenStateChange();
}

// Collects what the model knows now and leaves the decision to the presenter, so both layouts
// choose between the list and the single view by the same rule. Nothing is cached: each call reads
// the model again.
bool MeetingViewController::frameListHasContent() const {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  meetingpresenters::SmallVideoListInputs in;
  in.forceBroadcast = detail->isForceBroadcast();
  in.forceBroadcastCount = static_cast<int>(meetingModel_->forceBroadcastRtcStreamsArray().size());
  in.audience = detail->isAudience();
  in.playedCount = static_cast<int>(meetingModel_->playedRtcStreamsArray().size());
  in.vmpPublish = detail->isVmpPublish();
  in.vmpModeNone = detail->isVmpModeNone();
  in.playsAssistantStream = meetingModel_->isRtcPlayAssistantStream();
  in.memberCount = static_cast<int>(meetingModel_->meetingMemberArray().size());
  return meetingpresenters::smallVideoListHasContent(in);
}

// ---------------------------------------------------------------- the frame's notices

void MeetingViewController::windowFrameWillChange(bool isScreenSize) {
  if (!isScreenSize) return;
  meetingLog(QStringLiteral("You will enter fullScreen"));
  // Cleared before the early return below, so a size kept for an earlier trip through full screen
  // cannot be applied after this one.
  isNeedRecoverWindowSize = false;
  if (!isMemberColumnShown()) return;
  // The frame when the notice was sent (the window keeps it).
  QSize size;
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
    // The frame the window kept is preferred because the window's own size may already have moved
    // on; the current size serves only when no valid frame was kept.
    size = win->frameBeforeFullScreen().isValid() ? win->frameBeforeFullScreen().size() : win->size();
  } else if (QWidget* win = meetingWindow()) {
    size = win->size();
  }
  const std::optional<meetingpresenters::FrameSize> recover =
      meetingpresenters::sizeToRecoverBeforeFullScreen(true, mvfs::frameSizeOf(size));
  // The size and the flag form a pair: windowDidExitFullScreen reads the size only while the flag
  // is set.
  beforeScreenSize = QSize(recover->width, recover->height);
  isNeedRecoverWindowSize = true;
}

// Runs in a fixed order: close what floats over the frame, drop the member column during a
// transition, lay out for the new state, then do the work common to both. The column has to go
// before the layouts, because they and the tail ask isMemberColumnShown() for their widths.
void MeetingViewController::windowFrameChanged(bool isScreenSize) {
  // The prologue: menus and panels close.
  hideAllExtendView();
  if (meetingExtendNsPanel != nullptr && meetingExtendNsPanel->isVisible()) meetingExtendNsPanel->closeWindow();
  if (isDeviceMenuShown()) menuExtendViewController->closeMenuExtendView();
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  if (isInviteMemberViewShow) closeInviteMemberView();
  meetingTopViewTrailingConstraint.constant = 0;
  // Only a real full-screen transition hides the list and removes the column; an ordinary resize
  // of the window leaves both in place.
  if (frameTransitionUnderWay()) {
    if (smallVideoListViewController != nullptr) smallVideoListViewController->hide();
    if (isMemberColumnShown()) {
      meetingMemberViewController->removeFromSuperview();
      // With the column gone, the window's minimum is set to the plain meeting size. The meeting's
      // own window class takes it through its content minimum, another window through Qt's.
      if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
        win->setContentMinSize(QSize(kMeetingWindowMinWidth, kMeetingWindowMinHeight));
      } else if (QWidget* win = meetingWindow()) {
        win->setMinimumSize(kMeetingWindowMinWidth, kMeetingWindowMinHeight);
      }
      isMeetingMemberViewShow = false;
    }
  }
  // A closed meeting still has its menus and column put away above, but is not laid out again.
  if (isMeetingViewClosed) return;
  meetingLog(QStringLiteral("windowFrameChanged %1").arg(isScreenSize ? QStringLiteral("YES") : QStringLiteral("NO")));
  if (isScreenSize) {
    layoutForFullScreen();
  } else {
    layoutForWindow();
  }
  // Must follow the layouts: the tail picks its rectangles by isFullScreen, which they have just
  // set.
  frameChangeTail();
}

void MeetingViewController::layoutForFullScreen() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const QRect screen = frameScreen();
  // Set before any layout call, since layoutFrameViews chooses its branch by it and the queued
  // block below drops itself when it is false.
  isFullScreen = true;
  superLargeStaticViewTrailingConstraint.constant = 0;
  mvfs::setBarAlpha(meetingTabbarViewController, meetingTopView, mvfs::kFullScreenBarAlpha);
  videoViewBottomConstraint.constant = 0;
  videoViewTopConstraint.constant = 0;
  // The big picture takes the screen's width at once, without waiting for the window to reach it;
  // layoutFrameViews caps it at the view's actual width.
  bigVideoViewWidthConstraint.constant = screen.width();
  // The separate speaker window would lie over the full-screen picture. layoutForWindow brings it
  // to the front again when the meeting is back in a window.
  if (auto* speaker = OrbMacWindowController::registeredInstance<MeetingSpeakerWindowController>()) {
    if (speaker->isVisible()) speaker->closeWindow();
  }
  layoutViews();

  // Two guards for work that runs later: the weak token expires with alive_, and the QPointer
  // turns null when the view is destroyed. Either one is enough to drop the block.
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  if (detail->isSpeakerViewStyle()) {
    // The notices move below the title bar one turn later. Full screen may have ended by then, and
    // without the isFullScreen test the offsets that layoutForWindow had reset to 0 would come
    // back.
    mtc::platform::MainQueue::async([alive, self] {
      if (alive.expired() || self == nullptr || !self->isFullScreen) return;
      self->focusViewTopConstraint.constant = meetingpresenters::kFrameTitleBarHeight;
      self->systemMessageViewTopConstraint.constant = meetingpresenters::kFrameTitleBarHeight;
      mvfs::placeRecStatus(self->recStatusViewController, true, true);
      self->layoutFrameViews();
    });
    mvfs::placeBigVideoLogo(bigVideoLogoView, true, true);
    if (frameListHasContent()) {
      fullScreenShowMoreOneMemberWithNeedRecoverOrgin(true);
      if (smallVideoListViewController != nullptr) smallVideoListViewController->isShowListViewBorderColor(true);
    } else if (smallVideoListViewController != nullptr) {
      smallVideoListViewController->topView->hide();
      smallVideoListViewController->speakerView->hide();
      // The list pointer is tested again after this call instead of relying on the test before it.
      setSmallVideoListViewDefaultOrgin();
      if (smallVideoListViewController != nullptr) smallVideoListViewController->isShowListViewBorderColor(true);
    }
  } else if (galleryStyleViewController != nullptr) {
    // The gallery is hidden while its state changes and shown again by the queued block, so the
    // old grid is not seen at the wrong size.
    galleryStyleViewController->hide();
    if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->setIsFullScreenState(isFullScreen, isMemberColumnShown());
    }
    // The screen's size is captured now, but the page is read when the block runs. The geometry
    // comes before the reload so that the tiles are laid out for the full area.
    mtc::platform::MainQueue::async([alive, self, screen] {
      if (alive.expired() || self == nullptr || self->galleryStyleViewController == nullptr) return;
      self->galleryStyleViewController->show();
      self->galleryStyleViewController->setGeometry(0, 0, screen.width(), screen.height());
      self->galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(self->galleryViewCurrentPage);
    });
  }
  // Started only when the field is empty, so further frame changes within full screen neither
  // restart the countdown nor run a second one. A fired timer still fills the field;
  // layoutForWindow and clearFrameState empty it.
  if (!tabbarStatusTimer) {
    tabbarStatusTimer = orb::MainTimer::once(std::chrono::milliseconds(meetingpresenters::kFrameBarsHideDelayMs),
                                             [alive, self] {
                                               if (!alive.expired() && self != nullptr) self->hideTabBar();
                                             });
  }
  fullScreenAlertView->show();
  // Raised after the other views so that the hint is not covered by the video.
  fullScreenAlertView->raise();
  // If full screen ends before the delay, layoutForWindow has already hidden the hint, and hiding
  // it once more changes nothing.
  afterDelayInMeeting(meetingpresenters::kFrameFullScreenHintMs, [self] {
    if (self != nullptr) self->fullScreenAlertView->hide();
  });
  if (!detail->isStaticPicture()) {
    // Speaker and gallery styles keep separate page numbers, so the one in use is picked by style.
    // Page 0 needs no further step here.
    const int page = detail->isSpeakerViewStyle() ? speakerViewCurrentPage : galleryViewCurrentPage;
    if (page != 0) getIsNeedKeepCameraInFront();
  }
}

void MeetingViewController::layoutForWindow() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool column = isMemberColumnShown();
  // Comes first so that layoutFrameViews takes its window branch and a full-screen block still in
  // the queue finds the flag false and gives up.
  isFullScreen = false;
  showVideoListView->hide();
  // A negative trailing constant pulls the view's right edge in by the column's width; without the
  // column the view reaches the edge.
  superLargeStaticViewTrailingConstraint.constant = column ? -kParticipantsColumnWidth : 0;
  mvfs::setBarAlpha(meetingTabbarViewController, meetingTopView, 1.0);
  videoViewBottomConstraint.constant = kMeetingToolbarHeight;
  videoViewTopConstraint.constant = kMeetingTitleBarHeight;
  if (smallVideoListViewController != nullptr) smallVideoListViewController->isShowListViewBorderColor(false);
  if (auto* speaker = OrbMacWindowController::registeredInstance<MeetingSpeakerWindowController>()) {
    // Back in front where it was shown before full screen closed it.
    if (meetingTimeCount > 0 && !detail->isSharing()) speaker->orderFront();
  }
  layoutViews();
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  if (detail->isSpeakerViewStyle()) {
    if (frameListHasContent()) {
      normalScreenShowMoreOneMember();
    } else {
      normalScreenShowOnlyOneMember();
    }
  } else if (galleryStyleViewController != nullptr) {
    if (galleryStyleViewController != nullptr) galleryStyleViewController->setIsFullScreenState(false, column);
    // Hidden only during a transition; for a plain resize the gallery stays visible until the
    // queued block gives it the new size.
    if (frameTransitionUnderWay()) galleryStyleViewController->hide();
    mtc::platform::MainQueue::async([alive, self] {
      if (alive.expired() || self == nullptr || self->galleryStyleViewController == nullptr) return;
      QWidget* win = self->meetingWindow();
      // Read when the block runs, not captured before, so a size the window reaches in between is
      // the one used.
      const QSize size = win != nullptr ? win->size() : QSize();
      self->galleryStyleViewController->show();
      self->galleryStyleViewController->setGeometry(0, 0, size.width(),
                                                    meetingpresenters::videoAreaHeight(size.height()));
      self->galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(self->galleryViewCurrentPage);
    });
  }
  mvfs::placeBigVideoLogo(bigVideoLogoView, false, true);
  focusViewTopConstraint.constant = 0;
  systemMessageViewTopConstraint.constant = 0;
  mvfs::placeRecStatus(recStatusViewController, false, true);
  // Cancelling keeps hideTabBar from running in a window, and emptying the field lets the next
  // full screen start its own countdown.
  if (tabbarStatusTimer) {
    tabbarStatusTimer->cancel();
    tabbarStatusTimer.reset();
  }
  // Covers leaving full screen before the hint's own delay has passed.
  fullScreenAlertView->hide();
  if (!detail->isStaticPicture()) {
    const int page = detail->isSpeakerViewStyle() ? speakerViewCurrentPage : galleryViewCurrentPage;
    if (page != 0 && meetingSpeakerViewController != nullptr) meetingSpeakerViewController->disPlayLocalPreview();
  }
}

void MeetingViewController::frameChangeTail() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool column = isMemberColumnShown();
  // The notice banner stays centred over the video area the column leaves.
  systemMessageCenterXConstraint.constant = column ? -150 : 0;
  // Only the gallery style uses this constant; in the speaker style it keeps its last value until
  // the gallery is laid out again.
  if (!detail->isSpeakerViewStyle()) galleryRightPageTrailingConstraint.constant = column ? 310 : 8;
  refreshMouseTracingArea();

  QWidget* win = meetingWindow();
  const meetingpresenters::FrameSize windowSize = mvfs::frameSizeOf(win != nullptr ? win->size() : QSize());
  const meetingpresenters::FrameSize screenSize = mvfs::frameSizeOf(frameScreen().size());
  // The local picture takes an explicit rectangle: the still image in a queued turn, the camera
  // preview at once.
  if (isBigVideoShowLocalStream) {
    std::weak_ptr<int> alive = alive_;
    QPointer<MeetingViewController> self(this);
    if (detail->isStaticPicture()) {
      mtc::platform::MainQueue::async([alive, self, windowSize, screenSize] {
        if (alive.expired() || self == nullptr) return;
        // Read when it runs: the frame may have moved on.
        self->localStaticImageView->setGeometry(mvfs::rectOf(meetingpresenters::localPictureRect(
            self->isFullScreen, screenSize, windowSize, self->isMemberColumnShown())));
      });
    } else {
      std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
      // Without an installed factory, or without a preview from it, there is nothing to place; the
      // big view is still asked to repaint below.
      VideoTile* preview = factory ? factory->cameraCapturerPreviewLayer() : nullptr;
      if (preview != nullptr) {
        preview->setGeometry(
            mvfs::rectOf(meetingpresenters::localPictureRect(isFullScreen, screenSize, windowSize, column)));
        preview->show();
      }
      meetingLog(QStringLiteral("windowFrameChanged  start layoutIfNeeded"));
      bigVideoView->update();
      meetingLog(QStringLiteral("windowFrameChanged  end layoutIfNeeded"));
    }
  }
  // Each frame change brings the bars back, even if hideTabBar had hidden them before it.
  meetingTopView->show();
  if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->show();
    const int viewHeight = height();
    // With the column, the toolbar takes the window's width less the column's (the view's own
    // width stands in when there is no window); without it, the view's full width. The result may
    // be negative in a narrow window, hence the floor of 0 below.
    const int toolbarWidth = column ? (win != nullptr ? win->width() : width()) - kParticipantsColumnWidth : width();
    meetingTabbarViewController->setGeometry(0, viewHeight - kMeetingToolbarHeight, std::max(0, toolbarWidth),
                                             kMeetingToolbarHeight);
  }
  // The video views are drawn by GL: they take an explicit frame.
  if (bigVideoViewData && bigVideoViewData->videoData()) {
    const bool smallColumn = meetingpresenters::smallVideoColumnShown(
        detail->isForceBroadcast(), static_cast<int>(meetingModel_->forceBroadcastRtcStreamsArray().size()),
        static_cast<int>(meetingModel_->meetingMemberArray().size()));
    // A forced broadcast with the small column shown sets up the list again before the big picture
    // is measured and placed beside it.
    if (detail->isForceBroadcast() && smallColumn && !isFullScreen) normalScreenShowMoreOneMember();
    const QRect frame =
        mvfs::rectOf(meetingpresenters::bigVideoRect(isFullScreen, screenSize, windowSize, column, smallColumn));
    // Kept in the constraint as well as applied below, because the closing layoutFrameViews sizes
    // the big view from this constant in full screen.
    bigVideoViewWidthConstraint.constant = frame.width();
    // In full screen the height comes from the computed rectangle; in a window the video area's
    // current height is used instead.
    bigVideoView->setGeometry(0, 0, frame.width(), isFullScreen ? frame.height() : videoView->height());
    meetingLog(QStringLiteral("windowFrameChanged setRtcBigEaglVideoViewByStreamData"));
    // The stream is bound again after the view has its new size, so that it is set up for the
    // frame just given.
    setRtcBigEaglVideoViewByStreamData(
        bigVideoViewData, meetingModel_->isLocalTerMinalByMcuId(bigVideoViewData->mcuId(), bigVideoViewData->terminalId()));
  }
  if (bigVideoViewData && bigVideoViewData->isAssistant()) {
    // The shared picture is hidden during the transition and shown by the delayed block. That
    // block runs without a transition too, since the scale has to be fitted to the new size either
    // way.
    if (frameTransitionUnderWay()) {
      if (bigVideoScrollView->widget() != nullptr) bigVideoScrollView->widget()->hide();
      bigVideoView->hide();
    }
    QPointer<MeetingViewController> self(this);
    afterDelayInMeeting(100, [self] {
      if (self == nullptr) return;
      if (self->bigVideoScrollView->widget() != nullptr) self->bigVideoScrollView->widget()->show();
      self->bigVideoView->show();
      self->adjustAssistantViewWithScale();
    });
  }
  // Comes last so that, in full screen, its geometry and stacking of the bars replace the plain
  // toolbar rectangle set above.
  layoutFrameViews();
}

void MeetingViewController::windowDidExitFullScreen(bool /*yes*/) {
  QWidget* win = meetingWindow();
  if (win == nullptr) return;
  // No kept size is passed as nullopt, so the presenter can tell "nothing to restore" from a real
  // size.
  const std::optional<meetingpresenters::FrameSize> recover =
      isNeedRecoverWindowSize ? std::optional<meetingpresenters::FrameSize>(
                                    meetingpresenters::FrameSize{beforeScreenSize.width(), beforeScreenSize.height()})
                              : std::nullopt;
  // An empty answer leaves the window at the size it has. The kept size is spent by this call
  // while the meeting is open, so a second exit notice does not resize the window again.
  const std::optional<meetingpresenters::FrameSize> size =
      meetingpresenters::sizeAfterFullScreen(isMeetingViewClosed, recover);
  // Used once.
  if (!isMeetingViewClosed) isNeedRecoverWindowSize = false;
  if (!size) return;
  meetingLog(QStringLiteral("windowDidExitFullScreen %1x%2").arg(QString::number(size->width), QString::number(size->height)));
  // Only the size changes. geometry() and setGeometry() both leave out the window's frame, so the
  // window does not creep by the height of its title bar.
  win->setGeometry(win->geometry().x(), win->geometry().y(), size->width, size->height);
}

// ---------------------------------------------------------------- standard size

void MeetingViewController::setWindowToOriginalSize() {
  QWidget* win = meetingWindow();
  // The presenter is told about full screen and a missing window, and answers with no size when
  // the window should be left as it is.
  const std::optional<meetingpresenters::FrameSize> size = meetingpresenters::standardSize(
      isFullScreen, win != nullptr, mvfs::frameSizeOf(win != nullptr ? win->size() : QSize()));
  if (!size || win == nullptr) return;
  win->setGeometry(win->geometry().x(), win->geometry().y(), size->width, size->height);
}

// ---------------------------------------------------------------- the bars

void MeetingViewController::hideTabBar() {
  // Run by the full-screen timer. An open menu, scale control or view chooser hangs from the bars,
  // so each is reported to the presenter, which may refuse to hide them; nothing has been changed
  // at that point.
  meetingpresenters::BarsHideInputs in;
  in.fullScreen = isFullScreen;
  in.manageMenuShown = !meetingManageView->isHidden();
  in.assistantScaleShown = !assistantScaleView->isHidden();
  in.viewStyleChooserShown = !selectViewStyleView->isHidden();
  in.deviceMenuShown = isDeviceMenuShown();
  // The fired timer stays in its field until the pointer moves.
  if (!meetingpresenters::barsMayHide(in)) return;
  meetingLog(QStringLiteral("hideTabBar"));
  // The tip is hidden along with the toolbar it belongs to, or it would stay alone over the video.
  if (microphoneHoverTipWindow != nullptr) microphoneHoverTipWindow->hide();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->hide();
  meetingTopView->hide();
  mvfs::placeBigVideoLogo(bigVideoLogoView, true, false);
  // With the title bar away the notices move up: layoutFrameViews puts them at 8 plus this
  // constant, so at y = 8 here, and at 8 plus the title bar's height when the bars are shown.
  focusViewTopConstraint.constant = 0;
  systemMessageViewTopConstraint.constant = 0;
  mvfs::placeRecStatus(recStatusViewController, true, false);
  layoutFrameViews();
}

// The reverse of hideTabBar. It does not test isFullScreen and places the logo, the strip and the
// notices for full screen, so it belongs to that state only. It starts no timer; hiding the bars
// again is left to the caller.
void MeetingViewController::showTabBar() {
  meetingLog(QStringLiteral("showTabBar"));
  if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->show();
    meetingTabbarViewController->raise();
  }
  meetingTopView->show();
  meetingTopView->raise();
  mvfs::placeBigVideoLogo(bigVideoLogoView, true, true);
  focusViewTopConstraint.constant = meetingpresenters::kFrameTitleBarHeight;
  systemMessageViewTopConstraint.constant = meetingpresenters::kFrameTitleBarHeight;
  mvfs::placeRecStatus(recStatusViewController, true, true);
  layoutFrameViews();
}

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadFrameViews() {
  // The full-screen hint.
  auto* hint = makeTextLabel(QStringLiteral("按 Esc 键退出全屏"), fullScreenAlertView);
  hint->setObjectName(QStringLiteral("fullScreenAlertLabel"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setStyleSheet(QStringLiteral("color: white;"));
  // Fills its parent exactly; the two sizes must change together, and layoutFrameViews centres the
  // hint by the parent's.
  hint->setGeometry(0, 0, 240, 40);
  fullScreenAlertView->resize(240, 40);
  // The view follows the window down to the screen's size in full screen;
  // the window keeps the minimum in a window.
  setMinimumSize(0, 0);
}

// Puts the fields and constants back to their values for a window. It touches neither isFullScreen
// nor the timer; clearFrameState deals with the timer and with the window's own full-screen state.
void MeetingViewController::resetFrameState() {
  isNeedRecoverWindowSize = false;
  beforeScreenSize = QSize();
  isDraged = false;
  isDragVideoList = false;
  isKeyDown = false;
  videoViewTopConstraint.constant = kMeetingTitleBarHeight;
  videoViewBottomConstraint.constant = kMeetingToolbarHeight;
  focusViewTopConstraint.constant = 0;
  systemMessageViewTopConstraint.constant = 0;
  mvfs::setBarAlpha(meetingTabbarViewController, meetingTopView, 1.0);
  fullScreenAlertView->hide();
}

// Applies the constraint constants by hand, so whoever changes one has to call this for it to
// show. In a window it places only the hint and the toolbar; in full screen it places the whole
// area.
void MeetingViewController::layoutFrameViews() {
  // Until the video view exists there is nothing to measure against.
  if (videoView == nullptr) return;
  const int w = width();
  const int h = height();
  if (fullScreenAlertView != nullptr) {
    // Centred across, with its bottom edge on the middle line: in a video area of 1920 by 1080 the
    // 240 by 40 hint goes to x = (1920 - 240) / 2 = 840 and y = 540 - 40 = 500.
    fullScreenAlertView->move(std::max(0, (videoView->width() - fullScreenAlertView->width()) / 2),
                              std::max(0, videoView->height() / 2 - fullScreenAlertView->height()));
  }
  const bool column = isMemberColumnShown();
  if (!isFullScreen) {
    // The rectangle is in this view's coordinates, so it suits the toolbar only while it is a
    // direct child.
    if (meetingTabbarViewController != nullptr && meetingTabbarViewController->parentWidget() == this) {
      const meetingpresenters::WindowColumnLayout layout = meetingpresenters::windowColumnLayout({w, h}, column);
      meetingTabbarViewController->setGeometry(mvfs::rectOf(layout.toolbar));
    }
    return;
  }
  // In full screen the video area takes the whole view and the bars lie
  // over it.
  const int top = static_cast<int>(videoViewTopConstraint.constant);
  const int bottom = static_cast<int>(videoViewBottomConstraint.constant);
  const int trailing = static_cast<int>(meetingTopViewTrailingConstraint.constant);
  // layoutForFullScreen sets both constants to 0, which makes this the whole view; the floor keeps
  // the height from going negative in a very low one.
  videoView->setGeometry(0, top, w, std::max(0, h - top - bottom));
  const int videoHeight = videoView->height();
  superLargeStaticView->setGeometry(0, 0, w, videoHeight);
  displayWaterMarkBackgroundView->setGeometry(0, 0, w, videoHeight);
  galleryVideoView->setGeometry(0, 0, w, videoHeight);
  galleryBackgroundView->setGeometry(0, 0, w, videoHeight);
  // A width of 0 or less counts as not set and gives the full width. In a view 1920 wide, a
  // constant of 2560 is cut to 1920 and one of 1600 is kept.
  const int bigWidth = bigVideoViewWidthConstraint.constant > 0 ? static_cast<int>(bigVideoViewWidthConstraint.constant) : w;
  bigVideoView->setGeometry(0, 0, std::min(w, bigWidth), videoHeight);
  meetingTopView->setGeometry(0, 0, std::max(0, w - trailing), kMeetingTitleBarHeight);
  // The bars are raised after the video views are placed, or the video would cover them. Raising
  // does not show a bar that hideTabBar has hidden.
  meetingTopView->raise();
  if (meetingTabbarViewController != nullptr && meetingTabbarViewController->parentWidget() == this) {
    const meetingpresenters::FullScreenColumnLayout layout =
        meetingpresenters::fullScreenColumnLayout({w, h}, column);
    meetingTabbarViewController->setGeometry(mvfs::rectOf(layout.toolbar));
    meetingTabbarViewController->raise();
  }
  focusView->move(focusView->x(), 8 + static_cast<int>(focusViewTopConstraint.constant));
  systemMessageView->move(systemMessageView->x(), 8 + static_cast<int>(systemMessageViewTopConstraint.constant));
  // Follows the title bar's own state, so the logo agrees with hideTabBar and showTabBar whoever
  // asked for the layout. isHidden() reports only an explicit hide, not a parent that is not on
  // screen yet.
  mvfs::placeBigVideoLogo(bigVideoLogoView, true, !meetingTopView->isHidden());
}

void MeetingViewController::clearFrameState() {
  // A closed meeting leaves full screen (the desktop may not have done it).
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
    // The call is a toggle, so it is made only when the window is in full screen; otherwise it
    // would enter it.
    if (win->isInFullScreenState()) win->toggleFullScreen();
  }
  if (tabbarStatusTimer) {
    // A countdown still running would call hideTabBar on a meeting that has ended.
    tabbarStatusTimer->cancel();
    tabbarStatusTimer.reset();
  }
  isKeyDown = false;
  isDraged = false;
  isDragVideoList = false;
  if (fullScreenAlertView != nullptr) fullScreenAlertView->hide();
}

}  // namespace orbui
