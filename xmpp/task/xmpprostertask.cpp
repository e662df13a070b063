// XmppRosterTask: the roster query, its result (the server's roster or the
// saved roster file), the roster pushes and the removal of contacts that are
// neither subscribed nor asked.

#include "task/xmpprostertask.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/jid.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmpprostertask {
namespace {

constexpr const char* kRosterTaskNs = "jabber:iq:roster";
// Kept below zero so that it can't be mistaken for a stored subscription value: RosterTaskRead
// takes over only values above 0, and HandlePush tests for this one before it touches the contact.
constexpr int32_t kRosterTaskRemove = -1;

// Built on the first call, so it doesn't depend on the order in which the globals of other source
// files are constructed.
const QName& QnRosterQuery() {
  static const QName name(kRosterTaskNs, "query");
  return name;
}
const QName& QnVer() {
  static const QName name("", "ver");
  return name;
}

// "from" 1, "to" 2, "both" 3, "remove" -1, anything else (or nothing) 0.
int32_t RosterTaskSubscription(const std::string& text) {
  if (text == "from") return ROSTER_SUB_FROM;
  if (text == "to") return ROSTER_SUB_TO;
  if (text == "both") return ROSTER_SUB_BOTH;
  if (text == "remove") return kRosterTaskRemove;
  return ROSTER_SUB_NONE;
}

// The bitrate and type of an item: in a push only in quor:roster, in a
// result by local name in any namespace.
void RosterTaskExtension(const XmlElement* item, bool push, char* bitrate, size_t bitrate_size, uint32_t* type) {
  const XmlElement* b = push ? item->FirstNamed(QName(NS_QUOR_ROSTER, "bitrate"))
                             : GetFirstNamedElementByLocalPart(item, "bitrate");
  const XmlElement* t =
      push ? item->FirstNamed(QName(NS_QUOR_ROSTER, "type")) : GetFirstNamedElementByLocalPart(item, "type");
  CopyXmppText(b != nullptr ? b->Attr(QN_VALUE).c_str() : "", bitrate, bitrate_size);
  *type = 0;
  // The number is read from the start of the text: "12abc" gives 12, while "abc" or a missing
  // element leaves the type at 0. That 0 matters, as it is one of the three conditions under which
  // HandleResult asks for a contact's removal.
  int value = 0;
  if (t != nullptr && std::sscanf(t->Attr(QN_VALUE).c_str(), " %d", &value) == 1) *type = static_cast<uint32_t>(value);
}

// The group names of an item (local name "group", any namespace); one
// empty name when it has none.
std::vector<std::string> RosterTaskGroups(const XmlElement* item) {
  std::vector<std::string> names;
  for (const XmlElement* c = item->FirstElement(); c != nullptr; c = c->NextElement()) {
    if (c->Name().LocalPart() != "group") continue;
    char name[68];
    CopyXmppText(c->BodyText().c_str(), name, sizeof(name));
    names.push_back(name);
  }
  // Gives the callers' loops one pass at least, so a contact without groups still becomes a member
  // of the group with the empty name.
  if (names.empty()) names.push_back("");
  return names;
}

// The roster fields of one item.
struct RosterTaskItem {
  TJidRecord jid = {};
  // The address as the item wrote it; SendRemoval sends back this text and not a form rebuilt from
  // the parsed record.
  std::string jid_text;
  int32_t subscription = 0;
  TRosterMember member;
  bool ok = false;  // the JID was read whole
};

// A JID that does not parse (a part over 63 bytes would be left empty and
// collide with every such contact): logged, and the item is skipped.
bool RosterTaskJid(const std::string& text, TJidRecord* jid) {
  if (Str2Jid(text.c_str(), jid) == 0) return true;
  XmppLog(XLOG_ROSTER, 100, "[XmppRosterTask]: roster item with an unusable jid [%.80s], skipped\n", text.c_str());
  return false;
}

// Fills the record even when the address can't be read, so a caller has to test `ok` before using
// it, or check the address first as HandlePush does.
RosterTaskItem RosterTaskRead(const XmlElement* item, bool push) {
  RosterTaskItem out;
  out.jid_text = item->Attr(QName("", "jid"));
  out.ok = RosterTaskJid(out.jid_text, &out.jid);
  out.subscription = RosterTaskSubscription(item->Attr(QName("", "subscription")));
  TRosterMember& m = out.member;
  m.jid = out.jid;
  CopyXmppText(item->Attr(QN_NAME).c_str(), m.szName, sizeof(m.szName));
  // "remove" (-1) and an unknown word (0) both end as ROSTER_SUB_NONE; casting -1 directly would
  // store 4294967295.
  m.dwSubscription = out.subscription > 0 ? static_cast<uint32_t>(out.subscription) : ROSTER_SUB_NONE;
  m.dwAsk = item->Attr(QName("", "ask")) == "subscribe" ? 1 : 0;
  m.qwReserved = 0;
  RosterTaskExtension(item, push, m.szBitrate, sizeof(m.szBitrate), &m.dwType);
  return out;
}

// Copies as many bytes as the contact's arrays hold, so the arrays of TRosterMember must not be
// shorter than those of TMemberGroup. The contact's group names are left alone; the callers keep
// them separately.
void RosterTaskFillContact(TMemberGroup* contact, const TRosterMember& m) {
  std::memcpy(contact->szName, m.szName, sizeof(contact->szName));
  contact->dwSubscription = m.dwSubscription;
  contact->dwAsk = m.dwAsk;
  contact->qwReserved = 0;
  std::memcpy(contact->szBitrate, m.szBitrate, sizeof(contact->szBitrate));
  contact->dwType = m.dwType;
}

// An item may name the same group twice; the name is kept once, at its first place.
void RosterTaskAddGroupName(TMemberGroup* contact, const char* name) {
  for (const std::string& kept : contact->groupNames) {
    if (kept == name) return;
  }
  contact->groupNames.push_back(name);
}

// The contact record of the bare JID gets the group's name (its list is
// emptied first on the item's first group).
void AddRosterContactGroup(const TJidRecord& jid, const char* name, bool first) {
  TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(jid);
  if (first) contact->groupNames.clear();
  RosterTaskAddGroupName(contact, name);
}

// Sends nothing when RosterMemberRecord can't make a record for this member and group.
void RosterTaskNotifyMember(uint32_t id, const TRosterMember& m, uint32_t group_id) {
  TRosterMemberInfo info = {};
  if (!jingle_data_roster::RosterMemberRecord(m, group_id, &info)) return;
  g_cJingleData.Notify(id, &info, sizeof(info));
}

// A push comes from the server for the own account: no "from", or the own
// bare JID.
bool RosterTaskPushSenderOk(XmppTask* task, const XmlElement* stanza) {
  if (!stanza->HasAttr(QN_FROM) || stanza->Attr(QN_FROM).empty()) return true;
  const Jid from(stanza->Attr(QN_FROM));
  // The address has to equal the bare one: for the account user@host, a push from user@host passes
  // and one from user@other doesn't.
  return from.IsValid() && from == OwnJid(task).BareJid();
}

// The roster result comes from the server for the own account: no "from",
// the own bare JID or the server's domain.
bool RosterTaskResultSenderOk(XmppTask* task, const XmlElement* stanza) {
  if (RosterTaskPushSenderOk(task, stanza)) return true;
  const Jid from(stanza->Attr(QN_FROM));
  return from.IsValid() && from == Jid(OwnJid(task).domain());
}

}  // namespace
}  // namespace xmpprostertask

using namespace xmpprostertask;

XmppRosterTask::XmppRosterTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppRosterTask::~XmppRosterTask() = default;

int XmppRosterTask::ProcessStart() {
  // The query goes out once per task object, even if the start state is entered again.
  // STATE_BLOCKED then keeps the task waiting, and the answers arrive through HandleStanza.
  if (!requested_) {
    // The saved roster's version is the client's until the server answers
    // (the file is written again with it).
    std::string version;
    {
      JAutoLock lock;
      char* kept = g_cJingleData.m_szRosterVersion;
      // Without saved roster data the version is emptied, and an empty `ver` asks the server for
      // the whole roster. The text is copied to a local string because the shared buffer may only
      // be read under the lock, which ends with this block.
      if (g_cJingleData.GetRosterData(kept, sizeof(g_cJingleData.m_szRosterVersion)) == 0) kept[0] = '\0';
      version = kept;
    }
    RequestRoster(version.c_str());
  }
  return STATE_BLOCKED;
}

void XmppRosterTask::RequestRoster(const char* version) {
  requested_ = true;
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof(id), "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  // The element belongs to `iq` once added and is freed with it, so it must not be deleted here.
  auto* query = new XmlElement(QnRosterQuery());
  query->SetAttr(QnVer(), version != nullptr ? version : "");
  iq.AddElement(query);
  TPendingAck pending;
  pending.dwKind = kRosterQueryKind;
  CopyXmppText(id, pending.szId, sizeof(pending.szId));
  pending.dwTick = JGetTickCount();
  // Registered before the stanza is sent: HandleStanza drops a result whose id isn't pending, and
  // a quick answer could otherwise come before its id is known.
  AddIqId(pending);
  SendTaskStanza(this, &iq);
}

// Only asks the server; the local records stay until its push arrives at HandlePush. The id isn't
// added to the pending list, so the result of this request is not taken for a roster.
void XmppRosterTask::SendRemoval(const std::string& jid) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof(id), "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_SET);
  iq.SetAttr(QN_ID, id);
  auto* query = new XmlElement(QnRosterQuery());
  auto* item = new XmlElement(QName(kRosterTaskNs, "item"));
  item->SetAttr(QName("", "jid"), jid);
  item->SetAttr(QName("", "subscription"), "remove");
  query->AddElement(item);
  iq.AddElement(query);
  SendTaskStanza(this, &iq);
}

bool XmppRosterTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  // Held through the whole of HandlePush or HandleResult, which change the shared roster without
  // locking it themselves.
  JAutoLock lock;
  const std::string& type = stanza->Attr(QN_TYPE);
  if (type == STR_SET) return HandlePush(stanza);
  if (type == STR_RESULT) {
    if (!RosterTaskResultSenderOk(this, stanza)) {
      XmppLog(XLOG_ROSTER, 100, "[XmppRosterTask]: result from [%s] is no roster answer, ignored\n",
              stanza->Attr(QN_FROM).c_str());
      return false;
    }
    if (!IfExistIqId(this, stanza->Attr(QN_ID).c_str(), true)) return false;
    return HandleResult(stanza);
  }
  return false;
}

// Picks the source of the items, then builds groups, members and contacts from them in one way.
// With a saved roster of version "v7", a result without a child or with a query of version "v7"
// uses the saved items; a query of version "v8" uses its own.
bool XmppRosterTask::HandleResult(const XmlElement* stanza) {
  const XmlElement* q = stanza->FirstElement();
  const XmlElement* c = g_cJingleData.m_pRosterDoc;
  const bool q_is_roster = q != nullptr && q->Name() == QnRosterQuery();
  std::vector<const XmlElement*> items;
  if (c != nullptr && (q == nullptr || (q_is_roster && q->Attr(QnVer()) == c->Attr(QnVer())))) {
    // Unchanged on the server: the saved roster.
    XmppLog(XLOG_ROSTER, 254, "[XmppRosterTask]: roster unchanged, version [%s], taken from the file\n",
            c->Attr(QnVer()).c_str());
    // The groups have their own list in the saved roster, so a group that no contact names is
    // restored too.
    if (const XmlElement* groups = GetFirstNamedElementByLocalPart(c, "groups")) {
      for (const XmlElement* g = groups->FirstElement(); g != nullptr; g = g->NextElement()) {
        if (g->Name().LocalPart() != "group") continue;
        char name[68];
        CopyXmppText(g->BodyText().c_str(), name, sizeof(name));
        g_cJingleData.AddGroup(name);
      }
    }
    if (const XmlElement* contacts = GetFirstNamedElementByLocalPart(c, "contacts")) {
      for (const XmlElement* i = contacts->FirstElement(); i != nullptr; i = i->NextElement()) {
        if (i->Name().LocalPart() == "item") items.push_back(i);
      }
    }
  } else if (q_is_roster) {
    // Only a roster from the server brings a new version and sets the changed mark; the saved
    // roster leaves both as they were.
    CopyXmppText(q->Attr(QnVer()).c_str(), g_cJingleData.m_szRosterVersion, sizeof(g_cJingleData.m_szRosterVersion));
    g_cJingleData.m_bRosterChanged = 1;
    for (const XmlElement* i = q->FirstElement(); i != nullptr; i = i->NextElement()) {
      if (i->Name().LocalPart() == "item") items.push_back(i);
    }
  } else {
    XmppLog(XLOG_ROSTER, 100, "[XmppRosterTask]: roster result without a roster and no saved roster\n");
    return false;
  }

  g_cJingleData.AddGroup("");
  for (const XmlElement* item : items) {
    RosterTaskItem read = RosterTaskRead(item, false);
    if (!read.ok) continue;
    bool first = true;
    for (const std::string& name : RosterTaskGroups(item)) {
      TRosterGroup* group = g_cJingleData.AddGroup(name.c_str());
      if (group == nullptr) continue;
      // A fresh copy for each group, since AddMember gets a pointer to it and may write to it;
      // nothing from one group carries over to the next.
      TRosterMember member = read.member;
      if (g_cJingleData.AddMember(group, &member) == 0) {
        XmppTimedLog("== Failed to AddMember(), %s, %u \n", "talk/xmpp/task/xmppRosterTask",
                     static_cast<unsigned>(__LINE__));
      }
      AddRosterContactGroup(read.jid, group->szName, first);
      // Cleared only after a group was really obtained. If AddGroup fails for the first name, the
      // contact's old group list is emptied at the next name that succeeds.
      first = false;
    }
    RosterTaskFillContact(g_cJingleData.FindOrAddMemberGroup(read.jid), read.member);
    // Neither subscribed nor asked: taken off the server's roster (its push
    // then removes the contact here).
    if (read.member.dwSubscription == ROSTER_SUB_NONE && read.member.dwAsk == 0 && read.member.dwType == 0) {
      SendRemoval(read.jid_text);
    }
  }
  TRosterGroup* head = g_cJingleData.m_pRosterGroups;
  g_cJingleData.Notify(ON_ROSTER_LOADED, &head, sizeof(head));
  // From here on HandlePush applies pushes instead of only answering them. The lock is still held,
  // so the pushes caused by the removals above find the mark set.
  g_cJingleData.m_bRosterReceived = 1;
  g_cJingleData.SaveRoster2File();
  g_cJingleData.Notify(ON_MEMBERS_DATA_READY, nullptr, 0);
  return true;
}

// Returns false only when the stanza holds no roster query, which leaves it to other tasks. A push
// from a wrong sender counts as handled but gets no answer.
bool XmppRosterTask::HandlePush(const XmlElement* stanza) {
  const XmlElement* query = stanza->FirstElement();
  if (query == nullptr || query->Name() != QnRosterQuery()) return false;
  if (!RosterTaskPushSenderOk(this, stanza)) {
    XmppLog(XLOG_ROSTER, 100, "[XmppRosterTask]: roster push from [%s] ignored\n", stanza->Attr(QN_FROM).c_str());
    return true;
  }
  XmlElement answer(QN_IQ);
  answer.SetAttr(QN_TYPE, STR_RESULT);
  answer.SetAttr(QN_ID, stanza->Attr(QN_ID));
  // Until a roster has been taken there is nothing to update: the push is acknowledged, and
  // neither the version nor a contact changes.
  if (g_cJingleData.m_bRosterReceived == 0) {
    SendTaskStanza(this, &answer);
    return true;
  }
  CopyXmppText(query->Attr(QnVer()).c_str(), g_cJingleData.m_szRosterVersion,
               sizeof(g_cJingleData.m_szRosterVersion));
  g_cJingleData.m_bRosterChanged = 1;

  for (const XmlElement* item = query->FirstNamed(QName(kRosterTaskNs, "item")); item != nullptr;
       item = item->NextNamed(QName(kRosterTaskNs, "item"))) {
    const int32_t subscription = RosterTaskSubscription(item->Attr(QName("", "subscription")));
    TJidRecord jid = {};
    if (!RosterTaskJid(item->Attr(QName("", "jid")), &jid)) continue;
    // Tested before the removal, so an item marked this way changes nothing, even with
    // subscription "remove".
    if (item->Attr(QName("", "contacts")) == "no") continue;
    if (subscription == kRosterTaskRemove) {
      g_cJingleData.RemoveContact(jid);
      continue;
    }
    RosterTaskItem read = RosterTaskRead(item, true);
    std::vector<std::string> old_groups;
    TMemberGroup* contact = g_cJingleData.FindMemberGroup(jid);
    if (contact != nullptr) {
      // The former groups are set aside before the contact is cleared. Names the push repeats are
      // struck from this list, and the rest are groups the contact has left. With old groups A and
      // B and a push naming B and C, B is struck, C is added and A remains to be left.
      old_groups = std::move(contact->groupNames);
      CJingleData::ClearContactRoster(contact);
    } else {
      contact = g_cJingleData.FindOrAddMemberGroup(jid);
    }
    RosterTaskFillContact(contact, read.member);

    for (const std::string& name : RosterTaskGroups(item)) {
      uint32_t created = 0;
      TRosterGroup* group = g_cJingleData.AddGroup(name.c_str(), &created);
      if (group == nullptr) continue;
      // The new group is announced before the member event below, which refers to it by its id.
      if (created != 0) {
        const TRosterGroupInfo info = jingle_data_roster::RosterGroupRecord(&g_cJingleData, *group);
        g_cJingleData.Notify(ON_GROUP_ADDED, &info, sizeof(info));
      }
      TRosterMember member = read.member;
      uint32_t changed = 0, shown = 0, hidden = 0;
      if (g_cJingleData.AddMember(group, &member, nullptr, &changed, &shown, &hidden) == 0) {
        for (auto it = old_groups.begin(); it != old_groups.end(); ++it) {
          if (*it != group->szName) continue;
          // Erasing invalidates the iterator, so the loop has to end right after it.
          old_groups.erase(it);
          break;
        }
      }
      // At most one event per group, in this order of precedence: appearing, disappearing, then a
      // mere change.
      if (shown != 0) {
        RosterTaskNotifyMember(ON_MEMBER_ADDED, member, group->dwGroupId);
      } else if (hidden != 0) {
        // Must be read after AddMember, because RosterTaskRead doesn't set the member id.
        const uint32_t id = member.dwMemberId;
        g_cJingleData.Notify(ON_MEMBER_DELETED, &id, sizeof(id));
      } else if (changed != 0) {
        RosterTaskNotifyMember(ON_MEMBER_MODIFIED, member, group->dwGroupId);
      }
      RosterTaskAddGroupName(contact, group->szName);
    }

    for (const std::string& name : old_groups) {
      TRosterGroup* group = g_cJingleData.FindGroupByName(name.c_str());
      if (group == nullptr) continue;
      // The contact leaves first, as its own membership would otherwise keep the group from being
      // empty. The group may be gone after the second call, so the pointer must not be used again.
      g_cJingleData.LeaveGroup(group, jid);
      g_cJingleData.DeleteGroupIfEmpty(group);
    }
  }
  // One answer and one save for the whole push, after all its items; skipped items don't hold back
  // the acknowledgement.
  SendTaskStanza(this, &answer);
  g_cJingleData.SaveRoster2File();
  return true;
}

}  // namespace buzz
