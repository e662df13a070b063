// Placeholder of the details pane (replaced as it is built).
#include <QString>

#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"

namespace orbui {

// Lets the details pane be created and called while it shows nothing. The two init calls and the
// logout call leave a log line as their only trace, the setup of callbacks goes on to the base
// class, and the other calls do nothing. No call stores state, so the order of calls does not
// matter here.
ContactInfoViewController::ContactInfoViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ContactInfoViewController"));
}
ContactInfoViewController::~ContactInfoViewController() = default;
// The data is unnamed and not kept: this object's share of it ends with the call.
void ContactInfoViewController::initContactInfoViewWithOrganizationData(std::shared_ptr<const orb::OrganizationData>) {
  chatLog(QStringLiteral("ContactInfoViewController initContactInfoViewWithOrganizationData"));
}
void ContactInfoViewController::initContactInfoViewWithChatroomData(std::shared_ptr<const orb::ChatroomData>, bool) {
  chatLog(QStringLiteral("ContactInfoViewController initContactInfoViewWithChatroomData"));
}
void ContactInfoViewController::updateOrganizationUserState(std::shared_ptr<const orb::OrganizationUserData>) {}
void ContactInfoViewController::updateViewWhenChatroomInfoChange(const std::string&) {}
void ContactInfoViewController::displayContactInfoIdleView() {}
void ContactInfoViewController::clearContactInfoWhenLogout() {
  chatLog(QStringLiteral("ContactInfoViewController clearContactInfoWhenLogout"));
}
void ContactInfoViewController::makeP2pCallWithOrgnizationUserData(const orb::OrganizationUserData&) {}
void ContactInfoViewController::makeMultiMeetingWithChatroomData(const orb::ChatroomData&) {}
// Passes straight on, so the base class's own callback setup still runs.
void ContactInfoViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ContactInfoViewController::freshUIByLanguage() {}
void ContactInfoViewController::clearViewController() {}

}  // namespace orbui
