// Empty definitions of the translation and storage section, until its own source defines them
// (one per line: delete a line when the method is defined).

#include "orb/chat/chatmodel.h"

namespace orb {

// An empty vector, so a caller that loops over the parts does nothing.
std::vector<ChatMessageData> ChatModel::splitImChatContent(const TImChatContent&) const { return {}; }
// The type of the second argument picks the overload, a chat entry here and a conversation of the
// list below; neither is written.
void ChatModel::translateImP2PChatMessage(const TImP2PChatMessage_Api&, ChatData&, bool) {}
void ChatModel::translateImP2PChatMessage(const TImP2PChatMessage_Api&, HistoryData&, bool) {}
void ChatModel::translateImMultiChatMessage(const TImMultiChatMessage_Api&, ChatData&, bool) {}
void ChatModel::translateImMultiChatMessage(const TImMultiChatMessage_Api&, HistoryData&, bool) {}
// The text comes back as given. The flag behind the pointer is neither read nor set, so a caller
// must initialise it, and null does no harm here.
std::string ChatModel::transformAtMessage(const std::string& text, bool*) { return text; }
bool ChatModel::showChatMessageTimeWithCurrentChatDataTime(const std::string&, const std::string&) { return false; }
void ChatModel::judgeNewChatDataIsShowTimeByChatData(ChatData&) {}
std::string ChatModel::getUserNickName() const { return {}; }
ChatSize ChatModel::getMessageSizeWithChatDataStrMsgInfo(const OptText&) const { return {}; }
void ChatModel::saveChatInOperation(const ChatData&) {}
void ChatModel::deleteChatInOperation(const ChatData&) {}
void ChatModel::updateSendStateInOperation(const ChatData&) {}
void ChatModel::deleteChatByJidInOperation(const std::string&) {}
void ChatModel::deleteAllChatInOperation() {}
void ChatModel::updatePictureChatStateInOperation(const ChatData&) {}
void ChatModel::updateP2pMeetingChatInOperation(const ChatData&) {}
void ChatModel::updateChatFileDataInOperation(const ChatData&) {}
void ChatModel::updateMultiChatDataInOperation(const ChatData&) {}
// Two overloads: by jid alone, and by jid with two further 64-bit numbers. A call with one
// argument takes this one.
void ChatModel::selectChatInOperationByJid(const std::string&) {}
void ChatModel::selectChatInOperationByJid(const std::string&, uint64_t, uint64_t) {}

}  // namespace orb
