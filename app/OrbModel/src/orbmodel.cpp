// The model base and the process state.
#include "orb/orbmodel.h"

#include <cstring>
#include <mutex>

#include "mtapi/mtapi_structs.h"
#include "mtc/platform/notification.h"
#include "mtlog/mtlog.h"
#include "orb/modelhelpers.h"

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

OrbModel::~OrbModel() { mtc::platform::NotificationCenter::defaultCenter().removeObserver(this); }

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
void OrbModel::readContextId(std::optional<std::string_view>) {}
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
uint32_t OrbModel::getChatContextID(bool) { return 0; }
uint32_t OrbModel::getHistoryContextID() { return 0; }

// ---- meetings
void OrbModel::changeMeetingChatroomName(std::string_view) {}
int32_t OrbModel::setCallProtocol(int32_t) { return 1; }
void OrbModel::createMeeting(int32_t, TMTInstantConference_Api&) {}
void OrbModel::makeP2pCall(int32_t, std::optional<std::string_view>, std::optional<std::string_view>) {}
void OrbModel::createP2pRtcMeeting(int32_t, std::optional<std::string_view>, std::optional<std::string_view>) {}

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
