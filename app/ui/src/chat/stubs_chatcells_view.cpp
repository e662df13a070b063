// Placeholders of the chat view's message-table side.
#include <QMouseEvent>

#include "chat/chatviewcontroller.h"

namespace orbui {

void ChatViewController::setupChatTableView() {}
void ChatViewController::chatTableReloadData() {}
void ChatViewController::chatTableReloadLastRow() {}
void ChatViewController::setPhotoProgressTextAtRow(int64_t, const QString&) {}
void ChatViewController::rightMouseDown(QMouseEvent*) {}
void ChatViewController::copyChatMessage() {}
void ChatViewController::openPictureMessage() {}
void ChatViewController::savePictureMessage() {}
void ChatViewController::chatTableViewPictureDoubleClicked() {}
void ChatViewController::openChatTextViewPicture() {}
void ChatViewController::saveChatTextViewPicture() {}

}  // namespace orbui
