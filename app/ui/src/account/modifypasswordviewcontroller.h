#pragma once
// The change-password page, from the main window and as the forced change
// after a login.
//
// Two openings: showModifyPasswordAlertView (the forced change's prompt:
// "前往设置" opens the form, "退出登录" ends the login) and
// showModifyPasswordInputView (the form at once, the focus in the old slot).
// The main window lays the page over its whole area.
//
// The form has three slots (old, new, confirm), each a secure field and a
// plain field in the same place (the slot's flag picks the one shown; the
// show/hide button flips it keeping text and selection), a box image, a
// transparent focus button over the box and an error label. At most 16
// characters per slot (a paste cut to fit, a 17th typed character taken
// out; pastes are the field's own, see NDCustomTextField::currentPaste).
// The new password's strength panel shows four rules as they are met. The
// confirm checks run in order (length, strength, characters, old password,
// differs from the old one, the confirmation); a change that waits for its
// answer keeps the confirm button disabled. Tab moves to the next slot;
// Alt+F8 on a slot's field shows or hides its password as its eye does (the
// field's accessible description says which it does next).
// A left press anywhere in the application while the page shows checks the
// confirmation or shows / hides the strength panel (an event filter on the
// application).
//
// The passwords reach no log; a secure field gives the accessibility layer
// no text, and a hidden plain field keeps none.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

#include "base/orbviewcontroller.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QWidget;

namespace orb {
class ModifyPasswordModel;
}

namespace orbui {

class NDCustomTextField;

class ModifyPasswordViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kMaxPasswordLength = 16;
  static constexpr int kMinPasswordLength = 8;
  // The form's size (the page itself fills the main window).
  static constexpr int kFormWidth = 420;
  static constexpr int kFormHeight = 390;

  explicit ModifyPasswordViewController(QWidget* parent = nullptr);
  ~ModifyPasswordViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- openings (the main window's calls)
  void showModifyPasswordAlertView();
  void showModifyPasswordInputView();
  // The form's reset: fields emptied, flags, images and labels back at the
  // start, the confirm button disabled; the prompt hidden.
  void showModifyPasswordContentView();

  // ---- actions
  void alertConfirmButtonClick();
  void logoutButtonClicked();
  void cancelButtonClick();
  void closeViewButtonClicked();
  void textFieldButtonClick(QObject* sender);
  void secureTextButtonClick(QObject* sender);
  void modifyPasswordConfirmButtonClick();
  // A field's text changed by the user (typed, pasted, deleted).
  void controlTextDidChange(NDCustomTextField* field);
  // Tab in a slot: the next slot gets the focus.
  void insertTab();
  // The pointer at `at` in the form's coordinates (the close button's image).
  void mouseMoved(const QPoint& at);
  // A left press at `globalPos` anywhere in the application.
  void mouseDownAt(const QPoint& globalPos);

  // ---- steps
  void textFieldBecomeFirstResponder(int slot);
  void passwordStrenghPrompt(const QString& text);
  void hiddenFreshPasswordStrengthView();
  void showConfirmPasswordWithFreshPasswordError();
  // The model's answer (on the main queue).
  void showModifyPasswordResult(bool success);
  static uint64_t getPasswordStrengthLevel(const QString& text);

  // ---- the slots' texts (the field each flag picks)
  QString oldPasswordText() const;
  QString freshPasswordText() const;
  QString confirmPasswordText() const;

  orb::ModifyPasswordModel* modifyPasswordModel() const { return modifyPasswordModel_.get(); }
  int textFieldType() const { return textFieldType_; }
  bool isShowPasswordAlertView() const { return isShowPasswordAlertView_; }
  bool oldPasswordSecureTextEntry() const { return secureEntry_[0]; }
  bool freshPasswordSecureTextEntry() const { return secureEntry_[1]; }
  bool confirmPasswordSecureTextEntry() const { return secureEntry_[2]; }
  bool isMouseDownMonitorInstalled() const { return mouseDownMonitor_; }

  // ---- outlets (objectName = the outlet's name)
  QWidget* titleView = nullptr;
  QPushButton* closeViewButton = nullptr;
  QWidget* passwordAlertView = nullptr;
  QLabel* passwordAlertLabel = nullptr;
  QPushButton* goSettingButton = nullptr;
  QPushButton* logoutButton = nullptr;  // objectName "passwordAlertLogoutButton"
  QWidget* modifyPasswordView = nullptr;
  QPushButton* modifyPasswordConfirmButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QWidget* freshPasswordStrengthView = nullptr;
  QLabel* freshPasswordStrengthImageView1 = nullptr;
  QLabel* freshPasswordStrengthImageView2 = nullptr;
  QLabel* freshPasswordStrengthImageView3 = nullptr;
  QLabel* freshPasswordStrengthImageView4 = nullptr;
  NDCustomTextField* oldPasswordSecureTextField = nullptr;
  NDCustomTextField* freshPasswordSecureTextField = nullptr;
  NDCustomTextField* confirmPasswordSecureTextField = nullptr;
  NDCustomTextField* oldPasswordTextField = nullptr;
  NDCustomTextField* freshPasswordTextField = nullptr;
  NDCustomTextField* confirmPasswordTextField = nullptr;
  QPushButton* oldPasswordSecureTextButton = nullptr;
  QPushButton* freshPasswordSecureTextButton = nullptr;
  QPushButton* confirmPasswordSecureTextButton = nullptr;
  QLabel* oldPasswordImageView = nullptr;
  QLabel* freshPasswordImageView = nullptr;
  QLabel* confirmPasswordImageView = nullptr;
  QPushButton* oldPasswordTextFieldButton = nullptr;
  QPushButton* freshPasswordTextFieldButton = nullptr;
  QPushButton* confirmPasswordTextFieldButton = nullptr;
  QLabel* oldPasswordErrorLabel = nullptr;
  QLabel* freshPasswordErrorLabel = nullptr;
  QLabel* confirmPasswordErrorLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Return, Enter and Escape as the page's default and cancel buttons.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Slot {
    NDCustomTextField* secure = nullptr;
    NDCustomTextField* plain = nullptr;
    QPushButton* secureButton = nullptr;
    QLabel* box = nullptr;
    QPushButton* focusButton = nullptr;
    QLabel* error = nullptr;
  };
  Slot slot(int index) const;
  QString slotText(int index) const;
  NDCustomTextField* visibleField(int index) const;
  int slotOfField(const QObject* field) const;
  void showError(QLabel* label, const QString& text);
  void updateConfirmButton();
  // The page out of its parent (when it has one).
  void removeFromSuperview();
  void layoutPanels();
  void installMouseDownMonitor();
  void removeMouseDownMonitor();

  std::shared_ptr<orb::ModifyPasswordModel> modifyPasswordModel_;
  std::shared_ptr<bool> alive_;
  bool secureEntry_[3] = {true, true, true};
  int textFieldType_ = 0;
  bool isShowPasswordAlertView_ = false;
  bool mouseDownMonitor_ = false;
  bool editing_ = false;
  // The last press the monitor handled (one press reaches the filter once
  // per widget it travels through).
  quint64 lastPressTimestamp_ = 0;
  bool hasLastPress_ = false;
};

}  // namespace orbui
