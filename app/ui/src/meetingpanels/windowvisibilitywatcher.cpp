#include "meetingpanels/windowvisibilitywatcher.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "base/orbmacwindowcontroller.h"

namespace orbui {

namespace windowvisibility_local {

// The X server's visibility notices of one window of our connection.
class XVisibilityFilter : public QAbstractNativeEventFilter {
 public:
  explicit XVisibilityFilter(WindowVisibilityWatcher* watcher) : watcher_(watcher) {}
  ~XVisibilityFilter() override {
    if (installed_ && QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->removeNativeEventFilter(this);
    }
  }
  // Selects the visibility notices on the window, keeping the events Qt
  // selected. Qt sets the whole event mask again whenever it applies the
  // window's flags (at creation and at each later change of them), so this
  // runs again after Qt's own work: the mask is read back and the notices
  // added when they went. True when the window is a new one.
  bool watch(uint32_t window) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui != nullptr ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window == 0) return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes == nullptr) return false;
    const uint32_t current = attributes->your_event_mask;
    std::free(attributes);
    if ((current & XCB_EVENT_MASK_VISIBILITY_CHANGE) == 0) {
      const uint32_t mask = current | XCB_EVENT_MASK_VISIBILITY_CHANGE;
      xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(connection);
    }
    if (!installed_) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      installed_ = true;
    }
    const bool changed = window != window_;
    window_ = window;
    return changed;
  }
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr || watcher_ == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window != window_) return false;
    watcher_->setObscured(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return false;
  }

 private:
  QPointer<WindowVisibilityWatcher> watcher_;
  uint32_t window_ = 0;
  bool installed_ = false;
};

}  // namespace windowvisibility_local

WindowVisibilityWatcher::WindowVisibilityWatcher(QWidget* window, std::function<void(bool seen)> onChange)
    : QObject(window), window_(window), onChange_(std::move(onChange)) {
  if (window != nullptr) window->installEventFilter(this);
  watch();
}

WindowVisibilityWatcher::~WindowVisibilityWatcher() = default;

void WindowVisibilityWatcher::forget() {
  seen_ = false;
  obscured_ = false;
  awaitingExposure_ = false;
}

void WindowVisibilityWatcher::watch() {
  if (window_ == nullptr) return;
  QWindow* handle = window_->windowHandle();
  if (handle == nullptr) return;
  handle->removeEventFilter(this);
  handle->installEventFilter(this);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (!filter_) filter_ = std::make_unique<windowvisibility_local::XVisibilityFilter>(this);
    // The native window of the handle as it is now (no window made here).
    if (handle->handle() == nullptr) return;
    // A new native window starts uncovered: the old one's notices are over.
    if (filter_->watch(static_cast<uint32_t>(handle->winId()))) obscured_ = false;
  }
}

void WindowVisibilityWatcher::setObscured(bool obscured) {
  obscured_ = obscured;
  visibilityMayHaveChanged();
}

void WindowVisibilityWatcher::visibilityMayHaveChanged() {
  if (window_ == nullptr) return;
  QWindow* handle = window_->windowHandle();
  // Only a window that is meant to show can be covered (a hidden one
  // reports no exposure of its own making).
  if (handle == nullptr || !window_->isVisible()) return;
  const bool seen = handle->isExposed() && !obscured_;
  if (awaitingExposure_) {
    if (!handle->isExposed()) return;
    awaitingExposure_ = false;
  }
  if (seen == seen_) return;
  seen_ = seen;
  if (onChange_) onChange_(seen);
}

bool WindowVisibilityWatcher::eventFilter(QObject* watched, QEvent* event) {
  // A window we hide (or Qt hides to change its flags) is not covered: the
  // moment between its next show and that show's exposure is no "covered"
  // report, and the exposure reports only a change from what was last
  // reported (a minimised window's hide comes from the desktop and counts).
  if (window_ != nullptr && watched == window_.data() && event->type() == QEvent::Hide && !event->spontaneous()) {
    obscured_ = false;
    awaitingExposure_ = true;
  }
  // Qt may make the window a new native window inside its own show (after
  // a change of flags such as staying on top), with no event of its own and
  // the widget's winId() left at the old one: the watch follows the handle
  // once the show is done, before the new window is exposed.
  // New title-bar flags taken in place: Qt set the event mask again.
  const bool flagsChanged =
      event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
          OrbMacWindowController::kTitleBarFlagsChangedProperty;
  if (window_ != nullptr && watched == window_.data() &&
      (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show ||
       event->type() == QEvent::ShowToParent || flagsChanged)) {
    watch();
  } else if (window_ != nullptr && watched == window_->windowHandle() &&
             event->type() == QEvent::PlatformSurface) {
    if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
      watch();
    }
  } else if (window_ != nullptr && watched == window_->windowHandle() && event->type() == QEvent::Expose) {
    // Qt has applied the window's flags by now (and with them its event mask).
    watch();
    // After Qt has taken the exposure in.
    QPointer<WindowVisibilityWatcher> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self != nullptr) self->visibilityMayHaveChanged();
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orbui
