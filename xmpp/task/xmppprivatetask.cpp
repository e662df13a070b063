// XmppPrivateTask: the private-storage documents of the account.

#include "task/xmppprivatetask.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmppengine.h"

namespace buzz {

namespace xmppprivatetask {

constexpr const char* kPrivNsDiscoInfo = "http://jabber.org/protocol/disco#info";
constexpr uint64_t kPrivDefaultGroupId = 1;

QName PrivAttr(const char* name) { return QName("", name); }

// An attribute read with " %lu" (0 when it is no number).
uint64_t PrivNumber(const XmlElement* e, const char* name) {
  unsigned long value = 0;
  if (std::sscanf(e->Attr(PrivAttr(name)).c_str(), " %lu", &value) != 1) return 0;
  return value;
}

void PrivText(const std::string& text, char* out, size_t size) {
  std::memset(out, 0, size);
  CopyXmppText(text.c_str(), out, size);
}

CXmppApp* PrivWorker(XmppTask* task) {
  return task != nullptr && task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
}

void PrivPostApp(uint16_t event) { g_cJingleData.PostToJingleApp(event); }

void PrivPostWorker(CXmppApp* worker, int delay_ms, uint32_t id) {
  if (worker == nullptr) return;
  if (delay_ms > 0) {
    worker->PostDelayed(delay_ms, worker, id);
  } else {
    worker->Post(worker, id);
  }
}

}  // namespace xmppprivatetask

using namespace xmppprivatetask;

int32_t GetDmsMembersBlockIndex(const char* ns) {
  if (ns == nullptr) return -1;
  const size_t base = std::strlen(NS_QUORVAN_DMS_MEMBER);
  if (std::strncmp(ns, NS_QUORVAN_DMS_MEMBER, base) != 0) return -1;
  const char* suffix = ns + base;
  if (*suffix == '\0') return 0;
  // One decimal digit from 1 to 9: the ten blocks and nothing else.
  if (suffix[0] >= '1' && suffix[0] <= '9' && suffix[1] == '\0') return suffix[0] - '0';
  return -1;
}

char* GetDmsMembersNamespace(char* buffer, size_t size, uint32_t n) {
  if (buffer == nullptr || size == 0) return buffer;
  if (n == 0) {
    std::snprintf(buffer, size, "%s", NS_QUORVAN_DMS_MEMBER);
  } else {
    std::snprintf(buffer, size, "%s%u", NS_QUORVAN_DMS_MEMBER, n);
  }
  return buffer;
}

XmppPrivateTask::XmppPrivateTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppPrivateTask::~XmppPrivateTask() = default;

int XmppPrivateTask::ProcessStart() {
  if (!started_) {
    started_ = true;
    QueryAll();
  }
  return STATE_BLOCKED;
}

void XmppPrivateTask::TrackId(const char* id) {
  if (id == nullptr || id[0] == '\0') return;
  TPendingAck pending;
  pending.dwKind = PRIVATE_IQ_KIND;
  CopyXmppText(id, pending.szId, sizeof pending.szId);
  pending.dwTick = JGetTickCount();
  AddIqId(pending);
}

void XmppPrivateTask::AddPendingSave(const char* id) {
  if (id == nullptr || id[0] == '\0') return;
  JAutoLock lock;
  TrackId(id);
  pending_saves_.emplace_back(id);
}

std::string XmppPrivateTask::SendGet(XmlElement* child) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  auto* query = new XmlElement(QName(NS_PRIVATE, "query"));
  query->AddElement(child);
  iq.AddElement(query);
  TrackId(id);
  SendTaskStanza(this, &iq);
  return id;
}

void XmppPrivateTask::QueryGroups() { SendGet(new XmlElement(QName(NS_QUORVAN_DMS_GROUP, "group"))); }

void XmppPrivateTask::QueryMemberBlock(uint32_t block) {
  char ns[128] = {};
  GetDmsMembersNamespace(ns, sizeof ns, block);
  SendGet(new XmlElement(QName(ns, "member")));
}

void XmppPrivateTask::GetPersistentRooms() { SendGet(new XmlElement(QName(NS_QUORVAN_CHATROOM, "room"))); }

void XmppPrivateTask::QueryHistory() {
  const std::string id = SendGet(new XmlElement(QName(NS_QUORVAN_CHATROOM_HISTORY, "history")));
  JAutoLock lock;
  history_id_ = id;
}

void XmppPrivateTask::QueryCustomConfig() {
  SendGet(new XmlElement(QName(NS_QUORVAN_CUSTOM_CONFIG, "custom_config")));
}

void XmppPrivateTask::QueryAll() {
  QueryGroups();
  for (uint32_t block = 0; block < DMS_MEMBER_BLOCKS; ++block) QueryMemberBlock(block);
  GetPersistentRooms();
  QueryHistory();
  QueryCustomConfig();
}

bool XmppPrivateTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* query = stanza->FirstElement();
  const std::string& type = stanza->Attr(QN_TYPE);
  const std::string id = stanza->Attr(QN_ID);
  const bool answer = type == STR_RESULT || type == STR_ERROR;
  if (type == STR_ERROR && !id.empty()) {
    // A refused history query (servers answer with the error alone, or
    // with the query echoed).
    JAutoLock lock;
    if (id == history_id_ && IsFromOwnServer(this, stanza) && IfExistIqId(this, id.c_str(), true)) {
      history_id_.clear();
      OnHistoryRefused();
      return true;
    }
  }
  if (query == nullptr) {
    // A save's result without a query (what servers send for a set): only
    // one of ours is taken.
    if (!answer || !IsFromOwnServer(this, stanza)) return false;
    JAutoLock lock;
    if (!IfExistIqId(this, id.c_str(), true)) return false;
    if (type == STR_RESULT) OnSaveAck(id);
    ForgetSave(id);
    return true;
  }
  if (query->Name() != QName(NS_PRIVATE, "query")) return false;
  if (!answer) return true;  // a request: nothing done
  JAutoLock lock;
  // Results only for a request of ours, from the own account.
  if (!IsFromOwnServer(this, stanza) || !IfExistIqId(this, id.c_str(), true)) {
    XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] private result [%s] from [%s] is no answer of ours, ignored\n",
            id.c_str(), stanza->Attr(QN_FROM).c_str());
    return true;
  }
  const XmlElement* doc = query->FirstElement();
  if (type != STR_RESULT) {
    XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] private request [%s] refused by the server\n", id.c_str());
  } else if (doc == nullptr) {
    OnSaveAck(id);
  } else {
    Dispatch(doc);
  }
  ForgetSave(id);
  return true;
}

void XmppPrivateTask::Dispatch(const XmlElement* doc) {
  const QName& name = doc->Name();
  const std::string& ns = name.Namespace();
  if (name == QName(NS_QUORVAN_DMS_GROUP, "group")) {
    OnGroups(doc);
  } else if (name.LocalPart() == "member" &&
             ns.compare(0, std::strlen(NS_QUORVAN_DMS_MEMBER), NS_QUORVAN_DMS_MEMBER) == 0) {
    const int32_t block = GetDmsMembersBlockIndex(ns.c_str());
    if (block < 0) {
      XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] member document [%s] is no block of ours, ignored\n", ns.c_str());
    } else {
      OnMembers(doc, static_cast<uint32_t>(block));
    }
  } else if (name == QName(NS_QUORVAN_CHATROOM, "room")) {
    OnRooms(doc);
  } else if (name == QName(NS_QUORVAN_CHATROOM_HISTORY, "history")) {
    OnHistory(doc);
  } else if (name == QName(NS_QUORVAN_CUSTOM_CONFIG, "custom_config")) {
    OnCustomConfig(doc);
  }
}

void XmppPrivateTask::ForgetSave(const std::string& id) {
  for (auto it = pending_saves_.begin(); it != pending_saves_.end();) {
    it = *it == id ? pending_saves_.erase(it) : it + 1;
  }
}

void XmppPrivateTask::OnSaveAck(const std::string& id) {
  for (const std::string& save : pending_saves_) {
    if (save != id) continue;
    XmppLog(XLOG_XMPP, 254, "==== [received last save iq result] \r\n");
    PrivPostWorker(PrivWorker(this), 0, XMPP_MSG_DISCONNECT);
    return;
  }
}

// ---------------------------------------------------------------- DMS documents

void XmppPrivateTask::OnGroups(const XmlElement* doc) {
  std::vector<TDmsGroup> groups;
  uint64_t highest = 0;
  bool has_default = false;
  for (const XmlElement* e = doc->FirstElement(); e != nullptr; e = e->NextElement()) {
    TDmsGroup group = {};
    group.dwGroupId = PrivNumber(e, "id");
    group.dwParentId = PrivNumber(e, "parentid");
    PrivText(e->Attr(PrivAttr("name")), group.szName, sizeof group.szName);
    if (group.dwGroupId > highest) highest = group.dwGroupId;
    if (group.dwGroupId == kPrivDefaultGroupId) has_default = true;
    groups.push_back(group);
  }
  if (!has_default) {
    TDmsGroup group = {};
    group.dwGroupId = kPrivDefaultGroupId;
    CopyXmppText(g_cJingleData.m_szDefaultGroupName, group.szName, sizeof group.szName);
    groups.push_back(group);
    // The highest id never goes down.
    if (highest < kPrivDefaultGroupId) highest = kPrivDefaultGroupId;
  }
  XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] %u DMS group(s) received\n", static_cast<unsigned>(groups.size()));
  for (const TDmsGroup& group : groups) g_cJingleData.m_vDmsGroups.push_back(new TDmsGroup(group));
  if (highest > g_cJingleData.m_dwDmsGroupSerial) g_cJingleData.m_dwDmsGroupSerial = highest;
  g_cJingleData.m_bDmsGroupsReceived = 1;
}

void XmppPrivateTask::OnMembers(const XmlElement* doc, uint32_t block) {
  std::vector<TDmsMember> members;
  uint64_t highest = 0;
  for (const XmlElement* e = doc->FirstElement(); e != nullptr; e = e->NextElement()) {
    TDmsMember member = {};
    const std::string& jid_text = e->Attr(PrivAttr("jid"));
    if (jid_text.size() >= sizeof member.szJid) {
      // Cut to the record it would name someone else.
      XmppLog(XLOG_XMPP, 1, "[XmppPrivateTask] DMS member block %u: member [%.80s] left out, its jid does not fit\n",
              block, jid_text.c_str());
      continue;
    }
    member.dwSerial = PrivNumber(e, "id");
    member.dwGroupId = PrivNumber(e, "parentid");
    member.dwType = static_cast<uint32_t>(PrivNumber(e, "type"));
    PrivText(jid_text, member.szJid, sizeof member.szJid);
    PrivText(e->Attr(PrivAttr("name")), reinterpret_cast<char*>(member.abyInfo), sizeof member.abyInfo);
    for (int i = 0; i < 4; ++i) {
      PrivText(e->Attr(PrivAttr(DMS_MEMBER_RESERVED_NAMES[i])), reinterpret_cast<char*>(member.abyMore) + 32 * i, 32);
    }
    if (member.dwSerial > highest) highest = member.dwSerial;
    members.push_back(member);
  }
  XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] DMS member block %u: %u member(s)\n", block,
          static_cast<unsigned>(members.size()));
  for (const TDmsMember& member : members) g_cJingleData.m_vDmsMembers[block].push_back(new TDmsMember(member));
  if (highest > g_cJingleData.m_dwDmsMemberSerial) g_cJingleData.m_dwDmsMemberSerial = highest;
  // Blocks arrive in the order asked: the last one marks the members received.
  if (block == DMS_MEMBER_BLOCKS - 1) g_cJingleData.m_bDmsMembersReceived = 1;
}

// ---------------------------------------------------------------- saved rooms

void XmppPrivateTask::OnRooms(const XmlElement* doc) {
  CXmppApp* worker = PrivWorker(this);
  if (worker != nullptr && worker->m_bPersistentRoomsResponsed != 0) {
    XmppLog(XLOG_XMPP, 254, "==== [ XmppPrivateTask m_bPersistentRoomsResponsed is true ] so return \n");
    return;
  }
  if (worker != nullptr) {
    worker->m_bPersistentRoomsResponsed = 1;
    worker->m_vQueryPersistentRoomIds.clear();
  }
  for (const XmlElement* e = doc->FirstElement(); e != nullptr; e = e->NextElement()) {
    TPersistentRoom entry = {};
    PrivText(e->Attr(PrivAttr("id")), entry.szRoomId, sizeof entry.szRoomId);
    PrivText(e->Attr(PrivAttr("mucid")), entry.szService, sizeof entry.szService);
    bool known = false;
    for (const TPersistentRoom& held : g_cJingleData.m_vPersistentRooms) {
      known = known || (std::strncmp(held.szRoomId, entry.szRoomId, sizeof entry.szRoomId) == 0 &&
                        std::strncmp(held.szService, entry.szService, sizeof entry.szService) == 0);
    }
    if (known) {
      XmppLog(XLOG_XMPP, 254, "==== [ XmppPrivateTask m_vPersistentRooms continue, room_id = %s ] \n", entry.szRoomId);
      continue;
    }
    if (entry.szRoomId[0] == '\0' || entry.szService[0] == '\0') {
      // No room can answer for it: dropped from the list.
      XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] saved room [%s@%s] incomplete, dropped\n", entry.szRoomId,
              entry.szService);
      g_cJingleData.m_bPersistentRoomsChanged = 1;
      continue;
    }
    if (e->Attr(PrivAttr("first")) == "true") {
      g_cJingleData.m_bPersistentRoomsChanged = 1;
      XmppLog(XLOG_XMPP, 254, "=====[ web save invite item, %s@%s ] \r\n", entry.szRoomId, entry.szService);
      entry.bFromWeb = 1;
    }
    g_cJingleData.m_vPersistentRooms.push_back(entry);
    if (const TRoomRecord* room = g_cJingleData.FindRoomByJid(entry.szRoomId, entry.szService)) {
      XmppLog(XLOG_XMPP, 254, "==== [ XmppPrivateTask continue m_Rooms, room_id = %s state=%d ] \n", entry.szRoomId,
              static_cast<int>(room->dwState));
      continue;
    }
    TPersistentRoomQuery pending;
    GenerateRandomId(pending.szId, sizeof pending.szId, "green");
    char jid[160] = {};
    std::snprintf(jid, sizeof jid, "%s@%s", entry.szRoomId, entry.szService);
    ToSafeUtf8(jid, pending.szJid, sizeof pending.szJid);
    XmlElement iq(QN_IQ);
    iq.SetAttr(QN_TYPE, STR_GET);
    iq.SetAttr(QN_ID, pending.szId);
    iq.SetAttr(QN_TO, pending.szJid);
    iq.AddElement(new XmlElement(QName(kPrivNsDiscoInfo, "query")));
    // The discovery task takes the answer (and the worker asks again) by
    // this entry.
    if (worker != nullptr) worker->m_vQueryPersistentRoomIds.push_back(pending);
    SendTaskStanza(this, &iq);
  }
  const size_t pending = RoomQueries().size();
  XmppLog(XLOG_XMPP, 254, "==== [ Got chatroom private data, count = %u , m_bTryEnterAllPersistentRooms = %d] \n",
          static_cast<unsigned>(pending), worker != nullptr ? static_cast<int>(worker->m_bTryEnterAllPersistentRooms) : 0);
  if (pending != 0) {
    PrivPostWorker(worker, kPrivateRoomRetryDelayMs, XMPP_MSG_GET_PERSISTENT_ROOM);
  } else {
    // Nothing to ask: the check ends here. A request to enter all rooms gets
    // its own report, and the list counts as loaded either way (a request
    // made before the first check ended must not leave it unsaved).
    FinishPersistentRoomCheck(worker);
  }
}

}  // namespace buzz

void GiveUpPersistentRoomQueries(CXmppApp* worker) {
  if (worker == nullptr) return;
  JAutoLock lock;
  if (worker->m_vQueryPersistentRoomIds.empty()) return;  // the check has ended
  worker->m_vQueryPersistentRoomIds.clear();
  FinishPersistentRoomCheck(worker);
}

namespace buzz {

const std::vector<TPersistentRoomQuery>& XmppPrivateTask::RoomQueries() {
  static const std::vector<TPersistentRoomQuery> kNone;
  CXmppApp* worker = PrivWorker(this);
  return worker != nullptr ? worker->m_vQueryPersistentRoomIds : kNone;
}

// ---------------------------------------------------------------- history marks

void XmppPrivateTask::OnHistory(const XmlElement* doc) {
  auto save_to_storage = [this](const XmlElement* history, uint64_t version) {
    char id[MAX_RAND_ID_LENGTH] = {};
    GenerateRandomId(id, sizeof id, "green");
    XmlElement iq(QN_IQ);
    iq.SetAttr(QN_TYPE, STR_SET);
    iq.SetAttr(QN_ID, id);
    auto* query = new XmlElement(QName(NS_PRIVATE, "query"));
    auto* copy = new XmlElement(*history);
    copy->SetAttr(PrivAttr("version"), std::to_string(version));
    query->AddElement(copy);
    iq.AddElement(query);
    TrackId(id);
    SendTaskStanza(this, &iq);
  };
  const std::string& version_text = doc->Attr(PrivAttr("version"));
  if (!version_text.empty()) {
    unsigned long server_version = 0;
    std::sscanf(version_text.c_str(), "%lu", &server_version);
    uint64_t local_version = 0;
    const bool local = g_cJingleData.LoadChatRoomHistory(&local_version) != 0;
    if (local && g_cJingleData.m_pChatRoomHistory != nullptr && server_version < local_version) {
      g_cJingleData.m_dwChatRoomHistoryVersion = local_version;
      save_to_storage(g_cJingleData.m_pChatRoomHistory, local_version);
    } else {
      delete g_cJingleData.m_pChatRoomHistory;
      g_cJingleData.m_pChatRoomHistory = new XmlElement(*doc);
      g_cJingleData.m_dwChatRoomHistoryVersion = server_version;
      PrivPostApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
    }
  } else {
    delete g_cJingleData.m_pChatRoomHistory;
    g_cJingleData.m_pChatRoomHistory = new XmlElement(*doc);
    g_cJingleData.m_dwChatRoomHistoryVersion = 1;
    PrivPostApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
    save_to_storage(doc, 1);
  }
  history_received_ = true;
  ParseChatRoomHistory(g_cJingleData.m_pChatRoomHistory);
  // Room messages are no longer held back; those held so far are delivered
  // unless the marks show them seen.
  if (CXmppApp* worker = PrivWorker(this)) worker->m_bHistoryReceived = 1;
  g_cJingleData.NotifyAllBufferedChatRoomMsgs(true);
}

void XmppPrivateTask::OnHistoryRefused() {
  XmppLog(XLOG_XMPP, 254, "[XmppPrivateTask] history marks refused by the server, room messages no longer held\n");
  JAutoLock lock;
  // Without marks nothing is known as seen: the held messages go out as
  // they would after marks that name none of them.
  if (CXmppApp* worker = PrivWorker(this)) worker->m_bHistoryReceived = 1;
  g_cJingleData.NotifyAllBufferedChatRoomMsgs(true);
}

// ---------------------------------------------------------------- custom configuration

void XmppPrivateTask::OnCustomConfig(const XmlElement* doc) {
  for (const XmlElement* e = doc->FirstElement(); e != nullptr; e = e->NextElement()) {
    char name[32] = {};
    auto value = std::make_unique<char[]>(4096);
    CopyXmppText(e->Attr(QN_NAME).c_str(), name, sizeof name);
    CopyXmppText(e->BodyText().c_str(), value.get(), 4096);
    if (value[0] != '\0' && g_cJingleData.m_pCustomCfg != nullptr) g_cJingleData.m_pCustomCfg->Set(name, value.get());
  }
  g_cJingleData.m_bCustomCfgAvailable = 1;
  PrivPostApp(EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG);
}

}  // namespace buzz

// ---------------------------------------------------------------- room history marks

void ParseChatRoomHistory(const buzz::XmlElement* history) {
  if (history == nullptr) return;
  JAutoLock lock;
  for (const buzz::XmlElement* room = history->FirstElement(); room != nullptr; room = room->NextElement()) {
    char room_id[64] = {};
    char service[64] = {};
    CopyXmppText(room->Attr(buzz::QName("", "id")).c_str(), room_id, sizeof room_id);
    CopyXmppText(room->Attr(buzz::QName("", "service")).c_str(), service, sizeof service);
    TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds(room_id, service);
    if (talks == nullptr) continue;
    talks->ring.dwHead = 0;
    talks->ring.dwTail = 0;
    for (const buzz::XmlElement* item = room->FirstElement(); item != nullptr; item = item->NextElement()) {
      AddMessageId(&talks->ring, item->BodyText().c_str());
    }
  }
}
