#include "chat/chatviewcontroller.h"

#include <QImage>

#include "chat/chatui.h"
#include "orb/chat/chatmodel.h"

namespace orbui {

ChatViewController::ChatViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatViewController"));
  chatBackgroundView = named(new QWidget(this), "chatBackgroundView");
  chatBackgroundView->hide();
}

ChatViewController::~ChatViewController() = default;

void ChatViewController::clearModel() { chatLog(QStringLiteral("ChatViewController clearModel")); }

// Placeholders of the chat view's operations.
void ChatViewController::initP2pChat(std::shared_ptr<const orb::ContactData>, bool) {}
void ChatViewController::initMultiChat(std::shared_ptr<const orb::ChatroomData>, orb::ChatMembers, bool) {}
void ChatViewController::updateChatViewWhenChatroomNameChanged() {}
bool ChatViewController::multiChatIsCanSendMessage() { return false; }
void ChatViewController::setIsSearchChatRecord(const QString&) {}
void ChatViewController::jumpShowChatRecord(std::shared_ptr<const orb::ChatData>) {}
void ChatViewController::createChatroomPromptMessage(const QString&, const QString&, const QString&, const QString&,
                                                     bool) {}
void ChatViewController::updateChatroomMembersInformationArray(bool, std::shared_ptr<const orb::ContactData>) {}
void ChatViewController::updateChatMessageStateWhenTerminate() {}
void ChatViewController::inputImage(const QImage&, const QString&) {}
std::shared_ptr<orb::ChatModel> ChatViewController::chatModel() const { return nullptr; }

}  // namespace orbui

#include "moc_chatviewcontroller.cpp"
