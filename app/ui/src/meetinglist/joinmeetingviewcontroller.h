#pragma once
// JoinMeetingViewController: the join-by-number panel. The meetings tab
// lays it over the whole main window (a dimmed backdrop with the white
// panel joinMeetingView in it). The user types a meeting number (digits
// only, at most 12), switches camera and microphone (each switch writes
// "LocalCameraState" / "MicrophoneState" of the system settings at once)
// and asks to join: the panel closes and hands the number to its delegate.
// Every opening empties the field and disables the join button until a
// digit is typed.

#include <QPointer>
#include <QString>

#include "base/orbviewcontroller.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orbui {

class JoinMeetingViewController;

class JoinMeetingViewControllerDelegate {
 public:
  virtual ~JoinMeetingViewControllerDelegate() = default;
  virtual void joinMeetingViewController(JoinMeetingViewController* controller, const QString& e164,
                                         bool isCameraOn, bool isMicrophoneOn) = 0;
};

class JoinMeetingViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The number field's limit (UTF-16 units).
  static constexpr int kMaxE164Length = 12;
  // The white panel's size.
  static constexpr int kPanelWidth = 400;
  static constexpr int kPanelHeight = 260;

  explicit JoinMeetingViewController(QWidget* parent = nullptr);
  ~JoinMeetingViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // Sets the delegate, empties the number field and, 0.1 s later, gives it
  // the focus.
  void initJoinMeetingViewControllerWithDelegate(JoinMeetingViewControllerDelegate* delegate);
  JoinMeetingViewControllerDelegate* delegate() const { return delegate_; }

  // ---- actions
  void closeViewButtonClicked();
  void cancelButtonClicked();
  void joinMeetingButtonClicked();
  void cameraSwitchButtonClicked();
  void microphoneSwitchButtonClicked();
  // The number field changed (typed or pasted).
  void textFieldTextDidChange();
  void textDidEndEditing();
  void meetingE164TextFieldBecomeFirstResponder();
  // The pointer moved to `at` (in joinMeetingView's coordinates): the close
  // button shows its hover image while the pointer is over it.
  void mouseMoved(const QPoint& at);

  // The number filter: the digits of the text (a text of digits only
  // unchanged).
  static QString digitsOnly(const QString& text);

  // ---- outlets (objectName = the outlet's name)
  QWidget* joinMeetingView = nullptr;
  QPushButton* closeViewButton = nullptr;
  QLineEdit* meetingE164TextField = nullptr;
  QLabel* meetingE164ImageView = nullptr;
  QPushButton* microphoneSwitchButton = nullptr;  // checked = on
  QPushButton* cameraSwitchButton = nullptr;      // checked = on
  QPushButton* joinMeetingButton = nullptr;
  QPushButton* cancelButton = nullptr;

 protected:
  void loadView() override;
  void showEvent(QShowEvent* event) override;  // viewWillAppear
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPanel();

  JoinMeetingViewControllerDelegate* delegate_ = nullptr;
  bool filtering_ = false;
};

}  // namespace orbui
