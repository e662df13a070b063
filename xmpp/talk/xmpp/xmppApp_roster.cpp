// The worker's roster-group (DMS), custom-configuration, temporary
// subscription, conference-query and delayed-stanza handlers. Group and
// member changes become roster pushes (jabber:iq:roster sets with the
// quor:roster extension); the server's answers are applied by the roster
// task, which also finishes the two-phase group deletions and renames.

#include <algorithm>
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
#include "talk/xmpp/xmppApp_dms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace xmppApp_roster_cpp {

constexpr const char* kRosterNsRoster = "jabber:iq:roster";
constexpr const char* kRosterNsQuor = "quor:roster";
constexpr int kRosterSubscribeDelayMs = 1000;
constexpr size_t kRosterContactNameMax = 64;  // a name of this length or more is refused
constexpr size_t kRosterCustomItemLen = 4128;
constexpr size_t kRosterCustomCountAt = 16512;
constexpr size_t kRosterCustomLen = 16520;
constexpr size_t kRosterDelMemberIdAt = 64;
constexpr uint32_t kRosterDefaultGroupId = 1;

using GroupList = std::vector<std::string>;

buzz::QName RosterAttr(const char* name) { return buzz::QName("", name); }

std::string RosterField(const void* field, size_t width) {
  const char* p = static_cast<const char*>(field);
  return std::string(p, strnlen(p, width));
}

// The record of a CommonMsg when it is exactly `len` bytes long.
uint8_t* RosterRecordOf(talk_base::MessageData* data, size_t len, const char* handler) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr || common->Len() != len) {
    XmppLog(XLOG_ROSTER, 1, "[CXmppApp::%s]: no request record of %u bytes, dropped \n", handler,
            static_cast<unsigned>(len));
    return nullptr;
  }
  return static_cast<uint8_t*>(common->m_pData);
}

// node@domain of a JID record (made safe).
std::string RosterBareText(const TJidRecord& jid) {
  return SafeUtf8Text(RosterField(jid.node, sizeof jid.node) + "@" + RosterField(jid.domain, sizeof jid.domain));
}

// FormatJid of a JID record (made safe).
std::string RosterJidText(const TJidRecord& jid) {
  char text[256] = {};
  FormatJid(&jid, text, sizeof text);
  return SafeUtf8Text(text);
}

TJidRecord RosterBare(const TJidRecord& jid) {
  TJidRecord bare = jid;
  std::memset(bare.resource, 0, sizeof bare.resource);
  bare.node[sizeof bare.node - 1] = '\0';
  bare.domain[sizeof bare.domain - 1] = '\0';
  return bare;
}

GroupList RosterWithout(const std::vector<std::string>& names, const std::string& drop) {
  GroupList out;
  for (const std::string& name : names) {
    if (name != drop) out.push_back(name);
  }
  return out;
}

void RosterAddOnce(GroupList* list, const std::string& name) {
  if (std::find(list->begin(), list->end(), name) == list->end()) list->push_back(name);
}

// The roster push of one item (CXmppApp::SendRosterSet).
void RosterSendSet(CXmppApp* app, const TJidRecord& jid, const GroupList& groups, const std::string& name,
                   const std::string& bitrate, uint32_t type, bool remove) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, id);
  auto* query = new buzz::XmlElement(buzz::QName(kRosterNsRoster, "query"));
  auto* item = new buzz::XmlElement(buzz::QName(kRosterNsRoster, "item"));
  item->SetAttr(RosterAttr("jid"), RosterJidText(jid));
  item->SetAttr(RosterAttr("name"), SafeUtf8Text(name));
  if (!bitrate.empty()) {
    auto* element = new buzz::XmlElement(buzz::QName(kRosterNsQuor, "bitrate"));
    element->SetAttr(RosterAttr("value"), SafeUtf8Text(bitrate));
    item->AddElement(element);
  }
  if (type != 0) {
    auto* element = new buzz::XmlElement(buzz::QName(kRosterNsQuor, "type"));
    element->SetAttr(RosterAttr("value"), std::to_string(type));
    item->AddElement(element);
  }
  if (remove) {
    item->SetAttr(RosterAttr("subscription"), "remove");
  } else {
    for (const std::string& group : groups) {
      auto* element = new buzz::XmlElement(buzz::QName(kRosterNsRoster, "group"));
      if (!group.empty()) element->SetBodyText(SafeUtf8Text(group));
      item->AddElement(element);
    }
  }
  query->AddElement(item);
  iq.AddElement(query);
  app->SendStanza(&iq);
}

void RosterSendSetOf(CXmppApp* app, const TMemberGroup& contact, const GroupList& groups) {
  RosterSendSet(app, contact.jid, groups, RosterField(contact.szName, sizeof contact.szName),
                RosterField(contact.szBitrate, sizeof contact.szBitrate), contact.dwType, false);
}

// CXmppApp::SendUnsubscribe.
void RosterSendUnsubscribe(CXmppApp* app, const TJidRecord& jid) {
  const std::string to = RosterJidText(RosterBare(jid));
  const std::string text = "<presence to='" + XmlEscape(to) + "' type='unsubscribe'/>";
  app->SendRawXml(text.c_str());
}

// CXmppApp::UpdateContactGroups: a push with the list, or, for an empty
// list, the item kept without groups and unsubscribed (a "from" part) or
// removed from the roster.
void RosterUpdateContactGroups(CXmppApp* app, const TMemberGroup& contact, const GroupList& groups) {
  if (!groups.empty()) {
    RosterSendSetOf(app, contact, groups);
    return;
  }
  const bool from = contact.dwSubscription == ROSTER_SUB_FROM || contact.dwSubscription == ROSTER_SUB_BOTH;
  if (from) {
    RosterSendSetOf(app, contact, groups);
    RosterSendUnsubscribe(app, contact.jid);
  } else {
    RosterSendSet(app, contact.jid, groups, RosterField(contact.szName, sizeof contact.szName),
                  RosterField(contact.szBitrate, sizeof contact.szBitrate), contact.dwType, true);
  }
}

bool RosterContactUnlinked(const TMemberGroup& contact) {
  TRosterMember as_member;
  as_member.dwSubscription = contact.dwSubscription;
  as_member.dwAsk = contact.dwAsk;
  as_member.dwType = contact.dwType;
  return IsUnlinkedRosterItem(as_member);
}

void RosterSendOperation(CXmppApp* app, const std::string& to, const char* type, bool with_id,
                         buzz::XmlElement* item) {
  buzz::XmlElement message(buzz::QN_MESSAGE);
  if (with_id) {
    char id[MAX_RAND_ID_LENGTH] = {};
    GenerateRandomId(id, sizeof id, "green");
    message.SetAttr(buzz::QN_ID, id);
  }
  message.SetAttr(buzz::QN_TO, to);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, type);
  if (item != nullptr) operation->AddElement(item);
  message.AddElement(operation);
  app->SendStanza(&message);
}

// The "get status" headline to a contact.
void RosterSendStatusQuery(CXmppApp* app, const TJidRecord& contact_jid) {
  char text[256] = {};
  Jid2Str(&contact_jid, text, sizeof text);
  auto* item = new buzz::XmlElement(RosterAttr("item"));
  item->SetAttr(buzz::QN_ID, WorkerOwnBareJid(app));
  RosterSendOperation(app, SafeUtf8Text(text), "get status", false, item);
}

bool RosterHasTempSubscription(const TJidRecord& jid) {
  for (const TPeerEntry& peer : g_cJingleData.m_vTempSubscriptions) {
    if (IsSameBareJid(peer.jid, jid)) return true;
  }
  return false;
}

// CXmppApp::AddContactToGroup: false when the names are too long.
bool RosterAddContactToGroup(CXmppApp* app, const TJidRecord& jid, const char* group_name, const std::string& name,
                             const std::string& bitrate, uint32_t type) {
  const std::string group = group_name != nullptr ? group_name : "friend";
  if (group.size() > ROSTER_GROUP_NAME_MAX || name.size() >= kRosterContactNameMax) {
    XmppLog(XLOG_ROSTER, 1, "[CXmppApp::AddContactToGroup]: group name or name too long, not added \n");
    return false;
  }
  GroupList groups;
  uint32_t subscription = ROSTER_SUB_NONE;
  if (const TMemberGroup* contact = g_cJingleData.FindMemberGroup(jid)) {
    subscription = contact->dwSubscription;
    if (!RosterContactUnlinked(*contact)) groups = contact->groupNames;
  }
  RosterAddOnce(&groups, group);
  RosterSendSet(app, jid, groups, name, bitrate, type, false);
  if (type == 0 && subscription != ROSTER_SUB_TO && subscription != ROSTER_SUB_BOTH) {
    auto* presence = new buzz::XmlElement(buzz::QN_PRESENCE);
    presence->SetAttr(buzz::QN_TO, RosterJidText(jid));
    presence->SetAttr(buzz::QN_TYPE, buzz::STR_SUBSCRIBE);
    app->PostDelayed(kRosterSubscribeDelayMs, app, XMPP_MSG_SEND_DELAYED_STANZA, new StanzaParam(presence));
  }
  return true;
}

}  // namespace xmppApp_roster_cpp

using namespace xmppApp_roster_cpp;

// ---------------------------------------------------------------- groups

void CXmppApp::OnDmsAddGroup(talk_base::MessageData* data) {
  uint8_t* record = RosterRecordOf(data, sizeof(TDmsGroup), "OnDmsAddGroup");
  if (record == nullptr) return;
  auto* group_record = reinterpret_cast<TDmsGroup*>(record);
  const std::string name = RosterField(group_record->szName, sizeof group_record->szName);
  JAutoLock lock;
  uint32_t created = 0;
  TRosterGroup* group = g_cJingleData.AddGroup(name.c_str(), &created);
  if (group == nullptr) return;
  const uint64_t id = group->dwGroupId;
  std::memcpy(record, &id, sizeof id);
  if (created == 0) return;
  g_cJingleData.m_bRosterChanged = 1;
  g_cJingleData.SaveRoster2File();
  g_cJingleData.Notify(ON_DMS_GROUP_ADD, record, sizeof(TDmsGroup));
  auto* item = new buzz::XmlElement(RosterAttr("item"));
  item->SetBodyText(SafeUtf8Text(name));
  RosterSendOperation(this, WorkerOwnBareJid(this), "add group", true, item);
}

void CXmppApp::OnDmsDelGroup(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, 8, "OnDmsDelGroup");
  if (record == nullptr) return;
  uint32_t group_id = 0;
  uint32_t option = 0;
  std::memcpy(&group_id, record, 4);
  std::memcpy(&option, record + 4, 4);
  JAutoLock lock;
  TRosterGroup* group = group_id != 0 ? g_cJingleData.FindGroup(group_id) : nullptr;
  if (group == nullptr) return;
  const std::string name = RosterField(group->szName, sizeof group->szName);
  const bool is_default = group->dwGroupId == kRosterDefaultGroupId;
  if (option != 0 && is_default) return;  // the members already are in the default group
  for (const TRosterMember* member = group->pChild; member != nullptr; member = member->pNext) {
    const TMemberGroup* contact = g_cJingleData.FindMemberGroup(member->jid);
    if (contact == nullptr) continue;
    GroupList groups = RosterWithout(contact->groupNames, name);
    if (option != 0) {
      RosterAddOnce(&groups, std::string());  // into the default group
      RosterSendSetOf(this, *contact, groups);
    } else {
      RosterUpdateContactGroups(this, *contact, groups);
    }
  }
  if (is_default) return;
  if (group->pChild != nullptr) {
    // The roster task deletes it once the pushes have emptied it.
    group->bRemoved = 1;
    return;
  }
  g_cJingleData.SendDeleteGroupNotify(name.c_str());
  g_cJingleData.RemoveGroup(group);
  g_cJingleData.m_bRosterChanged = 1;
  g_cJingleData.SaveRoster2File();
  const uint32_t notice[2] = {group_id, option};
  g_cJingleData.Notify(ON_DMS_GROUP_DEL, notice, sizeof notice);
}

void CXmppApp::OnDmsModifyGroup(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TDmsGroup), "OnDmsModifyGroup");
  if (record == nullptr) return;
  TDmsGroup request;
  std::memcpy(&request, record, sizeof request);
  const std::string new_name = RosterField(request.szName, sizeof request.szName);
  JAutoLock lock;
  const uint32_t group_id = static_cast<uint32_t>(request.dwGroupId);
  TRosterGroup* group = group_id != 0 ? g_cJingleData.FindGroup(group_id) : nullptr;
  if (group == nullptr || group->bRemoved != 0) return;
  const std::string old_name = RosterField(group->szName, sizeof group->szName);
  // The default group's name (or the empty one) always belongs to the
  // default group, listed or not.
  const bool default_name = jingle_data_roster::IsDefaultGroupName(&g_cJingleData, new_name.c_str());
  if (new_name == old_name || default_name || g_cJingleData.FindGroupByName(new_name.c_str()) != nullptr) return;
  for (const TRosterMember* member = group->pChild; member != nullptr; member = member->pNext) {
    const TMemberGroup* contact = g_cJingleData.FindMemberGroup(member->jid);
    if (contact == nullptr) continue;
    GroupList groups = RosterWithout(contact->groupNames, old_name);
    RosterAddOnce(&groups, new_name);
    RosterSendSetOf(this, *contact, groups);
  }
  if (group->pChild != nullptr) {
    // The pushes carry the new name; the roster task removes the old group
    // when its last member has left it.
    group->bRemoved = 1;
    return;
  }
  g_cJingleData.Notify(ON_DMS_GROUP_MODIFY, record, sizeof(TDmsGroup));
  std::memset(group->szName, 0, sizeof group->szName);
  std::memcpy(group->szName, new_name.data(), std::min(new_name.size(), ROSTER_GROUP_NAME_MAX));
  g_cJingleData.m_bRosterChanged = 1;
  g_cJingleData.SaveRoster2File();
}

// ---------------------------------------------------------------- members

void CXmppApp::OnDmsAddMember(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TDmsMember), "OnDmsAddMember");
  if (record == nullptr) return;
  TDmsMember request;
  std::memcpy(&request, record, sizeof request);
  request.szJid[sizeof request.szJid - 1] = '\0';
  TJidRecord jid = {};
  if (Str2Jid(request.szJid, &jid) != 0 || jid.domain[0] == '\0') {
    XmppLog(XLOG_ROSTER, 1, "[CXmppApp::OnDmsAddMember]: no member JID, dropped \n");
    return;
  }
  jid = RosterBare(jid);
  const char* bytes = reinterpret_cast<const char*>(&request);
  const std::string name = RosterField(bytes + DMS_MEMBER_NAME_OFFSET, 68);
  const std::string bitrate = RosterField(bytes + DMS_MEMBER_BITRATE_OFFSET, 32);
  {
    JAutoLock lock;
    const TRosterGroup* group = g_cJingleData.FindGroup(static_cast<uint32_t>(request.dwGroupId));
    if (group == nullptr || static_cast<uint32_t>(request.dwGroupId) == 0) return;
    const std::string group_name = RosterField(group->szName, sizeof group->szName);
    if (!RosterAddContactToGroup(this, jid, group_name.c_str(), name, bitrate, request.dwType)) return;
  }
  TDmsMember member = {};
  Jid2Str(&jid, member.szJid, sizeof member.szJid);
  member.dwGroupId = SPECIAL_GROUP_SN;
  char* out = reinterpret_cast<char*>(&member);
  std::memcpy(out + DMS_MEMBER_NAME_OFFSET, name.data(), std::min<size_t>(name.size(), 67));
  member.dwType = request.dwType;
  std::memcpy(out + DMS_MEMBER_BITRATE_OFFSET, bitrate.data(), std::min<size_t>(bitrate.size(), 31));
  const uint32_t rc = _DmsAddMember(this, &member);
  if (rc != 0) XmppLog(XLOG_ROSTER, 254, "[CXmppApp::OnDmsAddMember]: DMS member not stored [%u] \n", rc);
}

void CXmppApp::OnDmsDelMember(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TDmsMember), "OnDmsDelMember");
  if (record == nullptr) return;
  uint32_t member_id = 0;
  std::memcpy(&member_id, record + kRosterDelMemberIdAt, 4);
  JAutoLock lock;
  TRosterGroup* group = nullptr;
  const TRosterMember* member = member_id != 0 ? g_cJingleData.FindMemberById(member_id, &group) : nullptr;
  if (member == nullptr || group == nullptr || IsUnlinkedRosterItem(*member)) return;
  const TMemberGroup* contact = g_cJingleData.FindMemberGroup(member->jid);
  if (contact == nullptr) return;
  RosterUpdateContactGroups(this, *contact,
                            RosterWithout(contact->groupNames, RosterField(group->szName, sizeof group->szName)));
}

void CXmppApp::OnDmsModifyMember(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TDmsMember), "OnDmsModifyMember");
  if (record == nullptr) return;
  TDmsMember request;
  std::memcpy(&request, record, sizeof request);
  const char* bytes = reinterpret_cast<const char*>(&request);
  const std::string name = RosterField(bytes + DMS_MEMBER_NAME_OFFSET, 68);
  const std::string bitrate = RosterField(bytes + DMS_MEMBER_BITRATE_OFFSET, 32);
  TDmsMember stored = {};
  bool store = false;
  {
    JAutoLock lock;
    const uint32_t member_id = static_cast<uint32_t>(request.dwSerial);
    const TRosterMember* member = member_id != 0 ? g_cJingleData.FindMemberById(member_id) : nullptr;
    if (member == nullptr || IsUnlinkedRosterItem(*member)) return;
    const TMemberGroup* contact = g_cJingleData.FindMemberGroup(member->jid);
    if (contact == nullptr) return;
    RosterSendSet(this, contact->jid, contact->groupNames, name, bitrate, contact->dwType, false);
    TJidRecord bare = RosterBare(member->jid);
    Jid2Str(&bare, stored.szJid, sizeof stored.szJid);
    std::vector<uint32_t> ids;
    g_cJingleData.GetDmsMemberIds(stored.szJid, &ids);
    if (!ids.empty()) {
      store = true;
      stored.dwSerial = ids.front();
      std::memcpy(reinterpret_cast<char*>(&stored) + DMS_MEMBER_NAME_OFFSET, bytes + DMS_MEMBER_NAME_OFFSET, 68);
      std::memcpy(reinterpret_cast<char*>(&stored) + DMS_MEMBER_RESERVED_OFFSET, bytes + DMS_MEMBER_RESERVED_OFFSET,
                  128);
      stored.dwType = contact->dwType;
    }
  }
  if (store) _DmsModifyMember(this, &stored);
}

void CXmppApp::OnDmsMoveMember(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TDmsMove), "OnDmsMoveMember");
  if (record == nullptr) return;
  TDmsMove move;
  std::memcpy(&move, record, sizeof move);
  // Only the ids the record holds.
  const uint32_t count = std::min<uint32_t>(move.dwCount, MAX_MOVE_MEMBERS);
  JAutoLock lock;
  const TRosterGroup* target = move.dwTargetGroup != 0 ? g_cJingleData.FindGroup(move.dwTargetGroup) : nullptr;
  if (target == nullptr) return;
  struct Met {
    const TMemberGroup* contact;
    GroupList groups;
  };
  std::vector<Met> met;
  for (uint32_t i = 0; i < count; ++i) {
    TRosterGroup* group = nullptr;
    const uint32_t id = move.adwMemberIds[i];
    const TRosterMember* member = id != 0 ? g_cJingleData.FindMemberById(id, &group) : nullptr;
    if (member == nullptr || group == nullptr || IsUnlinkedRosterItem(*member)) continue;
    auto it = std::find_if(met.begin(), met.end(),
                           [&](const Met& m) { return IsSameBareJid(m.contact->jid, member->jid); });
    if (it == met.end()) {
      const TMemberGroup* contact = g_cJingleData.FindMemberGroup(member->jid);
      if (contact == nullptr) continue;
      met.push_back({contact, contact->groupNames});
      it = met.end() - 1;
    }
    it->groups = RosterWithout(it->groups, RosterField(group->szName, sizeof group->szName));
  }
  const std::string target_name = RosterField(target->szName, sizeof target->szName);
  for (Met& m : met) {
    RosterAddOnce(&m.groups, target_name);
    RosterSendSetOf(this, *m.contact, m.groups);
  }
}

// ---------------------------------------------------------------- custom configuration and messages

void CXmppApp::OnSetCustomCfg(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, kRosterCustomLen, "OnSetCustomCfg");
  if (record == nullptr) return;
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, id);
  auto* query = new buzz::XmlElement(buzz::QName(buzz::NS_PRIVATE, "query"));
  auto* config = new buzz::XmlElement(buzz::QName(NS_QUORVAN_CUSTOM_CONFIG, "custom_config"));
  {
    JAutoLock lock;
    if (g_cJingleData.m_pCustomCfg != nullptr) {
      for (const TCustomCfgItem* entry = g_cJingleData.m_pCustomCfg->First(); entry != nullptr;
           entry = g_cJingleData.m_pCustomCfg->Next()) {
        const std::string value = RosterField(entry->szValue, sizeof entry->szValue);
        if (value.empty()) continue;
        auto* item = new buzz::XmlElement(RosterAttr("item"));
        item->SetAttr(buzz::QN_NAME, SafeUtf8Text(RosterField(entry->szName, sizeof entry->szName)));
        item->SetBodyText(SafeUtf8Text(value));
        config->AddElement(item);
      }
    }
  }
  query->AddElement(config);
  iq.AddElement(query);
  WorkerTrackPrivateId(this, id);
  SendStanza(&iq);

  uint64_t count = 0;
  std::memcpy(&count, record + kRosterCustomCountAt, sizeof count);
  count = std::min<uint64_t>(count, MAX_CUSTOM_CFG_ITEMS);
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TO, WorkerOwnBareJid(this));
  message.SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, "custom config");
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = record + i * kRosterCustomItemLen;
    auto* item = new buzz::XmlElement(RosterAttr("item"));
    item->SetAttr(buzz::QN_NAME, SafeUtf8Text(RosterField(entry, 32)));
    item->SetBodyText(SafeUtf8Text(RosterField(entry + 32, 4096)));
    operation->AddElement(item);
  }
  message.AddElement(operation);
  SendStanza(&message);
}

void CXmppApp::OnSendCustomMsg(talk_base::MessageData* data) {
  auto* custom = dynamic_cast<XmppCustomMsg*>(data);
  if (custom == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSendCustomMsg msg data is null !\n", StateName(m_dwState));
    return;
  }
  custom->m_body.szText[sizeof custom->m_body.szText - 1] = '\0';
  buzz::XmlElement* body = BuildCustomBody(&custom->m_body);
  if (body == nullptr) return;
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TYPE, custom->m_body.dwSelect != 0 ? "custom" : buzz::STR_HEADLINE);
  message.SetAttr(buzz::QN_ID, id);
  message.SetAttr(buzz::QN_TO, RosterBareText(custom->m_jid));
  message.AddElement(body);
  SendStanza(&message);
}

// ---------------------------------------------------------------- presence queries

void CXmppApp::OnTempSubscribe(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TJidRecord), "OnTempSubscribe");
  if (record == nullptr) return;
  TJidRecord jid;
  std::memcpy(&jid, record, sizeof jid);
  jid = RosterBare(jid);
  JAutoLock lock;
  TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(jid);
  if (contact != nullptr && GetBestPresence(contact->resources, nullptr, nullptr, nullptr) == 0) {
    RosterSendStatusQuery(this, contact->jid);
  }
  if (!RosterHasTempSubscription(jid)) {
    TPeerEntry peer;
    peer.jid = jid;
    g_cJingleData.m_vTempSubscriptions.push_back(peer);
  }
}

void CXmppApp::OnQueryPeerStatus(talk_base::MessageData* data) {
  // The JID record follows 8 bytes of the poster's own.
  const uint8_t* record = RosterRecordOf(data, 8 + sizeof(TJidRecord), "OnQueryPeerStatus");
  if (record == nullptr) return;
  TJidRecord jid;
  std::memcpy(&jid, record + 8, sizeof jid);
  jid = RosterBare(jid);
  JAutoLock lock;
  if (RosterHasTempSubscription(jid)) return;
  TPeerEntry peer;
  peer.jid = jid;
  g_cJingleData.m_vTempSubscriptions.push_back(peer);
  TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(jid);
  if (contact == nullptr) return;
  bool all_unsubscribed = true;
  for (const TResourceEntry* entry : contact->resources) {
    if (entry->bUnsubscribed == 0) all_unsubscribed = false;
  }
  if (all_unsubscribed) RosterSendStatusQuery(this, contact->jid);
}

void CXmppApp::OnUnTempSubscribe(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TJidRecord), "OnUnTempSubscribe");
  if (record == nullptr) return;
  TJidRecord jid;
  std::memcpy(&jid, record, sizeof jid);
  jid = RosterBare(jid);
  JAutoLock lock;
  auto& contacts = g_cJingleData.m_vMemberGroups;
  auto it = std::find_if(contacts.begin(), contacts.end(),
                         [&](const TMemberGroup* contact) { return IsSameBareJid(contact->jid, jid); });
  if (it == contacts.end()) return;
  // A roster contact keeps its record (its roster fields and presences);
  // only a stranger's goes with the subscription.
  const TMemberGroup* contact = *it;
  if (contact->groupNames.empty() && contact->dwSubscription == ROSTER_SUB_NONE && contact->dwAsk == 0) {
    contacts.erase(it);  // out of the table (and its index) first, then deleted
    delete contact;
  }
  auto& temp = g_cJingleData.m_vTempSubscriptions;
  temp.erase(std::remove_if(temp.begin(), temp.end(),
                            [&](const TPeerEntry& peer) { return IsSameBareJid(peer.jid, jid); }),
             temp.end());
}

void CXmppApp::OnQueryConfRoom(talk_base::MessageData* data) {
  const uint8_t* record = RosterRecordOf(data, sizeof(TJidRecord), "OnQueryConfRoom");
  if (record == nullptr) return;
  TJidRecord jid;
  std::memcpy(&jid, record, sizeof jid);
  RosterSendOperation(this, RosterBareText(jid), "get conference", true, nullptr);
}

void CXmppApp::OnSendDelayedStanza(talk_base::MessageData* data) {
  auto* param = dynamic_cast<StanzaParam*>(data);
  if (param == nullptr || param->m_pElement == nullptr || pump_->client() == nullptr) return;
  SendStanza(param->m_pElement);
}
