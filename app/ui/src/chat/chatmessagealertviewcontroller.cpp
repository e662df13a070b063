#include "chat/chatmessagealertviewcontroller.h"

#include "chat/chatui.h"

namespace orbui {

ChatMessageAlertViewController::ChatMessageAlertViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertViewController"));
}

ChatMessageAlertViewController::~ChatMessageAlertViewController() = default;

void ChatMessageAlertViewController::closeChatMessageAlertView() {
  chatLog(QStringLiteral("ChatMessageAlertViewController closeChatMessageAlertView"));
}

}  // namespace orbui

#include "moc_chatmessagealertviewcontroller.cpp"
