#include "meetingpanels/meetingsharingwindows.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "master/masterstandins.h"
#include "meeting/meetinglog.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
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
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint;
  if (isBorder) flags |= Qt::WindowTransparentForInput;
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


// The X server's visibility of the border (an expose of Qt tells only of
// mapping): fully obscured, or not. Selected on the border's X window of
// our own connection; the notices reach the main thread with Qt's events.
class BorderVisibilityFilter : public QAbstractNativeEventFilter {
 public:
  explicit BorderVisibilityFilter(MeetingSharingWindowController* border) : border_(border) {}
  ~BorderVisibilityFilter() override {
    if (installed_ && QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->removeNativeEventFilter(this);
    }
  }
  // Watches the window (again after its X window changed).
  void watch(uint32_t window) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui != nullptr ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window == 0) return;
    if (window != window_) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
      if (attributes == nullptr) return;
      const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
      std::free(attributes);
      xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(connection);
      window_ = window;
    }
    if (!installed_) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      installed_ = true;
    }
  }
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr || border_ == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window != window_) return false;
    border_->setObscured(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return false;
  }

 private:
  QPointer<MeetingSharingWindowController> border_;
  uint32_t window_ = 0;
  bool installed_ = false;
};

}  // namespace meetingsharingwindows_local

// ---- the toolbar's panel

MeetingSharingNSPanel::MeetingSharingNSPanel() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingNSPanel"));
  meetingsharingwindows_local::makeSharingWindow(this, false);
  setMovableByWindowBackground(false);
  windowlevels::setWindowLevel(this, windowlevels::kSharingPanelWindowLevel);
}

MeetingSharingNSPanel::~MeetingSharingNSPanel() {
  auto* toolbar = OrbViewController::registeredInstance<MeetingSharingViewController>();
  if (toolbar != nullptr && toolbar->parentWidget() == this) {
    toolbar->removeEventFilter(this);
    toolbar->removeFromSuperview();
  }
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
}

MeetingSharingWindowController::~MeetingSharingWindowController() = default;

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
  watchExposure();
}

void MeetingSharingWindowController::orderOut() {
  MeetingPanelWindow::orderOut();
  // A border taken away is not a covered one: focus mode ends with it.
  exposed_ = false;
  obscured_ = false;
  orb::OrbModel::setIsInFocusMode(false);
}

void MeetingSharingWindowController::closeWindow() {
  MeetingPanelWindow::closeWindow();
  exposed_ = false;
  obscured_ = false;
  orb::OrbModel::setIsInFocusMode(false);
}

void MeetingSharingWindowController::watchExposure() {
  QWindow* handle = windowHandle();
  if (handle == nullptr) return;
  handle->removeEventFilter(this);
  handle->installEventFilter(this);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (!visibilityFilter_) visibilityFilter_ = std::make_unique<meetingsharingwindows_local::BorderVisibilityFilter>(this);
    visibilityFilter_->watch(static_cast<uint32_t>(winId()));
  }
}

void MeetingSharingWindowController::setObscured(bool obscured) {
  obscured_ = obscured;
  visibilityMayHaveChanged();
}

void MeetingSharingWindowController::visibilityMayHaveChanged() {
  QWindow* handle = windowHandle();
  // Only a border that is meant to show can be covered (a hidden one
  // reports no exposure of its own making).
  if (handle == nullptr || !isVisible()) return;
  const bool seen = handle->isExposed() && !obscured_;
  if (seen == exposed_) return;
  exposed_ = seen;
  windowDidChangeOcclusionState(seen);
}

bool MeetingSharingWindowController::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) watchExposure();
  return MeetingPanelWindow::event(event);
}

bool MeetingSharingWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    // After Qt has taken the exposure in.
    QPointer<MeetingSharingWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self != nullptr) self->visibilityMayHaveChanged();
        },
        Qt::QueuedConnection);
  }
  return MeetingPanelWindow::eventFilter(watched, event);
}

void MeetingSharingWindowController::windowDidChangeOcclusionState(bool visible) {
  meetingLog(QStringLiteral("MeetingSharingWindowController windowDidChangeOcclusionState visible = %1")
                 .arg(visible ? QStringLiteral("YES") : QStringLiteral("NO")));
  // The toolbar decides: seen, no focus mode; unseen, focus mode while the
  // meeting shares.
  if (meetingSharingViewController == nullptr) meetingSharingViewController = MeetingSharingViewController::shareInstance();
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
