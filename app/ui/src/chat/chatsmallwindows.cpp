/*
 * Shows one view at a time in a frameless tool window that stays on top and takes no focus.
 * setContentView loads the window, whose windowDidLoad makes a layout without margins, and then
 * swaps the view in; hiding the window from the program emits windowClosed. The subclasses add an
 * object name, and one of them lets the mouse through.
 */
#include "chat/chatsmallwindows.h"

#include <QHideEvent>
#include <QVBoxLayout>

namespace orbui {

ChatSmallWindowController::ChatSmallWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

ChatSmallWindowController::~ChatSmallWindowController() = default;

void ChatSmallWindowController::windowDidLoad() {
  if (layout() == nullptr) {
    auto* contentLayout = new QVBoxLayout(this);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
  }
}

void ChatSmallWindowController::setContentView(QWidget* view) {
  // The layout used below exists only once windowDidLoad has run.
  loadWindowIfNeeded();
  if (contentView_ == view) {
    if (view != nullptr) view->show();
    return;
  }
  // The old view is taken out only while it is still this window's child; one that has since moved
  // to another parent is left alone.
  if (contentView_ != nullptr && contentView_->parentWidget() == this) {
    layout()->removeWidget(contentView_);
    contentView_->hide();
  }
  contentView_ = view;
  if (view == nullptr) return;
  view->setParent(this);
  layout()->addWidget(view);
  view->show();
}

QWidget* ChatSmallWindowController::contentView() const { return contentView_; }

void ChatSmallWindowController::hideEvent(QHideEvent* event) {
  OrbMacWindowController::hideEvent(event);
  // A spontaneous hide comes from the window system, as when minimising, and does not count as
  // closing.
  if (!event->spontaneous()) Q_EMIT windowClosed();
}

ChatEnterSendWindowController::ChatEnterSendWindowController(QWidget* parent) : ChatSmallWindowController(parent) {
  setObjectName(QStringLiteral("ChatEnterSendWindowController"));
}
ChatEnterSendWindowController::~ChatEnterSendWindowController() = default;

ChatButtonTipWindowController::ChatButtonTipWindowController(QWidget* parent) : ChatSmallWindowController(parent) {
  setObjectName(QStringLiteral("ChatButtonTipWindowController"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}
ChatButtonTipWindowController::~ChatButtonTipWindowController() = default;

ChatSetShotExcludeWindowController::ChatSetShotExcludeWindowController(QWidget* parent)
    : ChatSmallWindowController(parent) {
  setObjectName(QStringLiteral("ChatSetShotExcludeWindowController"));
}
ChatSetShotExcludeWindowController::~ChatSetShotExcludeWindowController() = default;

}  // namespace orbui

#include "moc_chatsmallwindows.cpp"
