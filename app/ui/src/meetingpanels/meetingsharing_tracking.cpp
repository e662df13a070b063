// The sharing toolbar's pointer: the tracking areas of its parts (hover
// images, the arrows, the collapsed bar's expand button, the pointer in the
// small-video list), the 1 s tick with the 5 s auto-hide, the placement,
// collapse and expansion of the small-video list, and the drags of the list
// and of the open participant list and quality monitor.
//
// The areas are rectangles over the parts' visible frames. While the
// toolbar shows, it watches the application's pointer events over its own
// widgets and over the two panels (one event reaches the filter once per
// widget it propagates through: it is taken once) and works out which areas
// the pointer entered and left.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "base/uitimer.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/sharingbarpresenter.h"
#include "orb/timeutil.h"

namespace orbui {

namespace meetingsharing_tracking_local {

namespace mp = meetingpresenters;

// Width of the collapsed bar while there is no list with a width to copy; layoutVideoListBar()
// prefers the list's own width.
constexpr int kSharingTrackListBarWidth = 191;
// Side of the square expand button that lies inside the bar.
constexpr int kSharingTrackExpandSide = 20;

// A press on a control of its own (a button, a slider, a list, a text
// field) is the control's, never a drag.
bool isControlPress(const QWidget* target, const QWidget* stop) {
  // The walk starts at the pressed widget itself and ends before stop, so stop's own type does not
  // count. A press on a label inside a button still finds the button; a press on a plain label or
  // background reaches stop and may start a drag.
  for (const QWidget* w = target; w != nullptr && w != stop; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QAbstractSlider*>(w) != nullptr ||
        qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
        qobject_cast<const QAbstractItemView*>(w) != nullptr) {
      return true;
    }
  }
  return false;
}

// Keeps the fractions of the pointer position; rounding happens once, when a widget is moved.
mp::SharingPoint sharingPointOf(const QPointF& p) { return {p.x(), p.y()}; }

}  // namespace meetingsharing_tracking_local

namespace mstl = meetingsharing_tracking_local;

// ---------------------------------------------------------------- the areas

const QStringList& MeetingSharingViewController::hoverKeys() {
  // Built on the first call and kept, so the returned reference stays valid. The order is a
  // contract with trackedViewOf(), which uses a key's index here to pick the view: add, remove or
  // move a key in both places together.
  static const QStringList keys = {
      QStringLiteral("MicrophoneButtonView"), QStringLiteral("SpeakerButtonView"),
      QStringLiteral("CameraButtonView"),     QStringLiteral("MeetingMemberButtonView"),
      QStringLiteral("InviteButtonView"),     QStringLiteral("ShareButtonView"),
      QStringLiteral("MicrophoneExtendView"), QStringLiteral("SpeakerExtendView"),
      QStringLiteral("CameraExtendView"),     QStringLiteral("MeetingTitleView"),
      QStringLiteral("ShowVideoListView"),    QStringLiteral("ApplySpeakerView"),
      QStringLiteral("SharingImageView"),     QStringLiteral("RecordButtonView"),
      QStringLiteral("DataMeetingView"),      QStringLiteral("TabbarView"),
      QStringLiteral("MenuExtendView"),       QStringLiteral("SmallListView"),
  };
  return keys;
}

// Maps a key to its view by position, and gives null for an unknown key or a view that does not
// exist or lies elsewhere. The array is rebuilt on each call, so a replaced menu or list pointer
// is picked up at once.
QWidget* MeetingSharingViewController::trackedViewOf(const QString& key) const {
  const QStringList& keys = hoverKeys();
  QWidget* const views[] = {
      microphoneButtonView,
      speakerButtonView,
      cameraButtonView,
      meetingMemberButtonView,
      inviteButtonView,
      shareButtonView,
      microphoneExtendView,
      speakerExtendView,
      cameraExtendView,
      meetingTitleView,
      showVideoListView,
      applySpeakerView,
      sharingImageView,
      recordButtonView,
      dataMeetingView,
      tabbarView,
      menuExtendViewController.data(),
      smallVideoListViewController.data(),
  };
  // For example "CameraExtendView" is at index 8 in hoverKeys(), and views[8] is cameraExtendView.
  // An unknown key gives -1, which must be caught before it is used as an index.
  const qsizetype at = keys.indexOf(key);
  if (at < 0) return nullptr;
  QWidget* view = views[at];
  // The device menu's and the list's areas count while they lie here.
  if (view == nullptr || (view != this && !isAncestorOf(view))) return nullptr;
  return view;
}

void MeetingSharingViewController::initMouseHoverEvent() {
  // The areas follow their views' visible frames (trackedAreaInGlobal);
  // the pointer is watched while the toolbar shows (startTracking).
  for (const QString& key : hoverKeys()) {
    // Tags the views that lie in the toolbar at the time of the call; trackedViewOf() gives null
    // for a menu or list that is not in it, and that one gets no tag.
    if (QWidget* view = trackedViewOf(key)) view->setProperty("HoverButtonKey", key);
  }
}

// Works out the area afresh on each call, so there is no stored rectangle to update when a part
// moves. A hidden part gives a null rectangle, which contains no point, so callers need no
// separate test for visibility.
QRect MeetingSharingViewController::trackedAreaInGlobal(const QString& key) const {
  QWidget* view = trackedViewOf(key);
  // isHidden() covers a view hidden by itself, isVisibleTo() one whose parent inside the toolbar
  // is hidden, and isVisible() a toolbar that is not on screen.
  if (view == nullptr || view->isHidden() || !isVisible() || (view != this && !view->isVisibleTo(this))) {
    return {};
  }
  return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

// May be called repeatedly: showTabBar() calls it each time the bar comes back, and tracking_
// turns the later calls into no-ops. The filter sits on the application because the pointer must
// also be seen over child widgets and floating panels.
void MeetingSharingViewController::startTracking() {
  if (tracking_ || QCoreApplication::instance() == nullptr) return;
  QCoreApplication::instance()->installEventFilter(this);
  tracking_ = true;
}

void MeetingSharingViewController::stopTracking() {
  if (!tracking_) return;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
  tracking_ = false;
  // The keys are dropped without calling mouseExited(), so flags and images set on entry stay as
  // they are. clearViewController() therefore resets the flags itself. With tracking on again, the
  // first move reports its areas as newly entered.
  hoveredKeys_.clear();
}

bool MeetingSharingViewController::isTrackedEventTarget(const QObject* target) const {
  const auto* w = qobject_cast<const QWidget*>(target);
  if (w == nullptr) return false;
  // isAncestorOf() is false for the widget itself and for widgets in another window, hence the
  // separate test for this. Panels floating in windows of their own are matched through
  // openPanels() instead.
  return w == this || isAncestorOf(w);
}

// Lists the participant list and the quality monitor while they are attached and visible, in that
// order. The casts give both pointers one type for the loop. The pointers are gathered anew for
// each use and are not owned by the result.
std::vector<QWidget*> MeetingSharingViewController::openPanels() const {
  std::vector<QWidget*> panels;
  for (MeetingPanel* panel : {static_cast<MeetingPanel*>(meetingMemberViewController.data()),
                              static_cast<MeetingPanel*>(qualityMonitorViewController.data())}) {
    if (panel != nullptr && panel->isViewInSuperview() && panel->isVisible()) panels.push_back(panel);
  }
  return panels;
}

// Sees the application's events and picks out three kinds: layout changes of the toolbar's direct
// children, the pointer leaving the surrounding window, and mouse events over the toolbar or an
// open panel. Returning true keeps an event from its widget, which happens just for a drag that
// began in or passes over a panel; the rest goes on to the base class.
bool MeetingSharingViewController::eventFilter(QObject* watched, QEvent* event) {
  if (!tracking_) return MeetingPanel::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  // A part of the toolbar shown, hidden, moved or resized: the panel's
  // pointer mask follows (on the next turn, once the change is in effect).
  if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) &&
      watched->parent() == this) {
    // One queued update serves all the changes of a turn: when showTabBar() shows several parts,
    // the first event queues the call and the others find the flag set.
    if (!maskUpdatePending_) {
      maskUpdatePending_ = true;
      QPointer<MeetingSharingViewController> weak(this);
      QMetaObject::invokeMethod(
          this,
          [weak] {
            if (weak == nullptr) return;
            // Cleared before the update, so a part that changes during updatePointerMask() can
            // queue another one.
            weak->maskUpdatePending_ = false;
            weak->updatePointerMask();
          },
          Qt::QueuedConnection);
    }
    return MeetingPanel::eventFilter(watched, event);
  }
  // Once the pointer is outside the window no further move may arrive to show that it left the
  // areas, so they are left here. A toolbar that is its own window is excluded by the second test.
  if (type == QEvent::Leave && watched == window() && window() != this) {
    pointerLeftAll();
    return MeetingPanel::eventFilter(watched, event);
  }
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
    return MeetingPanel::eventFilter(watched, event);
  }
  auto* target = qobject_cast<QWidget*>(watched);
  if (target == nullptr) return MeetingPanel::eventFilter(watched, event);
  const bool inToolbar = isTrackedEventTarget(target);
  QWidget* inPanel = nullptr;
  for (QWidget* panel : openPanels()) {
    // There is no early exit, so if both panels matched, the later one in openPanels() would be
    // taken.
    if (panel == target || panel->isAncestorOf(target)) inPanel = panel;
  }
  if (!inToolbar && inPanel == nullptr) return MeetingPanel::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF global = mouse->globalPosition();
  // Once per event, however far it propagates.
  if (static_cast<int>(type) == lastPointerType_ && mouse->timestamp() == lastPointerStamp_ &&
      global == lastPointerGlobal_) {
    return MeetingPanel::eventFilter(watched, event);
  }
  lastPointerType_ = static_cast<int>(type);
  lastPointerStamp_ = mouse->timestamp();
  lastPointerGlobal_ = global;
  // Taken from the global position because the event's local one is relative to whichever widget
  // received it, possibly in another window. The mouse handlers below all expect toolbar
  // coordinates.
  const QPointF inView = mapFromGlobal(global);
  switch (type) {
    case QEvent::MouseMove:
      if (inToolbar) {
        pointerMovedToGlobal(global.toPoint());
      } else {
        // The pointer is over a panel outside the toolbar, which may cover toolbar areas. Those
        // areas must not count as hovered even if their rectangles contain the point.
        pointerLeftAll();
      }
      // The button state is checked as well as isDraged, so a drag whose release was not seen does
      // not go on following a pointer with no button held.
      if (isDraged && (mouse->buttons() & Qt::LeftButton)) {
        mouseDraggedAt(inView);
        if (inPanel != nullptr) {
          event->accept();
          return true;
        }
      }
      break;
    case QEvent::MouseButtonPress:
      // The search for a control ends at the panel when the press is in one, otherwise at the
      // toolbar, so what encloses them does not affect the result.
      if (mouse->button() == Qt::LeftButton &&
          !mstl::isControlPress(target, inPanel != nullptr ? inPanel : static_cast<QWidget*>(this))) {
        mouseDownAt(inView);
        // A panel's drag is the toolbar's alone (its window would move
        // itself too).
        if (inPanel != nullptr && isDraged) {
          event->accept();
          return true;
        }
      }
      break;
    case QEvent::MouseButtonRelease:
      if (mouse->button() == Qt::LeftButton) {
        // Read before mouseUpAt(), which clears isDraged; afterwards it could no longer be told
        // that this release ended a panel drag and has to be kept from the panel.
        const bool panelDrag = isDraged && inPanel != nullptr;
        mouseUpAt(inView);
        if (panelDrag) {
          event->accept();
          return true;
        }
      }
      break;
    default:
      break;
  }
  return MeetingPanel::eventFilter(watched, event);
}

// Compares the areas under the pointer with those of the previous move and reports the
// differences. Areas can overlap, as a button view lying on the tab bar does, so several keys may
// be hovered at once. Going from the microphone to the speaker button exits the first key, enters
// the second and leaves a shared "TabbarView" alone.
void MeetingSharingViewController::pointerMovedToGlobal(const QPoint& global) {
  QStringList now;
  for (const QString& key : hoverKeys()) {
    if (trackedAreaInGlobal(key).contains(global)) now.append(key);
  }
  const QStringList before = hoveredKeys_;
  // Stored before the handlers run, so they see the new set. Exits come before entries, so state
  // cleared by the old area cannot overwrite what the new area sets.
  hoveredKeys_ = now;
  for (const QString& key : before) {
    if (!now.contains(key)) mouseExited(key);
  }
  for (const QString& key : now) {
    if (!before.contains(key)) mouseEntered(key);
  }
  // Runs after the entries because mouseMovedAt() reads isMoveInVideoListView, which
  // mouseEntered() may just have set. Keys without a branch in mouseEntered(), such as
  // "SharingImageView", matter here: they make the list non-empty while the bar is hidden, so a
  // move can bring it back.
  if (!now.isEmpty()) mouseMovedAt(mapFromGlobal(QPointF(global)));
}

void MeetingSharingViewController::pointerLeftAll() {
  // Works on a copy, since the member is emptied before the exits are reported. A second call
  // finds no keys and does nothing.
  const QStringList before = hoveredKeys_;
  hoveredKeys_.clear();
  for (const QString& key : before) mouseExited(key);
}

// Returns the toolbar to its starting look and stops its timers and tracking. Each one-shot timer
// is stopped together with its flag: a flag left true would claim a pending timer and keep
// mouseExited() from starting the next one.
void MeetingSharingViewController::clearViewController() {
  meetingContinueTimer_->stop();
  sharingTabbarTimerObject_->stop();
  sharingTabbarTimer_ = false;
  showSpeakerViewTimerObject_->stop();
  showSpeakerViewTimer_ = false;
  stopTracking();
  isMouseInSmallListView = false;
  isMoveInVideoListView = false;
  isDraged = false;
  isDragVideoList = false;
  meetingManageView->hide();
  confirmEndMeetingView->hide();
  showVideoListView->hide();
  showListViewButton->hide();
  showVideoListViewHeightConstraint.constant = meetingpresenters::kSharingBarHeight;
  // The parts are shown one by one because showTabBar() would also call startTracking() and undo
  // the stop above.
  meetingTitleView->show();
  tabbarView->show();
  speakerLabel->show();
  sharingImageView->hide();
}

// ---------------------------------------------------------------- entered and exited

void MeetingSharingViewController::mouseEntered(const QString& key) {
  // With no device menu open the type is -1, which equals none of the arrow types 0, 1 and 2, so
  // every arrow gets its downward image.
  const int menuType = isDeviceMenuOpen() ? menuExtendViewController->menuType() : -1;
  if (key == QLatin1String("MicrophoneButtonView")) {
    microphoneArrowButton->show();
    setButtonImage(microphoneButton, stateImageName("静音-关闭", "静音-开启", microphoneButton->state(), true));
  } else if (key == QLatin1String("SpeakerButtonView")) {
    speakerArrowButton->show();
    setButtonImage(speakerButton, stateImageName("扬声器-开启", "扬声器-关闭", speakerButton->state(), true));
  } else if (key == QLatin1String("CameraButtonView")) {
    cameraArrowButton->show();
    setButtonImage(cameraButton, stateImageName("摄像头-开启", "摄像头-关闭", cameraButton->state(), true));
  } else if (key == QLatin1String("MeetingMemberButtonView")) {
    setButtonImage(meetingMemberButton, QStringLiteral("会议管理-hover"));
  } else if (key == QLatin1String("InviteButtonView")) {
    setButtonImage(inviteButton, QStringLiteral("邀请-hover"));
  } else if (key == QLatin1String("ShareButtonView")) {
    setButtonImage(shareButton, QStringLiteral("停止共享-hover"));
  } else if (key == QLatin1String("MicrophoneExtendView") || key == QLatin1String("SpeakerExtendView") ||
             key == QLatin1String("CameraExtendView")) {
    const int type = key == QLatin1String("MicrophoneExtendView") ? 0
                     : key == QLatin1String("SpeakerExtendView")  ? 1
                                                                  : 2;
    MeetingTabbarButton* arrow = arrowOfType(type);
    arrow->show();
    setButtonImage(arrow, menuType == type ? QStringLiteral("三角箭头-hover") : QStringLiteral("三角箭头-下-hover"));
  } else if (key == QLatin1String("ShowVideoListView")) {
    // Set for as long as the pointer is over the collapsed bar; hideSpeakerViewButton() reads it
    // when its timer fires.
    isMoveInVideoListView = true;
    showSpeakerViewButton();
  } else if (key == QLatin1String("ApplySpeakerView")) {
    if (applySpeakerButton->isEnabled()) setButtonImage(applySpeakerButton, QStringLiteral("申请发言-hover"));
  } else if (key == QLatin1String("RecordButtonView")) {
    setButtonImage(recordButton, recordButton->state() == meetingpresenters::kSharingStateOff
                                     ? QStringLiteral("工具栏开始录像-hover")
                                     : QStringLiteral("工具栏结束录像-hover"));
  } else if (key == QLatin1String("DataMeetingView")) {
    setButtonImage(dataMeetingButton, stateImageName("停止协作", "数据协作", dataMeetingButton->state(), true));
  } else if (key == QLatin1String("SmallListView")) {
    // The flag is kept beside hoveredKeys_ so that updateTime() can notice a list that moved away
    // from under a resting pointer. The delegate is told of both changes.
    isMouseInSmallListView = true;
    if (delegate_ != nullptr) delegate_->meetingSharingViewControllerIsMouseMovedInSmallListView(true);
  }
}

void MeetingSharingViewController::mouseExited(const QString& key) {
  const int menuType = isDeviceMenuOpen() ? menuExtendViewController->menuType() : -1;
  if (key == QLatin1String("MicrophoneButtonView")) {
    setButtonImage(microphoneButton, stateImageName("静音-关闭", "静音-开启", microphoneButton->state(), false));
  } else if (key == QLatin1String("SpeakerButtonView")) {
    setButtonImage(speakerButton, stateImageName("扬声器-开启", "扬声器-关闭", speakerButton->state(), false));
  } else if (key == QLatin1String("CameraButtonView")) {
    setButtonImage(cameraButton, stateImageName("摄像头-开启", "摄像头-关闭", cameraButton->state(), false));
  } else if (key == QLatin1String("RecordButtonView")) {
    setButtonImage(recordButton, recordButton->state() == meetingpresenters::kSharingStateOff
                                     ? QStringLiteral("工具栏开始录像")
                                     : QStringLiteral("工具栏结束录像"));
  } else if (key == QLatin1String("DataMeetingView")) {
    setButtonImage(dataMeetingButton, stateImageName("停止协作", "数据协作", dataMeetingButton->state(), false));
  } else if (key == QLatin1String("MeetingMemberButtonView")) {
    // While the manage view is open its button keeps the hover image, which marks it as active
    // after the pointer has gone.
    setButtonImage(meetingMemberButton, meetingManageView->isHidden() ? QStringLiteral("会议管理-normal")
                                                                      : QStringLiteral("会议管理-hover"));
  } else if (key == QLatin1String("InviteButtonView")) {
    setButtonImage(inviteButton, QStringLiteral("邀请-normal"));
  } else if (key == QLatin1String("ShareButtonView")) {
    setButtonImage(shareButton, QStringLiteral("停止共享-normal"));
  } else if (key == QLatin1String("MicrophoneExtendView") || key == QLatin1String("SpeakerExtendView") ||
             key == QLatin1String("CameraExtendView")) {
    const int type = key == QLatin1String("MicrophoneExtendView") ? 0
                     : key == QLatin1String("SpeakerExtendView")  ? 1
                                                                  : 2;
    // The arrow whose menu is open keeps its raised hover image; the other arrows go back to the
    // normal downward one.
    setButtonImage(arrowOfType(type),
                   menuType == type ? QStringLiteral("三角箭头-hover") : QStringLiteral("三角箭头-下-normal"));
  } else if (key == QLatin1String("ShowVideoListView")) {
    isMoveInVideoListView = false;
    // One timer runs at a time. Leaving the bar again while it is pending neither restarts nor
    // extends it, and returning to the bar does not cancel it; the decision is made when it fires.
    if (!showSpeakerViewTimer_) {
      showSpeakerViewTimer_ = true;
      showSpeakerViewTimerObject_->startOnce(kExpandButtonMs, this, [this] { hideSpeakerViewButton(); });
    }
  } else if (key == QLatin1String("ApplySpeakerView")) {
    if (applySpeakerButton->isEnabled()) setButtonImage(applySpeakerButton, QStringLiteral("申请发言-normal"));
  } else if (key == QLatin1String("SmallListView")) {
    isMouseInSmallListView = false;
    if (delegate_ != nullptr) delegate_->meetingSharingViewControllerIsMouseMovedInSmallListView(false);
  }
}

// ---------------------------------------------------------------- the tick and auto-hide

void MeetingSharingViewController::updateTime() {
  meetingTimeCount += 1;
  const QString time = QString::fromStdString(orb::TimeUtil::getTimeStringWithDurationSeconds(meetingTimeCount));
  setTitleText(QStringLiteral("%1 %2").arg(time, meetingName_));
  if (meetingpresenters::sharingTickStartsAutoHide(sharingTabbarTimer_)) {
    // Stays true after the timer has fired too, so it means "counting down or already hidden".
    // mouseMovedAt() and showTopTitleView() rely on that to know that there is something to bring
    // back.
    sharingTabbarTimer_ = true;
    sharingTabbarTimerObject_->startOnce(kAutoHideMs, this, [this] { hideTabBar(); });
  }
  // The pointer may have left the list without a leave (the list moved
  // away under it).
  if (isMouseInSmallListView && smallVideoListViewController != nullptr) {
    const QRect list = smallVideoListViewController->geometry();
    if (!list.contains(mapFromGlobal(QCursor::pos()))) {
      isMouseInSmallListView = false;
      // The key goes as well as the flag; otherwise the next move inside the list would find it
      // already hovered and mouseEntered() would not be called.
      hoveredKeys_.removeAll(QStringLiteral("SmallListView"));
      if (delegate_ != nullptr) delegate_->meetingSharingViewControllerIsMouseMovedInSmallListView(false);
    }
  }
}

void MeetingSharingViewController::hideTabBar() {
  // The decision takes the open device menu into account. If it says no, everything stays shown
  // and sharingTabbarTimer_ stays true.
  if (!meetingpresenters::sharingAutoHideHides(isDeviceMenuOpen())) return;
  // The manage view is hidden along with the bar, so its button must not keep the image that
  // stands for an open view.
  setButtonImage(meetingMemberButton, QStringLiteral("会议管理-normal"));
  meetingTitleView->hide();
  tabbarView->hide();
  speakerLabel->hide();
  meetingManageView->hide();
  // The small image takes the bar's place. It is a tracked area, so the pointer moving over it
  // leads back to mouseMovedAt().
  sharingImageView->show();
  sharingImageView->raise();
  updatePointerMask();
}

// Reverses hideTabBar() except for the manage view, which stays closed. It does not touch the
// auto-hide timer; callers that bring the bar back stop it first.
void MeetingSharingViewController::showTabBar() {
  meetingTitleView->show();
  tabbarView->show();
  speakerLabel->show();
  sharingImageView->hide();
  startTracking();
  updatePointerMask();
}

bool MeetingSharingViewController::isTabBarHidden() const { return tabbarView->isHidden(); }

void MeetingSharingViewController::mouseMovedAt(const QPointF& point) {
  bool insideList = false;
  // The list's geometry is relative to its parent, so it is compared with the point just while the
  // list lies in the toolbar.
  if (SmallVideoListViewController* list = smallVideoListViewController; list != nullptr && isAncestorOf(list)) {
    insideList = list->geometry().contains(point.toPoint());
  }
  if (!meetingpresenters::sharingPointerBringsBack(insideList, isMoveInVideoListView, sharingTabbarTimer_)) return;
  // The countdown is dropped, not restarted here: with the flag false, the next updateTime() tick
  // can arm a fresh one. With a 1 s tick and a 5 s delay, the bar then hides about 5 to 6 s after
  // the last such move.
  sharingTabbarTimerObject_->stop();
  sharingTabbarTimer_ = false;
  showTabBar();
}

void MeetingSharingViewController::showTopTitleView() {
  logCall("showTopTitleView");
  // The flag is false while no countdown is pending and the bar has not been auto-hidden, so there
  // is nothing to undo.
  if (!sharingTabbarTimer_) return;
  sharingTabbarTimerObject_->stop();
  sharingTabbarTimer_ = false;
  showTabBar();
}

// ---------------------------------------------------------------- the small-video list

void MeetingSharingViewController::layoutVideoListBar() {
  if (showVideoListView == nullptr) return;
  int barWidth = mstl::kSharingTrackListBarWidth;
  if (smallVideoListViewController != nullptr && smallVideoListViewController->width() > 0) {
    barWidth = smallVideoListViewController->width();
  }
  const int barHeight = static_cast<int>(showVideoListViewHeightConstraint.constant);
  showVideoListView->setGeometry(width() - static_cast<int>(showVideoListViewTrailingConstraint.constant) - barWidth,
                                 static_cast<int>(showVideoListViewTopConstraint.constant), barWidth, barHeight);
  // Leaves 6 to the right of the button and centres it vertically: in a bar 191 wide and 40 high
  // it lies at x 165 and y 10.
  showListViewButton->setGeometry(barWidth - mstl::kSharingTrackExpandSide - 6,
                                  (barHeight - mstl::kSharingTrackExpandSide) / 2, mstl::kSharingTrackExpandSide,
                                  mstl::kSharingTrackExpandSide);
}

void MeetingSharingViewController::initVideoListTableView() {
  logCall("initVideoListTableView");
  takeSharedPanels();
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  // A visible bar is what marks the list as collapsed; no separate flag is kept.
  if (!showVideoListView->isHidden()) {
    // A collapsed list stays collapsed.
    list->hide();
    updatePointerMask();
    return;
  }
  // Detached first, whichever view holds it, then added to the toolbar, which also shows and
  // raises it. Its size is read for the placement after its two inner views have been shown.
  list->removeFromSuperview();
  if (list->topView != nullptr) list->topView->show();
  if (list->speakerView != nullptr) list->speakerView->show();
  list->addToView(this);
  const meetingpresenters::SharingListPlacement placement =
      meetingpresenters::sharingListPlacement(width(), height(), height(), list->width(), list->height());
  list->move(static_cast<int>(placement.x), static_cast<int>(placement.y));
  updatePointerMask();
  QPointer<MeetingSharingViewController> weak(this);
  // The bar's constants on the next turn, once the list's frame is in effect.
  QMetaObject::invokeMethod(
      this,
      [weak, placement] {
        if (weak == nullptr) return;
        weak->showVideoListViewTopConstraint.constant = placement.barTop;
        weak->showVideoListViewTrailingConstraint.constant = placement.barTrailing;
        weak->showVideoViewOriginalTopValue = placement.barTop;
        weak->showVideoViewOriginalTrailingValue = placement.barTrailing;
        weak->layoutVideoListBar();
      },
      Qt::QueuedConnection);
}

void MeetingSharingViewController::reloadSharingViewVideoListTableView() {
  logCall("reloadSharingViewVideoListTableView");
  takeSharedPanels();
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr || !isAncestorOf(list)) return;
  // The bar has to be laid out first, because the list's position is derived from the bar's x and
  // y. This holds while the bar is hidden too, since its geometry is still kept up to date.
  layoutVideoListBar();
  const meetingpresenters::SharingPoint origin =
      meetingpresenters::sharingListOriginFromBar(showVideoListView->x(), showVideoListView->y());
  list->move(static_cast<int>(origin.x), static_cast<int>(origin.y));
  updatePointerMask();
}

void MeetingSharingViewController::hideVideoListTableView() {
  logCall("hideVideoListTableView");
  takeSharedPanels();
  // Only the list this toolbar holds (the meeting window keeps its own).
  if (smallVideoListViewController == nullptr || !isAncestorOf(smallVideoListViewController)) return;
  // The bar is brought to its current place before it is shown, so it does not appear at an old
  // position. The list stays a child of the toolbar while hidden, which lets a drag of the bar
  // carry it along.
  layoutVideoListBar();
  showVideoListView->show();
  showVideoListView->raise();
  smallVideoListViewController->hide();
  updatePointerMask();
}

void MeetingSharingViewController::showVideoListButtonClicked() {
  takeSharedPanels();
  // Hiding the bar ends the collapsed state that initVideoListTableView() checks. Its geometry
  // remains usable and places the list below, so a list collapsed, dragged as a bar and expanded
  // opens at the new place.
  showVideoListView->hide();
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list != nullptr) {
    if (list->topView != nullptr) list->topView->show();
    if (list->speakerView != nullptr) list->speakerView->show();
    if (!isAncestorOf(list)) list->addToView(this);
    list->show();
    list->raise();
    layoutVideoListBar();
    const meetingpresenters::SharingPoint origin =
        meetingpresenters::sharingListOriginFromBar(showVideoListView->x(), showVideoListView->y());
    list->move(static_cast<int>(origin.x), static_cast<int>(origin.y));
  }
  updatePointerMask();
}

void MeetingSharingViewController::showSpeakerViewButton() {
  showListViewButton->show();
  // The bar grows to make room for the button, and layoutVideoListBar() applies the new height.
  // hideSpeakerViewButton() sets the lower height again.
  showVideoListViewHeightConstraint.constant = meetingpresenters::kSharingBarHeightWithButton;
  layoutVideoListBar();
  updatePointerMask();
}

void MeetingSharingViewController::hideSpeakerViewButton() {
  // Does nothing unless an exit from the bar has armed the timer.
  if (!showSpeakerViewTimer_) return;
  showSpeakerViewTimerObject_->stop();
  // Cleared before the decision, so that a later exit can arm the timer again even if the button
  // stays this time, for instance because the pointer is back over the bar.
  showSpeakerViewTimer_ = false;
  const bool listHidden = smallVideoListViewController == nullptr || smallVideoListViewController->isHidden();
  if (!meetingpresenters::sharingExpandButtonHides(true, listHidden, isMoveInVideoListView)) return;
  showListViewButton->hide();
  showVideoListViewHeightConstraint.constant = meetingpresenters::kSharingBarHeight;
  layoutVideoListBar();
  updatePointerMask();
}

// ---------------------------------------------------------------- drags

QRect MeetingSharingViewController::panelFrameInView(const QWidget* panel) const {
  if (panel == nullptr) return {};
  if (isAncestorOf(panel)) return QRect(panel->mapTo(this, QPoint(0, 0)), panel->size());
  const QWidget* holder = panel->window();
  return QRect(mapFromGlobal(holder->pos()), holder->frameGeometry().size());
}

void MeetingSharingViewController::movePanelTo(QWidget* panel, const QPoint& originInView) {
  if (panel == nullptr) return;
  if (isAncestorOf(panel)) {
    // move() expects coordinates of the panel's own parent, which need not be the toolbar itself,
    // so the origin is converted first.
    panel->move(panel->parentWidget()->mapFrom(this, originInView));
    return;
  }
  // A floating panel moves with its window.
  panel->window()->move(mapToGlobal(originInView));
}

// Takes a snapshot of the pointer and of what could be dragged, then lets sharingDragStart()
// choose between panel, list and bar. A later mouseDraggedAt() works from these values, so they
// must all be set before isDraged matters.
void MeetingSharingViewController::mouseDownAt(const QPointF& point) {
  takeSharedPanels();
  originalX = point.x();
  originalY = point.y();
  isDragVideoList = false;
  bool insidePanel = false;
  QWidget* pressedPanel = nullptr;
  for (QWidget* panel : openPanels()) {
    const QRect frame = panelFrameInView(panel);
    originalFrameX = frame.x();
    originalFrameY = frame.y();
    if (frame.contains(point.toPoint())) {
      insidePanel = true;
      pressedPanel = panel;
    }
  }
  bool insideList = false;
  bool insideBar = false;
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list != nullptr && isAncestorOf(list)) {
    // Recorded for a hidden list as well, because dragging the collapsed bar also moves the list
    // behind it. A hidden list cannot be hit by the press, though.
    videoListOriginalPoint = list->pos();
    insideList = !list->isHidden() && list->geometry().contains(point.toPoint());
  }
  // The bar's constants are saved even when the list is pressed, since a drag of either one moves
  // both.
  showVideoViewOriginalTopValue = showVideoListViewTopConstraint.constant;
  showVideoViewOriginalTrailingValue = showVideoListViewTrailingConstraint.constant;
  insideBar = !showVideoListView->isHidden() && showVideoListView->geometry().contains(point.toPoint());
  const meetingpresenters::SharingDragStart start =
      meetingpresenters::sharingDragStart(insidePanel, insideList, insideBar);
  if (start.drag) isDraged = true;
  if (start.videoList) {
    isDragVideoList = true;
    if (list != nullptr) list->setFocus(Qt::MouseFocusReason);
  } else if (pressedPanel != nullptr) {
    pressedPanel->setFocus(Qt::MouseFocusReason);
  }
}

void MeetingSharingViewController::mouseDraggedAt(const QPointF& point) {
  if (!isDraged) return;
  // Each move is computed from the press point and the saved origins, not from the previous move,
  // so rounding errors do not add up. If the press was at x 100 and the pointer is now at 130, the
  // offset handed on is the full 30.
  const meetingpresenters::SharingPoint press{originalX, originalY};
  const meetingpresenters::SharingPoint now = mstl::sharingPointOf(point);
  if (isDragVideoList) {
    if (SmallVideoListViewController* list = smallVideoListViewController; list != nullptr && isAncestorOf(list)) {
      const meetingpresenters::SharingPoint origin = meetingpresenters::sharingDraggedOrigin(
          {static_cast<double>(videoListOriginalPoint.x()), static_cast<double>(videoListOriginalPoint.y())}, press,
          now);
      // List and bar are moved in step, whichever of them is visible, so collapsing or expanding
      // after the drag happens in the same place.
      list->move(qRound(origin.x), qRound(origin.y));
    }
    const meetingpresenters::SharingBarConstants bar = meetingpresenters::sharingDraggedBar(
        {showVideoViewOriginalTopValue, showVideoViewOriginalTrailingValue}, press, now);
    showVideoListViewTopConstraint.constant = bar.top;
    showVideoListViewTrailingConstraint.constant = bar.trailing;
    layoutVideoListBar();
  } else {
    const meetingpresenters::SharingPoint origin =
        meetingpresenters::sharingDraggedOrigin({originalFrameX, originalFrameY}, press, now);
    for (QWidget* panel : openPanels()) movePanelTo(panel, QPoint(qRound(origin.x), qRound(origin.y)));
  }
  // The parts have moved within the toolbar, so the area in which it takes the pointer has to
  // follow during the drag too.
  updatePointerMask();
}

// Ends either kind of drag. Nothing is moved here: the last mouseDraggedAt() has set the final
// place. A release without a drag just writes false again.
void MeetingSharingViewController::mouseUpAt(const QPointF& /*point*/) {
  isDraged = false;
  isDragVideoList = false;
}

}  // namespace orbui
