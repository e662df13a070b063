// Placeholders of the room lifecycle and the members (their owner replaces
// them one by one and then removes this file).

#include "orb/chat/chatroomsmodel.h"

namespace orb {

// The room data comes by const reference, here and in the next two methods, so the caller's object
// cannot be changed through it.
void ChatroomsModel::destroyChatroomWithChatroomData(const ChatroomData&) {}
void ChatroomsModel::quitChatroomWithChatroomData(const ChatroomData&) {}
void ChatroomsModel::modifyChatroomName(std::string, const ChatroomData&) {}
// The ChatroomData is the output and is not written: a caller that passes a fresh object gets it
// back with its defaults.
void ChatroomsModel::translateImMultiChatCreateInfo(const TImMultiChatCreateInfo_Api&, ChatroomData&) {}
void ChatroomsModel::imMulitChatCreateResponse(const Note&) {}
void ChatroomsModel::imMulitChatCreateNotify(const Note&) {}
void ChatroomsModel::imMulitChatDestroyResponse(const Note&) {}
void ChatroomsModel::imMulitChatDestroyNotify(const Note&) {}
void ChatroomsModel::imMulitChatQuitResponse(const Note&) {}
void ChatroomsModel::imNotifyRoomConfig(const Note&) {}
void ChatroomsModel::imDeclineNotify(const Note&) {}
// As with the room translation, the MemberData passed in keeps its former values, so a caller must
// not take it as filled.
void ChatroomsModel::translateImMultiChatMemberInfoEx(const TImMultiChatMemberInfoEx_Api&, MemberData&) {}
// The result is 0 for whatever member and room are passed; the same holds for the state update and
// the deletion below.
int64_t ChatroomsModel::setChatroomMemberData(const TImMultiChatMemberInfoEx_Api&, const std::string&) { return 0; }
int64_t ChatroomsModel::updateChatroomMemberState(const TImMultiChatMemberInfoEx_Api&, const std::string&) { return 0; }
int64_t ChatroomsModel::deleteMemberByRoomId(const std::string&, const std::string&) { return 0; }
// The room id comes by value, so the caller's string is untouched whatever a body does with it.
void ChatroomsModel::addOnlineNumber(int64_t, std::string) {}
void ChatroomsModel::deleteOnlineNumberByRoomId(std::string) {}
void ChatroomsModel::clearOnlineNumberByRoomId(std::string) {}
void ChatroomsModel::clearAllOnlineNumber() {}
void ChatroomsModel::setChatroomMembersOffline() {}
// These handlers neither read the notification nor change the room list.
void ChatroomsModel::imMulitChatAddMemberNotify(const Note&) {}
void ChatroomsModel::imMulitChatMemberStatusChange(const Note&) {}
void ChatroomsModel::imMulitChatMemberLeave(const Note&) {}
void ChatroomsModel::imChatroomRosterItemsAdd(const Note&) {}
void ChatroomsModel::imChatroomRosterItemsDel(const Note&) {}
void ChatroomsModel::imMulitChatAddMemberResponse(const Note&) {}
void ChatroomsModel::imMulitChatDelMemberResponse(const Note&) {}
void ChatroomsModel::imMulitChatDelMemberNotify(const Note&) {}
void ChatroomsModel::chatroomsChangeWhenImDisconnect(const Note&) {}

}  // namespace orb
