// The details pane's calls: a one-to-one call to a user and a meeting with
// the members of a chat room, each after the network, registration and
// running-meeting checks.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calling/meetingcallingviewcontroller.h"
#include "calling/outgoingcall.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactinfomodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/store/records.h"

namespace orbui {

namespace contactinfocall_local {

// Carries a press of a call button through to a joined meeting. callButtonClicked picks the target
// by chatType, and both call methods then keep one order: prepareCall, media settings, the model's
// create request, the join in the meeting view. When prepareCall refuses, none of the later steps
// run. The message function here is handed to the shared checks, so a refusal can be told through
// the main window.
void showContactInfoMessage(const QString& text) {
  OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(text);
}

}  // namespace contactinfocall_local

void ContactInfoViewController::setRtcConfigSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink) {
  setOutgoingCallRtcSink(std::move(sink));
}

void ContactInfoViewController::callButtonClicked() {
  chatLog(QStringLiteral("ContactInfoViewController:callButtonClicked"));
  // A click that arrives while the pane is hidden is dropped. With chatType still 0, neither
  // branch below matches and nothing happens.
  if (!isVisible()) return;
  if (chatType == 1) {
    if (selectUserData) makeP2pCallWithOrgnizationUserData(*selectUserData);
  } else if (chatType == 2) {
    if (chatroomData) makeMultiMeetingWithChatroomData(*chatroomData);
  }
}

bool ContactInfoViewController::prepareCall(const QString& meetingName) {
  // The checks come before any window changes, so a refused call leaves the user where they were.
  if (!outgoingCallAllowed(contactinfocall_local::showContactInfoMessage)) return false;
  // The window that holds the pane (the main window) steps aside for the
  // calling window.
  showOutgoingCallWindow(this);
  OrbViewController::shareInstance<MeetingCallingViewController>()->initMeetingCallingViewWithMeetingName(
      meetingName.toStdString(), false);
  return true;
}

void ContactInfoViewController::startCallMedia(bool camera, bool microphone) {
  startOutgoingCallMedia(OutgoingCallMedia{camera, microphone});
}

void ContactInfoViewController::makeP2pCallWithOrgnizationUserData(const orb::OrganizationUserData& user) {
  chatLog(QStringLiteral("ContactInfoViewController makeP2pCallWithOrgnizationUserData:%1")
              .arg(QString::fromStdString(user.jid.value_or(std::string()))));
  const std::shared_ptr<const orb::ContactData> me = orb::OrbModel::getLoginUserContactData();
  // The login record may be absent; the name is then empty and the call still goes on.
  const QString myName = QString::fromStdString(me ? me->name.value_or(std::string()) : std::string());
  const QString peerName = QString::fromStdString(user.name.value_or(std::string()));
  // Both names go into one arg call, which fills the places in a single pass: a name that itself
  // contains %2 stays as typed. For Ann and Bo the title is Ann与Bo的通话.
  if (!prepareCall(QStringLiteral("%1与%2的通话").arg(myName, peerName))) return;
  const OutgoingCallMedia media = outgoingCallSettings();
  const bool camera = media.camera;
  const bool microphone = media.microphone;
  // The join below gets the same two values, so the media set up here and the meeting view agree
  // on camera and microphone.
  startCallMedia(camera, microphone);
  contactInfoModel_->createRtcMeetingWithOrganizationUserData(user);
  OrbViewController::shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera ? 1 : 0,
                                                                                        microphone ? 1 : 0);
}

void ContactInfoViewController::makeMultiMeetingWithChatroomData(const orb::ChatroomData& room) {
  chatLog(QStringLiteral("ContactInfoViewController makeMultiMeetingWithChatroomData:%1")
              .arg(QString::fromStdString(room.roomId.value_or(std::string()))));
  if (!prepareCall(QString::fromStdString(room.chatName.value_or(std::string())))) return;
  const OutgoingCallMedia media = outgoingCallSettings();
  const bool camera = media.camera;
  const bool microphone = media.microphone;
  startCallMedia(camera, microphone);
  std::vector<orb::ContactDataPtr> members;
  const std::shared_ptr<orb::ChatroomsModel> rooms =
      OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
  // Without a rooms model the list stays empty and the meeting is created all the same.
  if (rooms) {
    for (const auto& [jid, member] : rooms->selectMembersByChatroomId(room.roomId.value_or(std::string()))) {
      if (!member) continue;
      auto contact = std::make_shared<orb::ContactData>();
      // The map key stands in when the member's record carries no jid of its own.
      contact->jid = member->jid ? member->jid : orb::OptText(jid);
      contact->state = member->state;
      members.push_back(std::move(contact));
    }
  }
  // The caller only lends a reference, so the model gets its own shared copy of the room.
  contactInfoModel_->createChatroomMeetingWithChatroomData(std::make_shared<const orb::ChatroomData>(room),
                                                           std::move(members));
  OrbViewController::shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera ? 1 : 0,
                                                                                        microphone ? 1 : 0);
}

}  // namespace orbui
