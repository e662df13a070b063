// The pointer and the keyboard.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "base/keyboardaccess.h"
#include "base/ndalertviewcontroller.h"
#include "chat/chatimages.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "meetingpresenters/pointerpresenter.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "orb/meeting/meetingmodel.h"

namespace orbui {

namespace meetingview_pointer_local {

// Turns pointer and key events of the meeting window into calls on MeetingViewController. Tracking
// areas filter the window and a few named views: enters and exits arrive with the area's key,
// while moves, presses, drags and releases come from the "SelfView" area in window coordinates. A
// press records the start values that later drags measure from, and a release ends a list drag in
// full screen. Hit tests compare the pointer with frameInWindow, so both sides must stay in window
// coordinates. Keys are reduced to a space or escape code, and the meetingpresenters functions
// decide from a snapshot of state what the controller then carries out.
constexpr char kSelfViewKey[] = "SelfView";
constexpr char kShowListViewKey[] = "ShowListView";
// The small-video list's frame less its foot for the paging arrows.
constexpr int kListFootHeight = 56;

// A tracking area: the pointer's entries, exits and (over the meeting view)
// moves, presses, drags and releases on a named view, passed to the meeting
// view with the area's key. The events go on. The meeting view's own area
// watches its window as the desktop sees it, so every pointer event of the
// window passes, whichever child takes it; without a window the view.
class MeetingTrackingArea : public QObject {
 public:
  // The view is the QObject parent, so the area dies with it; addFrameTrackingArea also reads that
  // parent to find out whether a view already has an area.
  MeetingTrackingArea(QWidget* view, QString key, MeetingViewController* owner)
      : QObject(view), view_(view), owner_(owner), key_(std::move(key)) {
    setObjectName(QStringLiteral("trackingArea.") + key_);
    view->setAttribute(Qt::WA_Hover, true);
    // Mouse tracking makes moves arrive with no button held, which the hover logic in mouseMoved
    // needs. The other areas forward enters and exits only.
    if (isSelfView()) {
      view->setMouseTracking(true);
      QWidget* top = view->window();
      // windowHandle() is null until the native window exists. The choice is made once, here, so
      // an area built too early keeps watching the view until refreshMouseTracingArea builds
      // another.
      if (top != view && top->windowHandle() != nullptr) watchedWindow_ = top->windowHandle();
    }
    watched()->installEventFilter(this);
  }
  // The watched window can outlive the area, so the filter is taken off by hand. Tracking is
  // switched off here as well, which is why a replacement area must be built after the old one is
  // deleted: the other way round, the old destructor would undo the new area's tracking.
  ~MeetingTrackingArea() override {
    if (QObject* w = watched()) w->removeEventFilter(this);
    if (view_ != nullptr && isSelfView()) view_->setMouseTracking(false);
  }
  const QString& key() const { return key_; }

 protected:
  bool eventFilter(QObject* watchedObject, QEvent* event) override {
    // owner_ is a QPointer and turns null when the controller is destroyed, so late events during
    // teardown are passed on without a call.
    if (watchedObject != watched() || owner_ == nullptr) return false;
    switch (event->type()) {
      case QEvent::Enter:
        owner_->mouseEntered(key_);
        break;
      case QEvent::Leave:
        owner_->mouseExited(key_);
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
        // The cast holds because the four event types listed above are delivered as QMouseEvent.
        if (isSelfView()) passMouse(static_cast<QMouseEvent*>(event));
        break;
      default:
        break;
    }
    // False lets the event travel on to its real receiver; the area only observes.
    return false;
  }

 private:
  bool isSelfView() const { return key_ == QLatin1String(kSelfViewKey); }
  // Falls back to the view when no window was found or when the window has since been destroyed,
  // as the QPointer is null in both cases.
  QObject* watched() const {
    if (watchedWindow_ != nullptr) return watchedWindow_.data();
    return view_.data();
  }
  // Positions from a watched QWindow are already in window coordinates. Those from a view are its
  // own and need mapping: with the view at (0, 40) in its window, (10, 5) becomes (10, 45).
  void passMouse(QMouseEvent* mouse) {
    QPointF inWindow = mouse->position();
    if (watchedWindow_ == nullptr && view_ != nullptr && view_->window() != view_) {
      inWindow = view_->mapTo(view_->window(), mouse->position());
    }
    switch (mouse->type()) {
      case QEvent::MouseMove:
        // Only the left button makes a drag. A move with just the right button held still counts
        // as hovering.
        if (mouse->buttons() & Qt::LeftButton) {
          owner_->mouseDragged(inWindow);
        } else {
          owner_->mouseMoved(inWindow);
        }
        break;
      case QEvent::MouseButtonPress:
        // Qt sends press, release, double click, release for two quick clicks, so the controller
        // sees a count of 1 first and then the call from the double-click case below.
        if (mouse->button() == Qt::LeftButton) owner_->mouseDown(inWindow, 1);
        break;
      case QEvent::MouseButtonDblClick:
        // A button takes its own presses: two quick clicks on one (a menu's
        // button opened and closed) are two presses, never the background's
        // double click.
        if (mouse->button() == Qt::LeftButton) owner_->mouseDown(inWindow, onAButton(mouse) ? 1 : 2);
        break;
      case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) owner_->mouseUp(inWindow);
        break;
      default:
        break;
    }
  }

  // The press lands on a button of the window.
  static bool onAButton(const QMouseEvent* mouse) {
    // Walks from the deepest widget under the pointer up to its window, so a label or icon placed
    // inside a button also counts as the button.
    for (QWidget* at = QApplication::widgetAt(mouse->globalPosition().toPoint()); at != nullptr;
         at = at->isWindow() ? nullptr : at->parentWidget()) {
      if (qobject_cast<QAbstractButton*>(at) != nullptr) return true;
    }
    return false;
  }

  QPointer<QWidget> view_;
  QPointer<QWindow> watchedWindow_;
  QPointer<MeetingViewController> owner_;
  QString key_;
};

// A child's frame in the meeting window's coordinates (zero without one).
QRectF frameInWindow(const QWidget* view) {
  // An empty rectangle contains no point, so callers may hit-test a missing view without a check
  // of their own.
  if (view == nullptr || view->parentWidget() == nullptr) return QRectF();
  QWidget* top = view->window();
  // pos() is relative to the parent, hence the mapping through the parent. A child at (10, 20) in
  // a parent at (100, 50) of the window gets the origin (110, 70).
  return QRectF(QRect(view->parentWidget()->mapTo(top, view->pos()), view->size()));
}

// The window a widget lies in, as the desktop sees it (null without one).
QWindow* windowOf(const QWidget* widget) {
  // The result is also null for a widget whose window has no native handle yet, so callers must
  // test it before comparing.
  if (widget == nullptr) return nullptr;
  const QWidget* top = widget->window();
  return top != nullptr ? top->windowHandle() : nullptr;
}

// mouseMoved calls this for every pointer move, so the image is set only when its name differs
// from the button's imageName property.
void setButtonImage(QAbstractButton* button, const QString& image) {
  if (button != nullptr && button->property("imageName").toString() != image) setNamedImage(button, image);
}

}  // namespace meetingview_pointer_local

namespace mvptr = meetingview_pointer_local;

// ---------------------------------------------------------------- tracking areas

void MeetingViewController::addFrameTrackingArea(QWidget* view, const QString& hoverKey) {
  // A view gets at most one area, and a second call for it leaves the first key in force. Entries
  // of deleted views have become null and are skipped in the search.
  if (view == nullptr) return;
  for (const QPointer<QObject>& area : frameTrackingAreas_) {
    if (area != nullptr && area->parent() == view) return;
  }
  frameTrackingAreas_.emplace_back(new mvptr::MeetingTrackingArea(view, hoverKey, this));
}

// May be called again: the whole-view area is replaced, while views that already have an area keep
// it.
void MeetingViewController::openMouseOverflowEvent() {
  delete trackingArea.data();
  trackingArea = new mvptr::MeetingTrackingArea(this, QString::fromLatin1(mvptr::kSelfViewKey), this);
  addFrameTrackingArea(showVideoListView, QString::fromLatin1(mvptr::kShowListViewKey));
  hoverButtonDictionary = {
      {QStringLiteral("QualityMonitorHoverButton"), {qualityMonitorButton, QStringLiteral("质量检测")}},
      {QStringLiteral("ViewStyleChangeHoverButton"), {viewStyleChangeButton, QStringLiteral("画面风格")}},
      {QStringLiteral("HistoryHoverButton"), {historyButton, QStringLiteral("历史记录")}},
      {QStringLiteral("TopMeetingMemberHoverButton"), {topMeetingMemberButton, QStringLiteral("与会方列表")}},
  };
  // Each key must contain "HoverButton" and match its dictionary entry exactly, because
  // mouseEntered and mouseExited filter on that text and then look the button up by key.
  for (const auto& [key, entry] : hoverButtonDictionary) addFrameTrackingArea(entry.button, key);
  meetingLog(QStringLiteral("openMouseOverflowEvent"));
}

void MeetingViewController::refreshMouseTracingArea() {
  // A refresh only renews tracking that is on; it does not start it. The new area picks its window
  // again, which matters once the view has moved to another window or its native window has come
  // into being.
  if (trackingArea == nullptr) return;
  delete trackingArea.data();
  trackingArea = new mvptr::MeetingTrackingArea(this, QString::fromLatin1(mvptr::kSelfViewKey), this);
}

// Ends the moves, presses, drags and releases of the whole-view area. The areas in
// frameTrackingAreas_ stay, so their enters and exits still arrive.
void MeetingViewController::closeMouseOverflowEvent() {
  delete trackingArea.data();
  trackingArea = nullptr;
  meetingLog(QStringLiteral("closeMouseOverflowEvent"));
}

// ---------------------------------------------------------------- the pointer

void MeetingViewController::mouseMoved(const QPointF& p) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // 1. the history panel's close button
  if (closeHistoryViewButton != nullptr) {
    // The button's frame alone is not enough: the history panel may be hidden while the frame
    // still has its size and place.
    const bool over = mvptr::frameInWindow(closeHistoryViewButton).contains(p) && !meetingHistoryView->isHidden();
    mvptr::setButtonImage(closeHistoryViewButton,
                          getImageByImageNamed(over ? QStringLiteral("弹框面板-关闭-hover") : QStringLiteral("弹框面板-关闭")));
  }
  // 2. the bars come back
  if (isFullScreen && tabbarStatusTimer) {
    // The pending timer is dropped before the bars are shown, so further moves skip this block
    // until a timer has been set again.
    tabbarStatusTimer->cancel();
    tabbarStatusTimer.reset();
    showTabBar();
  }
  // 3. the layout chooser
  isMouseInSelectViewStyleView =
      !selectViewStyleView->isHidden() && mvptr::frameInWindow(selectViewStyleView).contains(p);

  // The speaker layout is handled completely in this branch and returns, so the gallery arrows
  // below are only touched in the other layout.
  if (detail->isSpeakerViewStyle()) {
    // 4. the small-video list's paging arrows
    SmallVideoListViewController* list = smallVideoListViewController;
    QRectF listFrame = list != nullptr && !list->isHidden() ? mvptr::frameInWindow(list) : QRectF();
    // A list 500 high leaves 444 for the hit test. The clamp matters for a list shorter than the
    // foot: QRectF::contains accepts a negative height and would match points above the list.
    listFrame.setHeight(std::max(0.0, listFrame.height() - mvptr::kListFootHeight));
    if (list != nullptr && listFrame.contains(p)) {
      // Paging needs at least two pages. With one page both arguments are false, though the
      // pointer flags below are still kept up to date.
      const bool pages = speakerViewTotalPage > 1;
      setPageUpViewShow(pages, pages);
      if (mvptr::frameInWindow(list->topPageControlView).contains(p)) {
        isMouseInTopPageButton = true;
        isMouseInBottomPageButton = false;
        // A disabled arrow keeps whatever image it has; only enabled ones switch between the hover
        // and normal image.
        if (list->topPageControlButton->isEnabled()) {
          mvptr::setButtonImage(list->topPageControlButton, getImageByImageNamed(QStringLiteral("向上翻页-hover")));
        }
      } else {
        isMouseInTopPageButton = false;
        if (list->topPageControlButton->isEnabled()) {
          mvptr::setButtonImage(list->topPageControlButton, getImageByImageNamed(QStringLiteral("向上翻页-normal")));
        }
      }
      if (mvptr::frameInWindow(list->bottomPageControlView).contains(p)) {
        isMouseInBottomPageButton = true;
        // The two flags exclude each other: whichever arrow holds the pointer clears the other's
        // flag, and a pointer on neither leaves both false.
        isMouseInTopPageButton = false;
        if (list->bottomPageControlButton->isEnabled()) {
          mvptr::setButtonImage(list->bottomPageControlButton, getImageByImageNamed(QStringLiteral("向下翻页-hover")));
        }
      } else {
        isMouseInBottomPageButton = false;
        if (list->bottomPageControlButton->isEnabled()) {
          mvptr::setButtonImage(list->bottomPageControlButton,
                                getImageByImageNamed(QStringLiteral("向下翻页-normal")));
        }
      }
      isMouseInSmallListView = true;
    } else {
      setPageUpViewShow(false, false);
      isMouseInSmallListView = false;
    }
    return;
  }
  // 5. the gallery's paging arrows
  if (!galleryVideoView->isHidden() && mvptr::frameInWindow(galleryVideoView).contains(p)) {
    // Same scheme as for the list: with one page the arrows are hidden, with two or more they show
    // while the pointer is over the gallery.
    const bool pages = galleryViewTotalPage > 1;
    setPageLeftViewShow(pages, pages);
    if (mvptr::frameInWindow(galleryLeftPageControlView).contains(p)) {
      isMouseInLeftPageButton = true;
      isMouseInRightPageButton = false;
      if (galleryLeftPageControlButton->isEnabled()) {
        mvptr::setButtonImage(galleryLeftPageControlButton, getImageByImageNamed(QStringLiteral("向左翻页-hover")));
      }
    } else {
      isMouseInLeftPageButton = false;
      if (galleryLeftPageControlButton->isEnabled()) {
        mvptr::setButtonImage(galleryLeftPageControlButton, getImageByImageNamed(QStringLiteral("向左翻页-normal")));
      }
    }
    if (mvptr::frameInWindow(galleryRightPageControlView).contains(p)) {
      isMouseInRightPageButton = true;
      isMouseInLeftPageButton = false;
      if (galleryRightPageControlButton->isEnabled()) {
        mvptr::setButtonImage(galleryRightPageControlButton, getImageByImageNamed(QStringLiteral("向右翻页-hover")));
      }
    } else {
      isMouseInRightPageButton = false;
      if (galleryRightPageControlButton->isEnabled()) {
        mvptr::setButtonImage(galleryRightPageControlButton, getImageByImageNamed(QStringLiteral("向右翻页-normal")));
      }
    }
    isMouseInGalleryView = true;
  } else {
    setPageLeftViewShow(false, false);
    isMouseInGalleryView = false;
  }
}

void MeetingViewController::mouseEntered(const QString& hoverKey) {
  if (hoverKey == QLatin1String(mvptr::kShowListViewKey)) {
    isMoveInVideoListView = true;
    showSpeakerViewButton();
    return;
  }
  // The whole-view area reports its enters here too; its key does not contain this text, so they
  // end at this line.
  if (!hoverKey.contains(QLatin1String("HoverButton"))) return;
  for (const auto& [key, entry] : hoverButtonDictionary) {
    if (key == hoverKey) hoverButton(entry.button.data(), true, entry.tipText);
  }
}

void MeetingViewController::mouseExited(const QString& hoverKey) {
  if (hoverKey == QLatin1String(mvptr::kShowListViewKey)) {
    isMoveInVideoListView = false;
    // While a timer is held, another exit starts no second one, so the delay runs from the first
    // exit.
    if (!showSpeakerViewTimer) {
      // The callback fires four seconds later and may find the controller gone. It therefore holds
      // only a weak token and a QPointer, and does nothing once either has lapsed.
      std::weak_ptr<int> alive = alive_;
      QPointer<MeetingViewController> self(this);
      showSpeakerViewTimer = orb::MainTimer::once(std::chrono::milliseconds(4000), [alive, self] {
        if (!alive.expired() && self != nullptr) self->hideSpeakerViewButton();
      });
    }
  } else if (hoverKey.contains(QLatin1String("HoverButton"))) {
    for (const auto& [key, entry] : hoverButtonDictionary) {
      if (key == hoverKey) hoverButton(entry.button.data(), false, entry.tipText);
    }
  }
  // Runs for every key, including "SelfView" when the pointer leaves the window. Leaving a hover
  // button also hides the arrows; the next move inside the list or gallery brings them back
  // through mouseMoved.
  if (meetingModel_->meetingDetailData()->isSpeakerViewStyle()) {
    isMouseInSmallListView = false;
    setPageUpViewShow(false, false);
  } else {
    isMouseInGalleryView = false;
    setPageLeftViewShow(false, false);
  }
}

void MeetingViewController::mouseDown(const QPointF& p, int clickCount) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // During a share a press has no effect here at all: no menu is closed and no drag start is
  // recorded.
  if (detail->isSharing()) return;
  if (clickCount == 2) {
    meetingpresenters::DoubleClickInputs in;
    in.alertShown = isAlertShowing();
    // Either end-meeting prompt counts, the ordinary one or the chair's.
    in.endPromptShown = !confirmEndMeetingAlertView->isHidden() || !managerEndMeetingAlertView->isHidden();
    // The password view counts as shown as long as it has a parent widget; its visibility is not
    // asked.
    in.passwordShown = meetingPasswordViewController != nullptr && meetingPasswordViewController->parentWidget() != nullptr;
    const meetingpresenters::DoubleClickAction action = meetingpresenters::decideDoubleClick(in);
    // An ignored double click leaves the earlier drag start untouched. The other outcomes go on to
    // record a new one below.
    if (action == meetingpresenters::DoubleClickAction::kIgnore) return;
    if (action == meetingpresenters::DoubleClickAction::kToggleFullScreen) {
      if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) win->toggleFullScreen();
    }
  } else if (clickCount == 1) {
    // A press puts the hover tip away: it lies below its button, over the
    // menu the button opens (the layout chooser's first entry).
    if (hoverButtonTipWindowController != nullptr && hoverButtonTipWindowController->isVisible()) {
      hoverButtonTipWindowController->hide();
    }
    if (isDeviceMenuShown() && !mvptr::frameInWindow(menuExtendViewController).contains(p)) {
      menuExtendViewController->closeMenuExtendView();
    }
    // A press on the background closes the open menus; one on an open menu
    // is its item's (the click comes at the release), and one on a menu's
    // own button is that button's, which opens and closes it.
    const QWidget* menus[][2] = {{meetingManageView, nullptr},
                                 {assistantScaleView, showAssitantScaleButton},
                                 {selectViewStyleView, viewStyleChangeButton}};
    bool menuOpen = false;
    // The toolbar counts as part of the menus, so a press on it does not close them from here.
    bool onAMenu = mvptr::frameInWindow(meetingTabbarViewController).contains(p);
    for (const auto& [menu, opener] : menus) {
      if (menu == nullptr || menu->isHidden()) continue;
      menuOpen = true;
      // Take the layout chooser open and a press on viewStyleChangeButton: onAMenu becomes true
      // and the chooser stays until the button's own click. An opener counts only while its menu
      // is open.
      onAMenu = onAMenu || mvptr::frameInWindow(menu).contains(p) ||
                (opener != nullptr && opener->isVisible() && mvptr::frameInWindow(opener).contains(p));
    }
    if (menuOpen && !onAMenu) hideAllExtendView();
  }
  // The drag start, in the meeting view's coordinates.
  QWidget* top = window();
  // The pointer arrives in window coordinates, but the list's position is relative to this view.
  // If the view is itself the window, the two systems are the same.
  const QPointF inView = top != nullptr && top != this ? mapFrom(top, p) : p;
  originalX = inView.x();
  originalY = inView.y();
  // Panning works in whole pixels and from one move to the next, so it keeps its own truncated
  // reference point beside the exact press point used for the list.
  dragBeforeX = meetingpresenters::truncatedPointer(inView.x());
  dragBeforeY = meetingpresenters::truncatedPointer(inView.y());
  // Only panning works outside full screen, and its start is already stored. Everything after this
  // line prepares the drags of full screen.
  if (!isFullScreen) return;
  isDragVideoList = false;
  if (isMemberColumnShown()) {
    originalFrameX = meetingMemberViewController->x();
    originalFrameY = meetingMemberViewController->y();
    if (mvptr::frameInWindow(meetingMemberViewController).contains(p)) {
      isDraged = true;
      meetingMemberViewController->setFocus();
    }
  }
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  // Position and constraint values are taken together at the press. mouseDragged computes each new
  // place from this set, so it must not change while the drag lasts.
  videoListOriginalPoint = QPointF(list->pos());
  showVideoViewOriginalTopValue = showVideoListViewTopConstraint.constant;
  showVideoViewOriginalTrailingValue = showVideoListViewTrailingConstraint.constant;
  const bool overList = !list->isHidden() && mvptr::frameInWindow(list).contains(p);
  const bool overShowList = !showVideoListView->isHidden() && mvptr::frameInWindow(showVideoListView).contains(p);
  // The list can be dragged by its own frame or by showVideoListView; both flags must be set for
  // listDragApplies to be asked with a running list drag.
  if (overList || overShowList) {
    isDraged = true;
    isDragVideoList = true;
    list->setFocus();
  }
}

void MeetingViewController::mouseDragged(const QPointF& p) {
  QWidget* top = window();
  const QPointF inView = top != nullptr && top != this ? mapFrom(top, p) : p;
  SmallVideoListViewController* list = smallVideoListViewController;
  // 1. the list follows the pointer (full screen)
  if (list != nullptr && meetingpresenters::listDragApplies(isFullScreen, isDraged, isDragVideoList)) {
    // The frame comes from the press point and the start values, not from the previous move, so
    // rounding does not add up during a long drag.
    const meetingpresenters::ListDragFrame frame = meetingpresenters::listDragFrame(
        {originalX, originalY}, {inView.x(), inView.y()}, {videoListOriginalPoint.x(), videoListOriginalPoint.y()},
        showVideoViewOriginalTopValue, showVideoViewOriginalTrailingValue);
    list->move(static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y));
    // The constraint values follow the moved list, and the next press reads them back as its start
    // values.
    showVideoListViewTopConstraint.constant = frame.topConstant;
    showVideoListViewTrailingConstraint.constant = frame.trailingConstant;
  }
  // 2. the big video pans (every mode), inside it and off the list
  const bool inBig = mvptr::frameInWindow(bigVideoView).contains(p) && !bigVideoView->isHidden();
  // The frame is read after the move above. A pointer dragging the list therefore normally remains
  // on it, and the video does not pan at the same time.
  const bool onList = list != nullptr && !list->isHidden() && mvptr::frameInWindow(list).contains(p);
  if (!inBig || onList) return;
  const int x = meetingpresenters::truncatedPointer(inView.x());
  const int y = meetingpresenters::truncatedPointer(inView.y());
  const meetingpresenters::PanStep step = meetingpresenters::panStep(x, y, dragBeforeX, dragBeforeY);
  if (step.moves()) {
    // With contentChangedPoint at (100, 40) and a step of (5, -3) the scroll bars are set to 105
    // and 37. QScrollBar limits each value to its range, so a drag past the edge stops there.
    const QPointF to(contentChangedPoint.x() + step.dx, contentChangedPoint.y() + step.dy);
    bigVideoScrollView->horizontalScrollBar()->setValue(static_cast<int>(to.x()));
    bigVideoScrollView->verticalScrollBar()->setValue(static_cast<int>(to.y()));
  }
  // The reference moves on even if the step was too small to scroll, so the next step is measured
  // from this point.
  dragBeforeX = x;
  dragBeforeY = y;
}

void MeetingViewController::mouseUp(const QPointF& /*p*/) {
  // mouseDown sets these flags only past its own full-screen check, so the release uses the same
  // condition.
  if (!isFullScreen) return;
  isDraged = false;
  isDragVideoList = false;
}

// ---------------------------------------------------------------- the keys

void MeetingViewController::setUpKeyboard() {
  // A prompt takes the keyboard onto its default button, a menu onto its
  // first entry; each gives it back when it goes.
  keyboardaccess::focusWhileShown(confirmEndMeetingAlertView, confirmExitButton);
  // The button focused here is also the default in answerPromptKey's table; the two must agree, or
  // Return would act differently depending on where the focus lies.
  keyboardaccess::focusWhileShown(managerEndMeetingAlertView, managerEndQuitButton);
  keyboardaccess::focusWhileShown(confirmShareScreenAlertView, confirmShareScreenButton);
  keyboardaccess::focusWhileShown(meetingManageView, meetingMemberButton);
  keyboardaccess::focusWhileShown(selectViewStyleView, galleryViewButton);
  keyboardaccess::chainTabOrder({galleryViewButton, speakerViewButton});
  keyboardaccess::chainTabOrder({meetingMemberButton, applyManagerButton});
}

void MeetingViewController::orderTheKeyboardsWay() {
  // The title bar as it reads, the big video's lock, then the toolbar.
  QWidget* bar = meetingTabbarViewController != nullptr && meetingTabbarViewController->parentWidget() == this
                     ? meetingTabbarViewController->microphoneButton
                     : nullptr;
  // The toolbar's button joins the chain only while the toolbar is a direct child of this view.
  // That is judged at the time of the call; otherwise the last entry is null.
  keyboardaccess::chainTabOrder({historyButton, topMeetingMemberButton, qualityMonitorButton, viewStyleChangeButton,
                                 focusButton, bar});
}

int MeetingViewController::keyCodeOfQtKey(int qtKey) {
  if (qtKey == Qt::Key_Space) return kSpaceKeyCode;
  if (qtKey == Qt::Key_Escape) return kEscapeKeyCode;
  // -1 matches neither code, so keyDownWithKeyCode reports the key as not handled and
  // keyUpWithKeyCode returns at once.
  return -1;
}

// True means the key was used up. Prompts come before menus, so Escape with both open cancels the
// prompt and leaves the menu alone.
bool MeetingViewController::answerPromptKey(int qtKey) {
  const bool confirm = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
  if (!confirm && qtKey != Qt::Key_Escape) return false;
  // The prompt, its default button (the one that does what was asked, the
  // chair's "离开会议" rather than ending the meeting for all) and its
  // cancel button.
  const struct {
    QWidget* prompt;
    QPushButton* byDefault;
    QPushButton* cancel;
  } prompts[] = {
      {confirmEndMeetingAlertView, confirmExitButton, confirmEndCancelButton},
      {managerEndMeetingAlertView, managerEndQuitButton, managerEndCancelButton},
      {confirmShareScreenAlertView, confirmShareScreenButton, cancelShareScreenButton},
  };
  QWidget* focused = QApplication::focusWidget();
  for (const auto& p : prompts) {
    // The first visible prompt in table order takes the key; each path below returns, so later
    // prompts and the menus are not reached.
    if (p.prompt == nullptr || !p.prompt->isVisible()) continue;
    QPushButton* button = confirm ? p.byDefault : p.cancel;
    // Return on a button of the prompt is that button's.
    auto* focusedButton = qobject_cast<QPushButton*>(focused);
    // With the focus on confirmEndCancelButton, Return clicks that button and not
    // confirmExitButton. Escape ignores the focus and goes to the cancel button.
    if (confirm && focusedButton != nullptr && p.prompt->isAncestorOf(focusedButton)) button = focusedButton;
    // A missing or disabled button leaves the key unhandled, and the open menus are not tried in
    // its place.
    if (button == nullptr || !button->isEnabled()) return false;
    // click() runs directly connected slots before it returns, and those may hide the prompt, so
    // nothing of it is read afterwards.
    button->click();
    return true;
  }
  // Escape closes an open menu of the window (the focus goes back to its button).
  if (qtKey == Qt::Key_Escape && isDeviceMenuShown()) {
    // The device menu goes first and alone: if another menu is open as well, it takes a second
    // Escape to close it.
    menuExtendViewController->closeMenuExtendView();
    return true;
  }
  if (qtKey == Qt::Key_Escape &&
      (!meetingManageView->isHidden() || !selectViewStyleView->isHidden() || !assistantScaleView->isHidden())) {
    hideAllExtendView();
    return true;
  }
  return false;
}

bool MeetingViewController::keyDown(QKeyEvent* event) {
  // Counted before the null check, so the counter covers every call, including ones that lead to
  // nothing.
  ++keyEventsSeen;
  if (event == nullptr) return false;
  // Auto-repeated presses are let through, unlike repeated releases in keyUp, so the space logic
  // must bear being run again while the key is held.
  return keyDownWithKeyCode(keyCodeOfQtKey(event->key()));
}

void MeetingViewController::keyUp(QKeyEvent* event) {
  ++keyEventsSeen;
  // The desktop's auto-repeat sends a release before every repeated press:
  // only the real release counts.
  if (event == nullptr || event->isAutoRepeat()) return;
  keyUpWithKeyCode(keyCodeOfQtKey(event->key()));
}

bool MeetingViewController::keyDownWithKeyCode(int keyCode) {
  if (keyCode == kEscapeKeyCode) {
    // False leaves Escape unhandled, so that it can still serve another purpose.
    if (!meetingpresenters::escapeTogglesFullScreen(isFullScreen)) return false;
    if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) win->toggleFullScreen();
    return true;
  }
  if (keyCode != kSpaceKeyCode) return false;
  // No meeting, no talk: nothing of the meeting is read either.
  if (isMeetingViewClosed) return false;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  QWindow* key = QGuiApplication::focusWindow();
  // With no focused window in the application, key is null and the answer is false for every
  // widget, so a missing handle is never taken for a match.
  const auto isKey = [key](const QWidget* widget) { return key != nullptr && mvptr::windowOf(widget) == key; };
  auto* master = OrbViewController::registeredInstance<MasterViewController>();
  auto* settings = OrbViewController::registeredInstance<LoginSettingViewController>();
  auto* whiteboard = OrbMacWindowController::registeredInstance<DataMeeingWindowController>();
  meetingpresenters::SpaceDownInputs in;
  in.meetingOpen = !isMeetingViewClosed;
  in.audience = detail->isAudience();
  // The main and settings views count as others only when they lie in a different window. Embedded
  // in this window, their having the focus does not block talking.
  in.keyWindowIsOthers = (master != nullptr && master->window() != window() && isKey(master)) ||
                         (meetingExtendNsPanel != nullptr && meetingExtendNsPanel->isVisible() &&
                          key != nullptr && meetingExtendNsPanel->windowHandle() == key) ||
                         (settings != nullptr && settings->window() != window() && isKey(settings)) ||
                         // The whiteboard takes its own keys: its space bar is the board's.
                         (whiteboard != nullptr && whiteboard->isVisible() && key != nullptr &&
                          whiteboard->windowHandle() == key);
  in.canTalk = isCanShowTemporaryMicrophoneWindow();
  in.muted = detail->isMute();
  in.sharing = detail->isSharing();
  in.indicatorShown = isTemporaryMicrophoneViewShow;
  in.volume = volumeValue;
  const meetingpresenters::SpaceDownDecision d = meetingpresenters::decideSpaceDown(in);
  // An ignored press returns false and changes nothing, isKeyDown included. A release during a
  // share relies on that to recognise a press that belonged to another window.
  if (d.ignored) return false;
  isKeyDown = d.keyHeld;
  if (d.askForTheFloor) {
    showAlertView(QStringLiteral("请申请发言"));
    return true;
  }
  // The key is used up even when there is nothing to unmute, as the decision may find for a
  // repeated press.
  if (!d.unmute) return true;
  // The shared meeting data is updated before the model is told, so the isMute() read by the next
  // key event already reflects this press.
  detail->setIsMute(false);
  meetingLog(QStringLiteral("keyDown keyCode == 49"));
  meetingModel_->changeLocalMute(false);
  if (d.indicatorFlagSet) {
    isTemporaryMicrophoneViewShow = true;
    showMicrophoneMuteTipView(false, 0);
  }
  if (d.showIndicator && temporaryMicrophoneWindow != nullptr) {
    temporaryMicrophoneWindow->orderFront();
    setTemporaryMicrophoneWindowFrame();
    // The field that gets the focus here is the one keyUpWithKeyCode empties when its decision
    // asks for clearText.
    if (temporaryMicrophoneViewController != nullptr) temporaryMicrophoneViewController->temporaryTextField->setFocus();
  }
  if (d.closeExtendPanel && meetingExtendNsPanel != nullptr && meetingExtendNsPanel->isVisible()) {
    OrbViewController* content = meetingExtendNsPanel->contentViewController();
    // The quality monitor and the invitation stay open. The null check on content is needed: a
    // panel without content would otherwise equal a view controller pointer that is null too, and
    // be kept.
    const bool keeps = content != nullptr && (content == static_cast<QObject*>(qualityMonitorViewController.data()) ||
                                              content == static_cast<QObject*>(inviteMemberViewController.data()));
    if (!keeps) meetingExtendNsPanel->closeWindow();
  }
  if (d.raiseVolume) {
    // The stored value and the slider are raised together; the stored one is what the next press
    // passes on as in.volume.
    volumeValue = meetingpresenters::kPointerTalkVolume;
    if (menuExtendViewController != nullptr) {
      menuExtendViewController->setMicrophoneSliderValueIsZero(false, meetingpresenters::kPointerTalkVolume);
    }
  }
  return true;
}

void MeetingViewController::keyUpWithKeyCode(int keyCode) {
  // As with the press, a closed meeting is ruled out before the model is read.
  if (keyCode != kSpaceKeyCode || isMeetingViewClosed) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  meetingpresenters::SpaceUpInputs in;
  in.meetingOpen = !isMeetingViewClosed;
  in.audience = detail->isAudience();
  in.sharing = detail->isSharing();
  in.muted = detail->isMute();
  in.indicatorShown = isTemporaryMicrophoneViewShow;
  const meetingpresenters::SpaceUpDecision d = meetingpresenters::decideSpaceUp(in);
  // Returns before isKeyDown is cleared, so an ignored release leaves the held state as it was.
  if (d.ignored) return;
  // During a share a release mutes; not one whose press another window of
  // the application kept (a space typed in the main window or the settings).
  if (in.sharing && !in.audience && !isKeyDown) return;
  if (d.clearText && temporaryMicrophoneViewController != nullptr) {
    temporaryMicrophoneViewController->temporaryTextField->clear();
  }
  // Comes after the share check above, which needs the value the press left behind.
  if (d.keyReleased) isKeyDown = false;
  if (d.mute) {
    // Mirror of the press: first the shared data, then the model. In a share this happens without
    // the log line.
    detail->setIsMute(true);
    if (!in.sharing) meetingLog(QStringLiteral("keyUp keyCode == 49"));
    meetingModel_->changeLocalMute(true);
  }
  if (d.hideIndicator) {
    if (temporaryMicrophoneWindow != nullptr) temporaryMicrophoneWindow->orderOut();
    // The flag is cleared even if there is no indicator window, so the next press starts with
    // indicatorShown false.
    isTemporaryMicrophoneViewShow = false;
  }
}

}  // namespace orbui
