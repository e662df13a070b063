#pragma once
// MeetingPasswordViewController: the meeting password prompt laid over the
// main window while a meeting being entered asks for its password: a dimmed
// backdrop over the whole main view with the white panel inputPasswordView
// (the secure field passwrodTextField, the wrong-password line, close,
// cancel and confirm).
//
// The field keeps letters and digits as typed (at most 30; a typed change
// that breaks the rule puts the previous text back), a paste keeps its
// letters, digits, '_' and '.' cut to fit. Confirm, Return and keypad Enter
// hand the text to the meeting-list model (Return and Enter also when it is
// empty); cancel and close hang the call up and take the prompt away. Every
// appearance starts with an empty field. The field's text reaches no log,
// and its accessible side gives no text.
//
// The prompt counts as showing while it has a parent (isViewInSuperview);
// the meetings tab, the main window and the meeting window share the one
// instance (shareInstance).

#include <QPoint>
#include <QString>

#include "meetingpanels/meetingpanel.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orbui {

class MeetingPasswordViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingPasswordViewController)

 public:
  // The white panel's size.
  static constexpr int kPanelWidth = 400;
  static constexpr int kPanelHeight = 240;

  explicit MeetingPasswordViewController(QWidget* parent = nullptr);
  ~MeetingPasswordViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // The meetings tab's call when the meeting asks for its password: the
  // first request lays the prompt over the main window (brought to the
  // front, the meeting window hidden); a further one while it shows (a wrong
  // password) shows the error line and moves nothing. True when the prompt
  // was laid over the window now.
  bool displayOverMainWindow();

  // ---- actions
  // Confirm, Return, keypad Enter: the field's text to the list's model.
  void joinButtonClicked();
  // The call hung up (reason: no password given), the prompt taken away.
  void cancelButtonClicked();
  void closeViewButtonClicked();
  // The field changed (typed or pasted): its rule, then the error line
  // hidden and confirm enabled exactly when the field holds text.
  void controlTextDidChange();
  // A key let go over the prompt (Return and keypad Enter send).
  void keyUp(int key);
  // The pointer at `at` in inputPasswordView's coordinates.
  void mouseMoved(const QPoint& at);
  // The colours of the backdrop, the panel and the line under the field.
  void createBaseView();
  // Each appearance: the field emptied, the error line hidden, confirm
  // disabled, the close button's plain image; the caret into the field on
  // the next pass of the main queue.
  void viewWillAppear();

  // The field's text after the last accepted change.
  const QString& passwordString() const { return passwordString_; }

  // ---- outlets (objectName = the outlet's name)
  QWidget* inputPasswordView = nullptr;
  QLabel* titleLabel = nullptr;
  QLineEdit* passwrodTextField = nullptr;
  QWidget* passwordBottomView = nullptr;
  QLabel* passwordErrorLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* confirmButton = nullptr;

 protected:
  void loadView() override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Return on one of the prompt's buttons presses it.
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab go round the field and the buttons, never behind
  // the prompt.
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPanel();
  void removePrompt();

  QString passwordString_;
  bool filtering_ = false;
};

}  // namespace orbui
