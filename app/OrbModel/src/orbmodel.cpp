// The model base and the process state.
#include "orb/orbmodel.h"

#include <cstring>
#include <mutex>

#include "mtapi/mtapi_structs.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtlog/mtlog.h"
#include "mtxml/utf8_cut.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"

namespace orb {

namespace {

// The texts and objects of the process state, under one lock.
struct ProcessObjects {
  // Each object is held through a pointer to const. A reader copies the pointer under the lock and
  // reads the object without it, so a change means storing a new object, not editing the stored
  // one.
  std::shared_ptr<const LoginData> loginData;
  std::shared_ptr<const ContactData> loginUserContact;
  std::shared_ptr<const PersonalMeetingRoomData> personalRoom;
  std::shared_ptr<const ChatroomData> meetingChatroom;
  std::shared_ptr<const Bytes> staticPicture;
  std::string terminalTypeName, appVersion, platformVersion, serverTimeString, staticPicturePath,
      meetingChatroomId, meetingAgendaId, systemVersion;
  std::shared_ptr<const TMTUserInfoFromAps_Api> heldApsInfo;
  std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> userInfo;
  std::shared_ptr<const TMtUserPrevilege_Api> previlege;
  std::vector<OrbModel::Dictionary> otherDevices;
};

// Guards the members of ProcessObjects. It is not recursive, so code holding it must not call the
// getters and setters below that take it again.
std::mutex gOrbStateLock;  // the class-wide lock
// The object is created on first use and never deleted, so it can still be used by threads or
// static destructors that run while the process exits.
ProcessObjects& stateObjects() {
  static ProcessObjects* o = new ProcessObjects;
  return *o;
}

// The scalars.
#define ORB_STATE_SCALAR_VAR(type, name) std::atomic<type> gOrb##name{};
// Expands to one zero-initialised atomic per entry of the scalar list. Each value is atomic on its
// own; two scalars read one after the other are not a consistent pair.
ORB_STATE_SCALARS(ORB_STATE_SCALAR_VAR)
#undef ORB_STATE_SCALAR_VAR

// The template record under its own lock.
std::mutex gOrbTemplateLock;
// Null until a template is set and again after clearLoginUserInfo, so callers of the getter must
// expect null.
std::shared_ptr<const TMTPeronalTemplate_Api> gOrbTemplate;

// Context ids: one lock per counter; the key and the store under the chat
// lock's neighbour.
// The configuration files ("ContextID.plist", "HistoryContextID.plist").
class ConfigFileContextIds final : public ContextIdStore {
 public:
  uint32_t readChatContextIDByKey(const std::string& key) override {
    return ConfigFileController::readChatContextIDByKey(key);
  }
  uint32_t readHistoryContextIDByKey(const std::string& key) override {
    return ConfigFileController::readHistoryContextIDByKey(key);
  }
  void saveChatContextID(uint32_t id, const std::string& key) override {
    ConfigFileController::saveChatContextID(id, key);
  }
  void saveHistoryContextID(uint32_t id, const std::string& key) override {
    ConfigFileController::saveHistoryContextID(id, key);
  }
};

// The function-local static is built on the first call, so the initialiser of gOrbContextStore
// below can use it, and later calls share the same instance.
std::shared_ptr<ContextIdStore> defaultContextStore() {
  static const std::shared_ptr<ContextIdStore> files = std::make_shared<ConfigFileContextIds>();
  return files;
}

// Taken before gOrbChatLock and gOrbHistoryLock wherever they are held together. Taking it while
// holding a counter lock would reverse that order and could deadlock.
std::mutex gOrbKeyLock;
// No value means that no store is open, which differs from a store opened under an empty name.
std::optional<std::string> gOrbContextKey;
std::shared_ptr<ContextIdStore> gOrbContextStore = defaultContextStore();
// The largest chat id the open store holds, and that store's name.
std::string gOrbChatFloorKey;
// Counts only for the store named in gOrbChatFloorKey. One floor is remembered at a time, so
// raising it for another store replaces this one.
uint32_t gOrbChatFloor = 0;
std::mutex gOrbChatLock;
// The last chat id handed out: getChatContextID(true) increments first and then returns.
uint32_t gOrbChatContextId = 0;
std::mutex gOrbHistoryLock;
// The next history id to hand out: getHistoryContextID returns the value and then increments, the
// reverse of the chat counter.
uint32_t gOrbHistoryContextId = 0;

template <class T>
std::shared_ptr<const T> zeroedRecord() {
  // T has to be a plain C record, because the memset overwrites the whole object, padding
  // included, and would destroy members with constructors.
  auto r = std::make_shared<T>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(T));
  return r;
}

template <class T>
std::shared_ptr<const T> stateGet(std::shared_ptr<const T> ProcessObjects::*member) {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  return stateObjects().*member;
}
template <class T>
void stateSet(std::shared_ptr<const T> ProcessObjects::*member, std::shared_ptr<const T> v) {
  // Declared outside the locked block so that the replaced object is released after the unlock. A
  // destructor running under the lock would block the other users of the state, and would deadlock
  // if it used the state itself.
  std::shared_ptr<const T> old;
  {
    std::lock_guard<std::mutex> lock(gOrbStateLock);
    old = std::exchange(stateObjects().*member, std::move(v));
  }
}
std::string stateGetText(std::string ProcessObjects::*member) {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  return stateObjects().*member;
}
void stateSetText(std::string ProcessObjects::*member, std::string_view v) {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  stateObjects().*member = std::string(v);
}

// The width bounds the scan, so a field filled to its last byte without a terminator is still read
// correctly: four bytes "1234" in a field of width 4 give a four-character text.
std::string apsFieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Does not return null: before a record is set, callers get a zeroed one, so the texts read from
// it are empty and the guest flag is false.
std::shared_ptr<const TMTUserInfoFromAps_Api> heldApsInfo() {
  auto r = stateGet(&ProcessObjects::heldApsInfo);
  return r ? r : zeroedRecord<TMTUserInfoFromAps_Api>();
}

}  // namespace


namespace orbmodel_savelog {
// The console-log line this thread wrote last, until its next log line.
thread_local std::string t_consoleLine;
// Kept apart from the text because an empty console line is valid too; the text alone could not
// tell "nothing pending" from "an empty line pending".
thread_local bool t_consoleLinePending = false;
}  // namespace orbmodel_savelog

void OrbModel::saveLog(std::string_view text) {
  if (orbmodel_savelog::t_consoleLinePending) {
    // The flag is used up by the next line on this thread whether the texts match or not. After
    // saveConsoleLog("a"), a first saveLog("a") is dropped and a second one is written.
    orbmodel_savelog::t_consoleLinePending = false;
    if (orbmodel_savelog::t_consoleLine == text) return;  // already in the file
  }
  // A string_view need not end in a zero byte, which the %s below needs, so the text is copied
  // first. Passing it as an argument also keeps percent signs in it from being read as formats.
  const std::string line(text);
  mtLogInfo("OrbModel", __LINE__, "MDL_MTAPI_BS", "%s", line.c_str());
}

void OrbModel::saveConsoleLog(std::string_view text) {
  // A console line is always a new event: only the application-log line
  // that follows it with the same text is its copy.
  orbmodel_savelog::t_consoleLinePending = false;
  saveLog(text);
  // Remembered only after saveLog has run. Setting the text and flag before it would make saveLog
  // take the console line for its own copy and drop it.
  orbmodel_savelog::t_consoleLine.assign(text.data(), text.size());
  orbmodel_savelog::t_consoleLinePending = true;
}

// ---- objects
std::shared_ptr<const LoginData> OrbModel::getLoginData() { return stateGet(&ProcessObjects::loginData); }
void OrbModel::setLoginData(std::shared_ptr<const LoginData> d) { stateSet(&ProcessObjects::loginData, std::move(d)); }
std::shared_ptr<const ContactData> OrbModel::getLoginUserContactData() {
  return stateGet(&ProcessObjects::loginUserContact);
}
void OrbModel::setLoginUserContactData(std::shared_ptr<const ContactData> d) {
  stateSet(&ProcessObjects::loginUserContact, std::move(d));
}
std::shared_ptr<const PersonalMeetingRoomData> OrbModel::getPersonalMeetingRoom() {
  return stateGet(&ProcessObjects::personalRoom);
}
void OrbModel::setPersonalMeetingRoom(std::shared_ptr<const PersonalMeetingRoomData> r) {
  stateSet(&ProcessObjects::personalRoom, std::move(r));
}
std::shared_ptr<const ChatroomData> OrbModel::getMeetingChatroomData() {
  return stateGet(&ProcessObjects::meetingChatroom);
}
void OrbModel::setMeetingChatroomData(std::shared_ptr<const ChatroomData> r) {
  stateSet(&ProcessObjects::meetingChatroom, std::move(r));
}
std::shared_ptr<const Bytes> OrbModel::getStaticPicture() { return stateGet(&ProcessObjects::staticPicture); }
void OrbModel::setStaticPicture(std::shared_ptr<const Bytes> p) { stateSet(&ProcessObjects::staticPicture, std::move(p)); }

// Callers all get the same modifiable object, so a change made through one pointer is seen through
// the others. It is not part of ProcessObjects, and resetProcessStateForTest leaves its contents
// alone.
std::shared_ptr<MeetingDetailData> OrbModel::getOngoingMeetingDetailData() {
  static const std::shared_ptr<MeetingDetailData> ongoing = std::make_shared<MeetingDetailData>();
  return ongoing;
}

std::shared_ptr<const TMTPeronalTemplate_Api> OrbModel::getLoginUserPersonalMeetingRoomTemplate() {
  std::lock_guard<std::mutex> lock(gOrbTemplateLock);
  return gOrbTemplate;
}
void OrbModel::setLoginUserPersonalMeetingRoomTemplate(std::shared_ptr<const TMTPeronalTemplate_Api> t) {
  std::lock_guard<std::mutex> lock(gOrbTemplateLock);
  gOrbTemplate = std::move(t);
}

// ---- texts
#define ORB_TEXT(name, member)                                                    \
  std::string OrbModel::get##name() { return stateGetText(&ProcessObjects::member); } \
  void OrbModel::set##name(std::string_view v) { stateSetText(&ProcessObjects::member, v); }
// Each entry defines a getter and a setter that copy the text under the state lock, so a returned
// string is not affected by later sets.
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
  type OrbModel::get##name() { return gOrb##name.load(); }     \
  void OrbModel::set##name(type v) { gOrb##name.store(v); }
ORB_STATE_SCALARS(ORB_STATE_SCALAR_DEF)
#undef ORB_STATE_SCALAR_DEF

// ---- the login user's records
void OrbModel::setLoginUserInfoFromAps(const TMTUserInfoFromAps_Api& info) {
  // The passwords are wiped in the private copy before it is published, so no reader of the held
  // record sees them, while the caller's record keeps its own.
  auto copy = std::make_shared<TMTUserInfoFromAps_Api>(info);
  WipeField(copy->achXmppPwd);
  WipeField(copy->achOriginalPwd);
  // The type is spelled out because the copy is a pointer to non-const, from which the compiler
  // cannot deduce the const T parameter.
  stateSet<TMTUserInfoFromAps_Api>(&ProcessObjects::heldApsInfo, std::move(copy));
}
std::shared_ptr<const TMTUserInfoFromAps_Api> OrbModel::getLoginUserInfoFromAps() { return heldApsInfo(); }
// The local pointer keeps the record alive while the text is copied, even if another thread
// replaces the record meanwhile.
std::string OrbModel::getLoginUserE164() { auto r = heldApsInfo(); return apsFieldText(r->achE164, sizeof r->achE164); }
std::string OrbModel::getLoginUserJid() { auto r = heldApsInfo(); return apsFieldText(r->achJid, sizeof r->achJid); }
std::string OrbModel::getLoginUserNiid() { auto r = heldApsInfo(); return apsFieldText(r->achNiid, sizeof r->achNiid); }
bool OrbModel::getIsGuest() { return heldApsInfo()->bIsGuest != 0; }

void OrbModel::setLoginUserInfo(const TMTWbParse_Quor_EntUser_Api& info) {
  auto copy = std::make_shared<const TMTWbParse_Quor_EntUser_Api>(info);
  std::shared_ptr<const ContactData> old = getLoginUserContactData();
  // The published contact is const, so a copy is edited. Starting from the old one keeps the
  // contact fields that are not written here; with no old contact a fresh one is filled.
  auto contact = old ? std::make_shared<ContactData>(*old) : std::make_shared<ContactData>();
  contact->jid = apsFieldText(info.achJid, sizeof info.achJid);
  // The portraits are the ones the login just fetched and handed over with
  // the contact: the record's fields only.
  NovadeskFunction::translateWeiboFields(&info, *contact);
  {
    // The record and the contact are replaced under one lock, so no other thread can get in
    // between the two assignments.
    std::lock_guard<std::mutex> lock(gOrbStateLock);
    stateObjects().userInfo = std::move(copy);
    stateObjects().loginUserContact = std::move(contact);
  }
}
std::shared_ptr<const TMTWbParse_Quor_EntUser_Api> OrbModel::getLoginUserInfo() {
  auto r = stateGet(&ProcessObjects::userInfo);
  return r ? r : zeroedRecord<TMTWbParse_Quor_EntUser_Api>();
}
bool OrbModel::getEditNameEnable() { return getLoginUserInfo()->bEditname != 0; }

void OrbModel::setLoginUserPrevilege(const TMtUserPrevilege_Api& p) {
  stateSet<TMtUserPrevilege_Api>(&ProcessObjects::previlege, std::make_shared<const TMtUserPrevilege_Api>(p));
}
// Falls back to a zeroed record, so the permission getters below answer false until privileges are
// set and again after clearLoginUserInfo.
std::shared_ptr<const TMtUserPrevilege_Api> OrbModel::getLoginUserPrevilege() {
  auto r = stateGet(&ProcessObjects::previlege);
  return r ? r : zeroedRecord<TMtUserPrevilege_Api>();
}
bool OrbModel::getUserDCSEnable() { return getLoginUserPrevilege()->bEnableDCS != 0; }
bool OrbModel::getMeetingAgendaEnable() { return getLoginUserPrevilege()->bEnableMeeting != 0; }
bool OrbModel::getServerPortMeetingEnable() { return getLoginUserPrevilege()->bPortMedia != 0; }
bool OrbModel::getIsCreateMeetingEnable() { return getLoginUserPrevilege()->bEnableAutoCreateMeeting != 0; }
bool OrbModel::getisEnableVideo() {
  auto c = getLoginUserContactData();
  return c && c->isEnableVideo;
}

// The login data, the held Aps record, the texts and the other devices stay. getLoginUserE164
// therefore still returns the previous number after this call.
void OrbModel::clearLoginUserInfo() {
  {
    std::lock_guard<std::mutex> lock(gOrbStateLock);
    stateObjects().userInfo.reset();
    stateObjects().previlege.reset();
    stateObjects().loginUserContact.reset();
    stateObjects().personalRoom.reset();
  }
  // Taken only after the state lock has been released, so these two locks are not nested here and
  // need no order between them.
  std::lock_guard<std::mutex> lock(gOrbTemplateLock);
  gOrbTemplate.reset();
}

// ---- other devices
void OrbModel::setLoginAtOtherDeviceWithDictionary(const Dictionary& device) {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  // There is no check for duplicates: a device reported twice is listed twice, and removing it by
  // name drops both entries.
  stateObjects().otherDevices.push_back(device);
}
void OrbModel::removeLoginAtOtherDeviceDictionaryByDeviceName(std::string_view name) {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  auto& list = stateObjects().otherDevices;
  std::erase_if(list, [&](const Dictionary& d) {
    auto it = d.find("DeviceName");
    // An entry without a "DeviceName" does not match and stays in the list.
    return it != d.end() && it->second == name;
  });
}
std::vector<OrbModel::Dictionary> OrbModel::getLoginAtOtherDeviceList() {
  std::lock_guard<std::mutex> lock(gOrbStateLock);
  return stateObjects().otherDevices;
}

// ---- context ids
void OrbModel::setContextIdStore(std::shared_ptr<ContextIdStore> store) {
  std::lock_guard<std::mutex> lock(gOrbKeyLock);
  // A null store brings back the configuration files. The counters are not reloaded here, and
  // readContextId with the name already open returns early, so loading from the new store takes a
  // close or another name first.
  gOrbContextStore = store ? std::move(store) : defaultContextStore();
}
void OrbModel::readContextId(std::optional<std::string_view> storeName) {
  std::lock_guard<std::mutex> keyLock(gOrbKeyLock);
  // No name closes the store: the key is dropped and both counters return to 0 in memory, with
  // nothing saved. The chat floor is kept for the next opening.
  if (!storeName) {
    gOrbContextKey.reset();
    std::scoped_lock counters(gOrbChatLock, gOrbHistoryLock);
    gOrbChatContextId = 0;
    gOrbHistoryContextId = 0;
    return;
  }
  // Opening the same store again keeps the live counters. Reading them again could undo a value
  // that setChatContextID or setHistoryContextID changed only in memory.
  if (gOrbContextKey && *gOrbContextKey == *storeName) return;
  gOrbContextKey = std::string(*storeName);
  const uint32_t saved = gOrbContextStore ? gOrbContextStore->readChatContextIDByKey(*gOrbContextKey) : 0;
  const uint32_t history = gOrbContextStore ? gOrbContextStore->readHistoryContextIDByKey(*gOrbContextKey) : 0;
  // The saved id may lag behind the floor reported for this store. With a floor of 120 and a saved
  // id of 100 the counter starts at 120 and the next chat id is 121; with a saved id of 150 the
  // floor has no effect.
  const bool belowStore = gOrbChatFloorKey == *gOrbContextKey && saved < gOrbChatFloor;
  const uint32_t chat = belowStore ? gOrbChatFloor : saved;
  // Both counter locks are held, so the two values change together, and the save below is ordered
  // with the other chat saves, which also run under gOrbChatLock.
  std::scoped_lock counters(gOrbChatLock, gOrbHistoryLock);
  gOrbChatContextId = chat;
  gOrbHistoryContextId = history;
  if (belowStore && gOrbContextStore) gOrbContextStore->saveChatContextID(chat, *gOrbContextKey);
}
void OrbModel::raiseChatContextID(std::string_view storeName, uint32_t largest) {
  std::lock_guard<std::mutex> keyLock(gOrbKeyLock);
  // The floor is recorded before the check for the open store, so a value reported for a closed
  // store is applied when readContextId opens it.
  gOrbChatFloorKey = std::string(storeName);
  gOrbChatFloor = largest;
  if (!gOrbContextKey || *gOrbContextKey != storeName) return;
  std::lock_guard<std::mutex> lock(gOrbChatLock);
  // The counter is raised but not lowered here. With largest at 80, a counter of 50 becomes 80 and
  // the next id is 81, while a counter of 90 stays as it is.
  if (gOrbChatContextId >= largest) return;
  gOrbChatContextId = largest;
  if (gOrbContextStore) gOrbContextStore->saveChatContextID(largest, *gOrbContextKey);
}
std::optional<std::string> OrbModel::getContextIdKey() {
  std::lock_guard<std::mutex> lock(gOrbKeyLock);
  return gOrbContextKey;
}
// Changes the value in memory only. The store learns of it when the next id is taken, which saves
// this value plus one.
void OrbModel::setChatContextID(uint32_t id) {
  std::lock_guard<std::mutex> lock(gOrbChatLock);
  gOrbChatContextId = id;
}
void OrbModel::setHistoryContextID(uint32_t id) {
  std::lock_guard<std::mutex> lock(gOrbHistoryLock);
  gOrbHistoryContextId = id;
}

namespace {
// The key and the store the counters save under (a save without a key goes
// under the empty key).
std::pair<std::string, std::shared_ptr<ContextIdStore>> contextIdTarget() {
  // Returns copies and releases the key lock, so the callers can then take a counter lock without
  // holding both. The copied pointer keeps the store alive even if it is replaced meanwhile.
  std::lock_guard<std::mutex> lock(gOrbKeyLock);
  return {gOrbContextKey.value_or(std::string()), gOrbContextStore};
}
}  // namespace

uint32_t OrbModel::getChatContextID(bool next) {
  if (!next) {
    std::lock_guard<std::mutex> lock(gOrbChatLock);
    return gOrbChatContextId;
  }
  auto [key, store] = contextIdTarget();
  std::lock_guard<std::mutex> lock(gOrbChatLock);
  // Incremented before use, so a counter at 0 hands out 1 and saves 1. After the largest 32-bit
  // value it wraps to 0.
  const uint32_t id = ++gOrbChatContextId;
  // Saved while the counter is still locked, so two threads taking ids cannot write them to the
  // store in the wrong order.
  if (store) store->saveChatContextID(id, key);
  return id;
}

uint32_t OrbModel::getHistoryContextID() {
  auto [key, store] = contextIdTarget();
  std::lock_guard<std::mutex> lock(gOrbHistoryLock);
  // Incremented after use, so a counter at 0 hands out 0 and saves 1. The store holds the next
  // free history id, not the last one used.
  const uint32_t id = gOrbHistoryContextId++;
  if (store) store->saveHistoryContextID(gOrbHistoryContextId, key);
  return id;
}

// ---- meetings

void OrbModel::changeMeetingChatroomName(std::string_view name) {
  {
    std::lock_guard<std::mutex> lock(gOrbStateLock);
    if (const auto& room = stateObjects().meetingChatroom) {
      // The stored room is const and may be in use by readers, so a renamed copy replaces it.
      // Holders of the old pointer keep seeing the old name.
      auto renamed = std::make_shared<ChatroomData>(*room);
      renamed->setChatName(name);
      stateObjects().meetingChatroom = std::move(renamed);
    }
  }
  // Posted after the lock is released, so that an observer can call the getters without
  // deadlocking. It is posted even when there is no room to rename.
  mtc::platform::NotificationCenter::defaultCenter().post("MeetingChatroomNameChanged");
}

int32_t OrbModel::setCallProtocol(int32_t meetingKind) {
  const int32_t registerProtocol = getRegisterProtocol();
  CMtEntityCtrl* owner = MtEntityPtr();
  if (meetingKind == 1 && registerProtocol != 2 && owner != nullptr) (void)owner->GetConfCtrl()->MainVideoOff();
  // Register protocol 2 gives call protocol 5, 1 gives 2, and other values give 1. The result is
  // returned and the meeting type stored even when there is no entity to configure.
  const int32_t protocol = registerProtocol == 2 ? 5 : registerProtocol == 1 ? 2 : 1;
  if (owner != nullptr) (void)owner->GetConfigCtrl()->SetCallProtocolCfgCmd(uint32_t(protocol), 1);
  setMeetingType(meetingKind);
  return protocol;
}

namespace {

// The first n characters of a UTF-8 text when it has more than n.
std::string firstUtf8Chars(std::string_view text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; other bytes start one. The cut falls on the
    // start of character n + 1, so no character is split: with n = 2, two three-byte characters
    // followed by "a" give the first six bytes.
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
  WipeField(r.achPassword);
  WipeField(r.achEncryptedKey);
  r.emEncryptedType = 2;  // emAES
  r.bInitMute = 0;
  r.emVidoQuality = 1;  // emRestSpeedPrecedence
  // Cleared first so that nothing the caller left in the chairman remains beside the account
  // written next.
  std::memset(&r.tChairman, 0, sizeof r.tChairman);
  XmlUtf8CopyCut(ownE164.c_str(), r.tChairman.achAccount);
  OrbModel::fillSharedMeetingFields(r);
}

}  // namespace

void OrbModel::createMeeting(int32_t meetingKind, TMTInstantConference_Api& r) {
  (void)setCallProtocol(meetingKind);
  const bool autoType = getCreateMeetingSupportAutoType();
  // Without the auto type, kind 0 gets 4096 and other kinds get 64. With it, the caller's bitrate
  // is not touched here.
  if (!autoType) r.dwBitrate = meetingKind != 0 ? 64 : 4096;
  r.emMeetingType = autoType ? 4 : 2;  // emRestMeetingType_Auto : emRestMeetingType_Sfu
  fillCommonMeetingFields(r, getLoginUserE164());
  r.emSafeConf = 1;  // emMt_OPEN
  r.dwMaxJoinMt = 192;
  if (!autoType) {
    // The resolution is the one value kept from the caller's format list, so it has to be read
    // before the memset clears the list.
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
  // Without an entity no request is sent and the caller is not told, though the record has been
  // filled in by then.
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetMeetingCtrl()->RestCreateConferenceReq(&r);
}

// The model's two-party calls waiting out their delay, and whether the
// model still lives when one runs.
struct OrbModel::Life {
  // Guards self and timers. It is also held for the whole of a delayed call, which is how the
  // destructor waits for one that is running.
  std::mutex lock;
  OrbModel* self = nullptr;
  std::vector<std::shared_ptr<MainTimer>> timers;
};

// Life is allocated apart from the model, so a block that runs late can learn that the model is
// gone without touching the model's memory.
OrbModel::OrbModel() : life_(std::make_shared<Life>()) { life_->self = this; }

OrbModel::~OrbModel() {
  std::vector<std::shared_ptr<MainTimer>> timers;
  {
    std::lock_guard<std::mutex> lock(life_->lock);  // waits for a call running now
    // A queued block that gets the lock after this finds null and returns, even if its timer had
    // already fired before the cancel below.
    life_->self = nullptr;
    timers.swap(life_->timers);
  }
  // Cancelled from the swapped-out list after the unlock, so cancel does not run with the life
  // lock held.
  for (auto& t : timers) t->cancel();
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void OrbModel::makeP2pCall(int32_t meetingKind, std::optional<std::string_view> e164,
                           std::optional<std::string_view> name) {
  if (!e164 || !name) return;
  // Held weakly, so a waiting call does not prolong Life past the model.
  std::weak_ptr<Life> weak = life_;
  // The number and name are copied into strings, because the caller's views may no longer be valid
  // when the timer fires.
  auto call = [weak, meetingKind, e164 = std::string(*e164), name = std::string(*name)] {
    mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.GlobalQueue")->async([weak, meetingKind, e164, name] {
      std::shared_ptr<Life> life = weak.lock();
      if (!life) return;
      std::lock_guard<std::mutex> lock(life->lock);
      if (life->self == nullptr) return;
      // Checked when the block runs, not when the call was requested, so closing the calling view
      // during the delay stops the call.
      if (getCallingViewClosed()) return;  // the user gave up meanwhile
      (void)setCallProtocol(meetingKind);
      // Only register protocol 2 creates a meeting here; with the others the block ends once the
      // call protocol is set.
      if (getRegisterProtocol() == 2) life->self->createP2pRtcMeeting(meetingKind, e164, name);
    });
  };
  auto timer = MainTimer::once(std::chrono::seconds(2), std::move(call));
  std::lock_guard<std::mutex> lock(life_->lock);
  // Finished timers are dropped whenever a new one is added, so the list does not grow with the
  // number of calls made.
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
  // Each name is cut to 13 characters, so the title has at most 13 + 1 + 13 + 3 = 30. An own name
  // of 20 characters and a peer name of 5 give 13 + 1 + 5 + 3 = 22.
  const std::string title = firstUtf8Chars(ownName, 13) + "与" + firstUtf8Chars(peerName, 13) + "的通话";
  XmlUtf8CopyCut(title.c_str(), r.achName);
  r.dwBitrate = 0;
  r.emSafeConf = 2;     // emMt_Hide
  r.emMeetingType = 2;  // emRestMeetingType_Sfu
  r.dwMaxJoinMt = 2;
  fillCommonMeetingFields(r, ownE164);
  // Entry 0 is the login user and entry 1 the peer. The count has to match the entries filled here
  // and in the loop below.
  r.dwInviteMemberNum = 2;
  XmlUtf8CopyCut(ownName.c_str(), r.atInviteMembers[0].achName);
  XmlUtf8CopyCut(ownE164.c_str(), r.atInviteMembers[0].achAccount);
  XmlUtf8CopyCut(peerName.c_str(), r.atInviteMembers[1].achName);
  XmlUtf8CopyCut(peerE164.c_str(), r.atInviteMembers[1].achAccount);
  for (int i = 0; i < 2; ++i) {
    r.atInviteMembers[i].emAccountType = 1;  // emAddrE164
    r.atInviteMembers[i].emProtocol = 0;
  }
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetMeetingCtrl()->RestCreateConferenceReq(&r);
}

void OrbModel::resetProcessStateForTest() {
  {
    std::lock_guard<std::mutex> lock(gOrbStateLock);
    stateObjects() = ProcessObjects{};
  }
// The same scalar list that defines the atomics drives the reset, so a scalar added to the list is
// reset without a change here.
#define ORB_STATE_SCALAR_RESET(type, name) gOrb##name.store(type{});
  ORB_STATE_SCALARS(ORB_STATE_SCALAR_RESET)
#undef ORB_STATE_SCALAR_RESET
  setLoginUserPersonalMeetingRoomTemplate(nullptr);
  {
    std::lock_guard<std::mutex> lock(gOrbKeyLock);
    gOrbContextKey.reset();
    gOrbContextStore = defaultContextStore();
    gOrbChatFloorKey.clear();
    gOrbChatFloor = 0;
  }
  // The setters change memory only, so the reset writes nothing to the context store.
  setChatContextID(0);
  setHistoryContextID(0);
}

}  // namespace orb
