// The client data's roster: roster groups with their members, the contacts'
// roster fields, the DMS roster (groups and ten member blocks), the queries
// of the flat API over them and the roster file.

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleData_impl.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

// Holds the roster as a linked list of groups, each owning its chain of members, beside contact
// records that keep a person's roster fields once. A member with type 0, no "to" subscription and
// no pending request is hidden, and this test decides what queries, counts and events leave out.
// The saved roster is read by GetRosterData and rewritten by SaveRoster2File. Queries are refused
// until the roster has been received. Several list helpers, such as AddGroup, AddMember and
// FindDmsMember, take no lock, so their callers must hold the data lock.
bool IsUnlinkedRosterItem(const TRosterMember& member) {
  return member.dwType == 0 && (member.dwSubscription & ROSTER_SUB_TO) == 0 && member.dwAsk == 0;
}

namespace jingle_data_roster {
namespace {

// The default group's name as the client shows it ("ungrouped contacts").
constexpr const char* kRosterDefaultGroupName = "未分组联系人";
constexpr size_t kRosterFileJidMax = 511;
constexpr const char* kRosterNsRegister = "jabber:iq:register";

// The stem comes from a JID and becomes a file name in the configuration folder; a slash or two
// dots could lead out of that folder.
bool RosterIsSafeStem(const std::string& stem) {
  return !stem.empty() && stem.find('/') == std::string::npos && stem.find("..") == std::string::npos;
}

std::string RosterMemberJidText(const TJidRecord& jid) {
  char text[200];
  FormatJid(&jid, text, sizeof(text));
  return text;
}

// Copies a text into a fixed field of a record (cut, zero filled).
void RosterCopyField(const char* text, uint8_t* field, size_t size) {
  CopyXmppText(text, reinterpret_cast<char*>(field), size);
}

// The visible members of a group, in order.
std::vector<const TRosterMember*> RosterVisibleMembers(const TRosterGroup* group) {
  // The paging queries use positions in this filtered list, not in the member chain, so a position
  // stays meaningful only while the group's visible members do not change.
  std::vector<const TRosterMember*> out;
  for (const TRosterMember* m = group->pChild; m != nullptr; m = m->pNext) {
    if (!IsUnlinkedRosterItem(*m)) out.push_back(m);
  }
  return out;
}

// The presence record of a contact for the resource names (n of 64 bytes).
void RosterFillCapability(const TMemberGroup* contact, const char* resources, uint32_t n, TMemberCapability* out) {
  // Nothing is written for an unknown contact, so the caller must have zeroed the record
  // beforehand.
  if (contact == nullptr) return;
  // The overall presence and the audio and video flags come from all the contact's resources,
  // whether or not the caller named them.
  out->dwPresence = static_cast<uint32_t>(GetBestPresence(contact->resources, &out->bAnyAudio, &out->bAnyVideo, nullptr));
  for (uint32_t i = 0; i < n; ++i) {
    // The names lie in fixed slots of 64 bytes, so the third one (i = 2) starts at byte 128. A
    // name without a matching resource leaves its entries at zero.
    const char* name = resources + static_cast<size_t>(i) * 64;
    for (const TResourceEntry* r : contact->resources) {
      if (r == nullptr || strncmp(r->szResource, name, 64) != 0) continue;
      out->adwPresence[i] = static_cast<uint32_t>(r->nPresence);
      out->abAudio[i] = r->bAudio;
      out->abVideo[i] = r->bVideo;
      out->abCall[i] = r->bCall;
      break;
    }
  }
}

// Compares the stored JID text byte by byte, so a difference in case makes two different members.
bool RosterSameDmsJid(const TDmsMember& a, const TDmsMember& b) { return strncmp(a.szJid, b.szJid, sizeof(a.szJid)) == 0; }

}  // namespace

// The field size includes the terminator, so a text exactly as long as the field is already
// refused. Callers leave such a member out of their answer.
bool RosterJidFits(const TJidRecord& jid, const char* where) {
  const std::string text = RosterMemberJidText(jid);
  if (text.size() < sizeof(TDmsMember{}.szJid)) return true;
  // Cut to the record it would name someone else.
  XmppLog(XLOG_ROSTER, 1, "[%s]: member [%.80s] left out, its jid does not fit the record\n", where, text.c_str());
  return false;
}

// On false the output record has not been touched, so the caller can use the same slot for the
// next member.
bool RosterMemberRecord(const TRosterMember& member, uint32_t group_id, TDmsMember* out) {
  if (!RosterJidFits(member.jid, "RosterMemberRecord")) return false;
  TDmsMember& record = *out;
  record = {};
  CopyXmppText(RosterMemberJidText(member.jid).c_str(), record.szJid, sizeof(record.szJid));
  record.dwSerial = member.dwMemberId;
  record.dwGroupId = group_id;
  RosterCopyField(member.szName, record.abyInfo, sizeof(record.abyInfo));
  record.dwType = member.dwType;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  // The bitrate has no named field in this record; it is written as 32 bytes at a fixed offset, so
  // the record's layout must not change without that constant.
  RosterCopyField(member.szBitrate, bytes + DMS_MEMBER_BITRATE_OFFSET, 32);
  return true;
}

// The default group is stored with an empty name and gets its display name only here, on the way
// out. The parent is always 0 because roster groups do not nest.
TDmsGroup RosterGroupRecord(const CJingleData* data, const TRosterGroup& group) {
  TDmsGroup record = {};
  record.dwGroupId = group.dwGroupId;
  record.dwParentId = 0;
  CopyXmppText(group.szName[0] == '\0' ? DefaultGroupName(data) : group.szName, record.szName, sizeof(record.szName));
  return record;
}

std::string RosterFileName(const char* config_path, const std::string& bare_jid) {
  if (config_path == nullptr || config_path[0] == '\0' || !RosterIsSafeStem(bare_jid)) return std::string();
  std::string path = config_path;
  if (path.back() != '/') path += '/';
  path += bare_jid;
  path += ".xml";
  return path;
}

// Returns a new tree that the caller owns; the child elements belong to it. The document lists the
// group names first and then each contact once, with the names of its groups inside the item.
buzz::XmlElement* BuildRosterDocument(CJingleData* data) {
  auto* root = new buzz::XmlElement(buzz::QName("", "roster"));
  root->SetAttr(buzz::QName("", "ver"), SafeUtf8Text(data->m_szRosterVersion, sizeof(data->m_szRosterVersion)));
  auto* groups = new buzz::XmlElement(buzz::QName("", "groups"));
  root->AddElement(groups);
  for (const TRosterGroup* g = data->m_pRosterGroups; g != nullptr; g = g->pNext) {
    // The default group has an empty stored name and is not listed.
    if (g->szName[0] == '\0') continue;
    auto* group = new buzz::XmlElement(buzz::QName("", "group"));
    group->SetBodyText(SafeUtf8Text(g->szName, sizeof(g->szName)));
    groups->AddElement(group);
  }
  auto* contacts = new buzz::XmlElement(buzz::QName("", "contacts"));
  root->AddElement(contacts);
  std::vector<const TMemberGroup*> written;
  for (const TRosterGroup* g = data->m_pRosterGroups; g != nullptr; g = g->pNext) {
    for (const TRosterMember* m = g->pChild; m != nullptr; m = m->pNext) {
      const TMemberGroup* contact = data->FindMemberGroup(m->jid);
      // The item is written from the contact record, not from the member, so a member without such
      // a record does not reach the file.
      if (contact == nullptr) continue;
      // Someone in several groups has one member per group but a single contact record. Comparing
      // record addresses keeps the second and later members from writing the item again.
      bool seen = false;
      for (const TMemberGroup* w : written) seen = seen || w == contact;
      if (seen) continue;
      written.push_back(contact);
      auto* item = new buzz::XmlElement(buzz::QName("", "item"));
      item->SetAttr(buzz::QName("", "subscription"), GetSubscriptionName(contact->dwSubscription));
      // The ask, bitrate and type entries are left out when unset, so a reader must take their
      // absence as none.
      if (contact->dwAsk != 0) item->SetAttr(buzz::QName("", "ask"), GetAskName(contact->dwAsk));
      item->SetAttr(buzz::QName("", "name"), SafeUtf8Text(contact->szName, sizeof(contact->szName)));
      const std::string jid = RosterMemberJidText(contact->jid);
      item->SetAttr(buzz::QName("", "jid"), SafeUtf8Text(jid.c_str(), kRosterFileJidMax));
      for (const std::string& name : contact->groupNames) {
        auto* group = new buzz::XmlElement(buzz::QName("", "group"));
        group->SetBodyText(SafeUtf8Text(name.c_str(), ROSTER_GROUP_NAME_MAX + 1));
        item->AddElement(group);
      }
      if (contact->szBitrate[0] != '\0') {
        auto* bitrate = new buzz::XmlElement(buzz::QName("", "bitrate"));
        bitrate->SetAttr(buzz::QName("", "value"), SafeUtf8Text(contact->szBitrate, sizeof(contact->szBitrate)));
        item->AddElement(bitrate);
      }
      if (contact->dwType != 0) {
        // Sixteen bytes are enough for the longest 32-bit value, -2147483648, which needs 11
        // characters and the terminator.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(contact->dwType));
        auto* type = new buzz::XmlElement(buzz::QName("", "type"));
        type->SetAttr(buzz::QName("", "value"), text);
        item->AddElement(type);
      }
      contacts->AddElement(item);
    }
  }
  return root;
}

// The default group goes by several names: none at all, the built-in name and the configured one.
// AddGroup and FindGroupByName map them all to the empty stored name, so they reach the same
// group.
bool IsDefaultGroupName(const CJingleData* data, const char* name) {
  if (name == nullptr || name[0] == '\0') return true;
  if (std::strcmp(name, kRosterDefaultGroupName) == 0) return true;
  return data->m_szDefaultGroupName[0] != '\0' && strncmp(name, data->m_szDefaultGroupName, 64) == 0;
}

const char* DefaultGroupName(const CJingleData* data) {
  return data->m_szDefaultGroupName[0] != '\0' ? data->m_szDefaultGroupName : kRosterDefaultGroupName;
}

// The headline goes to the account's own bare JID, so that its other resources can learn that the
// group is gone. The caller owns the returned stanza.
buzz::XmlElement* BuildDeleteGroupNotice(const std::string& own_bare_jid, const char* group_name) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof(id), "green");
  auto* message = new buzz::XmlElement(buzz::QN_MESSAGE);
  message->SetAttr(buzz::QN_ID, id);
  message->SetAttr(buzz::QN_TO, own_bare_jid);
  message->SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
  auto* operation = new buzz::XmlElement(buzz::QName(kRosterNsRegister, "operation"));
  operation->SetAttr(buzz::QN_TYPE, "delete group");
  auto* item = new buzz::XmlElement(buzz::QName(NS_QUORVAN_CHATROOM, "item"));
  item->SetBodyText(SafeUtf8Text(group_name, ROSTER_GROUP_NAME_MAX + 1));
  operation->AddElement(item);
  message->AddElement(operation);
  return message;
}

}  // namespace jingle_data_roster

using namespace jingle_data_roster;

// ---------------------------------------------------------------- contacts

std::string CJingleData::GetDisplayName(const TJidRecord& jid) {
  // Returns a copy, which stays valid after the lock is released. An empty text can mean an
  // unknown contact or one without a display name.
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  TMemberGroup* contact = FindMemberGroup(jid);
  if (contact == nullptr) return std::string();
  return std::string(contact->szDisplayName, strnlen(contact->szDisplayName, sizeof(contact->szDisplayName)));
}

void CJingleData::Notify(uint32_t id, const void* data, uint32_t len) {
  // The function pointer is read once, so the one tested is the one called. The data pointer is
  // passed on as it is, and callers here pass local variables, so a receiver must not keep it.
  PfnOnMessage notify = g_pfnOnMessage;
  if (notify == nullptr) return;
  notify(id, this, GetAppHandle(), data, len);
}

// ---------------------------------------------------------------- roster groups

TRosterGroup* CJingleData::AddGroup(const char* name, uint32_t* created) {
  // Finds the group or appends a new one, and created tells the two apart. The list owns the
  // result.
  if (created != nullptr) *created = 0;
  if (name == nullptr) return nullptr;
  const bool is_default = IsDefaultGroupName(this, name);
  char wanted[68] = {};
  // Names are cut before they are compared, so two names that differ only beyond
  // ROSTER_GROUP_NAME_MAX lead to the same group.
  if (!is_default) CopyXmppText(name, wanted, ROSTER_GROUP_NAME_MAX + 1);
  TRosterGroup* tail = nullptr;
  for (TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    if (std::strcmp(g->szName, wanted) == 0) return g;
    tail = g;
  }
  auto* group = new TRosterGroup();
  std::memcpy(group->szName, wanted, sizeof(group->szName));
  if (is_default) {
    // Id 1 is reserved for the default group, whenever it is added. After a reset the counter is
    // 0, so the first named group would get 1 and is moved to 2; the next one gets 3.
    group->dwGroupId = 1;
  } else {
    uint32_t id = m_dwLastGroupId + 1;
    if (id == 1) id = 2;
    group->dwGroupId = id;
    m_dwLastGroupId = id;
  }
  if (tail == nullptr) {
    m_pRosterGroups = group;
  } else {
    // New groups go to the end, which keeps the order stable for paging and for the saved file.
    tail->pNext = group;
  }
  if (created != nullptr) *created = 1;
  return group;
}

TRosterGroup* CJingleData::FindGroup(uint32_t group_id) {
  // Zero is never looked up; it stands for "no group".
  if (group_id == 0) return nullptr;
  for (TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    if (g->dwGroupId == group_id) return g;
  }
  return nullptr;
}

TRosterGroup* CJingleData::FindGroupByName(const char* name) {
  if (name == nullptr) return nullptr;
  char wanted[68] = {};
  // The name must be prepared exactly as in AddGroup, or a group that exists would not be found.
  if (!IsDefaultGroupName(this, name)) CopyXmppText(name, wanted, ROSTER_GROUP_NAME_MAX + 1);
  for (TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    if (std::strcmp(g->szName, wanted) == 0) return g;
  }
  return nullptr;
}

// Unlinks the group and frees it together with its members, without sending any event; callers
// that need one must send it first.
uint32_t CJingleData::RemoveGroup(TRosterGroup* group) {
  if (group == nullptr) return 0;
  // Following the address of each link treats the head and a later group alike. The group is
  // compared before it is read, so a pointer that is not in the list is never followed.
  TRosterGroup** link = &m_pRosterGroups;
  while (*link != nullptr && *link != group) link = &(*link)->pNext;
  if (*link == nullptr) return 0;  // not ours: left alone
  *link = group->pNext;
  for (TRosterMember* m = group->pChild; m != nullptr;) {
    // The next pointer has to be read before the member is deleted.
    TRosterMember* next = m->pNext;
    delete m;
    m = next;
  }
  delete group;
  return 1;
}

// Adds a copy of the member, or updates the one with the same bare JID, and returns 1 only when it
// was added. The caller keeps its own record, which gets the member id written back. The optional
// outputs describe the change so that the caller can choose which events to send.
uint32_t CJingleData::AddMember(TRosterGroup* group, TRosterMember* member, TRosterMember* old_copy,
                                uint32_t* changed, uint32_t* became_visible, uint32_t* became_hidden) {
  if (changed != nullptr) *changed = 0;
  if (became_visible != nullptr) *became_visible = 0;
  if (became_hidden != nullptr) *became_hidden = 0;
  if (group == nullptr || member == nullptr) return 0;
  TRosterMember* tail = nullptr;
  for (TRosterMember* m = group->pChild; m != nullptr; m = m->pNext) {
    tail = m;
    if (!IsSameBareJid(m->jid, member->jid)) continue;
    if (old_copy != nullptr) {
      *old_copy = *m;
      old_copy->pNext = nullptr;
    }
    // Both states are taken before the update. A contact whose request was pending and is then
    // withdrawn, with no "to" subscription and type 0, goes from visible to hidden and sets
    // became_hidden.
    const bool was_hidden = IsUnlinkedRosterItem(*m);
    const bool now_hidden = IsUnlinkedRosterItem(*member);
    // Only the name, bitrate and type count as a change; a new subscription or ask value shows up
    // through the two visibility outputs, if at all.
    if (changed != nullptr) {
      *changed = (strncmp(m->szName, member->szName, sizeof(m->szName)) != 0 ||
                  strncmp(m->szBitrate, member->szBitrate, sizeof(m->szBitrate)) != 0 || m->dwType != member->dwType)
                     ? 1
                     : 0;
    }
    if (became_visible != nullptr) *became_visible = (was_hidden && !now_hidden) ? 1 : 0;
    if (became_hidden != nullptr) *became_hidden = (!was_hidden && now_hidden) ? 1 : 0;
    m->dwSubscription = member->dwSubscription;
    m->dwAsk = member->dwAsk;
    m->dwType = member->dwType;
    m->qwReserved = member->qwReserved;
    std::memcpy(m->szBitrate, member->szBitrate, sizeof(m->szBitrate));
    std::memcpy(m->szName, member->szName, sizeof(m->szName));
    m->szBitrate[sizeof(m->szBitrate) - 1] = '\0';
    m->szName[sizeof(m->szName) - 1] = '\0';
    // The existing id is kept across updates, so ids already given out remain valid.
    member->dwMemberId = m->dwMemberId;
    return 0;
  }
  auto* copy = new TRosterMember(*member);
  copy->pNext = nullptr;
  copy->szBitrate[sizeof(copy->szBitrate) - 1] = '\0';
  copy->szName[sizeof(copy->szName) - 1] = '\0';
  // The counter is raised before use, so ids start at 1 and 0 can mean "no member".
  copy->dwMemberId = ++m_dwLastMemberId;
  member->dwMemberId = copy->dwMemberId;
  if (tail == nullptr) {
    group->pChild = copy;
  } else {
    tail->pNext = copy;
  }
  // A new member that is hidden from the start is stored but not reported as visible. The changed
  // output stays 0 for additions.
  if (became_visible != nullptr) *became_visible = IsUnlinkedRosterItem(*copy) ? 0 : 1;
  return 1;
}

// Member ids are counted across all groups, so the id alone is enough; the optional output tells
// which group holds the member. The pointer belongs to that group's chain.
TRosterMember* CJingleData::FindMemberById(uint32_t member_id, TRosterGroup** group) {
  if (group != nullptr) *group = nullptr;
  if (member_id == 0) return nullptr;
  for (TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    for (TRosterMember* m = g->pChild; m != nullptr; m = m->pNext) {
      if (m->dwMemberId != member_id) continue;
      if (group != nullptr) *group = g;
      return m;
    }
  }
  return nullptr;
}

// Removes one member and keeps the group, even if it is now empty; DeleteGroupIfEmpty deals with
// that.
void CJingleData::LeaveGroup(TRosterGroup* group, const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  for (TRosterMember** link = &group->pChild; *link != nullptr; link = &(*link)->pNext) {
    TRosterMember* m = *link;
    if (!IsSameJid(m->jid, jid)) continue;
    *link = m->pNext;
    // The member is already unlinked when the event goes out, so a receiver that queries the group
    // no longer finds it. Hidden members leave without an event.
    if (!IsUnlinkedRosterItem(*m)) {
      const uint32_t id = m->dwMemberId;
      Notify(ON_MEMBER_DELETED, &id, sizeof(id));
    }
    delete m;
    return;
  }
}

// Acts only on a group that is marked as removed and has no members left, hidden ones included.
// The group may be freed here, so the caller must not use the pointer afterwards.
void CJingleData::DeleteGroupIfEmpty(TRosterGroup* group) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (group->bRemoved == 0 || group->pChild != nullptr) return;
  const uint32_t info[2] = {group->dwGroupId, 0};
  // The event and the notice come before RemoveGroup because they need the id and name of the
  // record it frees.
  Notify(ON_GROUP_DELETED, info, sizeof(info));
  const std::string name = group->szName;
  SendDeleteGroupNotify(name.c_str());
  RemoveGroup(group);
}

// Resets the roster fields alone. The contact record stays, with its resources and display name,
// so presence is not lost.
void CJingleData::ClearContactRoster(TMemberGroup* contact) {
  contact->groupNames.clear();
  std::memset(contact->szName, 0, sizeof(contact->szName));
  contact->dwSubscription = ROSTER_SUB_NONE;
  contact->dwAsk = 0;
  contact->qwReserved = 0;
  std::memset(contact->szBitrate, 0, sizeof(contact->szBitrate));
  contact->dwType = 0;
}

void CJingleData::RemoveContact(const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  for (TRosterGroup* g = m_pRosterGroups; g != nullptr;) {
    // Read first, because DeleteGroupIfEmpty may free the group.
    TRosterGroup* next_group = g->pNext;
    LeaveGroup(g, jid);
    DeleteGroupIfEmpty(g);
    g = next_group;
  }
  // The contact's roster fields are cleared even if no group contained the contact.
  if (TMemberGroup* contact = FindMemberGroup(jid)) ClearContactRoster(contact);
}

void CJingleData::SendDeleteGroupNotify(const char* group_name) {
  if (group_name == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  CXmppApp* worker = impl_->worker;
  XmppPump* pump = worker != nullptr ? worker->GetPump() : nullptr;
  buzz::XmppClient* client = pump != nullptr ? pump->client() : nullptr;
  // Without a client there is nobody to send as, so the notice is dropped and not queued for
  // later.
  if (client == nullptr) {
    XmppLog(XLOG_ROSTER, 254, "[CJingleData::SendDeleteGroupNotify]: no XMPP client, group [%s] not announced\n",
            group_name);
    return;
  }
  // The pointer keeps ownership of the stanza, which is freed when this method returns.
  std::unique_ptr<buzz::XmlElement> notice(BuildDeleteGroupNotice(client->jid().BareJid().Str(), group_name));
  worker->SendStanza(notice.get());
}

// Counts memberships, not people: a contact visible in two groups adds 2.
uint32_t CJingleData::CountVisibleMembers() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  uint32_t count = 0;
  for (const TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    for (const TRosterMember* m = g->pChild; m != nullptr; m = m->pNext) count += IsUnlinkedRosterItem(*m) ? 0 : 1;
  }
  return count;
}

uint32_t CJingleData::CountDmsGroups() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  uint32_t count = 0;
  // Counts roster groups not marked as removed, the same ones DmsQuerySubGroups lists, and not the
  // entries of m_vDmsGroups.
  for (const TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) count += g->bRemoved == 0 ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------- queries of the flat API

uint32_t CJingleData::DmsQuerySubGroups(uint64_t parent_id, TDmsGroup* items, uint32_t* count, uint32_t* start) {
  // Copies groups page by page. On entry count is the room in items and start the position to
  // resume from; on return they hold the number written and the next position.
  if (items == nullptr || count == nullptr || start == nullptr) return JINGLE_ERR_INVALID_ARG;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (m_bRosterReceived == 0) return JINGLE_ERR_DMS_NOT_READY;
  // Roster groups have no subgroups, so a parent other than 0 gives an empty list and success.
  if (parent_id != 0) {
    *count = 0;
    return 0;
  }
  const uint32_t room = *count;
  uint32_t index = 0;
  uint32_t written = 0;
  for (const TRosterGroup* g = m_pRosterGroups; g != nullptr; g = g->pNext) {
    if (g->bRemoved != 0) continue;
    // Positions count only groups not marked as removed. With five groups and room for two, the
    // third group is reached with index already at 3, so start becomes 2 and the caller asks
    // again. The calls then return 2, 2 and 1 groups, and the last leaves start at 5.
    if (index++ < *start) continue;
    if (written == room) {
      *start = index - 1;
      // count needs no update here: the page is full, so it already equals the number written.
      return JINGLE_ERR_MORE_ITEMS;
    }
    items[written++] = RosterGroupRecord(this, *g);
  }
  *count = written;
  *start = index;
  return 0;
}

uint32_t CJingleData::DmsQueryMembers(uint32_t group_id, TDmsMember* items, uint32_t* count, const uint32_t* start,
                                      uint32_t* next) {
  if (items == nullptr || count == nullptr || start == nullptr) return JINGLE_ERR_INVALID_ARG;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (m_bRosterReceived == 0) return JINGLE_ERR_DMS_NOT_READY;
  const TRosterGroup* group = FindGroup(group_id);
  if (group == nullptr) return JINGLE_ERR_NO_SUCH_GROUP;
  if (group->bRemoved != 0) return JINGLE_ERR_GROUP_REMOVED;
  // Positions refer to visible members only. Here start is read-only, and the place to resume goes
  // to next, which is written only when more items remain.
  const std::vector<const TRosterMember*> visible = RosterVisibleMembers(group);
  const uint32_t room = *count;
  uint32_t written = 0;
  for (size_t i = *start; i < visible.size(); ++i) {
    if (written == room) {
      if (next != nullptr) *next = static_cast<uint32_t>(i);
      return JINGLE_ERR_MORE_ITEMS;
    }
    // A member whose JID does not fit takes no slot, yet the position moves past it, so a page can
    // hold fewer entries than the positions it covers.
    if (RosterMemberRecord(*visible[i], group->dwGroupId, &items[written])) ++written;
  }
  *count = written;
  return 0;
}

uint32_t CJingleData::DmsGetPresenceByGroup(TDmsPresence* items, uint32_t* count, uint32_t group_id,
                                            uint32_t* position) {
  if (items == nullptr || count == nullptr || position == nullptr) return JINGLE_ERR_INVALID_ARG;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (m_bRosterReceived == 0) return JINGLE_ERR_DMS_NOT_READY;
  const TRosterGroup* group = FindGroup(group_id);
  if (group == nullptr) return JINGLE_ERR_NO_SUCH_GROUP;
  if (group->bRemoved != 0) return JINGLE_ERR_GROUP_REMOVED;
  const std::vector<const TRosterMember*> visible = RosterVisibleMembers(group);
  const uint32_t room = *count;
  uint32_t written = 0;
  for (size_t i = *position; i < visible.size(); ++i) {
    // The page is full: position now names the first member not yet copied, and count still equals
    // the number written. On the last page position is left as it was, so the return value is what
    // ends the loop.
    if (written == room) {
      *position = static_cast<uint32_t>(i);
      return JINGLE_ERR_PAGE_FULL;
    }
    const TRosterMember& m = *visible[i];
    TDmsPresence& item = items[written++];
    item = {};
    item.jid = m.jid;
    // Members with a type other than 0 are reported as offline without a look-up.
    item.nPresence = m.dwType != 0 ? PRESENCE_OFFLINE : GetFriendPresence(m.jid);
    item.dwSerial = m.dwMemberId;
  }
  *count = written;
  return 0;
}

uint32_t CJingleData::DmsGetPresenceByGroup2(const char* resources, uint32_t resource_count, TMemberCapability* items,
                                             uint32_t* count, uint32_t group_id, uint32_t* position) {
  // Works like DmsGetPresenceByGroup, but also reports each named resource. Between 1 and 8 names
  // are accepted, each in a slot of 64 bytes.
  if (resources == nullptr || resource_count < 1 || resource_count > 8 || items == nullptr || count == nullptr ||
      position == nullptr)
    return JINGLE_ERR_INVALID_ARG;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (m_bRosterReceived == 0) return JINGLE_ERR_DMS_NOT_READY;
  const TRosterGroup* group = FindGroup(group_id);
  if (group == nullptr) return JINGLE_ERR_NO_SUCH_GROUP;
  if (group->bRemoved != 0) return JINGLE_ERR_GROUP_REMOVED;
  const std::vector<const TRosterMember*> visible = RosterVisibleMembers(group);
  const uint32_t room = *count;
  uint32_t written = 0;
  for (size_t i = *position; i < visible.size(); ++i) {
    if (written == room) {
      *position = static_cast<uint32_t>(i);
      return JINGLE_ERR_PAGE_FULL;
    }
    const TRosterMember& m = *visible[i];
    // Tested before a slot is taken, so no empty record is left in the output.
    if (!RosterJidFits(m.jid, "CJingleData::DmsGetPresenceByGroup2")) continue;
    TMemberCapability& item = items[written++];
    // Must come before the fill step, which writes only what it finds; a member with another type
    // or without a contact record is returned with its JID and zeros.
    std::memset(&item, 0, sizeof(item));
    CopyXmppText(RosterMemberJidText(m.jid).c_str(), item.szJid, sizeof(item.szJid));
    if (m.dwType == 0) RosterFillCapability(FindMemberGroup(m.jid), resources, resource_count, &item);
  }
  *count = written;
  return 0;
}

// The single-contact form of DmsGetPresenceByGroup2. Both checks on the contact come before the
// output is cleared, so an error leaves the caller's record unchanged.
uint32_t CJingleData::GetMemberCapabilities(const char* resources, uint32_t resource_count, const TJidRecord& jid,
                                            TMemberCapability* out) {
  if (resources == nullptr || resource_count < 1 || resource_count > 8 || out == nullptr)
    return JINGLE_ERR_INVALID_ARG;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  const TMemberGroup* contact = FindMemberGroup(jid);
  if (contact == nullptr) return JINGLE_ERR_NOT_IN_ROSTER;
  if (!RosterJidFits(contact->jid, "CJingleData::GetMemberCapabilities")) return JINGLE_ERR_INVALID_JID;
  std::memset(out, 0, sizeof(*out));
  CopyXmppText(RosterMemberJidText(contact->jid).c_str(), out->szJid, sizeof(out->szJid));
  RosterFillCapability(contact, resources, resource_count, out);
  return 0;
}

bool CJingleData::IsDmsReady() {
  // Stricter than the queries above, which wait only for the roster: the DMS groups and DMS
  // members must have arrived as well.
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return m_bDmsGroupsReceived != 0 && m_bDmsMembersReceived != 0 && m_bRosterReceived != 0;
}

// ---------------------------------------------------------------- DMS members

TDmsMember* CJingleData::FindDmsMember(uint64_t serial, int32_t* block) {
  // Block -1 means not found; it is set first, so the output is valid on every path.
  if (block != nullptr) *block = -1;
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    for (TDmsMember* m : m_vDmsMembers[b]) {
      if (m->dwSerial != serial) continue;
      if (block != nullptr) *block = static_cast<int32_t>(b);
      return m;
    }
  }
  return nullptr;
}

// Stores a copy and returns the block it went to. mask gets one bit for each block touched; the
// bits are added to what is there, so the caller must start it at 0.
int32_t CJingleData::AddDmsMember(const TDmsMember& member, uint32_t* mask) {
  uint32_t bits = 0;
  // The last block is the fallback and has no size limit; it is used once all the others have
  // reached m_dwDmsBlockSize.
  uint32_t chosen = DMS_MEMBER_BLOCKS - 1;
  for (uint32_t b = 0; b + 1 < DMS_MEMBER_BLOCKS; ++b) {
    if (m_vDmsMembers[b].size() < m_dwDmsBlockSize) {
      chosen = b;
      break;
    }
  }
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    for (TDmsMember* m : m_vDmsMembers[b]) {
      if (!RosterSameDmsJid(*m, member)) continue;
      // One JID can have several entries, and all of them take over the new info so they agree. If
      // an old entry is in block 0 and the new one goes to block 2, the bits are 1 and 4, together
      // 5.
      std::memcpy(m->abyInfo, member.abyInfo, sizeof(m->abyInfo));
      bits |= 1u << b;
    }
  }
  auto* copy = new TDmsMember(member);
  copy->szJid[sizeof(copy->szJid) - 1] = '\0';
  m_vDmsMembers[chosen].push_back(copy);
  bits |= 1u << chosen;
  if (mask != nullptr) *mask |= bits;
  return static_cast<int32_t>(chosen);
}

// Frees the first entry with this serial and returns its block, or -1 if there is none. Other
// entries for the same JID remain.
int32_t CJingleData::DelDmsMember(uint64_t serial) {
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    std::vector<TDmsMember*>& block = m_vDmsMembers[b];
    for (auto it = block.begin(); it != block.end(); ++it) {
      if ((*it)->dwSerial != serial) continue;
      delete *it;
      block.erase(it);
      return static_cast<int32_t>(b);
    }
  }
  return -1;
}

// Updates every entry with this JID, but leaves its serial and group id alone since those belong
// to the single entry. A mask of 0 means the JID was not found.
uint32_t CJingleData::ModifyDmsMember(const TDmsMember& member) {
  uint32_t mask = 0;
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    for (TDmsMember* m : m_vDmsMembers[b]) {
      if (!RosterSameDmsJid(*m, member)) continue;
      std::memcpy(m->abyInfo, member.abyInfo, sizeof(m->abyInfo));
      auto* to = reinterpret_cast<uint8_t*>(m) + DMS_MEMBER_RESERVED_OFFSET;
      const auto* from = reinterpret_cast<const uint8_t*>(&member) + DMS_MEMBER_RESERVED_OFFSET;
      // Copies 128 bytes by offset, so both records must have the same layout.
      std::memcpy(to, from, 4 * 32);
      mask |= 1u << b;
    }
  }
  return mask;
}

bool CJingleData::IsDmsMemberInGroup(uint64_t group_serial, const TDmsMember& member) {
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    for (const TDmsMember* m : m_vDmsMembers[b]) {
      if (m->dwGroupId == group_serial && RosterSameDmsJid(*m, member)) return true;
    }
  }
  return false;
}

void CJingleData::GetDmsMemberIds(const char* jid_text, std::vector<uint32_t>* ids) {
  if (ids == nullptr) return;
  // Emptied before the JID is checked, so a null text gives an empty list and not old contents.
  ids->clear();
  if (jid_text == nullptr) return;
  for (uint32_t b = 0; b < DMS_MEMBER_BLOCKS; ++b) {
    for (const TDmsMember* m : m_vDmsMembers[b]) {
      if (strncmp(m->szJid, jid_text, sizeof(m->szJid)) != 0) continue;
      ids->push_back(static_cast<uint32_t>(m->dwSerial));
      break;
    }
  }
}

TDmsGroup* CJingleData::FindDmsGroup(uint64_t serial) {
  for (TDmsGroup* g : m_vDmsGroups) {
    if (g->dwGroupId == serial) return g;
  }
  return nullptr;
}

// ---------------------------------------------------------------- roster file

uint32_t CJingleData::GetRosterData(char* version, uint32_t size) {
  // Loads the saved roster into m_pRosterDoc and returns its version text. On 0 the caller's
  // version buffer has not been written.
  if (version == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (impl_->config_path[0] == '\0') return 0;
  // The own JID of the session's XMPP client, else the session's copy.
  std::string bare;
  CXmppApp* worker = impl_->worker;
  XmppPump* pump = worker != nullptr ? worker->GetPump() : nullptr;
  // The JID must match the one SaveRoster2File uses, or the file would not be found; before the
  // client has a valid one, the session's copy stands in.
  if (pump != nullptr && pump->client() != nullptr && pump->client()->jid().IsValid()) {
    bare = pump->client()->jid().BareJid().Str();
  } else {
    bare = jingle_data_rooms::OwnBareJid(GetSelfJid());
  }
  const std::string path = RosterFileName(impl_->config_path, bare);
  if (path.empty()) {
    XmppLog(XLOG_ROSTER, 100, "[CJingleData::GetRosterData]: refused the file name of the JID [%s]\n", bare.c_str());
    return 0;
  }
  buzz::XmlElement* document = ParseXmlFile(path.c_str());
  // The old document goes even when parsing failed, so m_pRosterDoc never shows the roster of an
  // earlier load.
  delete m_pRosterDoc;
  m_pRosterDoc = document;
  if (document == nullptr) return 0;
  CopyXmppText(document->Attr(buzz::QName("", "ver")).c_str(), version, size);
  return 1;
}

// Writes the roster only once it has been received, has changed and there is a place to write it.
// Saving earlier would replace the stored file with an incomplete list.
void CJingleData::SaveRoster2File() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (m_bRosterReceived == 0) {
    // The loaded saved roster stays until the server's result has used it.
    XmppLog(XLOG_ROSTER, 254, "[CJingleData::SaveRoster2File]: roster not received yet, not saved\n");
    return;
  }
  if (m_bRosterChanged == 0 || impl_->config_path[0] == '\0') {
    XmppLog(XLOG_ROSTER, 254, "[CJingleData::SaveRoster2File]: Roster not changed or no config path!\n");
    return;
  }
  CXmppApp* worker = impl_->worker;
  XmppPump* pump = worker != nullptr ? worker->GetPump() : nullptr;
  buzz::XmppClient* client = pump != nullptr ? pump->client() : nullptr;
  if (client == nullptr) return;
  // From here the loaded document is gone; the member holds the new tree just for the write and is
  // null again at the end.
  delete m_pRosterDoc;
  m_pRosterDoc = BuildRosterDocument(this);
  const std::string bare = client->jid().BareJid().Str();
  const std::string path = RosterFileName(impl_->config_path, bare);
  if (path.empty()) {
    XmppLog(XLOG_ROSTER, 100, "[CJingleData::SaveRoster2File]: refused the file name of the JID [%s]\n", bare.c_str());
  } else if (WriteXmlFile(m_pRosterDoc, path.c_str()) != 0) {
    XmppLog(XLOG_ROSTER, 100, "[CJingleData::SaveRoster2File]: could not write [%s]\n", path.c_str());
  } else {
    XmppLog(XLOG_ROSTER, 254, "[CJingleData::SaveRoster2File]: Save roster success!\n");
  }
  delete m_pRosterDoc;
  m_pRosterDoc = nullptr;
  m_bRosterChanged = 0;
}

// ---------------------------------------------------------------- lifetime

void CJingleData::ClearRosterLists() {
  // Frees the groups, the DMS lists and the loaded document, but leaves flags, counters and the
  // version as they are. RemoveGroup always takes the head, so the loop ends when the list is
  // empty.
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  while (m_pRosterGroups != nullptr) RemoveGroup(m_pRosterGroups);
  for (TDmsGroup* g : m_vDmsGroups) delete g;
  m_vDmsGroups.clear();
  for (std::vector<TDmsMember*>& block : m_vDmsMembers) {
    for (TDmsMember* m : block) delete m;
    block.clear();
  }
  delete m_pRosterDoc;
  m_pRosterDoc = nullptr;
}

void CJingleData::ResetRosterSession() {
  // Counterpart of ClearRosterLists for a new session: it also resets the flags, serials and
  // version, but does not touch the DMS group and member lists.
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  while (m_pRosterGroups != nullptr) RemoveGroup(m_pRosterGroups);
  delete m_pRosterDoc;
  m_pRosterDoc = nullptr;
  m_dwDmsGroupSerial = 0;
  m_dwDmsMemberSerial = 0;
  m_bDmsGroupsReceived = 0;
  m_bDmsMembersReceived = 0;
  m_bRosterChanged = 0;
  // The id counters may restart only because all groups are already gone. Ids from the previous
  // session can be given out again, so nobody may keep them across this call.
  m_dwLastGroupId = 0;
  m_dwLastMemberId = 0;
  // From here the queries answer "not ready" and SaveRoster2File refuses to write, until a new
  // roster is received.
  m_bRosterReceived = 0;
  std::memset(m_szRosterVersion, 0, sizeof(m_szRosterVersion));
}
