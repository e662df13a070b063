#pragma once
// LoginViewController: the login page, the content of the login window. It
// owns the process's one orb::LoginModel (loginModel() for the meeting list
// and the meeting window), takes the account and password, offers "save
// password" and "auto login" (the password only in the Secret Service, read
// and written on the model's queue through the model), starts and cancels the
// login, shows its failures and, on success, hides the login window and
// brings up the main window; logout reverses it. While the main window shows
// it holds the global screenshot hot key (Ctrl+Shift+A) and observes
// "HotKeyScreenCapture": exactly one registration and one observer then, none
// on the login window.
//
// One per process (OrbViewController::shareInstance<LoginViewController>()).
// Main thread only; the model's blocks hop
// to the main queue and hold the page weakly. No field content is logged.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QWidget;

namespace orb {
class LoginModel;
class PasswordStore;
}

namespace orbui {

class NDCustomTextField;
struct LoginViewSnapshot;

class LoginViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // Length limits of the fields.
  static constexpr int kMaxUserNameLength = 40;
  static constexpr int kMaxPasswordLength = 32;
  // The hot key's virtual key code and modifiers (A, Command + Shift) and
  // its notification.
  static constexpr uint64_t kScreenCaptureKeyCode = 0;
  static constexpr uint64_t kScreenCaptureModifiers = 768;
  static constexpr const char* kHotKeyScreenCapture = "HotKeyScreenCapture";
  // Delays in milliseconds.
  static constexpr int kErrorLineMs = 2000;
  static constexpr int kNoNetworkOverlayMs = 2000;
  static constexpr int kFirstFocusMs = 100;
  static constexpr int kReloginAfterWakeMs = 2000;

  explicit LoginViewController(QWidget* parent = nullptr);
  ~LoginViewController() override;
  QSize sizeHint() const override;

  // ---- what others call
  std::shared_ptr<orb::LoginModel> loginModel() const { return loginModel_; }
  // Sets the registration protocol to 2, then the model's answer.
  bool isAutoLogin();
  // After the service start (no upgrade pending): configAutoLogin, autoLogin.
  void autoLogin();
  void logout(bool isInitiative, bool isBackground);
  // YES registers the screenshot hot key and observes its notification (at
  // most once: a second YES keeps the registration), NO releases both.
  void screenCaptureHotKeyEvent(bool on);

  // ---- actions
  void loginButtonClicked();
  void settingButtonClicked();
  void savePasswordButtonClicked();
  void autoLoginButtonClicked();
  void clearUsernameButtonClicked();
  void clearPasswordButtonClicked();

  // ---- the page's steps (public for the window and the tests)
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void initLoginView();
  void changeLoginView();
  void setDoingLoginImage();
  void updateLoginViewWithUsernameTextFieldString(const QString& text);
  void setLoginButtonStateWithString(const QString& title);
  void showDoingLoginView(bool show);
  void showLoginErrorLabelWithString(const QString& text);
  void hiddenLoginErrorLabel();
  void loginSuccess();
  void loginFail(uint64_t code);
  void jumpToMasterView();
  void logoutSuccess();
  void loginAtOtherDevice();
  void netWorkFail();
  void showConnectingView();
  void loginViewWillSleep();
  void loginViewDidWake();
  void startScreenCapture();
  void usernameTextFieldBecomeFirstResponder();
  void passwordTextFieldBecomeFirstResponder();

  // The error line's text of a failure code on the login page (100004 to
  // 100006 have none: they open the forced password change).
  static QString loginFailText(uint64_t code);
  // The device name of an online-state change.
  static QString deviceNameForType(int deviceType);

  // ---- state
  uint64_t screenCaptureHotKeyId() const { return screenCaptureHotKeyId_; }
  bool isScreenCaptureHotKeyRegistered() const { return hotKeyRegistered_; }
  const QString& passwordString() const { return passwordString_; }
  // Times "HotKeyScreenCapture" reached the page.
  int screenCaptureRequests() const { return screenCaptureRequests_; }

  // The outlets (objectName = the name).
  QPushButton* settingButton = nullptr;
  QLabel* portraitImageView = nullptr;
  NDCustomTextField* usernameTextField = nullptr;
  QWidget* usernameUnderline = nullptr;
  QPushButton* clearUsernameButton = nullptr;
  NDCustomTextField* passwordTextField = nullptr;
  QWidget* passwordUnderline = nullptr;
  QPushButton* clearPasswordButton = nullptr;
  QCheckBox* savePasswordButton = nullptr;
  QLabel* savePasswordLabel = nullptr;
  QCheckBox* autoLoginButton = nullptr;
  QLabel* autoLoginLabel = nullptr;
  QPushButton* loginButton = nullptr;
  QWidget* doingLoginView = nullptr;
  QLabel* doingLoginImageView = nullptr;
  QLabel* doingLoginLabel = nullptr;
  QLabel* loginErrorImageView = nullptr;
  QLabel* loginErrorLabel = nullptr;
  QWidget* disconnectNetworkView = nullptr;
  // Why the password cannot be saved (no Secret Service); hidden otherwise.
  QLabel* savePasswordUnavailableLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyLoginView(const LoginViewSnapshot& snapshot);
  void textFieldTextDidChange(NDCustomTextField* field);
  void usernameTextChanged();
  void passwordTextChanged();
  void updateLoginButtonEnabled();
  void applySavePasswordAvailability();
  std::shared_ptr<orb::LoginModel> loginModel_;
  // The saved passwords (read on the model's queue only).
  std::shared_ptr<orb::PasswordStore> passwordStore_;
  // What the model last said about the Secret Service.
  bool saveAvailable_ = false;
  UiTimer errorLineTimer_;
  UiTimer noNetworkTimer_;
  QString passwordString_;
  uint64_t screenCaptureHotKeyId_ = 0;
  bool hotKeyRegistered_ = false;
  int screenCaptureRequests_ = 0;
  // Bumped at every account-field change, so a late saved-password answer
  // for an older text is dropped.
  uint64_t lookupGeneration_ = 0;
};

}  // namespace orbui
