/*
 * Shows a dimmed page with a centred panel that edits one personal meeting room record. The init
 * call creates the model on first use, copies the model's record into roomData_ and fills the
 * controls from that copy. A user's edit goes into roomData_ first, then storeEdit hands the whole
 * record back to the model. Confirming checks name and password and asks the model to modify the
 * room; the page stays up until the result block reports success. roomData_ is created in
 * viewDidLoad, so the view must be loaded before anything edits or clears the record.
 */
#include "account/personalmeetingroomsettingviewcontroller.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <optional>
#include <string>

#include "account/accounttext.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/pageonmain.h"
#include "orb/meeting/personalroommodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/secretbuffer.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace pmroomsetting_local {

constexpr int kPanelWidth = 440;
constexpr int kPanelHeight = 500;
constexpr int kTitleHeight = 44;
constexpr int kCloseSize = 14;
constexpr int kCaptionLeft = 30;
constexpr int kControlLeft = 130;
constexpr int kRowHeight = 28;
// Distance between the tops of two rows; with a row height of 28 it leaves a gap of 12 pixels.
constexpr int kRowPitch = 40;

const QString kCloseImage = QStringLiteral("弹框面板-关闭");
const QString kCloseHoverImage = QStringLiteral("弹框面板-关闭-hover");

std::string utf8(const QString& text) { return text.toStdString(); }
// An unset text and an empty one both become an empty QString, so the controls cannot tell them
// apart.
QString toQ(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

// The text when `accepted` takes it whole, else the characters it takes one
// by one, in order.
template <class Accept>
QString pmroomFilter(const QString& text, Accept accepted) {
  // Text that passes as a whole is returned untouched; the slower walk runs only after a refusal.
  // With a predicate that takes digits only, "12a3" fails whole and comes back as "123".
  if (accepted(utf8(text))) return text;
  QString out;
  for (const QString& one : accounttext::charactersOf(text)) {
    if (accepted(utf8(one))) out += one;
  }
  return out;
}

void setImageName(QPushButton* button, const QString& name) {
  // The name is kept as a property even when no such image exists and the icon ends up empty, so
  // the state can still be read from the button.
  button->setProperty("imageName", name);
  button->setIcon(hasChatImage(name) ? QIcon(chatImage(name)) : QIcon());
}

// A password field that never hands its text to a clipboard: copy and cut
// do nothing (keys and context menu), the text cannot be dragged out and a
// selection does not become the primary selection.
class PmroomPasswordField : public NDCustomTextField {
 public:
  explicit PmroomPasswordField(QWidget* parent) : NDCustomTextField(parent) { setDragEnabled(false); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
      // Accepting the event without passing it on stops both the base field and the parent widgets
      // from acting on it. For cut this also means the selected text stays in the field.
      event->accept();
      return;
    }
    NDCustomTextField::keyPressEvent(event);
    // Must run after the base handler, because it is the base that changes the selection and may
    // publish it. The two mouse handlers below follow the same order.
    dropPrimarySelection();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    NDCustomTextField::mouseReleaseEvent(event);
    dropPrimarySelection();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    NDCustomTextField::mouseDoubleClickEvent(event);
    dropPrimarySelection();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr) return;
    // The menu's entries are told by the field's slot they trigger.
    for (QAction* action : menu->actions()) {
      // A disconnect that returns true does two jobs: it identifies the entry and cuts its link to
      // the slot. Both connection styles are tried because a string-based disconnect does not
      // match a connection made with function pointers, and the other way round.
      const bool copy = QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(copy())) ||
                        QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::copy);
      const bool cut = QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(cut())) ||
                       QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::cut);
      if (copy || cut) {
        action->setObjectName(QLatin1String(copy ? "edit-copy" : "edit-cut"));
        // Disabled as well as hidden, so the entry's shortcut cannot trigger it either.
        action->setEnabled(false);
        action->setVisible(false);
        continue;
      }
      // Unlike copy and cut, paste stays in the menu: its link to QLineEdit::paste is cut and
      // replaced below. Entries that match none of the three slots keep their standard behaviour.
      const bool paste = QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
                         QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
      if (!paste) continue;
      action->setObjectName(QStringLiteral("edit-paste"));
      // Pasted through the field, as its paste keys do.
      QPointer<PmroomPasswordField> self(this);
      QObject::connect(action, &QAction::triggered, this, [self] {
        if (self) self->pasteFromClipboard(false);
      });
    }
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without a nested event loop.
    menu->popup(event->globalPos());
    event->accept();
  }

 private:
  void dropPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Many platforms have no primary selection, and one owned by another program is left alone.
    if (clipboard == nullptr || !clipboard->supportsSelection() || !clipboard->ownsSelection()) return;
    // The text is compared because ownsSelection() speaks for the whole application: a selection
    // made in another widget, with different text, must survive.
    if (hasSelectedText() && clipboard->text(QClipboard::Selection) == selectedText()) {
      clipboard->clear(QClipboard::Selection);
    }
  }
};

// Makes the label at the left of a row. The 8 pixels taken off keep it clear of the controls: 130
// - 30 - 8 = 92 wide, so it ends at 122 and the control starts at 130.
QLabel* caption(QWidget* parent, const QString& text, int top) {
  auto* label = makeTextLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color:rgb(77,77,77);font-size:13px;background:transparent;"));
  label->setGeometry(kCaptionLeft, top, kControlLeft - kCaptionLeft - 8, kRowHeight);
  return label;
}

QPushButton* checkButton(QWidget* parent, const char* name, const QString& text, const QRect& frame) {
  auto* button = OrbViewController::named(new QPushButton(text, parent), name);
  // A checkable button flips its state before it emits clicked, so the click handlers read
  // isChecked() as the new state, not the old one.
  button->setCheckable(true);
  button->setGeometry(frame);
  button->setStyleSheet(QStringLiteral(
      "QPushButton{color:rgb(77,77,77);background:white;border:1px solid rgb(204,204,204);border-radius:4px;"
      "font-size:13px;}"
      "QPushButton:checked{color:white;background:rgb(30,148,218);border-color:rgb(30,148,218);}"));
  // A switch has no text for a screen reader, so the object name serves as a fallback; loadView
  // replaces it with the row's caption.
  if (text.isEmpty()) button->setAccessibleName(QString::fromLatin1(name));
  return button;
}

}  // namespace pmroomsetting_local

PersonalMeetingRoomSettingViewController::PersonalMeetingRoomSettingViewController(QWidget* parent)
    : OrbMacViewController(parent) {
  // The style sheet set in loadView selects the page by this name; with another name the dimmed
  // background would not apply.
  setObjectName(QStringLiteral("PersonalMeetingRoomSettingViewController"));
}

PersonalMeetingRoomSettingViewController::~PersonalMeetingRoomSettingViewController() = default;

// ---- the view

void PersonalMeetingRoomSettingViewController::loadView() {
  using namespace pmroomsetting_local;
  // Qt does not paint a style sheet background on a custom QWidget subclass without this
  // attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(
      QStringLiteral("#PersonalMeetingRoomSettingViewController{background:rgba(0,0,0,77);"
                     "border-radius:4px;}"));
  // Tracking is set per widget. The page, the panel and the title bar all need it, or moves
  // without a pressed button would not be reported over them and the close image would not follow
  // the pointer.
  setMouseTracking(true);

  personalMeetingRoomView = named(new QFrame(this), "personalMeetingRoomView");
  personalMeetingRoomView->setStyleSheet(
      QStringLiteral("#personalMeetingRoomView{background:white;border-radius:4px;}"));
  personalMeetingRoomView->setMouseTracking(true);
  personalMeetingRoomView->resize(kPanelWidth, kPanelHeight);

  titleView = named(new QFrame(personalMeetingRoomView), "titleView");
  titleView->setGeometry(0, 0, kPanelWidth, kTitleHeight);
  titleView->setStyleSheet(QStringLiteral("#titleView{background:rgb(242,244,245);}"));
  titleView->setMouseTracking(true);
  titleLabel = named(makeTextLabel(QStringLiteral("个人会议室设置"), titleView), "titleLabel");
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setGeometry(0, 0, kPanelWidth, kTitleHeight);
  titleLabel->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:15px;background:transparent;"));
  closeViewButton = named(new QPushButton(titleView), "closeViewButton");
  closeViewButton->setGeometry(kPanelWidth - 15 - kCloseSize, (kTitleHeight - kCloseSize) / 2, kCloseSize, kCloseSize);
  closeViewButton->setFlat(true);
  closeViewButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  // While the pointer is over the button the page gets no move events from it, so enter and leave
  // are watched through eventFilter.
  closeViewButton->installEventFilter(this);
  setCloseImage(false);

  QWidget* panel = personalMeetingRoomView;
  // The running top of the current row, in panel coordinates: the first row is at 44 + 20 = 64 and
  // each later one 40 lower. A row inserted here shifts those after it, but not the bottom
  // buttons, which are placed from the panel's height.
  int top = kTitleHeight + 20;
  // 440 - 130 - 30 = 280 for a full-width control. The paired buttons get (280 - 10) / 2 = 135
  // each, so the second starts at 130 + 135 + 10 = 275 and ends at 410, level with the full-width
  // controls.
  const int controlWidth = kPanelWidth - kControlLeft - 30;
  const int half = (controlWidth - 10) / 2;

  caption(panel, QStringLiteral("会议名称"), top);
  meetingNameTextField = named(new NDCustomTextField(panel), "meetingNameTextField");
  meetingNameTextField->setGeometry(kControlLeft, top, controlWidth, kRowHeight);
  meetingNameTextField->setAccessibleName(QStringLiteral("会议名称"));
  top += kRowPitch;

  caption(panel, QStringLiteral("会议号码"), top);
  meetingNumberLabel = named(makeTextLabel(panel), "meetingNumberLabel");
  // 70 less than the full width: 60 for the copy button and a gap of 10 before it.
  meetingNumberLabel->setGeometry(kControlLeft, top, controlWidth - 70, kRowHeight);
  meetingNumberCopyButton = named(new QPushButton(QStringLiteral("复制"), panel), "meetingNumberCopyButton");
  meetingNumberCopyButton->setGeometry(kControlLeft + controlWidth - 60, top, 60, kRowHeight);
  top += kRowPitch;

  caption(panel, QStringLiteral("会议类型"), top);
  rtcMeetingButton =
      checkButton(panel, "rtcMeetingButton", QStringLiteral("RTC会议"), QRect(kControlLeft, top, half, kRowHeight));
  traditionalButton = checkButton(panel, "traditionalMeetingButton", QStringLiteral("传统会议"),
                                  QRect(kControlLeft + half + 10, top, half, kRowHeight));
  top += kRowPitch;

  caption(panel, QStringLiteral("双流权限"), top);
  anyVenueButton =
      checkButton(panel, "anyVenueButton", QStringLiteral("任意会场"), QRect(kControlLeft, top, half, kRowHeight));
  speechVenueButton = checkButton(panel, "speechVenueButton", QStringLiteral("仅发言会场"),
                                  QRect(kControlLeft + half + 10, top, half, kRowHeight));
  top += kRowPitch;

  caption(panel, QStringLiteral("入会静音"), top);
  muteSwitchButton = checkButton(panel, "muteSwitchButton", QString(), QRect(kControlLeft, top, 44, kRowHeight));
  muteSwitchButton->setAccessibleName(QStringLiteral("入会静音"));
  top += kRowPitch;

  caption(panel, QStringLiteral("视频水印"), top);
  videoWaterMarkSwitchButton =
      checkButton(panel, "videoWaterMarkSwitchButton", QString(), QRect(kControlLeft, top, 44, kRowHeight));
  videoWaterMarkSwitchButton->setAccessibleName(QStringLiteral("视频水印"));
  top += kRowPitch;

  caption(panel, QStringLiteral("会议密码"), top);
  passwordSwitchButton =
      checkButton(panel, "passwordSwitchButton", QString(), QRect(kControlLeft, top, 44, kRowHeight));
  passwordSwitchButton->setAccessibleName(QStringLiteral("会议密码"));
  passwordInputView = named(new QFrame(panel), "passwordInputView");
  passwordInputView->setGeometry(kControlLeft + 54, top, controlWidth - 54, kRowHeight);
  passwordInputView->setStyleSheet(QStringLiteral("#passwordInputView{background:white;}"));
  passwordBackgroundImageView = named(makeTextLabel(passwordInputView), "passwordBackgroundImageView");
  passwordBackgroundImageView->setGeometry(0, 0, passwordInputView->width(), kRowHeight);
  passwordBackgroundImageView->setStyleSheet(
      QStringLiteral("#passwordBackgroundImageView{border:1px solid rgb(204,204,204);border-radius:4px;}"));
  // Two fields lie on the same spot, one showing the digits and one masking them. One is visible
  // at a time, and passwordSecureTextButtonClicked moves the text between them.
  auto* clear = new PmroomPasswordField(passwordInputView);
  passwordTextField = named(static_cast<QLineEdit*>(clear), "passwordTextField");
  auto* secure = new PmroomPasswordField(passwordInputView);
  secure->setEchoMode(QLineEdit::Password);
  passwordSecureTextField = named(static_cast<QLineEdit*>(secure), "passwordSecureTextField");
  for (QLineEdit* field : {passwordTextField, passwordSecureTextField}) {
    // The 40 pixels taken off leave room for the show/hide button. With a box 280 - 54 = 226 wide,
    // the field spans 6 to 192 and the button 196 to 220.
    field->setGeometry(6, 2, passwordInputView->width() - 40, kRowHeight - 4);
    field->setFrame(false);
    field->setAccessibleName(QStringLiteral("会议密码"));
  }
  passwordTextField->hide();
  passwordSecureTextButton = named(new QPushButton(passwordInputView), "passwordSecureTextButton");
  passwordSecureTextButton->setCheckable(true);
  // Tab reaches it after the field; a click leaves the focus (and so the
  // selection) in the password field.
  passwordSecureTextButton->setFocusPolicy(Qt::TabFocus);
  passwordSecureTextButton->setGeometry(passwordInputView->width() - 30, 4, 24, kRowHeight - 8);
  passwordSecureTextButton->setAccessibleName(QStringLiteral("显示密码"));
  // Stays hidden until fillPassword finds a password or the user turns the password switch on.
  passwordInputView->hide();
  top += kRowPitch;

  caption(panel, QStringLiteral("允许先于主持人入会"), top);
  allowJoinBeforeOwnerButton =
      checkButton(panel, "allowJoinBeforeOwnerButton", QString(), QRect(kControlLeft, top, 44, kRowHeight));
  allowJoinBeforeOwnerButton->setAccessibleName(QStringLiteral("允许先于主持人入会"));

  cancelButton = named(new QPushButton(QStringLiteral("取消"), panel), "cancelButton");
  confirmButton = named(new QPushButton(QStringLiteral("确定"), panel), "confirmButton");
  cancelButton->setGeometry(kPanelWidth / 2 - 10 - 90, kPanelHeight - 24 - 30, 90, 30);
  confirmButton->setGeometry(kPanelWidth / 2 + 10, kPanelHeight - 24 - 30, 90, 30);
  confirmButton->setStyleSheet(QStringLiteral(
      "QPushButton{color:white;background:rgb(30,148,218);border:none;border-radius:4px;font-size:14px;}"));

  // clicked is emitted for user clicks and click(), not for setChecked(), so filling the controls
  // from a record does not run these handlers or write to the model.
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirmButtonClicked(); });
  connect(meetingNumberCopyButton, &QPushButton::clicked, this, [this] { meetingNumberCopyButtonClicked(); });
  connect(rtcMeetingButton, &QPushButton::clicked, this, [this] { rtcMeetingButtonClicked(); });
  connect(traditionalButton, &QPushButton::clicked, this, [this] { traditionalMeetingButton(); });
  connect(anyVenueButton, &QPushButton::clicked, this, [this] { anyVenueButtonClicked(); });
  connect(speechVenueButton, &QPushButton::clicked, this, [this] { speechVenueButtonClicked(); });
  connect(muteSwitchButton, &QPushButton::clicked, this, [this] { muteSwitchButtonClicked(); });
  connect(videoWaterMarkSwitchButton, &QPushButton::clicked, this, [this] { videoWaterMarkSwitchButtonClicked(); });
  connect(passwordSwitchButton, &QPushButton::clicked, this, [this] { passwordSwitchButtonClicked(); });
  connect(passwordSecureTextButton, &QPushButton::clicked, this, [this] { passwordSecureTextButtonClicked(); });
  connect(allowJoinBeforeOwnerButton, &QPushButton::clicked, this, [this] { allowJoinBeforeOwnerButtonClicked(); });
}

void PersonalMeetingRoomSettingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // Created before the observers are connected, since textFieldTextDidChange and the button
  // handlers use roomData_ without a null check.
  roomData_ = std::make_unique<orb::PersonalMeetingRoomData>();
  // Every text field's change comes to one observer.
  for (QLineEdit* field : {static_cast<QLineEdit*>(meetingNameTextField), passwordTextField, passwordSecureTextField}) {
    // textEdited reports the user's changes but not setText(), so filling a field or moving the
    // password between the two fields does not count as an edit.
    connect(field, &QLineEdit::textEdited, this, [this, field] { textFieldTextDidChange(field); });
  }
  layoutPanel();
}

void PersonalMeetingRoomSettingViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // Without a model there is nothing to hook up; initPersonalMeetingRoomSettingView calls this
  // again right after creating one.
  if (!personalMeetingRoomSettingModel_) return;
  QPointer<PersonalMeetingRoomSettingViewController> page(this);
  // The block captures the alive flag and a guarded pointer instead of this, because the answer
  // can arrive after the page is gone. runOnMainForPage gets both along with the work to do on the
  // page.
  personalMeetingRoomSettingModel_->setModifyPersonalMeetingRoomResultBlock([alive = alive_, page](bool ok) {
    runOnMainForPage(alive, page,
                     [ok](PersonalMeetingRoomSettingViewController* p) { p->modifyPersonalMeetingRoomResult(ok); });
  });
}

void PersonalMeetingRoomSettingViewController::freshUIByLanguage() {
  titleLabel->setText(QStringLiteral("个人会议室设置"));
  cancelButton->setText(QStringLiteral("取消"));
  confirmButton->setText(QStringLiteral("确定"));
  meetingNumberCopyButton->setText(QStringLiteral("复制"));
}

void PersonalMeetingRoomSettingViewController::clearViewController() {
  removeFromSuperview();
  // The model and roomData_ hold separate copies, so both are reset. If roomData_ kept the old
  // room, the next storeEdit would put it back into the model.
  if (personalMeetingRoomSettingModel_) personalMeetingRoomSettingModel_->clearPersonalMeetingRoom();
  *roomData_ = orb::PersonalMeetingRoomData();
}

void PersonalMeetingRoomSettingViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // A show can come before the first fill, when there is no model to read from.
  if (!personalMeetingRoomSettingModel_) return;
  const std::optional<orb::PersonalMeetingRoomData> data = personalMeetingRoomSettingModel_->roomData();
  // Only the password row is filled again. Edits have already been stored in the model, so this
  // keeps the current password but returns it to the masked field, even if it was readable when
  // the page was hidden.
  if (data) fillPassword(*data);
}

void PersonalMeetingRoomSettingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutPanel();
}

void PersonalMeetingRoomSettingViewController::layoutPanel() {
  // A resize can arrive before loadView has made the panel; viewDidLoad then does the first
  // layout.
  if (personalMeetingRoomView == nullptr) return;
  // Centres the panel, but never at a negative position. A page of 800 x 600 puts it at (180, 50);
  // on a page narrower than 440 it starts at 0 and is cut off at the right, with the title's left
  // end still visible.
  personalMeetingRoomView->move(std::max(0, (width() - personalMeetingRoomView->width()) / 2),
                                std::max(0, (height() - personalMeetingRoomView->height()) / 2));
}

// ---- filling

void PersonalMeetingRoomSettingViewController::initPersonalMeetingRoomSettingView() {
  loadViewIfNeeded();
  // The model is created once and reused by later calls, so its result block is installed only
  // here.
  if (!personalMeetingRoomSettingModel_) {
    personalMeetingRoomSettingModel_ = orb::PersonalMeetingRoomSettingModel::create();
    setModelCallback();
  }
  // Has to come before roomData() is read, so the copy is taken from the freshly initialised
  // model. A model without a record yields a default one.
  personalMeetingRoomSettingModel_->initPersonalMeetingRoom();
  *roomData_ = personalMeetingRoomSettingModel_->roomData().value_or(orb::PersonalMeetingRoomData());
  updatePersonalMeetingRoomViewWithData(*roomData_);
}

void PersonalMeetingRoomSettingViewController::updatePersonalMeetingRoomSettingView() {
  loadViewIfNeeded();
  // Only refreshes a page that has been initialised; unlike the init call it creates no model.
  if (!personalMeetingRoomSettingModel_) return;
  personalMeetingRoomSettingModel_->updatePersonalMeetingRoomData();
  *roomData_ = personalMeetingRoomSettingModel_->roomData().value_or(orb::PersonalMeetingRoomData());
  updatePersonalMeetingRoomViewWithData(*roomData_);
}

void PersonalMeetingRoomSettingViewController::updatePersonalMeetingRoomViewWithData(
    const orb::PersonalMeetingRoomData& data) {
  using pmroomsetting_local::toQ;
  // This can be called directly, and the controls below do not exist until the view is loaded.
  loadViewIfNeeded();
  meetingNameTextField->setText(toQ(data.name));
  meetingNameTextField->setCursorPosition(int(meetingNameTextField->text().size()));
  meetingNumberLabel->setText(toQ(data.meetingE164));
  muteSwitchButton->setChecked(data.isInitMute);
  videoWaterMarkSwitchButton->setChecked(data.isVideoWaterMark);
  allowJoinBeforeOwnerButton->setChecked(data.isAllowJoinBeforeOwner);
  // 2 selects the RTC button and 0 the traditional one. An unset type becomes -1, matches neither
  // branch and leaves the pair as it was.
  const int64_t protocol = data.meetingProtocolType.value_or(-1);
  if (protocol == 0) {
    rtcMeetingButton->setChecked(false);
    traditionalButton->setChecked(true);
  } else if (protocol == 2) {
    rtcMeetingButton->setChecked(true);
    traditionalButton->setChecked(false);
  }
  // 0 selects speaking venues only and 1 any venue; other values, and an unset mode, leave the
  // pair unchanged.
  const int64_t dual = data.meetingDualMode.value_or(-1);
  if (dual == 0) {
    anyVenueButton->setChecked(false);
    speechVenueButton->setChecked(true);
  } else if (dual == 1) {
    anyVenueButton->setChecked(true);
    speechVenueButton->setChecked(false);
  }
  fillPassword(data);
}

void PersonalMeetingRoomSettingViewController::fillPassword(const orb::PersonalMeetingRoomData& data) {
  // The switch and the input box follow whether a password is present, not the record's
  // hasPassword flag.
  const bool has = !data.password.empty();
  passwordSwitchButton->setChecked(has);
  // Every fill returns to the masked state: button unchecked, readable field emptied and hidden,
  // password in the secure field alone.
  passwordSecureTextButton->setChecked(false);
  passwordInputView->setVisible(has);
  passwordTextField->clear();
  passwordTextField->hide();
  passwordSecureTextField->show();
  passwordSecureTextField->setText(has ? QString::fromUtf8(data.password.c_str(), qsizetype(data.password.size()))
                                       : QString());
}

orb::PersonalMeetingRoomData PersonalMeetingRoomSettingViewController::roomData() const {
  // Hands out a copy, so a caller cannot change the edit in progress; before the view is loaded it
  // is a default record.
  return roomData_ ? *roomData_ : orb::PersonalMeetingRoomData();
}

void PersonalMeetingRoomSettingViewController::storeEdit() {
  // Replaces the model's whole record, not just the changed value, so roomData_ must be complete
  // and current when this is called. It only stores; the modify request is made in
  // confirmButtonClicked.
  if (personalMeetingRoomSettingModel_) personalMeetingRoomSettingModel_->setRoomData(*roomData_);
}

// ---- the radio pairs and switches

void PersonalMeetingRoomSettingViewController::rtcMeetingButtonClicked() {
  // The click has already flipped this button, and the partner is set to the opposite, so one of
  // the two is checked after each click. Clicking RTC while it is checked turns it off, checks the
  // traditional button and stores 0.
  const bool on = rtcMeetingButton->isChecked();
  traditionalButton->setChecked(!on);
  roomData_->meetingProtocolType = on ? 2 : 0;
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::traditionalMeetingButton() {
  // Mirror of the RTC handler with the values swapped: on stores 0, off stores 2. Despite its name
  // this method is the click handler; the widget is traditionalButton.
  const bool on = traditionalButton->isChecked();
  rtcMeetingButton->setChecked(!on);
  roomData_->meetingProtocolType = on ? 0 : 2;
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::anyVenueButtonClicked() {
  // Same pairing as the meeting type, but stored in meetingDualMode: any venue is 1, speaking
  // venues only is 0.
  const bool on = anyVenueButton->isChecked();
  speechVenueButton->setChecked(!on);
  roomData_->meetingDualMode = on ? 1 : 0;
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::speechVenueButtonClicked() {
  // The counterpart writes the same two values from the other side: on is 0, off is 1.
  const bool on = speechVenueButton->isChecked();
  anyVenueButton->setChecked(!on);
  roomData_->meetingDualMode = on ? 0 : 1;
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::muteSwitchButtonClicked() {
  roomData_->isInitMute = muteSwitchButton->isChecked();
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::videoWaterMarkSwitchButtonClicked() {
  roomData_->isVideoWaterMark = videoWaterMarkSwitchButton->isChecked();
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::allowJoinBeforeOwnerButtonClicked() {
  roomData_->isAllowJoinBeforeOwner = allowJoinBeforeOwnerButton->isChecked();
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::passwordSwitchButtonClicked() {
  passwordTextField->clear();
  passwordSecureTextField->clear();
  if (!passwordSwitchButton->isChecked()) {
    passwordInputView->hide();
    // Turning the switch off discards the password rather than hiding it. Turning it on again
    // starts with an empty one, which confirmButtonClicked refuses until digits are entered.
    roomData_->hasPassword = false;
    roomData_->password.clear();
  } else {
    passwordInputView->show();
    passwordTextField->setText(QString::fromUtf8(roomData_->password.c_str(), qsizetype(roomData_->password.size())));
    roomData_->hasPassword = true;
  }
  storeEdit();
}

void PersonalMeetingRoomSettingViewController::passwordSecureTextButtonClicked() {
  const bool show = passwordSecureTextButton->isChecked();
  QLineEdit* from = show ? passwordSecureTextField : passwordTextField;
  QLineEdit* to = show ? passwordTextField : passwordSecureTextField;
  // Selection and cursor are read first, because clearing the source field below loses them.
  // Without a selection the cursor position is carried over instead. With "123456" and "34"
  // selected, selStart is 2 and selLength is 2.
  const int selStart = from->hasSelectedText() ? from->selectionStart() : from->cursorPosition();
  const int selLength = from->hasSelectedText() ? int(from->selectionLength()) : 0;
  from->hide();
  to->show();
  to->setText(from->text());
  from->clear();  // one field holds the password at a time
  // Focus comes before the selection is restored. QLineEdit selects all its text when it gains
  // focus by Tab or a shortcut; OtherFocusReason avoids that.
  to->setFocus(Qt::OtherFocusReason);
  if (selLength > 0) {
    // Needed after setText(), which drops any selection and moves the cursor to the end.
    to->setSelection(selStart, selLength);
  } else {
    to->setCursorPosition(selStart);
  }
}

// ---- the text fields

void PersonalMeetingRoomSettingViewController::textFieldTextDidChange(QObject* sender) {
  using namespace pmroomsetting_local;
  if (sender == meetingNameTextField) {
    // The field is corrected before its text is read, so the record gets the text left after the
    // filter and the length limit, not the raw input.
    NDCustomTextField::verifyTextWithMaxLength(meetingNameTextField, kNameMaxLength, [](const QString& before) {
      return pmroomFilter(before, [](const std::string& c) { return orb::NDVerifyUtil::isMeetingNameString(c); });
    });
    roomData_->name = utf8(meetingNameTextField->text());
    storeEdit();
    return;
  }
  if (sender == passwordTextField || sender == passwordSecureTextField) {
    // The cast is valid because sender was just found equal to one of the two password fields.
    auto* field = static_cast<QLineEdit*>(sender);
    NDCustomTextField::verifyTextWithMaxLength(field, kPasswordMaxLength, [](const QString& before) {
      return pmroomFilter(before, [](const std::string& c) { return orb::NDVerifyUtil::isPureNumberString(c); });
    });
    std::string digits = utf8(field->text());
    roomData_->password.assign(digits);
    // Wipes the temporary std::string once the record has its own digits, so this extra copy does
    // not linger in freed memory.
    orb::WipeBytes(digits.data(), digits.size());
    storeEdit();
  }
}

// ---- copy, confirm, close

void PersonalMeetingRoomSettingViewController::meetingNumberCopyButtonClicked() {
  // The number comes from the application's current room record, not from the label or the edited
  // copy.
  const std::shared_ptr<const orb::PersonalMeetingRoomData> room = orb::OrbModel::getPersonalMeetingRoom();
  const QString number = room ? pmroomsetting_local::toQ(room->meetingE164) : QString();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(number, QClipboard::Clipboard);
  }
  showMessage(QStringLiteral("会议号码复制成功"));
}

void PersonalMeetingRoomSettingViewController::confirmButtonClicked() {
  // An unset name counts as empty. The name is checked before the password, so with both missing
  // the user sees the name message first.
  if (roomData_->name.value_or(std::string()).empty()) {
    showMessage(QStringLiteral("请输入会议名称"));
    return;
  }
  // An empty password is an error only while one is required; with the flag off the room is sent
  // without this check.
  if (roomData_->hasPassword && roomData_->password.empty()) {
    showMessage(QStringLiteral("请输入会议密码"));
    return;
  }
  if (!personalMeetingRoomSettingModel_) return;
  // Stores once more so that the model modifies the room with exactly what was validated above.
  // The page is not closed here; modifyPersonalMeetingRoomResult does that when the answer
  // arrives.
  storeEdit();
  personalMeetingRoomSettingModel_->modifyPersonalMeetingRoom();
}

void PersonalMeetingRoomSettingViewController::modifyPersonalMeetingRoomResult(bool success) {
  // On failure the page stays open with the edits intact, so the user can confirm again.
  if (!success) {
    showMessage(QStringLiteral("更新失败"));
    return;
  }
  removeFromSuperview();
  if (personalMeetingRoomSettingModel_) personalMeetingRoomSettingModel_->clearPersonalMeetingRoom();
  // The create-meeting page is refreshed only if an instance is registered and on screen; this
  // handler does not create one.
  if (auto* create = OrbViewController::registeredInstance<CreateMeetingViewController>()) {
    if (create->isViewInSuperview()) create->updatePersonalMeetingRoomView();
  }
}

void PersonalMeetingRoomSettingViewController::closeViewButtonClicked() { removeFromSuperview(); }

// Hides the page without touching roomData_ or the model; roomData_ is read from the model again
// at the next init or update call.
void PersonalMeetingRoomSettingViewController::cancelButtonClicked() { removeFromSuperview(); }

// The page's keys, from any of its controls: Return and Enter are "确定"
// ("取消" when that has the focus, the password's show/hide on its button),
// Escape is "取消".
void PersonalMeetingRoomSettingViewController::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool confirm = key == Qt::Key_Return || key == Qt::Key_Enter;
  // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out before the test.
  // With any other modifier, such as Ctrl+Return, the key goes to the base class.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && (confirm || key == Qt::Key_Escape)) {
    event->accept();
    if (confirm && passwordSecureTextButton->hasFocus()) {
      // click() flips the button's checked state and emits clicked, so the handler sees the same
      // state as after a mouse click.
      passwordSecureTextButton->click();
    } else if (confirm && !cancelButton->hasFocus() && !closeViewButton->hasFocus()) {
      confirmButtonClicked();
    } else {
      // Reached by Escape from any control, and by Return or Enter while the cancel or close
      // button has the focus.
      cancelButtonClicked();
    }
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

void PersonalMeetingRoomSettingViewController::removeFromSuperview() {
  passwordTextField->clearFocus();
  passwordSecureTextField->clearFocus();
  hide();
  // Detaching does not delete the page, and from here on no Qt parent will delete it either; it
  // can be given a parent and shown again later.
  if (parentWidget() != nullptr) setParent(nullptr);
}

void PersonalMeetingRoomSettingViewController::showMessage(const QString& text) {
  OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(text);
}

// ---- the pointer

void PersonalMeetingRoomSettingViewController::setCloseImage(bool hover) {
  pmroomsetting_local::setImageName(closeViewButton,
                                    hover ? pmroomsetting_local::kCloseHoverImage : pmroomsetting_local::kCloseImage);
}

void PersonalMeetingRoomSettingViewController::mouseMoved(const QPoint& at) {
  if (closeViewButton == nullptr) return;
  // The button sits inside the title bar inside the panel, so its corner is mapped to page
  // coordinates before the test. With the panel at (180, 50) the button at (411, 15) has its
  // corner at (591, 65).
  const QRect frame(closeViewButton->mapTo(this, QPoint(0, 0)), closeViewButton->size());
  setCloseImage(frame.contains(at));
}

void PersonalMeetingRoomSettingViewController::mouseMoveEvent(QMouseEvent* event) {
  mouseMoved(event->position().toPoint());
  OrbMacViewController::mouseMoveEvent(event);
}

bool PersonalMeetingRoomSettingViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == closeViewButton) {
    if (event->type() == QEvent::Enter) setCloseImage(true);
    if (event->type() == QEvent::Leave) setCloseImage(false);
  }
  // Enter and leave are only observed; the base class decides whether the event is consumed.
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
