#pragma once
// The stack of wbpeer, started as orb starts it in demo mode: the application
// model's start on the adapter owner (the real host, with the address
// server's login ports and RTC over ws set once the client API is up), then
// the login model's login with the profile's account.
//
//   wbpeer::PeerStack stack(profile);
//   stack.start();                      // a worker thread; false when a step failed
//   stack.logIn(onResult);              // onResult(success, code) on a model queue
//   ...
//   stack.stop();

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "orb/appdelegatemodel.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "structbase.pb.h"
#include "wbpeer_profile.h"

namespace wbpeer {

// The API session the desktop's adapters speak for.
inline constexpr uint32_t kPeerSession = 1;
// The desktop shell's terminal type and version text.
inline constexpr int32_t kPeerTerminalType = 3;
inline constexpr char kPeerShellVersion[] = "8.0.0.3.4";

// The real host with the demo's two steps after the client API's start.
class PeerServiceHost : public orb::ServiceHost {
 public:
  explicit PeerServiceHost(const PeerProfile& profile)
      : httpPort_(profile.apsHttpPort), httpsPort_(profile.apsHttpsPort) {}

  void mtStart(const TTerminalInfo_Api& record) override { owner_.mtStart(record); }

  void createApiInstances() override {
    owner_.createApiInstances();
    mt::TBOOL32 tls;
    tls.set_value(false);
    (void)mtDscSetData("emMt_Cfg_RtcEnableTls", &tls);
    CMtEntityCtrl* owner = MtEntityPtr();
    if (owner == nullptr || owner->GetConfigCtrl() == nullptr) return;
    TServerLoginPort_Api ports{};
    ports.dwHttpPort = httpPort_;
    ports.dwHttpsPort = httpsPort_;
    (void)owner->GetConfigCtrl()->SetServerLoginPortCfgCmd(&ports, kPeerSession);
  }

  bool startMediaBridge(const std::string& baseDir, const std::string& logDir) override {
    return owner_.startMediaBridge(baseDir, logDir);
  }
  void stopMediaBridge() override { owner_.stopMediaBridge(); }
  void mtStop() override { owner_.mtStop(); }

 private:
  uint16_t httpPort_;
  uint16_t httpsPort_;
  orb::OwnerServiceHost owner_;
};

class PeerStack {
 public:
  explicit PeerStack(PeerProfile profile) : profile_(std::move(profile)) {}
  ~PeerStack() { std::fill(profile_.password.begin(), profile_.password.end(), '\0'); }

  // The application model's start (blocking; run it off the main thread).
  // False when the stack did not come up.
  bool start() {
    host_ = std::make_shared<PeerServiceHost>(profile_);
    app_ = std::make_shared<orb::AppDelegateModel>(host_);
    app_->initAppDelegateModel();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("AutoConfigServerAddress", orb::PlistValue(false));
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(profile_.apsAddress));
    try {
      app_->startService(kPeerTerminalType, kPeerShellVersion);
    } catch (...) {
      return false;
    }
    started_ = orb::OrbModel::getMtStarted();
    return started_;
  }

  // The login model's login with the account (initiative and foreground),
  // as the login page starts it; onResult gets its first result.
  void logIn(std::function<void(bool success, int32_t code)> onResult) {
    login_ = orb::LoginModel::create();
    auto once = std::make_shared<std::atomic<bool>>(false);
    login_->loginResultBlock = [onResult, once](bool success, int32_t code) {
      if (!once->exchange(true)) onResult(success, code);
    };
    login_->loginPrepareBlock = [onResult, once](bool ok, int32_t reason) {
      if (!ok && !once->exchange(true)) onResult(false, reason);
    };
    login_->loginData()->setIsAutoLoginAddress(false);
    login_->loginData()->setUserName(profile_.user);
    login_->loginData()->setPassword(std::string_view(profile_.password));
    login_->login(true, true);
  }

  // The login model's logout, then the application model's stop.
  void stop() {
    if (login_) {
      login_->loginResultBlock = nullptr;
      login_->loginPrepareBlock = nullptr;
    }
    if (app_ && started_) app_->stopService();
    login_.reset();
    if (app_) app_->clearAppDelegateModel();
    app_.reset();
    started_ = false;
  }

  const PeerProfile& profile() const { return profile_; }

  // The signed-in user's number ("" before the login).
  static std::string userE164() {
    const auto info = orb::OrbModel::getLoginUserInfoFromAps();
    if (!info) return {};
    return std::string(info->achE164, strnlen(info->achE164, sizeof info->achE164));
  }

 private:
  PeerProfile profile_;
  std::shared_ptr<PeerServiceHost> host_;
  std::shared_ptr<orb::AppDelegateModel> app_;
  std::shared_ptr<orb::LoginModel> login_;
  bool started_ = false;
};

}  // namespace wbpeer
