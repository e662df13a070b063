/*
 * Shows one line of text in frameless windows that don't take the focus: a toast that closes
 * itself and a tip placed below a button. Both build their views on first use through the base
 * class's loadWindowIfNeeded() and size themselves from the measured text. The toast's flag, tick
 * count and timer change together: showing a text sets them going, and dismissNow() puts them back
 * so the next text starts afresh. The tip has no timer.
 */
#include "base/ndshowmessagewindowcontroller.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "base/textlabel.h"

namespace orbui {

namespace ndtoast_detail {
QFont toastFont(int pixelSize) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  return font;
}
// The text's width in the font, measured in a 9999 × height box.
int measuredWidth(const QString& text, const QFont& font, int height) {
  QFontMetrics metrics(font);
  return metrics.boundingRect(QRect(0, 0, 9999, height), Qt::AlignLeft | Qt::AlignTop, text).width();
}
}  // namespace ndtoast_detail

NDShowMessageWindowController::NDShowMessageWindowController() {
  // Replaces the plain window type the base constructor passes.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setObjectName(QStringLiteral("NDShowMessageWindowController"));
}

NDShowMessageWindowController::~NDShowMessageWindowController() = default;

void NDShowMessageWindowController::loadWindow() {
  messageView_ = new QWidget(this);
  messageView_->setObjectName(QStringLiteral("messageView"));
  messageView_->setAttribute(Qt::WA_StyledBackground, true);
  // Alpha 179 of 255 is about 70 % opaque; the translucent window lets the screen show through
  // around the rounded corners.
  messageView_->setStyleSheet(QStringLiteral("#messageView { background-color: rgba(0, 0, 0, 179); border-radius: 5px; }"
                                             "#messageLabel { color: white; }"));
  auto* row = new QHBoxLayout(messageView_);
  row->setContentsMargins(0, 0, 0, 0);
  messageLabel_ = makeTextLabel(messageView_);
  messageLabel_->setObjectName(QStringLiteral("messageLabel"));
  messageLabel_->setFont(ndtoast_detail::toastFont(kFontPixelSize));
  messageLabel_->setAlignment(Qt::AlignCenter);
  row->addWidget(messageLabel_);
  messageView_->hide();
}

// The width for an empty text: padding alone, 50 by 44.
void NDShowMessageWindowController::windowDidLoad() { resize(kTextPadding, kHeight); }

void NDShowMessageWindowController::showMessageWithString(const QString& text) {
  loadWindowIfNeeded();
  // Leaves the tick count alone, so repeating a text doesn't prolong it. Once the toast has closed
  // the flag is false and the same text shows again.
  if (isShowMessage_ && messageLabel_->text() == text) return;
  if (!isShowMessage_) {
    show();
    raise();
    isShowMessage_ = true;
  }
  setMessageLabelWithString(text);
}

void NDShowMessageWindowController::setMessageLabelWithString(const QString& text) {
  const int width = ndtoast_detail::measuredWidth(text, messageLabel_->font(), 24) + kTextPadding;
  // The window follows the backdrop, its centre kept.
  const QPoint centre = geometry().center();
  resize(width, kHeight);
  // The centre was read before resize(), which keeps the top-left corner. With the centre at x
  // 400, a text 120 wide gives a width of 170 and a left edge at 315. The height is fixed, so y
  // stays.
  move(centre.x() - width / 2, geometry().y());
  messageView_->setGeometry(0, 0, width, kHeight);
  messageLabel_->setText(text);
  messageView_->show();
  // A running timer isn't restarted: a text replaced 0.9 s into a tick gets its first tick after
  // 0.1 s and closes after about 2.1 s.
  if (!messageShowTimer_.isActive()) {
    messageShowTimer_.startRepeating(1000, this, [this] { dismissMessageView(); });
  }
  showTimeCount_ = 0;
}

void NDShowMessageWindowController::dismissMessageView() {
  ++showTimeCount_;
  // Ticks one and two only count; the third closes the toast.
  if (showTimeCount_ != 3) return;
  dismissNow();
}

// Also works before the views exist, hence the null check. Clearing the flag makes the next
// message call show() again.
void NDShowMessageWindowController::dismissNow() {
  messageShowTimer_.stop();
  if (messageView_ != nullptr) messageView_->hide();
  hide();
  isShowMessage_ = false;
  showTimeCount_ = 0;
}

void NDShowMessageWindowController::centerOver(QWidget* caller) {
  if (caller == nullptr) return;
  const QRect frame = caller->window()->geometry();
  // Uses the toast's present size: over a window at x 100 and 800 wide, a toast 170 wide goes to x
  // 415.
  move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
}

// Empty until the label has been built.
QString NDShowMessageWindowController::messageText() const {
  return messageLabel_ != nullptr ? messageLabel_->text() : QString();
}

int NDShowMessageWindowController::messageViewWidth() const {
  return messageView_ != nullptr ? messageView_->width() : 0;
}

NDShowButtonTipWindowController::NDShowButtonTipWindowController() {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setObjectName(QStringLiteral("NDShowButtonTipWindowController"));
}

NDShowButtonTipWindowController::~NDShowButtonTipWindowController() = default;

void NDShowButtonTipWindowController::loadWindow() {
  showButtonTipView_ = new QWidget(this);
  showButtonTipView_->setObjectName(QStringLiteral("showButtonTipView"));
  showButtonTipView_->setAttribute(Qt::WA_StyledBackground, true);
  showButtonTipView_->setStyleSheet(
      QStringLiteral("#showButtonTipView { background-color: rgba(28, 28, 28, 128); border-radius: 2px; }"
                     "#showButtonTipLabel { color: white; }"));
  auto* row = new QHBoxLayout(showButtonTipView_);
  row->setContentsMargins(0, 0, 0, 0);
  showButtonTipLabel_ = makeTextLabel(showButtonTipView_);
  showButtonTipLabel_->setObjectName(QStringLiteral("showButtonTipLabel"));
  showButtonTipLabel_->setFont(ndtoast_detail::toastFont(kFontPixelSize));
  showButtonTipLabel_->setAlignment(Qt::AlignCenter);
  row->addWidget(showButtonTipLabel_);
  // A starting width for showButtonTipWithString() called on its own; showUnderButton() sets its
  // own.
  resize(150, kHeight);
}

void NDShowButtonTipWindowController::showButtonTipWithString(const QString& text) {
  loadWindowIfNeeded();
  showButtonTipLabel_->setText(text);
  // The backdrop is in no layout, so it is fitted to the window by hand.
  showButtonTipView_->setGeometry(0, 0, width(), height());
}

void NDShowButtonTipWindowController::showUnderButton(QWidget* button, const QString& text) {
  // The label must exist before its font is used for measuring below.
  loadWindowIfNeeded();
  if (button == nullptr) return;
  const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
  const int textWidth = ndtoast_detail::measuredWidth(text, showButtonTipLabel_->font(), kHeight);
  // Set before the text call, which copies the window's size to the backdrop. A button at (200,
  // 100), 30 high, with a text 60 wide puts the tip at (190, 140), 70 by 20.
  setGeometry(topLeft.x() - 10, topLeft.y() + button->height() + 10, textWidth + 10, kHeight);
  showButtonTipWithString(text);
  show();
  raise();
}

}  // namespace orbui

#include "moc_ndshowmessagewindowcontroller.cpp"
