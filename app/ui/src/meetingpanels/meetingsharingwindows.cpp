#include "meetingpanels/meetingsharingwindows.h"

#include <QEvent>

namespace orbui {

namespace meetingsharingwindows_local {

// A floating window of the share: on top of everything, never focused, no
// frame, a clear background.
void makeSharingWindow(QWidget* window, bool transparentForInput) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint;
  if (transparentForInput) flags |= Qt::WindowTransparentForInput;
  window->setWindowFlags(flags);
  window->setAttribute(Qt::WA_TranslucentBackground, true);
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
}

}  // namespace meetingsharingwindows_local

MeetingSharingNSPanel::MeetingSharingNSPanel() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingNSPanel"));
  meetingsharingwindows_local::makeSharingWindow(this, false);
  setMovableByWindowBackground(false);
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

MeetingSharingWindowController::MeetingSharingWindowController() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingWindowController"));
  meetingsharingwindows_local::makeSharingWindow(this, true);
  setMovableByWindowBackground(false);
}

MeetingSharingExtendNsPanel::MeetingSharingExtendNsPanel() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSharingExtendNsPanel"));
}

}  // namespace orbui
