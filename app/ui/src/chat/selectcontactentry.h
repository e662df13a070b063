#pragma once
// The one entry of the chat screens into the contact picker: create a chat
// room (mode 0) or add members to the open room (mode 4, with the room and
// the JIDs of its present members). Until the picker exists it only logs.

#include <memory>
#include <string>
#include <vector>

namespace orb {
class ChatroomData;
}

namespace orbui {

void showSelectContactForChatroom(int selectContactType, std::shared_ptr<orb::ChatroomData> chatroom,
                                  std::vector<std::string> memberJids);

}  // namespace orbui
