// The model base and the process state.
#include "orb/orbmodel.h"

#include <cstring>
#include <mutex>

#include "mtapi/mtapi_mg_entries.h"
#include "mtapi/mtapi_structs.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtlog/mtlog.h"
#include "mtxml/utf8_cut.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"

namespace orb {

namespace {

// The texts and objects of the process state, under one lock.
struct ProcessObjects {
  std::shared_ptr<const LoginData> loginData;
  std::shared_ptr<const ContactData> loginUserContact;
  std::shared_ptr<const PersonalMeetingRoomData> personalRoom;
  std::shared_ptr<const ChatroomData> meetingChatroom;
  std::shared_ptr<const Bytes> staticPicture;
  std::string terminalTypeName, appVersion, platformVersion, serverTimeString, staticPicturePath,
      meetingChatroomId, meetingAgendaId, systemVersion;
  std::shared_ptr<const TMTUserInfoFromAps_Api> apsInfo;
  std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> userInfo;
  std::shared_ptr<const TMtUserPrevilege_Api> previlege;
  std::vector<OrbModel::Dictionary> otherDevices;
};

std::mutex gStateLock;  // the class-wide lock
ProcessObjects& objects() {
  static ProcessObjects* o = new ProcessObjects;
  return *o;
}

// The scalars.
#define ORB_STATE_SCALAR_VAR(type, name) std::atomic<type> g##name{};
ORB_STATE_SCALARS(ORB_STATE_SCALAR_VAR)
#undef ORB_STATE_SCALAR_VAR

// The template record under its own lock.
std::mutex gTemplateLock;
std::shared_ptr<const TMTPeronalTemplate_Api> gTemplate;

// Context ids: one lock per counter; the key and the store under the chat
// lock's neighbour.
std::mutex gKeyLock;
std::optional<std::string> gContextKey;
std::shared_ptr<ContextIdStore> gContextStore;
std::mutex gChatLock;
uint32_t gChatContextId = 0;
std::mutex gHistoryLock;
uint32_t gHistoryContextId = 0;

template <class T>
std::shared_ptr<const T> zeroRecord() {
  auto r = std::make_shared<T>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(T));
  return r;
}

template <class T>
std::shared_ptr<const T> get(std::shared_ptr<const T> ProcessObjects::*member) {
  std::lock_guard<std::mutex> lock(gStateLock);
  return objects().*member;
}
template <class T>
void set(std::shared_ptr<const T> ProcessObjects::*member, std::shared_ptr<const T> v) {
  std::shared_ptr<const T> old;
  {
    std::lock_guard<std::mutex> lock(gStateLock);
    old = std::exchange(objects().*member, std::move(v));
  }
}
std::string getText(std::string ProcessObjects::*member) {
  std::lock_guard<std::mutex> lock(gStateLock);
  return objects().*member;
}
void setText(std::string ProcessObjects::*member, std::string_view v) {
  std::lock_guard<std::mutex> lock(gStateLock);
  objects().*member = std::string(v);
}

std::string fieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::shared_ptr<const TMTUserInfoFromAps_Api> apsInfo() {
  auto r = get(&ProcessObjects::apsInfo);
  return r ? r : zeroRecord<TMTUserInfoFromAps_Api>();
}

}  // namespace


void OrbModel::saveLog(std::string_view text) {
  const std::string line(text);
  mtLogInfo("OrbModel", __LINE__, "MDL_MTAPI_BS", "%s", line.c_str());
}

// ---- objects
std::shared_ptr<const LoginData> OrbModel::getLoginData() { return get(&ProcessObjects::loginData); }
void OrbModel::setLoginData(std::shared_ptr<const LoginData> d) { set(&ProcessObjects::loginData, std::move(d)); }
std::shared_ptr<const ContactData> OrbModel::getLoginUserContactData() {
  return get(&ProcessObjects::loginUserContact);
}
void OrbModel::setLoginUserContactData(std::shared_ptr<const ContactData> d) {
  set(&ProcessObjects::loginUserContact, std::move(d));
}
std::shared_ptr<const PersonalMeetingRoomData> OrbModel::getPersonalMeetingRoom() {
  return get(&ProcessObjects::personalRoom);
}
void OrbModel::setPersonalMeetingRoom(std::shared_ptr<const PersonalMeetingRoomData> r) {
  set(&ProcessObjects::personalRoom, std::move(r));
}
std::shared_ptr<const ChatroomData> OrbModel::getMeetingChatroomData() {
  return get(&ProcessObjects::meetingChatroom);
}
void OrbModel::setMeetingChatroomData(std::shared_ptr<const ChatroomData> r) {
  set(&ProcessObjects::meetingChatroom, std::move(r));
}
std::shared_ptr<const Bytes> OrbModel::getStaticPicture() { return get(&ProcessObjects::staticPicture); }
void OrbModel::setStaticPicture(std::shared_ptr<const Bytes> p) { set(&ProcessObjects::staticPicture, std::move(p)); }

std::shared_ptr<MeetingDetailData> OrbModel::getOngoingMeetingDetailData() {
  static const std::shared_ptr<MeetingDetailData> ongoing = std::make_shared<MeetingDetailData>();
  return ongoing;
}

std::shared_ptr<const TMTPeronalTemplate_Api> OrbModel::getLoginUserPersonalMeetingRoomTemplate() {
  std::lock_guard<std::mutex> lock(gTemplateLock);
  return gTemplate;
}
void OrbModel::setLoginUserPersonalMeetingRoomTemplate(std::shared_ptr<const TMTPeronalTemplate_Api> t) {
  std::lock_guard<std::mutex> lock(gTemplateLock);
  gTemplate = std::move(t);
}

// ---- texts
#define ORB_TEXT(name, member)                                                    \
  std::string OrbModel::get##name() { return getText(&ProcessObjects::member); } \
  void OrbModel::set##name(std::string_view v) { setText(&ProcessObjects::member, v); }
ORB_TEXT(MtTerminalTypeName, terminalTypeName)
ORB_TEXT(MtAppVersion, appVersion)
ORB_TEXT(PlatformVersion, platformVersion)
ORB_TEXT(ServerTimeString, serverTimeString)
ORB_TEXT(StaticPicturePath, staticPicturePath)
ORB_TEXT(MeetingChatroomId, meetingChatroomId)
ORB_TEXT(MeetingAgendaId, meetingAgendaId)
ORB_TEXT(SystemVersion, systemVersion)
#undef ORB_TEXT

// ---- scalars
#define ORB_STATE_SCALAR_DEF(type, name)                    \
  type OrbModel::get##name() { return g##name.load(); }     \
  void OrbModel::set##name(type v) { g##name.store(v); }
ORB_STATE_SCALARS(ORB_STATE_SCALAR_DEF)
#undef ORB_STATE_SCALAR_DEF

// ---- the login user's records
void OrbModel::setLoginUserInfoFromAps(const TMTUserInfoFromAps_Api& info) {
  auto copy = std::make_shared<TMTUserInfoFromAps_Api>(info);
  WipeField(copy->achXmppPwd);
  WipeField(copy->achOriginalPwd);
  set<TMTUserInfoFromAps_Api>(&ProcessObjects::apsInfo, std::move(copy));
}
std::shared_ptr<const TMTUserInfoFromAps_Api> OrbModel::getLoginUserInfoFromAps() { return apsInfo(); }
std::string OrbModel::getLoginUserE164() { auto r = apsInfo(); return fieldText(r->achE164, sizeof r->achE164); }
std::string OrbModel::getLoginUserJid() { auto r = apsInfo(); return fieldText(r->achJid, sizeof r->achJid); }
std::string OrbModel::getLoginUserNiid() { auto r = apsInfo(); return fieldText(r->achNiid, sizeof r->achNiid); }
bool OrbModel::getIsGuest() { return apsInfo()->bIsGuest != 0; }

void OrbModel::setLoginUserInfo(const TMTWbParse_Quor_EntUser_Api& info) {
  auto copy = std::make_shared<const TMTWbParse_Quor_EntUser_Api>(info);
  std::shared_ptr<const ContactData> old = getLoginUserContactData();
  auto contact = old ? std::make_shared<ContactData>(*old) : std::make_shared<ContactData>();
  contact->jid = fieldText(info.achJid, sizeof info.achJid);
  NovadeskFunction::translateWeiboInfo(&info, *contact);
  {
    std::lock_guard<std::mutex> lock(gStateLock);
    objects().userInfo = std::move(copy);
    objects().loginUserContact = std::move(contact);
  }
}
std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> OrbModel::getLoginUserInfo() {
  auto r = get(&ProcessObjects::userInfo);
  return r ? r : zeroRecord<TMTWbParse_Quor_EntUser_Api>();
}
bool OrbModel::getEditNameEnable() { return getLoginUserInfo()->bEditname != 0; }

void OrbModel::setLoginUserPrevilege(const TMtUserPrevilege_Api& p) {
  set<TMtUserPrevilege_Api>(&ProcessObjects::previlege, std::make_shared<const TMtUserPrevilege_Api>(p));
}
std::shared_ptr<const TMtUserPrevilege_Api> OrbModel::getLoginUserPrevilege() {
  auto r = get(&ProcessObjects::previlege);
  return r ? r : zeroRecord<TMtUserPrevilege_Api>();
}
bool OrbModel::getUserDCSEnable() { return getLoginUserPrevilege()->bEnableDCS != 0; }
bool OrbModel::getMeetingAgendaEnable() { return getLoginUserPrevilege()->bEnableMeeting != 0; }
bool OrbModel::getServerPortMeetingEnable() { return getLoginUserPrevilege()->bPortMedia != 0; }
bool OrbModel::getIsCreateMeetingEnable() { return getLoginUserPrevilege()->bEnableAutoCreateMeeting != 0; }
bool OrbModel::getisEnableVideo() {
  auto c = getLoginUserContactData();
  return c && c->isEnableVideo;
}

void OrbModel::clearLoginUserInfo() {
  {
    std::lock_guard<std::mutex> lock(gStateLock);
    objects().userInfo.reset();
    objects().previlege.reset();
    objects().loginUserContact.reset();
    objects().personalRoom.reset();
  }
  std::lock_guard<std::mutex> lock(gTemplateLock);
  gTemplate.reset();
}

// ---- other devices
void OrbModel::setLoginAtOtherDeviceWithDictionary(const Dictionary& device) {
  std::lock_guard<std::mutex> lock(gStateLock);
  objects().otherDevices.push_back(device);
}
void OrbModel::removeLoginAtOtherDeviceDictionaryByDeviceName(std::string_view name) {
  std::lock_guard<std::mutex> lock(gStateLock);
  auto& list = objects().otherDevices;
  std::erase_if(list, [&](const Dictionary& d) {
    auto it = d.find("DeviceName");
    return it != d.end() && it->second == name;
  });
}
std::vector<OrbModel::Dictionary> OrbModel::getLoginAtOtherDeviceList() {
  std::lock_guard<std::mutex> lock(gStateLock);
  return objects().otherDevices;
}

// ---- context ids
void OrbModel::setContextIdStore(std::shared_ptr<ContextIdStore> store) {
  std::lock_guard<std::mutex> lock(gKeyLock);
  gContextStore = std::move(store);
}
void OrbModel::readContextId(std::optional<std::string_view> storeName) {
  std::lock_guard<std::mutex> keyLock(gKeyLock);
  if (!storeName) {
    gContextKey.reset();
    std::scoped_lock counters(gChatLock, gHistoryLock);
    gChatContextId = 0;
    gHistoryContextId = 0;
    return;
  }
  if (gContextKey && *gContextKey == *storeName) return;
  gContextKey = std::string(*storeName);
  const uint32_t chat = gContextStore ? gContextStore->readChatContextIDByKey(*gContextKey) : 0;
  const uint32_t history = gContextStore ? gContextStore->readHistoryContextIDByKey(*gContextKey) : 0;
  std::scoped_lock counters(gChatLock, gHistoryLock);
  gChatContextId = chat;
  gHistoryContextId = history;
}
std::optional<std::string> OrbModel::getContextIdKey() {
  std::lock_guard<std::mutex> lock(gKeyLock);
  return gContextKey;
}
void OrbModel::setChatContextID(uint32_t id) {
  std::lock_guard<std::mutex> lock(gChatLock);
  gChatContextId = id;
}
void OrbModel::setHistoryContextID(uint32_t id) {
  std::lock_guard<std::mutex> lock(gHistoryLock);
  gHistoryContextId = id;
}

namespace {
// The key and the store the counters save under (a save without a key goes
// under the empty key).
std::pair<std::string, std::shared_ptr<ContextIdStore>> contextTarget() {
  std::lock_guard<std::mutex> lock(gKeyLock);
  return {gContextKey.value_or(std::string()), gContextStore};
}
}  // namespace

uint32_t OrbModel::getChatContextID(bool next) {
  if (!next) {
    std::lock_guard<std::mutex> lock(gChatLock);
    return gChatContextId;
  }
  auto [key, store] = contextTarget();
  std::lock_guard<std::mutex> lock(gChatLock);
  const uint32_t id = ++gChatContextId;
  if (store) store->saveChatContextID(id, key);
  return id;
}

uint32_t OrbModel::getHistoryContextID() {
  auto [key, store] = contextTarget();
  std::lock_guard<std::mutex> lock(gHistoryLock);
  const uint32_t id = gHistoryContextId++;
  if (store) store->saveHistoryContextID(gHistoryContextId, key);
  return id;
}

// ---- meetings

void OrbModel::changeMeetingChatroomName(std::string_view name) {
  {
    std::lock_guard<std::mutex> lock(gStateLock);
    if (const auto& room = objects().meetingChatroom) {
      auto renamed = std::make_shared<ChatroomData>(*room);
      renamed->setChatName(name);
      objects().meetingChatroom = std::move(renamed);
    }
  }
  mtc::platform::NotificationCenter::defaultCenter().post("MeetingChatroomNameChanged");
}

int32_t OrbModel::setCallProtocol(int32_t meetingKind) {
  const int32_t registerProtocol = getRegisterProtocol();
  CMtEntityCtrl* owner = MtEntityPtr();
  if (meetingKind == 1 && registerProtocol != 2 && owner != nullptr) (void)owner->GetConfCtrl()->MainVideoOff();
  const int32_t protocol = registerProtocol == 2 ? 5 : registerProtocol == 1 ? 2 : 1;
  if (owner != nullptr) (void)owner->GetConfigCtrl()->SetCallProtocolCfgCmd(uint32_t(protocol), 1);
  setMeetingType(meetingKind);
  return protocol;
}

namespace {

// The first n characters of a UTF-8 text when it has more than n.
std::string firstChars(std::string_view text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return std::string(text.substr(0, i));
      ++chars;
    }
  }
  return std::string(text);
}

// The fields every meeting made here has (those of the two-party call).
void fillCommonMeetingFields(TMTInstantConference_Api& r, const std::string& ownE164) {
  r.dwDuration = 240;
  r.emCloseConf = 0;  // emClosedMeeting_Close
  WipeField(r.achPassword);
  WipeField(r.achEncryptedKey);
  r.emEncryptedType = 2;  // emAES
  r.dwCallTimes = 3;
  r.dwCallInterval = 20;
  r.bInitMute = 0;
  r.bInitSilence = 0;
  r.emVidoQuality = 1;  // emRestSpeedPrecedence
  r.emDualMode = 1;     // emRestDual_any
  r.bVoiceActivityDetection = 0;
  r.emCascadeMode = 1;  // emRestCascade_Merge
  r.bCascadeUpload = 1;
  r.bCascadeReturn = 0;
  r.dwCascadeReturnPara = 0;
  r.bAutoEnd = 1;
  r.bPreoccpuyResouce = 0;
  std::memset(&r.tChairman, 0, sizeof r.tChairman);
  XmlUtf8CopyCut(ownE164.c_str(), r.tChairman.achAccount);
  r.tChairman.emAccountType = 1;  // emAddrE164
  r.bPublicConf = 0;
  r.tMix.emMode = 1;  // emMcuWholeMix
}

// Until the meeting-management adapter forwards the instant conference: the
// request on API session 1, as its forwarders send theirs.
uint32_t RestCreateConferenceReq(const TMTInstantConference_Api* record) {
  return ZrtMt_RestCreateConferenceReq(record, 1);
}

}  // namespace

void OrbModel::createMeeting(int32_t meetingKind, TMTInstantConference_Api& r) {
  (void)setCallProtocol(meetingKind);
  const bool autoType = getCreateMeetingSupportAutoType();
  if (!autoType) r.dwBitrate = meetingKind != 0 ? 64 : 4096;
  r.emMeetingType = autoType ? 4 : 2;  // emRestMeetingType_Auto : emRestMeetingType_Sfu
  fillCommonMeetingFields(r, getLoginUserE164());
  r.emSafeConf = 1;  // emMt_OPEN
  r.dwMaxJoinMt = 192;
  if (!autoType) {
    const int32_t resolution = r.atVideoFormatList[0].emResolution;
    std::memset(r.atVideoFormatList, 0, sizeof r.atVideoFormatList);
    r.dwVideoFormatCount = 1;
    r.atVideoFormatList[0].emVideoFormat = 4;   // emVH264
    r.atVideoFormatList[0].emVideoProfile = 1;  // emBaseline
    r.atVideoFormatList[0].dwFrame = 30;
    r.atVideoFormatList[0].dwRate = r.dwBitrate;
    r.atVideoFormatList[0].emResolution = resolution;
  } else {
    std::memset(r.atVideoFormatList, 0, sizeof r.atVideoFormatList);
    r.dwVideoFormatCount = 0;
  }
  r.tVmp.bEnable = 0;
  r.tPoll.bEnable = 0;
  r.tDcsAttr.emDCSMode = 0;
  r.bEncryptedAuth = 0;
  r.emCallMode = 0;  // emMannualCall
  r.tRecordAttr.emPublishMode = 0;
  r.tRecordAttr.emRecordMode = 0;
  r.tRecordAttr.bAnonymous = 0;
  (void)RestCreateConferenceReq(&r);
}

// The model's two-party calls waiting out their delay, and whether the
// model still lives when one runs.
struct OrbModel::Life {
  std::mutex lock;
  OrbModel* self = nullptr;
  std::vector<std::shared_ptr<MainTimer>> timers;
};

OrbModel::OrbModel() : life_(std::make_shared<Life>()) { life_->self = this; }

OrbModel::~OrbModel() {
  std::vector<std::shared_ptr<MainTimer>> timers;
  {
    std::lock_guard<std::mutex> lock(life_->lock);  // waits for a call running now
    life_->self = nullptr;
    timers.swap(life_->timers);
  }
  for (auto& t : timers) t->cancel();
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void OrbModel::makeP2pCall(int32_t meetingKind, std::optional<std::string_view> e164,
                           std::optional<std::string_view> name) {
  if (!e164 || !name) return;
  std::weak_ptr<Life> weak = life_;
  auto call = [weak, meetingKind, e164 = std::string(*e164), name = std::string(*name)] {
    mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.GlobalQueue")->async([weak, meetingKind, e164, name] {
      std::shared_ptr<Life> life = weak.lock();
      if (!life) return;
      std::lock_guard<std::mutex> lock(life->lock);
      if (life->self == nullptr) return;
      if (getCallingViewClosed()) return;  // the user gave up meanwhile
      (void)setCallProtocol(meetingKind);
      if (getRegisterProtocol() == 2) life->self->createP2pRtcMeeting(meetingKind, e164, name);
    });
  };
  auto timer = MainTimer::once(std::chrono::seconds(2), std::move(call));
  std::lock_guard<std::mutex> lock(life_->lock);
  std::erase_if(life_->timers, [](const std::shared_ptr<MainTimer>& t) { return !t->active(); });
  life_->timers.push_back(std::move(timer));
}

void OrbModel::createP2pRtcMeeting(int32_t, std::optional<std::string_view> e164, std::optional<std::string_view> name) {
  auto record = std::make_unique<TMTInstantConference_Api>();
  TMTInstantConference_Api& r = *record;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  const std::shared_ptr<const ContactData> me = getLoginUserContactData();
  const std::string ownName = me && me->name ? *me->name : std::string();
  const std::string ownE164 = getLoginUserE164();
  const std::string peerName(name.value_or(std::string_view()));
  const std::string peerE164(e164.value_or(std::string_view()));
  const std::string title = firstChars(ownName, 13) + "与" + firstChars(peerName, 13) + "的通话";
  XmlUtf8CopyCut(title.c_str(), r.achName);
  r.dwBitrate = 0;
  r.emSafeConf = 2;     // emMt_Hide
  r.emMeetingType = 2;  // emRestMeetingType_Sfu
  r.dwMaxJoinMt = 2;
  fillCommonMeetingFields(r, ownE164);
  r.dwInviteMemberNum = 2;
  XmlUtf8CopyCut(ownName.c_str(), r.atInviteMembers[0].achName);
  XmlUtf8CopyCut(ownE164.c_str(), r.atInviteMembers[0].achAccount);
  XmlUtf8CopyCut(peerName.c_str(), r.atInviteMembers[1].achName);
  XmlUtf8CopyCut(peerE164.c_str(), r.atInviteMembers[1].achAccount);
  for (int i = 0; i < 2; ++i) {
    r.atInviteMembers[i].emAccountType = 1;  // emAddrE164
    r.atInviteMembers[i].emProtocol = 0;
  }
  (void)RestCreateConferenceReq(&r);
}

void OrbModel::resetProcessStateForTest() {
  {
    std::lock_guard<std::mutex> lock(gStateLock);
    objects() = ProcessObjects{};
  }
#define ORB_STATE_SCALAR_RESET(type, name) g##name.store(type{});
  ORB_STATE_SCALARS(ORB_STATE_SCALAR_RESET)
#undef ORB_STATE_SCALAR_RESET
  setLoginUserPersonalMeetingRoomTemplate(nullptr);
  {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gContextKey.reset();
    gContextStore.reset();
  }
  setChatContextID(0);
  setHistoryContextID(0);
}

}  // namespace orb
