// The worker's room handlers: invitations, leaving, destroying, room
// messages, removals, renames, declines, rejoins, meeting rooms, the
// subject check and the persistent-room rounds.
//
// Every handler runs on the worker thread and holds the data lock while it
// looks a room up and changes it (the API thread adds and removes rooms under
// the same lock). A room that went away since the API checked it is logged
// and nothing is sent for it.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace xmppapp_rooms_wrk {

// The raw stanza texts are formatted into buffers of this size.
constexpr size_t kRoomsWrkRawLen = 4096;
// The entry presences' `to` (room JID and the own full JID), made safe.
constexpr size_t kRoomsWrkEntryToLen = 8192;
// Without a security key adapter setting a room's peer users fails with 1
// and the send is reported with this error.
constexpr uint32_t kRoomsWrkPeerUsersFailed = 1;
constexpr uint32_t kRoomsWrkPeerUsersError = 2016;
// The reasons of a declined invitation.
constexpr uint32_t kRoomsWrkDeclineTempLimit = 41;
// Rounds of the saved-room disco#info queries: sent while the count is below
// this, and repeated while it is at most kRoomsWrkQueryLastRepeat.
constexpr uint32_t kRoomsWrkQueryRounds = 3;
constexpr uint32_t kRoomsWrkQueryLastRepeat = 2;

// A 64-byte room id or service field as a terminated text.
struct RoomsWrkKey {
  char id[JID_PART_LEN + 1] = {};
  char service[JID_PART_LEN + 1] = {};
  RoomsWrkKey(const char* room_id, const char* room_service) {
    std::memcpy(id, room_id, strnlen(room_id, JID_PART_LEN));
    std::memcpy(service, room_service, strnlen(room_service, JID_PART_LEN));
  }
};

// A request's record copied out of its CommonMsg; false (logged) when the
// message does not carry exactly one.
template <class T>
bool RoomsWrkRead(talk_base::MessageData* data, const char* where, T* out) {
  const uint8_t* record = WorkerRequestRecord(data, sizeof(T), where);
  if (record == nullptr) return false;
  std::memcpy(out, record, sizeof(T));
  return true;
}

// The room of `key`, looked up under the caller's data lock; null, logged
// under the handler's name `where`, when it went away.
TRoomRecord* RoomsWrkHeldRoom(const RoomsWrkKey& key, const char* where) {
  TRoomRecord* room = g_cJingleData.FindRoomByJid(key.id, key.service);
  if (room == nullptr) {
    XmppLog(XLOG_XMPP, 100, "[%s] room [%s@%s] is gone, nothing sent \n", where, key.id, key.service);
  }
  return room;
}

// The own JID: the client's bound JID, else the login's.
TJidRecord RoomsWrkOwnJid(CXmppApp* app) {
  const buzz::XmppClient* client = app->GetPump() != nullptr ? app->GetPump()->client() : nullptr;
  if (client != nullptr && client->jid().IsValid()) {
    TJidRecord own = {};
    CopyXmppText(client->jid().node().c_str(), own.node, sizeof own.node);
    CopyXmppText(client->jid().domain().c_str(), own.domain, sizeof own.domain);
    CopyXmppText(client->jid().resource().c_str(), own.resource, sizeof own.resource);
    return own;
  }
  return g_cJingleData.GetSelfJid();
}

bool RoomsWrkIsOwn(CXmppApp* app, const TJidRecord& jid) {
  const TJidRecord own = RoomsWrkOwnJid(app);
  return IsSameBareJid(jid, own);
}

// The worker's presence to "<room>@<service>/<own full JID>" holding x (muc)
// with a history child.
std::unique_ptr<buzz::XmlElement> RoomsWrkEntryPresence(CXmppApp* app, const char* room_id, const char* service,
                                                        const char* maxstanzas, const char* since) {
  return std::unique_ptr<buzz::XmlElement>(BuildRoomEntryPresence(room_id, service, maxstanzas, since, app));
}

std::string RoomsWrkGreenId() {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  return id;
}

std::string RoomsWrkPlainId() {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, nullptr);
  return id;
}

// An `operation` of the given type holding one empty `item`.
buzz::XmlElement* RoomsWrkOperation(const char* type, buzz::XmlElement** item) {
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, type);
  *item = new buzz::XmlElement(buzz::QName("", "item"));
  operation->AddElement(*item);
  return operation;
}

buzz::QName RoomsWrkAttr(const char* name) { return buzz::QName("", name); }

// The unavailable presence that leaves a room.
void RoomsWrkSendLeave(CXmppApp* app, const char* room_id, const char* service) {
  app->SendRawXml(RoomRawLeaveText(room_id, service).c_str());
}

bool RoomsWrkIsMember(const TRoomRecord* room, const TJidRecord& jid) {
  for (const TRoomMemberItem* member : room->members) {
    if (IsSameBareJid(member->jid, jid)) return true;
  }
  return false;
}

}  // namespace xmppapp_rooms_wrk

// ---------------------------------------------------------------- invitations

void CXmppApp::OnInviteParticipant(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnInviteParticipant]... ");
  TJingleRoomMember request;
  if (!RoomsWrkRead(data, "CXmppApp::OnInviteParticipant", &request)) return;
  const RoomsWrkKey key(request.szRoomId, request.szService);
  JAutoLock lock;
  TRoomRecord* room = g_cJingleData.FindRoomByJid(key.id, key.service);
  if (room == nullptr) {
    XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnInviteParticipant] not find the room, return");
    return;
  }
  const std::string room_jid = SafeUtf8Text(RoomJidText(key.id, room->roomJid.domain));
  XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnInviteParticipant]...2 ");
  char member_text[256] = {};
  FormatJid(&request.member, member_text, sizeof member_text);
  const std::string member = SafeUtf8Text(member_text);
  const char* affiliation = room->nAffiliation == ROOM_AFFILIATION_OWNER ? "admin" : "member";

  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, RoomsWrkGreenId());
  iq.SetAttr(buzz::QN_TO, room_jid);
  auto* query = new buzz::XmlElement(buzz::QName(NS_MUC_ADMIN, "query"));
  auto* admin_item = new buzz::XmlElement(buzz::QName(NS_MUC_ADMIN, "item"));
  admin_item->SetAttr(RoomsWrkAttr("affiliation"), affiliation);
  admin_item->SetAttr(RoomsWrkAttr("jid"), member);
  query->AddElement(admin_item);
  iq.AddElement(query);
  SendStanza(&iq);

  buzz::XmlElement invitation(buzz::QN_MESSAGE);
  invitation.SetAttr(buzz::QN_ID, RoomsWrkGreenId());
  invitation.SetAttr(buzz::QN_TO, room_jid);
  auto* x = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "x"));
  auto* invite = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "invite"));
  invite->SetAttr(buzz::QN_TO, member);
  auto* reason = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "reason"));
  reason->SetBodyText(RoomInviteReason(*room));
  invite->AddElement(reason);
  x->AddElement(invite);
  invitation.AddElement(x);
  SendStanza(&invitation);

  buzz::XmlElement notice(buzz::QN_MESSAGE);
  notice.SetAttr(buzz::QN_ID, RoomsWrkGreenId());
  notice.SetAttr(buzz::QN_TO, room_jid);
  notice.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
  buzz::XmlElement* item = nullptr;
  notice.AddElement(RoomsWrkOperation("chatroom add member", &item));
  item->SetAttr(RoomsWrkAttr("jid"), member);
  item->SetAttr(RoomsWrkAttr("affiliation"), affiliation);
  SendStanza(&notice);
}

void CXmppApp::OnAcceptInvite(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJidRecord jid;
  if (!RoomsWrkRead(data, "CXmppApp::OnAcceptInvite", &jid)) return;
  const RoomsWrkKey key(jid.node, jid.domain);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnAcceptInvite");
  if (room == nullptr) return;
  if (room->dwState != ROOM_STATE_ON_INVITING) {
    XmppLog(XLOG_XMPP, 1, "OnAcceptInvite Now the Room Status[%d] is Error!! \n", static_cast<int>(room->dwState));
    return;
  }
  auto presence = RoomsWrkEntryPresence(this, key.id, key.service, "100", "1970-01-01T00:00:00Z");
  SendStanza(presence.get());
  // The accepted room is being entered; the chat-room task reports the result.
  room->dwState = ROOM_STATE_NOTIFIED_CREATED;
  room->bDropHistory = 1;
}

// ---------------------------------------------------------------- leaving and destroying

void CXmppApp::OnQuitRoom(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJidRecord jid;
  if (!RoomsWrkRead(data, "CXmppApp::OnQuitRoom", &jid)) return;
  const RoomsWrkKey key(jid.node, jid.domain);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnQuitRoom");
  if (room == nullptr) return;
  // The user asked to leave: the chat-room task tells a quit from a removal.
  room->bQuitByUser = 1;
  QuitRoom(key.id, key.service);
}

void CXmppApp::QuitRoom(const char* room_id, const char* service) {
  using namespace xmppapp_rooms_wrk;
  if (room_id == nullptr || service == nullptr) return;
  const RoomsWrkKey key(room_id, service);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::QuitRoom");
  if (room == nullptr) return;
  RoomsWrkSendLeave(this, key.id, key.service);
  room->bLeft = 1;
  // Pictures still arriving from the room end here, oldest first.
  const TJidRecord self = g_cJingleData.GetSelfJid();
  while (!room->pictures.empty()) {
    TRoomPictureRecv* picture = room->pictures.front();
    room->pictures.erase(room->pictures.begin());
    if (g_pfnOnMessage != nullptr) {
      TRoomPictureFailInfo info = {};
      info.hRoom = reinterpret_cast<uint64_t>(room);
      info.sender = self;
      std::memcpy(info.szSid, picture->szSid, sizeof info.szSid);
      info.dwReason = 2;
      std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
      std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
      Notify(ON_CHATROOM_PIC_FAIL, &info, sizeof info);
      XmppLog(XLOG_FILE, 254, "[CXmppApp::QuitRoom LibJingleEx::ON_CHATROOM_PIC_FAIL] \n");
    }
    if (picture->pFile != nullptr) std::fclose(static_cast<FILE*>(picture->pFile));
    delete picture;
  }
}

void CXmppApp::OnDestroyRoom(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJidRecord jid;
  if (!RoomsWrkRead(data, "CXmppApp::OnDestroyRoom", &jid)) return;
  const RoomsWrkKey key(jid.node, jid.domain);
  DestroyRoom(key.id, key.service);
}

void CXmppApp::DestroyRoom(const char* room_id, const char* service) {
  using namespace xmppapp_rooms_wrk;
  if (room_id == nullptr || service == nullptr) return;
  const RoomsWrkKey key(room_id, service);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnDestroyRoom");
  if (room == nullptr) return;
  if (room->dwState != ROOM_STATE_AVAILABLE) {
    XmppLog(XLOG_XMPP, 1, "OnDestroyRoom Now the Room Status[%d] is Error!! \n", static_cast<int>(room->dwState));
    return;
  }
  if (room->nAffiliation != ROOM_AFFILIATION_OWNER) {
    XmppLog(XLOG_XMPP, 1, "OnDestroyRoom cannot destroy room because is not a owner!! \n");
    return;
  }
  const std::string id = RoomRawAttrText(key.id);
  const std::string domain = RoomRawAttrText(key.service);
  char text[kRoomsWrkRawLen] = {};
  std::snprintf(text, sizeof text,
                "<iq id='%s' to='%s@%s' type='set'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                "<destroy jid='%s@%s'/></query></iq>",
                RoomsWrkGreenId().c_str(), id.c_str(), domain.c_str(), id.c_str(), domain.c_str());
  SendRawXml(text);
}

// ---------------------------------------------------------------- room messages

void CXmppApp::OnSendRoomMessage(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  const uint8_t* record = WorkerRequestRecord(data, sizeof(TJingleChatRecord), "CXmppApp::OnSendRoomMessage");
  if (record == nullptr) return;
  auto request = std::make_unique<TJingleChatRecord>();
  std::memcpy(request.get(), record, sizeof(TJingleChatRecord));
  const RoomsWrkKey key(request->jid.node, request->jid.domain);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnSendRoomMessage");
  if (room == nullptr) return;
  auto report = [&](uint32_t error) {
    TRoomMessageAckInfo info = {};
    info.hRoom = reinterpret_cast<uint64_t>(room);
    info.dwSerial = request->dwSerial;
    info.dwResult = 0;
    std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
    std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
    info.dwError = error;
    Notify(ON_GROUPCHAT_MESSAGE_ACK, &info, sizeof info);
  };
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRoomMsgId(room, id, sizeof id);
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
  message.SetAttr(buzz::QN_ID, id);
  message.SetAttr(buzz::QN_TO, RoomJidText(key.id, key.service));
  if (g_cJingleData.IsEncryptEnable()) {
    // The room's members would be the key adapter's peer users; there is no
    // adapter, so the send is reported as not enciphered (room bodies are
    // written in the clear either way).
    XmppLog(XLOG_IF, 1, "[CXmppApp::OnSendP2PMsg] ZrtSecKeyAdapterSetPeerUsers error[0x%x]",
            kRoomsWrkPeerUsersFailed);
    report(kRoomsWrkPeerUsersError);
  }
  int32_t error = 0;
  int64_t time = static_cast<int64_t>(request->dwTime);
  buzz::XmlElement* body = ConstructChatBody(&request->msg, &time, &error, 0);
  if (body == nullptr || error != 0) report(static_cast<uint32_t>(error));
  if (body == nullptr) return;
  message.AddElement(body);
  if (g_cJingleData.IsScreenedChatroom(key.id, key.service)) {
    SendStanza(&message);
    return;
  }
  // The room's echo of the id (or the message task's time-out) ends it.
  AddRoomPendingMsg(room, id, request->dwSerial);
  buzz::TPendingAck pending;
  pending.dwKind = 6;
  CopyXmppText(id, pending.szId, sizeof pending.szId);
  pending.dwValue1 = request->dwSerial;
  pending.dwValue2 = 0;
  pending.pRoom = room;
  pending.dwTick = JGetTickCount();
  SendTrackedStanza(pending, &message);
}

// ---------------------------------------------------------------- members and names

void CXmppApp::OnKickRoomMember(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJingleRoomMember request;
  if (!RoomsWrkRead(data, "CXmppApp::OnKickRoomMember", &request)) return;
  const RoomsWrkKey key(request.szRoomId, request.szService);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnKickRoomMember");
  if (room == nullptr) return;
  if (room->dwState != ROOM_STATE_AVAILABLE) return;
  const std::string room_jid = RoomJidText(key.id, key.service);
  const RoomsWrkKey member(request.member.node, request.member.domain);
  const bool owner = room->nAffiliation == ROOM_AFFILIATION_OWNER;
  if (!RoomsWrkIsOwn(this, request.member)) {
    if (!owner) return;
    const std::string member_jid = std::string(member.id) + "@" + member.service;
    char text[kRoomsWrkRawLen] = {};
    std::snprintf(text, sizeof text,
                  "<iq id='%s' to='%s' type='set'><query xmlns='http://jabber.org/protocol/muc#admin'>"
                  "<item affiliation='none' jid='%s' ></item></query></iq>",
                  RoomsWrkGreenId().c_str(), XmlEscape(SafeUtf8Text(room_jid)).c_str(),
                  XmlEscape(SafeUtf8Text(member_jid)).c_str());
    SendRawXml(text);
    buzz::XmlElement notice(buzz::QN_MESSAGE);
    notice.SetAttr(buzz::QN_ID, RoomsWrkGreenId());
    notice.SetAttr(buzz::QN_TO, room_jid);
    notice.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
    buzz::XmlElement* item = nullptr;
    notice.AddElement(RoomsWrkOperation("chatroom delete member", &item));
    item->SetAttr(RoomsWrkAttr("jid"), member_jid);
    SendStanza(&notice);
    return;
  }
  if (owner) {
    DestroyRoom(key.id, key.service);
    return;
  }
  // A member leaving a room he does not own names himself (after the
  // departures already announced) in the subject; the owner revokes them.
  room->bLeaving = 1;
  bool listed = false;
  std::string subject;
  for (const TJidRecord* gone : room->departed) {
    if (RoomsWrkIsOwn(this, *gone)) listed = true;
    char text[256] = {};
    FormatJid(gone, text, sizeof text);
    subject += text;
    subject += ' ';
  }
  if (!listed) {
    subject += OwnFullJidText(this);
    buzz::XmlElement message(buzz::QN_MESSAGE);
    message.SetAttr(buzz::QN_ID, RoomsWrkPlainId());
    message.SetAttr(buzz::QN_TO, room_jid);
    message.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
    auto* element = new buzz::XmlElement(buzz::QN_SUBJECT);
    element->SetBodyText(subject);
    message.AddElement(element);
    SendStanza(&message);
  }
  // The user asked to leave: a saved room is dropped from the saved rooms.
  room->bQuitByUser = 1;
  QuitRoom(key.id, key.service);
}

void CXmppApp::OnSetRoomName(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJingleRoomName request;
  if (!RoomsWrkRead(data, "CXmppApp::OnSetRoomName", &request)) return;
  request.szName[ROOM_NAME_LEN - 1] = '\0';
  const RoomsWrkKey key(request.szRoomId, request.szService);
  JAutoLock lock;
  TRoomRecord* room = RoomsWrkHeldRoom(key, "CXmppApp::OnSetRoomName");
  if (room == nullptr) return;
  if (room->dwState != ROOM_STATE_AVAILABLE || room->nAffiliation != ROOM_AFFILIATION_OWNER) return;
  std::memset(room->szRoomName, 0, sizeof room->szRoomName);
  std::memcpy(room->szRoomName, request.szName, strnlen(request.szName, ROOM_NAME_LEN - 1));
  const std::string room_jid = SafeUtf8Text(RoomJidText(key.id, key.service));

  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, RoomsWrkGreenId());
  iq.SetAttr(buzz::QN_TO, room_jid);
  auto* query = new buzz::XmlElement(buzz::QName(NS_MUC_OWNER, "query"));
  auto* form = new buzz::XmlElement(buzz::QName(NS_XDATA, "x"));
  form->SetAttr(buzz::QN_TYPE, "submit");
  auto* form_type = new buzz::XmlElement(buzz::QName(NS_XDATA, "field"));
  form_type->SetAttr(RoomsWrkAttr("var"), "FORM_TYPE");
  auto* form_type_value = new buzz::XmlElement(buzz::QName(NS_XDATA, "value"));
  form_type_value->SetBodyText(NS_MUC_ROOMCONFIG);
  form_type->AddElement(form_type_value);
  form->AddElement(form_type);
  auto* title = new buzz::XmlElement(buzz::QName(NS_XDATA, "field"));
  title->SetAttr(RoomsWrkAttr("var"), "muc#roomconfig_roomname");
  title->SetAttr(buzz::QN_TYPE, "text-single");
  title->SetAttr(RoomsWrkAttr("label"), "Room title");
  auto* title_value = new buzz::XmlElement(buzz::QName(NS_XDATA, "value"));
  title_value->SetBodyText(room->szRoomName);
  title->AddElement(title_value);
  form->AddElement(title);
  query->AddElement(form);
  iq.AddElement(query);
  SendStanza(&iq);

  buzz::XmlElement notice(buzz::QN_MESSAGE);
  notice.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
  notice.SetAttr(buzz::QN_ID, RoomsWrkPlainId());
  notice.SetAttr(buzz::QN_TO, room_jid);
  buzz::XmlElement* item = nullptr;
  notice.AddElement(RoomsWrkOperation("change room name", &item));
  item->SetAttr(buzz::QN_ID, SafeUtf8Text(key.id));
  item->SetAttr(RoomsWrkAttr("service"), SafeUtf8Text(key.service));
  item->SetBodyText(room->szRoomName);
  SendStanza(&notice);
}

void CXmppApp::OnNotifyInviterDecline(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  TJingleInviterDecline request;
  if (!RoomsWrkRead(data, "CXmppApp::OnNotifyInviterDecline", &request)) return;
  request.szRoomName[ROOM_NAME_LEN - 1] = '\0';
  const RoomsWrkKey key(request.szRoomId, request.szService);
  JAutoLock lock;
  if (RoomsWrkHeldRoom(key, "CXmppApp::OnNotifyInviterDecline") == nullptr) return;
  const RoomsWrkKey inviter(request.inviter.node, request.inviter.domain);
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TO, SafeUtf8Text(std::string(inviter.id) + "@" + inviter.service));
  message.SetAttr(buzz::QN_TYPE, "inner");
  buzz::XmlElement* item = nullptr;
  message.AddElement(RoomsWrkOperation("notify inviter decline", &item));
  item->SetAttr(buzz::QN_ID, SafeUtf8Text(key.id));
  item->SetAttr(RoomsWrkAttr("service"), SafeUtf8Text(key.service));
  item->SetAttr(RoomsWrkAttr("reason"), request.dwReason == kRoomsWrkDeclineTempLimit
                                            ? "temp chatroom count limited"
                                            : "persistent chatroom count limited");
  item->SetAttr(RoomsWrkAttr("name"), SafeUtf8Text(request.szRoomName));
  SendStanza(&message);
}

// ---------------------------------------------------------------- rejoin, meeting rooms, subject

void CXmppApp::OnRejoinRoom(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  auto* msg = dynamic_cast<SubjectDelayMsg*>(data);
  if (msg == nullptr) {
    XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnRejoinRoom] no room given, dropped \n");
    return;
  }
  const RoomsWrkKey key(msg->szRoomId, msg->szService);
  JAutoLock lock;
  const TRoomRecord* room = g_cJingleData.FindRoomByJid(key.id, key.service);
  // A room the user left (or that went) since the drop is not entered again.
  if (room == nullptr || room->bLeft != 0) {
    XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnRejoinRoom] room [%s@%s] is gone or left, not entered again \n", key.id,
            key.service);
    return;
  }
  auto presence = RoomsWrkEntryPresence(this, key.id, key.service, "0", nullptr);
  SendStanza(presence.get());
}

void CXmppApp::OnLeaveMeetingRoom() {
  using namespace xmppapp_rooms_wrk;
  JAutoLock lock;
  if (g_cJingleData.m_dwPresence == PRESENCE_CHAT) return;
  for (TRoomRecord* room : g_cJingleData.m_Rooms) {
    if (room->dwKind != ROOM_KIND_MEETING || room->bLeft != 0) continue;
    const RoomsWrkKey key(room->roomJid.node, room->roomJid.domain);
    RoomsWrkSendLeave(this, key.id, key.service);
    room->bLeft = 1;
    return;
  }
}

void CXmppApp::OnRoomSubjectCheck(talk_base::MessageData* data) {
  using namespace xmppapp_rooms_wrk;
  auto* msg = dynamic_cast<SubjectDelayMsg*>(data);
  if (msg == nullptr) {
    XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnRoomSubjectCheck] no room given, dropped \n");
    return;
  }
  const RoomsWrkKey key(msg->szRoomId, msg->szService);
  char subject_id[sizeof msg->abyReserved + 1] = {};
  std::memcpy(subject_id, msg->abyReserved, strnlen(reinterpret_cast<const char*>(msg->abyReserved),
                                                    sizeof msg->abyReserved));
  JAutoLock lock;
  TRoomRecord* room = g_cJingleData.FindRoomByJid(key.id, key.service);
  if (room == nullptr || room->dwKind != ROOM_KIND_CHAT ||
      strncmp(room->szSubjectId, subject_id, sizeof room->szSubjectId) != 0) {
    return;
  }
  room->bSubjectHandled = 1;
  if (room->nAffiliation == ROOM_AFFILIATION_OWNER && !room->departed.empty()) {
    std::vector<TJidRecord> revoked;
    for (const TJidRecord* gone : room->departed) {
      const RoomsWrkKey jid(gone->node, gone->domain);
      // A subject names departures; an occupant still in the room keeps
      // his membership whatever the subject says. Each member is revoked
      // once, and only one the room lists as a member.
      if (RoomHasOccupant(*room, *gone)) {
        XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnRoomSubjectCheck] [%s@%s] is in room [%s@%s], not revoked \n",
                jid.id, jid.service, key.id, key.service);
        continue;
      }
      bool done = false;
      for (const TJidRecord& earlier : revoked) done = done || IsSameBareJid(earlier, *gone);
      if (done) continue;
      if (!RoomsWrkIsMember(room, *gone)) {
        XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnRoomSubjectCheck] [%s@%s] is no member of room [%s@%s], not revoked \n",
                jid.id, jid.service, key.id, key.service);
        continue;
      }
      revoked.push_back(*gone);
      SendRawXml(RoomRawRevokeText(key.id, key.service, *gone).c_str());
    }
    SendRawXml(RoomRawClearSubjectText(key.id, key.service, RoomsWrkGreenId().c_str()).c_str());
    for (TJidRecord* gone : room->departed) delete gone;
    room->departed.clear();
  }
  if (room->bMembersAsked == 0 &&
      (room->nAffiliation == ROOM_AFFILIATION_OWNER || room->nAffiliation == ROOM_AFFILIATION_ADMIN)) {
    QueryRoomAffiliations(GetPump()->client(), room);
    room->bMembersAsked = 1;
  }
}

// ---------------------------------------------------------------- persistent rooms

void CXmppApp::OnTryEnterAllPersistentRoom() {
  using namespace xmppapp_rooms_wrk;
  XmppLog(XLOG_IF, 254, "OnTryEnterAllPersistentRoom start!\n");
  if (m_bTryEnterAllPersistentRooms != 0) {
    XmppLog(XLOG_IF, 254, "OnTryEnterAllPersistentRoom is trying, please wait a moment and try again later! \n");
    return;
  }
  {
    JAutoLock lock;
    g_cJingleData.m_vPersistentRooms.clear();
  }
  m_bPersistentRoomsResponsed = 0;
  if (GetPump()->client() == nullptr) {
    XmppLog(XLOG_IF, 1, "OnTryEnterAllPersistentRoom pClient is null ! \n");
    return;
  }
  {
    const std::string id = RoomsWrkGreenId();
    buzz::XmlElement iq(buzz::QN_IQ);
    iq.SetAttr(buzz::QN_TYPE, buzz::STR_GET);
    iq.SetAttr(buzz::QN_ID, id);
    auto* query = new buzz::XmlElement(buzz::QName(buzz::NS_PRIVATE, "query"));
    query->AddElement(new buzz::XmlElement(buzz::QName(NS_QUORVAN_CHATROOM, "room")));
    iq.AddElement(query);
    // The private-storage task takes the answer only for an id it knows.
    if (GetPump()->private_task() != nullptr) GetPump()->private_task()->TrackId(id.c_str());
    SendStanza(&iq);
  }
  // Set only once the request is out; discovery, a disconnect clear it.
  m_bTryEnterAllPersistentRooms = 1;
}

void CXmppApp::OnCheckPersistentRoom() {
  using namespace xmppapp_rooms_wrk;
  XmppLog(XLOG_XMPP, 254, "CXmppApp::OnCheckPersistentRoom\n");
  JAutoLock lock;
  if (g_cJingleData.m_Rooms.empty()) {
    XmppLog(XLOG_XMPP, 254, "CXmppApp::OnCheckPersistentRoom nNotEnteredPersisitentRoomsCount[%d]\n", 0);
    return;
  }
  int count = 0;
  for (TRoomRecord* room : g_cJingleData.m_Rooms) {
    if (room->dwState != ROOM_STATE_HOLD_PERSISTENT) continue;
    ++count;
    const RoomsWrkKey key(room->roomJid.node, room->roomJid.domain);
    std::unique_ptr<buzz::XmlElement> presence;
    if (room->dwLastMsgTime != 0) {
      char since[64] = {};
      FormatUtcStamp(since, sizeof since, room->dwLastMsgTime);
      presence = RoomsWrkEntryPresence(this, key.id, key.service, nullptr, since);
    } else {
      presence = RoomsWrkEntryPresence(this, key.id, key.service, "100", nullptr);
    }
    SendStanza(presence.get());
    if (room->bHistoryMark != 0) room->bDropHistory = 1;
  }
  XmppLog(XLOG_XMPP, 254, "CXmppApp::OnCheckPersistentRoom nNotEnteredPersisitentRoomsCount[%d]\n", count);
  if (count > 0) PostDelayed(buzz::kPrivateRoomCheckDelayMs, this, XMPP_MSG_CHECK_PERSISTENT_ROOM);
}

void CXmppApp::OnGetPersistentRoom() {
  using namespace xmppapp_rooms_wrk;
  XmppLog(XLOG_XMPP, 254, "CXmppApp::OnGetPersistentRoom m_nGetPersistentRoomCount[%d]\n",
          static_cast<int>(m_nGetPersistentRoomCount));
  ++m_nGetPersistentRoomCount;
  JAutoLock lock;
  for (TPersistentRoomQuery& entry : m_vQueryPersistentRoomIds) {
    if (m_nGetPersistentRoomCount < kRoomsWrkQueryRounds) {
      GenerateRandomId(entry.szId, sizeof entry.szId, "green");
      buzz::XmlElement iq(buzz::QN_IQ);
      iq.SetAttr(buzz::QN_TYPE, buzz::STR_GET);
      iq.SetAttr(buzz::QN_ID, entry.szId);
      iq.SetAttr(buzz::QN_TO, SafeUtf8Text(entry.szJid, sizeof entry.szJid));
      iq.AddElement(new buzz::XmlElement(buzz::QName(NS_DISCO_INFO, "query")));
      SendStanza(&iq);
    } else {
      XmppLog(XLOG_XMPP, 254, "CXmppApp::OnGetPersistentRoom ptQueryId->szIqId:%s ptQueryId->m_szRoomId:%s\n",
              entry.szId, entry.szJid);
    }
  }
  if (!m_vQueryPersistentRoomIds.empty() && m_nGetPersistentRoomCount <= kRoomsWrkQueryLastRepeat) {
    PostDelayed(buzz::kPrivateRoomRetryDelayMs, this, XMPP_MSG_GET_PERSISTENT_ROOM);
  } else {
    m_nGetPersistentRoomCount = 0;
    // The rooms that never answered are given up: the check ends without them.
    GiveUpPersistentRoomQueries(this);
  }
}
