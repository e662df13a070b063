#include "base/orbmacwindowcontroller.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "base/orbviewcontroller.h"
#include "mtc/platform/notification.h"
#include "orb/versionutil.h"

namespace orbui {

OrbMacWindowController::OrbMacWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {
  contentLayout_ = new QVBoxLayout(this);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);
}

OrbMacWindowController::~OrbMacWindowController() {
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

InstanceRegistry& OrbMacWindowController::registry() {
  static auto* instances = new InstanceRegistry();
  return *instances;
}

void OrbMacWindowController::loadWindowIfNeeded() {
  if (windowLoaded_ || loadingWindow_) return;
  loadingWindow_ = true;
  loadWindow();
  windowLoaded_ = true;
  loadingWindow_ = false;
  windowDidLoad();
}

void OrbMacWindowController::loadWindow() {}

void OrbMacWindowController::windowDidLoad() {}

void OrbMacWindowController::showWindow() {
  loadWindowIfNeeded();
  show();
  raise();
  activateWindow();
}

void OrbMacWindowController::setContentViewController(OrbViewController* page) {
  // The same page still in this window: nothing to do. A shared page that
  // another host took in the meantime (the picker in a meeting's invitation)
  // comes back into the window.
  if (content_ == page && (page == nullptr || page->parentWidget() == this)) return;
  if (content_ && content_ != page) {
    contentLayout_->removeWidget(content_);
    content_->hide();
    content_->setParent(nullptr);
  }
  content_ = page;
  if (page != nullptr) {
    page->loadViewIfNeeded();
    contentLayout_->addWidget(page);
    page->show();
  }
}

OrbViewController* OrbMacWindowController::contentViewController() const { return content_.data(); }

namespace orbmacwindowcontroller_local {

// New title-bar flags for a window: a shown one keeps its place on the
// screen and its keyboard (the window system is told the new flags; the
// window is not hidden and shown again, which the desktop may not give the
// keyboard back to); a hidden one takes them for its next show.
void applyTitleBarFlags(QWidget* window, Qt::WindowFlags flags) {
  QWindow* handle = window->windowHandle();
  if (!window->isVisible() || handle == nullptr) {
    window->setWindowFlags(flags);
    return;
  }
  window->overrideWindowFlags(flags);
  handle->setFlags(flags);
  const int changes = window->property(OrbMacWindowController::kTitleBarFlagsChangedProperty).toInt();
  window->setProperty(OrbMacWindowController::kTitleBarFlagsChangedProperty, changes + 1);
}

}  // namespace orbmacwindowcontroller_local

using orbmacwindowcontroller_local::applyTitleBarFlags;

void OrbMacWindowController::setStandardButtonsEnabled(QWidget* window, bool zoom, bool close, bool minimise) {
  if (window == nullptr) return;
  window = window->window();
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowMaximizeButtonHint, zoom);
  flags.setFlag(Qt::WindowCloseButtonHint, close);
  flags.setFlag(Qt::WindowMinimizeButtonHint, minimise);
  if (flags == window->windowFlags()) return;
  applyTitleBarFlags(window, flags | Qt::CustomizeWindowHint);
}

void OrbMacWindowController::setZoomButtonHidden(QWidget* window, bool hidden) {
  if (window == nullptr) return;
  window = window->window();
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowMaximizeButtonHint, !hidden);
  if (hidden) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint;
  if (flags == window->windowFlags()) return;
  applyTitleBarFlags(window, flags);
}

QString OrbMacWindowController::className() const { return orbuiClassName(typeid(*this)); }

QString OrbMacWindowController::productName() {
  const std::string name = orb::NDVersionUtil::getAppName();
  return name.empty() ? QStringLiteral("QuorvanOrb通用版") : QString::fromStdString(name);
}

bool OrbMacWindowController::event(QEvent* event) {
  if (event->type() == QEvent::Polish) loadWindowIfNeeded();
  // A window the window manager frames shows a title: without one of its
  // own it would show the program's file name ("orb"); it shows the
  // product's name.
  if ((event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) && isWindow() &&
      windowTitle().isEmpty() && !windowFlags().testFlag(Qt::FramelessWindowHint)) {
    const Qt::WindowType type = windowType();
    if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) setWindowTitle(productName());
  }
  return QWidget::event(event);
}

void OrbMacWindowController::mousePressEvent(QMouseEvent* event) {
  if (movableByBackground_ && event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void OrbMacWindowController::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void OrbMacWindowController::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace orbui

#include "moc_orbmacwindowcontroller.cpp"
