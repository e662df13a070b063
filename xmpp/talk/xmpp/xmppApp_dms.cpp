// The DMS member storage: member operations, the block and group writers and
// the "dms" operation messages to the account's other resources.

#include "talk/xmpp/xmppApp_dms.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace xmppApp_dms_cpp {

// Applies additions, deletions and changes of DMS members to g_cJingleData and passes them on to
// the server. Each operation checks and changes the shared data under one lock and lets the lock
// go before it sends anything. It then rewrites the touched blocks in private storage and, last,
// sends the operation message with the item. The writers copy the records under the lock and build
// their XML from the copies, so a block is stored as it stands at that moment.
buzz::QName DmsAttr(const char* name) { return buzz::QName("", name); }


// A 64-bit value has at most 20 decimal digits, so the text and its terminator fit in 32 bytes.
std::string DmsNumber(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  return text;
}

// Points into the record at a fixed byte offset, so the result lives as long as `m`; the callers
// pass the width, 68, to SafeUtf8Text.
const char* DmsName(const TDmsMember& m) { return reinterpret_cast<const char*>(&m) + DMS_MEMBER_NAME_OFFSET; }
const char* DmsReserved(const TDmsMember& m, int i) {
  return reinterpret_cast<const char*>(&m) + DMS_MEMBER_RESERVED_OFFSET + 32 * i;
}

// The four fields lie one after another, 32 bytes each: field 2 starts 64 bytes after
// DMS_MEMBER_RESERVED_OFFSET. Empty ones are written too.
void DmsSetReserved(buzz::XmlElement* item, const TDmsMember& m) {
  for (int i = 0; i < 4; ++i) item->SetAttr(DmsAttr(DMS_MEMBER_RESERVED_NAMES[i]), SafeUtf8Text(DmsReserved(m, i), 32));
}

// The "dms" operation message to the own bare JID, holding the item.
void DmsSendOperation(CXmppApp* app, const char* operation_name, buzz::XmlElement* item) {
  // The message on the stack takes over `operation` and, through it, `item`: the caller allocates
  // the item with new and must not use or delete it after this call.
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TO, WorkerOwnBareJid(app));
  message.SetAttr(buzz::QN_TYPE, "dms");
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, operation_name);
  operation->AddElement(item);
  message.AddElement(operation);
  app->SendStanza(&message);
}

// An iq set to private storage holding `document`; its id is tracked.
void DmsSendPrivateSet(CXmppApp* app, buzz::XmlElement* document) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, id);
  auto* query = new buzz::XmlElement(buzz::QName(buzz::NS_PRIVATE, "query"));
  query->AddElement(document);
  iq.AddElement(query);
  // Tracked before the iq is sent, so that the id is known whenever the result comes.
  WorkerTrackPrivateId(app, id);
  app->SendStanza(&iq);
}

}  // namespace xmppApp_dms_cpp

using namespace xmppApp_dms_cpp;

std::string WorkerOwnBareJid(CXmppApp* app) {
  XmppPump* pump = app != nullptr ? app->GetPump() : nullptr;
  std::string node;
  std::string domain;
  // The client's JID counts only once it is valid. The session's record is read with strnlen,
  // because a full field may have no terminator.
  if (pump != nullptr && pump->client() != nullptr && pump->client()->jid().IsValid()) {
    node = pump->client()->jid().node();
    domain = pump->client()->jid().domain();
  } else {
    const TJidRecord self = g_cJingleData.GetSelfJid();
    node.assign(self.node, strnlen(self.node, sizeof self.node));
    domain.assign(self.domain, strnlen(self.domain, sizeof self.domain));
  }
  // An empty node gives the domain alone, without a leading "@".
  const std::string text = node.empty() ? domain : node + "@" + domain;
  return SafeUtf8Text(text);
}

void WorkerTrackPrivateId(CXmppApp* app, const char* id) {
  XmppPump* pump = app != nullptr ? app->GetPump() : nullptr;
  if (pump != nullptr && pump->private_task() != nullptr) pump->private_task()->TrackId(id);
}

// A refused record uses up no serial number and sends nothing, since all checks come before the
// counter is raised.
uint32_t _DmsAddMember(CXmppApp* app, TDmsMember* member) {
  if (app == nullptr || member == nullptr || member->dwGroupId != SPECIAL_GROUP_SN) {
    XmppLog(XLOG_ROSTER, 1, "[_DmsAddMember]: pAppObj && ptDmsMemberSrc && SPECIAL_GROUP_SN == ptDmsMemberSrc->dwGroupId\n");
    return JINGLE_ERR_INVALID_ARG;
  }
  // The JID is terminated and lowered in a copy; of the caller's record only dwSerial changes, and
  // only on success.
  TDmsMember copy = *member;
  copy.szJid[sizeof copy.szJid - 1] = '\0';
  XmppStrToLower(copy.szJid);
  uint32_t mask = 0;
  {
    // The checks and the insertion share one lock, so no other thread holding it can add the same
    // member in between.
    JAutoLock lock;
    if (g_cJingleData.FindDmsGroup(copy.dwGroupId) == nullptr) return DMS_ERR_NO_GROUP;
    if (g_cJingleData.IsDmsMemberInGroup(copy.dwGroupId, copy)) return DMS_ERR_IN_GROUP;
    // Only type 0 is compared with the own JID; when either text does not parse, the member is
    // accepted.
    if (copy.dwType == 0) {
      TJidRecord own = {};
      TJidRecord other = {};
      if (Str2Jid(WorkerOwnBareJid(app).c_str(), &own) == 0 && Str2Jid(copy.szJid, &other) == 0 &&
          IsSameJid(own, other)) {
        return DMS_ERR_OWN_JID;
      }
    }
    // The counter holds the last number given out: at 41 the new member gets 42.
    copy.dwSerial = ++g_cJingleData.m_dwDmsMemberSerial;
    g_cJingleData.AddDmsMember(copy, &mask);
  }
  member->dwSerial = copy.dwSerial;
  SaveDmsMemberBlocks(app, mask);
  auto* item = new buzz::XmlElement(DmsAttr("item"));
  item->SetAttr(DmsAttr("id"), DmsNumber(copy.dwSerial));
  item->SetAttr(DmsAttr("parentid"), DmsNumber(copy.dwGroupId));
  item->SetAttr(DmsAttr("name"), SafeUtf8Text(DmsName(copy), 68));
  item->SetAttr(DmsAttr("jid"), SafeUtf8Text(copy.szJid, sizeof copy.szJid));
  item->SetAttr(DmsAttr("type"), DmsNumber(copy.dwType));
  DmsSetReserved(item, copy);
  DmsSendOperation(app, "add member", item);
  return 0;
}

// Number 0 names no member and is refused before the lookup.
uint32_t _DmsDelMember(CXmppApp* app, uint64_t member_id) {
  if (app == nullptr || member_id == 0) {
    XmppLog(XLOG_ROSTER, 1, "[_DmsDelMember]: dwMemberId > 0\n");
    return JINGLE_ERR_INVALID_ARG;
  }
  int32_t block = -1;
  {
    JAutoLock lock;
    if (g_cJingleData.FindDmsMember(member_id) == nullptr) return DMS_ERR_NOT_FOUND;
    block = g_cJingleData.DelDmsMember(member_id);
  }
  // DelDmsMember gives the block the member was in: block 3 makes the mask 8. A negative result
  // stores nothing, but the deletion is still announced.
  if (block >= 0) SaveDmsMemberBlocks(app, 1u << block);
  auto* item = new buzz::XmlElement(DmsAttr("item"));
  item->SetAttr(DmsAttr("id"), DmsNumber(member_id));
  DmsSendOperation(app, "delete member", item);
  return 0;
}

// The record is found by its serial number, and `stored` may be used only while the lock is held.
uint32_t _DmsModifyMember(CXmppApp* app, const TDmsMember* member) {
  if (app == nullptr || member == nullptr) {
    XmppLog(XLOG_ROSTER, 1, "[_DmsModifyMember]: pAppObj && ptDmsMember\n");
    return JINGLE_ERR_INVALID_ARG;
  }
  uint32_t mask = 0;
  {
    JAutoLock lock;
    const TDmsMember* stored = g_cJingleData.FindDmsMember(member->dwSerial);
    if (stored == nullptr) return DMS_ERR_NO_MEMBER;
    TDmsMember copy = *member;
    // The JID of a member cannot be changed here: the stored one replaces whatever the caller's
    // record holds.
    std::memcpy(copy.szJid, stored->szJid, sizeof copy.szJid);
    mask = g_cJingleData.ModifyDmsMember(copy);
  }
  SaveDmsMemberBlocks(app, mask);
  auto* item = new buzz::XmlElement(DmsAttr("item"));
  item->SetAttr(DmsAttr("id"), DmsNumber(member->dwSerial));
  // The announcement carries only the id, the name and the reserved fields.
  item->SetAttr(DmsAttr("name"), SafeUtf8Text(DmsName(*member), 68));
  DmsSetReserved(item, *member);
  DmsSendOperation(app, "modify member", item);
  return 0;
}

// A mask of 5 rewrites blocks 0 and 2, each with an iq of its own; a mask of 0 sends nothing.
void SaveDmsMemberBlocks(CXmppApp* app, uint32_t mask) {
  if (app == nullptr) return;
  for (uint32_t block = 0; block < DMS_MEMBER_BLOCKS; ++block) {
    if ((mask & (1u << block)) == 0) continue;
    char ns[128] = {};
    buzz::GetDmsMembersNamespace(ns, sizeof ns, block);
    std::vector<TDmsMember> entries;
    {
      JAutoLock lock;
      // The records are copied, not their pointers, because another thread may free a member once
      // the lock is gone.
      for (const TDmsMember* m : g_cJingleData.m_vDmsMembers[block]) entries.push_back(*m);
    }
    auto* document = new buzz::XmlElement(buzz::QName(ns, "member"));
    for (const TDmsMember& m : entries) {
      auto* item = new buzz::XmlElement(DmsAttr("item"));
      item->SetAttr(DmsAttr("jid"), SafeUtf8Text(m.szJid, sizeof m.szJid));
      item->SetAttr(DmsAttr("id"), DmsNumber(m.dwSerial));
      item->SetAttr(DmsAttr("parentid"), DmsNumber(m.dwGroupId));
      item->SetAttr(DmsAttr("name"), SafeUtf8Text(DmsName(m), 68));
      item->SetAttr(DmsAttr("type"), DmsNumber(m.dwType));
      DmsSetReserved(item, m);
      document->AddElement(item);
    }
    // A block without members is sent as an empty document; that is how the deletion of its last
    // member reaches the storage.
    DmsSendPrivateSet(app, document);
  }
}

// The groups are not split into blocks: any change rewrites the whole list, and an empty list is
// stored as well.
void SaveDmsGroups(CXmppApp* app) {
  if (app == nullptr) return;
  std::vector<TDmsGroup> groups;
  {
    JAutoLock lock;
    for (const TDmsGroup* g : g_cJingleData.m_vDmsGroups) groups.push_back(*g);
  }
  auto* document = new buzz::XmlElement(buzz::QName(NS_QUORVAN_DMS_GROUP, "group"));
  for (const TDmsGroup& g : groups) {
    auto* item = new buzz::XmlElement(DmsAttr("item"));
    item->SetAttr(DmsAttr("id"), DmsNumber(g.dwGroupId));
    item->SetAttr(DmsAttr("parentid"), DmsNumber(g.dwParentId));
    item->SetAttr(DmsAttr("name"), SafeUtf8Text(g.szName, sizeof g.szName));
    document->AddElement(item);
  }
  DmsSendPrivateSet(app, document);
}

// Defined here because the header only declares XmlElement, and the delete needs the complete type
// to run its destructor.
StanzaParam::~StanzaParam() { delete m_pElement; }
