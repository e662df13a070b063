/*
 * Runs the invitation panel of a meeting: a contact picker tab for the meeting's manager and an
 * information tab with copy buttons. The first record handed in is stored and put on screen when
 * the panel is shown, while records arriving after that are drawn at once. Filling the labels also
 * decides between the two-tab and the single-tab layout. The picker is shared with other screens,
 * so it is borrowed by reparenting and handed back on clearing or destruction, each time only if
 * this panel still holds it. The copies read the labels, so the clipboard matches what is
 * displayed.
 */
#include "meetingpanels/invitememberviewcontroler.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include "base/textlabel.h"
#include "base/uitimer.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace invitemember_local {

constexpr int kInviteTitleHeight = 36;
constexpr int kInviteTabHeight = 40;
constexpr int kInviteMessageHeight = 24;
// The picker's mode: invite into the running meeting.
constexpr int32_t kInvitePickerMode = 2;
// Written into the time line and searched for again by the end time refresh, so both must go on
// using this one constant.
constexpr char kInviteManualEnd[] = "手动结束";

// Pads to two digits, 7 to 07 and 12 to 12. The time comparison in meetingTimeText relies on this
// form.
QString inviteTwoDigits(int64_t value) {
  return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString inviteText(const std::string& utf8) { return QString::fromStdString(utf8); }

void inviteLog(const QString& text) { orb::OrbModel::saveLog(text.toStdString()); }

}  // namespace invitemember_local

namespace iml = invitemember_local;

InviteMemberViewControler::InviteMemberViewControler() : MeetingPanel() {
  setObjectName(QStringLiteral("InviteMemberViewControler"));
  resize(652, 526);
}

InviteMemberViewControler::~InviteMemberViewControler() {
  // The shared picker outlives the panel: it is taken out (not deleted with
  // the panel's views) and goes back to being nobody's.
  if (selectContactViewController != nullptr) {
    SelectContactViewController* picker = selectContactViewController;
    // Another screen may have taken the picker since, so delegate and parent are tested separately
    // and only what still points to this panel is undone.
    if (picker->delegate() == this) picker->setDelegate(nullptr);
    if (picker->parentWidget() != nullptr && isAncestorOf(picker)) {
      picker->hide();
      picker->setParent(nullptr);
    }
  }
}

void InviteMemberViewControler::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

// ---- the view

void InviteMemberViewControler::loadView() {
  // Qt paints a style sheet background on a QWidget subclass only with this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#InviteMemberViewControler { background-color: white; border-radius: 4px; }"));

  inviteMemberTitleView = named(new QWidget(this), "inviteMemberTitleView");
  inviteMemberTitleView->setAttribute(Qt::WA_StyledBackground, true);
  inviteMemberTitleView->setStyleSheet(
      QStringLiteral("#inviteMemberTitleView { background-color: rgba(230, 230, 230, 128); }"));
  // Without tracking, moves arrive only while a button is pressed, and the event filter could not
  // follow a pointer that merely hovers.
  inviteMemberTitleView->setMouseTracking(true);
  inviteMemberTitleView->installEventFilter(this);
  titleLabel = named(makeTextLabel(QStringLiteral("邀请"), inviteMemberTitleView), "titleLabel");
  // The label covers most of the title bar; passing its mouse events through lets them reach the
  // title view and the filter there.
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  closeViewButton = panelclose::makeButton(inviteMemberTitleView, this);
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeButtonClicked(); });

  organizationButton = named(new QPushButton(QStringLiteral("通讯录"), this), "organizationButton");
  organizationButton->setFlat(true);
  connect(organizationButton, &QPushButton::clicked, this, [this] { organizationButtonClick(); });
  meetingInfoButton = named(new QPushButton(QStringLiteral("会议信息"), this), "meetingInfoButton");
  meetingInfoButton->setFlat(true);
  connect(meetingInfoButton, &QPushButton::clicked, this, [this] { meetingInfoButtonClick(); });
  organizationUnderLine = named(new QWidget(this), "organizationUnderLine");
  meetingInfoUnderLine = named(new QWidget(this), "meetingInfoUnderLine");
  for (QWidget* line : {organizationUnderLine, meetingInfoUnderLine}) {
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background-color: rgb(30, 148, 218);"));
  }

  organizationView = named(new QWidget(this), "organizationView");
  meetingInfoView = named(new QWidget(this), "meetingInfoView");
  // Makes one value label; its text can be selected with the mouse, so a single value can be
  // copied by hand.
  auto value = [this](const char* name) {
    auto* label = named(makeTextLabel(meetingInfoView), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    return label;
  };
  meetingInfoLoginUserNameLabel = value("meetingInfoLoginUserNameLabel");
  meetingNameLabel = value("meetingNameLabel");
  meetingE164Label = value("meetingE164Label");
  meetingTimeLabel = value("meetingTimeLabel");
  meetingShareConfLinkLabel = value("meetingShareConfLinkLabel");
  // The order must match the values array in layoutPanel, which pairs caption and value by index
  // and expects exactly four.
  for (const char* caption : {"会议名称", "会议号", "会议时间", "入会链接"}) {
    auto* label = makeTextLabel(QString::fromUtf8(caption), meetingInfoView);
    label->setObjectName(QStringLiteral("meetingInfoCaption"));
    label->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    captions_.append(label);
  }
  getMeetingLinkButton = named(new QPushButton(QStringLiteral("复制链接"), meetingInfoView), "getMeetingLinkButton");
  getMeetingLinkButton->setFlat(true);
  getMeetingLinkButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(28, 128, 209); border: none; }"));
  connect(getMeetingLinkButton, &QPushButton::clicked, this, [this] { copyConfLinkButtonClicked(); });
  getMeetingInfoButton =
      named(new QPushButton(QStringLiteral("复制会议信息"), meetingInfoView), "getMeetingInfoButton");
  getMeetingInfoButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: rgb(30, 148, 218); border: none; border-radius: 2px; }"));
  connect(getMeetingInfoButton, &QPushButton::clicked, this, [this] { copyMeetingInfoButtonClicked(); });

  messageView = named(new QWidget(this), "messageView");
  messageView->setAttribute(Qt::WA_StyledBackground, true);
  messageView->setStyleSheet(
      QStringLiteral("#messageView { background-color: rgba(0, 0, 0, 178); border-radius: 5px; }"));
  messageLabel = named(makeTextLabel(messageView), "messageLabel");
  messageLabel->setAlignment(Qt::AlignCenter);
  messageLabel->setStyleSheet(QStringLiteral("color: white;"));
  messageView->hide();
  // Resizes that came before the views existed were ignored, so the present size is applied here.
  layoutPanel();
}

void InviteMemberViewControler::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutPanel();
}

void InviteMemberViewControler::layoutPanel() {
  using namespace invitemember_local;
  // A resize can arrive before loadView has run; the title view serves as the sign that the child
  // views exist.
  if (inviteMemberTitleView == nullptr) return;
  const int w = width();
  const int h = height();
  inviteMemberTitleView->setGeometry(0, 0, w, kInviteTitleHeight);
  // The lower bound of zero, here and below, keeps a very narrow or low panel from producing
  // negative sizes.
  titleLabel->setGeometry(16, 8, qMax(0, w - 64), 20);
  closeViewButton->setGeometry(qMax(0, w - 32), 6, 24, 24);
  organizationButton->setGeometry(32, kInviteTitleHeight, 80, kInviteTabHeight - 2);
  organizationUnderLine->setGeometry(32, kInviteTitleHeight + kInviteTabHeight - 2, 80, 2);
  meetingInfoButton->setGeometry(meetingInfoButtonLeftConstraint, kInviteTitleHeight, 80, kInviteTabHeight - 2);
  meetingInfoUnderLine->setGeometry(meetingInfoButtonLeftConstraint, kInviteTitleHeight + kInviteTabHeight - 2, 80, 2);
  // The body takes what is left under the title and the tabs: a panel of 652 by 526 gives a body
  // 450 high, starting at 76.
  const QRect body(0, kInviteTitleHeight + kInviteTabHeight, w, qMax(0, h - kInviteTitleHeight - kInviteTabHeight));
  organizationView->setGeometry(body);
  meetingInfoView->setGeometry(body);
  // The shared picker is resized only while it sits in this panel; elsewhere its geometry belongs
  // to the other screen.
  if (selectContactViewController != nullptr && selectContactViewController->parentWidget() == organizationView) {
    selectContactViewController->setGeometry(0, 0, body.width(), body.height());
  }
  meetingInfoLoginUserNameLabel->setGeometry(32, 24, qMax(0, w - 64), 22);
  QLabel* values[] = {meetingNameLabel, meetingE164Label, meetingTimeLabel, meetingShareConfLinkLabel};
  // Rows are 36 apart, at 66, 102, 138 and 174. The copy link button follows as a fifth row at
  // 210.
  for (int i = 0; i < 4; ++i) {
    captions_[i]->setGeometry(32, 66 + i * 36, 72, 22);
    values[i]->setGeometry(110, 66 + i * 36, qMax(0, w - 142), 22);
  }
  getMeetingLinkButton->setGeometry(110, 66 + 4 * 36, 80, 24);
  getMeetingInfoButton->setGeometry((w - 140) / 2, qMax(0, body.height() - 64), 140, 36);
  const int messageWidth = messageViewWidthConstraint;
  messageView->setGeometry((w - messageWidth) / 2, (h - kInviteMessageHeight) / 2, messageWidth, kInviteMessageHeight);
  messageLabel->setGeometry(0, 0, messageWidth, kInviteMessageHeight);
  // The message lies across the middle of the body, so it is kept above the sibling views.
  messageView->raise();
}

void InviteMemberViewControler::showEvent(QShowEvent* event) {
  MeetingPanel::showEvent(event);
  // Each showing: the window's look, then the stored record on screen.
  setInviteMemberViewWindow();
  // The stored record is filled in at each showing, which also takes a manager back to the
  // contacts tab.
  if (meetingDetailData != nullptr) fillScreen(*meetingDetailData, loginUserName);
}

void InviteMemberViewControler::setInviteMemberViewWindow() {
  // The hosting extend panel is the meeting window's, made frameless and
  // without title-bar buttons there; the panel only checks it is no window
  // of its own.
  QWidget* host = parentWidget() != nullptr ? window() : nullptr;
  // A panel with no parent, or one that is its own window, has no host to check. The check changes
  // nothing and only logs.
  if (host == nullptr || host == this) return;
  if (!(host->windowFlags() & Qt::FramelessWindowHint)) {
    orb::OrbModel::saveLog("InviteMemberViewControler hosted in a framed window");
  }
}

// ---- the texts

QString InviteMemberViewControler::displayedMeetingNumber(const QString& e164) {
  // A number too short to split is shown (and copied) as it is.
  if (e164.size() < 4) return e164;
  // The first three characters are set apart: 123456 becomes 123 456, and 1234 becomes 123 4.
  return QStringLiteral("%1 %2").arg(e164.left(3), e164.mid(3));
}

QString InviteMemberViewControler::meetingTimeText(const orb::MeetingDetailData& meeting) {
  const QString start = QStringLiteral("%1:%2").arg(iml::inviteTwoDigits(meeting.startTimeHour()),
                                                    iml::inviteTwoDigits(meeting.startTimeMinute()));
  const QString startDate = iml::inviteText(meeting.startTimeDateText());
  const QString end = iml::inviteText(meeting.meetingEndTimeText());
  // An end equal to the start stands for a meeting ended by hand. A start of hour 9 and minute 5
  // becomes 09:05; if the end text is also 09:05, the closing words replace the end date and time.
  // The match is on text, so both sides need the same padding.
  if (start == end) return QStringLiteral("%1 %2 - %3").arg(startDate, start, QString::fromUtf8(iml::kInviteManualEnd));
  return QStringLiteral("%1 %2 - %3 %4").arg(startDate, start, iml::inviteText(meeting.endTimeDateText()), end);
}

QString InviteMemberViewControler::meetingInfoText() const {
  // All eight parts go into one arg call, which replaces them in a single pass. A percent sign
  // with a digit in a meeting name is thus not taken for a placeholder. The values are read from
  // the labels, so the number is copied with its space.
  return QStringLiteral("%1 %2\n%3 %4\n%5 %6\n%7 %8")
      .arg(QStringLiteral("会议名称"), meetingNameLabel->text(), QStringLiteral("会议号"), meetingE164Label->text(),
           QStringLiteral("会议时间"), meetingTimeLabel->text(), QStringLiteral("入会链接"),
           meetingShareConfLinkLabel->text());
}

// ---- filling

void InviteMemberViewControler::initInviteMemberViewWithMeetingDetailData(
    const std::shared_ptr<orb::MeetingDetailData>& meetingData, const QString& loginUserName) {
  logCall("initInviteMemberViewWithMeetingDetailData", loginUserName);
  loadViewIfNeeded();
  // With nothing stored, the data is only kept and showEvent draws it later. With data already
  // stored, the new record goes straight to the screen and the stored one stays as it is.
  if (!hasStoredData()) {
    meetingDetailData = meetingData;
    this->loginUserName = loginUserName;
    hasLoginUserName_ = true;
    return;
  }
  if (meetingData != nullptr) fillScreen(*meetingData, loginUserName);
}

void InviteMemberViewControler::fillScreen(const orb::MeetingDetailData& meeting, const QString& userName) {
  loadViewIfNeeded();
  meetingNameLabel->setText(iml::inviteText(meeting.nameText()));
  meetingInfoLoginUserNameLabel->setText(QStringLiteral("%1 邀请您参加会议").arg(userName));
  meetingE164Label->setText(displayedMeetingNumber(iml::inviteText(meeting.e164Text())));
  meetingTimeLabel->setText(meetingTimeText(meeting));
  meetingShareConfLinkLabel->setText(iml::inviteText(meeting.shareConfLinkStringText()));
  // No link, nothing to copy: the copy is not offered.
  getMeetingLinkButton->setVisible(!meetingShareConfLinkLabel->text().isEmpty());
  // The role is remembered because showMeetingInfoView consults it later without a record at hand.
  shownAsChair_ = meeting.isManager();
  if (shownAsChair_) {
    // Leaves room for the contacts tab, which spans 32 to 112. Without that tab the information
    // tab moves to its place at 32.
    meetingInfoButtonLeftConstraint = 126;
    organizationButton->show();
    // The contacts view must have its new size first, since showOrganizationView gives that size
    // to the picker.
    layoutPanel();
    showOrganizationView();
  } else {
    meetingInfoButtonLeftConstraint = 32;
    meetingInfoButton->show();
    meetingInfoUnderLine->hide();
    organizationButton->hide();
    organizationUnderLine->hide();
    meetingInfoView->show();
    organizationView->hide();
    layoutPanel();
  }
}

void InviteMemberViewControler::refreshMeetingTimeLabelWithEndTimeString(const QString& endTime) {
  logCall("refreshMeetingTimeLabelWithEndTimeString", endTime);
  loadViewIfNeeded();
  const QString shown = meetingTimeLabel->text();
  // A meeting ended by hand has no end to replace, and a text of 24 characters or fewer is too
  // short for the fixed positions below.
  if (shown.contains(QString::fromUtf8(iml::kInviteManualEnd)) || shown.size() <= 24) return;
  // The positions fit a five-character date: in 01-02 09:05 - 01-02 10:30 the end starts at 14 and
  // is 11 long, 25 characters in all. The new text therefore replaces end date and time together.
  // Only the label changes, not the stored record.
  meetingTimeLabel->setText(QString(shown).replace(14, 11, endTime));
}

void InviteMemberViewControler::clearInviteMemberViewData() {
  logCall("clearInviteMemberViewData");
  // Dropping the record, the name and its flag lets the next record be stored afresh and not drawn
  // over old data.
  meetingDetailData.reset();
  loginUserName.clear();
  hasLoginUserName_ = false;
  if (selectContactViewController != nullptr) {
    SelectContactViewController* picker = selectContactViewController;
    // The shared picker is taken out only from this panel: another screen
    // that took it since keeps it, shown, with its data.
    if (picker->parentWidget() != nullptr && isAncestorOf(picker)) {
      // The picker's data is cleared while it is still in this panel, before it is hidden and
      // released for other screens.
      picker->clearSelectContactData();
      picker->hide();
      picker->setParent(nullptr);
    }
    if (picker->delegate() == this) picker->setDelegate(nullptr);
    // Forgetting the pointer makes the next contacts tab fetch the shared picker again.
    selectContactViewController = nullptr;
  }
}

// ---- the tabs

bool InviteMemberViewControler::shownAsChair() const { return shownAsChair_; }

void InviteMemberViewControler::tintTabs(bool organization) {
  const QString on = QStringLiteral("QPushButton { color: rgb(30, 148, 218); border: none; }");
  const QString off = QStringLiteral("QPushButton { color: rgb(51, 51, 51); border: none; }");
  organizationButton->setStyleSheet(organization ? on : off);
  meetingInfoButton->setStyleSheet(organization ? off : on);
}

// Shows the contacts tab and borrows the shared picker for it, fetching the picker on first use.
// Coming back to the tab keeps a picker that is already here and does not initialise it again.
void InviteMemberViewControler::showOrganizationView() {
  loadViewIfNeeded();
  organizationView->show();
  organizationUnderLine->show();
  meetingInfoView->hide();
  meetingInfoUnderLine->hide();
  tintTabs(true);
  if (selectContactViewController == nullptr) {
    selectContactViewController = OrbViewController::shareInstance<SelectContactViewController>();
  }
  SelectContactViewController* picker = selectContactViewController;
  // Set at every showing, because another screen may have made itself the delegate in the
  // meantime.
  picker->setDelegate(this);
  if (picker->parentWidget() == organizationView) {
    picker->cancelSearchView();
    return;
  }
  picker->setParent(organizationView);
  picker->setGeometry(0, 0, organizationView->width(), organizationView->height());
  // Reparenting hides a widget in Qt, so the picker has to be shown explicitly.
  picker->show();
  picker->initSelectContactDataWithType(iml::kInvitePickerMode);
}

void InviteMemberViewControler::showMeetingInfoView() {
  loadViewIfNeeded();
  // Someone who is not the manager already has the information view as the only one; going on
  // would bring up the underline that fillScreen hid.
  if (!shownAsChair()) return;
  meetingInfoView->show();
  meetingInfoUnderLine->show();
  organizationView->hide();
  organizationUnderLine->hide();
  tintTabs(false);
}

void InviteMemberViewControler::organizationButtonClick() { showOrganizationView(); }

void InviteMemberViewControler::meetingInfoButtonClick() { showMeetingInfoView(); }

// ---- closing

void InviteMemberViewControler::closeButtonClicked() {
  iml::inviteLog(QStringLiteral("InviteMemberViewControler closeButtonClicked"));
  setCloseImage(QString::fromUtf8(panelclose::kImage));
  // The panel does not hide itself: the delegate is told last and does the closing. Without a
  // delegate the click only logs and sets the picture.
  if (delegate_ != nullptr) delegate_->closeInviteMemberView();
}

bool InviteMemberViewControler::closeSelectContactView() {
  // Closing from inside the picker closes the whole panel, by the same path as the panel's own
  // button.
  closeButtonClicked();
  return true;
}

void InviteMemberViewControler::setCloseImage(const QString& name) { panelclose::setImage(closeViewButton, name); }

QString InviteMemberViewControler::closeButtonImageName() const { return panelclose::imageName(closeViewButton); }

void InviteMemberViewControler::mouseMoved(const QPoint& titleViewPoint) {
  panelclose::pointerMoved(closeViewButton, titleViewPoint);
}

bool InviteMemberViewControler::eventFilter(QObject* watched, QEvent* event) {
  panelclose::titleEvent(watched, event, inviteMemberTitleView, closeViewButton);
  // The event still goes to the base class whatever the close button made of it, so watching the
  // title view swallows nothing by itself.
  return MeetingPanel::eventFilter(watched, event);
}

// ---- the copies

void InviteMemberViewControler::copyMeetingInfoButtonClicked() {
  iml::inviteLog(QStringLiteral("InviteMemberViewControler copyMeetingInfoButtonClicked"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // Plain text only, and no password among the four lines.
  clipboard->setText(meetingInfoText());
  showMessageWithString(QStringLiteral("会议信息已复制成功"));
}

void InviteMemberViewControler::copyConfLinkButtonClicked() {
  iml::inviteLog(QStringLiteral("InviteMemberViewControler copyConfLinkButtonClicked"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(meetingShareConfLinkLabel->text());
  showMessageWithString(QStringLiteral("会议链接已复制成功"));
}

void InviteMemberViewControler::showMessageWithString(const QString& text) {
  QFont font = QApplication::font();
  font.setPixelSize(16);
  // Measured in the very font the label is given below, on a single line. The extra 20 leaves 10
  // on each side of the centred text, so a text 144 wide gets a box of 164.
  const int measured = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 24), Qt::TextSingleLine, text).width();
  messageViewWidthConstraint = measured + 20;
  messageLabel->setFont(font);
  messageLabel->setText(text);
  messageView->show();
  // The new width takes effect only through the layout, which also centres the box again.
  layoutPanel();
  // Each message takes a new number and its timer remembers it. If message 2 appears while message
  // 1 is up, the first timer compares 1 with 2 and leaves the box alone; only the second timer
  // hides it.
  const int generation = ++messageGeneration_;
  uitimer::after(kMessageShowMs, this, [this, generation] {
    // A later message keeps its own two seconds.
    if (generation == messageGeneration_) messageView->hide();
  });
}

}  // namespace orbui
