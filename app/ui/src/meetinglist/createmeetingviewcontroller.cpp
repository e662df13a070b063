/*
 * Runs the form that starts a meeting at once: it builds and lays out the dimmed layer and panel,
 * keeps the fields within their text rules and carries a press of the start button through to the
 * join. The press passes the account and network checks, then the name goes to the model for
 * checking; the answer comes back on the main queue and either marks the name or runs
 * createMeetingAction, whose timer sends the request. The typed name and password live in
 * ownCreateMeetingModel_, the device switches in stored settings, so the start doesn't depend on
 * the text fields. addToView and initCreateMeetingView prepare a showing; removeFromSuperview ends
 * it and discards a pending name answer.
 */
#include "meetinglist/createmeetingviewcontroller.h"
#include "chat/chatimages.h"

#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/ndaccessibleclick.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetinglist/formpicker.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingmediasetting.h"
#include "meetingpresenters/createmeetingpresenter.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/configfile.h"
#include "orb/contacts/pickerports.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/verifyutil.h"
#include "orb/versionutil.h"

namespace orbui {

namespace createmeetingvc {

constexpr const char* kCloseImage = "弹框面板-关闭";
constexpr const char* kCloseHoverImage = "弹框面板-关闭-hover";
constexpr const char* kAddImage = "会议日程-添加成员-normal";
constexpr const char* kAddHoverImage = "会议日程-添加成员-hover";
constexpr int kRowLeft = 32;
constexpr int kLabelWidth = 80;
// Fields start at 32 + 80 = 112 from the panel's left edge, directly after the label column.
constexpr int kFieldLeft = kRowLeft + kLabelWidth;
// Leaves the same 32 margin on the right as on the left, so a field is the panel's width less 144.
constexpr int kFieldWidth = CreateMeetingViewController::kPanelWidth - kFieldLeft - kRowLeft;
constexpr int kRowHeight = 36;
constexpr int kTitleHeight = 40;
constexpr int kNameTop = 64;

// The close button's picture (in place of its "×"), or the add button's
// frame (its text over it).
void setImageName(QWidget* w, const char* name) {
  // The close button is told apart by its object name, so it must have been named before its first
  // picture is set.
  auto* button = qobject_cast<QPushButton*>(w);
  if (button != nullptr && button->objectName() == QStringLiteral("closeViewButton")) {
    // mouseMoved calls this for each pointer move; a picture already in place is left alone.
    if (button->property("imageName").toString() == QString::fromUtf8(name)) return;
    setNamedImage(button, QString::fromUtf8(name));
    // The "×" goes only once an icon really loaded, so a picture that can't be found still leaves
    // a button the user can recognise.
    if (!button->icon().isNull()) button->setText(QString());
    return;
  }
  setNamedFrame(w, QString::fromUtf8(name));
}

void setBackground(QWidget* w, const QColor& colour) {
  // A plain QWidget paints no style sheet background without this attribute.
  w->setAttribute(Qt::WA_StyledBackground, true);
  // The rule is tied to the widget's object name, so the colour doesn't spread to its children,
  // and the name has to be set first. For titleView with QColor(242, 244, 245) the sheet reads
  // "#titleView{background:#fff2f4f5;}", alpha first.
  w->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(w->objectName(), colour.name(QColor::HexArgb)));
}

QString toQ(const std::string& s) { return QString::fromStdString(s); }

// A whole-text rule of NDVerifyUtil on UTF-16 text (a lone surrogate is no
// valid text: it passes no rule).
meetingpresenters::CreateMeetingTextRule verifyRule(bool (*check)(orb::NDVerifyUtil::Text)) {
  // The check is a plain function pointer copied into the closure, so the returned rule may
  // outlive this call.
  return [check](std::u16string_view text) {
    // A lone surrogate becomes U+FFFD, which no rule allows.
    const std::string utf8 = QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
    return check(std::string_view(utf8));
  };
}

// The name proposed: "<name>的会议", or, when a listed meeting (a booking
// among them) has that name already, the first "<name>的会议(n)" none has,
// kept within the field's length.
QString freeMeetingName(const QString& base, const std::vector<std::string>& listed) {
  const auto taken = [&listed](const QString& name) {
    const std::string utf8 = name.toStdString();
    return std::find(listed.begin(), listed.end(), utf8) != listed.end();
  };
  if (!taken(base)) return base;
  const qsizetype most = qsizetype(meetingpresenters::kCreateMeetingNameMaxLength);
  // Among n = 2 to size + 1 there are as many candidates as listed names, all different by their
  // suffix. One listed name is already spent on the base, so at least one candidate is free. With
  // "A的会议" and "A的会议(2)" listed, the loop tries 2, finds it taken, and returns "A的会议(3)".
  for (size_t n = 2; n <= listed.size() + 1; ++n) {
    const QString suffix = QStringLiteral("(%1)").arg(n);
    // The stem is cut and the suffix kept whole: a base that fills the field loses three
    // characters for "(2)" and four for "(10)". Cutting the finished text instead would lose the
    // number that makes it unique.
    QString stem = base.left(std::max<qsizetype>(0, most - suffix.size()));
    // Never half of a surrogate pair.
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    const QString candidate = stem + suffix;
    if (!taken(candidate)) return candidate;
  }
  return base;
}

QString defaultMeetingName() {
  const auto contact = orb::OrbModel::getLoginUserContactData();
  const auto login = orb::OrbModel::getLoginData();
  // A missing contact or login record counts as an empty name; createMeetingDefaultName gets both
  // and makes the choice.
  const std::string contactName = contact ? contact->name.value_or(std::string()) : std::string();
  const std::string userName = login ? login->userName() : std::string();
  const QString base = toQ(meetingpresenters::createMeetingDefaultName(contactName, userName));
  // The meetings tab's list and the home page's bookings.
  std::vector<std::string> listed;
  // A page that isn't registered simply adds no names to the comparison.
  if (auto* list = OrbViewController::registeredInstance<MeetingListViewController>()) {
    listed = list->listedMeetingNames();
  }
  if (auto* bookings = OrbViewController::registeredInstance<MeetingAgendaViewController>()) {
    const std::vector<std::string> more = bookings->listedMeetingNames();
    // A name found in both lists may stand twice: only membership is tested, and the longer list
    // just allows more numbers to be tried.
    listed.insert(listed.end(), more.begin(), more.end());
  }
  return freeMeetingName(base, listed);
}

MasterViewController* master() { return OrbViewController::shareInstance<MasterViewController>(); }

// ---- the start's ports
struct StartSeams {
  std::mutex lock;
  CreateMeetingViewController::StartPorts ports;
};

// The static is built on first use, which C++ guarantees to happen once even when threads race for
// it.
StartSeams& startSeams() {
  static StartSeams s;
  return s;
}

CreateMeetingViewController::StartPorts startPorts() {
  // Hands out a copy made under the lock, so the ports are called with the lock released and a
  // port may itself set new ports without a deadlock.
  std::lock_guard<std::mutex> guard(startSeams().lock);
  return startSeams().ports;
}

}  // namespace createmeetingvc

// Adapts an NDVerifyUtil check to the QString filter that verifyTextWithMaxLength takes. The rule
// is stored inside the returned function, which can therefore be kept after this call; the
// conversions pass explicit lengths instead of relying on a terminator.
std::function<QString(const QString&)> createMeetingFieldFilter(bool (*check)(orb::NDVerifyUtil::Text)) {
  return [rule = createmeetingvc::verifyRule(check)](const QString& text) {
    const std::u16string kept = meetingpresenters::createMeetingFilterText(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())), rule);
    return QString::fromUtf16(kept.data(), qsizetype(kept.size()));
  };
}

// The picker's port starts out as the form's own model, so the own model must be declared before
// it in the class: members are initialised in declaration order.
CreateMeetingViewController::CreateMeetingViewController(QWidget* parent)
    : OrbMacViewController(parent),
      ownCreateMeetingModel_(orb::CreateMeetingModel::create()),
      createMeetingModel_(ownCreateMeetingModel_) {
  setObjectName(QStringLiteral("CreateMeetingViewController"));
}

CreateMeetingViewController::~CreateMeetingViewController() {
  *alive_ = false;
  // The picker, the model's block and the host's event filter each refer to this form from
  // outside, so each link is cut here. Answers already queued on the main queue are stopped by the
  // guards in setModelCallback.
  formpicker::forgetPickerDelegate(this);
  if (ownCreateMeetingModel_) ownCreateMeetingModel_->setConfNameVerifyBlock(nullptr);
  if (host_) host_->removeEventFilter(this);
}

// ---------------------------------------------------------------- the view

void CreateMeetingViewController::loadView() {
  using namespace createmeetingvc;
  // The dimmed layer over the whole main window.
  setAttribute(Qt::WA_StyledBackground, true);
  // Qt writes the "::" of a namespaced class as "--" in a style selector. Alpha 77 of 255 is about
  // 30 per cent black, which lets the main window show through.
  setStyleSheet(QStringLiteral("orbui--CreateMeetingViewController{background:rgba(0,0,0,77);}"));
  setProperty("orbFullPageOverlay", true);

  createMeetingView = named(new QWidget(this), "createMeetingView");
  createMeetingView->setAttribute(Qt::WA_StyledBackground, true);
  createMeetingView->setStyleSheet(QStringLiteral("#createMeetingView{background:white;border-radius:4px;}"));

  titleView = named(new QWidget(createMeetingView), "titleView");
  // named() has run by now, as setBackground builds its selector from the object name.
  setBackground(titleView, QColor(242, 244, 245));
  titleLabel = named(makeTextLabel(QStringLiteral("发起会议"), titleView), "titleLabel");
  closeViewButton = named(new QPushButton(QStringLiteral("×"), titleView), "closeViewButton");
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setFlat(true);
  setImageName(closeViewButton, kCloseImage);

  // ---- the name row
  named(makeTextLabel(QStringLiteral("会议名称"), createMeetingView), "meetingNameTitleLabel");
  meetingNameView = named(new QWidget(createMeetingView), "meetingNameView");
  meetingNameBackgroundImageView = named(makeTextLabel(meetingNameView), "meetingNameBackgroundImageView");
  meetingNameBackgroundImageView->setStyleSheet(QStringLiteral("border:1px solid rgb(200,200,200);border-radius:4px;"));
  meetingNameTextField = named(new NDCustomTintColorTextField(meetingNameView), "meetingNameTextField");
  meetingNameTextField->setAccessibleName(QStringLiteral("会议名称"));
  meetingNameTextField->setFrame(false);
  // The platform's reason when it refuses the name, beside the name.
  meetingNameReasonLabel = named(makeTextLabel(createMeetingView), "meetingNameReasonLabel");
  meetingNameReasonLabel->setStyleSheet(QStringLiteral("color:rgb(230,60,60);"));
  meetingNameReasonLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  meetingNameReasonLabel->hide();

  // ---- the password row
  meetingPasswordView = named(new QWidget(createMeetingView), "meetingPasswordView");
  setBackground(meetingPasswordView, Qt::white);
  named(makeTextLabel(QStringLiteral("会议密码"), meetingPasswordView), "meetingPasswordTitleLabel");
  passwordSwitchButton = named(new NDAccessibleClickButton(meetingPasswordView), "passwordSwitchButton");
  NDAccessibleClick::attach(passwordSwitchButton);  // the toggle action clicks, as the pointer does
  passwordSwitchButton->setCheckable(true);
  passwordSwitchButton->setAccessibleName(QStringLiteral("会议密码"));
  passwordInputView = named(new QWidget(meetingPasswordView), "passwordInputView");
  passwordBackgroundImageView = named(makeTextLabel(passwordInputView), "passwordBackgroundImageView");
  passwordBackgroundImageView->setStyleSheet(QStringLiteral("border:1px solid rgb(200,200,200);border-radius:4px;"));
  passwordTextField = named(new NDCustomTintColorTextField(passwordInputView), "passwordTextField");
  passwordSecureTextField = named(new NDCustomTintColorSecureTextField(passwordInputView), "passwordSecureTextField");
  // The two password fields stand in for each other at the same place, so they get the same look,
  // hint and accessible name; just one of them is shown at a time.
  for (QLineEdit* f : {passwordTextField, passwordSecureTextField}) {
    f->setFrame(false);
    f->setPlaceholderText(QStringLiteral("请输入1-16位数字"));
    f->setAccessibleName(QStringLiteral("会议密码"));
  }
  passwordTextField->hide();
  passwordSecureTextButton =
      named(new NDAccessibleClickButton(QStringLiteral("显示"), passwordInputView), "passwordSecureTextButton");
  NDAccessibleClick::attach(passwordSecureTextButton);
  passwordSecureTextButton->setCheckable(true);
  passwordSecureTextButton->setFlat(true);
  passwordSecureTextButton->setAccessibleName(QStringLiteral("显示密码"));
  // Comes into view when the password switch is turned on; the secure field inside it is the one
  // then seen first.
  passwordInputView->hide();

  // ---- the personal meeting room row
  meetingNumberView = named(new QWidget(createMeetingView), "meetingNumberView");
  named(makeTextLabel(QStringLiteral("会议号"), meetingNumberView), "meetingNumberTitleLabel");
  meetingNumberLabel = named(makeTextLabel(meetingNumberView), "meetingNumberLabel");
  meetingNumberCopyButton =
      named(new QPushButton(QStringLiteral("复制"), meetingNumberView), "meetingNumberCopyButton");
  meetingNumberCopyButton->setAccessibleName(QStringLiteral("复制"));
  meetingNumberCopyButton->setFlat(true);
  personalPasswordLabel = named(makeTextLabel(meetingNumberView), "personalPasswordLabel");
  personalMeetingButtonView = named(new QWidget(meetingNumberView), "personalMeetingButtonView");
  setBackground(personalMeetingButtonView, Qt::white);
  personalMeetingButton =
      named(new QPushButton(QStringLiteral("个人会议室设置"), personalMeetingButtonView), "personalMeetingButton");
  personalMeetingButton->setFlat(true);
  personalMeetingButton->setStyleSheet(QStringLiteral("QPushButton{color:rgb(30,148,218);border:none;}"));
  personalMeetingButtonUnderline = named(new QWidget(personalMeetingButtonView), "personalMeetingButtonUnderline");
  setBackground(personalMeetingButtonUnderline, QColor(30, 148, 218));
  // Both stay hidden until applyPersonalMeetingRoomRow decides, on showing, whether the room row
  // or the password row is used.
  meetingNumberView->hide();
  personalMeetingButtonView->hide();

  // ---- participants and devices
  named(makeTextLabel(QStringLiteral("参会人员"), createMeetingView), "meetingMemberTitleLabel");
  addMeetingMemberButton =
      named(new QPushButton(QStringLiteral("添加（1）"), createMeetingView), "addMeetingMemberButton");
  setImageName(addMeetingMemberButton, kAddImage);
  extendButton = named(new QPushButton(QStringLiteral("音视频设置"), createMeetingView), "extendButton");
  extendButton->setFlat(true);
  extendView = named(new QWidget(createMeetingView), "extendView");
  extendView->setAttribute(Qt::WA_StyledBackground, true);
  extendView->setStyleSheet(QStringLiteral("#extendView{background:white;border:1px solid rgb(220,220,220);}"));
  microphoneView = named(new QWidget(extendView), "microphoneView");
  cameraView = named(new QWidget(extendView), "cameraView");
  microphoneButton = named(new QPushButton(QStringLiteral("麦克风"), microphoneView), "microphoneButton");
  cameraButton = named(new QPushButton(QStringLiteral("摄像头"), cameraView), "cameraButton");
  microphoneSwitchButton = named(new NDAccessibleClickButton(microphoneView), "microphoneSwitchButton");
  cameraSwitchButton = named(new NDAccessibleClickButton(cameraView), "cameraSwitchButton");
  NDAccessibleClick::attach(microphoneSwitchButton);
  NDAccessibleClick::attach(cameraSwitchButton);
  microphoneSwitchButton->setAccessibleName(QStringLiteral("入会开启麦克风"));
  cameraSwitchButton->setAccessibleName(QStringLiteral("入会开启摄像头"));
  for (QPushButton* b : {microphoneButton, cameraButton}) b->setFlat(true);
  for (QPushButton* b : {microphoneSwitchButton, cameraSwitchButton, passwordSwitchButton}) {
    b->setCheckable(true);
    b->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid rgb(200,200,200);border-radius:9px;background:rgb(220,220,220);}"
                       "QPushButton:checked{background:rgb(30,148,218);border-color:rgb(30,148,218);}"));
  }
  for (QWidget* row : {microphoneView, cameraView}) setBackground(row, Qt::white);
  extendView->hide();

  createMeetingButton = named(new QPushButton(createMeetingView), "createMeetingButton");
  createMeetingButton->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;}"
                     "QPushButton:disabled{background:rgb(160,205,235);}"));

  // ---- the pointer over the panel
  createMeetingView->setMouseTracking(true);
  createMeetingView->installEventFilter(this);
  // Each child receives its own pointer events, so each needs tracking (without it Qt reports
  // moves only while a button is down) and the filter. The walk covers the children existing now:
  // a widget created after this loop would be a blind spot for the hover pictures.
  for (QWidget* w : createMeetingView->findChildren<QWidget*>()) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }

  // ---- the actions
  connect(createMeetingButton, &QPushButton::clicked, this, [this] { createMeetingButtonClicked(); });
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeCreateViewButtonClicked(); });
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
  // The switches listen to clicked, which setChecked doesn't emit. Restoring a switch from the
  // stored settings, or unchecking the password switch on a reset, therefore doesn't run the click
  // handlers.
  connect(microphoneSwitchButton, &QPushButton::clicked, this,
          [this](bool on) { microphoneSwitchButtonClicked(on ? 1 : 0); });
  connect(cameraSwitchButton, &QPushButton::clicked, this, [this](bool on) { cameraSwitchButtonClicked(on ? 1 : 0); });
  connect(passwordSwitchButton, &QPushButton::clicked, this,
          [this](bool on) { passwordSwitchButtonClicked(on ? 1 : 0); });
  connect(passwordSecureTextButton, &QPushButton::clicked, this,
          [this](bool on) { passwordSecureTextButtonClicked(on ? 1 : 0); });
  connect(personalMeetingButton, &QPushButton::clicked, this, [this] { personalMeetingButtonClicked(); });
  connect(meetingNumberCopyButton, &QPushButton::clicked, this, [this] { meetingNumberCopyButtonClicked(); });
  // The device panel drops down from its button (the main window's
  // mouse-downs and hideExtendView put it away).
  connect(extendButton, &QPushButton::clicked, this, [this] {
    // The device panel lies over whatever is laid out below its button, so it is raised each time
    // it opens.
    extendView->setVisible(extendView->isHidden());
    if (extendView->isVisible()) extendView->raise();
  });
  for (QLineEdit* f : {meetingNameTextField, passwordTextField, passwordSecureTextField}) {
    // textEdited fires for the user's typing and pasting but not for setText or clear. Code that
    // changes a field itself must therefore update the model and the start button on its own, as
    // emptyPasswordFields and resetMeetingName do.
    connect(f, &QLineEdit::textEdited, this, [this, f] { textFieldTextDidChange(f); });
  }
  connect(meetingNameTextField, &QLineEdit::returnPressed, this, [this] {
    // Return takes the same path as the button and is held to the same condition, so an empty name
    // can't be started from the keyboard.
    if (createMeetingButton->isEnabled()) createMeetingButtonClicked();
  });

  // Comes after the last widget is made: the layout looks labels up by object name and uses the
  // results without a null test.
  layoutPanel();
}

void CreateMeetingViewController::freshUIByLanguage() { createMeetingButton->setText(QStringLiteral("发起会议")); }

void CreateMeetingViewController::clearViewController() {}

void CreateMeetingViewController::layoutPanel() {
  using namespace createmeetingvc;
  // Resize events can arrive before the view is loaded, when there is nothing to place yet. Later
  // calls place everything anew from the panel's fixed size, the row offsets and which rows are
  // hidden, so any change to those must be followed by a call to this method.
  if (createMeetingView == nullptr) return;
  const QRect r = rect();
  // Centres the panel; in a layer smaller than the panel the offsets turn negative and it
  // overhangs evenly on both sides.
  createMeetingView->setGeometry((r.width() - kPanelWidth) / 2, (r.height() - kPanelHeight) / 2, kPanelWidth,
                                 kPanelHeight);
  titleView->setGeometry(0, 0, kPanelWidth, kTitleHeight);
  titleLabel->setGeometry(kRowLeft, 0, 200, kTitleHeight);
  closeViewButton->setGeometry(kPanelWidth - 36, 6, 28, 28);

  const int labelH = kRowHeight;
  createMeetingView->findChild<QLabel*>(QStringLiteral("meetingNameTitleLabel"))
      ->setGeometry(kRowLeft, kNameTop, kLabelWidth, labelH);
  meetingNameView->setGeometry(kFieldLeft, kNameTop, kFieldWidth, kRowHeight);
  meetingNameBackgroundImageView->setGeometry(0, 0, kFieldWidth, kRowHeight);
  meetingNameTextField->setGeometry(10, 4, kFieldWidth - 20, kRowHeight - 8);
  // Fits between the title and the name row: it starts at 42 and is 64 - 40 - 4 = 20 high, so it
  // ends at 62, two pixels above the name.
  meetingNameReasonLabel->setGeometry(kFieldLeft, kTitleHeight + 2, kFieldWidth, kNameTop - kTitleHeight - 4);
  const int nameBottom = kNameTop + kRowHeight;

  // The password row (when the personal room row is not shown).
  meetingPasswordView->setGeometry(kRowLeft, nameBottom + 12, kPanelWidth - 2 * kRowLeft, kRowHeight);
  meetingPasswordView->findChild<QLabel*>(QStringLiteral("meetingPasswordTitleLabel"))
      ->setGeometry(0, 0, kLabelWidth, kRowHeight);
  passwordSwitchButton->setGeometry(kLabelWidth, 9, 36, 18);
  // Starts 128 into the row, past the label and the switch, and ends flush with the row's right
  // edge: 128 plus the panel's width less 192 is the panel's width less 64.
  passwordInputView->setGeometry(kLabelWidth + 48, 0, kFieldWidth - 48, kRowHeight);
  passwordBackgroundImageView->setGeometry(passwordInputView->rect());
  // The text ends 46 before the right edge and the show button begins 42 before it, leaving a gap
  // of 4.
  passwordTextField->setGeometry(10, 4, passwordInputView->width() - 56, kRowHeight - 8);
  // The same frame for both fields, so showing or hiding the password doesn't shift the text.
  passwordSecureTextField->setGeometry(passwordTextField->geometry());
  passwordSecureTextButton->setGeometry(passwordInputView->width() - 42, 6, 36, 24);

  // The personal room row: its offsets come from the edition's case.
  meetingNumberView->setGeometry(kRowLeft, nameBottom + meetingNumberViewTopConstraint, kPanelWidth - 2 * kRowLeft,
                                 meetingNumberViewHeightConstraint);
  const int rowW = meetingNumberView->width();
  meetingNumberView->findChild<QLabel*>(QStringLiteral("meetingNumberTitleLabel"))
      ->setGeometry(0, 0, kLabelWidth, meetingNumberViewHeightConstraint);
  meetingNumberLabel->setGeometry(kLabelWidth, 0, 84, meetingNumberViewHeightConstraint);
  meetingNumberCopyButton->setGeometry(kLabelWidth + 86, 2, 36, 24);
  // Takes what is left between the copy button and the settings button: it starts at 80 + 126 =
  // 206 and ends at rowW - 100.
  personalPasswordLabel->setGeometry(kLabelWidth + 126, 0, rowW - 100 - kLabelWidth - 126,
                                     meetingNumberViewHeightConstraint);
  personalMeetingButtonView->setGeometry(rowW - 100, 0, 100, meetingNumberViewHeightConstraint);
  personalMeetingButton->setGeometry(0, 0, 100, 24);
  personalMeetingButtonUnderline->setGeometry(6, 24, 88, 1);

  // Participants and devices below the row above them.
  const int anchor = personalMeetingButtonView->isHidden()
                         ? nameBottom
                         : meetingNumberView->geometry().y() + meetingNumberViewHeightConstraint;
  // Without the room row the offset counts from the bottom of the name row, though the password
  // row lies in between. The offset has to span that row too, which ends 12 + 36 = 48 below the
  // anchor. The anchor test uses isHidden because isVisible is false for every child while the
  // form itself isn't shown.
  const int memberTop = anchor + microphoneSwitchButtonTopConstraint;
  createMeetingView->findChild<QLabel*>(QStringLiteral("meetingMemberTitleLabel"))
      ->setGeometry(kRowLeft, memberTop, kLabelWidth, kRowHeight);
  addMeetingMemberButton->setGeometry(kFieldLeft, memberTop, 120, kRowHeight);
  const int extendTop = memberTop + kRowHeight + 12;
  extendButton->setGeometry(kRowLeft, extendTop, 120, kRowHeight);
  // Two rows of 36 plus a pixel of border above and below make 74; the rows sit at 1 and 37 and
  // end at 73.
  extendView->setGeometry(kRowLeft, extendTop + kRowHeight, kPanelWidth - 2 * kRowLeft, 2 * kRowHeight + 2);
  microphoneView->setGeometry(1, 1, extendView->width() - 2, kRowHeight);
  cameraView->setGeometry(1, 1 + kRowHeight, extendView->width() - 2, kRowHeight);
  for (QWidget* row : {microphoneView, cameraView}) {
    auto* icon = row == microphoneView ? microphoneButton : cameraButton;
    auto* sw = row == microphoneView ? microphoneSwitchButton : cameraSwitchButton;
    icon->setGeometry(8, 4, 120, kRowHeight - 8);
    sw->setGeometry(row->width() - 52, 9, 36, 18);
  }
  createMeetingButton->setGeometry((kPanelWidth - 160) / 2, kPanelHeight - 64, 160, 40);
}

void CreateMeetingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutPanel();
}

// The personal room switch is read again at each showing for customer value 2, so a changed
// configuration takes effect on the next showing; for other values the field keeps what it had.
// The row is then applied in either case, since the room data may have changed while the form was
// away.
void CreateMeetingViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    personalMeetingRoomOpen = orb::ConfigFileController::isPersonalMeetingRoomOpen();
  }
  applyPersonalMeetingRoomRow();
}

bool CreateMeetingViewController::eventFilter(QObject* watched, QEvent* event) {
  // No layout manages the dimmed layer, so it follows the host's size through this filter. The
  // parent test keeps a form that has been moved elsewhere from taking the size of a host it no
  // longer covers.
  if (watched == host_ && event->type() == QEvent::Resize && parentWidget() == host_) {
    setGeometry(host_->rect());
  } else if (auto* w = qobject_cast<QWidget*>(watched);
             w && createMeetingView && (w == createMeetingView || createMeetingView->isAncestorOf(w))) {
    if (event->type() == QEvent::MouseMove) {
      // The event's own position is relative to whichever child received it; going through global
      // coordinates gives one panel position for all of them.
      mouseMoved(createMeetingView->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    } else if (event->type() == QEvent::Leave && w == createMeetingView) {
      // A point outside every frame puts the normal pictures back. A child's Leave is ignored, as
      // the pointer may just have moved on to its neighbour within the panel.
      mouseMoved(QPoint(-1, -1));
    }
  }
  // Watching only: the branches above don't swallow the event, so the widgets still get their
  // moves and clicks.
  return OrbMacViewController::eventFilter(watched, event);
}

void CreateMeetingViewController::mouseMoved(const QPoint& at) {
  using namespace createmeetingvc;
  // The close button's position is relative to the title bar and has to be mapped to the panel.
  // The add button is a direct child of the panel, so its geometry can be compared as it stands.
  const QRect closeFrame(titleView->mapTo(createMeetingView, closeViewButton->pos()), closeViewButton->size());
  setImageName(closeViewButton, closeFrame.contains(at) ? kCloseHoverImage : kCloseImage);
  setImageName(addMeetingMemberButton, addMeetingMemberButton->geometry().contains(at) ? kAddHoverImage : kAddImage);
  if (extendView->isVisible()) {
    // The two device rows are placed inside the drop-down, so the pointer is brought into its
    // coordinates before they are tested.
    const QPoint inExtend = extendView->mapFrom(createMeetingView, at);
    for (QWidget* row : {microphoneView, cameraView}) {
      setBackground(row, row->geometry().contains(inExtend) ? QColor(239, 241, 242) : QColor(Qt::white));
    }
  }
}

// ---------------------------------------------------------------- shown and reset

void CreateMeetingViewController::addToView(QWidget* host) {
  // Puts the form over a host, loading the view first if need be. Moving from one host to another
  // takes the filter off the old one, whose resizes would otherwise keep arriving here.
  if (host == nullptr) return;
  loadViewIfNeeded();
  if (host_ && host_ != host) host_->removeEventFilter(this);
  host_ = host;
  setParent(host);
  setGeometry(host->rect());
  host->installEventFilter(this);
  // setParent leaves a widget hidden, so it must be shown again after the move; that also triggers
  // showEvent, which applies the room row. Raising it puts it above the host's other children.
  show();
  raise();
}

void CreateMeetingViewController::removeFromSuperview() {
  // A form taken down while its name is being looked at must not start a meeting when the answer
  // arrives: the answer is marked to be dropped in confNameVerifyResult. With no check under way
  // there is no answer to mark.
  if (isCheckingName_) {
    isCheckingName_ = false;
    dropNameAnswer_ = true;
  }
  if (host_) host_->removeEventFilter(this);
  host_ = nullptr;
  // A second call ends here, so callers needn't ask whether the form is up.
  if (parentWidget() == nullptr) return;
  hide();
  // Having a parent is what counts as being up (see isViewInSuperview), so hiding alone wouldn't
  // close the form. From here no parent widget owns it, and it stays alive for its timer and the
  // next addToView.
  setParent(nullptr);
}

bool CreateMeetingViewController::isViewInSuperview() const { return parentWidget() != nullptr; }

// Brings the whole form to its starting state for a new showing: no picked members, a proposed
// name, no password and the device switches as stored. Members are cleared before the count is
// read for the add button, and the password is emptied in the fields and the model together.
void CreateMeetingViewController::initCreateMeetingView() {
  loadViewIfNeeded();
  createmeetingvc::setImageName(closeViewButton, createmeetingvc::kCloseImage);
  ownCreateMeetingModel_->clearMeetingMember();
  isCheckingName_ = false;
  dropNameAnswer_ = false;
  resetMeetingName();
  createMeetingButton->setEnabled(true);
  setMemberButtonCount(int64_t(ownCreateMeetingModel_->createMeetingSelectedMemberArray().size()));
  passwordSwitchButton->setChecked(false);
  passwordInputView->hide();
  // Every show starts with the password hidden.
  passwordSecureTextButton->setChecked(false);
  passwordSecureTextButton->setText(QStringLiteral("显示"));
  passwordTextField->hide();
  passwordSecureTextField->show();
  emptyPasswordFields();
  // Reads the stored choice without writing it back, since setChecked doesn't emit clicked.
  cameraSwitchButton->setChecked(meetingMediaSettingOn(kMeetingCameraSettingKey));
  microphoneSwitchButton->setChecked(meetingMediaSettingOn(kMeetingMicrophoneSettingKey));
}

void CreateMeetingViewController::resetMeetingName() {
  // setText doesn't pass through textFieldTextDidChange, so the button's state and the old refusal
  // are settled here by hand.
  meetingNameTextField->setText(createmeetingvc::defaultMeetingName());
  createMeetingButton->setEnabled(!meetingNameTextField->text().isEmpty());
  meetingNameReasonLabel->hide();
}

void CreateMeetingViewController::setMemberButtonCount(int64_t pickedContacts) {
  addMeetingMemberButton->setText(
      createmeetingvc::toQ(meetingpresenters::createMeetingMemberButtonTitle(pickedContacts)));
}

void CreateMeetingViewController::emptyPasswordFields() {
  passwordTextField->clear();
  passwordSecureTextField->clear();
  // Clearing the fields from code doesn't reach the model by itself; without this line the next
  // start could carry a password the user no longer sees.
  ownCreateMeetingModel_->setMeetingPassword(std::string());
}

void CreateMeetingViewController::hideExtendView() {
  // May be called before the view is loaded or with the panel already closed, and does nothing
  // then.
  if (extendView == nullptr || extendView->isHidden()) return;
  extendView->hide();
  // mouseMoved recolours the rows only while the panel is visible, so a row left in its hover
  // colour would still have it at the next opening.
  createmeetingvc::setBackground(cameraView, Qt::white);
  createmeetingvc::setBackground(microphoneView, Qt::white);
}

// ---------------------------------------------------------------- the personal meeting room

bool CreateMeetingViewController::isPersonalRoomStart() const {
  // Asked when the request is about to be sent, so it goes by the room data and configuration of
  // that moment. The presenter is given whether a room exists, not the room itself.
  return meetingpresenters::createMeetingStartsInPersonalRoom(orb::NDVersionUtil::readNovadeskCustomer(),
                                                              personalMeetingRoomOpen,
                                                              orb::OrbModel::getPersonalMeetingRoom() != nullptr);
}

// Chooses between the personal room row and the password row, and sets the offsets that go with
// the choice. Offsets and visibility both have to be in place before layoutPanel at the end, which
// reads them to place the members and devices.
void CreateMeetingViewController::applyPersonalMeetingRoomRow() {
  if (createMeetingView == nullptr) return;
  const auto room = orb::OrbModel::getPersonalMeetingRoom();
  const meetingpresenters::CreateMeetingRoomRow row = meetingpresenters::createMeetingRoomRow(
      orb::NDVersionUtil::readNovadeskCustomer(), personalMeetingRoomOpen, room != nullptr);
  meetingNumberViewTopConstraint = row.meetingNumberTop;
  meetingNumberViewHeightConstraint = row.meetingNumberHeight;
  microphoneSwitchButtonTopConstraint = row.microphoneSwitchTop;
  meetingNumberView->setVisible(row.personalRowShown);
  personalMeetingButtonView->setVisible(row.personalRowShown);
  meetingPasswordView->setVisible(row.passwordRowShown);
  if (row.personalRowShown) {
    // The room is used here without a null test, so createMeetingRoomRow must report the row as
    // shown only when it was told that a room exists.
    meetingNumberLabel->setText(createmeetingvc::toQ(room->meetingE164.value_or(std::string())));
    personalPasswordLabel->setText(room->password.empty() ? QStringLiteral("未开启会议密码")
                                                          : QStringLiteral("已开启会议密码"));
  } else {
    meetingNumberLabel->clear();
  }
  layoutPanel();
}

void CreateMeetingViewController::updatePersonalMeetingRoomView() {
  // A refresh of the row has nothing to show unless this customer value and the open personal room
  // go together.
  if (orb::NDVersionUtil::readNovadeskCustomer() != 2 || !personalMeetingRoomOpen) return;
  applyPersonalMeetingRoomRow();
}

void CreateMeetingViewController::personalMeetingButtonClicked() {
  if (orb::NDVersionUtil::readNovadeskCustomer() != 2) return;
  auto* settings = shareInstance<PersonalMeetingRoomSettingViewController>();
  // The settings page becomes a child of this form and covers it whole; since setParent hides a
  // widget, show has to come after it.
  settings->setParent(this);
  settings->setGeometry(rect());
  settings->show();
  settings->raise();
  settings->initPersonalMeetingRoomSettingView();
}

void CreateMeetingViewController::meetingNumberCopyButtonClicked() {
  const auto room = orb::OrbModel::getPersonalMeetingRoom();
  const QString number = room ? createmeetingvc::toQ(room->meetingE164.value_or(std::string())) : QString();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(number, QClipboard::Clipboard);
  }
  createmeetingvc::master()->showMessageWithString(QStringLiteral("会议号码复制成功"));
}

// ---------------------------------------------------------------- fields and switches

void CreateMeetingViewController::textFieldTextDidChange(QObject* field) {
  if (filtering_) return;  // our own rewrite of a field
  // The filter may rewrite the field it is checking; the flag turns away a change reported from
  // within that rewrite.
  filtering_ = true;
  if (field == meetingNameTextField) {
    // The name changed: the platform's refusal was of the one before.
    meetingNameReasonLabel->hide();
    NDCustomTextField::verifyTextWithMaxLength(meetingNameTextField,
                                               qsizetype(meetingpresenters::kCreateMeetingNameMaxLength),
                                               createMeetingFieldFilter(&orb::NDVerifyUtil::isMeetingNameString));
    // Judged after filtering: a name made up entirely of refused characters is empty by now and
    // can't be started.
    createMeetingButton->setEnabled(!meetingNameTextField->text().isEmpty());
  } else if (field == passwordTextField || field == passwordSecureTextField) {
    // The cast holds because the branch has just matched the object against the two password
    // fields.
    auto* f = static_cast<QLineEdit*>(field);
    NDCustomTextField::verifyTextWithMaxLength(f, qsizetype(meetingpresenters::kCreateMeetingPasswordMaxLength),
                                               createMeetingFieldFilter(&orb::NDVerifyUtil::isPureNumberString));
    // The model gets the text left after filtering and cutting, so this has to follow the
    // verification. Typing "12a3" leaves "123" in the model.
    ownCreateMeetingModel_->setMeetingPassword(f->text().toStdString());
  }
  filtering_ = false;
}

void CreateMeetingViewController::microphoneSwitchButtonClicked(int state) {
  // States other than 0 and 1 are ignored rather than taken as off.
  if (state != 0 && state != 1) return;
  // Stored at the click because the start sets the switches again from these settings: a choice
  // that stayed in the button alone would be lost there.
  storeMeetingMediaSetting(kMeetingMicrophoneSettingKey, state == 1);
}

void CreateMeetingViewController::cameraSwitchButtonClicked(int state) {
  if (state != 0 && state != 1) return;
  storeMeetingMediaSetting(kMeetingCameraSettingKey, state == 1);
}

void CreateMeetingViewController::passwordSwitchButtonClicked(int state) {
  if (state != 0 && state != 1) return;
  passwordInputView->setVisible(state == 1);
  // Emptied on the way in and on the way out, so switching the password off also removes it from
  // the model, and switching it on again begins with an empty field.
  emptyPasswordFields();
}

void CreateMeetingViewController::passwordSecureTextButtonClicked(int state) {
  if (state != 0 && state != 1) return;
  // State 1 shows the password, so the text moves from the secure field to the plain one; state 0
  // moves it back. The model isn't touched, as the password itself stays the same.
  QLineEdit* from = state == 1 ? passwordSecureTextField : passwordTextField;
  QLineEdit* to = state == 1 ? passwordTextField : passwordSecureTextField;
  passwordSecureTextButton->setText(state == 1 ? QStringLiteral("隐藏") : QStringLiteral("显示"));
  if (from->isHidden() && to->isVisible()) return;  // already so
  // Cursor and selection are noted before the text moves, because clearing the source loses them.
  // With "123456" and "345" selected, start is 2 and length 3, and the same three digits are
  // selected in the other field afterwards.
  const int start = from->hasSelectedText() ? from->selectionStart() : from->cursorPosition();
  const int length = from->hasSelectedText() ? int(from->selectedText().size()) : 0;
  to->setText(from->text());
  // The hidden field keeps no copy of the password.
  from->clear();
  from->hide();
  to->show();
  // This reason matters: a line edit focused by Tab or a shortcut selects its whole text, which
  // would get in the way of restoring the cursor below.
  to->setFocus(Qt::OtherFocusReason);
  if (length > 0) {
    to->setSelection(start, length);
  } else {
    to->setCursorPosition(start);
  }
}

// ---------------------------------------------------------------- participants

void CreateMeetingViewController::setCreateMeetingModel(std::shared_ptr<orb::CreateMeetingPort> model) {
  // Null puts the own model back, so the port is never left empty. The start and the name check
  // work on ownCreateMeetingModel_ whichever port is set.
  createMeetingModel_ = model ? std::move(model) : ownCreateMeetingModel_;
}

// Gives the model a name from code without touching the text field; createMeetingAction takes its
// name from the model, so it will use this one. It also lifts the mark left by an earlier closing,
// so that the next name answer is heeded.
void CreateMeetingViewController::setMeetingName(const QString& name) {
  meetingName_ = name;
  dropNameAnswer_ = false;
  ownCreateMeetingModel_->setMeetingName(name.toStdString());
}

void CreateMeetingViewController::addMeetingMemberButtonClicked() {
  // Blocks both the start button and the close button until the picker reports back, so the form
  // can't go away while members are being chosen for it.
  isAddingMember = true;
  formpicker::openPickerForForm(this, 1);
}

bool CreateMeetingViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  // Released on cancel as well as on confirm, or the form could no longer be started or closed. A
  // cancelled picker leaves the button's count as it was.
  isAddingMember = false;
  // The picker's count leaves the user out.
  if (confirmed) setMemberButtonCount(memberCount);
  return true;
}

// ---------------------------------------------------------------- closing

void CreateMeetingViewController::closeCreateViewButtonClicked() {
  if (isAddingMember) return;
  // The picked members belong to this showing alone and are dropped with it. The name is proposed
  // anew as well, so a later showing doesn't begin with what was typed here.
  ownCreateMeetingModel_->clearMeetingMember();
  hideExtendView();
  resetMeetingName();
  createMeetingButton->setEnabled(true);
  removeFromSuperview();
}

// ---------------------------------------------------------------- create and start

void CreateMeetingViewController::setModelCallback() {
  // The base class sets up its own callbacks first.
  OrbMacViewController::setModelCallback();
  std::weak_ptr<bool> alive = alive_;
  QPointer<CreateMeetingViewController> form(this);
  // The block keeps weak references instead of the form, so it doesn't prolong its life. The
  // answer moves to the main queue because it touches widgets, and the guards are tested there,
  // when it runs: the form may be destroyed between the answer and its turn in the queue.
  ownCreateMeetingModel_->setConfNameVerifyBlock([alive, form](bool nameRejected) {
    mtc::platform::MainQueue::async([alive, form, nameRejected] {
      if (alive.expired() || !form) return;
      form->confNameVerifyResult(nameRejected);
    });
  });
}

// Checks what could stop a start, then asks the platform about the name; the meeting itself begins
// only from the answer. A lost network or a meeting already under way takes the form down, while a
// list still refreshing or a missing permission leaves it up with what was typed.
void CreateMeetingViewController::createMeetingButtonClicked() {
  orb::ConsoleLog("createMeetingButtonClicked");
  if (isAddingMember) return;
  MasterViewController* main = createmeetingvc::master();
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    main->showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
    removeFromSuperview();
    hideExtendView();
    return;
  }
  if (shareInstance<MeetingListViewController>()->getIsRefreshingMeetingArray()) {
    main->showMessageWithString(QStringLiteral("正在连接中，请稍后再试"));
    return;
  }
  if (orb::OrbModel::getIsInMeeting()) {
    hideExtendView();
    removeFromSuperview();
    main->showMessageWithString(orb::OrbModel::getIsMeetingInComing() ? QStringLiteral("当前已有一路通话")
                                                                      : QStringLiteral("当前正在会议中"));
    return;
  }
  if (!orb::OrbModel::getIsCreateMeetingEnable()) {
    main->showMessageWithString(QStringLiteral("无自主创会权限，无法进行创建会议"));
    return;
  }
  // A second press while the platform looks at the name asks nothing more.
  if (isCheckingName_) return;
  // Set before the question goes out and cleared by the answer, by closing the form or by a fresh
  // initCreateMeetingView.
  isCheckingName_ = true;
  const std::string name = meetingNameTextField->text().toStdString();
  // The model takes the very name being checked, and the start later reads it from there. Typing
  // on while the answer is out therefore can't start a meeting under an unchecked name.
  ownCreateMeetingModel_->setMeetingName(name);
  ownCreateMeetingModel_->getConfNameVerify(name);
}

void CreateMeetingViewController::confNameVerifyResult(bool nameRejected) {
  // Cleared for accepted, refused and dropped answers alike, so the button can ask again.
  isCheckingName_ = false;
  if (dropNameAnswer_) {
    // The mark covers a single answer and is used up by it.
    dropNameAnswer_ = false;
    return;
  }
  if (nameRejected) {
    // The form stays with what was typed: the reason beside the name, the
    // keyboard in the name to change it.
    hideExtendView();
    meetingNameReasonLabel->setText(QStringLiteral("会议名称已存在，请修改后发起。"));
    meetingNameReasonLabel->show();
    meetingNameReasonLabel->raise();
    meetingNameTextField->setFocus(Qt::OtherFocusReason);
    // With the whole name selected, the next key replaces it; that edit also hides the reason.
    meetingNameTextField->selectAll();
    return;
  }
  createMeetingAction();
}

void CreateMeetingViewController::createMeetingAction() {
  using namespace createmeetingvc;
  // The switches are used below, so the view has to exist even when the start didn't come through
  // a shown form.
  loadViewIfNeeded();
  // Taken from the model, since the text field may have been edited after the name was checked.
  const QString name = toQ(ownCreateMeetingModel_->meetingName().value_or(std::string()));
  // 1. The calling window, centred and in front, with the meeting's name.
  OrbMacWindowController::shareInstance<MeetingCallingWidonwController>()->showCentred();
  shareInstance<MeetingCallingViewController>()->initMeetingCallingViewWithMeetingName(name.toStdString(), false);
  // 2. The switches from the stored settings.
  cameraSwitchButton->setChecked(meetingMediaSettingOn(kMeetingCameraSettingKey));
  microphoneSwitchButton->setChecked(meetingMediaSettingOn(kMeetingMicrophoneSettingKey));
  // 3. The media bridge: a device on only where switched on and permitted.
  const StartPorts ports = startPorts();
  const bool cameraPermitted =
      ports.cameraPermitted ? ports.cameraPermitted() : orb::PrivacyUtil::cameraPermissionCheck();
  const bool microphonePermitted =
      ports.microphonePermitted ? ports.microphonePermitted() : orb::PrivacyUtil::microphonePermissionCheck();
  // The presenter combines each switch with its permission. A camera switched on without
  // permission goes to the bridge as off, and the microphone is judged separately.
  const meetingpresenters::CreateMeetingDevices devices = meetingpresenters::createMeetingBridgeDevices(
      cameraSwitchButton->isChecked(), cameraPermitted, microphoneSwitchButton->isChecked(), microphonePermitted);
  mtrtcmphost::RtcConfigData config;
  config.isCameraOn = devices.camera;
  config.isMicrophoneOn = devices.microphone;
  config.staticImagePath = orb::OrbModel::getStaticPicturePath();
  config.staticImageWidth = kStaticImageWidth;
  config.staticImageHeight = kStaticImageHeight;
  if (ports.rtcConfig) {
    ports.rtcConfig(config);
  } else {
    mtrtcmphost::RtcHelper::sharedInstance().initWithConfig(config);
  }
  // 4. Creating until the platform answers or the calling window cancels.
  orb::OrbModel::setIsCreatingMeeting(true);
  // 5. The request 2 s later, unless cancelled meanwhile (a start cancelled
  // and made again within the 2 s sends one request, the new one's).
  startTimer_.startOnce(kStartDelayMs, this, [this] {
    // A cancelled start ends here, before the request and before the join. The closure works on
    // this form, which by then is off its parent but must still be alive.
    if (!orb::OrbModel::getIsCreatingMeeting()) return;
    // Still the name that was started: resetMeetingName at the end of the start changes the text
    // field, not the model.
    const std::optional<std::string> meetingName = ownCreateMeetingModel_->meetingName();
    if (isPersonalRoomStart()) {
      ownCreateMeetingModel_->createPersonalRoomMeetingWithName(meetingName);
    } else {
      ownCreateMeetingModel_->createRtcMeetingWithName(meetingName);
    }
    // Read when the timer fires rather than at the press, and passed on as 1 or 0.
    const int64_t camera = cameraSwitchButton->isChecked() ? 1 : 0;
    const int64_t microphone = microphoneSwitchButton->isChecked() ? 1 : 0;
    // The ports are fetched again because they may have been replaced during the delay. The create
    // request comes before the join.
    const StartPorts later = startPorts();
    if (later.joinMeeting) {
      later.joinMeeting(camera, microphone);
    } else {
      shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera, microphone);
    }
  });
  // 6. The form goes, and the main window with it.
  removeFromSuperview();
  hideExtendView();
  // Prepares the field for the next showing; the start under way keeps its name in the model.
  resetMeetingName();
  // The main window may not exist, in which case there is nothing to hide.
  if (QWidget* mainWindow = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) {
    mainWindow->hide();
  }
}

// Replaces the whole set at once under the lock that startPorts reads with, so a start sees either
// the old set or the new one. A default-constructed set brings the real permission checks, bridge
// and join back.
void CreateMeetingViewController::setStartPortsForTest(StartPorts ports) {
  std::lock_guard<std::mutex> guard(createmeetingvc::startSeams().lock);
  createmeetingvc::startSeams().ports = std::move(ports);
}

}  // namespace orbui
