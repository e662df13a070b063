// The login model's network changes, logout and saved users.
//
// Everything here runs on the model's queue (the views' calls enqueue
// their work). The saved users' passwords live only in the Secret Service
// (PasswordStore): an item per address server and user name, kept while the
// entry's "SavePassword" is YES and deleted otherwise; the login-user list
// holds the names and the two flags, never a password.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "loginmodel_records.h"
#include "modeltext.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/passwordstore.h"
#include "orb/secretbuffer.h"
#include "orb/versionutil.h"

namespace orb {

namespace {


void loPost(const char* name) { mtc::platform::NotificationCenter::defaultCenter().post(name); }

template <class F, class... A>
void loCall(const F& block, A... args) {
  if (block) block(args...);
}

// A login-user entry of the list file; a missing or mistyped key reads as
// empty / NO.
SavedLoginUser loUserFromEntry(const PlistValue& value) {
  SavedLoginUser user;
  if (!value.isDictionary()) return user;
  if (const PlistValue* name = value.find("Username")) user.userName = name->stringValue();
  if (const PlistValue* save = value.find("SavePassword")) user.savePassword = save->boolValue();
  if (const PlistValue* autoLogin = value.find("AutoLogin")) user.autoLogin = autoLogin->boolValue();
  return user;
}

}  // namespace

struct LoginModel::SavedUsersState {
  PasswordStore passwords;
  mutable std::mutex mutex;  // the fields below (read by the login page's thread)
  bool available = false;
  std::string reason;
  std::vector<std::shared_ptr<MainTimer>> delayed;
};

std::shared_ptr<LoginModel::SavedUsersState> LoginModel::makeSavedUsersState() {
  return std::make_shared<SavedUsersState>();
}

bool LoginModel::isSavePasswordAvailable() const {
  std::lock_guard<std::mutex> hold(savedUsers_->mutex);
  return savedUsers_->available;
}

std::string LoginModel::savePasswordUnavailableReason() const {
  std::lock_guard<std::mutex> hold(savedUsers_->mutex);
  return savedUsers_->reason;
}

size_t LoginModel::pendingDelayedBlocks() const {
  std::lock_guard<std::mutex> hold(savedUsers_->mutex);
  return static_cast<size_t>(std::count_if(savedUsers_->delayed.begin(), savedUsers_->delayed.end(),
                                           [](const std::shared_ptr<MainTimer>& t) { return t->active(); }));
}

void LoginModel::checkPasswordStore() {
  const bool available = savedUsers_->passwords.isSavePasswordAvailable();
  const std::string reason = available ? std::string() : savedUsers_->passwords.savePasswordUnavailableReason();
  {
    std::lock_guard<std::mutex> hold(savedUsers_->mutex);
    savedUsers_->available = available;
    savedUsers_->reason = reason;
  }
  if (!available) log("LoginModel: save password unavailable: " + reason);
}

void LoginModel::runAfter(double seconds, std::function<void(LoginModel&)> fn) {
  std::weak_ptr<LoginModel> weak = weak_from_this();
  auto timer = MainTimer::once(Clock::Ms(static_cast<int64_t>(seconds * 1000.0)), [weak, fn] {
    if (auto self = weak.lock()) self->perform(fn);
  });
  std::lock_guard<std::mutex> hold(savedUsers_->mutex);
  auto& delayed = savedUsers_->delayed;
  delayed.erase(
      std::remove_if(delayed.begin(), delayed.end(), [](const std::shared_ptr<MainTimer>& t) { return !t->active(); }),
      delayed.end());
  delayed.push_back(std::move(timer));
}

// ---------------------------------------------------------------- network changes

void LoginModel::reachabilityChanged(int64_t status) {
  perform([status](LoginModel& m) {
    m.log(FormatText("LoginModel reachabilityChanged _lastNetworkStatus:%d", static_cast<int>(m.lastNetworkStatus_)));
    m.log(FormatText("LoginModel reachabilityChanged currentStatus:%d", static_cast<int>(status)));
    m.currentNetworkStatus_ = status;
    if (m.viewControllerIsFirstResponse() || m.isAutoLoginPasswordWrong_) {
      m.log(FormatText("self.viewControllerIsFirstResponse=%d,_isAutoLoginPasswordWrong=%d",
                     m.viewControllerIsFirstResponse() ? 1 : 0, m.isAutoLoginPasswordWrong_ ? 1 : 0));
      if (m.loginState() == kStateIdle) {
        m.log("LoginModel reachabilityChanged : _loginState == PreLogin");
      } else if (m.loginTimeoutTimer_ && m.loginTimeoutTimer_->active()) {
        m.loginTimeout();
      }
      return;
    }
    if (m.isWillSleep_) {
      m.log("LoginModel reachabilityChanged:isWillSleep");
      return;
    }
    if (status != 0) {
      if (OrbModel::getIsInMeeting()) {
        m.netDisconnectInMeeting_ = false;
        m.changeLocalIp();
        loCall(m.netWorkBlock, true);
      } else if (m.lastNetworkStatus_ == 1 && OrbModel::getRegisterMeetingServerSuccess()) {
        // The network changed under a working login: log out, and in again.
        m.logoutOnQueue(false, false);
        m.runAfter(2.0, [](LoginModel& later) { later.login(false, false); });
      } else {
        m.runAfter(1.0, [](LoginModel& later) {
          if (later.netDisconnectInMeeting_) {
            // A meeting ended while the network was away.
            later.netDisconnectInMeeting_ = false;
            later.changeLocalIp();
            loCall(later.netWorkBlock, true);
          } else {
            later.login(false, false);
          }
        });
      }
    } else {
      loCall(m.netWorkBlock, false);
      if (m.loginTimeoutTimer_) m.stopLoginTimer();
      if (OrbModel::getIsInMeeting()) {
        m.netDisconnectInMeeting_ = true;
        m.changeLocalIp();
      } else {
        m.logoutOnQueue(false, false);
      }
    }
    m.lastNetworkStatus_ = status;
  });
}

// ---------------------------------------------------------------- logout

void LoginModel::logout(bool isInitiative, bool isBackground) {
  perform([isInitiative, isBackground](LoginModel& m) { m.logoutOnQueue(isInitiative, isBackground); });
}

void LoginModel::logoutOnQueue(bool isInitiative, bool isBackground) {
  if (!OrbModel::getMtStarted()) {
    log("MtStarted :NO");
    return;
  }
  log(FormatText("LoginModel:logout:%d isBackground:%d _isAutoLoginPasswordWrong:%d", isInitiative ? 1 : 0,
               isBackground ? 1 : 0, isAutoLoginPasswordWrong_ ? 1 : 0));
  if (isAutoLoginPasswordWrong_) return;
  logoutInitiative_ = isInitiative;
  if (isInitiative) {
    logoutAllServer();
    startLogoutTimer();
  } else {
    if (OrbModel::getIsInMeeting()) {
      // The logout waits for the meeting to end.
      loPost("NetDisconnectToHangupMeeting");
      netDisconnectInMeeting_ = true;
      log("LoginModel:logout:isBackground: IsInMeeting return");
      return;
    }
    logoutAllServer();
  }
  if (NetworkStatesUtil::isEnableNetwork(records_->facts)) {
    // A background logout ends here (state 4 until the next login); one the
    // user asked for ends now, or by the logout timer in another state.
    const int32_t state = loginState();
    if (isInitiative && (state == kStateIdle || state == kStateLoggingIn || state == kStateLoggingOut)) {
      logoutResult();
    }
  } else {
    logoutResult();
  }
}

void LoginModel::logoutWhenAutoLoginPasswordWrong() {
  perform([](LoginModel& m) {
    m.logoutInitiative_ = true;
    m.isAutoLoginPasswordWrong_ = false;
    m.logoutResult();
  });
}

void LoginModel::logoutAllServer() {
  apsLoginChanged_.store(false);
  logoutCsv();
  CLoginCtrl* lc = MtEntityPtr() ? MtEntityPtr()->GetLoginCtrl() : nullptr;
  if (lc) lc->LogoutPlatformAPICmd();
  OrbModel::setLoginPlatformApiSuccess(false);
  if (OrbModel::getRegisterProtocol() != 2) {
    unRegisterMeetingServer();
  } else if (logoutInitiative_) {
    isImUserDisconnect_ = false;
    unRegisterMeetingServer();
  } else if (isImUserDisconnect_) {
    isImUserDisconnect_ = false;
    unRegisterMeetingServer();
  } else if (isWillSleep_) {
    unRegisterMeetingServer();
  }
  // (a background logout for a network change keeps the RTC registration)
  if (OrbModel::getUserDCSEnable()) {
    if (CDcsCtrl* dc = MtEntityPtr() ? MtEntityPtr()->GetDcsCtrl() : nullptr) dc->DCSLogoutReq();
  }
  if (CImCtrl* ic = MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr) ic->ImLogOutCmd(OrbModel::getImHandle());
  // Leaving state 1 also drops a pending registration retry.
  setLoginState(kStateLoggingOut);
  if (lc) {
    lc->AgentLogOutCmd();
    lc->LogoutApsSvrCmd();
  }
  netDisconnectInMeeting_ = false;
}

void LoginModel::logoutResult() {
  stopLogoutTimer();
  setLoginState(kStateIdle);
  OrbModel::setLoginImSuccess(false);
  loCall(logoutResultBlock, false, logoutInitiative_);
  if (logoutInitiative_) {
    OrbModel::clearLoginUserInfo();
    if (!loginData_->isSavePassword()) {
      loginData_->setPassword(SecretBuffer());
      publishLoginData();
    }
    saveLoginUserInformation();
  }
  loPost(logoutInitiative_ ? "ImLogout" : "ImDisconnect");
}

void LoginModel::imUserDisconnect(const mtc::platform::Notification&) {
  log("imUserDisconnect");
  loPost("ImUserDisconnect");
  isImUserDisconnect_ = true;
  logoutAllServer();
  logoutResult();
  runAfter(6.0, [](LoginModel& later) { loCall(later.logoutResultBlock, true, false); });
}

// ---------------------------------------------------------------- saved users

void LoginModel::saveLoginUserInformation() {
  const std::string userName = loginData_->userName();
  if (userName.empty()) {
    log("LoginModel saveLoginUserInformation: no user name, nothing saved");
    return;
  }
  const bool savePassword = loginData_->isSavePassword();
  // The item is there only while the entry says "SavePassword" YES.
  if (!savedUsers_->passwords.storeForEntry(loginData_->address(), userName, savePassword, loginData_->password())) {
    log(savePassword ? "LoginModel saveLoginUserInformation: the password was not saved"
                     : "LoginModel saveLoginUserInformation: the saved password was not removed");
  }
  checkPasswordStore();
  PlistDictionary entry;
  entry["Username"] = PlistValue(userName);
  entry["SavePassword"] = PlistValue(savePassword);
  entry["AutoLogin"] = PlistValue(loginData_->isAutoLogin());
  ConfigFileController::saveLoginUserInformationToSystemFile(entry);
  saveLoginUserDictionaryToLoginUserArray(SavedLoginUser{userName, savePassword, loginData_->isAutoLogin()});
}

void LoginModel::saveLoginUserDictionaryToLoginUserArray(const SavedLoginUser& user) {
  allLoginUserArray_.erase(std::remove_if(allLoginUserArray_.begin(), allLoginUserArray_.end(),
                                          [&](const SavedLoginUser& u) { return u.userName == user.userName; }),
                           allLoginUserArray_.end());
  allLoginUserArray_.insert(allLoginUserArray_.begin(), user);
}

void LoginModel::readLastUserInformation() {
  checkPasswordStore();
  allLoginUserArray_.clear();
  const auto list = ConfigFileController::getSystemAllLoginUserArray();
  if (list) {
    for (const PlistValue& value : *list) {
      if (!value.isDictionary()) {
        log("LoginModel readLastUserInformation: an entry that is no dictionary, skipped");
        continue;
      }
      allLoginUserArray_.push_back(loUserFromEntry(value));
    }
  }
  // The address server first: the saved password is kept under it.
  loginData_->setIsAutoLoginAddress(NDVersionUtil::versionIsOrb() ? false : [] {
    const auto v = ConfigFileController::getSystemSettingPathValueWithKey("AutoConfigServerAddress");
    return v && v->boolValue();
  }());
  const auto address = ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress");
  loginData_->setAddress(address ? address->stringValue() : std::string());
  if (!allLoginUserArray_.empty()) {
    const SavedLoginUser& last = allLoginUserArray_.front();
    loginData_->setUserName(last.userName);
    loginData_->setIsSavePassword(last.savePassword);
    loginData_->setIsAutoLogin(last.autoLogin);
    SecretBuffer password;
    if (last.savePassword) {
      // A missing item reads as an empty password.
      savedUsers_->passwords.readPassword(loginData_->address(), last.userName, password);
    } else if (!last.userName.empty()) {
      // No item may outlive "SavePassword" NO (one left by a removal that failed).
      savedUsers_->passwords.removePassword(loginData_->address(), last.userName);
    }
    loginData_->setPassword(password);
  }
  publishLoginData();
}

// ---------------------------------------------------------------- the account's store

void LoginModel::setLoginCoreDataName(const std::string& name) {
  ConfigFileController::setSqliteName(name);
  loCall(loginCoreDataBlock, std::optional<std::string>(name), 0);
}

void LoginModel::setLastLoginCoreDataName() {
  const auto value = ConfigFileController::getUserDefault("SqliteName");
  std::optional<std::string> name;
  if (value && value->isString()) name = *value->string();
  loCall(loginCoreDataBlock, name, 0);
}

}  // namespace orb
