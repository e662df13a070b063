// The chat-room task: dispatch, and the iq results of the unique-name
// query, the configuration form and the member lists.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmppchatroomtask_util.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmppengine.h"

namespace xmppchatroomtask {

using buzz::QName;
using buzz::XmlElement;

constexpr uint32_t kCrtMaxUsers = 100000;

QName CrtAttr(const char* name) { return QName("", name); }

// A fixed-width text field as a string.
std::string CrtField(const char* text) { return std::string(text, strnlen(text, JID_PART_LEN)); }

bool CrtSame(const char* a, const char* b) { return std::strncmp(a, b, JID_PART_LEN) == 0; }

bool CrtSameBare(const TJidRecord& a, const TJidRecord& b) {
  return CrtSame(a.node, b.node) && CrtSame(a.domain, b.domain);
}

XmlElement* CrtText(const QName& name, const std::string& text) {
  auto* e = new XmlElement(name);
  e->SetBodyText(text);
  return e;
}

// A member item of a muc#admin list.
TRoomMemberItem* CrtMemberOf(const XmlElement* item, const std::string& own_bare) {
  auto* member = new TRoomMemberItem;
  const std::string& jid = item->Attr(CrtAttr("jid"));
  Str2Jid(jid.c_str(), &member->jid);
  member->nAffiliation = GetAffiliationType(item->Attr(CrtAttr("affiliation")).c_str());
  member->bSelf = jid == own_bare ? 1 : 0;
  return member;
}

bool CrtHolds(const std::vector<TRoomMemberItem*>& list, const TJidRecord& jid) {
  for (const TRoomMemberItem* m : list) {
    if (CrtSameBare(m->jid, jid)) return true;
  }
  return false;
}

// ON_ROOM_ROSTER_ADDED / _DELETED in pages of at most 20 members.
void CrtNotifyRoster(TRoomRecord* room, uint32_t id, const std::vector<const TRoomMemberItem*>& members) {
  for (size_t at = 0; at < members.size(); at += ROOM_ROSTER_PAGE) {
    auto info = std::make_unique<TRoomRosterInfo>();
    info->hRoom = reinterpret_cast<uint64_t>(room);
    std::memcpy(info->szRoomId, room->roomJid.node, sizeof info->szRoomId);
    std::memcpy(info->szService, room->roomJid.domain, sizeof info->szService);
    size_t count = members.size() - at;
    if (count > ROOM_ROSTER_PAGE) count = ROOM_ROSTER_PAGE;
    info->dwCount = count;
    for (size_t i = 0; i < count; ++i) info->items[i] = *members[at + i];
    g_cJingleData.Notify(id, info.get(), static_cast<uint32_t>(kRoomRosterHeadLen + sizeof(TRoomMemberItem) * count));
  }
}

}  // namespace xmppchatroomtask

using namespace xmppchatroomtask;

// ---------------------------------------------------------------- shared helpers

std::string RoomTaskOwnFullJid(buzz::XmppTask* task) { return buzz::OwnJid(task).Str(); }

std::string RoomTaskOwnBareJid(buzz::XmppTask* task) { return buzz::OwnJid(task).BareJid().Str(); }

TJidRecord RoomTaskOwnJidRecord(buzz::XmppTask* task) {
  TJidRecord jid = {};
  Str2Jid(RoomTaskOwnFullJid(task).c_str(), &jid);
  return jid;
}

bool RoomTaskIsFromRoom(const TRoomRecord* room, const TJidRecord& from) {
  return room != nullptr && from.resource[0] == '\0' && from.node[0] != '\0' &&
         CrtSame(room->roomJid.node, from.node) && CrtSame(room->roomJid.domain, from.domain);
}

void RoomTaskSendRoomPresence(buzz::XmppTask* task, TRoomRecord* room) {
  std::unique_ptr<XmlElement> presence(BuildRoomPresence(room, RoomTaskOwnFullJid(task)));
  if (presence != nullptr) buzz::SendTaskStanza(task, presence.get());
}

void RoomTaskSavePersistentRooms(buzz::XmppTask* task) {
  JAutoLock lock;
  if (g_cJingleData.m_bPersistentRoomsLoaded == 0 || g_cJingleData.m_bPersistentRoomsChanged == 0) {
    XmppLog(XLOG_JINGLE, 254, "[SavePersistentRoom]: no need to save the private chatroom data. \n");
    return;
  }
  std::unique_ptr<XmlElement> iq(BuildPersistentRoomIq());
  buzz::SendTaskStanza(task, iq.get());
  g_cJingleData.m_bPersistentRoomsChanged = 0;
}

void RoomTaskSendPersistentOperation(buzz::XmppTask* task, const char* operation, const char* room_id,
                                     const char* service) {
  XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TO, SafeUtf8Text(RoomTaskOwnBareJid(task)));
  message.SetAttr(buzz::QN_TYPE, "inner");
  auto* op = new XmlElement(QName("", "operation"));
  op->SetAttr(buzz::QN_TYPE, operation);
  auto* item = new XmlElement(QName("", "item"));
  item->SetAttr(CrtAttr("id"), SafeUtf8Text(room_id, JID_PART_LEN));
  item->SetAttr(CrtAttr("service"), SafeUtf8Text(service, JID_PART_LEN));
  op->AddElement(item);
  message.AddElement(op);
  buzz::SendTaskStanza(task, &message);
}

uint32_t RoomTaskBestPresence(const TRoomRecord* room, const TJidRecord& jid) {
  int32_t best = 0;
  if (room == nullptr) return 0;
  for (const TRoomParticipant* p : room->participants) {
    if (p == nullptr || !CrtSameBare(p->jid, jid)) continue;
    const int32_t rank = SwapDndOnline(static_cast<int32_t>(p->dwPresence));
    if (rank > best) best = rank;
  }
  return static_cast<uint32_t>(SwapDndOnline(best));
}

void RoomTaskNotifyResult(TRoomRecord* room, int32_t result) {
  TRoomResultInfo info = {};
  info.hRoom = reinterpret_cast<uint64_t>(room);
  info.nResult = result;
  std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
  std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
  g_cJingleData.Notify(ON_CREATE_UNIQUE_CHATROOM, &info, sizeof info);
}

void RoomTaskNotifyParticipant(TRoomRecord* room, const TJidRecord& jid, uint32_t presence, const char* status,
                               uint32_t affiliation, uint32_t self, int32_t kind, uint32_t best) {
  TRoomParticipantInfo info = {};
  info.hRoom = reinterpret_cast<uint64_t>(room);
  info.jid = jid;
  uint32_t value = presence;
  info.pPresence = reinterpret_cast<uint64_t>(&value);
  info.pStatus = reinterpret_cast<uint64_t>(status);
  info.dwAffiliation = affiliation;
  info.bSelf = self;
  info.nKind = kind;
  info.dwBestPresence = best;
  std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
  std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
  g_cJingleData.Notify(ON_PARTICIPANT_PRESENCE, &info, sizeof info);
}

TPersistentRoom* RoomTaskFindSaved(const char* room_id, const char* service) {
  for (TPersistentRoom& entry : g_cJingleData.m_vPersistentRooms) {
    if (CrtSame(entry.szRoomId, room_id) && CrtSame(entry.szService, service)) return &entry;
  }
  return nullptr;
}

// ---------------------------------------------------------------- the task

namespace buzz {

XmppChatRoomTask::XmppChatRoomTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppChatRoomTask::~XmppChatRoomTask() = default;

bool XmppChatRoomTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr) return false;
  if (stanza->Name() == QN_IQ) return Handle_iq(stanza);
  if (stanza->Name() == QN_PRESENCE) return Handle_presence(stanza);
  return false;
}

namespace {

// The first room whose pending request id is `id`.
TRoomRecord* CrtRoomOfRequest(const std::string& id) {
  if (id.empty()) return nullptr;
  for (TRoomRecord* room : g_cJingleData.m_Rooms) {
    if (std::strncmp(room->szPendingRequestId, id.c_str(), sizeof room->szPendingRequestId) == 0 &&
        id.size() < sizeof room->szPendingRequestId) {
      return room;
    }
  }
  return nullptr;
}

}  // namespace

bool XmppChatRoomTask::Handle_iq(const XmlElement* stanza) {
  JAutoLock lock;
  TJidRecord from = {};
  Str2Jid(stanza->Attr(QN_FROM).c_str(), &from);
  if (stanza->Attr(QN_TYPE) != STR_RESULT) return false;
  const std::string& id = stanza->Attr(QN_ID);
  const XmlElement* unique = nullptr;
  const XmlElement* owner = nullptr;
  const XmlElement* admin = nullptr;
  for (const XmlElement* child = stanza->FirstElement(); child != nullptr; child = child->NextElement()) {
    if (child->Name() == QName(NS_MUC_UNIQUE, "unique")) unique = child;
    if (child->Name() == QName(NS_MUC_OWNER, "query")) owner = child;
    if (child->Name() == QName(NS_MUC_ADMIN, "query")) admin = child;
  }

  if (unique != nullptr) {
    TRoomRecord* room = CrtRoomOfRequest(id);
    if (room == nullptr || room->dwState != ROOM_STATE_ON_QUERY_ID) return false;
    // The name comes from the service it was asked of: the room's service,
    // else the client's conference service.
    const std::string conference = GetClient() != nullptr ? GetClient()->ConferenceJid() : std::string();
    const char* asked = room->roomJid.domain[0] != '\0' ? room->roomJid.domain : conference.c_str();
    if (from.node[0] != '\0' || from.resource[0] != '\0' || asked[0] == '\0' || !CrtSame(from.domain, asked)) {
      XmppLog(XLOG_XMPP, 254, "[XmppChatRoomTask::Handle_iq]: unique name from [%s] is no answer of [%s], ignored\n",
              stanza->Attr(QN_FROM).c_str(), asked);
      return false;
    }
    const std::string name = unique->BodyText();
    if (name.empty() || name.size() >= sizeof room->roomJid.node) {
      // A name the room id cannot hold would name another room.
      XmppLog(XLOG_XMPP, 254, "[XmppChatRoomTask::Handle_iq]: unique name of %u characters refused\n",
              static_cast<unsigned>(name.size()));
      RoomTaskNotifyResult(room, -1);
      g_cJingleData.DeleteRoom(room);
      return true;
    }
    std::memset(room->roomJid.node, 0, sizeof room->roomJid.node);
    std::memcpy(room->roomJid.node, name.data(), name.size());
    if (room->roomJid.domain[0] == '\0') CopyXmppText(asked, room->roomJid.domain, sizeof room->roomJid.domain);
    const std::string service = conference.empty() ? CrtField(room->roomJid.domain) : conference;
    std::unique_ptr<XmlElement> presence(BuildRoomEntryPresenceAs(room->roomJid.node, service.c_str(), RoomTaskOwnFullJid(this), "0", nullptr));
    SendTaskStanza(this, presence.get());
    room->dwState = ROOM_STATE_ON_PRESENCE;
    return true;
  }

  if (owner != nullptr || stanza->FirstElement() == nullptr) {
    // The configuration form's result; servers answer it empty.
    TRoomRecord* room = CrtRoomOfRequest(id);
    if (room == nullptr || !RoomTaskIsFromRoom(room, from)) return false;
    if (owner == nullptr && room->dwState != ROOM_STATE_ON_CONFIG) return false;
    // One answer per form: a repeated result finds no request.
    std::memset(room->szPendingRequestId, 0, sizeof room->szPendingRequestId);
    room->dwState = ROOM_STATE_AVAILABLE;
    RoomTaskSendRoomPresence(this, room);
    if (room->dwKind != ROOM_KIND_ENTERPRISE) {
      RoomTaskNotifyResult(room, 0);
      const TJidRecord self = RoomTaskOwnJidRecord(this);
      RoomTaskNotifyParticipant(room, self, g_cJingleData.m_dwPresence, nullptr,
                                static_cast<uint32_t>(room->nAffiliation), 1, 1, RoomTaskBestPresence(room, self));
      XmppLog(XLOG_XMPP, 254, "[XmppChatRoomTask::Handle_iq]: ON_PARTICIPANT_PRESENCE, JID[%s]. \n",
              RoomTaskOwnFullJid(this).c_str());
    }
    if (room->bPersistent != 0) {
      RoomTaskSendPersistentOperation(this, "add persistent room", room->roomJid.node, room->roomJid.domain);
      if (RoomTaskFindSaved(room->roomJid.node, room->roomJid.domain) == nullptr) {
        TPersistentRoom entry = {};
        std::memcpy(entry.szRoomId, room->roomJid.node, sizeof entry.szRoomId);
        std::memcpy(entry.szService, room->roomJid.domain, sizeof entry.szService);
        g_cJingleData.m_vPersistentRooms.push_back(entry);
      }
      g_cJingleData.m_bPersistentRoomsChanged = 1;
      XmppLog(XLOG_XMPP, 254, "ON_CREATE_UNIQUE_CHATROOM: %s@%s, count = %u, unvailable count = %u. \n",
              CrtField(room->roomJid.node).c_str(), CrtField(room->roomJid.domain).c_str(),
              static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()),
              CountUnavailableRooms(g_cJingleData.m_vPersistentRooms));
      RoomTaskSavePersistentRooms(this);
    }
    return true;
  }

  if (admin != nullptr) {
    // Member lists: only the room itself answers them.
    TRoomRecord* room = nullptr;
    for (TRoomRecord* r : g_cJingleData.m_Rooms) {
      if (RoomTaskIsFromRoom(r, from)) {
        room = r;
        break;
      }
    }
    if (room == nullptr) return false;
    const std::string own_bare = RoomTaskOwnBareJid(this);
    const bool last = room->szMemberQueryId[0] != '\0' &&
                      std::strncmp(room->szMemberQueryId, id.c_str(), sizeof room->szMemberQueryId) == 0;
    std::vector<TRoomMemberItem*>& into = room->bMembersKnown != 0 ? room->receivedMembers : room->members;
    for (const XmlElement* item = admin->FirstElement(); item != nullptr; item = item->NextElement()) {
      std::unique_ptr<TRoomMemberItem> member(CrtMemberOf(item, own_bare));
      if (!CrtHolds(into, member->jid)) into.push_back(member.release());
    }
    if (!last) return false;
    if (room->bMembersKnown != 0) {
      std::vector<const TRoomMemberItem*> added, removed;
      for (const TRoomMemberItem* m : room->receivedMembers) {
        if (!CrtHolds(room->members, m->jid)) added.push_back(m);
      }
      for (const TRoomMemberItem* m : room->members) {
        if (!CrtHolds(room->receivedMembers, m->jid)) removed.push_back(m);
      }
      CrtNotifyRoster(room, ON_ROOM_ROSTER_ADDED, added);
      CrtNotifyRoster(room, ON_ROOM_ROSTER_DELETED, removed);
      for (const TRoomMemberItem* m : removed) {
        XmppLog(XLOG_XMPP, 254, "ON_ROOM_ROSTER_DELETED 1 bSelf:%d, node:%s  \n", m->bSelf,
                CrtField(m->jid.node).c_str());
      }
      for (TRoomMemberItem* m : room->members) delete m;
      room->members = std::move(room->receivedMembers);
      room->receivedMembers.clear();
    } else {
      if (g_pfnOnMessage != nullptr) {
        // Members present in the room or gone by a subject are not new.
        std::vector<const TRoomMemberItem*> report(room->members.begin(), room->members.end());
        auto take_out = [&report](const TJidRecord& jid) {
          for (auto it = report.begin(); it != report.end(); ++it) {
            if (CrtSameBare((*it)->jid, jid)) {
              report.erase(it);
              return;
            }
          }
        };
        for (const TRoomParticipant* p : room->participants) take_out(p->jid);
        for (const TJidRecord* j : room->departed) take_out(*j);
        CrtNotifyRoster(room, ON_ROOM_ROSTER_ADDED, report);
      }
      room->szMemberQueryId[0] = '\0';
      room->bMembersKnown = 1;
    }
    return false;
  }
  return false;
}

void XmppChatRoomTask::SendRoomConfigForm(TRoomRecord* room, const TJidRecord& sender, const XmlElement* item) {
  if (room == nullptr) return;
  JAutoLock lock;
  const std::string to = SafeUtf8Text(RoomJidText(sender.node, sender.domain));
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_SET);
  iq.SetAttr(QN_ID, id);
  iq.SetAttr(QN_TO, to);
  auto* query = new XmlElement(QName(NS_MUC_OWNER, "query"));
  auto* x = new XmlElement(QName(NS_XDATA, "x"));
  x->SetAttr(QN_TYPE, "submit");
  // The fields are the data form's own (servers take no field outside its
  // namespace).
  auto field = [x](const char* var, const char* type, const char* label, const std::string& value) {
    auto* f = new XmlElement(QName(NS_XDATA, "field"));
    f->SetAttr(CrtAttr("var"), var);
    if (type != nullptr) f->SetAttr(CrtAttr("type"), type);
    if (label != nullptr) f->SetAttr(CrtAttr("label"), label);
    f->AddElement(CrtText(QName(NS_XDATA, "value"), value));
    x->AddElement(f);
  };
  field("FORM_TYPE", nullptr, nullptr, NS_MUC_ROOMCONFIG);
  if (room->szRoomName[0] != '\0') {
    field("muc#roomconfig_roomname", "text-single", "Room title", SafeUtf8Text(room->szRoomName, ROOM_NAME_LEN));
  }
  if (room->bPersistent != 0) field("muc#roomconfig_persistentroom", "boolean", "Make room persistent", "1");
  field("muc#roomconfig_whois", nullptr, nullptr, "anyone");
  if (room->bPersistent != 0 || room->dwKind == ROOM_KIND_CHAT) field("muc#roomconfig_membersonly", nullptr, nullptr, "1");
  if (room->dwKind == ROOM_KIND_ENTERPRISE) {
    char users[16] = {};
    std::snprintf(users, sizeof users, "%u", kCrtMaxUsers);
    field("muc#roomconfig_maxusers", nullptr, nullptr, users);
  }
  query->AddElement(x);
  iq.AddElement(query);
  SendTaskStanza(this, &iq);
  CopyXmppText(id, room->szPendingRequestId, sizeof room->szPendingRequestId);
  if (item != nullptr) room->nAffiliation = GetAffiliationType(item->Attr(CrtAttr("affiliation")).c_str());
  std::memset(room->szNick, 0, sizeof room->szNick);
  const std::string nick = CrtField(sender.resource);
  CopyXmppText(nick.c_str(), room->szNick, sizeof room->szNick);
  room->dwState = ROOM_STATE_ON_CONFIG;
  if (room->dwKind == ROOM_KIND_CHAT) {
    char subject_id[16] = {};
    GenerateRandomId(subject_id, sizeof subject_id, nullptr);
    XmlElement message(QN_MESSAGE);
    message.SetAttr(QN_TO, to);
    message.SetAttr(QN_TYPE, STR_GROUPCHAT);
    message.SetAttr(QN_ID, subject_id);
    message.AddElement(new XmlElement(QN_SUBJECT));
    SendTaskStanza(this, &message);
  }
}

}  // namespace buzz
