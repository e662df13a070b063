// Empty definitions of the room members section, until its own source defines them
// (one per line: delete a line when the method is defined).

#include "orb/chat/chatmodel.h"

namespace orb {

void ChatModel::createChatroomMembersInformation() {}
void ChatModel::clearMembersInformation() {}
void ChatModel::updateChatroomMembersInformationArray(bool, std::shared_ptr<const ContactData>) {}
void ChatModel::searchAtMembersWithSearchString(std::string) {}
void ChatModel::createChatroomMeeting(int32_t, std::string) {}

}  // namespace orb
