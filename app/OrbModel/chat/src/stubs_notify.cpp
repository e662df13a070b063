// Empty definitions of the notifications and records section, until its own source defines them
// (one per line: delete a line when the method is defined).

#include "orb/chat/chatmodel.h"

namespace orb {

void ChatModel::imGetServerTime(const Note&) {}
void ChatModel::offlineMsgOverflowNotify(const Note&) {}
void ChatModel::offlineFileMsgOverflowNotify(const Note&) {}
void ChatModel::imTempSubscribeResponse(const Note&) {}
void ChatModel::imGetUsersStateNotify(const Note&) {}
void ChatModel::imGetUsersStateExNotify(const Note&) {}
void ChatModel::imPushMemberStatusNotify(const Note&) {}
// Takes no argument, so what it works on can come from the model's own state alone; the same goes
// for updateP2pChatData.
void ChatModel::queryContactInP2pChat() {}
void ChatModel::updateP2pChatData() {}
void ChatModel::strangerStateChanged(const Note&) {}
void ChatModel::contactOfflineChanged(const Note&) {}
void ChatModel::querySingleContactWeiboInfoFinish(const ContactPtr&) {}
void ChatModel::queryContactsWeiboInfoByJidResult(const ContactPtr&) {}
void ChatModel::queryContactsWeiboInfoByJidFinish(int64_t) {}
// The entry comes by value: a body may change or move from it without touching the caller's
// object.
void ChatModel::saveChat(ChatData) {}
// The shared_ptr is a copy, which keeps the meeting data alive for the length of the call even if
// the caller lets go of its own.
void ChatModel::saveMultiMeetingChat(int32_t, std::shared_ptr<MeetingDetailData>, bool) {}
void ChatModel::saveP2pMeetingHistory(int32_t, std::shared_ptr<MeetingDetailData>, std::shared_ptr<const ContactData>) {}
void ChatModel::saveChatNotifyData(ChatNotifyData) {}
// Pointer to const: the data may be shared with other holders and cannot be changed through this
// one.
void ChatModel::saveP2pMeetingNotifyData(std::shared_ptr<const MeetingNotifyData>) {}
void ChatModel::createChatroomPromptMessage(std::string, std::string, std::string, std::string, bool) {}
void ChatModel::deleteChatMessageByIndex(int64_t) {}
void ChatModel::deleteAllChatMessageWithChatId(std::string) {}
void ChatModel::deleteAllChat() {}

}  // namespace orb
