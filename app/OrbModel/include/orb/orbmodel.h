#pragma once
// OrbModel: the base of every desktop model and the process state that all
// models and views see alike (the started stack, the logged-in account's
// records and rights, the registration protocol, meeting flags, the
// context-id counters), kept once per process behind class operations.
//
// Threads: the flags and numbers are atomics (read and written whole from
// any thread); the texts and objects sit under one lock and are handed out
// as snapshots (a copied text, a shared_ptr<const> that a later set does not
// change). The two context-id counters and the personal-room template each
// have a lock of their own.
//
// saveLog writes one INFO line of the module "MDL_MTAPI_BS" into the stack
// log, the text as the argument of "%s" (a percent sign stays as it is).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orb/logindata.h"
#include "orb/modeldata.h"

struct TMTUserInfoFromAps_Api;
struct TMTWbParse_Quor_EntUser_Api;
struct TMtUserPrevilege_Api;
struct TMTPeronalTemplate_Api;
struct TMTInstantConference_Api;

namespace orb {

// Where the context-id counters are kept per store name: by default the
// configuration files ("ContextID.plist", "HistoryContextID.plist" of
// ConfigFileController). Reads of a missing key answer 0.
class ContextIdStore {
 public:
  virtual ~ContextIdStore() = default;
  virtual uint32_t readChatContextIDByKey(const std::string& key) = 0;
  virtual uint32_t readHistoryContextIDByKey(const std::string& key) = 0;
  virtual void saveChatContextID(uint32_t id, const std::string& key) = 0;
  virtual void saveHistoryContextID(uint32_t id, const std::string& key) = 0;
};

class OrbModel {
 public:
  using Dictionary = std::map<std::string, std::string>;

  OrbModel();
  // Cancels the two-party calls still waiting and removes the model from the default notification centre.
  virtual ~OrbModel();
  OrbModel(const OrbModel&) = delete;
  OrbModel& operator=(const OrbModel&) = delete;

  // ---- the stack log
  static void saveLog(std::string_view text);
  // The stack-log line of a console-log line (orb::ConsoleLog). The console
  // log and the application log are the same file here, so a saveLog of the
  // same text that follows it at once on the same thread (the "console and
  // application log" pair) adds no second line: one line per event.
  static void saveConsoleLog(std::string_view text);

  // ---- process state: objects (snapshots; null is "none")
  static std::shared_ptr<const LoginData> getLoginData();
  static void setLoginData(std::shared_ptr<const LoginData> data);
  static std::shared_ptr<const ContactData> getLoginUserContactData();
  static void setLoginUserContactData(std::shared_ptr<const ContactData> data);
  static std::shared_ptr<const PersonalMeetingRoomData> getPersonalMeetingRoom();
  static void setPersonalMeetingRoom(std::shared_ptr<const PersonalMeetingRoomData> room);
  static std::shared_ptr<const ChatroomData> getMeetingChatroomData();
  static void setMeetingChatroomData(std::shared_ptr<const ChatroomData> room);
  static std::shared_ptr<const Bytes> getStaticPicture();
  static void setStaticPicture(std::shared_ptr<const Bytes> picture);
  // The running meeting's object: made once at start, never replaced.
  static std::shared_ptr<MeetingDetailData> getOngoingMeetingDetailData();
  // The personal room's template (held until clearLoginUserInfo).
  static std::shared_ptr<const TMTPeronalTemplate_Api> getLoginUserPersonalMeetingRoomTemplate();
  static void setLoginUserPersonalMeetingRoomTemplate(std::shared_ptr<const TMTPeronalTemplate_Api> t);

  // ---- process state: texts (copies; empty is "none")
  static std::string getMtTerminalTypeName();
  static void setMtTerminalTypeName(std::string_view v);
  static std::string getMtAppVersion();
  static void setMtAppVersion(std::string_view v);
  static std::string getPlatformVersion();
  static void setPlatformVersion(std::string_view v);
  static std::string getServerTimeString();
  static void setServerTimeString(std::string_view v);
  static std::string getStaticPicturePath();
  static void setStaticPicturePath(std::string_view v);
  static std::string getMeetingChatroomId();
  static void setMeetingChatroomId(std::string_view v);
  static std::string getMeetingAgendaId();
  static void setMeetingAgendaId(std::string_view v);
  static std::string getSystemVersion();
  static void setSystemVersion(std::string_view v);

  // ---- process state: flags and numbers
#define ORB_STATE_SCALARS(X)                                                                              \
  X(bool, ReInitDssSuccess) X(bool, IsInMeeting) X(bool, IsMeetingInComing) X(bool, IsCreatingMeeting)    \
  X(bool, MtStarted) X(int32_t, MtServiceType) X(int32_t, RegisterProtocol) X(bool, NationalSecretTLS)    \
  X(uint32_t, ImHandle) X(bool, LoginPlatformApiSuccess) X(bool, LoginImSuccess)                          \
  X(bool, RegisterMeetingServerSuccess) X(bool, PasswordMeeting) X(bool, IsInFocusMode)                   \
  X(bool, IsLoginAtOtherDeviceBeforeMe) X(uint32_t, ServerTime) X(int32_t, MeetingType)                   \
  X(bool, CallingViewClosed) X(bool, IsAcceptMeetingByPhone) X(bool, LocalCrteateDataMeeting)             \
  X(bool, NeedKeepCameraCaptureWhenMiniaturize) X(bool, UseOpenglRender) X(bool, CreateMeetingSupportAutoType)
#define ORB_STATE_SCALAR_DECL(type, name) \
  static type get##name();                \
  static void set##name(type v);
  ORB_STATE_SCALARS(ORB_STATE_SCALAR_DECL)
#undef ORB_STATE_SCALAR_DECL
  // The calling view's flag is set under this name.
  static void setMeetingCallingViewClosed(bool v) { setCallingViewClosed(v); }

  // ---- the login user's records (copies; zero at start)
  // The APS user record; the XMPP and original passwords it carries are
  // not kept (zeroed in the copy).
  static void setLoginUserInfoFromAps(const TMTUserInfoFromAps_Api& info);
  static std::shared_ptr<const TMTUserInfoFromAps_Api> getLoginUserInfoFromAps();
  static std::string getLoginUserE164();
  static std::string getLoginUserJid();
  static std::string getLoginUserNiid();
  static bool getIsGuest();
  // The platform user record; makes LoginUserContactData when missing and
  // fills it (jid, then translateWeiboInfo).
  static void setLoginUserInfo(const TMTWbParse_Quor_EntUser_Api& info);
  static std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> getLoginUserInfo();
  static bool getEditNameEnable();
  static void setLoginUserPrevilege(const TMtUserPrevilege_Api& previlege);
  static std::shared_ptr<const TMtUserPrevilege_Api> getLoginUserPrevilege();
  static bool getUserDCSEnable();
  static bool getMeetingAgendaEnable();
  static bool getServerPortMeetingEnable();
  static bool getIsCreateMeetingEnable();
  static bool getisEnableVideo();
  // Logout: zero the platform user and privilege records, drop the login
  // contact and the personal room, free the template. The APS record and
  // the flags stay.
  static void clearLoginUserInfo();

  // ---- the account's other devices
  static void setLoginAtOtherDeviceWithDictionary(const Dictionary& device);
  static void removeLoginAtOtherDeviceDictionaryByDeviceName(std::string_view name);
  static std::vector<Dictionary> getLoginAtOtherDeviceList();

  // ---- context ids (per store name)
  // Where the counters are kept (null: the configuration files again).
  static void setContextIdStore(std::shared_ptr<ContextIdStore> store);
  // Switches to the account's counters (nothing: key none, counters 0). The
  // chat counter starts at the saved value, but never below the largest id
  // the account's store holds (see raiseChatContextID).
  static void readContextId(std::optional<std::string_view> storeName);
  // The store of `storeName` holds chat records with ids up to `largest`:
  // that store's chat counter never starts, nor stays, below it (a lost or
  // unreadable counter file must not hand out ids stored records hold). A
  // raised counter is saved.
  static void raiseChatContextID(std::string_view storeName, uint32_t largest);
  static std::optional<std::string> getContextIdKey();
  static void setChatContextID(uint32_t id);
  static void setHistoryContextID(uint32_t id);
  // next: raises and saves, then answers the raised value; else the value.
  static uint32_t getChatContextID(bool next);
  // Answers the value, then raises and saves it.
  static uint32_t getHistoryContextID();

  // ---- meetings
  static void changeMeetingChatroomName(std::string_view name);
  // Sets the call protocol for the registration protocol (5 RTC, 2 SIP,
  // else 1 H.323), the main video off first for an audio call off RTC, and
  // the meeting type; answers the protocol.
  static int32_t setCallProtocol(int32_t meetingKind);
  // Completes the caller's instant-conference record and sends it.
  static void createMeeting(int32_t meetingKind, TMTInstantConference_Api& record);
  // The settings every meeting made here shares, instant or booked (an
  // instant- or a book-conference record): closed by the chairman, three
  // calls 20 seconds apart, nobody silenced at the start, either dual
  // stream, no voice activity detection, cascades merged and uploaded with
  // nothing returned, ended when empty, no resources held ahead, the chairman
  // by E.164, not public, the whole-conference mix.
  template <class Record>
  static void fillSharedMeetingFields(Record& r) {
    r.emCloseConf = 0;  // emClosedMeeting_Close
    r.dwCallTimes = 3;
    r.dwCallInterval = 20;
    r.bInitSilence = 0;
    r.emDualMode = 1;  // emRestDual_any
    r.bVoiceActivityDetection = 0;
    r.emCascadeMode = 1;  // emRestCascade_Merge
    r.bCascadeUpload = 1;
    r.bCascadeReturn = 0;
    r.dwCascadeReturnPara = 0;
    r.bAutoEnd = 1;
    r.bPreoccpuyResouce = 0;
    r.tChairman.emAccountType = 1;  // emAddrE164
    r.bPublicConf = 0;
    r.tMix.emMode = 1;  // emMcuWholeMix
  }
  static bool cameraHasAuthority() { return true; }
  static bool microphoneHasAuthority() { return true; }
  static bool pHPhotoLibraryHasAuthority() { return true; }
  static void setIsCallIncoming(bool) {}
  static bool getIsOnThePhone() { return false; }

  // 2 s later (the model clock), unless the calling view was closed: the
  // call protocol, and on RTC the two-party meeting. Missing E.164 or name:
  // nothing.
  void makeP2pCall(int32_t meetingKind, std::optional<std::string_view> e164, std::optional<std::string_view> name);
  void createP2pRtcMeeting(int32_t meetingKind, std::optional<std::string_view> e164,
                           std::optional<std::string_view> name);

  bool viewControllerIsFirstResponse() const { return viewControllerIsFirstResponse_.load(); }
  void setViewControllerIsFirstResponse(bool v) { viewControllerIsFirstResponse_.store(v); }

  // Tests: every value back to its start default.
  static void resetProcessStateForTest();

 private:
  struct Life;
  std::atomic<bool> viewControllerIsFirstResponse_{false};
  std::shared_ptr<Life> life_;
};

}  // namespace orb
