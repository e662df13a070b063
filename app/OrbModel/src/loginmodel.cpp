// The login model: the login steps, the result handlers and the timers.
//
// Every step and handler runs on the model's serial queue: the observers of
// the adapters' notifications, the timers and the views' calls only enqueue
// work there, so the login state and the flags have one writer at a time.
#include "orb/loginmodel.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "loginmodel_records.h"
#include "modeltext.h"
#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structnet.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_features.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/apirecords.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/versionutil.h"

namespace orb {

namespace {

constexpr uint32_t kLmSession = 1;

// The observed events, in the order they are registered.
struct LmObservedEvent {
  uint32_t id;
  // A pointer to member, so that one loop in init() can register all the events and pass the
  // handler on to enqueueNote().
  void (LoginModel::*handler)(const mtc::platform::Notification&);
};

// The default servers (settings of the edition's build).
struct LmDefaultServers {
  std::string autoServer[3] = {"novadesk1.quorvan.com", "novadesk2.quorvan.com", "novadesk3.quorvan.com"};
  std::string apsCustomer2 = "aps2.quorvan.com";
  std::string apsCustomer3 = "aps3.quorvan.com";
  std::string apsOther = "aps.quorvan.com";
};
// The object is allocated once and never deleted, so references to it stay valid even while other
// statics are destroyed at exit. It is shared by the whole process: AutoServerModel's setters
// write it and setApsAddress() reads it.
LmDefaultServers& lmDefaults() {
  static LmDefaultServers* d = new LmDefaultServers;
  return *d;
}




// An address with ":" is an IPv6 literal (a zone after "%" allowed, as
// the brackets of a URL); anything else with ":" is not an address.
bool lmIsIpv6Literal(std::string_view address) {
  // "[fe80::1%en0]" first loses its brackets, then its zone, and "fe80::1" is parsed. "host:8080"
  // fails in inet_pton, and "%en0" leaves an empty host, which is refused.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  const std::string host(address.substr(0, address.find('%')));
  in6_addr out{};
  return !host.empty() && inet_pton(AF_INET6, host.c_str(), &out) == 1;
}

// There may be no entity yet, in which case this getter and those below return null. The steps
// test the pointer and skip the request, so keep that test in new code.
CConfigCtrl* lmConfig() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }
CLoginCtrl* lmLoginCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetLoginCtrl() : nullptr; }
CImCtrl* lmImCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }
CMeetingCtrl* lmMeetingCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetMeetingCtrl() : nullptr; }
CDcsCtrl* lmDcsCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetDcsCtrl() : nullptr; }
CRmtContactCtrl* lmRmtContactCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetRmtContactCtrl() : nullptr; }

void lmPost(const char* name) { mtc::platform::NotificationCenter::defaultCenter().post(name); }

// An unset block is skipped. A set one runs synchronously inside the step that reports, so
// whatever the step does after the call waits for the block to return.
template <class F, class... A>
void lmCall(const F& block, A... args) {
  if (block) block(args...);
}

// The IM login record: the account and its XMPP password (wiped by the
// caller after the request), the resource, the chat-room picture folder of
// pictureAccount and the IM configuration folder of niid, the IM server's
// address and the four capability flags.
void lmFillImLogin(TImUserLogin_Api& im, const TMTUserInfoFromAps_Api& info, const TMtXMPPInfo_Api& xmpp,
                   const char* resource, const std::string& pictureAccount, const std::string& niid) {
  CopyField(im.achNo, FieldText(info.achJid), 64);
  CopyField(im.achUserpwd, FieldText(info.achXmppPwd), 64);
  // The length is taken from the copied field and not from the source, so it matches what is sent
  // even if the copy was cut. strnlen stops at the end of the array should there be no terminator.
  im.byPwdlen = static_cast<uint8_t>(strnlen(im.achUserpwd, sizeof im.achUserpwd));
  CopyField(im.achResource, resource);
  CopyField(im.achPicsavedir, DataFolders::getChatroomPicturesPathByAccountChar(pictureAccount.c_str()), 1024);
  CopyField(im.achConfigpath, DataFolders::getImConfigPathWithAccountChar(niid.c_str()), 1024);
  im.dwIp = xmpp.dwIp;
  im.wPort = static_cast<uint16_t>(xmpp.dwPort);
  im.bFileshareenable = 1;
  im.bAudiocapability = 1;
  im.bVideocapability = 1;
  im.bBinstant = 1;
  CopyField(im.achIpv6, FieldText(xmpp.achIpv6), 64);
}

}  // namespace

// ---------------------------------------------------------------- AutoServerModel

AutoServerModel::AutoServerModel() = default;
AutoServerModel::~AutoServerModel() = default;

std::optional<std::string> AutoServerModel::getNovadeskAutoLoginServer() {
  if (NDVersionUtil::versionIsOrb()) return std::nullopt;
  // Keeps the index at 0 or 1: a stored 2 becomes 0 and a 3 becomes 1.
  selectednovadeskAutoServerIndex_ &= 1;
  const int32_t customer = NDVersionUtil::readNovadeskCustomer();
  // Index 0 gives customer 0 the first server and customer 1 the second. Any other customer, and
  // index 1 for whichever customer, falls through to the third.
  if (selectednovadeskAutoServerIndex_ == 0 && customer == 0) return lmDefaults().autoServer[0];
  if (selectednovadeskAutoServerIndex_ == 0 && customer == 1) return lmDefaults().autoServer[1];
  return lmDefaults().autoServer[2];
}

// Replaces the defaults for the whole process and not just for this object, because they live in
// lmDefaults().
void AutoServerModel::setNovadeskAutoServers(std::string server1, std::string server2, std::string server3) {
  lmDefaults().autoServer[0] = std::move(server1);
  lmDefaults().autoServer[1] = std::move(server2);
  lmDefaults().autoServer[2] = std::move(server3);
}

// The new names take effect when setApsAddress() next runs with the automatic address; a login
// under way keeps the server it has already resolved.
void AutoServerModel::setDefaultApsServers(std::string customer2, std::string customer3, std::string other) {
  lmDefaults().apsCustomer2 = std::move(customer2);
  lmDefaults().apsCustomer3 = std::move(customer3);
  lmDefaults().apsOther = std::move(other);
}

// ---------------------------------------------------------------- construction

LoginModel::LoginModel()
    : loginData_(std::make_shared<LoginData>()),
      records_(std::make_unique<Records>()),
      queue_(std::make_unique<ModelQueue>("com.quorvan.orb.LoginModel")) {}

// The ids must match the table in init(). An event added there but not here would stay registered
// under the address of a destroyed object. The callbacks hold weak pointers, so a notification
// that comes late finds no model and does nothing.
LoginModel::~LoginModel() {
  for (uint32_t id : {1379u, 4072u, 1406u, 6091u, 2115u, 5029u, 5097u, 5156u, 1404u, 5052u, 8032u, 8033u, 1698u,
                      4154u, 4162u, 4160u}) {
    UnregisterEventObserver(id, this);
  }
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this, kReachabilityChangedNotification);
  if (loginTimeoutTimer_) loginTimeoutTimer_->cancel();
  if (logoutTimeoutTimer_) logoutTimeoutTimer_->cancel();
  if (registerRetryTimer_) registerRetryTimer_->cancel();
}

// Construction has two stages because weak_from_this() is empty until a shared_ptr owns the
// object. Observers registered from the constructor would hold weak pointers that never lock, and
// their events would be lost.
std::shared_ptr<LoginModel> LoginModel::create() {
  std::shared_ptr<LoginModel> model(new LoginModel());
  model->init();
  return model;
}

void LoginModel::init() {
  loginData_->setModelName("MT SOFT");
  OrbModel::setLoginData(std::make_shared<const LoginData>(*loginData_));
  loginState_.store(kStateIdle, std::memory_order_release);
  static const LmObservedEvent kEvents[] = {
      {1379, &LoginModel::apsLoginResult},
      {4072, &LoginModel::restGetPlatformAccountToken},
      {1406, &LoginModel::restPlatformApiLogin},
      {6091, &LoginModel::restGetAccountInfo},
      {2115, &LoginModel::registerMeetingServierCallback},
      {5029, &LoginModel::imLoginResult},
      {5097, &LoginModel::imDisconnected},
      {5156, &LoginModel::imUserDisconnect},
      {1404, &LoginModel::agentLoginResult},
      {5052, &LoginModel::imMemberOnlineStateChange},
      {8032, &LoginModel::dcsLoginSrvResponse},
      {8033, &LoginModel::dcsLogoutResponse},
      {1698, &LoginModel::serverAddresChangedNotify},
      {4154, &LoginModel::getAPIVersionResponse},
      {4162, &LoginModel::getPersonalMeetingRoomNotify},
      {4160, &LoginModel::createPersonalMeetingRoomNotify},
  };
  // The callbacks hold the model weakly, so being registered does not keep it alive.
  std::weak_ptr<LoginModel> weak = weak_from_this();
  for (const LmObservedEvent& ev : kEvents) {
    auto handler = ev.handler;
    RegisterEventObserver(ev.id, this, [weak, handler](const mtc::platform::Notification& note) {
      if (auto self = weak.lock()) self->enqueueNote(handler, note);
    });
  }
  // The reachability monitor's change: its status is read as the
  // notification arrives (NetworkStatesUtil asks the installed monitor).
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      this, kReachabilityChangedNotification, [weak](const mtc::platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        self->reachabilityChanged(NetworkStatesUtil::isEnableNetwork(self->records_->facts) ? 1 : 0);
      });
  // Queued instead of called directly, so that the saved user information is read on the model's
  // queue, where the other work on the login state runs.
  perform([](LoginModel& m) { m.readLastUserInformation(); });
}

// The way onto the serial queue. The job holds the model weakly: queued work does not prolong its
// life and is dropped once it is gone, while a job that has started keeps it alive until it ends.
// An empty function is ignored.
void LoginModel::perform(std::function<void(LoginModel&)> fn) {
  if (!fn) return;
  std::weak_ptr<LoginModel> weak = weak_from_this();
  queue_->run([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

bool LoginModel::waitIdle(std::chrono::milliseconds timeout) const { return queue_->waitIdle(timeout); }

bool LoginModel::isOnModelQueue() const { return queue_->isCurrent(); }

// The note is captured by value because the handler may run after the poster has returned, when
// the reference would no longer be valid.
void LoginModel::enqueueNote(void (LoginModel::*handler)(const mtc::platform::Notification&),
                             const mtc::platform::Notification& note) {
  perform([handler, note](LoginModel& m) { (m.*handler)(note); });
}

void LoginModel::setSystemFacts(const SystemFacts& facts) { records_->facts = facts; }

TMtXAPSvr_Api LoginModel::tMtXApsServer() const { return records_->apsServer; }
TMtUserPrevilege_Api LoginModel::tMtUserPrevilege() const { return records_->previlege; }

void LoginModel::log(const std::string& text) const { ConsoleLog(text); }

// The state is stored in both cases; the flag changes just the log text. The old state is not
// checked here, so a caller for whom the transition matters has to test loginState() first, as
// cancelLogin() and the failure handlers do.
void LoginModel::setLoginState(int32_t state, bool change) {
  const int32_t old = loginState_.load(std::memory_order_relaxed);
  log(FormatText(change ? "Login,ChangeLoginState,oldState:%d,newState:%d" : "Login,SetLoginState,oldState:%d,newState:%d",
             old, state));
  loginState_.store(state, std::memory_order_release);
  // A registration retry belongs to its login: it goes when the login does.
  if (state != kStateLoggingIn) dropRegisterRetry();
}

// An answer to a request sent before cancelLogin() can still arrive afterwards. The APS and REST
// login handlers ask here before they act, so that a late success does not carry the cancelled
// login on to its next step.
bool LoginModel::cancelledLogin() const {
  if (loginState() != kStateCancelled) return false;
  log("_loginState == CancelLogin");
  return true;
}

// Publishes a copy that nobody can change. Later edits of loginData_ stay private to the model
// until this is called again, so each change that others should see needs a new call.
void LoginModel::publishLoginData() { OrbModel::setLoginData(std::make_shared<const LoginData>(*loginData_)); }

// Reads the record under key: false (logged, nothing to act on) when it is
// missing or not of the record's size.
template <class T>
bool LoginModel::readRecord(const mtc::platform::Notification& note, const char* key, T* out) const {
  const apirecords::RecordRead read = apirecords::readRecordResult(note, key, out);
  if (read.kind == apirecords::RecordRead::kMissing) {
    std::string keys;
    if (note.userInfo) {
      // Joins the keys that are present with commas, so keys a and b are logged as "a,b". This
      // shows what the notification carried instead of the expected record.
      for (const auto& [k, v] : *note.userInfo) (keys += keys.empty() ? "" : ",") += k.view();
    }
    log(FormatText("LoginModel: notification %s without %s (keys: %s), ignored", note.name.c_str(), key, keys.c_str()));
    return false;
  }
  if (read.kind == apirecords::RecordRead::kOtherSize) {
    log(FormatText("LoginModel: notification %s: %s of %zu bytes, %zu expected, ignored", note.name.c_str(), key,
               read.boxSize, sizeof(T)));
  }
  return static_cast<bool>(read);
}

// ---------------------------------------------------------------- the views' calls

void LoginModel::login(bool isInitiative, bool isForeground) {
  perform([isInitiative, isForeground](LoginModel& m) {
    if (!OrbModel::getMtStarted()) {
      m.log("MtStarted :NO");
      return;
    }
    m.log(FormatText("LoginModel:Login:%d isForeground:%d,_isAutoLoginPasswordWrong=%d", isInitiative, isForeground,
                 m.isAutoLoginPasswordWrong_));
    // The flags are set before the login starts because later handlers depend on them.
    // logoutInitiative_ must be false for a failed registration to be retried, and
    // loginInitiative_ decides whether a wrong password blocks further automatic logins.
    m.logoutInitiative_ = false;
    m.loginInitiative_ = isInitiative;
    // Only a login asked for by the user drops the current account's store context here; an
    // automatic one goes on with it. loginServerAfterApsSuccess() names the store again from the
    // account's jid.
    if (isInitiative) m.clearLoginCoreDataContext();
    m.login();
  });
}

void LoginModel::configAutoLogin() {
  perform([](LoginModel& m) {
    m.clearLoginCoreDataContext();
    m.setLastLoginCoreDataName();
  });
}

void LoginModel::autoLogin() {
  perform([](LoginModel& m) {
    if (!OrbModel::getMtStarted()) {
      m.log("MtStarted :NO");
      return;
    }
    // Without a network no attempt is made: no timer is armed, and the views get the idle state
    // and a failed preparation at once. Unlike login(bool, bool), this call leaves
    // loginInitiative_ as it was.
    if (NetworkStatesUtil::isEnableNetwork(m.records_->facts)) {
      m.login();
      return;
    }
    // Here the block runs before the state is stored, whereas login() stores it first. A block
    // that reads loginState() therefore still sees the old value at this point.
    lmCall(m.loginStateBlock, kStateIdle);
    m.setLoginState(kStateIdle);
    lmCall(m.loginPrepareBlock, false, 1);
  });
}

bool LoginModel::isAutoLogin() const { return loginData_->isAutoLogin(); }

void LoginModel::cancelLogin() {
  perform([](LoginModel& m) {
    const int32_t state = m.loginState();
    // Only a login in progress can be cancelled. In another state the call is logged and nothing
    // is logged out, so a finished login is not torn down by a late cancel.
    if (state != kStateLoggingIn) {
      m.log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateCancelled));
      return;
    }
    // The state changes first, so that handlers running after this job find kStateCancelled and
    // stop. The timer goes next, since loginTimeout() would otherwise set the state to idle and
    // report an error for a login the user gave up. The servers are logged out last.
    m.setLoginState(kStateCancelled, true);
    m.stopLoginTimer();
    m.logoutCsv();
    if (CLoginCtrl* lc = lmLoginCtrl()) lc->LogoutPlatformAPICmd();
    OrbModel::setLoginPlatformApiSuccess(false);
    if (CLoginCtrl* lc = lmLoginCtrl()) lc->LogoutApsSvrCmd();
  });
}

void LoginModel::registerMeetingServer() {
  perform([](LoginModel& m) { m.registerRtc(); });
}

void LoginModel::startLoginTimer() {
  perform([](LoginModel& m) { m.armLoginTimer(); });
}

void LoginModel::setIsWillSleep(bool willSleep) {
  perform([willSleep](LoginModel& m) { m.isWillSleep_ = willSleep; });
}

// ---------------------------------------------------------------- the login steps

void LoginModel::login() {
  // While this flag is set, an attempt ends here silently: no state change, no block call and no
  // timer. apsLoginResult() sets it when an automatic login is refused for its password, which
  // keeps the same password from being sent again and again.
  if (isAutoLoginPasswordWrong_) return;
  // Both sources have to report no network before the login is refused. If the system facts say
  // there is none but the last stored status is not 0, the login still goes ahead.
  if (!NetworkStatesUtil::isEnableNetwork(records_->facts) && currentNetworkStatus_ == 0) {
    log("LoginModel isEnableNetwork:false");
    lmCall(netWorkBlock, false);
    return;
  }
  log("LoginModel isEnableNetwork:beforeLogin");
  // Nothing has been changed up to here, so missing credentials leave the state as it was and the
  // views are not told.
  if (loginData_->userName().empty() || loginData_->password().empty()) return;
  // A retry of the last login's registration does not outlive it.
  dropRegisterRetry();
  // The state must be set before setApsAddress(), which can fail within the same call and put it
  // back to idle. In the opposite order that idle state would be overwritten.
  setLoginState(kStateLoggingIn);
  lmCall(loginStateBlock, kStateLoggingIn);
  // The local address, gateway and DNS server are reported to the adapter before the first server
  // request of this login goes out.
  changeLocalIp();
  setApsAddress();
  armLoginTimer();
  log("LoginModel isEnableNetwork:afterLogin");
}

void LoginModel::setApsAddress() {
  std::string address;
  if (loginData_->isAutoLoginAddress()) {
    const int32_t customer = NDVersionUtil::readNovadeskCustomer();
    address = customer == 2 ? lmDefaults().apsCustomer2 : customer == 3 ? lmDefaults().apsCustomer3 : lmDefaults().apsOther;
  } else {
    // The setting is read anew at each login and published, so that readers of the login data see
    // the address actually used. A missing setting gives an empty text, which goes on to the
    // lookup below.
    const auto value = ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress");
    address = value ? value->stringValue() : std::string();
    loginData_->setAddress(address);
    publishLoginData();
  }
  TMtXAPSvr_Api server{};
  CopyField(server.achDomain, address, 128);
  bool resolved = true;
  if (address.find(':') != std::string::npos) {
    // A text with ":" is sent as an IPv6 server; one that is no IPv6
    // address ("host:8080") cannot be resolved.
    resolved = lmIsIpv6Literal(address);
    server.dwIp = 0;
    // The literal is copied as it was given, with any brackets or zone; the check above only
    // validates it. dwIp stays 0, so the server is described by its IPv6 text alone.
    if (resolved) CopyField(server.achIPv6, address, 64);
  } else {
    server.dwIp = NetUtil::dnsQueryAndReturnIp(address, records_->facts);
    // An address of 0 marks a failed lookup. The lookup is made on the model's queue, and later
    // jobs wait until it returns.
    resolved = server.dwIp != 0;
  }
  if (!resolved) {
    log("域名解析失败");
    setLoginState(kStateIdle);
    // A name that cannot be resolved is reported as a failed preparation through loginPrepareBlock
    // and not as a login result, because no login request has been sent.
    lmCall(loginPrepareBlock, false, 1);
    return;
  }
  server.bIsIpSvr = 1;
  // Stored only once resolved, so after a failed lookup the record still holds the last server
  // that could be used. loginAps() sends this record.
  records_->apsServer = server;
  loginAps();
}

void LoginModel::loginAps() {
  log("loginAps");
  CLoginCtrl* lc = lmLoginCtrl();
  CConfigCtrl* cc = lmConfig();
  if (lc == nullptr || cc == nullptr) {
    log("LoginModel loginAps: no adapter owner");
    return;
  }
  // An earlier APS session is closed before the server list is replaced. The list in turn has to
  // be set before LoginApsSvrCmd(), because the login parameters carry no server address of their
  // own.
  lc->LogoutApsSvrCmd();
  TMtXAPSvrList_Api list{};
  list.atSrvAddrList[0] = records_->apsServer;
  list.bySrvAddrListCount = 1;
  cc->SetAPSListCfgCmd(&list, kLmSession);
  TMtApsLoginParam_Api param{};
  CopyField(param.achUsername, loginData_->userName(), 64);
  CopyField(param.achPassword, loginData_->password().reveal(), 64);
  CopyField(param.achSoftwareVer, OrbModel::getMtAppVersion(), 64);
  CopyField(param.achModelName, loginData_->modelName(), 32);
  lc->LoginApsSvrCmd(param);
  // The password is in plain text in this record, so it is wiped as soon as the command has been
  // issued. The answer comes back as an event and is handled in apsLoginResult().
  WipeField(param.achPassword);
}

// Runs after an APS login and again from imDisconnected() after a change of the APS server. The
// steps start requests without waiting for answers, which return as events to the handlers below.
// After the check for the configuration control, a missing control skips just its own request and
// the other steps still run.
void LoginModel::loginServerAfterApsSuccess() {
  CConfigCtrl* cc = lmConfig();
  if (cc == nullptr) {
    log("LoginModel loginServerAfterApsSuccess: no adapter owner");
    return;
  }
  // 1. The rights.
  TMtUserPrevilege_Api previlege{};
  cc->GetUserPrevilegeRt(&previlege, kLmSession);
  records_->previlege = previlege;
  OrbModel::setLoginUserPrevilege(previlege);
  // 2. The REST platform token.
  TMtPlatformApiAddr_Api platform{};
  cc->GetPlatformApiRt(&platform, kLmSession);
  const std::string platformIpv6(FieldText(platform.achIpv6));
  const std::string platformAddress =
      !platformIpv6.empty() ? platformIpv6 : NetUtil::getIpStringFromValue(static_cast<int32_t>(platform.dwIp));
  // First link of a chain: the token's answer makes restGetPlatformAccountToken() log in to the
  // platform, and that answer makes restPlatformApiLogin() ask for the account's information.
  if (CMeetingCtrl* mc = lmMeetingCtrl()) mc->RestGetPlatformAccountTokenReq(platformAddress.c_str());
  // 3. The APS user information and the registration settings.
  TMTUserInfoFromAps_Api info{};
  cc->GetUserInfoFromAps(&info, kLmSession);
  OrbModel::setLoginUserInfoFromAps(info);
  registerMeetingServerFromAps(info);
  // 4. The personal settings file.
  ConfigFileController::createPersonalSettingFile(info.achNiid);
  // 5. The IM server.
  TMtXMPPInfo_Api xmpp{};
  cc->GetXMPPCfg(&xmpp, kLmSession);
  // The password of this record is not used. The IM login takes the one in the APS information, so
  // this copy can go at once, while the address and port are still needed.
  WipeField(xmpp.achPassword);
  // 6. The account's store.
  setLoginCoreDataName(std::string(FieldText(info.achJid)));
  // 7.-8. The IM login.
  const std::string niid = OrbModel::getLoginUserNiid();
  TImUserLogin_Api im{};
  lmFillImLogin(im, info, xmpp, "lk", niid, niid);
  // Must stay below lmFillImLogin(), which copies the XMPP password out of info. Wiped any
  // earlier, the IM login would be sent with an empty password.
  WipeField(info.achXmppPwd);
  WipeField(info.achOriginalPwd);
  if (xmpp.dwIp != 0 || !platformIpv6.empty()) {
    if (CImCtrl* ic = lmImCtrl()) ic->ImUserLoginReq(&im);
  } else {
    lmCall(loginResultBlock, false, kErrNoImServer);
    stopLoginTimer();
  }
  WipeField(im.achUserpwd);
  // 9. The NMS agent.
  TMtNMAAddr_Api nmsCfg{};
  cc->GetNMSCfg(&nmsCfg, kLmSession);
  TMtNMSAddr_Api nms{};
  nms.dwIp = nmsCfg.dwIp;
  // Copies the whole array by the size of the target, so the source array must be at least as
  // large. The same holds for the IPv6 text below.
  std::memcpy(nms.achDomain, nmsCfg.achDomain, sizeof nms.achDomain);
  nms.dwPort = nmsCfg.dwPort;
  std::memcpy(nms.achIpv6, nmsCfg.achIpv6, sizeof nms.achIpv6);
  if (CLoginCtrl* lc = lmLoginCtrl()) lc->SetNMSCfgCmd(nms);
  // 10. The servers the agent connects to.
  const uint32_t servers[] = {1, 2, 3, 16, 11};
  // The 5 is the length of the array above and has to change with it.
  cc->AgentReportShouldConSrvsCmd(servers, 5, kLmSession);
  // 11. The upgrade server.
  TMTSUSAddr_Api sus{};
  cc->GetSUSCfg(&sus, kLmSession);
  if (sus.dwIp != 0) {
    const std::string text = NetUtil::getIpStringFromValue(static_cast<int32_t>(sus.dwIp));
    ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress",
                                                            PlistValue(FormatText("%s::%u", text.c_str(), sus.dwPort)));
  }
  // 12. The data conference.
  loginDcs();
}

// Does nothing for an account without the data conference right. Any earlier session is logged out
// before the new login, so this can also be called while logged in, as serverAddresChangedNotify()
// does when the server moves.
void LoginModel::loginDcs() {
  if (!OrbModel::getUserDCSEnable()) return;
  CConfigCtrl* cc = lmConfig();
  if (cc == nullptr) return;
  CDcsCtrl* dc = lmDcsCtrl();
  if (dc) dc->DCSLogoutReq();
  TMtDCSSvrAddr_Api dcs{};
  cc->GetDCSCfg(&dcs, kLmSession);
  TDCSRegInfo_Api reg{};
  CopyField(reg.achIp, NetUtil::getIpStringFromValue(static_cast<int32_t>(dcs.dwIp)), 128);
  reg.dwPort = dcs.dwPort;
  if (dc) dc->DCSLoginSrvReq(&reg);
}

void LoginModel::registerRtc() { registerRtcFromAps(); }

// For callers that hold no APS record, such as the registration retry and the address change. It
// reads a fresh one, passes it on and wipes its own copy; the overload takes a const reference and
// leaves wiping to its caller.
void LoginModel::registerRtcFromAps() {
  TMTUserInfoFromAps_Api info{};
  if (CConfigCtrl* cc = lmConfig()) cc->GetUserInfoFromAps(&info, kLmSession);
  registerRtcFromAps(info);
  WipeField(info.achXmppPwd);
  WipeField(info.achOriginalPwd);
}

void LoginModel::registerMeetingServerFromAps(const TMTUserInfoFromAps_Api& info) { registerRtcFromAps(info); }

void LoginModel::registerRtcFromAps(const TMTUserInfoFromAps_Api& info) {
  CConfigCtrl* cc = lmConfig();
  if (cc == nullptr) return;
  cc->SetLoginPlatformSrvCfgCmd(1, kLmSession);
  TMtTerminalName_Api name{};
  const auto account = OrbModel::getLoginUserInfo();
  // The account's information arrives later than the first registration, so at that time the name
  // usually comes from the APS record. There the alias is used if set, else the number: an empty
  // alias with number 0512 registers as "0512". finishAccountInfo() sets the name again.
  if (account && account->achEntname[0] != '\0') {
    CopyField(name.achE164, FieldText(account->achE164), 32);
    CopyField(name.achAlias, FieldText(account->achEntname), 128);
  } else {
    CopyField(name.achE164, FieldText(info.achE164), 32);
    CopyField(name.achAlias, info.achAlias[0] != '\0' ? FieldText(info.achAlias) : FieldText(info.achE164), 128);
  }
  log(FormatText("SetTerminalNameCfgCmd registerRtcFromAps: name:%s", name.achAlias));
  cc->SetTerminalNameCfgCmd(&name, kLmSession);
  TMtRtcSvrAddr_Api rtc{};
  // The stored configuration is read first and just the number and the enable flag are changed, so
  // that the server's address and other settings survive the write. Starting from an empty record
  // would erase them.
  cc->GetRtcSvrCfg(&rtc, kLmSession);
  CopyField(rtc.achNumber, FieldText(info.achE164), 128);
  rtc.bIsEnable = 1;
  cc->SetRtcSvrCfgCmd(&rtc, kLmSession);
  // The configuration just read brought the stored password with it, so this copy is wiped after
  // the write.
  WipeField(rtc.achPassword);
}

void LoginModel::unRegisterMeetingServer() { unRegisterRtc(); }

void LoginModel::unRegisterRtc() {
  // The record stays zeroed and is written as a whole, so bIsEnable is 0 and the registration is
  // switched off.
  TMtRtcSvrAddr_Api rtc{};
  if (CConfigCtrl* cc = lmConfig()) cc->SetRtcSvrCfgCmd(&rtc, kLmSession);
}

void LoginModel::changeLocalIp() {
  const SystemFacts& facts = records_->facts;
  TNetUsedInfo_Api net{};
  net.emUsedType = NetworkStatesUtil::isEnableWifi(facts) ? 1 : 0;
  net.dwIp = NetUtil::getLocalIPValue(facts);
  net.dwGatewayIp = NetUtil::getGatewayIp(facts);
  net.dwDns = NetUtil::getDNSIp(facts);
  bool isIpv6 = false;
  const std::string local = NetUtil::getLocalIPAddressIfIpv6(isIpv6, facts);
  // The IPv6 field stays empty unless the local address really is one; isIpv6 is set by the call
  // above.
  if (isIpv6) CopyField(net.achIpv6, local, 64);
  if (MtEntityPtr()) MtEntityPtr()->GetCommonCtrl()->SendUsedNetInfoNtf(&net, kLmSession);
}

// ---------------------------------------------------------------- timers

std::shared_ptr<MainTimer> LoginModel::makeTimer(double seconds, uint64_t LoginModel::*slot,
                                             void (LoginModel::*fn)()) {
  // Each timer gets a new id, remembered in its slot. Cancelling cannot recall a job already on
  // the queue, so the job compares ids. If timer 7 has fired but stopLoginTimer() ran first, the
  // slot is 0, the job finds 0 instead of 7 and does nothing. A restarted timer has id 8 and is
  // not hit by the old job either.
  const uint64_t id = ++nextTimerId_;
  this->*slot = id;
  std::weak_ptr<LoginModel> weak = weak_from_this();
  // Seconds become whole milliseconds: 1.5 gives 1500, and any smaller fraction is cut off.
  const auto delay = Clock::Ms(static_cast<int64_t>(seconds * 1000.0));
  return MainTimer::once(delay, [weak, id, slot, fn] {
    auto self = weak.lock();
    if (!self) return;
    self->perform([id, slot, fn](LoginModel& m) {
      // The comparison is made on the model's queue and not in the timer's callback, so no stop or
      // restart can slip in between the test and the call.
      if (m.*slot == id) (m.*fn)();
    });
  });
}

void LoginModel::armLoginTimer() {
  // A running timer is replaced, so arming again starts the full time over.
  if (loginTimeoutTimer_) stopLoginTimer();
  loginTimeoutTimer_ = makeTimer(kLoginTimeoutSeconds, &LoginModel::loginTimerId_, &LoginModel::loginTimeout);
}

void LoginModel::stopLoginTimer() {
  if (loginTimeoutTimer_) loginTimeoutTimer_->cancel();
  loginTimeoutTimer_.reset();
  loginTimerId_ = 0;
}

void LoginModel::loginTimeout() {
  // A timer that has fired keeps its object until stopLoginTimer(), so a set pointer means the
  // login was still waiting for its end. The state goes to idle before the views are told, which
  // also drops a pending registration retry.
  if (loginTimeoutTimer_) {
    setLoginState(kStateIdle);
    lmCall(loginResultBlock, false, kErrGeneric);
  }
  stopLoginTimer();
}

void LoginModel::startLogoutTimer() {
  // Unlike the login timer, a running one is kept, so a second logout does not push the deadline
  // back.
  if (logoutTimeoutTimer_) return;
  logoutTimeoutTimer_ = makeTimer(kLogoutTimeoutSeconds, &LoginModel::logoutTimerId_, &LoginModel::logoutTimeout);
}

void LoginModel::stopLogoutTimer() {
  if (logoutTimeoutTimer_) logoutTimeoutTimer_->cancel();
  logoutTimeoutTimer_.reset();
  logoutTimerId_ = 0;
}

// A logout that gets no answer in time is finished in the same way as one that does.
void LoginModel::logoutTimeout() { logoutResult(); }

void LoginModel::scheduleRegisterRetry() {
  // The earlier retry is dropped first, so at most one is waiting at a time however many failures
  // are reported.
  dropRegisterRetry();
  registerRetryTimer_ = makeTimer(kRegisterRetrySeconds, &LoginModel::registerRetryId_, &LoginModel::registerRetryFired);
}

void LoginModel::dropRegisterRetry() {
  if (registerRetryTimer_) registerRetryTimer_->cancel();
  registerRetryTimer_.reset();
  registerRetryId_ = 0;
}

void LoginModel::registerRetryFired() {
  // The timer has already fired, so it is released without a cancel.
  registerRetryTimer_.reset();
  registerRetryId_ = 0;
  // Checked again because things may have changed during the wait: a login that has ended, or a
  // logout by the user, must not be followed by a new registration.
  if (loginState() != kStateLoggingIn || logoutInitiative_) return;
  registerRtc();
}

// ---------------------------------------------------------------- result handlers

void LoginModel::apsLoginResult(const mtc::platform::Notification& note) {
  log("apsLoginResult");
  TMtApsLoginErrcode_Api result{};
  if (!readRecord(note, "TMtApsLoginErrcode_Api", &result)) return;
  if (cancelledLogin()) return;
  // A set success flag does not yet mean a finished login. Codes 23004 and 23003 arrive with it as
  // well and are notices of a change, so they are handled first and return before the normal path.
  if (result.bIsSucess != 0) {
    if (result.dwApsErrcode == 23004) {
      log("apsLoginResult emLoginAPS_CHANGE_GK ");
      TMTUserInfoFromAps_Api info{};
      if (CConfigCtrl* cc = lmConfig()) cc->GetUserInfoFromAps(&info, kLmSession);
      OrbModel::setLoginUserInfoFromAps(info);
      // This notice only renews the registration with the new information. The login state, the
      // timer and the other servers are left alone.
      registerMeetingServerFromAps(info);
      WipeField(info.achXmppPwd);
      WipeField(info.achOriginalPwd);
      return;
    }
    if (result.dwApsErrcode == 23003) {
      log("apsLoginResult emLoginAPS_CHANGE_APS_FAIL ");
      // Nothing more is done now. The flag is picked up by imDisconnected(), which then logs in to
      // the servers again.
      apsLoginChanged_.store(true);
      return;
    }
    TPlatformInfo_Api platform{};
    if (!readRecord(note, "TPlatformInfo_Api", &platform)) return;
    log("apsLoginResult:success");
    OrbModel::setPlatformVersion(FieldText(platform.achVersion));
    TMtUserPrevilege_Api previlege{};
    if (CConfigCtrl* cc = lmConfig()) cc->GetUserPrevilegeRt(&previlege, kLmSession);
    records_->previlege = previlege;
    if (OrbModel::getRegisterProtocol() == 2) {
      // The media helper takes its ability from the account's HD right.
      const int32_t ability = previlege.bEnableHD != 0 ? 1 : 0;
      if (rtcMediaInitHook) {
        rtcMediaInitHook(ability);
      } else {
        log(FormatText("LoginModel: no RTC media helper, initWithAbility:%d skipped", ability));
      }
    }
    // Editions other than Orb refuse a self-built platform although the APS login succeeded, so
    // that session is closed again. The views get the APS code if HTTP returned 200 and the code
    // is not 0; with 200 and 0 they get kErrGeneric.
    if (!NDVersionUtil::versionIsOrb() && previlege.bSelfBuilt != 0) {
      log("Novadesk不能登陆自建平台");
      if (CLoginCtrl* lc = lmLoginCtrl()) lc->LogoutApsSvrCmd();
      const int32_t state = loginState();
      if (state == kStateLoggingIn) {
        setLoginState(kStateIdle, true);
        int32_t code = kErrGeneric;
        if (result.dwHttpErrcode == 200 && result.dwApsErrcode != 0) code = static_cast<int32_t>(result.dwApsErrcode);
        lmCall(loginResultBlock, false, code);
      } else {
        log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateIdle));
      }
      return;
    }
    loginServerAfterApsSuccess();
    return;
  }
  log(FormatText("apsLoginResult:fail,bSucess:%d,dwHttpErrcode:%d,dwApsErroce:%d", result.bIsSucess,
             static_cast<int>(result.dwHttpErrcode), static_cast<int>(result.dwApsErrcode)));
  const int32_t state = loginState();
  // The failure may arrive after a timeout or a cancel has already ended the login. Stopping here
  // keeps the views from getting a second result for it.
  if (state != kStateLoggingIn) {
    log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateIdle));
    return;
  }
  setLoginState(kStateIdle, true);
  const uint32_t http = result.dwHttpErrcode;
  const uint32_t aps = result.dwApsErrcode;
  int32_t code = kErrGeneric;
  if (http == 200) {
    // Only an automatic login that fails while viewControllerIsFirstResponse() is false sets the
    // flag that blocks later logins. A user who typed a wrong password can simply try again.
    if (aps == 22002 && !viewControllerIsFirstResponse() && !loginInitiative_) isAutoLoginPasswordWrong_ = true;
    code = aps != 0 ? static_cast<int32_t>(aps) : kErrGeneric;
  } else if (aps != 22007) {
    code = kErrGeneric;
  } else if (viewControllerIsFirstResponse()) {
    // Code 22007 is passed on here only with HTTP 401; 22007 with HTTP 500 becomes kErrGeneric. In
    // the branch below, 22007 is reported whatever the HTTP status was.
    code = http == 401 ? 22007 : kErrGeneric;
  } else {
    if (!loginInitiative_) isAutoLoginPasswordWrong_ = true;
    code = 22007;
  }
  lmCall(loginResultBlock, false, code);
  stopLoginTimer();
}

void LoginModel::restGetPlatformAccountToken(const mtc::platform::Notification& note) {
  log("LoginModel:restGetPlatformAccountToken");
  TRestErrorInfo_Api result{};
  if (!readRecord(note, "TRestErrorInfo_Api", &result)) return;
  if (cancelledLogin()) return;
  // The REST answers handled in this model count as successful with the value 1000. With the token
  // granted, the platform login follows with the user's own name and password, and its answer goes
  // to restPlatformApiLogin().
  if (result.dwErrorid == 1000) {
    log("restGetPlatformAccountToken:success");
    TMTWeiboLogin_Api web{};
    CopyField(web.achUsername, loginData_->userName(), 48);
    CopyField(web.achPassword, loginData_->password().reveal(), 64);
    if (CLoginCtrl* lc = lmLoginCtrl()) lc->LoginPlatformAPIReq(&web);
    WipeField(web.achPassword);
    return;
  }
  log(FormatText("restGetPlatformAccountToken:fail,dwErrorID:%d", static_cast<int>(result.dwErrorid)));
  const int32_t state = loginState();
  if (state == kStateLoggingIn) {
    setLoginState(kStateIdle, true);
  } else {
    log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateIdle));
  }
}

void LoginModel::restPlatformApiLogin(const mtc::platform::Notification& note) {
  log("restPlatformApiLogin");
  TRestErrorInfo_Api result{};
  if (!readRecord(note, "TRestErrorInfo_Api", &result)) return;
  if (cancelledLogin()) return;
  if (result.dwErrorid == 1000) {
    log("restPlatformApiLogin:success");
    OrbModel::setLoginPlatformApiSuccess(true);
    if (CRmtContactCtrl* rc = lmRmtContactCtrl()) {
      // A zeroed record, the user name (at most 64 characters) in its first
      // field.
      TMTAccountManagerSystem_Api account{};
      CopyField(account.achUsername, loginData_->userName(), 64);
      // The answer comes back to restGetAccountInfo(), which completes the user's data.
      rc->RestGetAccountInfoReq(&account);
    }
    lmPost("RestPlatformApiLoginSuccess");
    return;
  }
  const auto code = static_cast<int32_t>(result.dwErrorid);
  log(FormatText("restPlatformApiLogin:fail=%d", code));
  OrbModel::setLoginPlatformApiSuccess(false);
  const int32_t state = loginState();
  // The failure flag above is set in any state, but the views are told only while a login is
  // running.
  if (state != kStateLoggingIn) {
    log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateIdle));
    return;
  }
  setLoginState(kStateIdle, true);
  if (code == 100004 || code == 100005 || code == 100006) {
    // For these three codes the timer is stopped before the result is given, so that it cannot add
    // a timeout error to it.
    stopLoginTimer();
    lmCall(loginResultBlock, false, code);
  } else {
    lmCall(loginStateBlock, kStateLoggingIn);
  }
}

void LoginModel::restGetAccountInfo(const mtc::platform::Notification& note) {
  log("restGetAccountInfo");
  // Shared on the heap because the portrait requests finish after this handler has returned and
  // still need the record.
  auto account = std::make_shared<TMTWbParse_Quor_EntUser_Api>();
  if (!readRecord(note, "TMTWbParse_Quor_EntUser_Api", account.get())) return;
  TMTUserInfoFromAps_Api info{};
  if (CConfigCtrl* cc = lmConfig()) cc->GetUserInfoFromAps(&info, kLmSession);
  // The answer may describe an account other than the one now logged in, so it is used only if its
  // niid matches the APS information. The passwords in info are wiped before the test, which
  // covers both ways out.
  const bool same = FieldText(account->achNiid) == FieldText(info.achNiid);
  WipeField(info.achXmppPwd);
  WipeField(info.achOriginalPwd);
  if (!same) return;
  log("restGetAccountInfo:success");
  // For an automatic login the account's information is enough to stop the timer. A login by the
  // user keeps it running until the registration reports.
  if (!loginInitiative_) stopLoginTimer();
  auto contact = std::make_shared<ContactData>();
  translateWeiboInfo(*account, contact.get());
  // The portraits are fetched before the contact is handed on.
  const std::string urls[2] = {std::string(FieldText(account->achPortrait64)),
                               std::string(FieldText(account->achPortrait128))};
  if (urls[0].empty() && urls[1].empty()) {
    finishAccountInfo(contact, account);
    return;
  }
  // Without a fetcher of its own the model fetches over HTTP(S) on a
  // global queue (certificates checked, size and time capped).
  auto fetch = portraitFetcher ? portraitFetcher : [](const std::string& url, PortraitDone done) {
    mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.LoginPortrait")->async([url, done = std::move(done)] {
      done(NovadeskFunction::fetchPortraitOverHttp(url));
    });
  };
  struct Pending {
    std::shared_ptr<ContactData> contact;
    std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> account;
    // One count for each portrait. It is changed only in jobs on the model's queue, so a plain int
    // is enough. A fetcher must call done exactly once per address: a second call would finish too
    // early, and a missing one would leave the contact unpublished.
    int left = 2;
  };
  auto pending = std::make_shared<Pending>(Pending{contact, account});
  std::weak_ptr<LoginModel> weak = weak_from_this();
  for (int i = 0; i < 2; ++i) {
    auto done = [weak, pending, i](std::optional<std::vector<uint8_t>> bytes) {
      auto self = weak.lock();
      if (!self) return;
      // The fetcher may answer on a thread of its own, so the bytes are moved into a job on the
      // model's queue before the contact is touched.
      self->perform([pending, i, bytes = std::move(bytes)](LoginModel& m) mutable {
        (i == 0 ? pending->contact->portrait64 : pending->contact->portrait128) = std::move(bytes);
        if (--pending->left == 0) m.finishAccountInfo(pending->contact, pending->account);
      });
    };
    if (urls[i].empty()) {
      // A missing address counts as an answer without a picture, so the count still reaches 0.
      // With just the second address set, this call brings it from 2 to 1 and the fetch brings it
      // to 0.
      done(std::nullopt);
    } else {
      fetch(urls[i], done);
    }
  }
}

void LoginModel::finishAccountInfo(std::shared_ptr<ContactData> contact,
                                   std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> account) {
  // The contact and the account are stored before the block and the notification go out, so that
  // whoever receives those can already read both from OrbModel.
  OrbModel::setLoginUserContactData(contact);
  OrbModel::setLoginUserInfo(*account);
  lmCall(getLoginUserInfoBlock, true);
  saveLoginUserInformation();
  TMtTerminalName_Api name{};
  CopyField(name.achE164, FieldText(account->achE164), 32);
  CopyField(name.achAlias, FieldText(account->achEntname), 128);
  log(FormatText("SetTerminalNameCfgCmd restGetAccountInfo: name:%s", name.achAlias));
  // Replaces the name set at registration, which may have been the APS alias or the number because
  // this record had not arrived by then.
  if (CConfigCtrl* cc = lmConfig()) cc->SetTerminalNameCfgCmd(&name, kLmSession);
  lmPost("GetLoginUserContactDataSuccess");
  if (saveContactHook) {
    saveContactHook(*contact, 4);
  } else {
    log("LoginModel: no contact store, the login user's contact is not saved");
  }
  // Asked only for customer 2 and only while no room is stored, so a repeated account answer does
  // not ask again.
  if (NDVersionUtil::readNovadeskCustomer() == 2 && !OrbModel::getPersonalMeetingRoom()) askPersonalMeetingRoom();
}

void LoginModel::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api& info, ContactData* contact) {
  if (contact == nullptr) return;
  auto text = [](auto& field) { return std::string(FieldText(field)); };
  contact->niid = text(info.achNiid);
  contact->jid = text(info.achJid);
  contact->account = text(info.achAccount);
  contact->email = text(info.achEntmail);
  contact->e164 = text(info.achE164);
  contact->phoneNo = text(info.achMobilenum);
  contact->extNum = text(info.achExtnum);
  contact->userDomainNiid = text(info.achUserdomainniid);
  contact->userDomainName = text(info.achUserdomainname);
  contact->deviceType = text(info.achDevicetype);
  contact->name = text(info.achEntname);
  contact->brief = text(info.achBrief);
  // Only the first department is taken. With a count of 0 the array holds no entry to read, and
  // the contact's field is left as it was.
  if (info.tWbparsequordepts.dwDeptnum > 0) {
    contact->department = text(info.tWbparsequordepts.atQuordept[0].achDepartmentname);
  }
  contact->sort = contact->name;
}

void LoginModel::registerMeetingServierCallback(const mtc::platform::Notification& note) {
  log("registerMeetingServierCallback");
  int32_t protocol = 0;
  int32_t reason = 0;
  // Both values are needed. If either is missing, nothing is configured, no result is reported and
  // no retry is planned.
  if (!readRecord(note, "EmConfProtocol_Api", &protocol) || !readRecord(note, "EmRegFailedReason_Api", &reason)) {
    return;
  }
  CConfigCtrl* cc = lmConfig();
  if (cc) cc->SetCallProtocolCfgCmd(static_cast<uint32_t>(protocol), kLmSession);
  if (CMeetingCtrl* mc = lmMeetingCtrl()) mc->GetAPIVersionReq(1);  // emMcAPIVersion
  const bool ok = reason == 100;
  if (ok) {
    log(FormatText("registerMeetingServierCallback:success,Protocol:%d", protocol));
    if (cc) cc->SetCallProtocolCfgCmd(static_cast<uint32_t>(protocol), kLmSession);
    if (protocol == 5 && cc) cc->SetAnswerModeCfgCmd(1, kLmSession);
    // A successful registration completes the login for the views. The timer is stopped first, so
    // that it cannot report a failure after this success.
    stopLoginTimer();
    lmCall(loginResultBlock, true, 0);
  } else {
    log(FormatText("registerMeetingServierCallback:fail,Protocol:%d,reason:%d", protocol, reason));
  }
  OrbModel::setRegisterMeetingServerSuccess(ok);
  // Reasons 1, 72 and 90 are not retried, nor is anything after a logout by the user. Other
  // failures are tried again while the state is kStateLoggingIn. A retry that fails comes back
  // here and plans the next one, until setLoginState() leaves that state and drops it.
  if (!ok && !logoutInitiative_ && reason != 1 && reason != 72 && reason != 90) {
    if (loginState() == kStateLoggingIn) {
      scheduleRegisterRetry();
    } else {
      log(FormatText("registerMeetingServierCallback: no retry in state %d", loginState()));
    }
  }
  // Posted for failures as well. The outcome was stored in OrbModel above, where receivers can
  // read it.
  lmPost("RegisterMeetingServerResult");
}

void LoginModel::imLoginResult(const mtc::platform::Notification& note) {
  log("imLoginResult");
  TImComm_Api result{};
  if (!readRecord(note, "TImComm_Api", &result)) return;
  // The handle is stored before the error is checked, so it is replaced by a failed login too.
  OrbModel::setImHandle(result.dwHandle);
  if (result.dwErrID != 0) {
    log("imLoginResult:fail");
    OrbModel::setLoginImSuccess(false);
    log(FormatText("TImComm_Api dwErrID:%u,dwHandle:%u,dwReserved:%u", result.dwErrID, result.dwHandle, result.dwParam));
    return;
  }
  log("imLoginResult:success");
  OrbModel::setLoginImSuccess(true);
  CImCtrl* ic = lmImCtrl();
  if (ic == nullptr) return;
  const uint32_t handle = result.dwHandle;
  ic->ImSetReadyReq(handle);
  const std::string temp = ConfigFileController::getImTemporaryPath();
  // Without a folder the adapter's path is left unset and the IM login carries on.
  if (temp.empty()) {
    log("LoginModel: no private IM temporary folder, not set");
  } else {
    ic->ImIosSetTempPathCmd(handle, temp.c_str());
  }
  const std::string niid = OrbModel::getLoginUserNiid();
  ic->ImSetFileSavePathReq(handle, DataFolders::getP2pChatPicturesPathByAccountChar(niid.c_str()).c_str());
  TImSetUserState_Api state{};
  CopyField(state.achNo, OrbModel::getLoginUserJid(), 64);
  state.emState = 3;
  state.bStatevalid = OrbModel::getLoginImSuccess() ? 1 : 0;
  state.bGkconnected = OrbModel::getRegisterMeetingServerSuccess() ? 1 : 0;
  // The flag is marked valid only when it is 1. If the registration has not succeeded yet, both
  // are 0, so the server is not told that it failed.
  state.bGkconnectedvalid = state.bGkconnected;
  ic->ImModifySelfStateReq(handle, &state);
}

void LoginModel::imDisconnected(const mtc::platform::Notification&) {
  log("imDisconnected");
  OrbModel::setLoginImSuccess(false);
  // An ordinary disconnect only clears the IM flag. The rest runs after notice 23003 from
  // apsLoginResult(): the old login is finished with logoutResult(), then the servers are logged
  // in to again without a new APS login.
  if (!apsLoginChanged_.load()) return;
  logoutResult();
  apsLoginChanged_.store(false);
  const int32_t state = loginState();
  // Looked at after logoutResult(): the new login starts only from idle, so a login in another
  // state is not overrun.
  if (state != kStateIdle) {
    log(FormatText("Login,ChangeLoginState stop,oldState:%d,newState:%d", state, kStateLoggingIn));
    return;
  }
  setLoginState(kStateLoggingIn, true);
  lmCall(loginStateBlock, kStateLoggingIn);
  loginServerAfterApsSuccess();
}

void LoginModel::agentLoginResult(const mtc::platform::Notification& note) {
  log("agentLogInResult");
  TNMSLogInResult_Api result{};
  if (!readRecord(note, "TNMSLogInResult_Api", &result)) return;
  if (result.bLoginOk != 0) {
    log("agentLogInResult:success");
  } else {
    log(FormatText("agentLogInResult:fail=%d", static_cast<int>(result.emReason)));
  }
}

void LoginModel::imMemberOnlineStateChange(const mtc::platform::Notification& note) {
  log("imMemberOnlineStateChange");
  TDeviceOnlineState_Api device{};
  if (!readRecord(note, "TDeviceOnlineState_Api", &device)) return;
  const int32_t state = NovadeskFunction::translateContactState(device.emState);
  const int32_t type = NovadeskFunction::translateDeviceType(device.emDevicetype);
  // Reports about other people's devices end here.
  if (device.bSelf == 0) return;
  // A first report passes the device on as online, whatever its state. Later reports matter only
  // when the translated state is 6 or more, and then the device is passed on as gone; a later
  // report with state 3, say, changes nothing.
  if (device.bFirst != 0) {
    OrbModel::setIsLoginAtOtherDeviceBeforeMe(device.bLoginbeforeme != 0);
    lmCall(selfOnlineStateChangedBlock, type, true);
  } else if (state >= 6) {
    OrbModel::setIsLoginAtOtherDeviceBeforeMe(false);
    lmCall(selfOnlineStateChangedBlock, type, false);
  }
}

void LoginModel::dcsLoginSrvResponse(const mtc::platform::Notification& note) {
  log("dcsLoginSrvResponse");
  TDCSResult_Api result{};
  if (!readRecord(note, "TDCSResult_Api", &result)) return;
  // The outcome is only logged, so a failed data conference does not fail the login.
  log(result.bSuccess != 0 ? std::string("dcsLoginSrvResponse:success")
                           : FormatText("dcsLoginSrvResponse:failed = %d", static_cast<int>(result.dwErrorcode)));
}

void LoginModel::dcsLogoutResponse(const mtc::platform::Notification& note) {
  log("dcsLogoutResponse");
  TDCSResult_Api result{};
  if (!readRecord(note, "TDCSResult_Api", &result)) return;
  log(result.bSuccess != 0 ? std::string("dcsLogoutResponse:success")
                           : FormatText("dcsLogoutResponse:failed = %d", static_cast<int>(result.dwErrorcode)));
}

void LoginModel::serverAddresChangedNotify(const mtc::platform::Notification& note) {
  log("serverAddresChangedNotify");
  auto addrs = std::make_unique<TServerAddrs_Api>();
  if (!readRecord(note, "TServerAddrs_Api", addrs.get())) return;
  // The count comes from the notification, so it is capped at the 32 entries the loop may read: a
  // count of 40 is handled as 32.
  const uint32_t count = std::min<uint32_t>(addrs->dwServerAddrNum, 32);
  for (uint32_t i = 0; i < count; ++i) {
    const TServerAddr_Api& entry = addrs->atServerAddr[i];
    switch (entry.emType) {
      case 0:
        log("aps changed，login");
        // A new APS server means a complete new login, which goes through the other servers as
        // well. That is why the function returns here and skips the remaining entries of the list.
        logout(false, false);
        login(false, false);
        return;
      case 1: {
        log("im changed,login");
        TMtXMPPInfo_Api xmpp{};
        TMTUserInfoFromAps_Api info{};
        if (CConfigCtrl* cc = lmConfig()) {
          // The IM address and the password are read from the adapter's configuration and not from
          // the entry, which is used here only for its type.
          cc->GetXMPPCfg(&xmpp, kLmSession);
          cc->GetUserInfoFromAps(&info, kLmSession);
        }
        WipeField(xmpp.achPassword);
        const std::string e164 = OrbModel::getLoginUserE164();
        const std::string niid = OrbModel::getLoginUserNiid();
        TImUserLogin_Api im{};
        lmFillImLogin(im, info, xmpp, "np", e164, niid);
        WipeField(info.achXmppPwd);
        WipeField(info.achOriginalPwd);
        // Either kind of address is enough. With neither, the request is skipped and the loop goes
        // on with the next entry.
        if (xmpp.dwIp != 0 || xmpp.achIpv6[0] != '\0') {
          if (CImCtrl* ic = lmImCtrl()) ic->ImUserLoginReq(&im);
        } else {
          log("im changed,login failed ip=0");
        }
        WipeField(im.achUserpwd);
        break;
      }
      case 3: {
        log("nms changed, login");
        TMtNMSAddr_Api nms{};
        // Unlike step 9 of the login, the address is taken from the entry itself.
        nms.dwIp = entry.dwIpv4;
        CopyField(nms.achDomain, FieldText(entry.achDomain), 128);
        nms.dwPort = entry.dwPort;
        CopyField(nms.achIpv6, FieldText(entry.achIpv6), 64);
        if (CLoginCtrl* lc = lmLoginCtrl()) lc->SetNMSCfgCmd(nms);
        break;
      }
      case 11: {
        log("NiPlatform changed,login");
        const std::string ipv6(FieldText(entry.achIpv6));
        const std::string address =
            !ipv6.empty() ? ipv6 : NetUtil::getIpStringFromValue(static_cast<int32_t>(entry.dwIpv4));
        // Starts the platform chain from the token again, so the platform login and the account's
        // information follow from the answers.
        if (CMeetingCtrl* mc = lmMeetingCtrl()) mc->RestGetPlatformAccountTokenReq(address.c_str());
        break;
      }
      case 12:
        log("VRS changed,login");
        loginVrs();
        break;
      case 13:
        loginDcs();
        break;
      case 14:
        log("NS changed, login");
        if (NDVersionUtil::verisonNeedPushNotification()) loginPushServer();
        break;
      case 16:
        log("WebRtc changed,login");
        registerRtc();
        break;
      // The types from here on are only logged and need no new login. A type without a case of its
      // own goes to default, so one that needs a login has to be added above.
      case 2: log("sus changed,not login"); break;
      case 4: log("nts changed,not login"); break;
      case 5: log("sip changed,not login"); break;
      case 6: log("NonH323 changed,not login"); break;
      case 7: log("StdH323 changed,not login"); break;
      case 8: log("NTP changed,not login"); break;
      case 9: log("VOD changed,not login"); break;
      case 10: log("NiMeeting changed,not login"); break;
      case 15: log("KIS changed,not login"); break;
      case 17: log("emServerTypeEnd_Api changed,not login"); break;
      default:
        log(FormatText("serverAddresChangedNotify: unknown server type %d, ignored", entry.emType));
        break;
    }
  }
}

void LoginModel::getAPIVersionResponse(const mtc::platform::Notification& note) {
  log("LoginModel:getAPIVersionResponse");
  TRestErrorInfo_Api result{};
  TMTAPIVersionInfo_Api version{};
  if (!readRecord(note, "TRestErrorInfo_Api", &result)) return;
  // The error record is checked before the version is read. After a failed request the earlier
  // setting stays as it is; after a good one, level 2 switches the automatic type on and level 1
  // switches it off.
  if (result.dwErrorid != 1000) return;
  if (!readRecord(note, "TMTAPIVersionInfo_Api", &version)) return;
  OrbModel::setCreateMeetingSupportAutoType(version.dwApiLevel >= 2);
}

// The room's answers read these records (src/loginmodel_room.cpp).
template bool LoginModel::readRecord(const mtc::platform::Notification&, const char*, TRestErrorInfo_Api*) const;
// The template's body is in this source file, so code elsewhere can link only to the record types
// instantiated here. Reading a further type there needs another such line.
template bool LoginModel::readRecord(const mtc::platform::Notification&, const char*, TMTPeronalTemplate_Api*) const;
template bool LoginModel::readRecord(const mtc::platform::Notification&, const char*, TConfE164TemplateId*) const;

}  // namespace orb
