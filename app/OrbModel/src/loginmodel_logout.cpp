// The login model's network changes, logout and saved users.
#include "orb/loginmodel.h"

#include "mtc/platform/notification.h"

namespace orb {

void LoginModel::reachabilityChanged(int64_t) {}
void LoginModel::logout(bool, bool) {}
void LoginModel::logoutWhenAutoLoginPasswordWrong() {}
void LoginModel::logoutAllServer() {}
void LoginModel::logoutResult() {}
void LoginModel::imUserDisconnect(const mtc::platform::Notification&) {}
void LoginModel::saveLoginUserInformation() {}
void LoginModel::saveLoginUserDictionaryToLoginUserArray(const SavedLoginUser&) {}
void LoginModel::readLastUserInformation() {}
void LoginModel::setLoginCoreDataName(const std::string&) {}
void LoginModel::setLastLoginCoreDataName() {}

}  // namespace orb
