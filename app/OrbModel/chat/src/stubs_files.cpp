// Empty definitions of the pictures and files section, until its own source defines them
// (one per line: delete a line when the method is defined).

#include "orb/chat/chatmodel.h"

namespace orb {

// The parameters stay unnamed since no body reads them, which avoids unused-parameter warnings;
// name one when its body starts to use it.
void ChatModel::sendPicturePath(std::string, OptText) {}
void ChatModel::sendP2pPictureMessage(std::string, std::string, uint32_t, uint32_t) {}
void ChatModel::sendMultiPictureMessage(std::string, std::string, uint32_t, uint32_t) {}
void ChatModel::sendFileArray(std::vector<ChatSendFile>) {}
void ChatModel::sendFile(ChatSendFile) {}
void ChatModel::cancelSendFileWithFileContextId(uint32_t) {}
void ChatModel::acceptReceiveFileWithIsAccept(bool, uint32_t) {}
void ChatModel::downloadPictureWithPictureContextID(uint32_t) {}
// False whatever transfers the model holds, so a caller that asks sees none running.
bool ChatModel::chatHaveTransferFileMessage() const { return false; }
bool ChatModel::judgeTheFileIsTransferWithFilePath(const std::string&) const { return false; }
// nullopt says that no path was found, which a caller can tell apart from a path that is empty.
OptText ChatModel::getSendFileMessagePathWithfileNamePath(const std::string&) const { return std::nullopt; }
void ChatModel::updateChatMessageStateWhenTerminate() {}
// The entry comes by non-const reference but is not written, so the caller's ChatData keeps what
// it held.
void ChatModel::movePicturePathByChatData(ChatData&, bool) {}
void ChatModel::removeChatroomPicturePathByChatData(const ChatData&) {}
ChatSize ChatModel::getPictureMessageSizeWithChatData(const ChatData&) const { return {}; }
// Called without a model object, so it has no member state to draw on; the text is empty for 0 as
// for 2048.
std::string ChatModel::byteConversionMBKB(uint32_t) { return {}; }
// The handlers from here on read nothing from the notification and leave the model's state as it
// was.
void ChatModel::imFileShareOffer(const Note&) {}
void ChatModel::imFileShareStart(const Note&) {}
void ChatModel::imFileShareComplete(const Note&) {}
void ChatModel::imFileShareCancel(const Note&) {}
void ChatModel::imFileShareFailure(const Note&) {}
void ChatModel::imFileShareProgress(const Note&) {}
void ChatModel::imSendFileResponse(const Note&) {}
void ChatModel::imCancelFileResponse(const Note&) {}
void ChatModel::imAcceptFileResponse(const Note&) {}
void ChatModel::imSendGroupChatFileResponse(const Note&) {}
void ChatModel::imChatroomPictureOpen(const Note&) {}
void ChatModel::imChatroomPictureData(const Note&) {}
void ChatModel::imChatroomPictureClose(const Note&) {}
void ChatModel::imChatroomPictureFail(const Note&) {}

}  // namespace orb
