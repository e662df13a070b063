#pragma once
// The chat view's three small windows: the send-key choice, the button tip
// and the screenshot option. Each is a frameless tool window that shows one
// view of the chat view as its content.

#include "base/orbmacwindowcontroller.h"

namespace orbui {

// The base of the small windows: a frameless window kept above the main
// window that shows a view it is given (the view is reparented into it and
// given back to nobody: it stays the window's until another takes it).
class ChatSmallWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit ChatSmallWindowController(QWidget* parent = nullptr);
  ~ChatSmallWindowController() override;

  // Makes the view the window's content (shown, filling the window).
  void setContentView(QWidget* view);
  QWidget* contentView() const;

 protected:
  void windowDidLoad() override;
  void hideEvent(QHideEvent* event) override;

 Q_SIGNALS:
  // The window closed (hidden).
  void windowClosed();

 private:
  QPointer<QWidget> contentView_;
};

class ChatEnterSendWindowController : public ChatSmallWindowController {
  Q_OBJECT

 public:
  explicit ChatEnterSendWindowController(QWidget* parent = nullptr);
  ~ChatEnterSendWindowController() override;
};

class ChatButtonTipWindowController : public ChatSmallWindowController {
  Q_OBJECT

 public:
  explicit ChatButtonTipWindowController(QWidget* parent = nullptr);
  ~ChatButtonTipWindowController() override;
};

class ChatSetShotExcludeWindowController : public ChatSmallWindowController {
  Q_OBJECT

 public:
  explicit ChatSetShotExcludeWindowController(QWidget* parent = nullptr);
  ~ChatSetShotExcludeWindowController() override;
};

}  // namespace orbui
