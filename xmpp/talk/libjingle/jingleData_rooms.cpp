// The client data's chat rooms: the room list with its limits and look-ups,
// screened rooms, message-id rings, held-back room messages, the chat-room
// history file, the custom configuration value, and two answers of the API.

#include <cstdio>
#include <cstring>
#include <string>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleData_impl.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace jingle_data_rooms {
namespace {

// Keeps three lists, the rooms, the screened room pairs and the message-id rings, and searches
// each by room id and service through CRoomIdFinder. Messages held back in a room stay there until
// NotifyBufferedChatRoomMsgs drops those already seen and passes the rest to the message callback.
// Methods here call one another with the lock held, so it has to be re-entrant. Look-ups return
// raw pointers that the lists still own, and IsRoomHandleValid tells whether a kept room pointer
// is still listed.
constexpr uint32_t kMaxTempRooms = 20;
constexpr uint32_t kMaxPersistentRooms = 127;
constexpr uint32_t kRoomStateOnInviting = 6;

// Frees the items and empties the list, so no dangling pointers remain in it. The list must be the
// sole owner of its items.
template <class T>
void FreeAll(std::vector<T*>* list) {
  for (T* item : *list) delete item;
  list->clear();
}

// A file name part from the own bare JID: none when empty or when it could
// leave the folder.
bool IsSafeFileStem(const std::string& stem) {
  // Two dots in a row are refused wherever they stand, so a harmless JID such as a..b@host gets no
  // file either.
  return !stem.empty() && stem.find('/') == std::string::npos && stem.find("..") == std::string::npos;
}

}  // namespace

// The fields are measured with strnlen because they may be full without a terminator. If either
// part is missing the result is empty, which callers take as "no own JID yet". The roster code
// uses this too when the XMPP client cannot supply a JID.
std::string OwnBareJid(const TJidRecord& self) {
  const size_t node = strnlen(self.node, sizeof(self.node));
  const size_t domain = strnlen(self.domain, sizeof(self.domain));
  if (node == 0 || domain == 0) return std::string();
  std::string bare(self.node, node);
  bare += '@';
  bare.append(self.domain, domain);
  return bare;
}

std::string HistoryFileName(const char* config_path, const std::string& bare_jid) {
  if (config_path == nullptr || config_path[0] == '\0' || !IsSafeFileStem(bare_jid)) return std::string();
  std::string path = config_path;
  if (path.back() != '/') path += '/';
  path += bare_jid;
  path += ".chatroom_history.xml";
  return path;
}

}  // namespace jingle_data_rooms

using namespace jingle_data_rooms;

// The temporary file lives as long as this object: destroying the object deletes the file from
// disk, unless the path is empty.
TPicTransfer::~TPicTransfer() {
  if (m_szTempPath[0] != '\0') std::remove(m_szTempPath);
}

// A room owns everything in its lists, so pointers to its participants, members or held messages
// end with it.
TRoomRecord::~TRoomRecord() {
  FreeAll(&participants);
  FreeAll(&members);
  FreeAll(&noReinvite);
  FreeAll(&heldBack);
  FreeAll(&pendingMsgs);
  FreeAll(&receivedMembers);
  FreeAll(&departed);
  for (TRoomPictureRecv* picture : pictures) {
    // The file must be closed before the record goes, because the record holds the handle.
    if (picture->pFile != nullptr) std::fclose(static_cast<FILE*>(picture->pFile));
    delete picture;
  }
  pictures.clear();
}

// Makes a room and appends it to the list, which then owns it. Limits apply to kind 0 alone: with
// 20 temporary or 127 persistent rooms already counted, the result is null, so callers must check
// it. The room's JID is not set here, and look-ups by JID depend on it.
TRoomRecord* CJingleData::AddRoom(const char* name, uint32_t persistent, uint32_t state, uint32_t kind,
                                  uint32_t owner) {
  JAutoLock lock;
  if (kind == 0) {
    uint32_t count = CountRooms(0, persistent);
    if (count >= (persistent != 0 ? kMaxPersistentRooms : kMaxTempRooms)) return nullptr;
  }
  auto* room = new TRoomRecord();
  room->bPersistent = persistent;
  room->dwKind = kind;
  room->dwState = state;
  room->bOwnerMark = owner;
  if (name != nullptr) std::memcpy(room->szRoomName, name, strnlen(name, sizeof(room->szRoomName) - 1));
  m_Rooms.push_back(room);
  return room;
}

// Rooms in the inviting state are left out, so they use up none of the limit in AddRoom. The
// persistent argument matters for kind 0 and is ignored for other kinds.
uint32_t CJingleData::CountRooms(uint32_t kind, uint32_t persistent) {
  JAutoLock lock;
  uint32_t count = 0;
  for (const TRoomRecord* room : m_Rooms) {
    if (room->dwKind != kind || room->dwState == kRoomStateOnInviting) continue;
    if (kind == 0 && (room->bPersistent != 0) != (persistent != 0)) continue;
    ++count;
  }
  return count;
}

TRoomRecord* CJingleData::FindRoom(const char* service, const char* room_id) {
  JAutoLock lock;
  // Declared outside the if because service may point into this string until the search below is
  // done.
  std::string conference;
  if (service == nullptr || service[0] == '\0') {
    // The session's copy of the conference service (the worker's client is
    // never read off the worker).
    conference = GetConferenceJid();
    if (conference.empty()) return nullptr;
    service = conference.c_str();
  }
  return FindRoomByJid(room_id, service);
}

TRoomRecord* CJingleData::FindRoomByJid(const char* room_id, const char* service) {
  if (room_id == nullptr || service == nullptr) return nullptr;
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (TRoomRecord* room : m_Rooms) {
    if (match(room)) return room;
  }
  return nullptr;
}

TRoomRecord* CJingleData::GetRoomHandle(const TJidRecord& room) { return FindRoomByJid(room.node, room.domain); }

// Compares addresses and never reads through the argument, so a pointer to a room that has already
// been deleted can be passed in.
bool CJingleData::IsRoomHandleValid(const void* room) {
  if (room == nullptr) return false;
  JAutoLock lock;
  for (const TRoomRecord* r : m_Rooms) {
    if (r == room) return true;
  }
  return false;
}

// Takes the room out of the list before destroying it, so no look-up can return a half-destroyed
// room. A pointer that is not in the list is left alone and not freed.
void CJingleData::DeleteRoom(TRoomRecord* room) {
  if (room == nullptr) return;
  JAutoLock lock;
  for (auto it = m_Rooms.begin(); it != m_Rooms.end(); ++it) {
    if (*it == room) {
      m_Rooms.erase(it);
      delete room;
      return;
    }
  }
}

// Unlike DeleteRoom, this passes ownership to the caller, who must delete the returned room. Null
// means no room matched.
TRoomRecord* CJingleData::RemoveRoom(const char* room_id, const char* service) {
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (auto it = m_Rooms.begin(); it != m_Rooms.end(); ++it) {
    if (match(*it)) {
      TRoomRecord* room = *it;
      m_Rooms.erase(it);
      return room;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- screened rooms

bool CJingleData::IsScreenedChatroom(const char* room_id, const char* service) {
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (const TRoomPair& pair : impl_->screened) {
    if (match(pair)) return true;
  }
  return false;
}

void CJingleData::AddScreenedChatroom(const char* room_id, const char* service) {
  if (room_id == nullptr || service == nullptr) return;
  JAutoLock lock;
  // Keeps each pair in the list once, which is why DelScreenedChatroom can stop at its first
  // match.
  if (IsScreenedChatroom(room_id, service)) return;
  TRoomPair pair{};
  // The pair starts out zeroed and one byte less than the field is copied, so the stored text is
  // always terminated; longer ids are cut.
  std::memcpy(pair.roomId, room_id, strnlen(room_id, sizeof(pair.roomId) - 1));
  std::memcpy(pair.service, service, strnlen(service, sizeof(pair.service) - 1));
  impl_->screened.push_back(pair);
}

void CJingleData::DelScreenedChatroom(const char* room_id, const char* service) {
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (auto it = impl_->screened.begin(); it != impl_->screened.end(); ++it) {
    if (match(*it)) {
      impl_->screened.erase(it);
      return;
    }
  }
}

uint32_t CJingleData::GetScreenedChatrooms(TRoomPair* out, uint32_t capacity) {
  if (out == nullptr) return 0;
  // At most 148 pairs are copied, however large the caller's array is. The return value is the
  // number written and does not show whether more were left.
  if (capacity > 148) capacity = 148;
  JAutoLock lock;
  uint32_t n = 0;
  for (const TRoomPair& pair : impl_->screened) {
    if (n >= capacity) break;
    out[n++] = pair;
  }
  return n;
}

// ---------------------------------------------------------------- message ids

TRoomTalks* CJingleData::FindRoomMsgIds(const char* room_id, const char* service) {
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (TRoomTalks* talks : m_vRoomTalks) {
    if (match(talks)) return talks;
  }
  return nullptr;
}

// The returned entry stays owned by the list and lasts until RemoveRoomMsgIds deletes it. Null
// arguments yield null, not an entry.
TRoomTalks* CJingleData::FindOrAddRoomMsgIds(const char* room_id, const char* service) {
  if (room_id == nullptr || service == nullptr) return nullptr;
  JAutoLock lock;
  if (TRoomTalks* talks = FindRoomMsgIds(room_id, service)) return talks;
  auto* talks = new TRoomTalks();
  std::memcpy(talks->szRoomId, room_id, strnlen(room_id, sizeof(talks->szRoomId) - 1));
  std::memcpy(talks->szService, service, strnlen(service, sizeof(talks->szService) - 1));
  m_vRoomTalks.push_back(talks);
  return talks;
}

void CJingleData::RemoveRoomMsgIds(const char* room_id, const char* service) {
  JAutoLock lock;
  CRoomIdFinder match(room_id, service);
  for (auto it = m_vRoomTalks.begin(); it != m_vRoomTalks.end(); ++it) {
    if (match(*it)) {
      delete *it;
      m_vRoomTalks.erase(it);
      return;
    }
  }
}

// Delivers a room's held messages oldest first and leaves the list empty. With check_ids set,
// messages the room's id ring already knows are dropped first, along with everything older.
void CJingleData::NotifyBufferedChatRoomMsgs(TRoomRecord* room, bool check_ids) {
  if (room == nullptr) return;
  JAutoLock lock;
  std::vector<THeldBackMessage*>& held = room->heldBack;
  if (check_ids) {
    const TRoomTalks* talks = FindRoomMsgIds(room->roomJid.node, room->roomJid.domain);
    if (talks != nullptr) {
      // The newest message already seen: it and every older one go.
      size_t keep_from = 0;
      // Searching from the newest end finds the cut in one pass. With five held messages where the
      // third is the newest one known, i stops at 3, so the first three are deleted and the last
      // two delivered. If none is known, keep_from stays 0 and all are delivered.
      for (size_t i = held.size(); i > 0; --i) {
        if (FindMessageId(&talks->ring, held[i - 1]->szMessageId) >= 0) {
          keep_from = i;
          break;
        }
      }
      for (size_t i = 0; i < keep_from; ++i) delete held[i];
      held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(keep_from));
    }
  }
  for (THeldBackMessage* msg : held) {
    // Counted even when no callback is registered; the message is then freed without being
    // delivered.
    ++room->dwDelivered;
    if (g_pfnOnMessage != nullptr) {
      // room handle, sender, value, message id, chat record, room id, service
      static thread_local uint8_t payload[20000];
      size_t len = 0;
      auto put = [&len](const void* data, size_t size) {
        // The fields are packed back to back without padding, so the receiver has to read them in
        // exactly this order and with these sizes.
        if (len + size > sizeof(payload)) return;
        std::memcpy(payload + len, data, size);
        len += size;
      };
      uint64_t handle = reinterpret_cast<uintptr_t>(room);
      put(&handle, sizeof(handle));
      put(&msg->sender, sizeof(msg->sender));
      put(&msg->dwValue, sizeof(msg->dwValue));
      put(msg->szMessageId, sizeof(msg->szMessageId));
      put(&msg->msg, sizeof(msg->msg));
      put(room->roomJid.node, sizeof(room->roomJid.node));
      put(room->roomJid.domain, sizeof(room->roomJid.domain));
      XmppLog(XLOG_JINGLE, 254, "NotifyBufferedChatRoomMsgs message:%.2051s !\n", msg->msg.szContent);
      uint64_t user = GetAppHandle();
      // The payload buffer is reused for the next message on this thread, so a receiver must copy
      // what it wants to keep before it returns.
      g_pfnOnMessage(ON_GROUPCHAT_MESSAGE, this, user, payload, static_cast<uint32_t>(len));
    }
    delete msg;
  }
  held.clear();
}

void CJingleData::NotifyAllBufferedChatRoomMsgs(bool check_ids) {
  JAutoLock lock;
  for (TRoomRecord* room : m_Rooms) NotifyBufferedChatRoomMsgs(room, check_ids);
}

// ---------------------------------------------------------------- history file and answers

uint32_t CJingleData::LoadChatRoomHistory(uint64_t* version) {
  JAutoLock lock;
  const std::string bare = OwnBareJid(GetSelfJid());
  if (impl_->config_path[0] == '\0' || bare.empty()) return 0;
  return LoadChatRoomHistoryOf(bare, version);
}

uint32_t CJingleData::LoadChatRoomHistoryOf(const std::string& bare, uint64_t* version) {
  JAutoLock lock;
  if (impl_->config_path[0] == '\0') return 0;
  std::string path = HistoryFileName(impl_->config_path, bare);
  if (path.empty()) {
    XmppLog(XLOG_JINGLE, 100, "[LoadChatRoomHistory] refused the file name of the JID [%s]\n", bare.c_str());
    return 0;
  }
  buzz::XmlElement* document = ParseXmlFile(path.c_str());
  // The previous document is freed even if the new file could not be parsed; the member is then
  // null, and any pointer into the old tree is invalid.
  delete m_pChatRoomHistory;
  m_pChatRoomHistory = document;
  if (document == nullptr) return 0;
  if (version != nullptr) {
    *version = 0;
    unsigned long value = 0;
    const std::string& text = document->Attr(buzz::QName("", "version"));
    // The version remains 0 when the attribute is missing or does not start with a number, and the
    // load still counts as a success.
    if (std::sscanf(text.c_str(), "%lu", &value) == 1) *version = value;
  }
  return 1;
}

uint32_t CJingleData::GetCustomCfg(char* key_value_item) {
  if (key_value_item == nullptr) return JINGLE_ERR_INVALID_ARG;
  JAutoLock lock;
  char key[32] = {};
  // One buffer serves both ways: the key is read from the first 32 bytes and the value is written
  // to the 4096 bytes behind them, so the caller must supply at least 4128 bytes. Keys are cut to
  // 31 characters.
  std::memcpy(key, key_value_item, strnlen(key_value_item, sizeof(key) - 1));
  bool screened_key = JStrCaseCmp(key, "_screened_chatrooms_") == 0;
  // The screened-rooms key has an additional flag of its own, so it can still be refused when
  // other keys are already answered.
  if (m_bCustomCfgAvailable == 0 || (screened_key && m_bScreenedRoomsLoaded == 0)) {
    return JINGLE_ERR_NO_CUSTOM_CONFIG;
  }
  char* value = key_value_item + 32;
  std::memset(value, 0, 4096);
  const char* stored = m_pCustomCfg != nullptr ? m_pCustomCfg->Get(key) : "";
  // Copying at most 4095 bytes into the cleared area keeps the last one as the terminator.
  std::memcpy(value, stored, strnlen(stored, 4095));
  return 0;
}

// The handle is just passed on for the pump to look up. With no worker or no pump, no handle is
// valid.
bool CJingleData::IsFileSessionValid(const void* handle) {
  JAutoLock lock;
  CXmppApp* worker = impl_->worker;
  XmppPump* pump = worker != nullptr ? worker->GetPump() : nullptr;
  return pump != nullptr && pump->HasFileShareClient(handle);
}

uint32_t CJingleData::IfExistIqId(const char* id, bool /*remove*/, void* /*out*/) {
  (void)id;
  return 0;
}
