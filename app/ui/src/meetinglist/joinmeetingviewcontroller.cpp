/*
 * Shows a dimmed overlay with a small panel in which the user types a meeting number and sets
 * camera and microphone. Each opening passes through initJoinMeetingViewControllerWithDelegate and
 * showEvent, which reset the field and reload the two switches from the stored settings. Edits run
 * through textFieldTextDidChange, which filters the text and decides whether joining is possible.
 * Joining closes the panel first and then hands number and switch states to the delegate. The
 * object outlives its closing and is used again.
 */
#include "meetinglist/joinmeetingviewcontroller.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>

#include "chat/chatimages.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/meetingmediasetting.h"

namespace orbui {

namespace joinmeetingvc {

// Lets image names be written as plain UTF-8 literals; they contain Chinese characters, so a
// Latin-1 conversion would garble them.
void setImageName(QLabel* l, const char* name) { setNamedFrame(l, QString::fromUtf8(name)); }

}  // namespace joinmeetingvc

JoinMeetingViewController::JoinMeetingViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("JoinMeetingViewController"));
}

JoinMeetingViewController::~JoinMeetingViewController() = default;

// Creates the children, wires their signals and places them once. The join and cancel buttons get
// no text here; freshUIByLanguage supplies it.
void JoinMeetingViewController::loadView() {
  // The dimmed backdrop over the whole main window.
  setAttribute(Qt::WA_StyledBackground, true);
  // In a Qt style sheet "--" stands for "::" in a class name. Naming the class keeps the dimming
  // off the child widgets. Alpha 77 of 255 is about 30 percent black.
  setStyleSheet(QStringLiteral("orbui--JoinMeetingViewController{background:rgba(0,0,0,77);}"));
  setProperty("orbFullPageOverlay", true);

  joinMeetingView = new QWidget(this);
  joinMeetingView->setObjectName(QStringLiteral("joinMeetingView"));
  joinMeetingView->setAttribute(Qt::WA_StyledBackground, true);
  joinMeetingView->setStyleSheet(QStringLiteral("#joinMeetingView{background:white;border-radius:4px;}"));

  closeViewButton = new QPushButton(QStringLiteral("×"), joinMeetingView);
  closeViewButton->setObjectName(QStringLiteral("closeViewButton"));
  setNamedImage(closeViewButton, QStringLiteral("弹框面板-关闭"));
  // The image replaces the "×", so the text goes; the accessible name still tells a screen reader
  // what the button does.
  closeViewButton->setText(QString());
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setFlat(true);
  // The pointer over the panel moves the close button's image.
  joinMeetingView->setMouseTracking(true);
  // Without mouse tracking Qt sends move events only while a button is held. The close button
  // needs its own filter because moves over it go to it and not to the panel.
  joinMeetingView->installEventFilter(this);
  closeViewButton->setMouseTracking(true);
  closeViewButton->installEventFilter(this);

  // Created before the text field so that it lies beneath it: later siblings stack on top. It
  // draws the border, which is why the field's own frame is turned off.
  meetingE164ImageView = makeTextLabel(joinMeetingView);
  meetingE164ImageView->setObjectName(QStringLiteral("meetingE164ImageView"));
  setNamedFrame(meetingE164ImageView, QStringLiteral("弹框面板输入框-长-normal"));
  meetingE164TextField = new NDCustomTintColorTextField(joinMeetingView);
  meetingE164TextField->setObjectName(QStringLiteral("meetingE164TextField"));
  meetingE164TextField->setPlaceholderText(QStringLiteral("请输入会议号"));
  meetingE164TextField->setAccessibleName(QStringLiteral("会议号"));
  meetingE164TextField->setFrame(false);

  cameraSwitchButton = new QPushButton(QStringLiteral("摄像头"), joinMeetingView);
  cameraSwitchButton->setObjectName(QStringLiteral("cameraSwitchButton"));
  microphoneSwitchButton = new QPushButton(QStringLiteral("麦克风"), joinMeetingView);
  microphoneSwitchButton->setObjectName(QStringLiteral("microphoneSwitchButton"));
  // Checkable buttons flip their state before clicked is emitted, so the click handlers read the
  // new state from isChecked().
  for (QPushButton* b : {cameraSwitchButton, microphoneSwitchButton}) {
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid rgb(200,200,200);border-radius:4px;color:rgb(102,102,102);}"
        "QPushButton:checked{border-color:rgb(30,148,218);color:rgb(30,148,218);}"));
  }

  joinMeetingButton = new QPushButton(joinMeetingView);
  joinMeetingButton->setObjectName(QStringLiteral("joinMeetingButton"));
  joinMeetingButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;}"
      "QPushButton:disabled{background:rgb(160,205,235);}"));
  cancelButton = new QPushButton(joinMeetingView);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));

  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(joinMeetingButton, &QPushButton::clicked, this, [this] { joinMeetingButtonClicked(); });
  connect(cameraSwitchButton, &QPushButton::clicked, this, [this] { cameraSwitchButtonClicked(); });
  connect(microphoneSwitchButton, &QPushButton::clicked, this, [this] { microphoneSwitchButtonClicked(); });
  // textEdited fires for user edits only, not for clear() or setText(). Code that empties the
  // field must therefore disable the join button itself.
  connect(meetingE164TextField, &QLineEdit::textEdited, this, [this] { textFieldTextDidChange(); });
  connect(meetingE164TextField, &QLineEdit::editingFinished, this, [this] { textDidEndEditing(); });
  // A focused "加入会议", "取消" or close button takes Return itself; from
  // anywhere else in the dialog Return and Enter reach keyPressEvent (the
  // number field passes them on after its editing ends).
  for (QPushButton* b : {joinMeetingButton, cancelButton, closeViewButton}) b->setAutoDefault(true);

  layoutPanel();
}

void JoinMeetingViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }

void JoinMeetingViewController::freshUIByLanguage() {
  joinMeetingButton->setText(QStringLiteral("加入会议"));
  cancelButton->setText(QStringLiteral("取消"));
}

void JoinMeetingViewController::clearViewController() { meetingE164TextField->clear(); }

// Centres the panel and places its children in panel coordinates. In a 1000 by 700 overlay the
// panel lands at (300, 220). In an overlay narrower than 400 the x becomes negative and both sides
// are cut equally.
void JoinMeetingViewController::layoutPanel() {
  const QRect r = rect();
  joinMeetingView->setGeometry((r.width() - kPanelWidth) / 2, (r.height() - kPanelHeight) / 2, kPanelWidth,
                               kPanelHeight);
  closeViewButton->setGeometry(kPanelWidth - 36, 8, 28, 28);
  meetingE164ImageView->setGeometry(40, 56, kPanelWidth - 80, 40);
  // Inset by 12 at the sides and 4 at top and bottom, so the text stays inside the border image.
  meetingE164TextField->setGeometry(52, 60, kPanelWidth - 104, 32);
  cameraSwitchButton->setGeometry(40, 116, 150, 32);
  // 400 - 190 = 210, and 210 + 150 = 360, which leaves the same margin of 40 as on the left.
  microphoneSwitchButton->setGeometry(kPanelWidth - 190, 116, 150, 32);
  joinMeetingButton->setGeometry(40, 188, 150, 40);
  cancelButton->setGeometry(kPanelWidth - 190, 188, 150, 40);
}

void JoinMeetingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutPanel();
}

// Only observes: the event is passed on to the base class in every case, so the buttons keep
// working normally.
bool JoinMeetingViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == joinMeetingView || w == closeViewButton) {
    if (event->type() == QEvent::MouseMove) {
      // Going through global coordinates gives one coordinate system, whether the panel or the
      // close button received the move.
      mouseMoved(joinMeetingView->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    } else if (event->type() == QEvent::Leave && w == joinMeetingView) {
      // A point outside every child, so the close button falls back to its normal image when the
      // pointer leaves the panel.
      mouseMoved(QPoint(-1, -1));
    }
  }
  return OrbMacViewController::eventFilter(watched, event);
}

// The dialog's keys: Return and Enter are "加入会议" (once a number is
// typed), Escape is "取消".
void JoinMeetingViewController::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    // With the join button disabled the key does nothing, but it is still accepted and so does not
    // travel on to the parent widget.
    if (joinMeetingButton->isEnabled()) joinMeetingButtonClicked();
    event->accept();
    return;
  }
  if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cancelButtonClicked();
    event->accept();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

void JoinMeetingViewController::mouseMoved(const QPoint& at) {
  const QString close = closeViewButton->geometry().contains(at) ? QStringLiteral("弹框面板-关闭-hover")
                                                                  : QStringLiteral("弹框面板-关闭");
  // Moves arrive in quick succession; comparing names first sets the image only when it really
  // changes.
  if (closeViewButton->property("imageName").toString() != close) setNamedImage(closeViewButton, close);
}

void JoinMeetingViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  joinmeetingvc::setImageName(meetingE164ImageView, "弹框面板输入框-长-hover");
  // Read at every showing, since the settings may have changed in the meantime. setChecked does
  // not emit clicked, so nothing is written back.
  cameraSwitchButton->setChecked(meetingMediaSettingOn(kMeetingCameraSettingKey));
  microphoneSwitchButton->setChecked(meetingMediaSettingOn(kMeetingMicrophoneSettingKey));
  joinMeetingButton->setEnabled(false);
}

// The delegate is kept as a plain pointer and is not owned. The field is used at once, so the view
// must already be loaded.
void JoinMeetingViewController::initJoinMeetingViewControllerWithDelegate(JoinMeetingViewControllerDelegate* delegate) {
  delegate_ = delegate;
  meetingE164TextField->clear();
  joinMeetingButton->setEnabled(false);
  // The delay gives the caller time to show the panel, as a hidden widget cannot take the focus
  // right away.
  uitimer::after(100, this, [this] { meetingE164TextFieldBecomeFirstResponder(); });
}

void JoinMeetingViewController::meetingE164TextFieldBecomeFirstResponder() {
  // The window is activated first, because key presses reach the field only in the active window.
  if (window()) window()->activateWindow();
  meetingE164TextField->setFocus(Qt::OtherFocusReason);
}

// Keeps ASCII digits only and in their order: "12 3-45a" becomes "12345". Full-width digits and
// those of other scripts are dropped too.
QString JoinMeetingViewController::digitsOnly(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits;
}

void JoinMeetingViewController::textFieldTextDidChange() {
  if (filtering_) return;  // our own rewrite of the field
  // Set while the field is being rewritten, so that a change signal raised by the rewrite returns
  // at once instead of recursing.
  filtering_ = true;
  joinmeetingvc::setImageName(meetingE164ImageView, "弹框面板输入框-长-hover");
  NDCustomTextField::verifyTextWithMaxLength(meetingE164TextField, kMaxE164Length,
                                             [](const QString& text) { return digitsOnly(text); });
  // Judged after filtering: typing "abc" leaves the field empty and the button disabled.
  joinMeetingButton->setEnabled(!meetingE164TextField->text().isEmpty());
  filtering_ = false;
}

void JoinMeetingViewController::textDidEndEditing() {
  joinmeetingvc::setImageName(meetingE164ImageView, "弹框面板输入框-长-normal");
}

// Hides the panel and takes it out of its parent window without deleting it. Its fields stay
// readable afterwards, and joinMeetingButtonClicked relies on that.
void JoinMeetingViewController::closeViewButtonClicked() {
  hide();
  setParent(nullptr);
}

void JoinMeetingViewController::cancelButtonClicked() { closeViewButtonClicked(); }

void JoinMeetingViewController::cameraSwitchButtonClicked() {
  storeMeetingMediaSetting(kMeetingCameraSettingKey, cameraSwitchButton->isChecked());
}

void JoinMeetingViewController::microphoneSwitchButtonClicked() {
  storeMeetingMediaSetting(kMeetingMicrophoneSettingKey, microphoneSwitchButton->isChecked());
}

// Without a delegate nothing happens and the panel stays open. An empty number shows a message and
// also keeps it open.
void JoinMeetingViewController::joinMeetingButtonClicked() {
  JoinMeetingViewControllerDelegate* delegate = delegate_;
  if (!delegate) return;
  if (meetingE164TextField->text().isEmpty()) {
    OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(QStringLiteral("请输入会议号"));
    return;
  }
  // Closed before the delegate is called, so the delegate starts with the overlay already gone.
  // Text and switches are still read from the hidden widgets.
  closeViewButtonClicked();
  QString number = meetingE164TextField->text();
  number.remove(QLatin1Char(' '));
  delegate->joinMeetingViewController(this, number, cameraSwitchButton->isChecked(),
                                      microphoneSwitchButton->isChecked());
}

}  // namespace orbui
