// Placeholder of the contacts tab's column (replaced as it is built): it
// keeps the one directory model and forwards the main window's calls.
#include <QString>

#include "chat/chatroomsviewcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/netutil.h"

namespace orbui {

// Creates the directory model and connects it to the chat rooms model and, when there is one, the
// login model. The cache and query calls then go straight to that model, while a refresh first
// checks the network. The view calls do nothing.
OrganizationViewController::OrganizationViewController(QWidget* parent)
    : OrbMacViewController(parent), organizationModel_(orb::OrganizationModel::create()) {
  setObjectName(QStringLiteral("OrganizationViewController"));
  organizationModel_->initWithChatroomsModel(OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel());
  // The lookup can give null. The login model is connected only when a login controller is
  // registered by now; nothing here tries again later.
  if (LoginViewController* login = OrbViewController::registeredInstance<LoginViewController>()) {
    organizationModel_->initWithLoginModel(login->loginModel());
  }
}
OrganizationViewController::~OrganizationViewController() = default;
// Hands back the model's own answer unchanged.
bool OrganizationViewController::getOrganizationCacheByLoginAccount() {
  return organizationModel_->getOrganizationCacheByLoginAccount();
}
void OrganizationViewController::queryOrganizationInfo() { organizationModel_->queryOrganizationInfo(); }
void OrganizationViewController::refreshOrganizationData() {
  // With no network the user gets a message and the download is never started, so the model is
  // left untouched.
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(
        QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  organizationModel_->downloadNewOrganizationData();
}
void OrganizationViewController::showDisconnectServerView(bool, bool) {}
void OrganizationViewController::showConnectingView() {}
void OrganizationViewController::updateScrollViewFrame() {}
void OrganizationViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void OrganizationViewController::freshUIByLanguage() {}
void OrganizationViewController::clearViewController() {}

}  // namespace orbui
