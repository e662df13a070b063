// The conference-service discovery task, and the end of the saved-room
// check it shares with the private-storage task.
//
// Only answers to queries that were sent are taken, and only from the
// address they were sent to: the server's own lists (this task's queries),
// the items the server lists (this task's queries, the one way to the
// conference service), and the saved rooms (the worker's pending list).
// The client never asks the conference service for its rooms: entering
// every persistent room of the service is not what a user saved.

#include <cstring>
#include <memory>
#include <string>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmppchatroomtask_util.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmppengine.h"

namespace xmppdiscotask {

using buzz::QName;
using buzz::XmlElement;

// Kinds of this task's queries.
constexpr int kDiscoServerInfo = 1;
constexpr int kDiscoServerItems = 2;
constexpr int kDiscoItemInfo = 3;  // an item of the server's list

constexpr uint32_t kDiscoCheckDelayMs = 54464;
constexpr size_t kDiscoSavedRoomLimit = 32;
constexpr const char kDiscoConferencePrefix[] = "conference";

QName DiscoAttr(const char* name) { return QName("", name); }

std::string DiscoField(const char* text) { return std::string(text, strnlen(text, JID_PART_LEN)); }

CXmppApp* DiscoWorker(buzz::XmppTask* task) {
  return task != nullptr && task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
}

// The saved-room query of `id` when `from` is the room it asked: taken out
// of the worker's pending list.
bool DiscoTakeSavedQuery(CXmppApp* worker, const std::string& id, const buzz::Jid& from) {
  if (worker == nullptr || id.empty()) return false;
  auto& pending = worker->m_vQueryPersistentRoomIds;
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (std::strncmp(it->szId, id.c_str(), sizeof it->szId) != 0 || id.size() >= sizeof it->szId) continue;
    const buzz::Jid asked(std::string(it->szJid, strnlen(it->szJid, sizeof it->szJid)));
    if (!asked.IsValid() || asked != from) return false;
    pending.erase(it);
    return true;
  }
  return false;
}

uint32_t DiscoUnavailable() { return CountUnavailableRooms(g_cJingleData.m_vPersistentRooms); }

// More than 32 saved rooms: the first one flagged unavailable goes.
void DiscoTrimSaved() {
  auto& saved = g_cJingleData.m_vPersistentRooms;
  if (saved.size() <= kDiscoSavedRoomLimit) return;
  for (auto it = saved.begin(); it != saved.end(); ++it) {
    if (it->bUnavailable != 0) {
      saved.erase(it);
      g_cJingleData.m_bPersistentRoomsChanged = 1;
      return;
    }
  }
}

// The last saved-room answer: the check ends and the list is written back.
void DiscoLastAnswer(buzz::XmppTask* task, CXmppApp* worker, const char* format) {
  FinishPersistentRoomCheck(worker);
  XmppLog(XLOG_XMPP, 254, format, static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()),
          DiscoUnavailable());
  RoomTaskSavePersistentRooms(task);
}

}  // namespace xmppdiscotask

using namespace xmppdiscotask;

void FinishPersistentRoomCheck(CXmppApp* worker) {
  JAutoLock lock;
  if (worker != nullptr && worker->m_bTryEnterAllPersistentRooms != 0) {
    // (22057: the report for a request to enter all persistent rooms)
    g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY);
    worker->m_bTryEnterAllPersistentRooms = 0;
  } else {
    g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY);
  }
  if (worker != nullptr) worker->PostDelayed(kDiscoCheckDelayMs, worker, XMPP_MSG_CHECK_PERSISTENT_ROOM);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG);
  g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_PROC_DELAYCHATROOMMSG_CMD);
}

namespace buzz {

XmppDiscoTask::XmppDiscoTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppDiscoTask::~XmppDiscoTask() = default;

void XmppDiscoTask::SendDiscoQuery(const char* ns, const std::string& to, int kind) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  iq.SetAttr(QN_TO, SafeUtf8Text(to));
  iq.AddElement(new XmlElement(QName(ns, "query")));
  queries_.push_back({id, to, kind});
  SendTaskStanza(this, &iq);
}

bool XmppDiscoTask::TakeDiscoQuery(const std::string& id, const std::string& from, int* kind) {
  for (auto it = queries_.begin(); it != queries_.end(); ++it) {
    if (it->id != id) continue;
    const Jid asked(it->to);
    if (!asked.IsValid() || asked != Jid(from)) return false;
    *kind = it->kind;
    queries_.erase(it);
    return true;
  }
  return false;
}

void XmppDiscoTask::QueryServer() {
  JAutoLock lock;
  const std::string domain = OwnJid(this).domain();
  if (domain.empty()) return;
  SendDiscoQuery(NS_DISCO_INFO, domain, kDiscoServerInfo);
  SendDiscoQuery(NS_DISCO_ITEMS, domain, kDiscoServerItems);
}

bool XmppDiscoTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* query = stanza->FirstElement();
  if (query == nullptr) return false;
  const bool info = query->Name() == QName(NS_DISCO_INFO, "query");
  const bool items = query->Name() == QName(NS_DISCO_ITEMS, "query");
  const std::string& type = stanza->Attr(QN_TYPE);
  if (!info && !items) {
    // Servers answer a query with an error alone, without the query: the
    // pending id tells which query it was.
    if (type != STR_ERROR || query->Name() != QN_ERROR) return false;
    JAutoLock lock;
    return OnError(stanza, nullptr);
  }
  JAutoLock lock;
  if (type == STR_RESULT) return items ? OnItemsResult(stanza, query) : OnInfoResult(stanza, query);
  if (type == STR_ERROR) return OnError(stanza, query);
  return false;
}

bool XmppDiscoTask::OnItemsResult(const XmlElement* stanza, const XmlElement* query) {
  int kind = 0;
  if (!TakeDiscoQuery(stanza->Attr(QN_ID), stanza->Attr(QN_FROM), &kind) || kind != kDiscoServerItems) {
    XmppLog(XLOG_XMPP, 254, "[XmppDiscoTask] disco#items from [%s] answers nothing asked, ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return true;
  }
  // The server's items: each is asked what it is.
  for (const XmlElement* item = query->FirstElement(); item != nullptr; item = item->NextElement()) {
    const std::string& jid = item->Attr(DiscoAttr("jid"));
    if (!Jid(jid).IsValid()) continue;
    SendDiscoQuery(NS_DISCO_INFO, jid, kDiscoItemInfo);
  }
  return true;
}

bool XmppDiscoTask::OnInfoResult(const XmlElement* stanza, const XmlElement* query) {
  const std::string& from_text = stanza->Attr(QN_FROM);
  const std::string& id = stanza->Attr(QN_ID);
  const Jid from(from_text);
  CXmppApp* worker = DiscoWorker(this);
  int kind = 0;
  const bool ours = TakeDiscoQuery(id, from_text, &kind);
  if (ours && kind == kDiscoServerInfo) return true;  // the server itself: nothing to learn
  const bool server_item = ours && kind == kDiscoItemInfo;
  for (const XmlElement* child = query->FirstElement(); child != nullptr; child = child->NextElement()) {
    if (child->Name() != QName(NS_DISCO_INFO, "identity")) continue;
    const std::string& category = child->Attr(DiscoAttr("category"));
    const std::string& identity_type = child->Attr(DiscoAttr("type"));
    if (category == "conference" && identity_type == "text") {
      // The conference service: an item of the own server's list (a domain,
      // never a user) whose name begins with "conference".
      if (server_item && from.node().empty() && from.resource().empty() &&
          JStrNCaseCmp(from_text.c_str(), kDiscoConferencePrefix, sizeof kDiscoConferencePrefix - 1) == 0) {
        if (GetClient() != nullptr) GetClient()->SetConferenceJid(from_text);
        g_cJingleData.SetConferenceJid(from_text.c_str());  // the copy the API reads
        const uint32_t available = 1;
        g_cJingleData.Notify(ON_CHATROOM_SERVICE_AVAILABLE, &available, sizeof available);
        if (g_cJingleAppLists.szEnterpriseRoom[0] != '\0' && worker != nullptr) {
          worker->Post(worker, EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
        }
        return true;
      }
      TJidRecord room_jid = {};
      if (from.node().empty() || !from.resource().empty() || Str2Jid(from_text.c_str(), &room_jid) != 0) {
        XmppLog(XLOG_XMPP, 254, "[XmppDiscoTask] conference identity of [%s] is no room of ours, ignored\n",
                from_text.c_str());
        return true;
      }
      char name[ROOM_NAME_LEN] = {};
      CopyXmppText(child->Attr(QN_NAME).c_str(), name, sizeof name);
      if (TRoomRecord* room = g_cJingleData.FindRoomByJid(room_jid.node, room_jid.domain)) {
        // A room the user is in tells its name (asked by the chat-room task,
        // answered by the room itself).
        TRoomNameInfo config = {};
        config.hRoom = reinterpret_cast<uint64_t>(room);
        std::memcpy(config.szName, name, sizeof config.szName);
        std::memcpy(config.szRoomId, room->roomJid.node, sizeof config.szRoomId);
        std::memcpy(config.szService, room->roomJid.domain, sizeof config.szService);
        if (ours) XmppLog(XLOG_XMPP, 254, "[XmppDiscoTask] room [%s] answered as a server item\n", from_text.c_str());
        g_cJingleData.Notify(ON_ROOM_CONFIG, &config, sizeof config);
        // A saved room entered while it was being asked about: its answer
        // still counts for the check.
        if (DiscoTakeSavedQuery(worker, id, from) && worker->m_vQueryPersistentRoomIds.empty()) {
          DiscoLastAnswer(this, worker, "=====[ Save new chatrooms list, count = %u, unvalaible count = %u ] \r\n");
        }
        return true;
      }
      if (!DiscoTakeSavedQuery(worker, id, from)) {
        XmppLog(XLOG_XMPP, 254, "[XmppDiscoTask] disco#info from [%s] answers nothing asked, ignored\n",
                from_text.c_str());
        return true;
      }
      const std::string own = RoomTaskOwnFullJid(this);
      if (const TPersistentRoom* saved = RoomTaskFindSaved(room_jid.node, room_jid.domain)) {
        // A saved room that exists: held for entering.
        const uint64_t last_time = saved->dwLastMsgTime;
        const uint32_t from_web = saved->bFromWeb;
        TRoomRecord* room = g_cJingleData.AddRoom(name, 1, ROOM_STATE_HOLD_PERSISTENT, ROOM_KIND_CHAT, 0);
        if (room == nullptr) {
          XmppLog(XLOG_XMPP, 254, "[XmppDiscoTask] saved room [%s] not held: the persistent rooms are full\n",
                  from_text.c_str());
        } else {
          std::memcpy(room->roomJid.node, room_jid.node, sizeof room->roomJid.node);
          std::memcpy(room->roomJid.domain, room_jid.domain, sizeof room->roomJid.domain);
          CopyXmppText(own.c_str(), room->szNick, sizeof room->szNick);
          room->dwLastMsgTime = last_time;
          room->bFromWeb = from_web;
        }
        XmppLog(XLOG_XMPP, 254, "***erase m_vQueryPersistentRoomIds 1\n");
        if (worker != nullptr && worker->m_vQueryPersistentRoomIds.empty()) {
          XmppLog(XLOG_XMPP, 254, "***DISCOV EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY, m_bTryEnterAllPersistentRooms[%d] \n",
                  static_cast<int>(worker->m_bTryEnterAllPersistentRooms));
          FinishPersistentRoomCheck(worker);
          if (g_cJingleData.m_bPersistentRoomsChanged != 0) {
            XmppLog(XLOG_XMPP, 254, "=====[ Save new chatrooms list, count = %u, unvalaible count = %u ] \r\n",
                    static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()), DiscoUnavailable());
            RoomTaskSavePersistentRooms(this);
          }
        }
        return true;
      }
      // Asked, no longer saved: entered as a persistent room when it is one
      // (servers list the features before the identity as well).
      for (const XmlElement* f = query->FirstElement(); f != nullptr; f = f->NextElement()) {
        if (f->Name() != QName(NS_DISCO_INFO, "feature") || f->Attr(DiscoAttr("var")) != "muc_persistent") continue;
        TRoomRecord* room = g_cJingleData.AddRoom(name, 1, ROOM_STATE_TRYING_PERSISTENT, ROOM_KIND_CHAT, 0);
        if (room == nullptr) break;
        std::memcpy(room->roomJid.node, room_jid.node, sizeof room->roomJid.node);
        std::memcpy(room->roomJid.domain, room_jid.domain, sizeof room->roomJid.domain);
        CopyXmppText(own.c_str(), room->szNick, sizeof room->szNick);
        std::unique_ptr<XmlElement> presence(BuildRoomEntryPresenceAs(room_jid.node, room_jid.domain, own, "0", nullptr));
        SendTaskStanza(this, presence.get());
        if (worker != nullptr) {
          TRoomPair pair = {};
          std::memcpy(pair.roomId, room_jid.node, sizeof pair.roomId);
          std::memcpy(pair.service, room_jid.domain, sizeof pair.service);
          worker->m_vTryingPersistentRooms.push_back(pair);
        }
        break;
      }
      if (worker != nullptr && worker->m_vQueryPersistentRoomIds.empty()) worker->m_bTryEnterAllPersistentRooms = 0;
      return true;
    }
    if (category == "pubsub" && identity_type == "service") {
      if (server_item && GetClient() != nullptr && GetClient()->PubSubJid().empty()) {
        GetClient()->SetPubSubJid(from_text);
      }
      return true;
    }
  }
  return true;
}

namespace {
bool DiscoIsGone(const XmlElement* error) {
  for (const XmlElement* child = error->FirstElement(); child != nullptr; child = child->NextElement()) {
    if (child->Name() == QName("urn:ietf:params:xml:ns:xmpp-stanzas", "gone")) return true;
  }
  return false;
}
}  // namespace

bool XmppDiscoTask::OnError(const XmlElement* stanza, const XmlElement* query) {
  const std::string& from_text = stanza->Attr(QN_FROM);
  const std::string& id = stanza->Attr(QN_ID);
  int kind = 0;
  if (query != nullptr && query->Name() == QName(NS_DISCO_ITEMS, "query")) {
    TakeDiscoQuery(id, from_text, &kind);
    return false;
  }
  const XmlElement* error = query != nullptr ? query->NextElement() : stanza->FirstElement();
  if (error == nullptr || error->Name() != QN_ERROR) return query != nullptr;
  if (TakeDiscoQuery(id, from_text, &kind)) return true;  // the server or one of its items: nothing learnt
  // A room destroyed on the server answers `gone` (it has no legacy code):
  // for the saved-room check it is a room not found.
  const int32_t code = DiscoIsGone(error) ? 404 : StanzaErrorCode(error);
  const bool consumed = query != nullptr;  // a bare error is ours only for a pending saved room
  if (code != 404 && code != 400 && code != 503) return consumed;
  TJidRecord room_jid = {};
  Str2Jid(from_text.c_str(), &room_jid);
  TPersistentRoom* saved = RoomTaskFindSaved(room_jid.node, room_jid.domain);
  CXmppApp* worker = DiscoWorker(this);
  if (saved == nullptr || !DiscoTakeSavedQuery(worker, id, Jid(from_text))) return consumed;
  if (code == 503) {
    // The room's service is out of reach: the room stays as saved, and the
    // check does not wait for it.
    XmppLog(XLOG_XMPP, 254, "=====[ persistent chatroom unreachable: %s@%s ] \r\n", DiscoField(room_jid.node).c_str(),
            DiscoField(room_jid.domain).c_str());
  } else {
    XmppLog(XLOG_XMPP, 254, "=====[ Can't find persistent chatroom: %s@%s ] \r\n", DiscoField(room_jid.node).c_str(),
            DiscoField(room_jid.domain).c_str());
    saved->bUnavailable = 1;
    DiscoTrimSaved();
  }
  if (worker->m_vQueryPersistentRoomIds.empty()) {
    DiscoLastAnswer(this, worker, "=====[ Save new chatrooms list, count = %u, unvailable count = %u ] \r\n");
  }
  return true;
}

}  // namespace buzz
