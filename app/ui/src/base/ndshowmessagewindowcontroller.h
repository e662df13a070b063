#pragma once
// The transient message window (the toast) and the button tip.
//
// NDShowMessageWindowController (through shareInstance): a frameless window
// above all others with one line of text on a dark backdrop. A text shows
// for three ticks of a 1-second timer: a fresh toast closes 3 s after it
// appeared; the same text again changes nothing; a different text restarts
// the count (not the timer's phase), so it stays two to three seconds. The
// timer runs on the models' clock (uitimer.h).
//
// NDShowButtonTipWindowController: a small frameless tip with one line;
// each user owns its own (not shared).

#include <QString>

#include "base/orbmacwindowcontroller.h"
#include "base/uitimer.h"

class QLabel;

namespace orbui {

class NDShowMessageWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  // The window's height and the backdrop's margin around the text.
  static constexpr int kHeight = 44;
  static constexpr int kTextPadding = 50;
  static constexpr int kFontPixelSize = 16;

  NDShowMessageWindowController();
  ~NDShowMessageWindowController() override;

  void showMessageWithString(const QString& text);
  // Where callers put it first: centred over the caller's window (the
  // window keeps that middle as the text changes its width).
  void centerOver(QWidget* caller);

  bool isShowMessage() const { return isShowMessage_; }
  quint64 showTimeCount() const { return showTimeCount_; }
  QString messageText() const;
  QWidget* messageView() const { return messageView_; }
  QLabel* messageLabel() const { return messageLabel_; }
  // The backdrop's width (the measured text width + 50).
  int messageViewWidth() const;
  // Closes a showing toast at once (a test's or a page's clean slate).
  void dismissNow();

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setMessageLabelWithString(const QString& text);
  void dismissMessageView();

  QWidget* messageView_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  UiTimer messageShowTimer_;
  bool isShowMessage_ = false;
  quint64 showTimeCount_ = 0;
};

class NDShowButtonTipWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  static constexpr int kHeight = 20;
  static constexpr int kFontPixelSize = 13;

  NDShowButtonTipWindowController();
  ~NDShowButtonTipWindowController() override;

  // The text; the backdrop spans the window's current width.
  void showButtonTipWithString(const QString& text);
  // Under a hovered button: 10 px left of it and 10 px below its bottom,
  // as wide as the text + 10, 20 high; then shown.
  void showUnderButton(QWidget* button, const QString& text);
  QLabel* showButtonTipLabel() const { return showButtonTipLabel_; }
  QWidget* showButtonTipView() const { return showButtonTipView_; }

 protected:
  void loadWindow() override;

 private:
  QWidget* showButtonTipView_ = nullptr;
  QLabel* showButtonTipLabel_ = nullptr;
};

}  // namespace orbui
