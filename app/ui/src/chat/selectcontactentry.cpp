#include "chat/selectcontactentry.h"

#include "chat/chatui.h"

namespace orbui {

void showSelectContactForChatroom(int selectContactType, std::shared_ptr<orb::ChatroomData>,
                                  std::vector<std::string> memberJids) {
  chatLog(QStringLiteral("showSelectContactForChatroom: type %1, %2 members (the contact picker comes later)")
              .arg(selectContactType)
              .arg(memberJids.size()));
}

}  // namespace orbui
