#include "chat/selectcontactentry.h"

#include <memory>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/chat/chatrecords.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace selectcontactentry_local {

// The contact of a JID as the chat screens hold it: the open one-to-one
// chat's peer when it is that JID, else a contact of the JID alone.
std::shared_ptr<orb::ContactData> contactOfJid(const std::string& jid) {
  if (auto* chat = OrbViewController::registeredInstance<ChatViewController>()) {
    if (const auto peer = chat->openP2pContact(); peer && peer->jid.value_or(std::string()) == jid) {
      return std::make_shared<orb::ContactData>(*peer);
    }
  }
  auto contact = std::make_shared<orb::ContactData>();
  contact->jid = jid;
  return contact;
}

}  // namespace selectcontactentry_local

void showSelectContactForChatroom(int selectContactType, std::shared_ptr<orb::ChatroomData> chatroom,
                                  std::vector<std::string> memberJids) {
  chatLog(QStringLiteral("showSelectContactForChatroom: type %1, %2 members")
              .arg(selectContactType)
              .arg(memberJids.size()));
  if (selectContactType != 0 && selectContactType != 4) return;
  if (orb::OrbModel::getIsInMeeting()) {
    // The invite panel may hold the same picker.
    if (auto* meeting = OrbViewController::registeredInstance<MeetingViewController>()) {
      meeting->removeInviteMemberView();
    }
  }
  auto* picker = OrbViewController::shareInstance<SelectContactViewController>();
  QString name = chatroom ? QString::fromStdString(chatroom->chatName.value_or(std::string())) : QString();
  if (selectContactType == 0 && name.isEmpty()) {
    if (const auto rooms = OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel()) {
      name = QString::fromStdString(rooms->getNewChatChatroomName());
    }
  }
  std::vector<std::shared_ptr<orb::ContactData>> contacts;
  if (selectContactType == 0) {
    for (const std::string& jid : memberJids) {
      if (!jid.empty()) contacts.push_back(selectcontactentry_local::contactOfJid(jid));
    }
  }
  // The room list's create row passes no room: the creation started there.
  const bool atChatroomView = selectContactType == 0 && !chatroom;
  picker->initSelectContactViewWithType(selectContactType, name, std::move(contacts), atChatroomView);
  picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
}

}  // namespace orbui
