#include "meetingpanels/meetingsharingwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QResizeEvent>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "master/masterstandins.h"
#include "meeting/meetinglog.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/windowvisibilitywatcher.h"
#include "orb/orbmodel.h"

namespace orbui {

// ---- window levels

namespace windowlevels {

namespace windowlevels_local {
constexpr const char* kLevelProperty = "orbWindowLevel";
}  // namespace windowlevels_local

void setWindowLevel(QWidget* window, int level) {
  if (window != nullptr) window->setProperty(windowlevels_local::kLevelProperty, level);
}

int windowLevel(const QWidget* window) {
  if (window == nullptr) return kNormalWindowLevel;
  const QVariant level = window->property(windowlevels_local::kLevelProperty);
  return level.isValid() ? level.toInt() : kNormalWindowLevel;
}

void raiseAtLevel(QWidget* window) {
  if (window == nullptr) return;
  window->raise();
  const int level = windowLevel(window);
  std::vector<QWidget*> above;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || windowLevel(other) <= level) continue;
    above.push_back(other);
  }
  std::stable_sort(above.begin(), above.end(),
                   [](const QWidget* a, const QWidget* b) { return windowLevel(a) < windowLevel(b); });
  for (QWidget* other : above) other->raise();
}

}  // namespace windowlevels

namespace meetingsharingwindows_local {

const QColor kBorderColour(27, 131, 3);

// A floating window of the share: no frame, a clear background, never the
// focus; above the desktop's own windows (without a window manager it
// stands where it is put).
// The border is masked to what it shows and needs no alpha: on the
// screen's own visual the X server tells when it is covered (a window of an
// alpha visual is composited apart and always counts as seen).
void makeSharingWindow(QWidget* window, bool isBorder) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
  // The border never takes the focus; the toolbar's panel takes it when
  // clicked (MeetingSharingNSPanel), never when it shows.
  if (isBorder) flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
  window->setWindowFlags(flags);
  window->setAttribute(Qt::WA_TranslucentBackground, !isBorder);
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (isBorder) {
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kBorderColour);
    window->setPalette(palette);
  } else {
    window->setAttribute(Qt::WA_NoSystemBackground, true);
  }
}

}  // namespace meetingsharingwindows_local

// ---- the toolbar's panel

MeetingSharingNSPanel::MeetingSharingNSPanel() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingNSPanel"));
  meetingsharingwindows_local::makeSharingWindow(this, false);
  setMovableByWindowBackground(false);
  windowlevels::setWindowLevel(this, windowlevels::kSharingPanelWindowLevel);
  // Until the toolbar tells what it shows, the panel takes the pointer
  // nowhere (one point: an empty mask would mean the whole screen).
  setMask(QRegion(0, 0, 1, 1));
  // Its own show, to watch the clicks of its window (below).
  installEventFilter(this);
}

int MeetingSharingNSPanel::windowLevel() const { return windowlevels::windowLevel(this); }

void MeetingSharingNSPanel::orderFront() {
  MeetingPanelWindow::orderFront();
  windowlevels::raiseAtLevel(this);
}

void MeetingSharingNSPanel::takePointerOnlyOverContent(QWidget* content) {
  if (content == nullptr || content->parentWidget() != this) return;
  if (pointerContent_ != content) {
    if (pointerContent_ != nullptr) pointerContent_->removeEventFilter(this);
    pointerContent_ = content;
    content->installEventFilter(this);
  }
  QRegion region = content->childrenRegion().translated(content->pos());
  // Never the whole window, never nothing: an empty content keeps one
  // point (an empty mask would mean no mask).
  if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
  setMask(region);
}

bool MeetingSharingNSPanel::eventFilter(QObject* watched, QEvent* event) {
  // A click on the toolbar makes the panel the keyboard's window, as the
  // desktop's non-activating panel becomes key when clicked: under a window
  // manager that focuses on click (the panel is none of its windows) the
  // space bar held to talk reaches the meeting only so. The clicks are
  // seen on the panel's window, before its controls get them.
  if (watched == this && event->type() == QEvent::Show) {
    if (QWindow* handle = windowHandle()) {
      handle->removeEventFilter(this);
      handle->installEventFilter(this);
    }
  }
  if (event->type() == QEvent::MouseButtonPress && watched == static_cast<QObject*>(windowHandle()) &&
      QGuiApplication::focusWindow() != windowHandle()) {
    activateWindow();
  }
  // After the event: the child (or the content itself) may be on its way out.
  if (watched == pointerContent_ && event->type() == QEvent::ChildRemoved) {
    const auto again = [this] {
      if (pointerContent_ != nullptr) takePointerOnlyOverContent(pointerContent_);
    };
    QMetaObject::invokeMethod(this, again, Qt::QueuedConnection);
  }
  return MeetingPanelWindow::eventFilter(watched, event);
}

// ---- the border

MeetingSharingWindowController::MeetingSharingWindowController() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingWindowController"));
  meetingsharingwindows_local::makeSharingWindow(this, true);
  setMovableByWindowBackground(false);
  windowlevels::setWindowLevel(this, windowlevels::kMaximumWindowLevel);
  applyBorderMask();
  visibility_ = new WindowVisibilityWatcher(this, [this](bool seen) { windowDidChangeOcclusionState(seen); });
}

MeetingSharingWindowController::~MeetingSharingWindowController() = default;

bool MeetingSharingWindowController::isOccludedVisible() const {
  return visibility_ != nullptr && visibility_->isSeen();
}

void MeetingSharingWindowController::windowDidLoad() {
  MeetingPanelWindow::windowDidLoad();
  meetingSharingViewController = MeetingSharingViewController::shareInstance();
  windowlevels::setWindowLevel(this, windowlevels::kMaximumWindowLevel);
  setMovableByWindowBackground(false);
}

int MeetingSharingWindowController::windowLevel() const { return windowlevels::windowLevel(this); }

QRegion MeetingSharingWindowController::borderRegion(const QSize& size) {
  const QRect all(QPoint(0, 0), size);
  if (size.width() <= 2 * kBorderWidth || size.height() <= 2 * kBorderWidth) return QRegion(all);
  return QRegion(all).subtracted(QRegion(all.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth)));
}

void MeetingSharingWindowController::applyBorderMask() {
  const QSize s = size().isEmpty() ? QSize(2 * kBorderWidth + 1, 2 * kBorderWidth + 1) : size();
  setMask(borderRegion(s));
}

void MeetingSharingWindowController::resizeEvent(QResizeEvent* event) {
  MeetingPanelWindow::resizeEvent(event);
  applyBorderMask();
}

void MeetingSharingWindowController::orderFront() {
  meetingSharingViewController = MeetingSharingViewController::shareInstance();
  applyBorderMask();
  MeetingPanelWindow::orderFront();
  windowlevels::raiseAtLevel(this);
  if (visibility_ != nullptr) visibility_->watch();
}

void MeetingSharingWindowController::orderOut() {
  MeetingPanelWindow::orderOut();
  // A border taken away is not a covered one: focus mode ends with it.
  if (visibility_ != nullptr) visibility_->forget();
  orb::OrbModel::setIsInFocusMode(false);
}

void MeetingSharingWindowController::closeWindow() {
  MeetingPanelWindow::closeWindow();
  if (visibility_ != nullptr) visibility_->forget();
  orb::OrbModel::setIsInFocusMode(false);
}

void MeetingSharingWindowController::windowDidChangeOcclusionState(bool visible) {
  meetingLog(QStringLiteral("MeetingSharingWindowController windowDidChangeOcclusionState visible = %1")
                 .arg(visible ? QStringLiteral("YES") : QStringLiteral("NO")));
  // The toolbar decides: seen, no focus mode; unseen, focus mode while the
  // meeting shares.
  if (meetingSharingViewController == nullptr)
    meetingSharingViewController = MeetingSharingViewController::shareInstance();
  meetingSharingViewController->setSharingViewIsVisible(visible);
}

// ---- the settings panel

MeetingSharingExtendNsPanel::MeetingSharingExtendNsPanel() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingExtendNsPanel"));
  // Titled and closable, above the normal windows; no zoom, no minimise.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_StyledBackground, true);
  setMovableByWindowBackground(true);
  windowlevels::setWindowLevel(this, windowlevels::kModalPanelWindowLevel);
  resize(kPanelWidth, kPanelHeight);
  // Every window's close of the application passes the filter.
  qApp->installEventFilter(this);
}

MeetingSharingExtendNsPanel::~MeetingSharingExtendNsPanel() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

int MeetingSharingExtendNsPanel::windowLevel() const { return windowlevels::windowLevel(this); }

void MeetingSharingExtendNsPanel::orderFront() {
  MeetingPanelWindow::orderFront();
  windowlevels::raiseAtLevel(this);
  activateWindow();
}

void MeetingSharingExtendNsPanel::closeWindow() {
  const bool wasShown = isVisible();
  MeetingPanelWindow::closeWindow();
  if (wasShown) windowWillClose(this);
}

void MeetingSharingExtendNsPanel::windowWillClose(QWidget* closing) {
  if (qobject_cast<MeetingSharingExtendNsPanel*>(closing) == nullptr) return;
  logCall("windowWillClose");
  if (auto* settings = OrbViewController::registeredInstance<LoginSettingViewController>()) {
    settings->clearViewController();
  }
}

bool MeetingSharingExtendNsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // The close of a window, once it goes through (a refused close keeps
    // the window and its page).
    if (widget->isWindow()) {
      QPointer<QWidget> guard(widget);
      QPointer<MeetingSharingExtendNsPanel> self(this);
      QMetaObject::invokeMethod(
          this,
          [guard, self] {
            if (guard != nullptr && self != nullptr && !guard->isVisible()) self->windowWillClose(guard);
          },
          Qt::QueuedConnection);
    }
  }
  return MeetingPanelWindow::eventFilter(watched, event);
}

}  // namespace orbui
