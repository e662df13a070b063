// Placeholders of the chat view's sending and input side.
#include <QImage>
#include <QKeyEvent>

#include "chat/chatviewcontroller.h"

namespace orbui {

void ChatViewController::setupChatInput() {}
void ChatViewController::sendButtonClicked() {}
void ChatViewController::photoButtonClicked() {}
void ChatViewController::screenCaptureButtonClicked() {}
void ChatViewController::screenCaptureDropdownButtonClicked() {}
void ChatViewController::setExcludeWindowButtonClicked() {}
void ChatViewController::sendChooseButtonClicked() {}
void ChatViewController::enterSendButtonClicked() {}
void ChatViewController::cmdEnterSendButtonClicked() {}
bool ChatViewController::judgeSendPictureCount() { return true; }
void ChatViewController::inputImage(const QImage&, const QString&) {}
void ChatViewController::keyDown(QKeyEvent*) {}
void ChatViewController::keyUp(QKeyEvent*) {}
void ChatViewController::displayAtMemberTableViewWithIsSearch(bool, bool) {}
void ChatViewController::pasteChatTextView() {}
void ChatViewController::cutChatTextView() {}
void ChatViewController::copyChatTextView() {}
void ChatViewController::textFieldTextDidChange(QObject*) {}

}  // namespace orbui
