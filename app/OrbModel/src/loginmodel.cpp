// The login model: the login steps, the result handlers, the timers.
#include "orb/loginmodel.h"

#include "loginmodel_records.h"
#include "mtc/platform/notification.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/modelqueue.h"

namespace orb {

AutoServerModel::AutoServerModel() = default;
AutoServerModel::~AutoServerModel() = default;
std::optional<std::string> AutoServerModel::getNovadeskAutoLoginServer() { return std::nullopt; }
void AutoServerModel::setNovadeskAutoServers(std::string, std::string, std::string) {}

LoginModel::LoginModel()
    : loginData_(std::make_shared<LoginData>()),
      records_(std::make_unique<Records>()),
      queue_(std::make_unique<ModelQueue>("com.quorvan.orb.LoginModel")) {
  loginData_->setModelName("MT SOFT");
}

LoginModel::~LoginModel() = default;

std::shared_ptr<LoginModel> LoginModel::create() {
  std::shared_ptr<LoginModel> model(new LoginModel());
  model->init();
  return model;
}

void LoginModel::init() {}

void LoginModel::login(bool, bool) {}
void LoginModel::configAutoLogin() {}
void LoginModel::autoLogin() {}
bool LoginModel::isAutoLogin() const { return loginData_->isAutoLogin(); }
void LoginModel::cancelLogin() {}
void LoginModel::registerMeetingServer() {}
void LoginModel::startLoginTimer() {}
void LoginModel::perform(std::function<void(LoginModel&)>) {}
TMtXAPSvr_Api LoginModel::tMtXApsServer() const { return records_->apsServer; }
TMtUserPrevilege_Api LoginModel::tMtUserPrevilege() const { return records_->previlege; }
void LoginModel::setIsWillSleep(bool willSleep) { isWillSleep_ = willSleep; }

void LoginModel::login() {}
void LoginModel::setApsAddress() {}
void LoginModel::loginAps() {}
void LoginModel::loginServerAfterApsSuccess() {}
void LoginModel::registerRtc() {}
void LoginModel::registerRtcFromAps() {}
void LoginModel::registerMeetingServerFromAps(const TMTUserInfoFromAps_Api&) {}
void LoginModel::registerRtcFromAps(const TMTUserInfoFromAps_Api&) {}
void LoginModel::unRegisterMeetingServer() {}
void LoginModel::unRegisterRtc() {}
void LoginModel::loginDcs() {}
void LoginModel::changeLocalIp() {}
void LoginModel::stopLoginTimer() {}
void LoginModel::loginTimeout() {}
void LoginModel::startLogoutTimer() {}
void LoginModel::stopLogoutTimer() {}
void LoginModel::logoutTimeout() {}

void LoginModel::apsLoginResult(const mtc::platform::Notification&) {}
void LoginModel::restGetPlatformAccountToken(const mtc::platform::Notification&) {}
void LoginModel::restPlatformApiLogin(const mtc::platform::Notification&) {}
void LoginModel::restGetAccountInfo(const mtc::platform::Notification&) {}
void LoginModel::registerMeetingServierCallback(const mtc::platform::Notification&) {}
void LoginModel::imLoginResult(const mtc::platform::Notification&) {}
void LoginModel::imDisconnected(const mtc::platform::Notification&) {}
void LoginModel::agentLoginResult(const mtc::platform::Notification&) {}
void LoginModel::imMemberOnlineStateChange(const mtc::platform::Notification&) {}
void LoginModel::dcsLoginSrvResponse(const mtc::platform::Notification&) {}
void LoginModel::dcsLogoutResponse(const mtc::platform::Notification&) {}
void LoginModel::serverAddresChangedNotify(const mtc::platform::Notification&) {}
void LoginModel::getAPIVersionResponse(const mtc::platform::Notification&) {}
void LoginModel::getPersonalMeetingRoomNotify(const mtc::platform::Notification&) {}
void LoginModel::createPersonalMeetingRoomNotify(const mtc::platform::Notification&) {}
void LoginModel::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api&, ContactData*) {}

void LoginModel::log(const std::string&) const {}
void LoginModel::setLoginState(int32_t state, bool) { loginState_.store(state, std::memory_order_release); }
void LoginModel::enqueueNote(void (LoginModel::*)(const mtc::platform::Notification&),
                             const mtc::platform::Notification&) {}
void LoginModel::scheduleRegisterRetry() {}
void LoginModel::dropRegisterRetry() {}
void LoginModel::finishAccountInfo(std::shared_ptr<ContactData>, std::shared_ptr<const TMTWbParse_Quor_EntUser_Api>) {}
void LoginModel::armLoginTimer() {}
std::shared_ptr<MainTimer> LoginModel::makeTimer(double, uint64_t*, void (LoginModel::*)()) { return nullptr; }
void LoginModel::registerRetryFired() {}
void LoginModel::setSystemFacts(const SystemFacts&) {}

}  // namespace orb
