#pragma once
// ContactInfoViewController: the contacts tab's details pane: a user, a
// department, a group or a chat room, or the my-groups summary; the call,
// the room meeting and the message buttons.

#include <QString>
#include <memory>
#include <string>

#include "base/orbviewcontroller.h"

namespace orb {
struct ChatroomData;
struct OrganizationData;
struct OrganizationUserData;
}  // namespace orb

namespace orbui {

class ContactInfoViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit ContactInfoViewController(QWidget* parent = nullptr);
  ~ContactInfoViewController() override;

  // A tree or search row (a user, department, group or domain).
  void initContactInfoViewWithOrganizationData(std::shared_ptr<const orb::OrganizationData> data);
  // A chat room (isMyGroupClick false) or the my-groups summary (true).
  void initContactInfoViewWithChatroomData(std::shared_ptr<const orb::ChatroomData> room, bool isMyGroupClick);
  // Portrait, presence and call button of the shown user.
  void updateOrganizationUserState(std::shared_ptr<const orb::OrganizationUserData> user);
  // The room of that id changed (name, member count).
  void updateViewWhenChatroomInfoChange(const std::string& roomId);
  void displayContactInfoIdleView();
  void clearContactInfoWhenLogout();
  // A one-to-one call (the user carries at least name and e164).
  void makeP2pCallWithOrgnizationUserData(const orb::OrganizationUserData& user);
  // A meeting with the room's members.
  void makeMultiMeetingWithChatroomData(const orb::ChatroomData& room);

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the details [owner: ui-info]
  // ---- end the details
};

}  // namespace orbui
