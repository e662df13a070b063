// The message task's command channel: headline operations between clients
// and between the devices of one account, the DMS roster pushes of type
// "dms", and the platform's meeting notices (plexa:sysnotify).
//
// Senders: the commands that change the own account's data ("custom
// config", "sync chatroom", "synchronize", "add group", "delete group" and
// every DMS push) are taken only from another resource of the own bare JID;
// meeting notices only from the server's domain or a service under it.
// Anything else is logged and dropped. All of it runs under the data lock
// HandleStanza holds.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/status.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace buzz {

namespace xmppmsgtask_commands {

// The state AddRoom is given for a room taken over from a "sync chatroom" headline, whether or not
// the item's type is "persistent".
constexpr uint32_t kMsgCmdRoomTryingPersistent = 11;
// A room must be in this state before it is named in a "conference info" answer or has its read
// messages set from another device.
constexpr uint32_t kMsgCmdRoomAvailable = 5;
constexpr uint32_t kMsgCmdRoomKindConference = 1;
constexpr uint32_t kMsgCmdCapsVersion = 0x02050200;  // "2.5.2.0"
// The pair loop in HandleSysNotify stops at this count, so it must not exceed the number of key
// and value slots in TMeetingNotice.
constexpr size_t kMsgCmdMaxNoticePairs = 16;
// Members of a group deleted with "delete group members reserved" are given this group id.
// Deleting this very group frees its members even then.
constexpr uint64_t kMsgCmdFallbackDmsGroup = 1;

const QName kMsgCmdQnOperation("", "operation");
const QName kMsgCmdQnItem("", "item");
// The one attribute here that is qualified with the client namespace. MsgCmdSendStatusAnswer
// writes it and MsgCmdInfoStatus reads it through this same name, so a change to the namespace
// must suit the clients at both ends.
const QName kMsgCmdQnShowAttr(NS_CLIENT, "show");
const QName kMsgCmdQnId("", "id");
const QName kMsgCmdQnName("", "name");
const QName kMsgCmdQnKey("", "key");
const QName kMsgCmdQnService("", "service");
const QName kMsgCmdQnParentId("", "parentid");
const QName kMsgCmdQnJid("", "jid");
const QName kMsgCmdQnVer("", "ver");
const QName kMsgCmdQnExt("", "ext");
const QName kMsgCmdQnNode("", "node");

// Copies an attribute or a text into a fixed field (cut, zero-terminated).
void MsgCmdCopy(const std::string& text, char* field, size_t size) { CopyXmppText(text.c_str(), field, size); }

// Reads a leading decimal number, skipping blanks before it and ignoring what follows: "12abc"
// gives 12, an empty or non-numeric text gives 0. As a parent id, 0 means a group at the top
// level.
uint64_t MsgCmdId(const std::string& text) {
  unsigned long value = 0;
  if (std::sscanf(text.c_str(), " %lu", &value) != 1) return 0;
  return value;
}

// Same reading as MsgCmdId for 32-bit fields; a member pushed without a type therefore gets type
// 0.
uint32_t MsgCmdU32(const std::string& text) {
  unsigned value = 0;
  if (std::sscanf(text.c_str(), " %u", &value) != 1) return 0;
  return value;
}

std::string MsgCmdVersionText() {
  char text[32] = {};
  IpToStr(text, sizeof text, kMsgCmdCapsVersion);
  return text;
}

// The own account's other resource: the same bare JID, a resource, and not
// this client's own resource.
bool MsgCmdFromOwnOtherResource(const Jid& own, const XmlElement* stanza) {
  // A missing sender is refused here, while MsgCmdFromServerOrService takes it as the server: a
  // stanza without "from" can't show which device sent it.
  if (!stanza->HasAttr(QN_FROM)) return false;
  const Jid from(stanza->Attr(QN_FROM));
  if (!from.IsValid() || from.resource().empty()) return false;
  // With the own JID me@host/pc, me@host/phone passes; me@host/pc (this client) and
  // other@host/phone don't. The bare me@host was already refused for its empty resource.
  return from.BareJid() == own.BareJid() && from.resource() != own.resource();
}

// The server itself (no "from", or its domain alone) or a service under
// its domain ("<x>.<domain>" alone: a user or room of a service, with a
// node or a resource, is no service).
bool MsgCmdFromServerOrService(const Jid& own, const XmlElement* stanza) {
  // An absent and an empty "from" are treated alike, as the server speaking for itself.
  if (!stanza->HasAttr(QN_FROM) || stanza->Attr(QN_FROM).empty()) return true;
  const Jid from(stanza->Attr(QN_FROM));
  if (!from.IsValid()) return false;
  if (!from.node().empty() || !from.resource().empty()) return false;
  const std::string& domain = from.domain();
  const std::string& own_domain = own.domain();
  // Without this, an empty own domain would leave the suffix comparison below with nothing to
  // compare, and any domain ending in a dot could match.
  if (own_domain.empty()) return false;
  if (domain == own_domain) return true;
  // Own domain "im.example" has 10 characters. "rooms.im.example" passes: 16 is more than 11, the
  // tail matches and the character before it is a dot. "abim.example" matches in the tail but has
  // "b" before it, and ".im.example" is too short, since at least one character must precede the
  // dot.
  return domain.size() > own_domain.size() + 1 &&
         domain.compare(domain.size() - own_domain.size(), own_domain.size(), own_domain) == 0 &&
         domain[domain.size() - own_domain.size() - 1] == '.';
}

// Writes the log line and nothing else; the caller has to return itself to drop the stanza.
void MsgCmdRejected(const char* what, const XmlElement* stanza) {
  XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] %s from [%s] not from the own account, ignored\n", what,
          stanza->Attr(QN_FROM).c_str());
}

// ---------------------------------------------------------------- headline operations

void MsgCmdSendStatusAnswer(XmppTask* task, const TJidRecord& to_jid) {
  char to[256] = {};
  Jid2Str(&to_jid, to, sizeof to);
  XmlElement answer(QN_MESSAGE);
  answer.SetAttr(QN_TO, to);
  answer.SetAttr(QN_TYPE, STR_HEADLINE);
  // Child elements are made on the heap because AddElement hands them to their parent, which
  // deletes them; only the root may live on the stack.
  auto* operation = new XmlElement(kMsgCmdQnOperation);
  operation->SetAttr(QN_TYPE, "info status");
  auto* item = new XmlElement(kMsgCmdQnItem);
  // When the presence has no show name the attribute is left out, and MsgCmdInfoStatus at the
  // receiving end reads a missing show as online.
  if (const char* show = GetPresenceShowName(static_cast<int32_t>(g_cJingleData.m_dwPresence))) {
    item->SetAttr(kMsgCmdQnShowAttr, show);
  }
  std::string ext;
  g_cJingleData.GetCapsExt(&ext);
  // Version and capability words travel together: with no capabilities, neither is sent.
  if (!ext.empty()) {
    item->SetAttr(kMsgCmdQnVer, MsgCmdVersionText());
    item->SetAttr(kMsgCmdQnExt, ext);
  }
  operation->AddElement(item);
  answer.AddElement(operation);
  SendTaskStanza(task, &answer);
}

// The requester named in the item must be the sender itself (its bare
// JID): the answer, and every later status change, go to that JID, which
// no one may name for a third party.
void MsgCmdGetStatus(XmppTask* task, const XmlElement* stanza, const XmlElement* item) {
  if (item == nullptr) return;
  TJidRecord requester = {};
  // Both node and domain are needed, so a bare domain can't be entered as a watcher.
  if (Str2Jid(item->Attr(kMsgCmdQnId).c_str(), &requester) != 0 || requester.node[0] == '\0' ||
      requester.domain[0] == '\0') {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] get status with no requester JID [%s], ignored\n",
            item->Attr(kMsgCmdQnId).c_str());
    return;
  }
  TJidRecord sender = {};
  // Resources are ignored in this comparison: a request from a@host/pc may name a@host or
  // a@host/phone, but not b@host.
  if (Str2Jid(stanza->Attr(QN_FROM).c_str(), &sender) != 0 || !IsSameBareJid(sender, requester)) {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] get status from [%s] for [%s], not the sender, ignored\n",
            stanza->Attr(QN_FROM).c_str(), item->Attr(kMsgCmdQnId).c_str());
    return;
  }
  // The watcher list holds a bare JID once, however often it asks, so a repeated request doesn't
  // make it grow. The answer is sent each time.
  bool watched = false;
  for (const TJidRecord& w : g_cJingleData.m_vStatusWatchers) watched = watched || IsSameBareJid(w, requester);
  if (!watched) g_cJingleData.m_vStatusWatchers.push_back(requester);
  MsgCmdSendStatusAnswer(task, requester);
}

// Turns the answer to "get status" into a Status for the application and keeps m_vStatusPeers in
// step with it. The item may be null: the sender then counts as online with no capabilities and no
// version.
void MsgCmdInfoStatus(const XmlElement* stanza, const XmlElement* item) {
  Status status;
  status.jid = Jid(stanza->Attr(QN_FROM));
  const std::string show = item != nullptr ? item->Attr(kMsgCmdQnShowAttr) : std::string();
  status.show = show.empty() ? PRESENCE_ONLINE : GetPresenceType(show.c_str());
  // Show value 0 stands for unavailable; it also decides below whether the peer is removed from
  // the list.
  status.available = status.show != 0;
  const std::string ext = item != nullptr ? item->Attr(kMsgCmdQnExt) : std::string();
  status.share_v1 = ContainsWord(ext.c_str(), "share-v1");
  status.share_v2 = ContainsWord(ext.c_str(), "share-v2");
  status.audio = ContainsWord(ext.c_str(), "audio");
  status.video = ContainsWord(ext.c_str(), "video");
  status.call = ContainsWord(ext.c_str(), "call");
  status.utf8 = ContainsWord(ext.c_str(), "utf8");
  status.version = item != nullptr ? item->Attr(kMsgCmdQnVer) : std::string();

  // The sender must parse before the peer list or the application is touched; on failure the
  // Status built above is simply discarded.
  TJidRecord sender = {};
  if (Str2Jid(stanza->Attr(QN_FROM).c_str(), &sender) != 0) {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] info status from an unusable jid [%.80s], ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return;
  }
  // Peers are matched by IsSameJid, not by the bare JID as watchers are, so two devices of one
  // contact have separate entries.
  std::vector<TPeerEntry>& peers = g_cJingleData.m_vStatusPeers;
  auto it = peers.begin();
  while (it != peers.end() && !IsSameJid(it->jid, sender)) ++it;
  // Any non-zero show adds the peer if it is new and leaves a present entry alone; show 0 erases
  // it. An unavailable peer that was never listed changes nothing here, but the application is
  // still told.
  if (status.show != 0) {
    if (it == peers.end()) peers.push_back({sender, 0});
  } else if (it != peers.end()) {
    peers.erase(it);
  }
  if (CXmppApp* app = g_cJingleData.GetXmppApp()) app->OnStatusUpdate(status, 2);
}

void MsgCmdCustomConfig(const XmlElement* item) {
  CCustomCfgList* list = g_cJingleData.m_pCustomCfg;
  if (list == nullptr) return;
  // Walks the item and its following siblings, one change per element; a null item means no pass
  // at all.
  for (const XmlElement* e = item; e != nullptr; e = e->NextElement()) {
    auto change = std::make_unique<TConfigItemChange>();
    // The record is handed to Notify as raw bytes, so everything the copies below don't fill has
    // to be zero.
    std::memset(change.get(), 0, sizeof *change);
    MsgCmdCopy(e->Attr(kMsgCmdQnName), change->szName, sizeof change->szName);
    MsgCmdCopy(e->BodyText(), change->szNewValue, sizeof change->szNewValue);
    // The old value has to be copied out before Set replaces it, or the event would carry the new
    // value twice.
    std::snprintf(change->szOldValue, sizeof change->szOldValue, "%s", list->Get(change->szName));
    list->Set(change->szName, change->szNewValue);
    g_cJingleData.Notify(ON_CONFIG_ITEM_CHANGE, change.get(), sizeof *change);
  }
}

// The presence built here belongs to this function and is freed when it returns, after
// SendTaskStanza has run.
void MsgCmdSendRoomEntry(XmppTask* task, const char* room_id, const char* service, const std::string& nick) {
  std::unique_ptr<XmlElement> presence(BuildRoomEntryPresenceAs(room_id, service, nick, "0", nullptr));
  SendTaskStanza(task, presence.get());
}

// Enters a room that another device of the account has announced: a record is added, the entry
// presence is sent, and then the room's address and nick are written into the record.
void MsgCmdSyncChatroom(XmppTask* task, const XmlElement* item) {
  if (item == nullptr) return;
  char room_id[64] = {};
  char service[64] = {};
  char name[ROOM_NAME_LEN] = {};
  MsgCmdCopy(item->Attr(kMsgCmdQnId), room_id, sizeof room_id);
  MsgCmdCopy(item->Attr(kMsgCmdQnService), service, sizeof service);
  MsgCmdCopy(item->Attr(kMsgCmdQnName), name, sizeof name);
  // Both halves of the address are needed to find or enter the room; the name may be empty.
  if (room_id[0] == '\0' || service[0] == '\0') return;
  // A room that is already known is left as it is, so a repeated headline neither makes a second
  // record nor sends a second entry presence.
  if (g_cJingleData.FindRoomByJid(room_id, service) != nullptr) return;
  // Exactly "persistent" gives 1; any other type, or none, gives 0.
  const uint32_t persistent = item->Attr(QN_TYPE) == "persistent" ? 1 : 0;
  // The nick in the room is the text of the own JID.
  const std::string nick = OwnJid(task).Str();
  TRoomRecord* room = g_cJingleData.AddRoom(name, persistent, kMsgCmdRoomTryingPersistent, 0, 0);
  // No presence is sent when no record could be made, so the client doesn't enter a room it can't
  // keep track of.
  if (room == nullptr) {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] sync chatroom [%s@%s]: no room left\n", room_id, service);
    return;
  }
  MsgCmdSendRoomEntry(task, room_id, service, nick);
  // Copies all 64 bytes, terminator included. Neither local buffer may be made larger than the
  // record's field it is copied into.
  std::memcpy(room->roomJid.node, room_id, sizeof room_id);
  std::memcpy(room->roomJid.domain, service, sizeof service);
  MsgCmdCopy(nick, room->szNick, sizeof room->szNick);
}

// Answers with the first room that is a conference and available, then stops; when there is none,
// the requester gets no answer.
void MsgCmdGetConference(XmppTask* task, const XmlElement* stanza) {
  for (const TRoomRecord* room : g_cJingleData.m_Rooms) {
    if (room->dwKind != kMsgCmdRoomKindConference || room->dwState != kMsgCmdRoomAvailable) continue;
    char id[MAX_RAND_ID_LENGTH] = {};
    GenerateRandomId(id, sizeof id, "green");
    char safe_name[ROOM_NAME_LEN * 2] = {};
    ToSafeUtf8(room->szRoomName, safe_name, sizeof safe_name);
    XmlElement answer(QN_MESSAGE);
    answer.SetAttr(QN_TYPE, STR_HEADLINE);
    answer.SetAttr(QN_ID, id);
    answer.SetAttr(QN_TO, stanza->Attr(QN_FROM));
    auto* operation = new XmlElement(kMsgCmdQnOperation);
    operation->SetAttr(QN_TYPE, "conference info");
    auto* item = new XmlElement(kMsgCmdQnItem);
    item->SetAttr(kMsgCmdQnId, room->roomJid.node);
    item->SetAttr(kMsgCmdQnService, room->roomJid.domain);
    item->SetAttr(kMsgCmdQnName, safe_name);
    operation->AddElement(item);
    answer.AddElement(operation);
    SendTaskStanza(task, &answer);
    // Ends the search after one answer, even if further conferences are open.
    return;
  }
}

// Passes another client's answer on as ON_FRIEND_CONFERENCE. Without an item the event still goes
// out, with the room fields empty.
void MsgCmdConferenceInfo(const XmlElement* stanza, const XmlElement* item) {
  auto info = std::make_unique<TConferenceRoomInfo>();
  std::memset(info.get(), 0, sizeof *info);
  if (Str2Jid(stanza->Attr(QN_FROM).c_str(), &info->sender) != 0) {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] conference info from an unusable jid [%.80s], ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return;
  }
  if (item != nullptr) {
    MsgCmdCopy(item->Attr(kMsgCmdQnId), info->szRoomId, sizeof info->szRoomId);
    MsgCmdCopy(item->Attr(kMsgCmdQnService), info->szService, sizeof info->szService);
    MsgCmdCopy(item->Attr(kMsgCmdQnName), info->szRoomName, sizeof info->szRoomName);
  }
  // When IfExistIqId finds nothing for the stanza's id, abyRequest stays all zero from the memset
  // above and the event is sent regardless.
  uint8_t request[kConferenceRequestCopyLen] = {};
  if (g_cJingleData.IfExistIqId(stanza->Attr(QN_ID).c_str(), true, request) != 0) {
    std::memcpy(info->abyRequest, request, sizeof request);
  }
  g_cJingleData.Notify(ON_FRIEND_CONFERENCE, info.get(), sizeof *info);
}

// Nothing is stored here, unlike in MsgCmdCustomConfig: each element becomes one
// ON_SYNCHRONIZE_ITEM event and the rest is left to its receiver.
void MsgCmdSynchronize(const XmlElement* item) {
  for (const XmlElement* e = item; e != nullptr; e = e->NextElement()) {
    auto sync = std::make_unique<TSyncItem>();
    std::memset(sync.get(), 0, sizeof *sync);
    MsgCmdCopy(e->Attr(kMsgCmdQnKey), sync->szKey, sizeof sync->szKey);
    MsgCmdCopy(e->BodyText(), sync->szValue, sizeof sync->szValue);
    g_cJingleData.Notify(ON_SYNCHRONIZE_ITEM, sync.get(), sizeof *sync);
  }
}

// Before the roster result the groups are not built yet (and the saved
// roster must stay for an "unchanged" answer): the headline is left.
bool MsgCmdRosterReady(const char* what) {
  if (g_cJingleData.m_bRosterReceived != 0) return true;
  XmppLog(XLOG_ROSTER, 254, "[XmppMsgTask] %s before the roster was received, left\n", what);
  return false;
}

void MsgCmdAddRosterGroup(const XmlElement* item) {
  if (item == nullptr || !MsgCmdRosterReady("add group")) return;
  char name[68] = {};
  MsgCmdCopy(item->BodyText(), name, sizeof name);
  uint32_t created = 0;
  TRosterGroup* group = g_cJingleData.AddGroup(name, &created);
  // AddGroup returns a group with created at 0 when it made no new one. The roster is then
  // unchanged, so there is nothing to save or announce.
  if (group == nullptr || created == 0) return;
  g_cJingleData.m_bRosterChanged = 1;
  g_cJingleData.SaveRoster2File();
  TRosterGroupInfo info = {};
  info.dwGroupId = group->dwGroupId;
  // The event carries the name as the group record holds it, not the text of the headline.
  std::memcpy(info.szName, group->szName, sizeof info.szName);
  g_cJingleData.Notify(ON_GROUP_ADDED, &info, sizeof info);
}

void MsgCmdDeleteRosterGroup(const XmlElement* item) {
  if (item == nullptr || !MsgCmdRosterReady("delete group")) return;
  char name[68] = {};
  MsgCmdCopy(item->BodyText(), name, sizeof name);
  TRosterGroup* group = g_cJingleData.FindGroupByName(name);
  // Only a group with no child entry is deleted; one that still has any is left, without a log
  // line.
  if (group == nullptr || group->pChild != nullptr) return;
  // The id is copied out and announced while the group still exists. After RemoveGroup the pointer
  // must not be used, and the save comes last so that the file no longer has the group.
  const uint32_t deleted[2] = {group->dwGroupId, 0};
  g_cJingleData.Notify(ON_GROUP_DELETED, deleted, sizeof deleted);
  g_cJingleData.RemoveGroup(group);
  g_cJingleData.m_bRosterChanged = 1;
  g_cJingleData.SaveRoster2File();
}

// ---------------------------------------------------------------- DMS pushes

char* MsgCmdMemberName(TDmsMember* m) { return reinterpret_cast<char*>(m) + DMS_MEMBER_NAME_OFFSET; }
// Gives the start of one of four 32-byte slots; index must be 0 to 3. Index 2 lies 64 bytes after
// the first slot.
char* MsgCmdMemberReserved(TDmsMember* m, int index) {
  return reinterpret_cast<char*>(m) + DMS_MEMBER_RESERVED_OFFSET + 32 * index;
}
// Each slot takes at most 31 bytes and a terminator. An attribute missing from the push empties
// its slot, so a "modify member" has to repeat the values that should stay.
void MsgCmdReadReserved(const XmlElement* item, TDmsMember* m) {
  for (int i = 0; i < 4; ++i) {
    const QName attr("", DMS_MEMBER_RESERVED_NAMES[i]);
    MsgCmdCopy(item->Attr(attr), MsgCmdMemberReserved(m, i), 32);
  }
}

// Used to refuse the deletion of a group that others name as their parent, which would leave them
// pointing at a missing id.
bool MsgCmdDmsGroupHasChild(uint64_t id) {
  for (const TDmsGroup* g : g_cJingleData.m_vDmsGroups) {
    if (g->dwParentId == id) return true;
  }
  return false;
}

void MsgCmdDmsAddGroup(const XmlElement* item) {
  const uint64_t id = MsgCmdId(item->Attr(kMsgCmdQnId));
  const uint64_t parent = MsgCmdId(item->Attr(kMsgCmdQnParentId));
  // Group ids must arrive without gaps: after 7 only 8 is taken, while a repeated 7 or an early 9
  // is logged and ignored.
  if (id != g_cJingleData.m_dwDmsGroupSerial + 1) {
    XmppLog(XLOG_ROSTER, 1, "[XmppMsgTask] dms add group %llu out of sequence (last %llu), ignored\n",
            static_cast<unsigned long long>(id), static_cast<unsigned long long>(g_cJingleData.m_dwDmsGroupSerial));
    return;
  }
  // Parent 0 needs no lookup, as it marks the top level; any other parent must already be in the
  // list.
  if (parent != 0 && g_cJingleData.FindDmsGroup(parent) == nullptr) return;
  if (g_cJingleData.FindDmsGroup(id) != nullptr) return;
  // The serial moves on only after all checks have passed, so a refused push doesn't use up its
  // id.
  g_cJingleData.m_dwDmsGroupSerial = id;
  // The list holds plain pointers, and MsgCmdDmsDeleteGroup deletes the group when it takes it
  // out.
  auto* group = new TDmsGroup();
  std::memset(group, 0, sizeof *group);
  group->dwGroupId = id;
  group->dwParentId = parent;
  MsgCmdCopy(item->Attr(kMsgCmdQnName), group->szName, sizeof group->szName);
  g_cJingleData.m_vDmsGroups.push_back(group);
}

// Deletes the group; its members are freed, or (keep) moved to the
// fallback group unless their JID is there already.
void MsgCmdDmsDeleteGroup(const XmlElement* item, bool keep_members) {
  const uint64_t id = MsgCmdId(item->Attr(kMsgCmdQnId));
  TDmsGroup* group = g_cJingleData.FindDmsGroup(id);
  // A group with subgroups is left whole, its members included; the subgroups have to be deleted
  // first.
  if (group == nullptr || MsgCmdDmsGroupHasChild(id)) return;
  for (std::vector<TDmsMember*>& block : g_cJingleData.m_vDmsMembers) {
    // The index advances only when the member stays. With A, B, C and B erased at 1, C moves to 1
    // and is looked at next; advancing there would skip it.
    for (size_t i = 0; i < block.size();) {
      TDmsMember* m = block[i];
      if (m->dwGroupId != id) {
        ++i;
        continue;
      }
      // A member is moved only when it is to be kept, the group isn't the fallback itself and the
      // fallback doesn't hold the same member yet. In every other case it falls through and is
      // freed.
      if (keep_members && id != kMsgCmdFallbackDmsGroup &&
          !g_cJingleData.IsDmsMemberInGroup(kMsgCmdFallbackDmsGroup, *m)) {
        m->dwGroupId = kMsgCmdFallbackDmsGroup;
        ++i;
        continue;
      }
      block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
      delete m;
    }
  }
  // The pointer leaves the list before the group is deleted, so the list never holds a freed
  // group.
  auto& groups = g_cJingleData.m_vDmsGroups;
  for (auto it = groups.begin(); it != groups.end(); ++it) {
    if (*it == group) {
      groups.erase(it);
      break;
    }
  }
  delete group;
}

// Changes the name alone; the group keeps its id and parent. A push without a name leaves it
// empty.
void MsgCmdDmsModifyGroup(const XmlElement* item) {
  TDmsGroup* group = g_cJingleData.FindDmsGroup(MsgCmdId(item->Attr(kMsgCmdQnId)));
  if (group == nullptr) return;
  std::memset(group->szName, 0, sizeof group->szName);
  MsgCmdCopy(item->Attr(kMsgCmdQnName), group->szName, sizeof group->szName);
}

void MsgCmdDmsAddMember(const XmlElement* item) {
  const uint64_t id = MsgCmdId(item->Attr(kMsgCmdQnId));
  const uint64_t group_id = MsgCmdId(item->Attr(kMsgCmdQnParentId));
  // Members have a serial of their own, apart from the groups', with the same rule: only the last
  // id plus one is accepted.
  if (id != g_cJingleData.m_dwDmsMemberSerial + 1) {
    XmppLog(XLOG_ROSTER, 1, "[XmppMsgTask] dms add member %llu out of sequence (last %llu), ignored\n",
            static_cast<unsigned long long>(id), static_cast<unsigned long long>(g_cJingleData.m_dwDmsMemberSerial));
    return;
  }
  if (g_cJingleData.FindDmsGroup(group_id) == nullptr) return;
  const std::string& jid_text = item->Attr(kMsgCmdQnJid);
  // The sizeof operand is never evaluated, so no record is made. A text as long as the field is
  // refused too, since the terminator needs the last byte.
  if (jid_text.size() >= sizeof(TDmsMember{}.szJid)) {
    // Cut, it would name someone else.
    XmppLog(XLOG_ROSTER, 1, "[XmppMsgTask] dms add member %llu with a jid too long for the record, refused\n",
            static_cast<unsigned long long>(id));
    return;
  }
  auto member = std::make_unique<TDmsMember>();
  std::memset(member.get(), 0, sizeof *member);
  MsgCmdCopy(item->Attr(kMsgCmdQnJid), member->szJid, sizeof member->szJid);
  member->dwSerial = id;
  member->dwGroupId = group_id;
  MsgCmdCopy(item->Attr(kMsgCmdQnName), MsgCmdMemberName(member.get()), 68);
  member->dwType = MsgCmdU32(item->Attr(QN_TYPE));
  MsgCmdReadReserved(item, member.get());
  if (member->szJid[0] == '\0') return;
  if (g_cJingleData.IsDmsMemberInGroup(group_id, *member)) return;
  // Reached only when the JID is present and new to the group, so a push refused above leaves the
  // serial where it was.
  g_cJingleData.m_dwDmsMemberSerial = id;
  uint32_t mask = 0;
  g_cJingleData.AddDmsMember(*member, &mask);
}

void MsgCmdDmsModifyMember(const XmlElement* item) {
  TDmsMember* found = g_cJingleData.FindDmsMember(MsgCmdId(item->Attr(kMsgCmdQnId)));
  if (found == nullptr) return;
  // The edits are made on a copy and given to ModifyDmsMember as a whole. JID, group, type and
  // serial keep the values of the record found.
  auto changed = std::make_unique<TDmsMember>(*found);
  // Clears all 68 bytes, so that nothing of a longer old name remains behind a shorter new one.
  std::memset(MsgCmdMemberName(changed.get()), 0, 68);
  MsgCmdCopy(item->Attr(kMsgCmdQnName), MsgCmdMemberName(changed.get()), 68);
  MsgCmdReadReserved(item, changed.get());
  g_cJingleData.ModifyDmsMember(*changed);
}

void MsgCmdDmsMoveMember(const XmlElement* item) {
  TDmsMember* found = g_cJingleData.FindDmsMember(MsgCmdId(item->Attr(kMsgCmdQnId)));
  const uint64_t target = MsgCmdId(item->Attr(kMsgCmdQnParentId));
  // A move to the member's present group is no change. The null test must stay first, because the
  // lines below read the record.
  if (found == nullptr || found->dwGroupId == target) return;
  if (g_cJingleData.FindDmsGroup(target) == nullptr) return;
  // Keeps the rule of "add member" that a group doesn't hold the same member twice; the member
  // then stays where it is.
  if (g_cJingleData.IsDmsMemberInGroup(target, *found)) return;
  found->dwGroupId = target;
}

// "set_chatroom_read_messages" from another resource of the account: the
// room's talks (what has been read) become the oldest ids of the room's
// ring up to and including the named one (all of them when it is not in
// the ring), for an available persistent room; each id copied is saved.
void MsgCmdSetRoomReadMessages(XmppTask* task, const XmlElement* item) {
  TRoomRecord* room = g_cJingleData.FindRoomByJid(item->Attr(kMsgCmdQnId).c_str(), item->Attr(kMsgCmdQnService).c_str());
  if (room == nullptr || room->dwState != kMsgCmdRoomAvailable || room->bPersistent == 0) return;
  const TMessageIdRing& ring = room->ring;
  const uint32_t slots = sizeof ring.aszIds / sizeof ring.aszIds[0];
  const uint32_t head = ring.dwHead % slots;
  // Adding slots before the subtraction keeps the unsigned value from wrapping. With 100 slots,
  // head 95 and tail 3 this is (3 + 100 - 95) % 100 = 8 ids; equal head and tail give 0, an empty
  // ring.
  const uint32_t held = (ring.dwTail % slots + slots - head) % slots;
  const int32_t at = FindMessageId(&ring, item->BodyText().c_str());
  // The position counts from the head, as in the copy loop: position 4 means the five oldest ids.
  // A negative result means not found, and all held ids are taken.
  const uint32_t n = at >= 0 ? static_cast<uint32_t>(at) + 1 : held;
  // With an empty ring and an unknown id there is nothing to copy, so the talks record is neither
  // made nor reset.
  if (n == 0) return;
  TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds(room->roomJid.node, room->roomJid.domain);
  if (talks == nullptr) return;
  // The old list is discarded first and refilled oldest id first, so the talks end at the last
  // message read.
  talks->ring = TMessageIdRing();
  // The client's own application object is preferred, with the global one as the fallback; the ids
  // are copied even when both are null.
  CXmppApp* worker = task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();
  for (uint32_t i = 0; i < n; ++i) {
    AddMessageId(&talks->ring, ring.aszIds[(head + i) % slots]);
    if (worker != nullptr) worker->m_bRoomHistoryChanged = 1;
    ++g_cJingleData.m_dwChatRoomHistoryVersion;
    g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
  }
}

}  // namespace xmppmsgtask_commands

void XmppMsgTask::HandleHeadline(const XmlElement* stanza) {
  using namespace xmppmsgtask_commands;
  const Jid own = OwnJid(this);
  // A headline that comes back from this very resource is dropped before any command runs.
  if (stanza->Attr(QN_FROM) == own.Str()) return;
  const XmlElement* operation = stanza->FirstElement();
  if (operation == nullptr || operation->Name().LocalPart() != "operation") return;
  const std::string& command = operation->Attr(QN_TYPE);
  const XmlElement* item = operation->FirstElement();
  // The other four commands are exchanged with other people's clients and so are not held to the
  // own account; "get status" compares its sender with the named requester itself.
  const bool own_account = command == "custom config" || command == "sync chatroom" || command == "synchronize" ||
                           command == "add group" || command == "delete group";
  if (own_account && !MsgCmdFromOwnOtherResource(own, stanza)) {
    // The joined text is a temporary that lives until the end of this statement, long enough for
    // the call.
    MsgCmdRejected(("headline \"" + command + "\"").c_str(), stanza);
    return;
  }
  // The item may be null from here on, and the handlers that take it cope with that. An unknown
  // command matches no branch and does nothing.
  if (command == "get status") {
    MsgCmdGetStatus(this, stanza, item);
  } else if (command == "info status") {
    MsgCmdInfoStatus(stanza, item);
  } else if (command == "custom config") {
    MsgCmdCustomConfig(item);
  } else if (command == "sync chatroom") {
    MsgCmdSyncChatroom(this, item);
  } else if (command == "get conference") {
    MsgCmdGetConference(this, stanza);
  } else if (command == "conference info") {
    MsgCmdConferenceInfo(stanza, item);
  } else if (command == "synchronize") {
    MsgCmdSynchronize(item);
  } else if (command == "add group") {
    MsgCmdAddRosterGroup(item);
  } else if (command == "delete group") {
    MsgCmdDeleteRosterGroup(item);
  }
}

void XmppMsgTask::HandleDmsPush(const XmlElement* stanza) {
  using namespace xmppmsgtask_commands;
  const Jid own = OwnJid(this);
  // This client's own echo has to go first: the sender check below refuses the own resource and
  // would log each echo as a rejected push.
  if (stanza->Attr(QN_FROM) == own.Str()) return;
  if (!MsgCmdFromOwnOtherResource(own, stanza)) {
    MsgCmdRejected("dms push", stanza);
    return;
  }
  const XmlElement* operation = stanza->FirstElement();
  if (operation == nullptr) return;
  const std::string& command = operation->Attr(QN_TYPE);
  const XmlElement* item = operation->FirstElement();
  // Moving a group is not carried out here; the push is accepted and has no effect.
  if (command == "move group") return;
  // The DMS handlers read the item without testing it, unlike the headline handlers, so this test
  // has to stay ahead of them.
  if (item == nullptr) return;
  if (command == "add group") {
    MsgCmdDmsAddGroup(item);
  } else if (command == "delete group") {
    MsgCmdDmsDeleteGroup(item, false);
  } else if (command == "delete group members reserved") {
    MsgCmdDmsDeleteGroup(item, true);
  } else if (command == "modify group") {
    MsgCmdDmsModifyGroup(item);
  } else if (command == "add member") {
    MsgCmdDmsAddMember(item);
  } else if (command == "delete member") {
    g_cJingleData.DelDmsMember(MsgCmdId(item->Attr(kMsgCmdQnId)));
  } else if (command == "modify member") {
    MsgCmdDmsModifyMember(item);
  } else if (command == "move member") {
    MsgCmdDmsMoveMember(item);
  } else if (command == "set_chatroom_read_messages") {
    MsgCmdSetRoomReadMessages(this, item);
  }
}

void XmppMsgTask::HandleSysNotify(const XmlElement* stanza, const XmlElement* notice) {
  using namespace xmppmsgtask_commands;
  if (!MsgCmdFromServerOrService(OwnJid(this), stanza)) {
    XmppLog(XLOG_XMPP, 1, "[XmppMsgTask] meeting notice from [%s] not from the server, ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return;
  }
  // The order of the elements is fixed: messageType must be the first child and data, if present,
  // its next sibling.
  const XmlElement* type = notice->FirstElement();
  if (type == nullptr || type->Name().LocalPart() != "messageType") {
    XmppTimedLog("Wrong weibo xml string! No messageType \r\n");
    return;
  }
  auto info = std::make_unique<TMeetingNotice>();
  std::memset(info.get(), 0, sizeof *info);
  MsgCmdCopy(type->BodyText(), info->szType, sizeof info->szType);
  const XmlElement* data = type->NextElement();
  // Without a data element the notice is still passed on, with its type and a pair count of 0.
  if (data != nullptr && data->Name().LocalPart() == "data") {
    // The tag name of each child is the key and its text the value. Children after the sixteenth
    // are dropped, and the notice goes out with the first 16.
    for (const XmlElement* e = data->FirstElement(); e != nullptr && info->dwCount < kMsgCmdMaxNoticePairs;
         e = e->NextElement()) {
      MsgCmdCopy(e->Name().LocalPart(), info->aszKeys[info->dwCount], sizeof info->aszKeys[0]);
      MsgCmdCopy(e->BodyText(), info->aszValues[info->dwCount], sizeof info->aszValues[0]);
      // Raised after both copies, so the count is the index of the next free slot during the loop
      // and the number of filled pairs after it.
      ++info->dwCount;
    }
  }
  g_cJingleData.Notify(ON_MEETING_NOTIFY, info.get(), sizeof *info);
}

}  // namespace buzz
