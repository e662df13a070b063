// The participants, invitation and call-statistics panels: where they stand
// (the participants column at the view's right edge, the floating panel
// during a share, the extension panel), when they open and close, and what
// the view asks the model for.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <algorithm>

#include "meeting/meetinglog.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/framepresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingview_panels_local {

namespace mp = meetingpresenters;

// The floating participants panel and the two panels of the extension
// panel.
inline constexpr int kFloatingMembersWidth = 400;
inline constexpr int kFloatingMembersHeight = 610;
inline constexpr int kInvitationWidth = 652;
inline constexpr int kInvitationHeight = 526;
inline constexpr int kStatisticsWidth = 984;
inline constexpr int kStatisticsHeight = 544;
// A panel over the window stands this much above the window's centre.
inline constexpr int kAboveWindowCentre = 30;
// The participants list fills this long after the button when the meeting
// admits an audience; the column's tracking area is refreshed this long
// after it came.
inline constexpr int kMembersFillDelayMs = 500;
inline constexpr int kTrackingAreaDelayMs = 500;

mp::FrameRect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect qrectOf(const mp::FrameRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// A panel of w x h centred on the screen's frame (a missing screen counts
// as all zero).
QRect centredOnScreen(const QRect& screen, int w, int h) {
  return QRect(static_cast<int>((screen.width() - w) * 0.5), static_cast<int>((screen.height() - h) * 0.5), w, h);
}

// A panel of w x h centred over the window, 30 above its centre.
QRect overWindow(const QRect& window, int w, int h) {
  return QRect(window.x() + static_cast<int>((window.width() - w) * 0.5),
               window.y() + static_cast<int>((window.height() - h) * 0.5) - kAboveWindowCentre, w, h);
}

// The window's own properties: how far the column's widening moved the
// window left and how much narrower than the column's 300 it came out to
// keep it on the screen (both given back when the column goes).
inline constexpr char kColumnShiftProperty[] = "orbColumnLeftShift";
inline constexpr char kColumnNarrowingProperty[] = "orbColumnNarrowing";

// The available part of the window's screen (a main screen frame other
// than the primary screen's, as the tests give it, stands for the whole
// screen).
QRect screenArea(const QRect& mainScreen, const QWidget* win) {
  QScreen* primary = QGuiApplication::primaryScreen();
  QRect area = mainScreen;
  if (primary == nullptr || primary->geometry() == mainScreen) {
    QScreen* own = win->screen() != nullptr ? win->screen() : primary;
    if (own != nullptr) area = own->availableGeometry();
  }
  return area;
}

// Where the window's content may stand: that area less the window's own
// frame at its sides.
QRect columnScreenArea(const QRect& mainScreen, const QWidget* win) {
  const QRect area = screenArea(mainScreen, win);
  const QRect content = win->geometry();
  const QRect frame = win->frameGeometry();
  return area.adjusted(std::max(0, content.x() - frame.x()), 0,
                       -std::max(0, (frame.x() + frame.width()) - (content.x() + content.width())), 0);
}

// A panel of w x h over the window (as overWindow), moved as little as it
// takes to stand whole on the screen's available part, its frame (taken as
// the window's own) included: near the screen's edge it would run past it,
// its close button cut off.
QRect overWindowOnScreen(const QWidget* win, const QRect& mainScreen, int w, int h) {
  QRect panel = overWindow(win->geometry(), w, h);
  QRect area = screenArea(mainScreen, win);
  if (area.isEmpty()) return panel;
  const QRect content = win->geometry();
  const QRect frame = win->frameGeometry();
  area.adjust(std::max(0, content.x() - frame.x()), std::max(0, content.y() - frame.y()),
              -std::max(0, frame.right() - content.right()), -std::max(0, frame.bottom() - content.bottom()));
  panel.moveLeft(std::max(area.left(), std::min(panel.left(), area.right() + 1 - panel.width())));
  panel.moveTop(std::max(area.top(), std::min(panel.top(), area.bottom() + 1 - panel.height())));
  return panel;
}

// The window's frame with the column (shown) or without it: 300 wider and
// kept on the screen (moved left, and narrowed on a screen too small for
// it), or 300 narrower and back where and as wide as it stood before.
QRect frameForColumn(QWidget* win, const QRect& mainScreen, bool shown) {
  QRect frame = qrectOf(mp::windowFrameForColumn(rectOf(win->geometry()), shown));
  if (shown) {
    const QRect kept = qrectOf(mp::columnFrameOnArea(rectOf(frame), rectOf(columnScreenArea(mainScreen, win))));
    win->setProperty(kColumnShiftProperty, frame.x() - kept.x());
    win->setProperty(kColumnNarrowingProperty, frame.width() - kept.width());
    frame = kept;
  } else {
    frame.setWidth(frame.width() + win->property(kColumnNarrowingProperty).toInt());
    frame.translate(win->property(kColumnShiftProperty).toInt(), 0);
    win->setProperty(kColumnShiftProperty, QVariant());
    win->setProperty(kColumnNarrowingProperty, QVariant());
  }
  return frame;
}

QString loginUserName() {
  const std::shared_ptr<const orb::ContactData> user = orb::OrbModel::getLoginUserContactData();
  return user && user->name ? QString::fromStdString(*user->name) : QString();
}

}  // namespace meetingview_panels_local

namespace mvpl = meetingview_panels_local;

// ---------------------------------------------------------------- shared steps

QRect MeetingViewController::mainScreenFrame() const {
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) return win->mainScreenFrame();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

void MeetingViewController::showExtendPanelAt(const QRect& frame) {
  // Placed before it shows (a window manager places a window shown first by
  // its own rule, under the pointer, past the screen's edge), and again once
  // shown: its content sizes it as it shows.
  meetingExtendNsPanel->setGeometry(frame);
  meetingExtendNsPanel->orderFront();
  meetingExtendNsPanel->setGeometry(frame);
}

void MeetingViewController::setMeetingWindowMinimumSize(int width, int height) {
  // The window keeps its content's minimum and applies it outside full
  // screen (in full screen it comes back on leaving).
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) {
    win->setContentMinSize(QSize(width, height));
  } else if (QWidget* other = meetingWindow()) {
    other->setMinimumSize(width, height);
  }
}

void MeetingViewController::takePanelOutOfSuperview(OrbViewController* panel) {
  if (panel == nullptr) return;
  // The extension panel lets go of its content itself (it keeps track of it).
  if (meetingExtendNsPanel != nullptr && meetingExtendNsPanel->contentViewController() == panel) {
    meetingExtendNsPanel->setContentViewController(nullptr);
  }
  if (panel->parentWidget() != nullptr) {
    panel->hide();
    panel->setParent(nullptr);
  }
}

void MeetingViewController::putPanelIntoExtendPanel(OrbViewController* panel) {
  if (panel == nullptr || meetingExtendNsPanel == nullptr) return;
  // A panel taken out behind the extension panel's back comes in again.
  if (meetingExtendNsPanel->contentViewController() == panel && panel->parentWidget() != meetingExtendNsPanel) {
    meetingExtendNsPanel->setContentViewController(nullptr);
  }
  if (meetingExtendNsPanel->contentViewController() != panel) {
    if (panel->parentWidget() != nullptr) takePanelOutOfSuperview(panel);
    meetingExtendNsPanel->setContentViewController(panel);
  }
  // The window is named for what it holds (its title, which the panels
  // leave empty, aside).
  const QString title = panel == static_cast<OrbViewController*>(qualityMonitorViewController.data())
                            ? QStringLiteral("通话统计")
                        : panel == static_cast<OrbViewController*>(inviteMemberViewController.data())
                            ? QStringLiteral("邀请")
                            : QStringLiteral("与会方");
  meetingExtendNsPanel->setAccessibleName(title);
}

// ---------------------------------------------------------------- 1. the participants panel

void MeetingViewController::meetingMemberButtonClicked() {
  meetingLog(QStringLiteral("meetingMemberButtonClicked"));
  if (!needExecuteButtonAction()) return;
  hideAllExtendView();
  isMeetingMemberViewShow = true;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isForceBroadcast()) meetingModel_->sortMeetingMemberArrayByRtcStreamsArray();
  const bool enableAudience = detail->isbEnableAudience();
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  if (isInviteMemberViewShow) closeInviteMemberView();
  meetingModel_->setSubMtList(true);
  if (enableAudience) {
    afterDelayInMeeting(mvpl::kMembersFillDelayMs, [this] { fillMeetingMemberView(); });
  } else {
    fillMeetingMemberView();
  }
}

void MeetingViewController::fillMeetingMemberView() {
  MeetingMemberViewController* panel = meetingMemberViewController;
  if (panel == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isManager()) {
    meetingModel_->getOfflineMtRangeTerReq();
  } else if (detail->isbEnableAudience() && detail->isAudience()) {
    meetingModel_->getOnlineMtRangeTerReq();
  }
  meetingModel_->getMemberAudioStatus();

  if (detail->isSharing()) {
    // During a share the panel floats in the extension panel.
    if (panel->isViewInSuperview() && panel->window() != meetingExtendNsPanel) {
      takePanelOutOfSuperview(panel);
      isMeetingMemberViewShow = false;
      setMeetingWindowMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
      return;
    }
    panel->refreshMemberListWithIsManager(detail->isManager());
    putPanelIntoExtendPanel(panel);
    meetingExtendNsPanel->orderFront();
    panel->initMemberViewWithMemberArray(meetingModel_->meetingMemberArray(), detail);
    meetingExtendNsPanel->setGeometry(
        mvpl::centredOnScreen(mainScreenFrame(), mvpl::kFloatingMembersWidth, mvpl::kFloatingMembersHeight));
    panel->setIsShowCloseButton(true);
    return;
  }

  panel->clearSearchResult();
  if (!panel->isViewInSuperview()) {
    showMeetingMemberViewInMeetingView();
  } else {
    QWidget* holder = panel->window();
    takePanelOutOfSuperview(panel);
    setMeetingWindowMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
    if (holder == meetingExtendNsPanel) {
      // Left floating from a share: it moves into the column (and is open).
      meetingExtendNsPanel->closeWindow();
      showMeetingMemberViewInMeetingView();
      isMeetingMemberViewShow = true;
    } else {
      if (meetingExtendNsPanel != nullptr) meetingExtendNsPanel->closeWindow();
      isMeetingMemberViewShow = false;
      giveBackMeetingMemberColumn();
    }
  }
  systemMessageCenterXConstraint.constant = panel->isViewInSuperview() ? -150 : 0;
  localStaticImageView->setGeometry(bigVideoView->geometry());
  layoutViews();
}

void MeetingViewController::giveBackMeetingMemberColumn() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (isFullScreen) {
    const QRect screen = mainScreenFrame();
    const mvpl::mp::FullScreenColumnLayout layout =
        mvpl::mp::fullScreenColumnLayout({screen.width(), screen.height()}, false);
    meetingTopViewTrailingConstraint.constant = layout.meetingTopViewTrailing;
    bigVideoViewWidthConstraint.constant = layout.bigVideoViewWidth;
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->setGeometry(mvpl::qrectOf(layout.toolbar));
    if (detail->isSpeakerViewStyle()) {
      if (smallVideoListViewController != nullptr) {
        smallVideoListViewController->move(layout.smallVideoListX, smallVideoListViewController->y());
      }
      showVideoListViewTrailingConstraint.constant = layout.showVideoListViewTrailing;
    } else if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->setIsFullScreenState(true, false);
      galleryStyleViewController->setGeometry(mvpl::qrectOf(layout.gallery));
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    }
  } else {
    if (QWidget* win = meetingWindow()) win->setGeometry(mvpl::frameForColumn(win, mainScreenFrame(), false));
    if (!detail->isSpeakerViewStyle() && galleryStyleViewController != nullptr) {
      galleryStyleViewController->setIsFullScreenState(false, false);
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    }
  }
  galleryRightPageTrailingConstraint.constant = 8;
}

void MeetingViewController::showMeetingMemberViewInMeetingView() {
  MeetingMemberViewController* panel = meetingMemberViewController;
  if (panel == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  panel->refreshMemberListWithIsManager(detail->isManager());
  takePanelOutOfSuperview(panel);
  if (isFullScreen) {
    const QRect screen = mainScreenFrame();
    const mvpl::mp::FullScreenColumnLayout layout =
        mvpl::mp::fullScreenColumnLayout({screen.width(), screen.height()}, true);
    meetingTopViewTrailingConstraint.constant = layout.meetingTopViewTrailing;
    panel->addToView(this);
    const mvpl::mp::FrameSize minimum = mvpl::mp::minimumContentSize(true, true);
    setMeetingWindowMinimumSize(minimum.width, minimum.height);
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->setGeometry(mvpl::qrectOf(layout.toolbar));
    if (detail->isSpeakerViewStyle()) {
      if (smallVideoListViewController != nullptr) {
        smallVideoListViewController->move(layout.smallVideoListX, smallVideoListViewController->y());
      }
      showVideoListViewTrailingConstraint.constant = layout.showVideoListViewTrailing;
    } else if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->setIsFullScreenState(true, true);
      galleryStyleViewController->setGeometry(mvpl::qrectOf(layout.gallery));
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    }
  } else {
    panel->addToView(this);
    if (QWidget* win = meetingWindow()) win->setGeometry(mvpl::frameForColumn(win, mainScreenFrame(), true));
    if (!detail->isSpeakerViewStyle() && galleryStyleViewController != nullptr) {
      // The gallery's tiles keep to the video area, left of the column.
      galleryStyleViewController->setIsFullScreenState(false, true);
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    }
    // The minimum with the column is what the screen allows.
    QWidget* win = meetingWindow();
    const mvpl::mp::FrameSize minimum = mvpl::mp::minimumContentSizeOnArea(
        true, false, win != nullptr ? mvpl::columnScreenArea(mainScreenFrame(), win).width() : 0);
    setMeetingWindowMinimumSize(minimum.width, minimum.height);
  }
  addConstraintToMeetingMemberView();
  QPointer<MeetingMemberViewController> column(panel);
  afterDelay(mvpl::kTrackingAreaDelayMs, [column] {
    if (column != nullptr) column->refreshTrackingArea();
  });
  galleryRightPageTrailingConstraint.constant = 310;
  panel->setIsShowCloseButton(false);
  panel->initMemberViewWithMemberArray(meetingModel_->meetingMemberArray(), detail);
}

void MeetingViewController::closeMeetingMemberView() {
  meetingModel_->setSubMtList(false);
  isMeetingMemberViewShow = false;
  MeetingMemberViewController* panel = meetingMemberViewController;
  if (panel == nullptr) return;
  panel->clearTipWindowView();
  // The window that holds the panel closes: the floating panel. The column's
  // window is the meeting window, which only the view's own close path
  // closes (it takes the column away): the window may go back to its
  // standard size then.
  if (!panel->isViewInSuperview()) return;
  if (panel->window() == meetingExtendNsPanel) {
    meetingExtendNsPanel->closeWindow();
  } else if (panel->parentWidget() == this) {
    setMeetingWindowMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
  }
}

void MeetingViewController::meetingMemberViewControllerShowInviteMemberView(MeetingMemberViewController* /*panel*/) {
  inviteButtonClicked();
}

void MeetingViewController::meetingMemberViewControllerSelectMeetingMemberByMemberData(
    MeetingMemberViewController* /*panel*/, const std::shared_ptr<orb::MeetingMemberData>& member) {
  if (!member) return;
  // The lock button's state: 0 locked, 1 (or none yet) unlocked.
  const auto focusState = [this] {
    const QVariant state = focusButton->property("state");
    return state.isValid() ? state.toInt() : 1;
  };
  if (focusState() == 0) {
    focusButton->setProperty("state", 1);
    focusButtonAction();
  }
  if (smallVideoListViewController != nullptr) smallVideoListViewController->changeLocaStreamToLeftBigVideo(false);
  // A member without a stream of its own has nothing to lock on.
  const orb::RtcStreamDataPtr stream = meetingModel_->getRtcStreamDataByMcuId(member->mcuId(), member->terminalId());
  if (!stream) return;
  meetingModel_->changePlayedRtcStreamDataToFirst(meetingModel_->getIndexByPlayedRtcStreamData(*stream));
  meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
  focusButton->setProperty("state", focusState() == 0 ? 1 : 0);
  focusButtonClicked();
}

// ---------------------------------------------------------------- 2. the invitation panel

void MeetingViewController::inviteButtonClicked() {
  meetingLog(QStringLiteral("inviteButtonClicked"));
  if (!needExecuteButtonAction()) return;
  hideAllExtendView();
  isInviteMemberViewShow = true;
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isManager() && !detail->isOpenModel()) meetingModel_->modifyConfOpenModeCmd(1);
  if (inviteMemberViewController == nullptr) {
    inviteMemberViewController = InviteMemberViewControler::shareInstance();
    inviteMemberViewController->setDelegate(this);
  }
  InviteMemberViewControler* invite = inviteMemberViewController;
  invite->initInviteMemberViewWithMeetingDetailData(detail, mvpl::loginUserName());
  if (meetingExtendNsPanel == nullptr) return;
  const QRect screen = mainScreenFrame();
  if (detail->isSharing()) {
    MeetingMemberViewController* members = meetingMemberViewController;
    if (members != nullptr && members->isViewInSuperview()) {
      takePanelOutOfSuperview(members);
      setMeetingWindowMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
      isMeetingMemberViewShow = false;
    }
    if (invite->isViewInSuperview() && invite->window() != meetingExtendNsPanel) {
      takePanelOutOfSuperview(invite);
      isInviteMemberViewShow = false;
      return;
    }
    putPanelIntoExtendPanel(invite);
    showExtendPanelAt(mvpl::centredOnScreen(screen, mvpl::kInvitationWidth, mvpl::kInvitationHeight));
    return;
  }
  putPanelIntoExtendPanel(invite);
  QWidget* win = meetingWindow();
  showExtendPanelAt(isFullScreen || win == nullptr
                        ? mvpl::centredOnScreen(screen, mvpl::kInvitationWidth, mvpl::kInvitationHeight)
                        : mvpl::overWindowOnScreen(win, mainScreenFrame(), mvpl::kInvitationWidth,
                                                   mvpl::kInvitationHeight));
}

void MeetingViewController::closeInviteMemberView() {
  isInviteMemberViewShow = false;
  if (inviteMemberViewController == nullptr) return;
  InviteMemberViewControler* invite = inviteMemberViewController;
  invite->clearInviteMemberViewData();
  const bool wasExtendContent = meetingExtendNsPanel != nullptr && invite->window() == meetingExtendNsPanel;
  takePanelOutOfSuperview(invite);
  // The extension panel closes with its content (another panel's window is
  // left alone).
  if (meetingExtendNsPanel != nullptr &&
      (wasExtendContent || meetingExtendNsPanel->contentViewController() == nullptr)) {
    meetingExtendNsPanel->closeWindow();
  }
}

// ---------------------------------------------------------------- 3. the call-statistics panel

void MeetingViewController::qualityMonitorButtonClicked() {
  meetingLog(QStringLiteral("qualityMonitorButtonClicked"));
  openQualityMonitorView();
}

void MeetingViewController::openQualityMonitorView() {
  if (!needExecuteButtonAction()) return;
  showQualityMonitorView();
  meetingModel_->turnOnOrOffStatistic(true);
  isQualityMonitorViewShow = true;
  meetingLog(QStringLiteral("openQualityMonitorView: %1").arg(QStringLiteral("YES")));
}

void MeetingViewController::showQualityMonitorView() {
  QualityMonitorViewController* quality = qualityMonitorViewController;
  if (quality == nullptr || meetingExtendNsPanel == nullptr) return;
  if (isInviteMemberViewShow) closeInviteMemberView();
  MeetingMemberViewController* members = meetingMemberViewController;
  if (isMeetingMemberViewShow && members != nullptr && members->isViewInSuperview() &&
      members->window() != meetingWindow()) {
    closeMeetingMemberView();
  }
  // The floating participants panel gives the extension panel up.
  putPanelIntoExtendPanel(quality);
  // It takes the keyboard (Escape closes it).
  if (isQualityMonitorViewShow) {
    meetingExtendNsPanel->makeKeyAndOrderFront();
    return;
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  QWidget* win = meetingWindow();
  const QRect frame = detail->isSharing() || isFullScreen || win == nullptr
                          ? mvpl::centredOnScreen(mainScreenFrame(), mvpl::kStatisticsWidth, mvpl::kStatisticsHeight)
                          : mvpl::overWindowOnScreen(win, mainScreenFrame(), mvpl::kStatisticsWidth,
                                                     mvpl::kStatisticsHeight);
  // Filled, sized and placed before it shows, and left alone while the
  // window manager maps it: a window moved or resized then may end where the
  // window system last reported it (the screen's corner, its frame past the
  // edge).
  quality->setWindowHeight(mvpl::kStatisticsHeight);
  quality->initQualityMonitorViewWithMeetingData(detail);
  meetingExtendNsPanel->setGeometry(frame);
  meetingExtendNsPanel->makeKeyAndOrderFront();
}

void MeetingViewController::closeQualityMonitorView() {
  isQualityMonitorViewShow = false;
  meetingModel_->turnOnOrOffStatistic(false);
  if (qualityMonitorViewController != nullptr) qualityMonitorViewController->clearQualityMonitorData();
  if (meetingExtendNsPanel != nullptr) meetingExtendNsPanel->closeWindow();
  meetingLog(QStringLiteral("closeQualityMonitorView"));
}

void MeetingViewController::qualityMonitorViewControllerUpdateWindowHeight(QualityMonitorViewController* panel,
                                                                           double height) {
  if (!isQualityMonitorViewShow || panel == nullptr) return;
  QWidget* holder = panel->window();
  if (holder == nullptr || holder == panel) return;
  holder->resize(mvpl::kStatisticsWidth, static_cast<int>(height));
}

}  // namespace orbui
