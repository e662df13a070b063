// The login page.
//
// The model's data (loginData, the saved users) lives on the model's queue:
// the page reads it there (perform) and applies what it read on the main
// queue, and writes it there too. The saved password is read through the
// Secret Service store on the same queue; it never reaches a log line.
#include "login/loginviewcontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>

#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "login/hotkeyregistrar.h"
#include "login/loginpeers.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/passwordstore.h"
#include "orb/secretbuffer.h"
#include "orb/userinformationmodel.h"
#include "orb/versionutil.h"
#include "shell/composition.h"

namespace orbui {

namespace loginview_detail {

// Texts of the page.
constexpr const char* kLoginTitle = "登录";
// The login button carries this title while the progress view shows, when a click cancels the
// login instead of sending the form.
constexpr const char* kCancelTitle = "取消";
constexpr const char* kDoingLogin = "正在登录，请稍后...";
// Shown for a failed prepare step and also for a login tried with no server address set.
constexpr const char* kConnectFailed = "连接失败，请检查网络或服务器地址";
constexpr const char* kWrongPassword = "用户名或密码错误！";
constexpr const char* kLeasedTerminal = "租赁终端无法登录自建平台。";
constexpr const char* kLoginFailed = "登录失败，请稍后再试。";
constexpr const char* kSavePassword = "保存密码";
constexpr const char* kAutoLogin = "自动登录";
constexpr const char* kNoKeyring = "未找到系统密钥环，不能保存密码";
constexpr const char* kNoNetwork = "网络连接不可用";
constexpr const char* kUserPlaceholder = "请输入帐号";
constexpr const char* kPasswordPlaceholder = "请输入密码";
constexpr const char* kLogoutTitle = "退出登录";
constexpr const char* kLoggedInElsewhere = "帐号已在其他设备登录";
constexpr const char* kConfirm = "确定";

// The accent and the idle line colours.
const QColor kAccent(30, 148, 218);
const QColor kLineGrey(102, 102, 102);

// Page geometry (device-independent pixels).
constexpr int kPageWidth = 360;
// loadView places the children at absolute offsets inside this 360 by 480 box; the lowest of them,
// the no-network notice, ends at 380 + 36 = 416.
constexpr int kPageHeight = 480;

}  // namespace loginview_detail

// What the page reads of the model's data, in one go on the model's queue.
struct LoginViewSnapshot {
  std::string userName;
  // An empty buffer means there is nothing to log in with: applyLoginView then leaves an automatic
  // login unstarted.
  orb::SecretBuffer password;
  bool isSavePassword = false;
  bool isAutoLogin = false;
  // Copied into saveAvailable_, which decides whether the two check boxes can be used at all.
  bool saveAvailable = false;
};

namespace loginview_detail {

// Call it from a block given to perform(), since it reads loginData. The copy it returns can then
// cross to the main queue without touching the model again.
LoginViewSnapshot takeSnapshot(orb::LoginModel& m) {
  LoginViewSnapshot s;
  const auto data = m.loginData();
  s.userName = data->userName();
  s.password = data->password();
  s.isSavePassword = data->isSavePassword();
  s.isAutoLogin = data->isAutoLogin();
  s.saveAvailable = m.isSavePasswordAvailable();
  return s;
}

void log(const std::string& text) { orb::OrbModel::saveLog(text); }

// Names and passwords go to the model as UTF-8 bytes, and the saved users are compared with the
// typed name byte by byte.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Leading and trailing blanks (spaces and tabs) removed.
QString trimBlanks(const QString& s) {
  // The kept text is the half-open range [b, e). For " a b\t" (5 characters) b stops at 1 and e at
  // 4, so mid(1, 3) gives "a b": blanks inside the text stay.
  qsizetype b = 0;
  qsizetype e = s.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  // With blanks alone b has met e, the second loop has not moved, and a length of 0 gives an empty
  // string.
  return s.mid(b, e - b);
}

// A round placeholder portrait in the accent colour (the page's images are
// drawn, not shipped).
QPixmap portraitPixmap(bool account) {
  // The same 72 by 72 as portraitImageView, so the label shows the picture unscaled. An empty
  // account name gets the lighter shade.
  QPixmap pm(72, 72);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(account ? kAccent : kAccent.lighter(130));
  p.drawEllipse(QRectF(2, 2, 68, 68));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(24, 14, 24, 24));
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. A span of 180 *
  // 16 is the upper half of the ellipse, from y = 40 to its centre at y = 60, which makes the
  // shoulders below the head.
  p.drawPie(QRectF(14, 40, 44, 40), 0, 180 * 16);
  return pm;
}

QPixmap errorPixmap() {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 70, 60));
  p.drawEllipse(QRectF(0, 0, 14, 14));
  // The pen comes back only after the disc is filled, so the disc has no outline; it then draws
  // the stroke and the dot of a white exclamation mark.
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(7, 3), QPointF(7, 8.5));
  p.drawPoint(QPointF(7, 11));
  return pm;
}

// The program's own changes of a box: no signal (only the user's toggles,
// by the mouse, the keyboard or the accessibility layer, reach the
// handlers).
void loginviewSetChecked(QCheckBox* box, bool on) {
  // The blocker lets the signals through again when it goes out of scope. Without it, filling the
  // form from a snapshot would run the toggled handlers and write flags back to the model; with no
  // keyring that would replace the saved flags with false.
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

// The underlines are bare widgets one pixel high, so their background is the line. name() gives
// "#rrggbb": kLineGrey (102, 102, 102) becomes "#666666".
void setLineColour(QWidget* line, const QColor& colour) {
  line->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

}  // namespace loginview_detail

using namespace loginview_detail;

// ---------------------------------------------------------------- creation

LoginViewController::LoginViewController(QWidget* parent) : OrbMacViewController(parent) {
  // The model and its hooks come from the program's composition.
  loginModel_ = OrbComposition::shared().makeLoginModel();
  // Shared, because the queued password lookups hold a copy: one that runs after the page is gone
  // still has its store.
  passwordStore_ = std::make_shared<orb::PasswordStore>();
}

// Cuts what leads back to the page: its observers, the hot key and the model's blocks. Blocks
// already waiting on the main queue find their QPointer empty and do nothing.
LoginViewController::~LoginViewController() {
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The id means something only while the flag is set; logoutSuccess may have given the hot key
  // back already.
  if (hotKeyRegistered_) NDHotKeyEquivalentUtil::unregiterHotKeyEvent(screenCaptureHotKeyId_);
  if (loginModel_) {
    // The model may outlive the page (a queued block): its blocks go first.
    auto model = loginModel_;
    // Cleared through perform(), the same way setModelCallback sets them. A block added there that
    // reaches the page needs its line here too.
    model->perform([](orb::LoginModel& m) {
      m.loginResultBlock = nullptr;
      m.loginPrepareBlock = nullptr;
      m.logoutResultBlock = nullptr;
      m.netWorkBlock = nullptr;
      m.loginStateBlock = nullptr;
      m.selfOnlineStateChangedBlock = nullptr;
      m.getLoginUserInfoBlock = nullptr;
      m.loginCoreDataBlock = nullptr;
      m.personalMeetingRoomBlock = nullptr;
    });
  }
}

// Builds the controls, the tab order and the connections. The starting state, hidden lines and
// saved account included, is set by viewDidLoad, which needs these controls to exist. The page is
// their parent, directly or through a panel, so Qt deletes them with it.
void LoginViewController::loadView() {
  setObjectName(QStringLiteral("LoginViewController"));
  setFixedSize(kPageWidth, kPageHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  settingButton = named(new QPushButton(QStringLiteral("设置"), this), "settingButton");
  settingButton->setGeometry(kPageWidth - 60, 10, 50, 24);
  settingButton->setFlat(true);

  portraitImageView = named(makeTextLabel(this), "portraitImageView");
  portraitImageView->setGeometry((kPageWidth - 72) / 2, 44, 72, 72);

  usernameTextField = named(new NDCustomTextField(this), "usernameTextField");
  // The field is 360 - 100 = 260 wide and ends at x = 300, where its clear button begins; the
  // underline, 280 wide, runs below both.
  usernameTextField->setGeometry(40, 140, kPageWidth - 100, 30);
  usernameTextField->setFrame(false);
  usernameTextField->setRule(NDCustomTextField::accountRule());
  usernameTextField->setPlaceholderText(QString::fromUtf8(kUserPlaceholder));
  usernameTextField->setAccessibleName(QString::fromUtf8(kUserPlaceholder));
  usernameUnderline = named(new QWidget(this), "usernameUnderline");
  usernameUnderline->setGeometry(40, 172, kPageWidth - 80, 1);
  clearUsernameButton = named(new QPushButton(QStringLiteral("×"), this), "clearUsernameButton");
  clearUsernameButton->setGeometry(kPageWidth - 60, 143, 20, 24);
  clearUsernameButton->setFlat(true);
  // The visible text is a bare "×", so a screen reader needs this name to tell what the button
  // clears.
  clearUsernameButton->setAccessibleName(QStringLiteral("清除帐号"));

  passwordTextField = named(new NDCustomTextField(this), "passwordTextField");
  passwordTextField->setGeometry(40, 190, kPageWidth - 100, 30);
  passwordTextField->setFrame(false);
  passwordTextField->setEchoMode(QLineEdit::Password);
  passwordTextField->setRule(NDCustomTextField::passwordRule());
  passwordTextField->setPlaceholderText(QString::fromUtf8(kPasswordPlaceholder));
  passwordTextField->setAccessibleName(QString::fromUtf8(kPasswordPlaceholder));
  passwordUnderline = named(new QWidget(this), "passwordUnderline");
  passwordUnderline->setGeometry(40, 222, kPageWidth - 80, 1);
  clearPasswordButton = named(new QPushButton(QStringLiteral("×"), this), "clearPasswordButton");
  clearPasswordButton->setGeometry(kPageWidth - 60, 193, 20, 24);
  clearPasswordButton->setFlat(true);
  clearPasswordButton->setAccessibleName(QStringLiteral("清除密码"));

  savePasswordButton = named(new QCheckBox(this), "savePasswordButton");
  savePasswordButton->setGeometry(40, 238, 20, 20);
  savePasswordButton->setAccessibleName(QString::fromUtf8(kSavePassword));
  savePasswordLabel = named(makeTextLabel(QString::fromUtf8(kSavePassword), this), "savePasswordLabel");
  savePasswordLabel->setGeometry(62, 238, 80, 20);
  // The buddy ties the label to its box for assistive tools. It passes no mouse clicks on:
  // eventFilter does that.
  savePasswordLabel->setBuddy(savePasswordButton);
  autoLoginButton = named(new QCheckBox(this), "autoLoginButton");
  autoLoginButton->setGeometry(kPageWidth - 140, 238, 20, 20);
  autoLoginButton->setAccessibleName(QString::fromUtf8(kAutoLogin));
  autoLoginLabel = named(makeTextLabel(QString::fromUtf8(kAutoLogin), this), "autoLoginLabel");
  autoLoginLabel->setGeometry(kPageWidth - 118, 238, 80, 20);
  autoLoginLabel->setBuddy(autoLoginButton);
  savePasswordUnavailableLabel =
      named(makeTextLabel(QString::fromUtf8(kNoKeyring), this), "savePasswordUnavailableLabel");
  savePasswordUnavailableLabel->setGeometry(40, 262, kPageWidth - 80, 18);
  savePasswordUnavailableLabel->setStyleSheet(QStringLiteral("color: #888888; font-size: 11px;"));
  // applySavePasswordAvailability shows it when the model reports that passwords cannot be saved.
  savePasswordUnavailableLabel->hide();

  loginErrorImageView = named(makeTextLabel(this), "loginErrorImageView");
  loginErrorImageView->setGeometry(40, 288, 14, 14);
  loginErrorImageView->setPixmap(errorPixmap());
  loginErrorLabel = named(makeTextLabel(this), "loginErrorLabel");
  loginErrorLabel->setGeometry(60, 284, kPageWidth - 100, 22);
  loginErrorLabel->setStyleSheet(QStringLiteral("color: #e6463c;"));

  loginButton = named(new QPushButton(QString::fromUtf8(kLoginTitle), this), "loginButton");
  loginButton->setGeometry(40, 316, kPageWidth - 80, 40);
  loginButton->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 4px; }"
                     "QPushButton:disabled { background-color: #a9d3ee; }")
          .arg(kAccent.name()));
  // Return is handled on the key's release, by eventFilter and keyReleaseEvent. In a dialog a
  // default button would also be clicked by the press, and the release would then reach
  // loginButtonClicked a second time and cancel the login just begun.
  loginButton->setDefault(false);
  loginButton->setAutoDefault(false);

  doingLoginView = named(new QWidget(this), "doingLoginView");
  // Covers y = 130 to 310, from the account field to the error line, and leaves the login button
  // at 316 free, since that button cancels the login. The filled white background keeps the form
  // from showing through.
  doingLoginView->setGeometry(0, 130, kPageWidth, 180);
  doingLoginView->setAutoFillBackground(true);
  doingLoginView->setPalette(pal);
  doingLoginImageView = named(makeTextLabel(doingLoginView), "doingLoginImageView");
  doingLoginImageView->setGeometry((kPageWidth - 48) / 2, 40, 48, 48);
  doingLoginLabel = named(makeTextLabel(doingLoginView), "doingLoginLabel");
  doingLoginLabel->setGeometry(0, 100, kPageWidth, 24);
  doingLoginLabel->setAlignment(Qt::AlignCenter);

  disconnectNetworkView = named(new QWidget(this), "disconnectNetworkView");
  // Centred at (360 - 200) / 2 = 80 from the left, and below the login button, which ends at 316 +
  // 40 = 356.
  disconnectNetworkView->setGeometry((kPageWidth - 200) / 2, 380, 200, 36);
  disconnectNetworkView->setStyleSheet(
      QStringLiteral("background-color: rgba(0, 0, 0, 178); border-radius: 2px; color: white;"));
  auto* noNetwork = makeTextLabel(QString::fromUtf8(kNoNetwork), disconnectNetworkView);
  noNetwork->setGeometry(0, 0, 200, 36);
  noNetwork->setAlignment(Qt::AlignCenter);

  for (NDCustomTextField* field : {usernameTextField, passwordTextField}) field->installEventFilter(this);
  // The keyboard walks the form in reading order: account, its clear
  // button (while it shows), password, its clear button, the two check
  // boxes, "登录", "设置", and round again. A click on a clear button
  // leaves the keyboard in its field.
  for (QPushButton* clear : {clearUsernameButton, clearPasswordButton}) {
    // A mouse click does not move the focus here, so the click handlers can use hasFocus() to tell
    // whether the button was reached by the keyboard.
    clear->setFocusPolicy(Qt::TabFocus);
    clear->setAutoDefault(true);  // Return presses it as the space bar does
  }
  QWidget* const chain[] = {usernameTextField, clearUsernameButton, passwordTextField, clearPasswordButton,
                            savePasswordButton, autoLoginButton,   loginButton,         settingButton};
  // Links neighbours in pairs: eight controls need seven calls, and the bound i + 1 keeps chain[i
  // + 1] inside the array.
  for (size_t i = 0; i + 1 < std::size(chain); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
  // textEdited comes from the user's edits and not from setText. Text filled in by a lookup
  // therefore starts no further lookup and leaves the error line alone.
  connect(usernameTextField, &QLineEdit::textEdited, this, [this] { textFieldTextDidChange(usernameTextField); });
  connect(passwordTextField, &QLineEdit::textEdited, this, [this] { textFieldTextDidChange(passwordTextField); });
  // Text set by the program (the demo profile, the accessibility layer)
  // counts as well for the button and the clear buttons.
  for (NDCustomTextField* field : {usernameTextField, passwordTextField}) {
    connect(field, &QLineEdit::textChanged, this, [this] { updateLoginButtonEnabled(); });
  }
  connect(loginButton, &QPushButton::clicked, this, [this] { loginButtonClicked(); });
  // toggled, not clicked: the accessibility layer's toggle action emits no
  // click.
  connect(savePasswordButton, &QCheckBox::toggled, this, [this] { savePasswordButtonClicked(); });
  connect(autoLoginButton, &QCheckBox::toggled, this, [this] { autoLoginButtonClicked(); });
  connect(clearUsernameButton, &QPushButton::clicked, this, [this] { clearUsernameButtonClicked(); });
  connect(clearPasswordButton, &QPushButton::clicked, this, [this] { clearPasswordButtonClicked(); });
  connect(settingButton, &QPushButton::clicked, this, [this] { settingButtonClicked(); });
  // A QLabel has no clicked signal; eventFilter turns a mouse release on these two into a click on
  // their box.
  for (QLabel* label : {savePasswordLabel, autoLoginLabel}) label->installEventFilter(this);
}

void LoginViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // Whenever the page shows, its window's first focus is the account field
  // (the page may have been made before it was put into its window, which
  // loses an earlier focus).
  usernameTextField->setFocus(Qt::OtherFocusReason);
}

void LoginViewController::changeEvent(QEvent* event) {
  OrbMacViewController::changeEvent(event);
  // Reacts only when a visible page has become enabled; being disabled, or changes of another
  // type, need nothing more than the base class does.
  if (event->type() != QEvent::EnabledChange || !isEnabled() || !isVisible()) return;
  // The window was disabled while the service started (a disabled form
  // holds no focus, and its window's activation found nothing to focus):
  // enabled again, the focus comes back to the account field unless a
  // control of the form holds it.
  QWidget* focused = window()->focusWidget();
  // focusWidget() is the child the window remembers, whether or not the window is active, so it
  // may be hidden, disabled or outside this page. The null test has to come first, as the others
  // use the pointer.
  if (focused == nullptr || !focused->isVisible() || !focused->isEnabled() || !isAncestorOf(focused)) {
    usernameTextField->setFocus(Qt::OtherFocusReason);
  }
}

QSize LoginViewController::sizeHint() const { return QSize(kPageWidth, kPageHeight); }

// Puts the page in its starting state. initLoginView hides the panels first; changeLoginView only
// queues a read of the model, so the saved account reaches the form in a later block on the main
// queue.
void LoginViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  loginModel_->setViewControllerIsFirstResponse(true);
  initLoginView();
  changeLoginView();
  setDoingLoginImage();
  // isHidden() rather than isVisible(): while the page itself is not on screen a child counts as
  // not visible, even one that was asked to show.
  setLoginButtonStateWithString(QString::fromUtf8(doingLoginView->isHidden() ? kLoginTitle : kCancelTitle));
}

// loadView leaves the progress label without text; it gets its text here.
void LoginViewController::freshUIByLanguage() { doingLoginLabel->setText(QString::fromUtf8(kDoingLogin)); }

void LoginViewController::initLoginView() {
  setLineColour(usernameUnderline, kLineGrey);
  setLineColour(passwordUnderline, kLineGrey);
  // setFocus sends no FocusIn when the field already has the focus or its window is inactive, so
  // the underline and the clear button are also set by a direct call.
  uitimer::after(kFirstFocusMs, this, [this] {
    usernameTextField->setFocus(Qt::OtherFocusReason);
    usernameTextFieldBecomeFirstResponder();
  });
  // An explicit hide is remembered: without it these children would appear together with the page.
  doingLoginView->hide();
  disconnectNetworkView->hide();
  loginErrorImageView->hide();
  loginErrorLabel->hide();
  clearUsernameButton->hide();
  clearPasswordButton->hide();
}

void LoginViewController::setDoingLoginImage() {
  // A drawn ring in place of the animated image.
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
  // Starts at twelve o'clock (90 degrees) and runs clockwise, as the span is negative, for 270
  // degrees; the gap is the upper left quarter. The 4 pixel pen on a 6 pixel margin reaches no
  // further than 4 pixels from the edge, so nothing is cut off.
  p.drawArc(QRectF(6, 6, 36, 36), 90 * 16, -270 * 16);
  doingLoginImageView->setPixmap(pm);
}

// Two hops: the snapshot is taken on the model's queue and applied on the main queue. The page is
// tested only in the second, on the thread where widgets live and die. The shared pointer keeps
// the password from being copied along with the block.
void LoginViewController::changeLoginView() {
  const QPointer<LoginViewController> page(this);
  loginModel_->perform([page](orb::LoginModel& m) {
    auto snap = std::make_shared<LoginViewSnapshot>(takeSnapshot(m));
    mtc::platform::MainQueue::async([page, snap] {
      if (page) page->applyLoginView(*snap);
    });
  });
}

// Fills the form from a snapshot and, when automatic login is on with both a name and a password
// present, starts the login as well. With either missing the form simply stays open for the user.
void LoginViewController::applyLoginView(const LoginViewSnapshot& s) {
  usernameTextField->setText(QString::fromStdString(s.userName));
  portraitImageView->setPixmap(portraitPixmap(!usernameTextField->text().isEmpty()));
  if (s.isSavePassword) {
    // The length is passed along, so nothing depends on a terminating zero; a length of 0 leaves
    // the field empty.
    passwordTextField->setText(QString::fromUtf8(s.password.reveal().data(), static_cast<int>(s.password.size())));
    loginviewSetChecked(savePasswordButton, true);
  } else {
    passwordTextField->clear();
    loginviewSetChecked(savePasswordButton, false);
  }
  // Read back from the field, not from the snapshot, so it matches what the field really holds.
  passwordString_ = passwordTextField->text();
  loginviewSetChecked(autoLoginButton, s.isAutoLogin);
  saveAvailable_ = s.saveAvailable;
  bool stop = false;
  // The box shows the snapshot's flag, while the decision to start asks the model again.
  if (isAutoLogin()) {
    if (s.userName.empty() || s.password.empty()) {
      stop = true;
    } else {
      // Automatic login implies a saved password: the box goes on and is locked, and the password
      // is filled in even if the save flag alone was off.
      loginviewSetChecked(savePasswordButton, true);
      passwordTextField->setText(QString::fromUtf8(s.password.reveal().data(), static_cast<int>(s.password.size())));
      passwordString_ = passwordTextField->text();
      savePasswordButton->setEnabled(false);
      // The progress view comes up before the model's timer starts, so the button already means
      // cancel by the time the login runs.
      showDoingLoginView(true);
      loginModel_->startLoginTimer();
    }
  } else {
    savePasswordButton->setEnabled(true);
  }
  // Text alone is not enough: the clear button belongs to the field being edited.
  clearUsernameButton->setVisible(usernameTextField->hasFocus() && !usernameTextField->text().isEmpty());
  // Has to follow the branches above, which may have enabled the save box: without a usable store
  // it switches both boxes off again.
  applySavePasswordAvailability();
  if (!stop) updateLoginButtonEnabled();
}

void LoginViewController::applySavePasswordAvailability() {
  savePasswordUnavailableLabel->setVisible(!saveAvailable_);
  if (saveAvailable_) {
    // The save box is left to the callers, because it also depends on automatic login: while that
    // is on, it stays locked.
    autoLoginButton->setEnabled(true);
    return;
  }
  // Without a Secret Service nothing can be saved: both options off and
  // disabled (the saved flags stay as they are for the day it is back).
  loginviewSetChecked(savePasswordButton, false);
  savePasswordButton->setEnabled(false);
  loginviewSetChecked(autoLoginButton, false);
  autoLoginButton->setEnabled(false);
  // The keyring's own words (an error of the platform's service).
  savePasswordUnavailableLabel->setToolTip(
      plainToolTip(QString::fromStdString(loginModel_->savePasswordUnavailableReason())));
}

// ---------------------------------------------------------------- what others call

bool LoginViewController::isAutoLogin() {
  // More than a query: each call also sets the register protocol in OrbModel.
  orb::OrbModel::setRegisterProtocol(2);
  return loginModel_->isAutoLogin();
}

void LoginViewController::autoLogin() {
  loginModel_->configAutoLogin();
  loginModel_->autoLogin();
}

// The second argument is ignored and false is passed on. No window changes here: logoutSuccess
// does that once the model reports the logout done through logoutResultBlock.
void LoginViewController::logout(bool isInitiative, bool /*isBackground*/) {
  loginModel_->logout(isInitiative, false);
}

// jumpToMasterView switches this on and logoutSuccess switches it off; hotKeyRegistered_ turns a
// repeat in either direction into a no-op.
void LoginViewController::screenCaptureHotKeyEvent(bool on) {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  if (on) {
    // One registration and one observer while the main window shows: a
    // second success of the same login keeps them.
    if (hotKeyRegistered_) return;
    // The id is kept because unregistering, here or in the destructor, asks for it.
    screenCaptureHotKeyId_ = NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(
        kScreenCaptureKeyCode, kScreenCaptureModifiers, kHotKeyScreenCapture);
    hotKeyRegistered_ = true;
    const QPointer<LoginViewController> page(this);
    center.addObserver(this, kHotKeyScreenCapture, [page](const mtc::platform::Notification&) {
      // Posted on the main thread by the registrar.
      if (page) page->startScreenCapture();
    });
  } else {
    if (!hotKeyRegistered_) return;
    NDHotKeyEquivalentUtil::unregiterHotKeyEvent(screenCaptureHotKeyId_);
    hotKeyRegistered_ = false;
    // Takes away this one notification's observer; the destructor removes whatever else is
    // registered for the page.
    center.removeObserver(this, kHotKeyScreenCapture);
  }
}

void LoginViewController::startScreenCapture() {
  ++screenCaptureRequests_;
  const auto exclude =
      orb::ConfigFileController::getPersonalSettingValueWithKey("ExcludeWindowShot", orb::OrbModel::getLoginUserNiid());
  // A setting that was never stored counts as false, so the main window stays in the picture. It
  // is read at each capture, so a change applies from the next one.
  const bool excludeWindow = exclude && exclude->boolValue();
  loginpeers::startScreenCapture(excludeWindow);
}

// ---------------------------------------------------------------- model callbacks

void LoginViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  const QPointer<LoginViewController> page(this);
  // Each block moves to the main queue and holds the page weakly.
  auto onMain = [page](std::function<void(LoginViewController&)> fn) {
    mtc::platform::MainQueue::async([page, fn = std::move(fn)] {
      if (page) fn(*page);
    });
  };
  loginModel_->perform([onMain](orb::LoginModel& m) {
    // The model holds this block, so a strong pointer to the model inside it would form a cycle
    // and the model would never be freed.
    std::weak_ptr<orb::LoginModel> weakModel = m.weak_from_this();
    m.loginResultBlock = [onMain, weakModel](bool success, int32_t code) {
      // The account (and, when asked, its password in the Secret Service) is
      // saved as the login succeeds, before the main window shows: not only
      // once the account's information comes or at the user's logout, which
      // a user who quits may never reach. On the model's queue.
      if (success) {
        if (auto model = weakModel.lock()) model->saveLoginUserInformation();
      }
      onMain([success, code](LoginViewController& p) {
        // Goes first in both outcomes: the progress view covers the place of the error line, and a
        // message from loginFail would otherwise be drawn beneath it.
        p.showDoingLoginView(false);
        if (success) {
          p.loginSuccess();
        } else {
          // The step through uint32_t prevents sign extension: a code of -1 becomes 4294967295 and
          // not 18446744073709551615.
          p.loginFail(static_cast<uint64_t>(static_cast<uint32_t>(code)));
        }
      });
    };
    m.loginPrepareBlock = [onMain](bool ok, int32_t) {
      // The prepare step ends the progress view either way and adds a line only on failure.
      // Switching to the main window is left to loginResultBlock.
      onMain([ok](LoginViewController& p) {
        p.showDoingLoginView(false);
        if (!ok) p.showLoginErrorLabelWithString(QString::fromUtf8(kConnectFailed));
      });
    };
    // (atOtherDevice, logoutDone)
    m.logoutResultBlock = [onMain](bool atOtherDevice, bool logoutDone) {
      // A login elsewhere takes precedence if both flags are set. It only asks the user, and only
      // in the main window; the logout that follows the answer is reported by a later call with
      // logoutDone. With both flags false nothing happens.
      onMain([atOtherDevice, logoutDone](LoginViewController& p) {
        if (atOtherDevice) {
          if (OrbViewController::getIsOnMasterView()) p.loginAtOtherDevice();
        } else if (logoutDone) {
          p.logoutSuccess();
        }
      });
    };
    m.netWorkBlock = [onMain](bool up) {
      onMain([up](LoginViewController& p) {
        // The network's return only takes the banner away; no login is started from here.
        if (up) {
          loginpeers::showDisconnectServerView(false, false);
        } else {
          p.netWorkFail();
        }
      });
    };
    m.loginStateBlock = [onMain](int32_t state) {
      // State 0 shows the disconnected banner and 1 the connecting one; other values change
      // nothing.
      onMain([state](LoginViewController& p) {
        if (state == 0) p.netWorkFail();
        if (state == 1) p.showConnectingView();
      });
    };
    m.selfOnlineStateChangedBlock = [onMain](int32_t deviceType, bool online) {
      onMain([deviceType, online](LoginViewController&) {
        // The page serves here only as a condition for showing the message, which goes to the main
        // window. Type 8 coming online, for example, reads "您的帐号在TV盒子上登录".
        const QString name = deviceNameForType(deviceType);
        loginpeers::showMessage(online ? QStringLiteral("您的帐号在%1上登录").arg(name)
                                       : QStringLiteral("您的帐号在%1上下线").arg(name));
      });
    };
    // The last three hold nothing of the page.
    m.getLoginUserInfoBlock = [](bool ok) {
      // A failed fetch leaves the user information already shown as it is.
      if (!ok) return;
      mtc::platform::MainQueue::async([] { loginpeers::updateLoginUserInfo(); });
    };
    m.loginCoreDataBlock = [](const std::optional<std::string>& storeName, int32_t clear) {
      // The name is captured by value, because the reference may not outlive the call. A nonzero
      // clear wins over any store name given with it.
      mtc::platform::MainQueue::async([storeName, clear] {
        if (clear != 0) {
          loginpeers::clearCoreDataContext();
        } else {
          loginpeers::setCoreDataContext(storeName);
        }
      });
    };
    m.personalMeetingRoomBlock = [] {
      mtc::platform::MainQueue::async([] { loginpeers::updatePersonalMeetingRoomView(); });
    };
  });
}

// ---------------------------------------------------------------- states and lines

void LoginViewController::setLoginButtonStateWithString(const QString& title) { loginButton->setText(title); }

// The progress view and the button's title change together here. loginButtonClicked decides
// between login and cancel by the view, so showing or hiding it elsewhere would leave the title
// telling the user something else.
void LoginViewController::showDoingLoginView(bool show) {
  doingLoginView->setVisible(show);
  if (show) doingLoginView->raise();
  setLoginButtonStateWithString(QString::fromUtf8(show ? kCancelTitle : kLoginTitle));
  if (show) {
    loginButton->setEnabled(true);
  } else {
    // While automatic login is checked the save box stays locked, store or no store.
    savePasswordButton->setEnabled(saveAvailable_ && !autoLoginButton->isChecked());
    // Needs the view hidden already: as long as it shows, updateLoginButtonEnabled takes a login
    // to be running and enables the button even with empty fields.
    updateLoginButtonEnabled();
  }
}

void LoginViewController::showLoginErrorLabelWithString(const QString& text) {
  loginErrorImageView->show();
  loginErrorLabel->setText(text);
  loginErrorLabel->show();
  // The message leaves by itself after kErrorLineMs, or sooner when the user edits a field or a
  // login succeeds.
  errorLineTimer_.startOnce(kErrorLineMs, this, [this] { hiddenLoginErrorLabel(); });
}

void LoginViewController::hiddenLoginErrorLabel() {
  // Stopped first, so that the timeout of a message already gone cannot cut short the next one.
  errorLineTimer_.stop();
  loginErrorImageView->hide();
  loginErrorLabel->hide();
  loginErrorLabel->clear();
}

void LoginViewController::updateLoginButtonEnabled() {
  // While logging in the button cancels: it stays enabled.
  const bool loggingIn = doingLoginView != nullptr && !doingLoginView->isHidden();
  // Both fields need text. The name is tested as typed; loginButtonClicked trims it and tests
  // again.
  loginButton->setEnabled(loggingIn ||
                          (!usernameTextField->text().isEmpty() && !passwordTextField->text().isEmpty()));
}

// Code 22002, for example, gives the wrong password text, and an unlisted code the general one.
// loginFail deals with 100004 to 100006 itself, so from there they do not arrive here.
QString LoginViewController::loginFailText(uint64_t code) {
  switch (code) {
    case 22001:
    case 22002:
    case 22007:
      return QString::fromUtf8(kWrongPassword);
    case 60000:
      return QString::fromUtf8(kLeasedTerminal);
    default:
      return QString::fromUtf8(kLoginFailed);
  }
}

// Types 2, 3, 5 and 6 share one name. Type 7 has no case and gives "Unknown", like other unlisted
// values.
QString LoginViewController::deviceNameForType(int deviceType) {
  switch (deviceType) {
    case 1:
      return QStringLiteral("PC");
    case 2:
    case 3:
    case 5:
    case 6:
      return QStringLiteral("移动设备");
    case 4:
      return QStringLiteral("Lumasens");
    case 8:
      return QStringLiteral("TV盒子");
    default:
      return QStringLiteral("Unknown");
  }
}

void LoginViewController::loginSuccess() {
  hiddenLoginErrorLabel();
  jumpToMasterView();
}

// The order decides who reports the failure. Codes 100004 to 100006 ask for a new password
// whichever window is showing; the rest go to the banner in the main window or to the error line
// on the login page. So 22001 reads "用户名或密码错误！" here, but during a reconnection it only brings up
// the banner.
void LoginViewController::loginFail(uint64_t code) {
  log("loginFail: errorId===" + std::to_string(code));
  if (code >= 100004 && code <= 100006) {
    loginpeers::showModifyLoginPasswordAlertView();
    return;
  }
  if (OrbViewController::getIsOnMasterView()) {
    // A failed reconnection: the meeting list's banner, never the login page.
    loginpeers::showDisconnectServerView(true, true);
    return;
  }
  showLoginErrorLabelWithString(loginFailText(code));
}

// The false marks a lost connection; loginFail passes true for a login that failed.
void LoginViewController::netWorkFail() { loginpeers::showDisconnectServerView(true, false); }

void LoginViewController::showConnectingView() { loginpeers::showConnectingView(); }

// ---------------------------------------------------------------- windows

void LoginViewController::jumpToMasterView() {
  // A successful reconnection comes through here with the main window already up. The windows are
  // then left alone, while the meeting list and the hot key below are handled for both cases.
  if (!OrbViewController::getIsOnMasterView()) {
    // window() returns the page itself when it sits in no other window, and then there is no login
    // window to hide.
    if (QWidget* loginWindow = window(); loginWindow && loginWindow != this) loginWindow->hide();
    // Set before the calls below: meetingListAfterLogin reads this flag to decide whether a
    // pending join link is followed.
    OrbViewController::setIsOnMasterView(true);
    loginModel_->setViewControllerIsFirstResponse(false);
    loginpeers::showMasterWindow();
    loginpeers::updateLoginUserInfo();
  }
  // Without the registration or the network the meeting list is not queried, and its banner stays
  // as it is.
  if (orb::OrbModel::getRegisterMeetingServerSuccess() && orb::NetworkStatesUtil::isEnableNetwork()) {
    loginpeers::meetingListAfterLogin();
  }
  screenCaptureHotKeyEvent(true);
}

// The way back from jumpToMasterView. The windows, the flags and the hot key change at once; the
// saved password is looked up on the model's queue and reaches the field later.
void LoginViewController::logoutSuccess() {
  loginpeers::hideMasterWindow();
  if (QWidget* loginWindow = window(); loginWindow && loginWindow != this) {
    if (const QScreen* screen = loginWindow->screen()) {
      const QRect area = screen->availableGeometry();
      // Centres the window in the area free of panels. On a 1920 by 1080 area at the origin
      // center() is (959, 539), so a 360 by 480 window moves to (779, 299).
      loginWindow->move(area.center() - QPoint(loginWindow->width() / 2, loginWindow->height() / 2));
    }
    loginWindow->show();
    loginWindow->raise();
    loginWindow->activateWindow();
  }
  // The field holds the password of the last login: with the password saved
  // it takes the saved user's entry afresh from the Secret Service (changed
  // during the session, the entry holds the new one; none read: empty).
  const QPointer<LoginViewController> page(this);
  // The counter is shared with the lookups made while typing a name: raising it drops their late
  // answers, and an edit made after this point drops the password read here.
  const uint64_t generation = ++lookupGeneration_;
  loginModel_->perform([page, generation, store = passwordStore_](orb::LoginModel& m) {
    const auto data = m.loginData();
    const bool save = data->isSavePassword();
    const bool autoLogin = data->isAutoLogin();
    auto saved = std::make_shared<orb::SecretBuffer>();
    // A missing store and a failed read end the same way, with an empty buffer, so the previous
    // login's password does not stay in the field. With saving off the store is not asked at all.
    if (save && (!store || !store->readPassword(data->address(), data->userName(), *saved))) saved->clear();
    mtc::platform::MainQueue::async([page, generation, save, autoLogin, saved] {
      if (!page) return;
      if (!save) {
        page->passwordTextField->clear();
        page->passwordString_.clear();
        loginviewSetChecked(page->savePasswordButton, false);
      } else if (generation == page->lookupGeneration_) {
        // Not when the user name was edited meanwhile: its own lookup fills the field.
        page->passwordTextField->setText(
            QString::fromUtf8(saved->reveal().data(), static_cast<int>(saved->size())));
        page->passwordString_ = page->passwordTextField->text();
      }
      // The box is only ever switched off here; with automatic login still on it keeps its state.
      if (!autoLogin) loginviewSetChecked(page->autoLoginButton, false);
      page->clearPasswordButton->setVisible(!page->passwordTextField->text().isEmpty());
      page->updateLoginButtonEnabled();
    });
  });
  // Does not wait for the lookup queued above. From here on a failed login is reported on the
  // login page again and not by the banner.
  OrbViewController::setIsOnMasterView(false);
  loginModel_->setViewControllerIsFirstResponse(true);
  passwordTextField->setFocus(Qt::OtherFocusReason);
  // Called directly as well, since no FocusIn comes if the field had the focus all along.
  passwordTextFieldBecomeFirstResponder();
  updateLoginButtonEnabled();
  screenCaptureHotKeyEvent(false);
}

void LoginViewController::loginAtOtherDevice() {
  const QPointer<LoginViewController> page(this);
  loginpeers::showSheetOnMasterWindow(QString::fromUtf8(kLogoutTitle), QString::fromUtf8(kLoggedInElsewhere),
                                      QString::fromUtf8(kConfirm), [page](int answer) {
                                        // 0 is the sheet's one button. The page may have gone
                                        // while the sheet stood open, hence the test.
                                        if (page && answer == 0) page->logout(true, false);
                                      });
}

void LoginViewController::loginViewWillSleep() {
  log("LoginViewController:loginViewWillSleep");
  // Set before the logout, so the model already knows the reason while it carries it out.
  loginModel_->setIsWillSleep(true);
  logout(false, false);
}

void LoginViewController::loginViewDidWake() {
  log("LoginViewController:loginViewDidWake");
  // Cleared on the login page too, although only a user in the main window is logged in again
  // below.
  loginModel_->setIsWillSleep(false);
  if (!OrbViewController::getIsOnMasterView()) return;
  // Ends what is left of the session from before the sleep, then leaves kReloginAfterWakeMs before
  // the new login.
  loginModel_->logout(false, false);
  std::weak_ptr<orb::LoginModel> weak = loginModel_;
  // Tied to the model and not to the page: there is no context object, and the weak pointer makes
  // the timer do nothing once the model is gone.
  uitimer::after(kReloginAfterWakeMs, nullptr, [weak] {
    if (auto model = weak.lock()) model->login(false, false);
  });
}

// ---------------------------------------------------------------- actions

void LoginViewController::loginButtonClicked() {
  // One button, two roles: while the progress view shows, a click or the Return key cancels. This
  // comes before the network test, so a login can be cancelled with the network down.
  if (doingLoginView->isVisible()) {
    loginModel_->cancelLogin();
    showDoingLoginView(false);
    return;
  }
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    disconnectNetworkView->show();
    disconnectNetworkView->raise();
    noNetworkTimer_.startOnce(kNoNetworkOverlayMs, this, [this] { disconnectNetworkView->hide(); });
    return;
  }
  // The notice may still be up from a click a moment ago; with the network back it goes without
  // waiting for its timer.
  disconnectNetworkView->hide();
  // Only the name is trimmed. Blanks may belong to a password, so that is sent exactly as typed.
  const QString name = trimBlanks(usernameTextField->text());
  const QString password = passwordTextField->text();
  // The button's own test looks at the untrimmed name, so a name of blanks would get as far as
  // this line.
  if (name.isEmpty() || password.isEmpty()) return;
  showDoingLoginView(true);
  const QPointer<LoginViewController> page(this);
  // Copies of the block share this one buffer, which is cleared as soon as loginData has been
  // given the password.
  auto secret = std::make_shared<orb::SecretBuffer>(utf8(password));
  loginModel_->perform([page, userName = utf8(name), secret](orb::LoginModel& m) {
    const auto data = m.loginData();
    data->setUserName(userName);
    data->setPassword(*secret);
    secret->clear();
    // No address, and none to be found automatically: m.login is not called, so no result block
    // will end the progress view and the page has to do it here.
    if (data->address().empty() && !data->isAutoLoginAddress()) {
      mtc::platform::MainQueue::async([page] {
        if (!page) return;
        page->showDoingLoginView(false);
        page->showLoginErrorLabelWithString(QString::fromUtf8(kConnectFailed));
      });
      return;
    }
    m.login(true, false);
  });
}

void LoginViewController::settingButtonClicked() { loginpeers::showLoginSettings(); }

// Changes the flag only. The password is stored when a login succeeds, in
// saveLoginUserInformation.
void LoginViewController::savePasswordButtonClicked() {
  const bool on = savePasswordButton->isChecked();
  loginModel_->perform([on](orb::LoginModel& m) { m.loginData()->setIsSavePassword(on); });
}

void LoginViewController::autoLoginButtonClicked() {
  const bool on = autoLoginButton->isChecked();
  if (on) {
    loginviewSetChecked(savePasswordButton, true);
    savePasswordButton->setEnabled(false);
  } else {
    // Switching automatic login off unlocks the save box but leaves it checked.
    savePasswordButton->setEnabled(saveAvailable_);
  }
  loginModel_->perform([on](orb::LoginModel& m) {
    m.loginData()->setIsAutoLogin(on);
    // Written here because loginviewSetChecked above sends no signal, so savePasswordButtonClicked
    // does not run for the save box.
    if (on) m.loginData()->setIsSavePassword(true);
  });
}

void LoginViewController::clearUsernameButtonClicked() {
  // Pressed by the keyboard: the keyboard goes back to the emptied field.
  const bool keyboard = clearUsernameButton->hasFocus();
  // A lookup still on its way for the old name must not fill the emptied form again.
  ++lookupGeneration_;
  // clear() emits no textEdited, so no lookup runs for the empty name; the password, the boxes and
  // the model's flags are therefore reset by hand below.
  usernameTextField->clear();
  passwordTextField->clear();
  passwordString_.clear();
  clearUsernameButton->hide();
  clearPasswordButton->hide();
  loginButton->setEnabled(false);
  loginviewSetChecked(savePasswordButton, false);
  savePasswordButton->setEnabled(saveAvailable_);
  loginviewSetChecked(autoLoginButton, false);
  loginModel_->perform([](orb::LoginModel& m) {
    m.loginData()->setIsSavePassword(false);
    m.loginData()->setIsAutoLogin(false);
  });
  if (keyboard) usernameTextField->setFocus(Qt::OtherFocusReason);
}

// Only the text goes: the check boxes, the model's flags and the stored password stay as they are.
void LoginViewController::clearPasswordButtonClicked() {
  // Read before the button is hidden, because hiding takes the focus away and the test at the end
  // would then fail.
  const bool keyboard = clearPasswordButton->hasFocus();
  passwordTextField->clear();
  passwordString_.clear();
  clearPasswordButton->hide();
  loginButton->setEnabled(false);
  if (keyboard) passwordTextField->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- fields

void LoginViewController::usernameTextFieldBecomeFirstResponder() {
  // Changes the looks only; moving the focus is up to the caller. Nothing reacts to a field losing
  // the focus, so its clear button stays in place for Tab to reach.
  setLineColour(usernameUnderline, kAccent);
  setLineColour(passwordUnderline, kLineGrey);
  clearPasswordButton->hide();
  clearUsernameButton->setVisible(!usernameTextField->text().isEmpty());
}

void LoginViewController::passwordTextFieldBecomeFirstResponder() {
  setLineColour(passwordUnderline, kAccent);
  setLineColour(usernameUnderline, kLineGrey);
  clearUsernameButton->hide();
  clearPasswordButton->setVisible(!passwordTextField->text().isEmpty());
}

bool LoginViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == usernameTextField || watched == passwordTextField) {
    if (event->type() == QEvent::FocusIn) {
      if (watched == usernameTextField) {
        usernameTextFieldBecomeFirstResponder();
      } else {
        passwordTextFieldBecomeFirstResponder();
        passwordString_ = passwordTextField->text();
      }
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The field keeps the focus; the key's release logs in (or cancels).
        static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
        // Swallowed, so neither the line edit nor a dialog's default button acts on the press as
        // well.
        return true;
      }
    } else if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A key held down can send repeated releases; counting them would start and cancel the login
      // in turn. Only the real release passes.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
        if (loginButton->isEnabled()) loginButtonClicked();
        // Handled here: if it went on to the page, keyReleaseEvent would call loginButtonClicked
        // again and cancel the login just started.
        return true;
      }
    }
  } else if ((watched == savePasswordLabel || watched == autoLoginLabel) &&
             event->type() == QEvent::MouseButtonRelease) {
    QCheckBox* box = watched == savePasswordLabel ? savePasswordButton : autoLoginButton;
    // click() flips the box and fires toggled, so the label runs the same handler as the box
    // itself.
    if (box->isEnabled()) box->click();
    return true;
  }
  return OrbMacViewController::eventFilter(watched, event);
}

// Catches Return released on a control that does not take the key, a check box for instance; for
// the two text fields eventFilter has dealt with it already.
void LoginViewController::keyReleaseEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    if (loginButton->isEnabled()) loginButtonClicked();
    event->accept();
    return;
  }
  OrbMacViewController::keyReleaseEvent(event);
}

void LoginViewController::textFieldTextDidChange(NDCustomTextField* field) {
  hiddenLoginErrorLabel();
  if (field == usernameTextField) {
    usernameTextChanged();
  } else {
    passwordTextChanged();
  }
}

// The field's own rule has filtered the change already (paste: emoji and
// refused characters out, cut to the cap; typing: the excess character out,
// or the password back to its last good text).
void LoginViewController::usernameTextChanged() {
  // Only queues the lookup. Until its answer comes the password field keeps its text and the
  // button is judged by that; the answer judges it again.
  updateLoginViewWithUsernameTextFieldString(usernameTextField->text());
  clearUsernameButton->setVisible(!usernameTextField->text().isEmpty());
  updateLoginButtonEnabled();
}

void LoginViewController::passwordTextChanged() {
  clearPasswordButton->setVisible(!passwordTextField->text().isEmpty());
  updateLoginButtonEnabled();
  passwordString_ = passwordTextField->text();
}

void LoginViewController::updateLoginViewWithUsernameTextFieldString(const QString& text) {
  // Each edit makes its own lookup. If "a" gets generation 7 and "ab" gets 8, the answer tagged 7
  // finds 8 in lookupGeneration_ and is dropped, so a slow answer cannot fill in another name's
  // password.
  const uint64_t generation = ++lookupGeneration_;
  const QPointer<LoginViewController> page(this);
  auto store = passwordStore_;
  loginModel_->perform([page, store, generation, user = utf8(text)](orb::LoginModel& m) {
    struct Found {
      // Tells a name missing from a known list from there being no list at all: only the first
      // resets the model's flags.
      bool haveList = false;
      bool matched = false;
      bool savePassword = false;
      bool autoLogin = false;
      orb::SecretBuffer password;
    };
    auto found = std::make_shared<Found>();
    const auto& users = m.allLoginUserArray();
    // An empty array still counts as a list if the configuration holds one.
    found->haveList = !users.empty() || orb::ConfigFileController::getSystemAllLoginUserArray().has_value();
    for (const orb::SavedLoginUser& u : users) {
      if (u.userName != user) continue;
      found->matched = true;
      // Automatic login implies a saved password: an entry with savePassword false and autoLogin
      // true turns both options on, just as autoLoginButtonClicked does.
      found->savePassword = u.savePassword || u.autoLogin;
      found->autoLogin = u.autoLogin;
      // The first entry with the name wins; a later duplicate is not looked at.
      break;
    }
    const auto data = m.loginData();
    // The generation is not tested for these writes. Each lookup sets the model's flags, and the
    // one for the newest text is queued last.
    if (found->matched) {
      data->setIsSavePassword(found->savePassword);
      data->setIsAutoLogin(found->autoLogin);
      // The entry is found by server address and user name together. If the read fails the field
      // ends up empty, while the save option stays on.
      if (found->savePassword && !store->readPassword(data->address(), user, found->password)) {
        found->password.clear();
      }
    } else if (found->haveList) {
      data->setIsSavePassword(false);
      data->setIsAutoLogin(false);
    }
    mtc::platform::MainQueue::async([page, generation, found] {
      if (!page || generation != page->lookupGeneration_) return;  // an older text's answer
      LoginViewController& p = *page;
      if (!found->haveList || !found->matched) {
        // The password of the account typed before must not stay beside a name it does not belong
        // to.
        p.passwordTextField->clear();
        p.passwordString_.clear();
        loginviewSetChecked(p.savePasswordButton, false);
        p.savePasswordButton->setEnabled(p.saveAvailable_);
        loginviewSetChecked(p.autoLoginButton, false);
      } else {
        loginviewSetChecked(p.savePasswordButton, found->savePassword);
        loginviewSetChecked(p.autoLoginButton, found->autoLogin);
        p.savePasswordButton->setEnabled(p.saveAvailable_ && !found->autoLogin);
        if (found->savePassword) {
          p.passwordTextField->setText(
              QString::fromUtf8(found->password.reveal().data(), static_cast<int>(found->password.size())));
          p.passwordString_ = p.passwordTextField->text();
        }
      }
      // Last word on the boxes, as in applyLoginView: without a usable store the settings made
      // just above are switched off again.
      p.applySavePasswordAvailability();
      p.updateLoginButtonEnabled();
    });
  });
}

}  // namespace orbui
