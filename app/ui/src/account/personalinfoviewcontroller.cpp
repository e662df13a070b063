#include "account/personalinfoviewcontroller.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <string>
#include <vector>

#include "account/accounttext.h"
#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/pageonmain.h"
#include "orb/contacts/personmodel.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/verifyutil.h"
#include "orb/versionutil.h"

namespace orbui {

namespace personalinfo_local {

constexpr int kPortraitSize = 56;
constexpr int kFirstRowTop = 94;
constexpr int kRowPitch = 30;
constexpr int kBoxWidth = 153;
constexpr int kBoxHeight = 24;
constexpr int kBoxLeft = 70;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kCloseSize = 14;

const QString kNoValue = QStringLiteral("暂无");
const QString kCloseImage = QStringLiteral("弹框面板-关闭");
const QString kCloseHoverImage = QStringLiteral("弹框面板-关闭-hover");
const QString kDefaultPortrait = QStringLiteral("主界面-默认头像");

const char* const kCaptions[PersonalInfoViewController::kRowCount] = {"名称", "账号", "座机", "手机"};
const char* const kFieldNames[PersonalInfoViewController::kRowCount] = {"nameTextField", "accountTextField",
                                                                        "extNumTextField", "mobilePhoneTextField"};
const int kMaxLengths[PersonalInfoViewController::kRowCount] = {21, 50, 20, 11};

QString toQ(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

std::string utf8(const QString& text) { return text.toStdString(); }

using accounttext::charactersOf;

bool isDigit(const QString& c) { return orb::NDVerifyUtil::isPureNumberString(utf8(c)); }

// Keeps the characters `accepted` takes one by one, in order.
template <class Accept>
QString keepAccepted(const QString& text, Accept accepted) {
  QString out;
  for (const QString& one : charactersOf(text)) {
    if (accepted(utf8(one))) out += one;
  }
  return out;
}

// The filter of a row's text before the caret: emoji out, then only the
// accepted characters unless the whole text is accepted.
QString filterRowText(int row, const QString& before) {
  QString text = before;
  if (NDCustomTextField::containsEmoji(text)) text = NDCustomTextField::filterEmoji(text);
  if (row == PersonalInfoViewController::kNameRow) {
    if (!orb::NDVerifyUtil::isPersonNameString(utf8(text))) {
      text = keepAccepted(text, [](const std::string& c) { return orb::NDVerifyUtil::isPersonNameString(c); });
    }
  } else if (!orb::NDVerifyUtil::isPhoneNumberString(utf8(text))) {
    text = keepAccepted(text, [](const std::string& c) { return orb::NDVerifyUtil::isPhoneNumberString(c); });
  }
  return text;
}

void setImageName(QPushButton* button, const QString& name) {
  button->setProperty("imageName", name);
  if (name.isEmpty() || !hasChatImage(name)) {
    button->setIcon(QIcon());
    return;
  }
  button->setIcon(QIcon(chatImage(name)));
}

// A round picture of the bytes, or of the default portrait.
QPixmap roundPortrait(const orb::OptBytes& bytes, QString* imageName) {
  QPixmap source;
  if (bytes && !bytes->empty() &&
      source.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), uint(bytes->size()))) {
    *imageName = QString();
  } else {
    *imageName = kDefaultPortrait;
    if (hasChatImage(kDefaultPortrait)) source = chatImage(kDefaultPortrait);
  }
  QPixmap round(kPortraitSize, kPortraitSize);
  round.fill(Qt::transparent);
  QPainter p(&round);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addEllipse(QRectF(0, 0, kPortraitSize, kPortraitSize));
  p.setClipPath(clip);
  if (source.isNull()) {
    p.fillRect(round.rect(), QColor(200, 200, 200));
  } else {
    p.drawPixmap(round.rect(),
                 source.scaled(kPortraitSize, kPortraitSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  }
  return round;
}

// A 1-point border, corner radius 4, a 14 pt centred title.
QString borderedButtonStyle(const QString& textColour, const QString& borderColour) {
  return QStringLiteral(
             "QPushButton{color:%1;background:white;border:1px solid %2;border-radius:4px;font-size:14px;}"
             "QPushButton:disabled{color:rgb(180,180,180);border-color:rgb(180,180,180);}")
      .arg(textColour, borderColour);
}

const QString kSaveButtonStyle = QStringLiteral(
    "$self{color:white;font-size:14px;}"
    "$self:disabled{border-image:none;border:none;background:rgb(160,200,230);border-radius:4px;}");

}  // namespace personalinfo_local

PersonalInfoViewController::PersonalInfoViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("PersonalInfoViewController"));
  resize(kWidth, kHeight);
}

PersonalInfoViewController::~PersonalInfoViewController() = default;

int PersonalInfoViewController::maxLengthOfRow(int row) {
  return row >= 0 && row < kRowCount ? personalinfo_local::kMaxLengths[row] : 0;
}

// ---- the view

void PersonalInfoViewController::loadView() {
  using namespace personalinfo_local;
  orb::ConsoleLog(className().toStdString() + ": loadView");
  maskView = named(new NDMaskView(this), "maskView");
  maskView->setGeometry(0, 0, kWidth, kHeight);
  maskView->setAttribute(Qt::WA_StyledBackground, true);
  maskView->setStyleSheet(QStringLiteral("#maskView{background:white;border-radius:2px;}"));
  maskView->setMouseTracking(true);
  setMouseTracking(true);

  portraitImageView = named(makeTextLabel(maskView), "portraitImageView");
  portraitImageView->setGeometry((kWidth - kPortraitSize) / 2, 24, kPortraitSize, kPortraitSize);
  portraitImageView->setAccessibleName(QStringLiteral("头像"));

  NDCustomTextField** fields[kRowCount] = {&nameTextField, &accountTextField, &extNumTextField, &mobilePhoneTextField};
  for (int row = 0; row < kRowCount; ++row) {
    const int top = kFirstRowTop + row * kRowPitch;
    auto* box = new QFrame(maskView);
    box->setObjectName(QStringLiteral("underLine%1").arg(row));
    box->setGeometry(kBoxLeft, top, kBoxWidth, kBoxHeight);
    underLineArray.append(box);
    setBoxHighlighted(row, false);

    auto* field = named(new NDCustomTextField(maskView), kFieldNames[row]);
    field->setGeometry(kBoxLeft + 4, top + 1, kBoxWidth - 8, kBoxHeight - 2);
    field->setFrame(false);
    field->setProperty("tag", row);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(
        QStringLiteral("QLineEdit{color:rgb(51,51,51);background:transparent;border:none;font-size:12px;}"));
    field->setReadOnly(true);
    field->setCustomDelegate(this);
    field->setAccessibleName(QString::fromUtf8(kCaptions[row]));
    *fields[row] = field;
    textFieldArray.append(field);
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });

    auto* caption = makeTextLabel(QString::fromUtf8(kCaptions[row]), maskView);
    caption->setObjectName(QStringLiteral("captionLabel%1").arg(row));
    caption->setStyleSheet(QStringLiteral("color:rgb(115,115,115);font-size:12px;background:transparent;"));
    caption->setGeometry(kBoxLeft - 40, top, 36, kBoxHeight);
  }
  // "修改密码" in the account row (edit mode only).
  modifyPasswordButton = named(new QPushButton(QStringLiteral("修改密码"), maskView), "modifyPasswordButton");
  modifyPasswordButton->setFlat(true);
  modifyPasswordButton->setStyleSheet(QStringLiteral(
      "QPushButton{color:rgb(30,148,218);background:transparent;border:none;font-size:12px;text-align:left;}"));
  modifyPasswordButton->setGeometry(kBoxLeft, kFirstRowTop + kRowPitch, kBoxWidth, kBoxHeight);
  modifyPasswordButton->hide();
  // The red error texts of rows 0, 2 and 3.
  QLabel** errors[] = {&nameErrorLabel, nullptr, &extNumErrorLabel, &mobilePhoneErrorLabel};
  const char* errorNames[] = {"nameErrorLabel", nullptr, "extNumErrorLabel", "mobilePhoneErrorLabel"};
  for (int row = 0; row < kRowCount; ++row) {
    if (errors[row] == nullptr) continue;
    auto* label = named(makeTextLabel(maskView), errorNames[row]);
    label->setStyleSheet(QStringLiteral("color:rgb(207,10,10);font-size:10px;background:transparent;"));
    label->setGeometry(kBoxLeft, kFirstRowTop + row * kRowPitch + kBoxHeight - 1, kBoxWidth + 20, 12);
    label->hide();
    *errors[row] = label;
  }

  leftButton = named(new QPushButton(QStringLiteral("编辑"), maskView), "leftButton");
  leftButton->setGeometry(kWidth / 2 - 8 - kButtonWidth, kHeight - 24 - kButtonHeight, kButtonWidth, kButtonHeight);
  rightButton = named(new QPushButton(QStringLiteral("注销"), maskView), "rightButton");
  rightButton->setGeometry(kWidth / 2 + 8, kHeight - 24 - kButtonHeight, kButtonWidth, kButtonHeight);

  closeViewButton = named(new QPushButton(maskView), "closeViewButton");
  closeViewButton->setGeometry(10, 10, kCloseSize, kCloseSize);
  closeViewButton->setFlat(true);
  closeViewButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setMouseTracking(true);
  closeViewButton->installEventFilter(this);
  setCloseImage(false);

  personalMeetingRoomButton =
      named(new QPushButton(QStringLiteral("个人会议室设置"), maskView), "personalMeetingRoomButton");
  personalMeetingRoomButton->setFlat(true);
  personalMeetingRoomButton->setStyleSheet(
      QStringLiteral("QPushButton{color:rgb(30,148,218);background:transparent;border:none;font-size:12px;}"));
  personalMeetingRoomButton->setGeometry((kWidth - 120) / 2, kFirstRowTop + 4 * kRowPitch - 2, 120, 20);
  personalMeetingRoomButton->hide();

  connect(leftButton, &QPushButton::clicked, this, [this] { leftButtonClicked(); });
  connect(rightButton, &QPushButton::clicked, this, [this] { rightButtonClicked(); });
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(modifyPasswordButton, &QPushButton::clicked, this, [this] { modifyPasswordButtonClicked(); });
  connect(personalMeetingRoomButton, &QPushButton::clicked, this, [this] { personalMeetingRoomButtonClicked(); });

  // The keyboard: the card takes it onto 编辑 while it shows (and gives it
  // back to the portrait button after).
  keyboardaccess::focusWhileShown(this, leftButton);
}

void PersonalInfoViewController::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    closeViewButtonClicked();
    return;
  }
  auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (keyboardaccess::isReturnKey(event) && button != nullptr && isAncestorOf(button) && button->isEnabled()) {
    button->click();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

void PersonalInfoViewController::viewDidLoad() {
  personModel_ = orb::PersonModel::create();
  OrbMacViewController::viewDidLoad();
  personModel_->initPersonalModel();
  isModifying_ = false;
}

void PersonalInfoViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  if (!personModel_) return;
  QPointer<PersonalInfoViewController> page(this);
  personModel_->setUpdateSelfInformationBlock([alive = alive_, page](int32_t type, bool success) {
    runOnMainForPage(alive, page,
                     [type, success](PersonalInfoViewController* p) { p->updateSelfInformationResult(type, success); });
  });
}

void PersonalInfoViewController::freshUIByLanguage() {
  if (!isModifying_) {
    leftButton->setText(QStringLiteral("编辑"));
    rightButton->setText(QStringLiteral("注销"));
  } else {
    leftButton->setText(QStringLiteral("保存"));
    rightButton->setText(QStringLiteral("取消"));
  }
  modifyPasswordButton->setText(QStringLiteral("修改密码"));
  personalMeetingRoomButton->setText(QStringLiteral("个人会议室设置"));
}

void PersonalInfoViewController::clearViewController() { initPersonalInfoView(); }

void PersonalInfoViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // Tab reads the card top down (in the window it lies in now: a move into
  // another window orders its controls as they were made).
  keyboardaccess::chainTabOrder({closeViewButton, nameTextField, accountTextField, modifyPasswordButton,
                                 extNumTextField, mobilePhoneTextField, personalMeetingRoomButton, leftButton,
                                 rightButton});
  // Edits survive hiding the panel, but never a change of account.
  if (!filledOnce_ || !isModifying_ || shownE164_ != orb::OrbModel::getLoginUserE164()) initPersonalInfoView();
}

// ---- display mode

void PersonalInfoViewController::fillRows(bool masked) {
  using namespace personalinfo_local;
  const std::shared_ptr<const orb::ContactData> contact = orb::OrbModel::getLoginUserContactData();
  const std::shared_ptr<const orb::LoginData> login = orb::OrbModel::getLoginData();
  const QString userName = login ? QString::fromStdString(login->userName()) : QString();
  QString name = contact ? toQ(contact->name) : QString();
  if (name.isEmpty()) name = userName;
  QString account = contact ? toQ(contact->email) : QString();
  if (account.isEmpty()) account = userName;
  const QString ext = contact ? toQ(contact->extNum) : QString();
  const QString mobile = contact ? toQ(contact->phoneNo) : QString();
  nameTextField->setText(masked ? getEncryptedName(name) : name);
  accountTextField->setText(account);
  extNumTextField->setText(ext.isEmpty() ? kNoValue : masked ? getEncryptedPhoneNumber(ext) : ext);
  mobilePhoneTextField->setText(mobile.isEmpty() ? kNoValue : masked ? getEncryptedPhoneNumber(mobile) : mobile);
  for (NDCustomTextField* field : textFieldArray) field->setCursorPosition(0);
  nameString_ = nameTextField->text();
  mobilePhoneString_ = mobilePhoneTextField->text();
}

void PersonalInfoViewController::initPersonalInfoView() {
  using namespace personalinfo_local;
  loadViewIfNeeded();
  filledOnce_ = true;
  shownE164_ = orb::OrbModel::getLoginUserE164();
  const std::shared_ptr<const orb::ContactData> contact = orb::OrbModel::getLoginUserContactData();
  QString portraitName;
  portraitImageView->setPixmap(roundPortrait(contact ? contact->portrait64 : orb::OptBytes(), &portraitName));
  portraitImageView->setProperty("imageName", portraitName);

  const int edition = orb::NDVersionUtil::readNovadeskCustomer();
  fillRows(edition == 2 || edition == 3);
  for (NDCustomTextField* field : textFieldArray) {
    field->setReadOnly(true);
    field->deselect();
    if (field->hasFocus()) field->clearFocus();
  }
  for (QFrame* box : underLineArray) box->hide();
  for (QLabel* label : {nameErrorLabel, extNumErrorLabel, mobilePhoneErrorLabel}) {
    label->clear();
    label->hide();
  }
  setImageName(leftButton, QString());
  leftButton->setEnabled(true);
  leftButton->setText(QStringLiteral("编辑"));
  leftButton->setStyleSheet(borderedButtonStyle(QStringLiteral("rgb(77,77,77)"), QStringLiteral("black")));
  rightButton->setText(QStringLiteral("注销"));
  rightButton->setStyleSheet(borderedButtonStyle(QStringLiteral("rgb(207,10,10)"), QStringLiteral("rgb(207,10,10)")));
  isModifying_ = false;
  accountTextField->show();
  modifyPasswordButton->hide();
  personalMeetingRoomButton->setVisible(orb::OrbModel::getPersonalMeetingRoom() != nullptr && edition == 2);
}

QString PersonalInfoViewController::getEncryptedName(const QString& name) {
  const QStringList chars = personalinfo_local::charactersOf(name);
  if (chars.isEmpty()) return QString();
  return chars.front() + QString(chars.size() - 1, QLatin1Char('*'));
}

QString PersonalInfoViewController::getEncryptedPhoneNumber(const QString& number) {
  using personalinfo_local::isDigit;
  QStringList chars = personalinfo_local::charactersOf(number);
  const qsizetype n = chars.size();
  if (n == 0) return QString();
  if (n <= 6) {
    const qsizetype keep = n == 6 ? 2 : 1;
    for (qsizetype i = keep; i < n; ++i) {
      if (isDigit(chars[i])) chars[i] = QStringLiteral("*");
    }
  } else {
    int masked = 0;
    for (qsizetype i = n - 3; i >= 0 && masked < 4; --i) {
      if (!isDigit(chars[i])) continue;
      chars[i] = QStringLiteral("*");
      ++masked;
    }
  }
  return chars.join(QString());
}

// ---- the buttons

void PersonalInfoViewController::leftButtonClicked() {
  using namespace personalinfo_local;
  if (isModifying_) {
    // Save.
    const QString mobile = mobilePhoneTextField->text();
    if (!(mobile.size() == 11 || mobile.isEmpty() || mobile == kNoValue)) {
      mobilePhoneErrorLabel->setText(QStringLiteral("请输入11位数字的手机号码"));
      mobilePhoneErrorLabel->show();
      return;
    }
    updatePersonInfo();
    return;
  }
  // Edit.
  leftButton->setIcon(QIcon());
  leftButton->setText(QStringLiteral("保存"));
  // The small button's face under the white title; paler when disabled.
  setNamedFrame(leftButton, QStringLiteral("小按钮-normal"), kSaveButtonStyle);
  rightButton->setText(QStringLiteral("取消"));
  rightButton->setStyleSheet(borderedButtonStyle(QStringLiteral("black"), QStringLiteral("black")));
  const int edition = orb::NDVersionUtil::readNovadeskCustomer();
  if (edition == 2 || edition == 3) fillRows(false);
  for (int row = 0; row < kRowCount; ++row) {
    if (row == kAccountRow) continue;
    textFieldArray[row]->setReadOnly(false);
    underLineArray[row]->show();
  }
  if (orb::OrbModel::getEditNameEnable()) {
    nameTextField->setFocus(Qt::OtherFocusReason);
    textFieldBecomeFirstResponse(nameTextField);
  } else {
    nameTextField->setReadOnly(true);
    underLineArray[kNameRow]->hide();
  }
  isModifying_ = true;
  accountTextField->hide();
  underLineArray[kAccountRow]->hide();
  modifyPasswordButton->show();
  leftButton->setEnabled(!nameTextField->text().isEmpty());
}

void PersonalInfoViewController::updatePersonInfo() {
  using namespace personalinfo_local;
  const std::shared_ptr<const orb::ContactData> login = orb::OrbModel::getLoginUserContactData();
  auto edited = std::make_shared<orb::ContactData>();
  edited->name = utf8(nameTextField->text());
  const QString ext = extNumTextField->text();
  const QString mobile = mobilePhoneTextField->text();
  edited->extNum = ext == kNoValue ? std::string() : utf8(ext);
  edited->phoneNo = mobile == kNoValue ? std::string() : utf8(mobile);
  if (login) {
    edited->e164 = login->e164;
    edited->jid = login->jid;
  }
  edited->email = login ? login->email.value_or(std::string()) : std::string();
  edited->brief = login ? login->brief.value_or(std::string()) : std::string();
  edited->seat = login ? login->seat.value_or(std::string()) : std::string();
  personModel_->updateSelfInformation(std::move(edited));
}

void PersonalInfoViewController::rightButtonClicked() {
  if (isModifying_) {
    initPersonalInfoView();
    return;
  }
  hidePanel();
  if (delegate_ != nullptr) delegate_->personalInfoViewLogoutClicked();
}

void PersonalInfoViewController::closeViewButtonClicked() { hidePanel(); }

void PersonalInfoViewController::modifyPasswordButtonClicked() {
  hidePanel();
  OrbViewController::shareInstance<MasterViewController>()->showModifyPasswordView(true);
}

void PersonalInfoViewController::personalMeetingRoomButtonClicked() {
  hidePanel();
  OrbViewController::shareInstance<MasterViewController>()->showPersonalMeetingRoomView();
}

void PersonalInfoViewController::hidePanel() {
  hide();
  accountTextField->show();
  modifyPasswordButton->hide();
}

// ---- the fields

void PersonalInfoViewController::controlTextDidChange(NDCustomTextField* field) {
  if (field == nullptr) return;
  const int row = textFieldArray.indexOf(field);
  if (row < 0) return;
  NDCustomTextField::verifyTextWithMaxLength(field, maxLengthOfRow(row), [row](const QString& before) {
    return personalinfo_local::filterRowText(row, before);
  });
  if (field == nameTextField) {
    const QString text = nameTextField->text();
    if (nameErrorLabel->isVisible() && text != nameString_) nameErrorLabel->hide();
    nameString_ = text;
    leftButton->setEnabled(!text.isEmpty());
  } else if (field == mobilePhoneTextField) {
    const QString text = mobilePhoneTextField->text();
    if (mobilePhoneErrorLabel->isVisible() && text != mobilePhoneString_) mobilePhoneErrorLabel->hide();
    mobilePhoneString_ = text;
  }
}

void PersonalInfoViewController::textFieldBecomeFirstResponse(NDCustomTextField* field) {
  if (field == nullptr || field == accountTextField) return;
  if (field == nameTextField && !orb::OrbModel::getEditNameEnable()) return;
  const int tag = field->property("tag").toInt();
  for (int row = 0; row < underLineArray.size(); ++row) setBoxHighlighted(row, row == tag);
  if (field->hasSelectedText()) field->setCursorPosition(int(field->text().size()));
}

void PersonalInfoViewController::ndCustomTextFieldMouseDown(NDCustomTextField* field, QMouseEvent* /*event*/) {
  textFieldBecomeFirstResponse(field);
}

void PersonalInfoViewController::setBoxHighlighted(int row, bool highlighted) {
  if (row < 0 || row >= underLineArray.size()) return;
  QFrame* box = underLineArray[row];
  box->setProperty("highlighted", highlighted);
  box->setStyleSheet(QStringLiteral("QFrame{border:1px solid %1;border-radius:4px;background:transparent;}")
                         .arg(highlighted ? QStringLiteral("rgb(30,148,218)") : QStringLiteral("rgb(204,204,204)")));
}

// ---- the answer

void PersonalInfoViewController::updateSelfInformationResult(int32_t type, bool success) {
  if (success) {
    initPersonalInfoView();
    return;
  }
  switch (type) {
    case 1:
      nameErrorLabel->setText(QStringLiteral("昵称已被占用"));
      nameErrorLabel->show();
      break;
    case 3:
      mobilePhoneErrorLabel->setText(QStringLiteral("手机号与164号重复"));
      mobilePhoneErrorLabel->show();
      break;
    case 5:
      mobilePhoneErrorLabel->setText(QStringLiteral("该手机号已被使用"));
      mobilePhoneErrorLabel->show();
      break;
    case 4:
      break;
    default:
      showToast(QStringLiteral("个人信息修改失败"));
      break;
  }
}

void PersonalInfoViewController::showToast(const QString& text) {
  NDShowMessageWindowController* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  toast->centerOver(window());
  toast->showMessageWithString(text);
}

// ---- the pointer

void PersonalInfoViewController::setCloseImage(bool hover) {
  personalinfo_local::setImageName(closeViewButton,
                                   hover ? personalinfo_local::kCloseHoverImage : personalinfo_local::kCloseImage);
}

void PersonalInfoViewController::mouseMoved(const QPoint& at) {
  if (closeViewButton == nullptr) return;
  const QRect frame(closeViewButton->mapTo(this, QPoint(0, 0)), closeViewButton->size());
  setCloseImage(frame.contains(at));
}

void PersonalInfoViewController::mouseMoveEvent(QMouseEvent* event) {
  mouseMoved(event->position().toPoint());
  OrbMacViewController::mouseMoveEvent(event);
}

bool PersonalInfoViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == closeViewButton) {
    if (event->type() == QEvent::Enter) setCloseImage(true);
    if (event->type() == QEvent::Leave) setCloseImage(false);
  }
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
