/*
 * Runs the password prompt from its appearance to the answer handed to the meeting-list model.
 * displayOverMainWindow lays the panel into the main view; the parent change that follows triggers
 * viewWillAppear, which empties the field and takes the focus. User edits pass through
 * controlTextDidChange, which keeps the field, passwordString_ and the confirm button in step.
 * Confirming leaves the prompt in place, so that a second request from the meeting can show the
 * error line, while cancel and close end the call and remove it. Return is split over press and
 * release: a press works the focused button, a release elsewhere sends the text.
 */
#include "meetinglist/meetingpasswordviewcontroller.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>
#include <mutex>
#include <string>

#include "base/keyboardaccess.h"
#include "chat/chatimages.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpresenters/meetinginfopresenter.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetinglistmodel.h"

namespace orbui {

// ---- the secure field and its accessible side

// The prompt's password field: its text shows as dots, and what a screen
// reader learns of it is its name and that it is a protected field, never
// its text nor its length.
class MeetingPasswordSecureTextField : public NDCustomTintColorSecureTextField {
 public:
  explicit MeetingPasswordSecureTextField(QWidget* parent = nullptr);
};

namespace meetingpasswordvc {

// Built on the plain QAccessibleWidget, which offers no text interface, so a screen reader has no
// call for the characters, their count or the caret. The role is still EditableText, so the field
// is announced as an input.
class SecureFieldAccessible : public QAccessibleWidget {
 public:
  explicit SecureFieldAccessible(QWidget* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.passwordEdit = true;
    s.selectableText = false;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    // The value of a line edit would be its content; an empty string is given instead, while the
    // name and the other texts come from the base class.
    if (t == QAccessible::Value) return QString();
    return QAccessibleWidget::text(t);
  }
};

constexpr char kSecureFieldProperty[] = "orbSecureTextField";

// Qt asks an installed factory about objects of many classes, so this one answers for line edits
// that carry the marker property and returns null for the rest, which leaves them to the other
// factories. Qt takes ownership of the returned interface.
QAccessibleInterface* secureFieldFactory(const QString& className, QObject* object) {
  Q_UNUSED(className);
  auto* field = qobject_cast<QLineEdit*>(object);
  if (field == nullptr || !field->property(kSecureFieldProperty).toBool()) return nullptr;
  return new SecureFieldAccessible(field);
}

void installSecureFieldFactory() {
  // The factory is process-wide, so one installation serves the fields of later prompts too; the
  // fields call this from their constructor.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&secureFieldFactory); });
}

constexpr const char* kCloseImage = "弹框面板-关闭";
constexpr const char* kCloseHoverImage = "弹框面板-关闭-hover";

// Looked up afresh at each use. The returned shared_ptr keeps the model alive until the end of the
// calling expression.
std::shared_ptr<orb::MeetingListModel> listModel() {
  return OrbViewController::shareInstance<MeetingListViewController>()->meetingListModel();
}

}  // namespace meetingpasswordvc

MeetingPasswordSecureTextField::MeetingPasswordSecureTextField(QWidget* parent)
    : NDCustomTintColorSecureTextField(parent) {
  // Factory and marker are both in place before the constructor ends, because Qt caches the first
  // interface it makes for an object and would keep a plain one.
  meetingpasswordvc::installSecureFieldFactory();
  setProperty(meetingpasswordvc::kSecureFieldProperty, true);
  // With this policy the field shows no menu of its own; the request goes on to the parent widget.
  setContextMenuPolicy(Qt::NoContextMenu);
}

// ---- the prompt

MeetingPasswordViewController::MeetingPasswordViewController(QWidget* parent) : MeetingPanel(parent) {
  setObjectName(QStringLiteral("MeetingPasswordViewController"));
}

MeetingPasswordViewController::~MeetingPasswordViewController() = default;

void MeetingPasswordViewController::loadView() {
  setAttribute(Qt::WA_StyledBackground, true);
  setProperty("orbFullPageOverlay", true);

  // Created before the filters are installed, since eventFilter compares the watched object with
  // this panel and its children.
  inputPasswordView = named(new QWidget(this), "inputPasswordView");
  inputPasswordView->setAttribute(Qt::WA_StyledBackground, true);

  titleLabel = named(makeTextLabel(inputPasswordView), "titleLabel");
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:16px;"));

  closeViewButton = named(new QPushButton(QStringLiteral("×"), inputPasswordView), "closeViewButton");
  setNamedImage(closeViewButton, QString::fromUtf8(meetingpasswordvc::kCloseImage));
  // The image is now the button's whole face, so the accessible name below is what tells a screen
  // reader its purpose.
  closeViewButton->setText(QString());
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setFlat(true);
  // Tab reaches the prompt's buttons (a click leaves the caret in the field).
  closeViewButton->setFocusPolicy(Qt::TabFocus);

  passwrodTextField = named(new MeetingPasswordSecureTextField(inputPasswordView), "passwrodTextField");
  passwrodTextField->setAccessibleName(QStringLiteral("会议密码"));
  passwrodTextField->setPlaceholderText(QStringLiteral("请输入会议密码"));
  passwrodTextField->setFrame(false);
  passwrodTextField->installEventFilter(this);

  passwordBottomView = named(new QWidget(inputPasswordView), "passwordBottomView");
  passwordBottomView->setAttribute(Qt::WA_StyledBackground, true);

  passwordErrorLabel = named(makeTextLabel(inputPasswordView), "passwordErrorLabel");
  passwordErrorLabel->setStyleSheet(QStringLiteral("color:rgb(207,10,10);font-size:12px;"));
  passwordErrorLabel->hide();

  confirmButton = named(new QPushButton(inputPasswordView), "confirmButton");
  confirmButton->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;}"
                     "QPushButton:disabled{background:rgb(160,205,235);}"));
  confirmButton->setFocusPolicy(Qt::TabFocus);
  cancelButton = named(new QPushButton(inputPasswordView), "cancelButton");
  cancelButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:white;color:rgb(51,51,51);border:1px solid rgb(200,200,200);border-radius:4px;}"));
  cancelButton->setFocusPolicy(Qt::TabFocus);

  // The pointer over the panel moves the close button's image, whichever
  // part of the panel lies under it.
  inputPasswordView->setMouseTracking(true);
  inputPasswordView->installEventFilter(this);
  // Runs after the panel's children have been made, because a child added later would have neither
  // tracking nor the filter. Without tracking, move events come just while a mouse button is held.
  // The password field already has the filter; Qt moves a repeated filter to the front instead of
  // calling it twice.
  for (QWidget* w : inputPasswordView->findChildren<QWidget*>()) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }

  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(confirmButton, &QPushButton::clicked, this, [this] { joinButtonClicked(); });
  // textEdited fires for the user's edits, not for clear() or setText(). Code that empties the
  // field must therefore reset passwordString_ itself, and the confirm button too if the prompt
  // stays in use.
  connect(passwrodTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });

  createBaseView();
  passwordString_.clear();
  confirmButton->setEnabled(false);
  layoutPanel();
}

void MeetingPasswordViewController::setModelCallback() { MeetingPanel::setModelCallback(); }

// loadView leaves the title, the error line, confirm and cancel without text; their wording is set
// here.
void MeetingPasswordViewController::freshUIByLanguage() {
  titleLabel->setText(QStringLiteral("请输入会议密码"));
  passwordErrorLabel->setText(QStringLiteral("会议密码错误，请重新输入"));
  confirmButton->setText(QStringLiteral("确定"));
  cancelButton->setText(QStringLiteral("取消"));
}

void MeetingPasswordViewController::clearViewController() {
  // The confirm button and the error line are left as they are; viewWillAppear resets them before
  // the prompt is used again.
  passwrodTextField->clear();
  passwordString_.clear();
}

void MeetingPasswordViewController::createBaseView() {
  // Style sheets write the namespace separator as two dashes. Naming the class keeps the dimming
  // off the child widgets, and alpha 77 of 255 is about 30 percent black.
  setStyleSheet(QStringLiteral("orbui--MeetingPasswordViewController{background:rgba(0,0,0,77);}"));
  inputPasswordView->setStyleSheet(QStringLiteral("#inputPasswordView{background:white;border-radius:5px;}"));
  passwordBottomView->setStyleSheet(QStringLiteral("#passwordBottomView{background:rgb(178,178,178);}"));
}

void MeetingPasswordViewController::layoutPanel() {
  const QRect r = rect();
  // Centres the fixed-size panel: in a view of 1000 by 700 it starts at (300, 230). In a view
  // narrower than the panel the offset turns negative and both sides are cut equally.
  inputPasswordView->setGeometry((r.width() - kPanelWidth) / 2, (r.height() - kPanelHeight) / 2, kPanelWidth,
                                 kPanelHeight);
  titleLabel->setGeometry(40, 20, kPanelWidth - 80, 28);
  closeViewButton->setGeometry(kPanelWidth - 36, 8, 28, 28);
  passwrodTextField->setGeometry(40, 76, kPanelWidth - 80, 32);
  passwordBottomView->setGeometry(40, 109, kPanelWidth - 80, 1);
  passwordErrorLabel->setGeometry(40, 116, kPanelWidth - 80, 20);
  // The two buttons span the field's width: confirm covers x 40 to 190 and cancel 210 to 360, with
  // 20 between them.
  confirmButton->setGeometry(40, 170, 150, 40);
  cancelButton->setGeometry(kPanelWidth - 190, 170, 150, 40);
}

void MeetingPasswordViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutPanel();
}

bool MeetingPasswordViewController::event(QEvent* event) {
  const bool handled = MeetingPanel::event(event);
  // Laid into a view: a new appearance.
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) viewWillAppear();
  return handled;
}

void MeetingPasswordViewController::viewWillAppear() {
  // The prompt may be given a parent by another route than displayOverMainWindow, so the widgets
  // are made here if they do not exist yet.
  loadViewIfNeeded();
  // A prompt closed with the pointer on the close button would otherwise come back with the hover
  // image.
  setNamedImage(closeViewButton, QString::fromUtf8(meetingpasswordvc::kCloseImage));
  passwrodTextField->clear();
  passwordString_.clear();
  passwordErrorLabel->hide();
  confirmButton->setEnabled(false);
  QPointer<MeetingPasswordViewController> self(this);
  // This runs inside the parent change, before displayOverMainWindow has brought the main window
  // forward; activating and focusing wait until that is done. By then the prompt may have been
  // deleted, which empties the QPointer, or taken out of its view, and in both cases the focus
  // stays where it is.
  mtc::platform::MainQueue::async([self] {
    if (!self || !self->isViewInSuperview()) return;
    if (QWidget* w = self->window()) w->activateWindow();
    self->passwrodTextField->setFocus(Qt::OtherFocusReason);
  });
}

bool MeetingPasswordViewController::displayOverMainWindow() {
  // The child widgets must exist before the error label is touched and before the new geometry
  // leads to layoutPanel.
  loadViewIfNeeded();
  if (isViewInSuperview()) {
    // The field keeps its text here, so the user can correct the refused password instead of
    // typing it again.
    passwordErrorLabel->show();
    return false;
  }
  passwordErrorLabel->hide();
  MasterViewController* master = OrbViewController::shareInstance<MasterViewController>();
  // Taken from the main view's own rectangle, which starts at (0, 0), because the prompt becomes
  // its child and is placed in its coordinates.
  setGeometry(master->rect());
  addToView(master);
  if (QWidget* meeting = OrbMacWindowController::shareInstance<MeetingWindowController>()->window()) meeting->hide();
  OrbMacWindowController::shareInstance<MasterWindowController>()->showWindow();
  return true;
}

// ---- the field

void MeetingPasswordViewController::controlTextDidChange() {
  if (filtering_) return;  // our own rewrite of the field
  filtering_ = true;
  // Text and caret travel as UTF-16, the unit QLineEdit counts its cursor in, so the positions
  // agree on both sides. The last argument is the last accepted text, which the rule can fall back
  // to: with "ab12" accepted and '#' typed after it, the field holds "ab12#" and "ab12" comes
  // back.
  const meetingpresenters::MeetingPasswordEdit edit = meetingpresenters::meetingPasswordChange(
      passwrodTextField->text().toStdU16String(), passwrodTextField->cursorPosition(),
      NDCustomTextField::clipboardText().toStdU16String(), passwordString_.toStdU16String());
  const QString text = QString::fromStdU16String(edit.text);
  if (text != passwrodTextField->text()) passwrodTextField->setText(text);
  // Has to follow setText, which puts the caret at the end; otherwise a correction in the middle
  // of the text would make the caret jump.
  passwrodTextField->setCursorPosition(edit.caret);
  // Read back from the field, so the stored text is what the field really holds after the rewrite.
  passwordString_ = passwrodTextField->text();
  passwordErrorLabel->hide();
  confirmButton->setEnabled(!passwrodTextField->text().isEmpty());
  filtering_ = false;
}

// ---- keys and pointer

void MeetingPasswordViewController::keyUp(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) joinButtonClicked();
}

bool MeetingPasswordViewController::focusNextPrevChild(bool next) {
  // The list gives the Tab order; the base class gets the step when tabWithin does not take it.
  return keyboardaccess::tabWithin({passwrodTextField, confirmButton, cancelButton, closeViewButton}, next) ||
         MeetingPanel::focusNextPrevChild(next);
}

void MeetingPasswordViewController::keyPressEvent(QKeyEvent* event) {
  // Working the button on the press is what lets keyReleaseEvent ignore the release that follows
  // on that same button.
  if (keyboardaccess::isReturnKey(event) && keyboardaccess::pressFocusedButtonWithin(this)) {
    event->accept();
    return;
  }
  MeetingPanel::keyPressEvent(event);
}

void MeetingPasswordViewController::keyReleaseEvent(QKeyEvent* event) {
  // A held key can produce repeated releases; the auto-repeat test lets one press send the
  // password once.
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // On a button, the press was the button's.
    if (qobject_cast<QPushButton*>(QApplication::focusWidget()) == nullptr) keyUp(event->key());
    event->accept();
    return;
  }
  MeetingPanel::keyReleaseEvent(event);
}

bool MeetingPasswordViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == passwrodTextField && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      keyUp(key->key());
      // Consumed here, because a release passed on could climb from the field to keyReleaseEvent
      // and send the password a second time.
      return true;
    }
  }
  if (watched == inputPasswordView || inputPasswordView->isAncestorOf(qobject_cast<QWidget*>(watched))) {
    if (event->type() == QEvent::MouseMove) {
      // The event's own position is relative to the child under the pointer, so it is converted
      // through global coordinates. A point (10, 10) inside the close button becomes (374, 18) in
      // the panel, the system that the button's geometry uses.
      mouseMoved(inputPasswordView->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    } else if (event->type() == QEvent::Leave && watched == inputPasswordView) {
      // A point outside the close button's rectangle, so the plain image returns. Leaving a child
      // is not enough, as the pointer may still be over the panel.
      mouseMoved(QPoint(-1, -1));
    }
  }
  return MeetingPanel::eventFilter(watched, event);
}

void MeetingPasswordViewController::mouseMoved(const QPoint& at) {
  const QString close = QString::fromUtf8(closeViewButton->geometry().contains(at) ? meetingpasswordvc::kCloseHoverImage
                                                                                    : meetingpasswordvc::kCloseImage);
  // Moves arrive in quick succession; the image is set again just when its name changes.
  if (closeViewButton->property("imageName").toString() != close) setNamedImage(closeViewButton, close);
}

// ---- actions

void MeetingPasswordViewController::joinButtonClicked() {
  logCall("joinButtonClicked");  // never the password
  // A named local, so the bytes the string_view points at live through the call. The size is
  // counted in UTF-8 bytes, not in characters.
  const QByteArray password = passwrodTextField->text().toUtf8();
  meetingpasswordvc::listModel()->setMeetingPassword(std::string_view(password.constData(), password.size()));
}

void MeetingPasswordViewController::removePrompt() { removeFromSuperview(); }

void MeetingPasswordViewController::cancelButtonClicked() {
  logCall("cancelButtonClicked");
  // The model hears of the refusal first; once the prompt has no parent, the next request lays it
  // out afresh instead of showing the error line.
  meetingpasswordvc::listModel()->quitMeetingWithNoPassword();
  removePrompt();
}

void MeetingPasswordViewController::closeViewButtonClicked() {
  logCall("closeViewButtonClicked");
  meetingpasswordvc::listModel()->quitMeetingWithNoPassword();
  removePrompt();
}

}  // namespace orbui
