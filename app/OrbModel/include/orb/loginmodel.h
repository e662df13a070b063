#pragma once
// LoginModel: the desktop's login state machine. The login window owns one,
// sets its callback properties and calls it to log in, cancel and log out;
// the meeting list asks it to register with the meeting server again.
//
// The model reaches the client API only through the adapter owner
// (MtEntityPtr()->GetLoginCtrl() ...) and learns the results from the
// adapters' notifications (named by the decimal event number).
//
// Threads: every handler, every step and every callback runs on the model's
// own serial queue; `loginState` and the flags are only touched there. The
// public operations the views call (login, cancelLogin, logout, ...) only
// enqueue their work and return. The login, logout and registration-retry
// timers run on the main queue with the injected clock. Members documented
// "on the queue" must be called from the model's queue (tests: perform()).
//
// Passwords and tokens are held in wiped buffers and never logged.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orb/orbmodel.h"

struct TMtXAPSvr_Api;
struct TMtUserPrevilege_Api;
struct TMTUserInfoFromAps_Api;
struct TMTWbParse_Quor_EntUser_Api;

namespace mtc::platform {
struct Notification;
}

namespace orb {

class LoginData;
class MainTimer;
class ModelQueue;
struct ContactData;
struct SystemFacts;

// The state of an automatic choice among the editions' default servers
// (the login window's; no path of the login uses it).
class AutoServerModel : public OrbModel {
 public:
  AutoServerModel();
  ~AutoServerModel() override;

  uint64_t selectednovadeskAutoServerIndex() const { return selectednovadeskAutoServerIndex_; }
  void setSelectednovadeskAutoServerIndex(uint64_t index) { selectednovadeskAutoServerIndex_ = index; }
  uint64_t novadeskAutoLoginCount() const { return novadeskAutoLoginCount_; }
  void setNovadeskAutoLoginCount(uint64_t count) { novadeskAutoLoginCount_ = count; }

  // The default server to use: nothing for the Orb edition; otherwise the
  // index is reduced to its lowest bit (and stored back) and customer 0 with
  // index 0 gives server 1, customer 1 with index 0 server 2, every other
  // case server 3.
  std::optional<std::string> getNovadeskAutoLoginServer();

  // The three default servers (settings; the edition's build sets them).
  static void setNovadeskAutoServers(std::string server1, std::string server2, std::string server3);
  // The editions' default address servers of a login with automatic
  // addressing: customer 2, customer 3, any other (settings as well).
  static void setDefaultApsServers(std::string customer2, std::string customer3, std::string other);

 private:
  uint64_t selectednovadeskAutoServerIndex_ = 0;
  uint64_t novadeskAutoLoginCount_ = 0;
};

// A saved user of the login window (the entries of the login-user list):
// "Username", "SavePassword", "AutoLogin". The password is not part of it
// (it is in the Secret Service).
struct SavedLoginUser {
  std::string userName;
  bool savePassword = false;
  bool autoLogin = false;
};

class LoginModel : public AutoServerModel, public std::enable_shared_from_this<LoginModel> {
 public:
  // Login states.
  // The reachability monitor's change notification (observed from init).
  static constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";
  static constexpr int32_t kStateIdle = 0;        // "PreLogin"
  static constexpr int32_t kStateLoggingIn = 1;   // logging in, and logged in
  static constexpr int32_t kStateCancelled = 2;   // "CancelLogin"
  static constexpr int32_t kStateLoggingOut = 4;

  // Login error codes the model itself reports.
  static constexpr int32_t kErrNoImServer = 20000;
  static constexpr int32_t kErrGeneric = 21000;

  // Seconds of the timers.
  static constexpr double kLoginTimeoutSeconds = 60.0;
  static constexpr double kLogoutTimeoutSeconds = 10.0;
  static constexpr double kRegisterRetrySeconds = 6.0;

  // The model with its observers registered and the saved users read
  // (`init`). Always made shared: the queued work holds it weakly.
  static std::shared_ptr<LoginModel> create();
  ~LoginModel() override;
  LoginModel(const LoginModel&) = delete;
  LoginModel& operator=(const LoginModel&) = delete;

  // ---- callback properties (set by the view before it calls the model;
  // called on the model's queue, so the view hops to its own thread)
  std::function<void(bool ok, int32_t reason)> loginPrepareBlock;
  std::function<void(bool success, int32_t code)> loginResultBlock;
  std::function<void(bool reachable)> netWorkBlock;
  std::function<void(int32_t state)> loginStateBlock;
  std::function<void(bool ok)> getLoginUserInfoBlock;
  std::function<void(int32_t deviceType, bool online)> selfOnlineStateChangedBlock;
  std::function<void()> personalMeetingRoomBlock;

  // The facts the network readers take (tests inject their own; on the
  // queue or before the first login).
  void setSystemFacts(const SystemFacts& facts);

  // Hooks filled by other models: the store of the login user's contact
  // (none: logged, skipped), and the fetcher of a portrait URL's bytes
  // (asynchronous; a failure: no portrait; none: HTTP(S) on a global queue).
  std::function<void(const ContactData& contact, int32_t operationType)> saveContactHook;
  using PortraitDone = std::function<void(std::optional<std::vector<uint8_t>> bytes)>;
  // The RTC media helper's set-up after an APS success on RTC (ability 1
  // with the account's HD right, else 0); none: logged.
  std::function<void(int32_t ability)> rtcMediaInitHook;
  std::function<void(const std::string& url, PortraitDone done)> portraitFetcher;

  // ---- what the views call (each enqueues its work on the model's queue)

  // Starts a login: initiative YES for the login button, NO for automatic
  // re-logins; the foreground flag is only logged.
  void login(bool isInitiative, bool isForeground);
  void configAutoLogin();
  void autoLogin();
  bool isAutoLogin() const;
  void cancelLogin();
  // Registers with the RTC meeting server again (the meeting list).
  void registerMeetingServer();
  // The login window also starts the login timer.
  void startLoginTimer();

  // Runs fn on the model's queue (the views' and tests' way to reach the
  // members that run there).
  void perform(std::function<void(LoginModel&)> fn);
  // Waits until the model's queue has nothing pending (tests; in manual
  // mode it drains the queues on this thread).
  bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // True while the calling thread runs one of the model's queued blocks.
  bool isOnModelQueue() const;

  // ---- properties (read on the queue; loginState from anywhere)
  // The account being logged in: the login window fills it before it calls
  // login (or through perform); the model reads and changes it on the queue
  // and hands the process state a copy.
  std::shared_ptr<LoginData> loginData() const { return loginData_; }
  int32_t loginState() const { return loginState_.load(std::memory_order_acquire); }
  TMtXAPSvr_Api tMtXApsServer() const;
  TMtUserPrevilege_Api tMtUserPrevilege() const;
  int64_t lastNetworkStatus() const { return lastNetworkStatus_; }
  int64_t currentNetworkStatus() const { return currentNetworkStatus_; }
  bool loginInitiative() const { return loginInitiative_; }
  bool logoutInitiative() const { return logoutInitiative_; }
  bool isAutoLoginPasswordWrong() const { return isAutoLoginPasswordWrong_; }
  bool apsLoginChanged() const { return apsLoginChanged_.load(); }
  bool netDisconnectInMeeting() const { return netDisconnectInMeeting_; }
  bool isImUserDisconnect() const { return isImUserDisconnect_; }
  bool isWillSleep() const { return isWillSleep_; }
  // Set by the login window around sleep and wake (enqueued).
  void setIsWillSleep(bool willSleep);
  bool hasLoginTimer() const { return loginTimeoutTimer_ != nullptr; }
  bool hasLogoutTimer() const { return logoutTimeoutTimer_ != nullptr; }
  bool hasRegisterRetry() const { return registerRetryTimer_ != nullptr; }

  // ---- the steps of a login (on the queue)
  void login();
  void setApsAddress();
  void loginAps();
  void loginServerAfterApsSuccess();
  void registerRtc();
  void registerRtcFromAps();
  void registerMeetingServerFromAps(const TMTUserInfoFromAps_Api& info);
  void registerRtcFromAps(const TMTUserInfoFromAps_Api& info);
  void unRegisterMeetingServer();
  void unRegisterRtc();
  void loginDcs();
  void loginVrs() {}
  void loginPushServer() {}
  void logoutCsv() {}
  void reLoginCsvByLoginAtOtherDevice() {}
  void changeLocalIp();
  void stopLoginTimer();
  void loginTimeout();
  void startLogoutTimer();
  void stopLogoutTimer();
  void logoutTimeout();

  // ---- the result handlers (on the queue; the observers enqueue them)
  void apsLoginResult(const mtc::platform::Notification& note);
  void restGetPlatformAccountToken(const mtc::platform::Notification& note);
  void restPlatformApiLogin(const mtc::platform::Notification& note);
  void restGetAccountInfo(const mtc::platform::Notification& note);
  void registerMeetingServierCallback(const mtc::platform::Notification& note);
  void imLoginResult(const mtc::platform::Notification& note);
  void imDisconnected(const mtc::platform::Notification& note);
  void agentLoginResult(const mtc::platform::Notification& note);
  void imMemberOnlineStateChange(const mtc::platform::Notification& note);
  void dcsLoginSrvResponse(const mtc::platform::Notification& note);
  void dcsLogoutResponse(const mtc::platform::Notification& note);
  void serverAddresChangedNotify(const mtc::platform::Notification& note);
  void getAPIVersionResponse(const mtc::platform::Notification& note);
  // The personal meeting room (src/loginmodel_room.cpp). 4162: the room
  // into the process state's template and room, then personalMeetingRoomBlock;
  // 99987 (no room yet): the default template sent for creation; another
  // code: logged, personalMeetingRoomBlock. 4160: the new room's ids into
  // the room and the template, then personalMeetingRoomBlock; a failure is
  // only logged.
  void getPersonalMeetingRoomNotify(const mtc::platform::Notification& note);
  void createPersonalMeetingRoomNotify(const mtc::platform::Notification& note);
  // Asks the platform for the user's personal meeting room (answer 4162).
  void askPersonalMeetingRoom();
  // The room created when the platform has none: named "<name>的会议" after
  // the login user's contact, H.264 at 4096 kbit/s, up to 192 terminals,
  // the login user as speaker, chairman and only invited member.
  static std::shared_ptr<TMTPeronalTemplate_Api> makeDefaultPersonalTemplate();
  // The template's values into the room object (null: nothing).
  static void translateTMTPeronalTemplate(const TMTPeronalTemplate_Api& t, PersonalMeetingRoomData* room);
  // The account record into the contact (the portraits are fetched later).
  static void translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api& info, ContactData* contact);

  // =====================================================================
  // ---- network changes, logout and saved users
  // (src/loginmodel_logout.cpp; all on the queue unless said otherwise;
  // state changes go through setLoginState, the timers through
  // start/stopLogoutTimer and stopLoginTimer)

  std::function<void(bool done, bool initiative)> logoutResultBlock;
  std::function<void(const std::optional<std::string>& storeName, int32_t zero)> loginCoreDataBlock;

  // The reachability monitor's change (0 not reachable, 1 reachable);
  // enqueued.
  void reachabilityChanged(int64_t status);
  // Logs out (initiative YES when the user asked for it); enqueued.
  void logout(bool isInitiative, bool isBackground);
  // Ends the blocked state after an automatic login failed on the
  // password; enqueued.
  void logoutWhenAutoLoginPasswordWrong();

  void logoutAllServer();
  void logoutResult();
  void imUserDisconnect(const mtc::platform::Notification& note);
  void saveLoginUserInformation();
  void saveLoginUserDictionaryToLoginUserArray(const SavedLoginUser& user);
  void readLastUserInformation();
  void setLoginCoreDataName(const std::string& name);
  void setLastLoginCoreDataName();
  void clearLoginCoreDataContext() {}
  const std::vector<SavedLoginUser>& allLoginUserArray() const { return allLoginUserArray_; }

  // The saved passwords are in the Secret Service (orb/passwordstore.h),
  // asked on the queue; the item of a user exists only while its
  // "SavePassword" is YES. The login page reads whether "save password" can
  // be offered and, if not, why (any thread: what the last look on the
  // queue found; init looks, and so does every save).
  bool isSavePasswordAvailable() const;
  std::string savePasswordUnavailableReason() const;
  // Tests: the delayed re-logins and reports not run yet.
  size_t pendingDelayedBlocks() const;

 private:
  struct SavedUsersState;  // the password store, the delayed blocks
  static std::shared_ptr<SavedUsersState> makeSavedUsersState();
  // Runs fn on the queue `seconds` later (a main-queue timer), while the
  // model lives.
  void runAfter(double seconds, std::function<void(LoginModel&)> fn);
  // The body of logout(isInitiative, isBackground), on the queue.
  void logoutOnQueue(bool isInitiative, bool isBackground);
  // Looks at the Secret Service and keeps the answer for the login page.
  void checkPasswordStore();
  std::shared_ptr<SavedUsersState> savedUsers_ = makeSavedUsersState();

 public:
  // ---- end of network changes, logout and saved users
  // =====================================================================

 protected:
  LoginModel();
  // Registration of the observed events and the saved users (after the
  // model is shared).
  void init();

 private:
  struct Records;  // the API records the model keeps (loginmodel_records.h)

  // The record under key into *out (zeroed first): false, logged, when it
  // is missing or not of the record's size.
  template <class T>
  bool readRecord(const mtc::platform::Notification& note, const char* key, T* out) const;
  // After the user cancelled (state 2): logs "_loginState == CancelLogin";
  // the handler then does nothing.
  bool cancelledLogin() const;
  // The process state's copy of loginData.
  void publishLoginData();
  // Logs to the console log and the stack log.
  void log(const std::string& text) const;
  // Changes the state with its log line ("SetLoginState" / "ChangeLoginState").
  void setLoginState(int32_t state, bool change = false);
  // Runs a handler on the queue for a notification.
  void enqueueNote(void (LoginModel::*handler)(const mtc::platform::Notification&),
                   const mtc::platform::Notification& note);
  // The registration retry after a failed registration (dropped by a new
  // login and by a logout).
  void scheduleRegisterRetry();
  void dropRegisterRetry();
  // The account information once its portraits are there.
  void finishAccountInfo(std::shared_ptr<ContactData> contact,
                         std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> account);
  // The login timer armed (on the queue; startLoginTimer enqueues it).
  void armLoginTimer();
  // A main-queue timer whose firing runs fn on the queue while the slot
  // still holds this timer's id.
  std::shared_ptr<MainTimer> makeTimer(double seconds, uint64_t LoginModel::*slot, void (LoginModel::*fn)());
  void registerRetryFired();

  std::shared_ptr<LoginData> loginData_;
  std::atomic<int32_t> loginState_{kStateIdle};
  std::unique_ptr<Records> records_;
  int64_t lastNetworkStatus_ = 0;
  int64_t currentNetworkStatus_ = 0;
  bool loginInitiative_ = false;
  bool logoutInitiative_ = false;
  bool isAutoLoginPasswordWrong_ = false;
  std::atomic<bool> apsLoginChanged_{false};
  bool netDisconnectInMeeting_ = false;
  bool isImUserDisconnect_ = false;
  bool isWillSleep_ = false;
  // The timers on the main queue (null: none). A timer that fires after it
  // was replaced or stopped finds another (or no) timer here and does nothing.
  std::shared_ptr<MainTimer> loginTimeoutTimer_;
  std::shared_ptr<MainTimer> logoutTimeoutTimer_;
  std::shared_ptr<MainTimer> registerRetryTimer_;
  uint64_t loginTimerId_ = 0;
  uint64_t logoutTimerId_ = 0;
  uint64_t registerRetryId_ = 0;
  uint64_t nextTimerId_ = 0;
  std::vector<SavedLoginUser> allLoginUserArray_;
  std::unique_ptr<ModelQueue> queue_;  // the model's serial queue
};

}  // namespace orb
