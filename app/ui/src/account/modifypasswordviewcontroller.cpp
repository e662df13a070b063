/*
 * Runs the change-password page: a prompt for a forced change, a form with three password slots
 * and a panel that rates the new password. Each slot pairs a masked and a plain field at the same
 * place, and secureEntry_ says which of the two is shown and read. Typing goes through
 * controlTextDidChange, which trims the text and refreshes the strength panel and the confirm
 * button; confirming checks the input in a fixed order and hands it to the model, whose answer
 * comes back to showModifyPasswordResult. isShowPasswordAlertView_ records whether the change is
 * forced, which decides where cancel leads. The widgets exist only after loadView, so the openings
 * load the view before they touch them.
 */
#include "account/modifypasswordviewcontroller.h"
#include "chat/chatimages.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QShowEvent>

#include <initializer_list>
#include <string>

#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/pageonmain.h"
#include "orb/secretbuffer.h"
#include "orb/settings/modifypasswordmodel.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace modifypwd_local {

const char* const kBoxNormal = "弹框面板输入框-长-normal";
const char* const kBoxHover = "弹框面板输入框-长-hover";
const char* const kHiddenText = "密文-normal";
const char* const kPlainText = "明文-normal";
// setImage recognises a strength bar by these two names and stretches the picture along it; other
// names are set as a button's picture.
const char* const kLineMet = "密码-对";
const char* const kLineNotMet = "密码-错";
const char* const kCloseImage = "弹框面板-关闭";
const char* const kCloseHoverImage = "弹框面板-关闭-hover";

const char* const kFormatError = "密码格式错误";
const char* const kSameAsOld = "新密码不可与原密码相同";
// For a new password that breaks the format and also equals the old one. The error label holds one
// message, so the two are joined here.
const char* const kFormatAndSame = "密码格式错误，新密码不可与原密码相同";
const char* const kWrongOld = "原密码输入错误";
const char* const kMismatch = "两次密码输入不一致，请重新输入";
const char* const kChangeFailed = "密码修改失败，请重试！";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The image a control shows, by name (its "imageName" property) and a look
// that stands for it. The fields' frames are the named pictures
// (setNamedFrame).
void setImage(QWidget* control, const char* name) {
  const QString image = text(name);
  // A control that already shows the picture is left alone, which makes it cheap to call this on
  // each keystroke and pointer move.
  if (control->property("imageName").toString() == image) return;
  if (image == text(kLineMet) || image == text(kLineNotMet)) {
    // A strength bar: the picture stretched along it.
    setNamedFrame(control, image);
    return;
  }
  // The close and the show / hide buttons: their pictures in place of a
  // glyph.
  control->setStyleSheet(QStringLiteral("border:none;"));
  setNamedImage(control, image);
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    // The glyph given as the button's text, such as the close button's "×", goes only once there
    // is an icon, so a picture that does not load still leaves something to click.
    if (!button->icon().isNull()) button->setText(QString());
    if (image == text(kHiddenText) || image == text(kPlainText)) {
      // The accessible name tells what a click will do, not the present state: with the text
      // hidden it reads "显示密码".
      button->setAccessibleName(image == text(kHiddenText) ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    }
  }
}

// A slot's fields tell the key that does what its eye does next.
void describeEye(const QPushButton* eye, std::initializer_list<QWidget*> fields) {
  // The text is taken from the eye's accessible name, which setImage changes, so call this after
  // setImage or the fields announce the previous action.
  for (QWidget* field : fields) field->setAccessibleDescription(QStringLiteral("Alt+F8 ") + eye->accessibleName());
}

// The first `n` UTF-16 units of `s`, not splitting a surrogate pair.
QString leftUnits(const QString& s, qsizetype n) {
  if (n <= 0) return QString();
  // A cut between the halves of a pair moves back by one. With n = 16, s[15] a high and s[16] a
  // low surrogate, 15 units are kept.
  if (n < s.size() && s[n].isLowSurrogate() && s[n - 1].isHighSurrogate()) --n;
  return s.left(n);
}

// The password's bytes for the model, in a buffer that wipes them.
orb::SecretBuffer secret(const QString& password) {
  QByteArray bytes = password.toUtf8();
  orb::SecretBuffer out(std::string_view(bytes.constData(), size_t(bytes.size())));
  // The wipe has to follow the construction of the buffer, which reads from these bytes.
  orb::WipeBytes(bytes.data(), size_t(bytes.size()));
  return out;
}

// Whether every character passes the password check; the index of the
// first that does not (-1: all pass).
int firstBadCharacter(const QString& s) {
  int index = 0;
  // Going by code points tests a surrogate pair once, as one character. The index therefore counts
  // characters and can be smaller than the position in the QString. An empty text gives -1, so
  // callers look at the length themselves.
  for (char32_t u : s.toUcs4()) {
    const QString one = QString::fromUcs4(&u, 1);
    if (!orb::NDVerifyUtil::isPasswordString(one.toStdString())) return index;
    ++index;
  }
  return -1;
}

// Without a focus policy a click on the button does not take the keyboard focus away from the
// password field.
QPushButton* flatButton(QWidget* parent, const char* name, const QString& title = QString()) {
  auto* button = OrbViewController::named(new QPushButton(title, parent), name);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFlat(true);
  return button;
}

// The accent look has a paler disabled state, which shows when the confirm button may not send
// yet.
QPushButton* colouredButton(QWidget* parent, const char* name, const QString& title, bool accent) {
  auto* button = OrbViewController::named(new QPushButton(title, parent), name);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(accent ? QStringLiteral("QPushButton{background:rgb(30,148,218);color:white;border:none;"
                                                "border-radius:2px;}QPushButton:disabled{background:rgb(165,212,240);}")
                               : QStringLiteral("QPushButton{background:white;color:rgb(51,51,51);"
                                                "border:1px solid rgb(217,217,217);border-radius:2px;}"));
  return button;
}

// With no offset the shadow is even on all four sides. The widget owns the effect and deletes it
// when another one is set.
void addShadow(QWidget* widget, qreal blur) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setBlurRadius(blur);
  shadow->setOffset(0, 0);
  shadow->setColor(QColor(0, 0, 0, 60));
  widget->setGraphicsEffect(shadow);
}

}  // namespace modifypwd_local

using namespace modifypwd_local;

// The model exists from here on, but the widgets do not until loadView runs, so code that can be
// reached earlier has to check isViewLoaded or load the view.
ModifyPasswordViewController::ModifyPasswordViewController(QWidget* parent)
    : OrbMacViewController(parent),
      modifyPasswordModel_(orb::ModifyPasswordModel::create()),
      alive_(std::make_shared<bool>(true)) {}

// hideEvent can no longer reach this class once the base destructor runs, so the application-wide
// filter is taken out here. The model's result block is cleared as well, because it was set up to
// post answers to this page.
ModifyPasswordViewController::~ModifyPasswordViewController() {
  alive_.reset();
  removeMouseDownMonitor();
  if (modifyPasswordModel_) modifyPasswordModel_->setModifyPasswordResultBlock(nullptr);
}

// ---- the view

void ModifyPasswordViewController::loadView() {
  setAttribute(Qt::WA_TranslucentBackground);

  // The forced change's prompt.
  passwordAlertView = named(new QWidget(this), "passwordAlertView");
  passwordAlertView->setAttribute(Qt::WA_StyledBackground);
  passwordAlertView->resize(400, 200);
  passwordAlertLabel = named(makeTextLabel(passwordAlertView), "passwordAlertLabel");
  passwordAlertLabel->setAlignment(Qt::AlignCenter);
  passwordAlertLabel->setWordWrap(true);
  passwordAlertLabel->setGeometry(30, 30, 340, 90);
  // The buttons start with an empty title; freshUIByLanguage fills it in, for this prompt as well
  // as for the form.
  logoutButton = colouredButton(passwordAlertView, "passwordAlertLogoutButton", QString(), false);
  logoutButton->setGeometry(80, 140, 110, 32);
  goSettingButton = colouredButton(passwordAlertView, "goSettingButton", QString(), true);
  goSettingButton->setGeometry(210, 140, 110, 32);

  // The form.
  modifyPasswordView = named(new QWidget(this), "modifyPasswordView");
  modifyPasswordView->setAttribute(Qt::WA_StyledBackground);
  modifyPasswordView->resize(kFormWidth, kFormHeight);
  titleView = named(new QWidget(modifyPasswordView), "titleView");
  titleView->setAttribute(Qt::WA_StyledBackground);
  titleView->setGeometry(0, 0, kFormWidth, 44);
  auto* title = named(makeTextLabel(titleView), "titleLabel");
  title->setGeometry(20, 0, 200, 44);
  closeViewButton = flatButton(titleView, "closeViewButton", QStringLiteral("×"));
  closeViewButton->setGeometry(kFormWidth - 36, 12, 20, 20);
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->installEventFilter(this);

  struct Names {
    const char* secure;
    const char* plain;
    const char* secureButton;
    const char* box;
    const char* focusButton;
    const char* error;
    const char* placeholder;
  };
  // The order old, new, confirm gives the slot indexes 0, 1 and 2 that slot(), secureEntry_ and
  // textFieldType_ go by. Changing it here means changing it there too.
  const Names names[3] = {
      {"oldPasswordSecureTextField", "oldPasswordTextField", "oldPasswordSecureTextButton", "oldPasswordImageView",
       "oldPasswordTextFieldButton", "oldPasswordErrorLabel", "请输入原密码"},
      {"freshPasswordSecureTextField", "freshPasswordTextField", "freshPasswordSecureTextButton",
       "freshPasswordImageView", "freshPasswordTextFieldButton", "freshPasswordErrorLabel", "请输入新密码"},
      {"confirmPasswordSecureTextField", "confirmPasswordTextField", "confirmPasswordSecureTextButton",
       "confirmPasswordImageView", "confirmPasswordTextFieldButton", "confirmPasswordErrorLabel", "请再次输入新密码"},
  };
  Slot made[3];
  for (int i = 0; i < 3; ++i) {
    // The slots start at 70, 152 and 234. A box takes 36 pixels and its error line runs from y +
    // 40 to y + 58, which leaves 24 pixels before the next box.
    const int y = 70 + i * 82;
    Slot& s = made[i];
    s.box = named(makeTextLabel(modifyPasswordView), names[i].box);
    s.box->setGeometry(40, y, kFormWidth - 80, 36);
    s.secure = named(new NDCustomTextField(modifyPasswordView), names[i].secure);
    s.secure->setEchoMode(QLineEdit::Password);
    s.plain = named(new NDCustomTextField(modifyPasswordView), names[i].plain);
    // The masked and the plain field lie exactly on top of each other, so switching between them
    // does not move the text.
    for (NDCustomTextField* field : {s.secure, s.plain}) {
      field->setGeometry(52, y + 3, kFormWidth - 140, 30);
      field->setFrame(false);
      field->setPlaceholderText(text(names[i].placeholder));
      field->setAccessibleName(text(names[i].placeholder));
      field->installEventFilter(this);
      // textEdited comes only from the user's input. The setText and clear calls made when the
      // form is reset or the eye is switched therefore do not run the typing checks.
      connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
    s.plain->hide();
    // This transparent button covers the whole box. It is made after the fields and so lies above
    // them: a click on an idle slot lands here and goes through textFieldBecomeFirstResponder
    // instead of straight into a field.
    s.focusButton = flatButton(modifyPasswordView, names[i].focusButton);
    s.focusButton->setGeometry(s.box->geometry());
    s.focusButton->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    s.focusButton->setAccessibleName(text(names[i].placeholder));
    // Made after the focus button, so it lies above it and gets its own clicks.
    s.secureButton = flatButton(modifyPasswordView, names[i].secureButton);
    s.secureButton->setGeometry(kFormWidth - 76, y + 8, 24, 20);
    s.error = named(makeTextLabel(modifyPasswordView), names[i].error);
    s.error->setGeometry(40, y + 40, kFormWidth - 80, 18);
    s.error->setStyleSheet(QStringLiteral("color:rgb(245,34,45);font-size:12px;"));
    s.error->hide();
    // The lambdas outlive this function while s refers to the local array, so they capture copies
    // of the pointers.
    QPushButton* focusButton = s.focusButton;
    QPushButton* secureButton = s.secureButton;
    connect(focusButton, &QPushButton::clicked, this, [this, focusButton] { textFieldButtonClick(focusButton); });
    connect(secureButton, &QPushButton::clicked, this, [this, secureButton] { secureTextButtonClick(secureButton); });
  }
  // The members must follow the same order as the cases in slot(), which puts the slots together
  // again from them.
  oldPasswordSecureTextField = made[0].secure;
  oldPasswordTextField = made[0].plain;
  oldPasswordSecureTextButton = made[0].secureButton;
  oldPasswordImageView = made[0].box;
  oldPasswordTextFieldButton = made[0].focusButton;
  oldPasswordErrorLabel = made[0].error;
  freshPasswordSecureTextField = made[1].secure;
  freshPasswordTextField = made[1].plain;
  freshPasswordSecureTextButton = made[1].secureButton;
  freshPasswordImageView = made[1].box;
  freshPasswordTextFieldButton = made[1].focusButton;
  freshPasswordErrorLabel = made[1].error;
  confirmPasswordSecureTextField = made[2].secure;
  confirmPasswordTextField = made[2].plain;
  confirmPasswordSecureTextButton = made[2].secureButton;
  confirmPasswordImageView = made[2].box;
  confirmPasswordTextFieldButton = made[2].focusButton;
  confirmPasswordErrorLabel = made[2].error;

  cancelButton = colouredButton(modifyPasswordView, "cancelButton", QString(), false);
  cancelButton->setGeometry(kFormWidth / 2 - 130, kFormHeight - 66, 110, 34);
  modifyPasswordConfirmButton = colouredButton(modifyPasswordView, "modifyPasswordConfirmButton", QString(), true);
  modifyPasswordConfirmButton->setGeometry(kFormWidth / 2 + 20, kFormHeight - 66, 110, 34);

  // The strength panel, beside the new-password box.
  freshPasswordStrengthView = named(new QWidget(this), "freshPasswordStrengthView");
  freshPasswordStrengthView->setAttribute(Qt::WA_StyledBackground);
  freshPasswordStrengthView->resize(260, 124);
  QLabel** lines[4] = {&freshPasswordStrengthImageView1, &freshPasswordStrengthImageView2,
                       &freshPasswordStrengthImageView3, &freshPasswordStrengthImageView4};
  const char* lineNames[4] = {"freshPasswordStrengthImageView1", "freshPasswordStrengthImageView2",
                              "freshPasswordStrengthImageView3", "freshPasswordStrengthImageView4"};
  // The texts belong to the bars by position, and passwordStrenghPrompt sets them by the same
  // numbers: 1 for differing from the old password, 2 for the length, 3 for the kinds of
  // characters, 4 for the permitted characters.
  const char* lineTexts[4] = {"不可与原密码相同", "长度为8-16个字符", "至少包含字母、数字、符号中的两种",
                              "只能包含字母、数字、下划线和点"};
  for (int i = 0; i < 4; ++i) {
    *lines[i] = named(makeTextLabel(freshPasswordStrengthView), lineNames[i]);
    (*lines[i])->setGeometry(14, 19 + i * 24, 10, 10);
    auto* rule = named(makeTextLabel(text(lineTexts[i]), freshPasswordStrengthView),
                       (std::string("freshPasswordStrengthText") + char('1' + i)).c_str());
    rule->setGeometry(32, 12 + i * 24, 220, 24);
    rule->setStyleSheet(QStringLiteral("color:rgb(102,102,102);font-size:12px;"));
    (*lines[i])->setAccessibleName(rule->text());
  }

  connect(goSettingButton, &QPushButton::clicked, this, [this] { alertConfirmButtonClick(); });
  connect(logoutButton, &QPushButton::clicked, this, [this] { logoutButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(modifyPasswordConfirmButton, &QPushButton::clicked, this, [this] { modifyPasswordConfirmButtonClick(); });
}

void ModifyPasswordViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  titleView->setStyleSheet(QStringLiteral("#titleView{background:rgb(242,244,245);border-top-left-radius:4px;"
                                          "border-top-right-radius:4px;}"));
  for (QWidget* panel : {passwordAlertView, modifyPasswordView, freshPasswordStrengthView}) {
    // The selector by object name keeps the white background and the round corners on the panel
    // itself; a plain rule would be inherited by its labels and fields.
    panel->setStyleSheet(QStringLiteral("#%1{background:white;border-radius:4px;}").arg(panel->objectName()));
  }
  addShadow(freshPasswordStrengthView, 5);
  setImage(closeViewButton, kCloseImage);
  showModifyPasswordContentView();
  passwordAlertView->hide();
  layoutPanels();
}

void ModifyPasswordViewController::freshUIByLanguage() {
  passwordAlertLabel->setText(QStringLiteral("您的密码需要修改，请修改密码后重新登录。"));
  goSettingButton->setText(QStringLiteral("前往设置"));
  logoutButton->setText(QStringLiteral("退出登录"));
  // The title has no member of its own and is looked up by the name loadView gave it. The lookup
  // gives null if the names differ or the view is not loaded.
  findChild<QLabel*>(QStringLiteral("titleLabel"))->setText(QStringLiteral("修改密码"));
  cancelButton->setText(QStringLiteral("取消"));
  modifyPasswordConfirmButton->setText(QStringLiteral("确定"));
}

void ModifyPasswordViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The login model's own login data takes the new password too.
  modifyPasswordModel_->setLoginModel(OrbViewController::shareInstance<LoginViewController>()->loginModel());
  QPointer<ModifyPasswordViewController> page(this);
  // The answer may come late, so the block carries a QPointer, which turns null once the page is
  // destroyed, and runOnMainForPage passes the result on. Only success or failure reaches the
  // page; the code is dropped.
  modifyPasswordModel_->setModifyPasswordResultBlock([alive = alive_, page](bool success, uint32_t /*code*/) {
    runOnMainForPage(alive, page, [success](ModifyPasswordViewController* p) { p->showModifyPasswordResult(success); });
  });
}

// Brings the page back to an empty form. The view is loaded first because the reset touches the
// widgets.
void ModifyPasswordViewController::clearViewController() {
  loadViewIfNeeded();
  showModifyPasswordContentView();
  passwordAlertView->hide();
}

void ModifyPasswordViewController::layoutPanels() {
  // A resize can arrive before loadView has made the panels.
  if (!isViewLoaded() || modifyPasswordView == nullptr) return;
  // The form is centred, but its top never goes above the page: on a page lower than the form the
  // difference is negative and 0 is used.
  const QPoint formAt((width() - kFormWidth) / 2, std::max(0, (height() - kFormHeight) / 2));
  modifyPasswordView->move(formAt);
  passwordAlertView->move((width() - passwordAlertView->width()) / 2,
                          std::max(0, (height() - passwordAlertView->height()) / 2));
  // Right of the new-password box, its top at the box's.
  const QRect box = freshPasswordImageView->geometry().translated(formAt);
  // QRect::right() is the last column inside the box. For a box over columns 40 to 339 it is 339,
  // so the panel starts at 351 with 11 free columns between.
  int x = box.right() + 12;
  // When the panel would stick out on the right it moves left until it fits, or to 0 on a page
  // narrower than itself. It can then overlap the form, which is why it is raised below.
  if (x + freshPasswordStrengthView->width() > width()) x = std::max(0, width() - freshPasswordStrengthView->width());
  freshPasswordStrengthView->move(x, box.top());
  freshPasswordStrengthView->raise();
}

void ModifyPasswordViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutPanels();
}

void ModifyPasswordViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window returns.
  // hideEvent skips the matching hide, so the monitor is still in place.
  if (event->spontaneous()) return;
  // viewDidAppear: the panels' shadows, the mouse-down monitor.
  if (modifyPasswordView->graphicsEffect() == nullptr) addShadow(modifyPasswordView, 10);
  if (passwordAlertView->graphicsEffect() == nullptr) addShadow(passwordAlertView, 10);
  layoutPanels();
  installMouseDownMonitor();
}

void ModifyPasswordViewController::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) removeMouseDownMonitor();
  OrbMacViewController::hideEvent(event);
}

// The filter sits on the application, because presses outside the page's own controls must be
// noticed too. The flag makes a repeated call harmless and tells eventFilter that presses count.
void ModifyPasswordViewController::installMouseDownMonitor() {
  if (mouseDownMonitor_) return;
  qApp->installEventFilter(this);
  mouseDownMonitor_ = true;
}

void ModifyPasswordViewController::removeMouseDownMonitor() {
  if (!mouseDownMonitor_) return;
  // The application object may already be gone when a page is destroyed late in shutdown.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  mouseDownMonitor_ = false;
}

// ---- slots

ModifyPasswordViewController::Slot ModifyPasswordViewController::slot(int index) const {
  switch (index) {
    case 0:
      return {oldPasswordSecureTextField, oldPasswordTextField, oldPasswordSecureTextButton, oldPasswordImageView,
              oldPasswordTextFieldButton, oldPasswordErrorLabel};
    case 1:
      return {freshPasswordSecureTextField, freshPasswordTextField, freshPasswordSecureTextButton,
              freshPasswordImageView, freshPasswordTextFieldButton, freshPasswordErrorLabel};
    default:
      return {confirmPasswordSecureTextField, confirmPasswordTextField, confirmPasswordSecureTextButton,
              confirmPasswordImageView, confirmPasswordTextFieldButton, confirmPasswordErrorLabel};
  }
}

// Reads must go through the shown field. After typing in the plain field the masked one still
// holds the older text until the eye is switched back.
NDCustomTextField* ModifyPasswordViewController::visibleField(int index) const {
  const Slot s = slot(index);
  return secureEntry_[index] ? s.secure : s.plain;
}

QString ModifyPasswordViewController::slotText(int index) const {
  if (!isViewLoaded()) return QString();
  return visibleField(index)->text();
}

QString ModifyPasswordViewController::oldPasswordText() const { return slotText(0); }
QString ModifyPasswordViewController::freshPasswordText() const { return slotText(1); }
QString ModifyPasswordViewController::confirmPasswordText() const { return slotText(2); }

// The slot a watched object belongs to, by either of its two fields, or -1 for other objects.
// eventFilter uses this to tell password keys from the rest.
int ModifyPasswordViewController::slotOfField(const QObject* field) const {
  for (int i = 0; i < 3; ++i) {
    const Slot s = slot(i);
    if (field == s.secure || field == s.plain) return i;
  }
  return -1;
}

void ModifyPasswordViewController::showError(QLabel* label, const QString& message) {
  label->setText(message);
  label->show();
}

// ---- openings

void ModifyPasswordViewController::showModifyPasswordAlertView() {
  loadViewIfNeeded();
  passwordAlertView->show();
  passwordAlertView->raise();
  modifyPasswordView->hide();
  freshPasswordStrengthView->hide();
  for (bool& flag : secureEntry_) flag = true;
  // From now on cancel returns to this prompt instead of closing the page.
  isShowPasswordAlertView_ = true;
}

void ModifyPasswordViewController::showModifyPasswordInputView() {
  loadViewIfNeeded();
  // A plain change: cancel and close take it away (a forced one shown
  // earlier in the process does not make this one forced).
  isShowPasswordAlertView_ = false;
  // The reset comes before the focus call, which builds on the visible form and on secureEntry_
  // being true.
  showModifyPasswordContentView();
  textFieldBecomeFirstResponder(0);
}

// The form's starting state: empty slots, masked input, no errors, unmet bars and a disabled
// confirm button. It does not touch isShowPasswordAlertView_, so a forced change stays forced
// across a reset.
void ModifyPasswordViewController::showModifyPasswordContentView() {
  passwordAlertView->hide();
  modifyPasswordView->show();
  for (int i = 0; i < 3; ++i) {
    const Slot s = slot(i);
    s.secure->clear();
    s.plain->clear();
    // Set together with the visibility of the two fields below; if they disagreed, visibleField
    // would read the hidden one.
    secureEntry_[i] = true;
    s.secure->show();
    s.plain->hide();
    setImage(s.secureButton, kHiddenText);
    describeEye(s.secureButton, {s.secure, s.plain});
    s.error->hide();
    setNamedFrame(s.box, text(kBoxNormal));
  }
  freshPasswordStrengthView->hide();
  for (QLabel* line : {freshPasswordStrengthImageView1, freshPasswordStrengthImageView2,
                       freshPasswordStrengthImageView3, freshPasswordStrengthImageView4}) {
    setImage(line, kLineNotMet);
  }
  modifyPasswordConfirmButton->setEnabled(false);
}

// The forced flag stays set, so cancel on the form that opens here leads back to the prompt.
void ModifyPasswordViewController::alertConfirmButtonClick() {
  showModifyPasswordContentView();
  textFieldBecomeFirstResponder(0);
}

// Detaches the page without deleting it, so callers go on to reset it and it can be shown again. A
// page without a parent is left as it is.
void ModifyPasswordViewController::removeFromSuperview() {
  if (parentWidget() == nullptr) return;
  hide();
  setParent(nullptr);
}

// Ends the forced change without a new password: the page is detached and reset, and the master
// page is told false, where a successful change reports true.
void ModifyPasswordViewController::logoutButtonClicked() {
  removeFromSuperview();
  showModifyPasswordContentView();
  OrbViewController::shareInstance<MasterViewController>()->showModifyLoginPasswordResult(false);
}

void ModifyPasswordViewController::cancelButtonClick() {
  passwordAlertView->show();
  modifyPasswordView->hide();
  freshPasswordStrengthView->hide();
  for (bool& flag : secureEntry_) flag = true;
  // A forced change ends here with the prompt showing again. A plain change goes on to clear the
  // form and close the page.
  if (isShowPasswordAlertView_) return;
  // Nothing typed stays behind the closed page.
  showModifyPasswordContentView();
  passwordAlertView->hide();
  removeFromSuperview();
  OrbViewController::shareInstance<MasterViewController>()->showModifyPasswordView(false);
}

void ModifyPasswordViewController::closeViewButtonClicked() { cancelButtonClick(); }

// The page's keys, from any of its controls: on the form Return and Enter
// are "确定" (while it may send), Escape is "取消"; on the prompt of a
// forced change Return and Enter are "前往设置" (its "退出登录" ends the
// session, which no key does).
void ModifyPasswordViewController::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad arrives with the keypad modifier, which must not count as a modifier
  // here.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool confirm = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (mods == Qt::NoModifier && (confirm || key == Qt::Key_Escape)) {
    if (modifyPasswordView->isVisible()) {
      event->accept();
      if (!confirm) {
        cancelButtonClick();
      } else if (cancelButton->hasFocus()) {
        cancelButtonClick();
      } else {
        modifyPasswordConfirmButtonClick();
      }
      return;
    }
    if (passwordAlertView->isVisible() && confirm) {
      event->accept();
      if (logoutButton->hasFocus()) {
        logoutButtonClicked();
      } else {
        alertConfirmButtonClick();
      }
      return;
    }
  }
  // Other keys go to the base class, and so does Escape on the prompt, which has no cancel.
  OrbMacViewController::keyPressEvent(event);
}

// ---- focus

void ModifyPasswordViewController::textFieldBecomeFirstResponder(int t) {
  // Moves the page to one slot: the other two get the normal frame, their covering button back and
  // no eye. A number outside 0 to 2 is ignored.
  if (t < 0 || t > 2) return;
  // An error about the old password stays in view only while the user goes back to that slot.
  if (t != 0) oldPasswordErrorLabel->hide();
  for (int i = 0; i < 3; ++i) {
    const Slot s = slot(i);
    setNamedFrame(s.box, text(kBoxNormal));
    s.focusButton->show();
    s.secureButton->hide();
  }
  freshPasswordStrengthView->hide();
  textFieldType_ = t;
  const Slot s = slot(t);
  s.secure->setVisible(secureEntry_[t]);
  s.plain->setVisible(!secureEntry_[t]);
  // The field is made visible first, since a hidden widget cannot hold the keyboard focus.
  visibleField(t)->setFocus(Qt::OtherFocusReason);
  s.focusButton->hide();
  setNamedFrame(s.box, text(kBoxHover));
  s.secureButton->show();
  s.secureButton->raise();
  if (t == 1) {
    const QString fresh = freshPasswordText();
    if (!fresh.isEmpty()) {
      // The rating is worked out again because the old password may have changed since the new one
      // was typed. An empty slot just shows the panel with its bars as they are.
      passwordStrenghPrompt(fresh);
    } else {
      freshPasswordStrengthView->show();
      freshPasswordStrengthView->raise();
    }
  }
}

void ModifyPasswordViewController::textFieldButtonClick(QObject* sender) {
  if (sender == oldPasswordTextFieldButton) {
    textFieldBecomeFirstResponder(0);
  } else if (sender == freshPasswordTextFieldButton) {
    textFieldBecomeFirstResponder(1);
  } else if (sender == confirmPasswordTextFieldButton) {
    textFieldBecomeFirstResponder(2);
  }
}

// Steps through the slots in a ring, so 2 is followed by 0. eventFilter goes backwards by adding
// 2: from 0 it gets to 2.
void ModifyPasswordViewController::insertTab() { textFieldBecomeFirstResponder((textFieldType_ + 1) % 3); }

// ---- show and hide

void ModifyPasswordViewController::secureTextButtonClick(QObject* sender) {
  int t = -1;
  for (int i = 0; i < 3; ++i) {
    if (sender == slot(i).secureButton) t = i;
  }
  if (t < 0) return;
  const Slot s = slot(t);
  NDCustomTextField* from = secureEntry_[t] ? s.secure : s.plain;
  NDCustomTextField* to = secureEntry_[t] ? s.plain : s.secure;
  // The selection or the cursor is noted before the text moves over, because setText puts the
  // cursor at the end of the receiving field.
  const int start = from->hasSelectedText() ? from->selectionStart() : from->cursorPosition();
  const int length = from->hasSelectedText() ? int(from->selectedText().size()) : 0;
  // A secure field hands out no selected text: the range is its own.
  const int cursor = from->cursorPosition();
  // from and to were chosen by the old value. From here on visibleField answers with the field
  // that is about to be shown.
  secureEntry_[t] = !secureEntry_[t];
  to->setText(from->text());
  to->show();
  from->hide();
  // The plain field keeps no copy while the secure one shows.
  if (from == s.plain) from->clear();
  to->setFocus(Qt::OtherFocusReason);
  if (length > 0) {
    // The cursor at the end of the range where it was.
    if (cursor == start) {
      // A negative length leaves the cursor at the left end. For "bcd" selected in "abcde", start
      // is 1 and length 3: setSelection(4, -3) puts the cursor at 1, while setSelection(1, 3) puts
      // it at 4.
      to->setSelection(start + length, -length);
    } else {
      to->setSelection(start, length);
    }
  } else {
    to->setCursorPosition(start);
  }
  setImage(s.secureButton, secureEntry_[t] ? kHiddenText : kPlainText);
  describeEye(s.secureButton, {s.secure, s.plain});
}

// ---- typing

void ModifyPasswordViewController::controlTextDidChange(NDCustomTextField* f) {
  // The flag keeps the changes made below from starting a second pass.
  if (editing_ || f == nullptr) return;
  editing_ = true;
  const int c = f->hasSelectedText() ? f->selectionStart() : f->cursorPosition();
  // A paste is the field's own (never the clipboard compared with the text).
  if (const std::optional<NDCustomTextField::Paste> paste = f->currentPaste()) {
    const QString now = f->text();
    // Only the pasted part is shortened, and the text around it stays. With a limit of 16, 12
    // units present and 6 pasted at 4, over is 2: four pasted units remain and the cursor goes to
    // 10 + 4 - 6 = 8.
    const qsizetype over = now.size() - kMaxPasswordLength;
    if (over > 0) {
      const QString cut = leftUnits(paste->text, paste->text.size() - over);
      const int end = paste->start + int(paste->text.size());
      f->setText(now.left(paste->start) + cut + now.mid(end));
      f->setCursorPosition(end + int(cut.size()) - int(paste->text.size()));
    }
  }
  if (f->text().size() > kMaxPasswordLength) {
    // Typed: the character before the cursor goes (the whole of a pair).
    const QString now = f->text();
    // With a limit of 16 and a full field, a letter typed at position 5 leaves the cursor at 6.
    // The unit at 5 is taken out, which restores the former text, and the cursor goes back to 5.
    int at = std::max(0, c - 1);
    int units = 1;
    if (at > 0 && now[at].isLowSurrogate() && now[at - 1].isHighSurrogate()) {
      --at;
      units = 2;
    }
    f->setText(now.left(at) + now.mid(at + units));
    f->setCursorPosition(at);
    // Still over (text after the cursor): the end goes.
    if (f->text().size() > kMaxPasswordLength) {
      f->setText(leftUnits(f->text(), kMaxPasswordLength));
      f->setCursorPosition(std::min(at, kMaxPasswordLength));
    }
  }
  if (oldPasswordErrorLabel->isVisible()) oldPasswordErrorLabel->hide();
  // Runs after the trimming, so the button is judged by the text that stays.
  updateConfirmButton();
  const int t = slotOfField(f);
  if (t == 1) passwordStrenghPrompt(f->text());
  if (t == 2) confirmPasswordErrorLabel->hide();
  editing_ = false;
}

void ModifyPasswordViewController::updateConfirmButton() {
  // The length is not looked at here, so the button can be enabled for "a1" with a filled confirm
  // slot; the click then reports the format error.
  const bool ready = getPasswordStrengthLevel(freshPasswordText()) >= 2 && !confirmPasswordText().isEmpty();
  // One change at a time: none while an answer is awaited.
  modifyPasswordConfirmButton->setEnabled(ready && !modifyPasswordModel_->isWaiting());
}

// Counts the kinds of characters present: digits, ASCII letters, and underscore or dot. "abc"
// gives 1, "abc1" gives 2 and "a_1" gives 3. The result is at least 1, even for an empty text or
// one with none of these.
uint64_t ModifyPasswordViewController::getPasswordStrengthLevel(const QString& s) {
  static const QRegularExpression digits(QStringLiteral("[0-9]"));
  static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
  uint64_t level = 0;
  if (s.contains(digits)) ++level;
  if (s.contains(letters)) ++level;
  if (s.contains(QLatin1Char('_')) || s.contains(QLatin1Char('.'))) ++level;
  return std::max<uint64_t>(level, 1);
}

// Sets the four bars and one error for the new password. The checks run in order and share one
// label, so a later failure replaces an earlier message: a too short password equal to the old one
// ends with the format error.
void ModifyPasswordViewController::passwordStrenghPrompt(const QString& s) {
  const QString o = oldPasswordText();
  freshPasswordStrengthView->show();
  freshPasswordStrengthView->raise();
  freshPasswordErrorLabel->hide();
  if (!o.isEmpty() && o == s) {
    setImage(freshPasswordStrengthImageView1, kLineNotMet);
    showError(freshPasswordErrorLabel, text(kSameAsOld));
  } else if (!s.isEmpty()) {
    setImage(freshPasswordStrengthImageView1, kLineMet);
  } else {
    // An empty password meets no rule, so the four bars are reset together, and the return further
    // down leaves it without an error message.
    for (QLabel* line : {freshPasswordStrengthImageView1, freshPasswordStrengthImageView2,
                         freshPasswordStrengthImageView3, freshPasswordStrengthImageView4}) {
      setImage(line, kLineNotMet);
    }
  }
  if (s.size() >= kMinPasswordLength) {
    setImage(freshPasswordStrengthImageView2, kLineMet);
  } else if (!s.isEmpty()) {
    setImage(freshPasswordStrengthImageView2, kLineNotMet);
    showError(freshPasswordErrorLabel, text(kFormatError));
  }
  if (s.isEmpty()) return;
  if (getPasswordStrengthLevel(s) >= 2) {
    setImage(freshPasswordStrengthImageView3, kLineMet);
  } else {
    setImage(freshPasswordStrengthImageView3, kLineNotMet);
    showError(freshPasswordErrorLabel, text(kFormatError));
  }
  if (firstBadCharacter(s) < 0) {
    setImage(freshPasswordStrengthImageView4, kLineMet);
  } else {
    setImage(freshPasswordStrengthImageView4, kLineNotMet);
    // s is not empty here, so equality means a real old password was repeated. The joined message
    // is needed because this call overwrites the one set by the first check.
    showError(freshPasswordErrorLabel, text(o == s ? kFormatAndSame : kFormatError));
  }
}

void ModifyPasswordViewController::hiddenFreshPasswordStrengthView() { freshPasswordStrengthView->hide(); }

void ModifyPasswordViewController::showConfirmPasswordWithFreshPasswordError() {
  const QString n = freshPasswordText();
  const QString k = confirmPasswordText();
  // A missing entry is not a mismatch yet, so nothing is reported until both slots hold text.
  if (n.isEmpty() || k.isEmpty()) return;
  if (n == k) {
    confirmPasswordErrorLabel->hide();
  } else {
    showError(confirmPasswordErrorLabel, text(kMismatch));
  }
}

// ---- confirm

void ModifyPasswordViewController::modifyPasswordConfirmButtonClick() {
  // The Return key calls this directly, without a click on the button, so the disabled state has
  // to be checked here.
  if (!modifyPasswordConfirmButton->isEnabled() || modifyPasswordModel_->isWaiting()) return;
  const QString o = oldPasswordText();
  const QString n = freshPasswordText();
  const QString k = confirmPasswordText();
  // The errors are cleared first, so that after the checks at most one is shown, for the first
  // rule that failed.
  for (QLabel* label : {oldPasswordErrorLabel, freshPasswordErrorLabel, confirmPasswordErrorLabel}) label->hide();
  if (n.size() < kMinPasswordLength) return showError(freshPasswordErrorLabel, text(kFormatError));
  const uint64_t level = getPasswordStrengthLevel(n);
  // The level lies between 1 and 3, so this refuses a password with fewer than two kinds of
  // characters.
  if (level != 2 && level != 3) return showError(freshPasswordErrorLabel, text(kFormatError));
  if (firstBadCharacter(n) >= 0) return showError(freshPasswordErrorLabel, text(n == o ? kFormatAndSame : kFormatError));
  const orb::SecretBuffer oldSecret = secret(o);
  // The old password is checked before the comparisons below. If it is wrong, that is reported
  // even when the new one equals it or the confirmation differs.
  if (!modifyPasswordModel_->validateOldPassword(std::string(oldSecret.reveal()))) {
    return showError(oldPasswordErrorLabel, text(kWrongOld));
  }
  if (n == o) return showError(freshPasswordErrorLabel, text(kSameAsOld));
  if (n != k) return showError(confirmPasswordErrorLabel, text(kMismatch));
  const orb::SecretBuffer newSecret = secret(n);
  // The model takes plain strings, so these named copies are made in order to be overwritten right
  // after the call, whether or not it was sent.
  std::string oldCopy(oldSecret.reveal());
  std::string newCopy(newSecret.reveal());
  const bool sent = modifyPasswordModel_->modifyPassword(oldCopy, newCopy);
  orb::WipeBytes(oldCopy.data(), oldCopy.size());
  orb::WipeBytes(newCopy.data(), newCopy.size());
  // Sent: no second change until its answer; refused: one already waits.
  if (sent || modifyPasswordModel_->isWaiting()) modifyPasswordConfirmButton->setEnabled(false);
}

// On success the page is detached, the typed passwords are cleared and the master page is told. On
// failure the form and its input stay, so the user can try again.
void ModifyPasswordViewController::showModifyPasswordResult(bool success) {
  if (success) {
    removeFromSuperview();
    showModifyPasswordContentView();
    OrbViewController::shareInstance<MasterViewController>()->showModifyLoginPasswordResult(true);
    return;
  }
  showError(confirmPasswordErrorLabel, text(kChangeFailed));
  const QString message = confirmPasswordErrorLabel->text();
  // Sending had disabled the button; this enables it again if the input still qualifies and the
  // model no longer waits.
  updateConfirmButton();
  confirmPasswordErrorLabel->setText(message);
}

// ---- pointer

void ModifyPasswordViewController::mouseMoved(const QPoint& at) {
  // The button's geometry is relative to the title bar. Adding the bar's position turns it into
  // the form's coordinates, which is what the given point is compared in.
  const bool over = closeViewButton->geometry().translated(titleView->pos()).contains(at);
  setImage(closeViewButton, over ? kCloseHoverImage : kCloseImage);
}

void ModifyPasswordViewController::mouseDownAt(const QPoint& globalPos) {
  // A hidden control never counts as hit, even when the point lies within its rectangle.
  const auto inside = [&globalPos](const QWidget* control) {
    return control->isVisible() && control->rect().contains(control->mapFromGlobal(globalPos));
  };
  if (freshPasswordStrengthView->isHidden()) {
    // A press on the enabled confirm button skips the mismatch check, because its click compares
    // the two entries itself. A disabled button counts as any other place.
    const bool onConfirm = modifyPasswordConfirmButton->isEnabled() && inside(modifyPasswordConfirmButton);
    if (!inside(confirmPasswordImageView) && !onConfirm && !inside(cancelButton)) {
      showConfirmPasswordWithFreshPasswordError();
    }
    if (inside(freshPasswordImageView)) {
      freshPasswordStrengthView->show();
      freshPasswordStrengthView->raise();
    }
    return;
  }
  // While the panel is open, a press outside it and outside the new-password box only closes it;
  // the two entries are not compared on that press.
  if (!inside(freshPasswordStrengthView) && !inside(freshPasswordImageView)) hiddenFreshPasswordStrengthView();
}

bool ModifyPasswordViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == closeViewButton && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    setImage(closeViewButton, event->type() == QEvent::Enter ? kCloseHoverImage : kCloseImage);
  }
  // Returning true for a handled key stops the field and Qt's own focus chain from acting on it as
  // well.
  if (event->type() == QEvent::KeyPress && slotOfField(watched) >= 0) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      insertTab();
      return true;
    }
    // Shift+Tab arrives as Backtab, so it needs a case of its own.
    if (key->key() == Qt::Key_Backtab) {
      textFieldBecomeFirstResponder((textFieldType_ + 2) % 3);
      return true;
    }
    // Alt+F8: the slot's eye, for the keyboard (Tab stays on the slots).
    if (key->key() == Qt::Key_F8 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
      // Works on the slot the key was pressed in, found from the watched field. The index is valid
      // because the outer condition has ruled out -1.
      secureTextButtonClick(slot(slotOfField(watched)).secureButton);
      return true;
    }
  }
  // The application-wide filter also sees events sent to objects that are not widgets, such as
  // windows, and these are skipped.
  if (mouseDownMonitor_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The press reaches the filter again for each parent it goes on to.
    const quint64 stamp = mouse->timestamp();
    // A press with the timestamp of the last one handled is the same press again. Without this,
    // one press could hide the strength panel and, on its second arrival, run the branch for a
    // hidden panel. A stamp of 0 says nothing and counts as new.
    const bool seen = hasLastPress_ && stamp != 0 && stamp == lastPressTimestamp_;
    if (mouse->button() == Qt::LeftButton && !seen && isVisible() && modifyPasswordView->isVisible()) {
      hasLastPress_ = true;
      lastPressTimestamp_ = stamp;
      mouseDownAt(mouse->globalPosition().toPoint());
    }
  }
  // The press is only observed here; it is not consumed, so the control under the pointer can
  // still react to it.
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
