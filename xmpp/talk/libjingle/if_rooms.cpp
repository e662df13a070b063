// The flat API of the XMPP client: chat rooms.

#include <cstring>
#include <memory>

#include "talk/libjingle/if_internal.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"

using namespace jingle_if;

namespace {

constexpr uint32_t kIfRoomsTemporaryLimit = 20;
constexpr uint32_t kIfRoomsPersistentLimit = 127;
constexpr uint32_t kIfRoomsStateEntered = 5;
constexpr uint32_t kIfRoomsStateOnQueryId = 1;
constexpr uint32_t kIfRoomsStateOnPresence = 2;
constexpr uint32_t kIfRoomsKindChat = 0;
constexpr uint32_t kIfRoomsKindMeeting = 1;

// Refuses a null room text or a missing login (3, 11).
uint32_t IfRoomsCheck(const char* room, const void* more = reinterpret_cast<const void*>(1)) {
  if (room == nullptr || more == nullptr) return JINGLE_ERR_INVALID_ARG;
  if (!g_cJingleData.IsLoginReady()) return JINGLE_ERR_NOT_LOGIN;
  return 0;
}

bool IfRoomsTextTooLong(const char* text, size_t most) { return text == nullptr || strlen(text) > most; }

}  // namespace

namespace LibJingleEx {

uint32_t CreateUniqueRoom(void* handle, void** room, const char* name, uint32_t persistent) {
  LogEntry("CreateUniqueRoom");
  uint32_t rc = (room == nullptr || name == nullptr) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc == 0 && !g_cJingleData.IsGetConferenceJid()) rc = JINGLE_ERR_NO_CONFERENCE_SERVICE;
  if (rc != 0) return Failure("CreateUniqueRoom", rc);
  char room_name[ROOM_NAME_LEN];
  CopyXmppText(name, room_name, sizeof(room_name));
  TRoomRecord* record = g_cJingleData.AddRoom(room_name, persistent != 0 ? 1 : 0, kIfRoomsStateOnQueryId,
                                               kIfRoomsKindChat, 1);
  if (record == nullptr) return persistent != 0 ? JINGLE_ERR_MAX_PERSISTENT_ROOMS : JINGLE_ERR_MAX_TEMP_ROOMS;
  *room = record;
  const uint64_t value = reinterpret_cast<uintptr_t>(record);
  PostEvent(EV_MT_JINGLE_CREATE_UNIQUEROOM_CMD, {{&value, sizeof(value)}});
  return Success("CreateUniqueRoom");
}

uint32_t CreateOrEnterRoom(void* handle, void** room, const char* room_id, const char* name, const char* service) {
  LogEntry("CreateOrEnterRoom");
  uint32_t rc = (room == nullptr || room_id == nullptr || name == nullptr) ? JINGLE_ERR_INVALID_ARG
                                                                          : CheckSession(handle);
  if (rc == 0 && !g_cJingleData.IsGetConferenceJid()) rc = JINGLE_ERR_NO_CONFERENCE_SERVICE;
  char id[64];
  char svc[64];
  CopyXmppText(room_id, id, sizeof(id));
  CopyXmppText(service != nullptr ? service : "", svc, sizeof(svc));
  if (rc == 0 && g_cJingleData.FindRoom(svc, id) != nullptr) rc = JINGLE_ERR_ROOM_EXISTS;
  if (rc != 0) return Failure("CreateOrEnterRoom", rc);
  char room_name[ROOM_NAME_LEN];
  CopyXmppText(name, room_name, sizeof(room_name));
  TRoomRecord* record = g_cJingleData.AddRoom(room_name, 0, kIfRoomsStateOnPresence, kIfRoomsKindMeeting, 0);
  if (record == nullptr) return Failure("CreateOrEnterRoom", JINGLE_ERR_INVALID_ARG);
  {
    JAutoLock lock;
    CopyXmppText(id, record->roomJid.node, sizeof(record->roomJid.node));
    CopyXmppText(svc, record->szRequestedService, sizeof(record->szRequestedService));
  }
  *room = record;
  const uint64_t value = reinterpret_cast<uintptr_t>(record);
  PostEvent(EV_MT_JINGLE_CREATEORENTERROOM_CMD, {{&value, sizeof(value)}});
  return Success("CreateOrEnterRoom");
}

uint32_t EnterPersistentRoom(void* handle, const TJidRecord* room) {
  LogEntry("EnterPersistentRoom");
  uint32_t rc = room == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc == 0 && !g_cJingleData.IsGetConferenceJid()) rc = JINGLE_ERR_NO_CONFERENCE_SERVICE;
  if (rc == 0 && g_cJingleData.FindRoomByJid(room->node, room->domain) == nullptr) rc = JINGLE_ERR_NOT_IN_ROOM_LIST;
  if (rc != 0) return Failure("EnterPersistentRoom", rc);
  PostEvent(EV_MT_JINGLE_ENTER_PERSISTENTROOM_CMD, {{room, sizeof(TJidRecord)}});
  return Success("EnterPersistentRoom");
}

uint32_t InviteParticipant(const char* room, const TJidRecord* member) {
  LogEntry("InviteParticipant");
  if (uint32_t rc = IfRoomsCheck(room, member)) return Failure("InviteParticipant", rc);
  const TJidRecord self = g_cJingleData.GetSelfJid();
  if (strncmp(self.node, member->node, 64) == 0 && strncmp(self.domain, member->domain, 64) == 0) {
    XmppLog(XLOG_IF, 254, "InviteParticipant self!\n");
    return Failure("InviteParticipant", JINGLE_ERR_INVITE_SELF);
  }
  const RoomText text(room);
  PostEvent(EV_MT_JINGLE_INVITE_PARTICIPANT_CMD, {{text.roomId, 64}, {text.service, 64}, {member, sizeof(TJidRecord)}});
  return Success("InviteParticipant");
}

uint32_t AcceptInvite(const char* room, uint32_t accept) {
  LogEntry("AcceptInvite");
  if (uint32_t rc = IfRoomsCheck(room)) return Failure("AcceptInvite", rc);
  const RoomText text(room);
  uint32_t kind = 0;
  uint32_t persistent = 0;
  {
    JAutoLock lock;
    TRoomRecord* record = g_cJingleData.FindRoomByJid(text.roomId, text.service);
    // An invitation is always in the room list (in state 6) until it is
    // answered; one that is not cannot be answered.
    if (record == nullptr) return Failure("AcceptInvite", JINGLE_ERR_NOT_IN_ROOM_LIST);
    kind = record->dwKind;
    persistent = record->bPersistent;
  }
  if (kind == kIfRoomsKindChat) {
    const uint32_t count = g_cJingleData.CountRooms(kIfRoomsKindChat, persistent);
    const uint32_t limit = persistent != 0 ? kIfRoomsPersistentLimit : kIfRoomsTemporaryLimit;
    if (count >= limit) {
      XmppLog(XLOG_IF, 254, "Reach the max chartroom limit!\n");
      return persistent != 0 ? JINGLE_ERR_MAX_PERSISTENT_ROOMS : JINGLE_ERR_MAX_TEMP_ROOMS;
    }
  }
  const TJidRecord jid = text.AsJid();
  PostEvent(EV_MT_JINGLE_ACCEPTINVITE_CMD, {{&jid, sizeof(jid)}, {&accept, 4}});
  return Success("AcceptInvite");
}

uint32_t QuitRoom(const char* room) {
  LogEntry("QuitRoom");
  if (uint32_t rc = IfRoomsCheck(room)) return Failure("QuitRoom", rc);
  const TJidRecord jid = RoomText(room).AsJid();
  PostEvent(EV_MT_JINGLE_QUITROOM_CMD, {{&jid, sizeof(jid)}});
  return Success("QuitRoom");
}

uint32_t DestroyRoom(const char* room) {
  LogEntry("DestroyRoom");
  if (uint32_t rc = IfRoomsCheck(room)) return Failure("DestroyRoom", rc);
  const TJidRecord jid = RoomText(room).AsJid();
  PostEvent(EV_MT_JINGLE_DESTROYROOM_CMD, {{&jid, sizeof(jid)}});
  return Success("DestroyRoom");
}

uint32_t SendRoomMessage(const char* room, const TChatMessage* msg, uint32_t* server_time, uint32_t serial) {
  LogEntry("SendRoomMessage");
  if (room == nullptr || msg == nullptr || server_time == nullptr) return Failure("SendRoomMessage", JINGLE_ERR_INVALID_ARG);
  if (!g_cJingleData.IsLoginReady()) {
    XmppLog(XLOG_IF, 100, "[SendRoomMessage] not login ");
    return JINGLE_ERR_NOT_LOGIN;
  }
  *server_time = g_cJingleData.GetServerTime();
  const RoomText text(room);
  {
    JAutoLock lock;
    TRoomRecord* record = g_cJingleData.FindRoomByJid(text.roomId, text.service);
    if (record == nullptr) {
      XmppLog(XLOG_IF, 100, "[SendRoomMessage] pRoom not find");
      return JINGLE_ERR_ROOM_NOT_FOUND;
    }
    if (record->dwState != kIfRoomsStateEntered) {
      XmppLog(XLOG_IF, 100, "[SendRoomMessage] room state not ready");
      return JINGLE_ERR_ROOM_NOT_READY;
    }
  }
  auto* record = new TJingleChatRecord();
  record->jid = text.AsJid();
  record->msg = *msg;
  record->dwTime = *server_time;
  record->dwSerial = serial;
  JingleForwardToXmpp(EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD, CommonMsg::Owning(record));
  return 0;
}

uint32_t KickRoomMember(const char* room, const TJidRecord* member) {
  LogEntry("KickRoomMember");
  if (uint32_t rc = IfRoomsCheck(room)) return Failure("KickRoomMember", rc);
  const RoomText text(room);
  const TJidRecord who = member != nullptr ? *member : g_cJingleData.GetSelfJid();
  PostEvent(EV_MT_JINGLE_KICK_ROOMMEMBER_CMD, {{text.roomId, 64}, {text.service, 64}, {&who, sizeof(who)}});
  return Success("KickRoomMember");
}

uint32_t SetRoomName(const char* room, const char* name) {
  LogEntry("SetRoomName");
  if (uint32_t rc = IfRoomsCheck(room, name)) return Failure("SetRoomName", rc);
  const RoomText text(room);
  char room_name[ROOM_NAME_LEN];
  CopyXmppText(name, room_name, sizeof(room_name));
  PostEvent(EV_MT_JINGLE_SET_ROOMNAME_CMD, {{text.roomId, 64}, {text.service, 64}, {room_name, sizeof(room_name)}});
  return Success("SetRoomName");
}

uint32_t SendRoomPicture(const char* room, const char* path, uint64_t size, char* id, uint32_t id_size,
                         uint32_t extra) {
  LogEntry("SendRoomPicture");
  uint32_t rc = (size == 0 || size > MAX_TRANSFER_FILE_SIZE) ? JINGLE_ERR_INVALID_ARG : IfRoomsCheck(room, path);
  if (rc != 0) return Failure("SendRoomPicture", rc);
  char pic_id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(pic_id, sizeof(pic_id), nullptr);
  if (id != nullptr && id_size != 0) CopyXmppText(pic_id, id, id_size);
  const RoomText text(room);
  char file[256];
  CopyXmppText(path, file, sizeof(file));
  const uint8_t reserved[8] = {};
  PostEvent(EV_MT_JINGLE_SEND_ROOMPICTURE_CMD,
            {{reserved, 8}, {text.roomId, 64}, {text.service, 64}, {file, 256}, {&size, 8}, {pic_id, 32},
             {&extra, 4}, {reserved, 4}});
  return Success("SendRoomPicture");
}

uint32_t NotifyInviterDeclineMsg(void* /*handle*/, const char* room_id, const char* service,
                                 const TJidRecord* inviter, uint32_t reason, const char* name) {
  LogEntry("NotifyInviterDeclineMsg");
  uint32_t rc = 0;
  if (room_id == nullptr || service == nullptr || inviter == nullptr || name == nullptr ||
      (reason != JINGLE_ERR_MAX_TEMP_ROOMS && reason != JINGLE_ERR_MAX_PERSISTENT_ROOMS))
    rc = JINGLE_ERR_INVALID_ARG;
  else if (!g_cJingleData.IsLoginReady())
    rc = JINGLE_ERR_NOT_LOGIN;
  if (rc != 0) return Failure("NotifyInviterDeclineMsg", rc);
  TJingleInviterDecline body = {};
  CopyXmppText(room_id, body.szRoomId, sizeof(body.szRoomId));
  CopyXmppText(service, body.szService, sizeof(body.szService));
  body.inviter = *inviter;
  body.dwReason = reason;
  CopyXmppText(name, body.szRoomName, sizeof(body.szRoomName));
  PostEvent(EV_MT_JINGLE_NOTIFYINVITERDECLINE_CMD, {{&body, sizeof(body)}});
  return Success("NotifyInviterDeclineMsg");
}

namespace {
uint32_t IfRoomsScreen(const char* name, uint16_t event, void* handle, const TRoomPair* rooms, uint32_t count) {
  LogEntry(name);
  // More pairs than one request holds are refused (the record has 148).
  uint32_t rc = (rooms == nullptr || count == 0 || count > MAX_SCREENED_ROOMS) ? JINGLE_ERR_INVALID_ARG
                                                                             : CheckSession(handle);
  if (rc != 0) return Failure(name, rc);
  auto body = std::make_unique<TJingleScreenRooms>();
  *body = {};
  std::memcpy(body->rooms, rooms, sizeof(TRoomPair) * count);
  for (uint32_t i = 0; i < count; ++i) {
    body->rooms[i].roomId[63] = '\0';
    body->rooms[i].service[63] = '\0';
  }
  body->dwCount = count;
  PostEvent(event, {{body.get(), sizeof(TJingleScreenRooms)}});
  return Success(name);
}
}  // namespace

uint32_t ScreenChatroomsMsg(void* handle, const TRoomPair* rooms, uint32_t count) {
  return IfRoomsScreen("ScreenChatroomsMsg", EV_MT_JINGLE_SCREENCHATROOMSMSG_CMD, handle, rooms, count);
}

uint32_t UnScreenChatroomsMsg(void* handle, const TRoomPair* rooms, uint32_t count) {
  return IfRoomsScreen("UnScreenChatroomsMsg", EV_MT_JINGLE_UNSCREENCHATROOMSMSG_CMD, handle, rooms, count);
}

uint32_t IsScreenedChatroom(void* /*handle*/, const TRoomPair* room, uint32_t* out) {
  if (!g_cJingleData.IsLoginReady()) return Failure("IsScreenedChatroom", JINGLE_ERR_NOT_LOGIN);
  if (room == nullptr || out == nullptr) return Failure("IsScreenedChatroom", JINGLE_ERR_INVALID_ARG);
  char id[64];
  char service[64];
  CopyXmppText(room->roomId, id, sizeof(id));
  CopyXmppText(room->service, service, sizeof(service));
  *out = g_cJingleData.IsScreenedChatroom(id, service) ? 1 : 0;
  XmppLog(XLOG_IF, 254, "IsScreenedChatroom RoomId[%s] Service[%s] IsScreened[%d]!\n", id, service,
          static_cast<int>(*out));
  return 0;
}

uint32_t GetChatRoomMembers(const char* room) {
  LogEntry("GetChatRoomMembers");
  if (uint32_t rc = IfRoomsCheck(room)) return Failure("GetChatRoomMembers", rc);
  const RoomText text(room);
  const uint8_t reserved[32] = {};
  PostEvent(EV_MT_JINGLE_GET_ROOM_MEMBERS_CMD, {{reserved, 8}, {text.roomId, 64}, {text.service, 64}, {reserved, 32}});
  return Success("GetChatRoomMembers");
}

uint32_t GetRoomId(void* room, TRoomPair* out) {
  if (room == nullptr || out == nullptr) return JINGLE_ERR_INVALID_ARG;
  JAutoLock lock;
  if (!g_cJingleData.IsRoomHandleValid(room)) return JINGLE_ERR_NOT_IN_ROOM_LIST;
  const auto* record = static_cast<const TRoomRecord*>(room);
  CopyXmppText(record->roomJid.node, out->roomId, sizeof(out->roomId));
  CopyXmppText(record->roomJid.domain, out->service, sizeof(out->service));
  return 0;
}

void* GetRoomHandle(void* handle, const TRoomPair* room) {
  LogEntry("GetRoomHandle");
  uint32_t rc = room == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) {
    Failure("GetRoomHandle", rc);
    return nullptr;
  }
  TJidRecord jid = {};
  CopyXmppText(room->roomId, jid.node, sizeof(jid.node));
  CopyXmppText(room->service, jid.domain, sizeof(jid.domain));
  return g_cJingleData.GetRoomHandle(jid);
}

uint32_t QueryConferenceRoom(void* handle, const TJidRecord* jid, const void* /*route*/, uint32_t /*route_len*/,
                             uint32_t /*route_count*/) {
  LogEntry("QueryConferenceRoom");
  uint32_t rc = jid == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("QueryConferenceRoom", rc);
  PostEvent(EV_MT_JINGLE_QUERYCONFROOM_CMD, {{jid, sizeof(TJidRecord)}});
  return Success("QueryConferenceRoom");
}

uint32_t EnterEnterpriseStatusRoom(void* handle, const char* name) {
  LogEntry("EnterEnterpriseStatusRoom");
  uint32_t rc = IfRoomsTextTooLong(name, 63) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("EnterEnterpriseStatusRoom", rc);
  char text[64];
  CopyXmppText(name, text, sizeof(text));
  PostEvent(EV_MT_JINGLE_ENTERENTERPRISEROOM_CMD, {{text, sizeof(text)}});
  return Success("EnterEnterpriseStatusRoom");
}

uint32_t TryEnterAllPersistentChatrooms(void* handle) {
  LogEntry("TryEnterAllPersistentChatrooms");
  if (uint32_t rc = CheckSession(handle)) return Failure("TryEnterAllPersistentChatrooms", rc);
  PostEvent(EV_MT_JINGLE_TRYENTERALLPERSISTENTROOM_CMD);
  return Success("TryEnterAllPersistentChatrooms");
}

uint32_t GetHoldPersistentRoom(void* handle) {
  LogEntry("GetHoldPersistentRoom");
  if (uint32_t rc = CheckSession(handle)) return Failure("GetHoldPersistentRoom", rc);
  Success("GetHoldPersistentRoom");
  JingleForwardToXmpp(EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD);
  return 0;
}

uint32_t GetConferenceService(char* out, uint32_t size) {
  if (out == nullptr || size == 0) return JINGLE_ERR_INVALID_ARG;
  out[0] = '\0';
  const std::string service = g_cJingleData.GetConferenceJid();
  if (service.empty()) return JINGLE_ERR_NO_CONFERENCE_SERVICE;
  if (service.size() >= size) return JINGLE_ERR_INVALID_ARG;
  std::memcpy(out, service.data(), service.size());
  out[service.size()] = '\0';
  return 0;
}

}  // namespace LibJingleEx
