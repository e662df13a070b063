/*
 * Shows a contact as a small card that closes itself when the user turns elsewhere. A given
 * contact is displayed at once and also handed to the model, whose fetched details replace it as
 * soon as they carry the same jid. Each refresh refills the labels, recomputes the height and
 * places the parts again. Once the card is on screen, an application-wide event filter and the
 * application state watch for a reason to close. The clicks, the buttons and the outside reset
 * share one closing path, which drops the contact, stops the watching and detaches the card from
 * its window.
 */
#include "chat/chatroommemberinfoviewcontroller.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/orbmodel.h"
#include "orb/store/records.h"

namespace orbui {

namespace chatroommemberinfo_local {

constexpr int kPortraitSize = 56;
constexpr int kMargin = 20;
constexpr int kLineTop = 96;

// An absent field and an empty one both come out as an empty string, which the card takes as
// "nothing to show".
QString cardText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

}  // namespace chatroommemberinfo_local

using chatroommemberinfo_local::cardText;

ChatroomMemberInfoViewController::ChatroomMemberInfoViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatroomMemberInfoViewController"));
  chatroomMemberInfoModel_ = orb::ChatroomMemberInfoModel::create();
}

// The filter on the application must not outlive the card; the call does nothing if the monitor is
// not running.
ChatroomMemberInfoViewController::~ChatroomMemberInfoViewController() { removeMouseDownMonitor(); }

std::shared_ptr<orb::ChatroomMemberInfoModel> ChatroomMemberInfoViewController::chatroomMemberInfoModel() const {
  return chatroomMemberInfoModel_;
}

// ---- the view

void ChatroomMemberInfoViewController::loadView() {
  using namespace chatroommemberinfo_local;
  setFixedWidth(kWidth);
  resize(kWidth, kBaseHeight);
  auto label = [this](const char* name, int pixelSize, QColor color) {
    return newScreenTextLabel(this, name, pixelSize, color);
  };
  portraitImageView = named(makeTextLabel(this), "portraitImageView");
  portraitImageView->setGeometry(kMargin, kMargin, kPortraitSize, kPortraitSize);
  memberNameLabel = label("memberNameLabel", 16, chatcolors::bodyText());
  memberEmailTitle = label("memberEmailTitle", 12, chatcolors::offlineGrey());
  memberEmailTitle->setText(QStringLiteral("邮箱"));
  memberEmailLabel = label("memberEmailLabel", 12, chatcolors::bodyText());
  memberPhoneTitle = label("memberPhoneTitle", 12, chatcolors::offlineGrey());
  memberPhoneTitle->setText(QStringLiteral("手机"));
  memberPhoneLabel = label("memberPhoneLabel", 12, chatcolors::bodyText());
  memberDepartmentLabel = label("memberDepartmentLabel", 12, chatcolors::bodyText());
  memberDepartmentLabel->setWordWrap(true);
  meetingCallButton = named(new QPushButton(QStringLiteral("呼叫"), this), "meetingCallButton");
  sendMessageButton = named(new QPushButton(QStringLiteral("发消息"), this), "sendMessageButton");
  connect(meetingCallButton, &QPushButton::clicked, this, [this] { callButtonClicked(); });
  connect(sendMessageButton, &QPushButton::clicked, this, [this] { sendMessageButtonClicked(); });
}

void ChatroomMemberInfoViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // A plain QWidget subclass paints a style sheet background only with this attribute. In the
  // selector below, "--" stands for the "::" of the namespace.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("orbui--ChatroomMemberInfoViewController { background: white; border-radius: 4px; }"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  updateChatroomMemberInfoView();
}

void ChatroomMemberInfoViewController::freshUIByLanguage() {}

void ChatroomMemberInfoViewController::clearViewController() { closeChatroomMemberInfoView(); }

// Having a parent is what counts as shown, and closing takes the parent away. This says nothing
// about visibility, which is why the monitor checks isVisible() as well.
bool ChatroomMemberInfoViewController::isShown() const { return parentWidget() != nullptr; }

// ---- filling the card

void ChatroomMemberInfoViewController::initChatroomMemberInfoViewWithContactData(
    std::shared_ptr<const orb::ContactData> contact) {
  // The labels have to exist before the refresh at the end, which otherwise returns without
  // filling anything.
  loadViewIfNeeded();
  // The model is served before the pointer is moved away below. A null contact is not passed on;
  // it just empties the card.
  if (contact) chatroomMemberInfoModel_->initMemberInfoModel(*contact, true);
  // The model keeps its copy on its queue; the card shows the contact at once.
  shownContact_ = std::move(contact);
  updateChatroomMemberInfoView();
}

void ChatroomMemberInfoViewController::updateChatroomMemberInfoView() {
  // Without labels the view is not loaded yet, and there is nothing to fill.
  if (memberNameLabel == nullptr) return;
  // The model's contact once it holds one (the fetched details), else the
  // one just given.
  std::shared_ptr<const orb::ContactData> c = shownContact_;
  // The model may still hold the person shown before. Comparing the jid keeps that person's
  // details off the new card until the right ones arrive.
  if (c) {
    std::shared_ptr<const orb::ContactData> fetched = chatroomMemberInfoModel_->contactInfoData();
    if (fetched && fetched->jid == c->jid) c = fetched;
  }
  // Stands in for a missing contact so that the code below needs no null checks: its fields are
  // empty and lead to the default picture and hidden lines.
  const orb::ContactData empty;
  const orb::ContactData& contact = c ? *c : empty;

  QPixmap portrait;
  if (contact.portrait64 && !contact.portrait64->empty()) {
    portrait.loadFromData(contact.portrait64->data(), static_cast<uint>(contact.portrait64->size()));
  }
  // Covers both a contact without a portrait and bytes that could not be decoded.
  if (portrait.isNull()) portrait = chatImage(QStringLiteral("默认头像"));
  // The radius 28 is half of the 56 pixel portrait, which makes it a circle.
  portraitImageView->setPixmap(roundedPortraitPixmap(portrait, chatroommemberinfo_local::kPortraitSize, 28));

  const QString name = cardText(contact.name);
  // A contact without a name is shown by its e164 value.
  memberNameLabel->setText(name.isEmpty() ? cardText(contact.e164) : name);

  const QString email = cardText(contact.email);
  memberEmailLabel->setText(email);
  const bool showEmail = !email.isEmpty();
  memberEmailTitle->setVisible(showEmail);
  memberEmailLabel->setVisible(showEmail);
  // The distance from the email line to the phone line. Without an email it is 0, and the phone
  // moves up into the free line; the department follows the phone in the same way.
  memberPhoneTopConstraint = showEmail ? kLineHeight : 0;

  const QString phone = cardText(contact.phoneNo);
  memberPhoneLabel->setText(phone);
  const bool showPhone = !phone.isEmpty();
  memberPhoneTitle->setVisible(showPhone);
  memberPhoneLabel->setVisible(showPhone);

  memberDepartmentLabel->setText(cardText(contact.department));
  memberDepartmentTopConstraint = showPhone ? kLineHeight : 0;

  // Requires a contact: an empty card would otherwise count as the user's own whenever the login
  // jid is empty too.
  const bool isSelf = c && cardText(contact.jid) == QString::fromStdString(orb::OrbModel::getLoginUserJid());
  meetingCallButton->setVisible(!isSelf);
  sendMessageButton->setVisible(!isSelf);
  // A missing state counts as 0 and leaves calling possible. Only the states 3 and 4 disable the
  // call button; the message button does not depend on the state.
  const int64_t state = contact.state.value_or(0);
  meetingCallButton->setEnabled(state != 3 && state != 4);

  // Has to match what layoutCard() places: one line each for email and phone if shown, and the
  // button area unless the card shows the user. Someone else with only a phone gets the base
  // height, one line and the button area.
  cardHeight_ =
      kBaseHeight + (showEmail ? kLineHeight : 0) + (showPhone ? kLineHeight : 0) + (isSelf ? 0 : kButtonAreaHeight);
  layoutCard();
  if (QWidget* holder = window(); holder != this && isShown()) {
    // The window keeps its lower-left corner.
    const QRect frame = holder->geometry();
    holder->setGeometry(frame.x(), frame.y() + frame.height() - cardHeight_, kWidth, cardHeight_);
  }
}

// Relies on cardHeight_ and the two top constraints, so it runs after
// updateChatroomMemberInfoView() has set them.
void ChatroomMemberInfoViewController::layoutCard() {
  using namespace chatroommemberinfo_local;
  setFixedSize(kWidth, cardHeight_);
  const int textLeft = kMargin;
  // Titles take 40 pixels from 20 on, which leaves a gap of 4 before the values at 64.
  const int valueLeft = kMargin + 44;
  const int valueWidth = kWidth - valueLeft - kMargin;
  memberNameLabel->setGeometry(kMargin + kPortraitSize + 12, kMargin + 16, kWidth - kPortraitSize - 2 * kMargin - 12,
                               24);
  // The lines start 20 pixels below the portrait, which ends at 76. A hidden line adds 0 to y and
  // so shares its place with the next one.
  int y = kLineTop;
  memberEmailTitle->setGeometry(textLeft, y, 40, 20);
  memberEmailLabel->setGeometry(valueLeft, y, valueWidth, 20);
  y += memberPhoneTopConstraint;
  memberPhoneTitle->setGeometry(textLeft, y, 40, 20);
  memberPhoneLabel->setGeometry(valueLeft, y, valueWidth, 20);
  y += memberDepartmentTopConstraint;
  memberDepartmentLabel->setGeometry(textLeft, y, kWidth - 2 * kMargin, 48);
  // Counted from the lower edge, so the buttons keep their distance to it however many lines are
  // shown.
  const int buttonsTop = cardHeight_ - kButtonAreaHeight + 30;
  // Three margins are taken off: left, right and the one between the buttons.
  const int buttonWidth = (kWidth - 3 * kMargin) / 2;
  meetingCallButton->setGeometry(kMargin, buttonsTop, buttonWidth, 32);
  sendMessageButton->setGeometry(2 * kMargin + buttonWidth, buttonsTop, buttonWidth, 32);
}

// ---- showing and closing

bool ChatroomMemberInfoViewController::event(QEvent* event) {
  // The base class handles the event first; each Show then refreshes the card and starts the
  // monitor.
  const bool handled = OrbMacViewController::event(event);
  if (event->type() == QEvent::Show) viewDidAppear();
  return handled;
}

void ChatroomMemberInfoViewController::viewDidAppear() {
  updateChatroomMemberInfoView();
  // The monitor starts after the event being handled (the click that opened
  // the card must not close it again on its way to the parents).
  QPointer<ChatroomMemberInfoViewController> self(this);
  // The card may be closed or deleted before this runs, so the pointer and both states are checked
  // again then.
  mtc::platform::MainQueue::async([self] {
    if (self && self->isShown() && self->isVisible()) self->installMouseDownMonitor();
  });
}

void ChatroomMemberInfoViewController::installMouseDownMonitor() {
  // The card can be shown repeatedly; a second pass would connect the state signal twice, while
  // only the last connection is kept for disconnecting.
  if (mouseDownMonitor_) return;
  mouseDownMonitor_ = true;
  // Installed on the application, the filter sees the events of all its widgets, not only those of
  // the card.
  qApp->installEventFilter(this);
  // A click in another application makes this one inactive. Focus moving
  // between this application's own windows passes through an inactive
  // moment too: the card closes only when the application is still
  // inactive once the events of that moment are handled.
  appStateConnection_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) return;
    QPointer<ChatroomMemberInfoViewController> self(this);
    mtc::platform::MainQueue::async([self] {
      if (self && self->isShown() && self->window()->isVisible() &&
          QGuiApplication::applicationState() != Qt::ApplicationActive) {
        self->closeChatroomMemberInfoView();
      }
    });
  });
}

// Can be called at any time, also twice. The application object may already be gone when the
// destructor calls it, hence the null check.
void ChatroomMemberInfoViewController::removeMouseDownMonitor() {
  if (!mouseDownMonitor_) return;
  mouseDownMonitor_ = false;
  if (qApp != nullptr) qApp->removeEventFilter(this);
  disconnect(appStateConnection_);
}

// Qt also delivers a press to the native window object, so only widgets are considered. An
// unhandled press travels on to the parents and comes through here again, but after closing the
// monitor flag is off and the card is not closed twice.
bool ChatroomMemberInfoViewController::eventFilter(QObject* watched, QEvent* event) {
  if (mouseDownMonitor_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The press may belong to any widget, so its position is compared in screen coordinates.
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    QWidget* holder = window();
    // Closed before the click reaches its target, which still gets it.
    if (!holder->frameGeometry().contains(global)) closeChatroomMemberInfoView();
  }
  return OrbMacViewController::eventFilter(watched, event);
}

void ChatroomMemberInfoViewController::closeChatroomMemberInfoView() {
  // Makes a repeated close harmless: after the first one the card has no parent.
  if (!isShown()) return;
  // The person shown is dropped (the model keeps its last copy until the
  // next opening: handing it an empty contact would ask the platform about
  // nobody).
  shownContact_.reset();
  removeMouseDownMonitor();
  // Fetched before the card is detached, because window() of a widget without a parent is the
  // widget itself.
  QWidget* holder = window();
  if (holder != this) {
    holder->close();
    if (auto* windowController = qobject_cast<OrbMacWindowController*>(holder)) {
      // The window is emptied only if it still holds this card and has not been given other
      // content.
      if (windowController->contentViewController() == this) windowController->setContentViewController(nullptr);
    }
  }
  // Leaving the old window may already have removed the parent; either way isShown() has to be
  // false from here on.
  if (parentWidget() != nullptr) setParent(nullptr);
  hide();
}

// ---- the buttons

void ChatroomMemberInfoViewController::callButtonClicked() {
  chatLog(QStringLiteral("%1 callButtonClicked").arg(className()));
  // Closing resets shownContact_, so the handler keeps its own shared pointer.
  std::shared_ptr<const orb::ContactData> contact = shownContact_;
  // The same choice as in the refresh: fetched details win only for the same person, so the call
  // goes to whoever the card shows.
  if (auto fetched = chatroomMemberInfoModel_->contactInfoData(); fetched && contact && fetched->jid == contact->jid) {
    contact = fetched;
  }
  // Without a contact no call is placed, but the card still closes.
  if (contact) {
    orb::OrganizationUserData user;
    user.e164 = contact->e164;
    user.name = contact->name;
    user.email = contact->email;
    user.jid = contact->jid;
    // The contacts tab's details pane places the call (its checks, the
    // calling window).
    shareInstance<ContactInfoViewController>()->makeP2pCallWithOrgnizationUserData(user);
  }
  closeChatroomMemberInfoView();
}

void ChatroomMemberInfoViewController::sendMessageButtonClicked() {
  chatLog(QStringLiteral("%1 sendMessageButtonClicked").arg(className()));
  // The contact is settled before the card closes, since closing drops the one shown.
  std::shared_ptr<const orb::ContactData> contact = shownContact_;
  if (auto fetched = chatroomMemberInfoModel_->contactInfoData(); fetched && contact && fetched->jid == contact->jid) {
    contact = fetched;
  }
  openP2pChatWithContact(contact);
  closeChatroomMemberInfoView();
}

// ---- the model's block

void ChatroomMemberInfoViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<ChatroomMemberInfoViewController> self(this);
  // The model calls the block on its own queue, while widgets belong to the main thread; so the
  // refresh is passed on, and whether the card still exists is checked there.
  chatroomMemberInfoModel_->setUpdateMemberInfoBlock([self] {
    mtc::platform::MainQueue::async([self] {
      if (self) self->updateChatroomMemberInfoView();
    });
  });
}

}  // namespace orbui

#include "moc_chatroommemberinfoviewcontroller.cpp"
