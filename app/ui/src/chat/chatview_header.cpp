// The chat view's header (the room's rename, the contact card), its chat
// actions (create a room, video call, the history panel) and the tips and
// hover images of its tool buttons.
#include <QEnterEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <cmath>
#include <iterator>

#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "calling/outgoingcall.h"
#include "chat/chathistoryviewcontroller.h"
#include "chat/chatimages.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chat/selectcontactentry.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace chatviewheader_local {

// One row of the hover table. The button is a pointer to member, so the table can be constant and
// is resolved against the controller at hand with this->*button.
struct HoverButton {
  const char* key;
  QPushButton* ChatViewController::*button;
  const char* enterImage;  // nullptr: no change
  const char* exitImage;
  int tipType;  // -1: none
};

// The tipType values are indexes into kTips in showChatButtonTipViewWithChatButtonType, so the two
// tables must change together. A button added here gets its event filter and hover images without
// further code; it needs a key of its own, since the first match wins.
const HoverButton kChatHoverButtons[] = {
    {"ModifyChatroomNameButton", &ChatViewController::modifyChatroomNameButton, "聊天群组-改名-hover",
     "聊天群组-改名-normal", -1},
    {"CreateChatroomButton", &ChatViewController::createChatroomButton, "聊天-创建群组-hover", "聊天-创建群组-normal",
     -1},
    {"ScreenCaptureButton", &ChatViewController::screenCaptureButton, "聊天-截图-down", "聊天-截图-normal", 0},
    {"ScreenCaptureDropdownButton", &ChatViewController::screenCaptureDropdownButton, "聊天-截图-下拉-hover",
     "聊天-截图-下拉-normal", -1},
    {"PhotoButton", &ChatViewController::photoButton, "聊天-图片-hover", "聊天-图片-normal", 1},
    {"VideoButton", &ChatViewController::videoButton, "聊天-视频-hover", "聊天-视频-normal", 2},
    {"HistoryButton", &ChatViewController::historyButton, "聊天-历史消息-hover", "聊天-历史消息-normal", 3},
    {"SendButton", &ChatViewController::sendButton, "聊天发消息-hover", "聊天发消息-normal", -1},
    {"SendChooseButton", &ChatViewController::sendChooseButton, nullptr, nullptr, -1},
};

const HoverButton* hoverButtonOfKey(const QString& key) {
  for (const HoverButton& hover : kChatHoverButtons) {
    if (key == QLatin1String(hover.key)) return &hover;
  }
  return nullptr;
}

// Name of the dynamic property that carries a button's table key. eventFilter treats a watched
// object as a hover button only if it has this property.
const char kHoverButtonKey[] = "HoverButtonKey";

void setChatButtonImage(QPushButton* button, const char* name) {
  // A null name means that the table wants no change, and an image that can't be loaded keeps the
  // present icon rather than blanking the button.
  if (button == nullptr || name == nullptr) return;
  const QPixmap image = chatImage(QString::fromUtf8(name));
  if (image.isNull()) return;
  button->setIcon(QIcon(image));
  // The icon size follows the image; otherwise Qt would scale a larger image down to the button's
  // previous icon size.
  button->setIconSize(image.size());
}

}  // namespace chatviewheader_local

void ChatViewController::setRtcConfigSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink) {
  // The sink is handed on to the outgoing call code and not kept in this controller, so it is not
  // tied to one chat view.
  setOutgoingCallRtcSink(std::move(sink));
}

// ---- the room's name

void ChatViewController::modifyChatroomNameButtonClicked() {
  chatLog(QStringLiteral("modifyChatroomNameButtonClicked"));
  // A second click during an edit would overwrite what the user has typed with the old title.
  if (isModifyChatroomName) return;
  // While this flag is set, keyUp does not send the chat input when Return is released.
  isModifyChatroomName = true;
  chatTitleLabel->hide();
  modifyChatroomNameTextField->show();
  modifyChatroomNameButton->hide();
  // QLineEdit::setText clears the modified flag, so textFieldTextDidChange leaves the title alone
  // until the user edits it.
  modifyChatroomNameTextField->setText(chatTitleLabel->text());
  modifyChatroomNameTextField->setFocus(Qt::OtherFocusReason);
}

void ChatViewController::modifyChatroomName() {
  // Closes an edit opened by modifyChatroomNameButtonClicked; without one the call has no effect.
  // A duplicate, empty or unchanged name is not submitted, yet the title label and the button come
  // back in every case.
  if (!isModifyChatroomName) return;
  chatLog(QStringLiteral("%1 modifyChatroomName").arg(className()));
  const QString text = modifyChatroomNameTextField->text();
  const std::string name = text.toStdString();
  std::shared_ptr<const orb::ChatroomData> room = openChatroom();
  std::shared_ptr<orb::ChatroomsModel> rooms = shareInstance<ChatroomsViewController>()->chatroomsModel();
  bool duplicate = false;
  if (room && rooms) {
    const std::string roomId = room->roomId.value_or(std::string());
    for (const std::shared_ptr<const orb::ChatroomData>& other : rooms->chatroomsArray()) {
      // The open room is left out by its id, so keeping its own name is not reported as a
      // duplicate. A missing id is compared as an empty string.
      if (!other || other->roomId.value_or(std::string()) == roomId) continue;
      if (other->chatName.value_or(std::string()) == name) {
        duplicate = true;
        break;
      }
    }
  }
  if (duplicate) {
    auto* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
    toast->centerOver(window());
    // After this message the edit ends as usual: the typed name is dropped and the old title shows
    // again.
    toast->showMessageWithString(QStringLiteral("该讨论组名称已存在，请重新输入"));
  } else if (room && rooms && !text.isEmpty() && name != room->chatName.value_or(std::string())) {
    rooms->modifyChatroomName(name, *room);
    // The title is set here as part of the rename, because the label shown again below would
    // otherwise still hold the old name.
    setTitleText(text);
  }
  chatTitleLabel->show();
  modifyChatroomNameTextField->hide();
  modifyChatroomNameButton->show();
  isModifyChatroomName = false;
}

// ---- create a room, add members

void ChatViewController::createChatroomButtonClicked() {
  chatLog(QStringLiteral("createChatroomButtonClicked"));
  if (!multiChatIsCanSendMessage()) return;
  if (orb::OrbModel::getIsInMeeting()) {
    if (auto* meeting = registeredInstance<MeetingViewController>()) meeting->removeInviteMemberView();
  }
  // Type 1 is a one-to-one chat and type 2 a chat room. The first proposes a new room with the
  // peer already chosen, the second opens the contact picker for the existing room; without the
  // matching contact or room nothing opens.
  if (openChatType() == 1 && openP2pContact()) {
    // The proposed room: the model's new name, the peer chosen.
    auto proposed = std::make_shared<orb::ChatroomData>();
    if (auto rooms = shareInstance<ChatroomsViewController>()->chatroomsModel()) {
      proposed->chatName = rooms->getNewChatChatroomName();
    }
    std::vector<std::string> peers;
    if (openP2pContact()->jid) peers.push_back(*openP2pContact()->jid);
    showSelectContactForChatroom(0, proposed, std::move(peers));
  } else if (openChatType() == 2 && openChatroom()) {
    // The picker gets a copy, so changes made to it do not reach the room that the chat view
    // shows.
    showSelectContactForChatroom(4, std::make_shared<orb::ChatroomData>(*openChatroom()), {});
  }
}

// ---- the video call

void ChatViewController::videoButtonClicked() {
  chatLog(QStringLiteral("videoButtonClicked"));
  // The checks all come before the calling window opens and the media start, so a refused call
  // leaves nothing to undo. After them the order is window, media, meeting, join.
  if (!multiChatIsCanSendMessage()) return;
  const int32_t chatType = openChatType();
  if (chatType == 2) {
    const std::string roomId = openChatroom() ? openChatroom()->roomId.value_or(std::string()) : std::string();
    std::shared_ptr<orb::ChatroomsModel> rooms = shareInstance<ChatroomsViewController>()->chatroomsModel();
    // A room missing from the rooms model can still be called if it is the current meeting's chat
    // room.
    const bool known = rooms && rooms->selectChatroomByRoomId(roomId) != nullptr;
    if (!known && roomId != orb::OrbModel::getMeetingChatroomId()) {
      showChatMessage(QStringLiteral("该群组无法呼叫"));
      return;
    }
  } else if (chatType != 1 || !openP2pContact()) {
    return;
  }
  // The callback lets the check show its reason in this chat; a refusal ends the call here.
  if (!outgoingCallAllowed([this](const QString& text) { showChatMessage(text); })) return;
  showOutgoingCallWindow(this);
  const OutgoingCallMedia media = outgoingCallSettings();
  const bool camera = media.camera;
  const bool microphone = media.microphone;
  startOutgoingCallMedia(media);
  auto* calling = shareInstance<MeetingCallingViewController>();
  if (chatType == 1) {
    const std::shared_ptr<const orb::ContactData> peer = openP2pContact();
    const std::shared_ptr<const orb::ContactData> me = orb::OrbModel::getLoginUserContactData();
    const std::string myName = me ? me->name.value_or(std::string()) : std::string();
    const std::string peerName = peer->name.value_or(std::string());
    // Both names go into a single arg() call, which fills the places in one pass. With chained
    // calls a user name containing "%2" would itself be replaced by the peer's name.
    const QString name =
        QStringLiteral("%1与%2的通话").arg(QString::fromStdString(myName), QString::fromStdString(peerName));
    calling->initMeetingCallingViewWithMeetingName(name.toStdString(), false);
    // The meeting is created with the peer's own name; the combined title above is for the calling
    // window alone.
    chatModel()->createP2pRtcMeeting(0, peer->e164, peer->name);
  } else {
    const std::string name = openChatroom()->chatName.value_or(std::string());
    calling->initMeetingCallingViewWithMeetingName(name, false);
    chatModel()->createChatroomMeeting(0, name);
  }
  shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera ? 1 : 0, microphone ? 1 : 0);
}

// ---- the history panel

void ChatViewController::historyButtonClicked() {
  chatLog(QStringLiteral("ChatViewController:historyButtonClicked"));
  auto* browser = shareInstance<ChatHistoryViewController>();
  // The clicked signal of a checkable button arrives after the toggle, so unchecked here means
  // that the panel is being closed.
  if (!historyButton->isChecked()) {
    // Detaching the browser takes it out of the right view, and a widget also becomes hidden when
    // its parent changes. A room then gets its 150 point member list back, while a one-to-one chat
    // closes the right view.
    if (browser->parentWidget() != nullptr) browser->setParent(nullptr);
    if (openChatType() == 2) {
      setRightViewWidthConstraint(150);
      placeRightPanel(shareInstance<ChatroomMembersViewController>(), 150);
    } else {
      setRightViewWidthConstraint(0);
    }
    return;
  }
  setRightViewWidthConstraint(280);
  if (openChatType() == 2) {
    // Looked up with registeredInstance and tested, as there may be no member list to hide.
    if (auto* members = registeredInstance<ChatroomMembersViewController>()) members->hide();
  }
  placeRightPanel(browser, 280);
  browser->initChatHistoryViewWithChatModel(chatModel());
  // Starts one point from the left edge at full height. Later height changes are applied by
  // eventFilter, which keeps this x and width.
  browser->setGeometry(1, 0, 280, rightView->height());
}

// ---- the contact card

void ChatViewController::showContactInfoView() {
  auto* card = shareInstance<ChatroomMemberInfoViewController>();
  auto* cardWindow = OrbMacWindowController::shareInstance<HistorySuspendWindowController>();
  // Shown already: nothing to do. (A card left in the closed window is shown
  // again.)
  if (card->parentWidget() != nullptr && card->isVisible()) return;
  const QPoint origin = chatTitleLabel->mapToGlobal(QPoint(0, chatTitleLabel->height()));
  std::shared_ptr<const orb::ContactData> peer = chatModel()->p2pContactData();
  // The model's contact comes first; the contact of the open chat is the fallback when the model
  // has none.
  if (!peer) peer = openP2pContact();
  card->initChatroomMemberInfoViewWithContactData(peer);
  cardWindow->setContentViewController(card);
  // The window's top 10 points below the title's lower left corner, 20
  // points to its left.
  cardWindow->setGeometry(origin.x() - 20, origin.y() + 10, 250, 324);
  cardWindow->showWindow();
}

// ---- tips and hover images

void ChatViewController::initMouseHoverButtonEvent() {
  // Every button in the table must exist by now, since the pointers are used untested. The key is
  // set before the filter is installed, so the filter finds it from the first event on.
  for (const chatviewheader_local::HoverButton& hover : chatviewheader_local::kChatHoverButtons) {
    QPushButton* button = this->*hover.button;
    button->setProperty(chatviewheader_local::kHoverButtonKey, QString::fromLatin1(hover.key));
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
  }
}

bool ChatViewController::eventFilter(QObject* watched, QEvent* event) {
  // When the right view is resized, its child panels take the new height but keep their x and
  // width, so the 150 and 280 point panels are not stretched sideways.
  if (watched == rightView && event->type() == QEvent::Resize) {
    for (QObject* child : rightView->children()) {
      if (child->isWidgetType()) {
        auto* panel = static_cast<QWidget*>(child);
        panel->setGeometry(panel->x(), 0, panel->width(), rightView->height());
      }
    }
  } else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    const QVariant key = watched->property(chatviewheader_local::kHoverButtonKey);
    if (key.isValid()) {
      if (event->type() == QEvent::Enter) {
        mouseEntered(key.toString());
      } else {
        mouseExited(key.toString());
      }
    }
  }
  // The events are only observed here; the base class decides whether they are consumed.
  return OrbMacViewController::eventFilter(watched, event);
}

void ChatViewController::mouseEntered(const QString& hoverButtonKey) {
  const chatviewheader_local::HoverButton* hover = chatviewheader_local::hoverButtonOfKey(hoverButtonKey);
  if (hover == nullptr) return;
  chatviewheader_local::setChatButtonImage(this->*hover->button, hover->enterImage);
  // Buttons with tipType -1 change their image but leave the tip window alone, here and in
  // mouseExited.
  if (hover->tipType >= 0) showChatButtonTipViewWithChatButtonType(hover->tipType);
}

void ChatViewController::mouseExited(const QString& hoverButtonKey) {
  const chatviewheader_local::HoverButton* hover = chatviewheader_local::hoverButtonOfKey(hoverButtonKey);
  if (hover == nullptr) return;
  chatviewheader_local::setChatButtonImage(this->*hover->button, hover->exitImage);
  if (hover->tipType >= 0 && chatButtonTipWindowController != nullptr) chatButtonTipWindowController->hide();
}

void ChatViewController::showChatButtonTipViewWithChatButtonType(int type) {
  // The tip of each button, by the button's type.
  struct ButtonTip {
    const char* text;
    QPushButton* ChatViewController::*button;
  };
  static constexpr ButtonTip kTips[] = {{"屏幕截图 Ctrl+Shift+A", &ChatViewController::screenCaptureButton},
                                        {"插入图片", &ChatViewController::photoButton},
                                        {"视频呼叫", &ChatViewController::videoButton},
                                        {"历史记录", &ChatViewController::historyButton}};
  if (type < 0 || type >= static_cast<int>(std::size(kTips))) return;
  const QString text = QString::fromUtf8(kTips[type].text);
  QPushButton* button = this->*kTips[type].button;
  if (chatButtonTipWindowController == nullptr) return;
  buttonTipLabel->setText(text);
  QFont font;
  font.setPixelSize(14);
  buttonTipLabel->setFont(font);
  // Measured with the same font the label gets, so the window fits the text. A 60 point wide text
  // gives a window of 60 + 24 = 84 points.
  const QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 17), Qt::AlignLeft | Qt::AlignTop, text);
  chatButtonTipWindowController->setContentView(buttonTipView);
  // The window's lower edge 36 points below the button's lower left corner.
  const QPoint origin = button->mapToGlobal(QPoint(0, button->height()));
  const int width = box.width() + 24;
  // With the button's lower edge at y 500 the window's top is 500 + 36 - 28 = 508 and its lower
  // edge 536, which leaves a gap of 8 points.
  chatButtonTipWindowController->setGeometry(origin.x(), origin.y() + 36 - 28, width, 28);
  chatButtonTipWindowController->show();
  chatButtonTipWindowController->raise();
}

}  // namespace orbui
