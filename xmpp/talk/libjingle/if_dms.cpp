// The flat API of the XMPP client: DMS roster groups and members, checked
// against and read from the client data's roster (under its data lock).

#include <cstring>
#include <string>
#include <vector>

#include "talk/libjingle/if_internal.h"
#include "talk/libjingle/jingleMsgs.h"

namespace {

constexpr uint32_t kIfDmsMaxGroups = 128;
constexpr uint32_t kIfDmsMaxMembers = 256;
constexpr uint64_t kIfDmsDefaultGroup = 1;

bool IfDmsReady() { return g_cJingleData.IsDmsReady(); }

// Same member text, ignoring the case of ASCII letters.
bool IfDmsSameText(const char* a, const char* b) { return JStrNCaseCmp(a, b, 64) == 0; }

// A member's JID text as the API records carry it.
std::string IfDmsMemberText(const TRosterMember& member) {
  char text[200];
  FormatJid(&member.jid, text, sizeof(text));
  return text;
}

}  // namespace

namespace LibJingleEx {

uint32_t DmsAddGroup(void* handle, const TDmsGroup* group) {
  LogEntry("DmsAddGroup");
  uint32_t rc = group == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsAddGroup", rc);
  if (group->dwParentId != 0) return JINGLE_ERR_NESTED_GROUP;
  {
    JAutoLock lock;
    if (!g_cJingleData.IsDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
    if (g_cJingleData.CountDmsGroups() >= kIfDmsMaxGroups) return JINGLE_ERR_MAX_GROUPS;
  }
  TDmsGroup body = *group;
  body.szName[sizeof(body.szName) - 1] = '\0';
  PostEvent(EV_MT_JINGLE_DMSADDGROUP_CMD, {{&body, sizeof(body)}});
  return Success("DmsAddGroup");
}

uint32_t DmsDelGroup(void* handle, uint32_t group_id, uint32_t option) {
  LogEntry("DmsDelGroup");
  uint32_t rc = group_id == 0 ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsDelGroup", rc);
  if (!IfDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
  PostEvent(EV_MT_JINGLE_DMSDELGROUP_CMD, {{&group_id, 4}, {&option, 4}});
  return Success("DmsDelGroup");
}

uint32_t DmsModifyGroup(void* handle, const TDmsGroup* group) {
  LogEntry("DmsModifyGroup");
  uint32_t rc = group == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsModifyGroup", rc);
  TDmsGroup body = *group;
  body.szName[sizeof(body.szName) - 1] = '\0';
  {
    JAutoLock lock;
    if (!g_cJingleData.IsDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
    if (body.dwParentId != 0) return JINGLE_ERR_NESTED_GROUP;
    if (body.dwGroupId == kIfDmsDefaultGroup) return JINGLE_ERR_DEFAULT_GROUP;
    TRosterGroup* entry = g_cJingleData.FindGroup(static_cast<uint32_t>(body.dwGroupId));
    if (entry == nullptr || entry->dwGroupId != body.dwGroupId) return JINGLE_ERR_NO_SUCH_GROUP;
    if (entry->bRemoved) return JINGLE_ERR_GROUP_REMOVED;
    if (strncmp(entry->szName, body.szName, sizeof(entry->szName)) == 0) return Success("DmsModifyGroup");
    TRosterGroup* other = g_cJingleData.FindGroupByName(body.szName);
    if (other != nullptr && other != entry) return JINGLE_ERR_GROUP_NAME_TAKEN;
  }
  PostEvent(EV_MT_JINGLE_DMSMDYGROUP_CMD, {{&body, sizeof(body)}});
  return Success("DmsModifyGroup");
}

uint32_t DmsQuerySubGroups(void* /*handle*/, uint32_t flag, TDmsGroup* groups, uint32_t* count,
                           uint32_t* position) {
  if (!g_cJingleData.IsLoginReady()) return JINGLE_ERR_NOT_LOGIN;
  return g_cJingleData.DmsQuerySubGroups(flag, groups, count, position);
}

uint32_t DmsQueryGroupDepth(void* /*handle*/, void* /*unused*/, uint32_t* out) {
  if (out != nullptr) *out = 0;
  return 0;
}

uint32_t DmsAddMember(void* handle, const TDmsMember* member) {
  LogEntry("DmsAddMember");
  if (member == nullptr || member->dwGroupId == 0) return Failure("DmsAddMember", JINGLE_ERR_INVALID_ARG);
  if (!g_cJingleData.IsLoginReady()) return Failure("DmsAddMember", JINGLE_ERR_NOT_LOGIN);
  if (handle == nullptr) return Failure("DmsAddMember", JINGLE_ERR_INVALID_ARG);
  TDmsMember body = *member;
  body.szJid[sizeof(body.szJid) - 1] = '\0';
  {
    JAutoLock lock;
    if (!g_cJingleData.IsDmsReady()) {
      XmppLog(XLOG_IF, 254, "DmsAddMember err roster not ready!\n");
      return JINGLE_ERR_DMS_NOT_READY;
    }
    TJidRecord jid = {};
    ::Str2Jid(body.szJid, &jid);
    const TJidRecord self = g_cJingleData.GetSelfJid();
    if (body.dwType == 0 && strncmp(jid.node, self.node, 64) == 0 && strncmp(jid.domain, self.domain, 64) == 0) {
      XmppLog(XLOG_IF, 254, "DmsAddMember self!\n");
      return JINGLE_ERR_SELF_MEMBER;
    }
    if (body.dwType != 0 && !CheckMemberJid(body.szJid)) {
      XmppLog(XLOG_IF, 254, "DmsAddMember err invalid jid!\n");
      return JINGLE_ERR_INVALID_JID;
    }
    if (g_cJingleData.CountVisibleMembers() >= kIfDmsMaxMembers) return JINGLE_ERR_MAX_MEMBERS;
    TRosterGroup* group = g_cJingleData.FindGroup(static_cast<uint32_t>(body.dwGroupId));
    if (group == nullptr) {
      XmppLog(XLOG_IF, 254, "DmsAddMember err no such group!\n");
      return JINGLE_ERR_NO_SUCH_GROUP;
    }
    for (const TRosterMember* entry = group->pChild; entry != nullptr; entry = entry->pNext) {
      if (IfDmsMemberText(*entry) != body.szJid) continue;
      if (IsUnlinkedRosterItem(*entry)) break;
      XmppLog(XLOG_IF, 254, "DmsAddMember err exist!\n");
      return JINGLE_ERR_MEMBER_EXISTS;
    }
  }
  PostEvent(EV_MT_JINGLE_DMSADDMEMBER_CMD, {{&body, sizeof(body)}});
  return Success("DmsAddMember");
}

uint32_t DmsDelMember(void* handle, uint32_t member_id) {
  LogEntry("DmsDelMember");
  uint32_t rc = member_id == 0 ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsDelMember", rc);
  if (!IfDmsReady()) {
    XmppLog(XLOG_IF, 254, "DmsDelMember err invalid argument!\n");
    return JINGLE_ERR_DMS_NOT_READY;
  }
  PostEvent(EV_MT_JINGLE_DMSDELMEMBER_CMD, {{&member_id, 4}});
  return Success("DmsDelMember");
}

uint32_t DmsModifyMember(void* handle, const TDmsMember* member) {
  LogEntry("DmsModifyMember");
  uint32_t rc = (member == nullptr || member->dwSerial == 0) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsModifyMember", rc);
  if (!IfDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
  TDmsMember body = *member;
  body.szJid[sizeof(body.szJid) - 1] = '\0';
  PostEvent(EV_MT_JINGLE_DMSMDYMEMBER_CMD, {{&body, sizeof(body)}});
  return Success("DmsModifyMember");
}

uint32_t DmsMoveMember(void* handle, uint32_t member_id, uint32_t group_id) {
  LogEntry("DmsMoveMember");
  uint32_t rc = (member_id == 0 || group_id == 0) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsMoveMember", rc);
  if (!IfDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
  TDmsMove body = {};
  body.adwMemberIds[0] = member_id;
  body.dwCount = 1;
  body.dwTargetGroup = group_id;
  PostEvent(EV_MT_JINGLE_DMSMOVEMEMBER_CMD, {{&body, sizeof(body)}});
  return Success("DmsMoveMember");
}

uint32_t DmsQueryMembers(void* /*handle*/, uint32_t group_id, TDmsMember* members, uint32_t* count,
                         uint32_t* position, uint32_t* next) {
  const uint32_t rc = g_cJingleData.IsLoginReady()
                          ? g_cJingleData.DmsQueryMembers(group_id, members, count, position, next)
                          : static_cast<uint32_t>(JINGLE_ERR_NOT_LOGIN);
  XmppLog(XLOG_IF, 254, "DmsQueryMembers return[%d]!\n", static_cast<int>(rc));
  return rc;
}

uint32_t DmsGetPresenceByGroup(void* /*handle*/, TDmsPresence* out, uint32_t* count, uint32_t group_id,
                               uint32_t* position) {
  const uint32_t rc = g_cJingleData.IsLoginReady() ? g_cJingleData.DmsGetPresenceByGroup(out, count, group_id, position)
                                                   : static_cast<uint32_t>(JINGLE_ERR_NOT_LOGIN);
  XmppLog(XLOG_IF, 254, "DmsGetPresenceByGroup return[%d]!\n", static_cast<int>(rc));
  return rc;
}

uint32_t DmsGetPresenceByGroup2(void* /*handle*/, const char* resources, uint32_t resource_count,
                                TMemberCapability* out, uint32_t* count, uint32_t group_id, uint32_t* position) {
  XmppLog(XLOG_IF, 254, "DmsGetPresenceByGroup 2!\n");
  if (!g_cJingleData.IsLoginReady()) {
    XmppLog(XLOG_IF, 100, "DmsGetPresenceByGroup 2 failed[%d]!\n", static_cast<int>(JINGLE_ERR_NOT_LOGIN));
    return JINGLE_ERR_NOT_LOGIN;
  }
  const uint32_t rc =
      g_cJingleData.DmsGetPresenceByGroup2(resources, resource_count, out, count, group_id, position);
  XmppLog(XLOG_IF, 254, "DmsGetPresenceByGroup 2 return[%d]!\n", static_cast<int>(rc));
  return rc;
}

// The short presence entries: the JID, the best presence and the any-audio
// flag of each visible member, read from the presence records.
uint32_t DmsGetPresenceByGroup2(void* handle, const char* resources, uint32_t resource_count, TDmsPresence2* out,
                                uint32_t* count, uint32_t group_id, uint32_t* position) {
  if (out == nullptr || count == nullptr) return JINGLE_ERR_INVALID_ARG;
  std::vector<TMemberCapability> records(*count);
  const uint32_t rc =
      DmsGetPresenceByGroup2(handle, resources, resource_count, records.data(), count, group_id, position);
  if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) return rc;
  for (uint32_t i = 0; i < *count; ++i) {
    out[i] = {};
    ::Str2Jid(records[i].szJid, &out[i].jid);
    out[i].nPresence = static_cast<int32_t>(records[i].dwPresence);
    out[i].bAudio = records[i].bAnyAudio;
  }
  return rc;
}

uint32_t DmsBatchAddMembers(void* handle, TDmsMember* members, uint32_t count, uint32_t group_id) {
  XmppLog(XLOG_IF, 254, "DmsBatchAddMembers, count[%d]!\n", static_cast<int>(count));
  uint32_t rc = (members == nullptr || count == 0 || group_id == 0) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsBatchAddMembers", rc);
  std::vector<const TDmsMember*> distinct;
  uint32_t visible = 0;
  {
    JAutoLock lock;
    if (!g_cJingleData.IsDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
    if (g_cJingleData.FindGroup(group_id) == nullptr) return JINGLE_ERR_NO_SUCH_GROUP;
    visible = g_cJingleData.CountVisibleMembers();
    if (visible >= kIfDmsMaxMembers) return JINGLE_ERR_MAX_MEMBERS;
  }
  for (uint32_t i = 0; i < count; ++i) {
    bool seen = false;
    for (const TDmsMember* kept : distinct) seen = seen || IfDmsSameText(kept->szJid, members[i].szJid);
    if (!seen) distinct.push_back(&members[i]);
  }
  const uint32_t room = kIfDmsMaxMembers - visible;
  const uint32_t taken = distinct.size() <= room ? static_cast<uint32_t>(distinct.size()) : room;
  XmppLog(XLOG_IF, 254, "DmsBatchAddMembers, dwLoopCnt[%d]!\n", static_cast<int>(taken));
  for (uint32_t i = 0; i < taken; ++i) {
    TDmsMember body = *distinct[i];
    body.szJid[sizeof(body.szJid) - 1] = '\0';
    body.dwGroupId = (body.dwGroupId & ~0xFFFFFFFFull) | group_id;
    PostEvent(EV_MT_JINGLE_DMSADDMEMBER_CMD, {{&body, sizeof(body)}});
  }
  if (taken < distinct.size()) return Failure("DmsBatchAddMembers", JINGLE_ERR_MEMBERS_LEFT_OUT);
  return Success("DmsBatchAddMembers");
}

uint32_t DmsBatchDelMembers(void* handle, const uint32_t* ids, uint32_t count) {
  LogEntry("DmsBatchDelMembers");
  uint32_t rc = (ids == nullptr || count == 0) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("DmsBatchDelMembers", rc);
  for (uint32_t i = 0; i < count; ++i) PostEvent(EV_MT_JINGLE_DMSDELMEMBER_CMD, {{&ids[i], 4}});
  return Success("DmsBatchDelMembers");
}

uint32_t DmsBatchMoveMembers(void* handle, const uint32_t* ids, uint32_t count, uint32_t group_id) {
  LogEntry("DmsBatchMoveMembers");
  // More ids than one move record holds (64) are refused.
  uint32_t rc = (ids == nullptr || count == 0 || count > MAX_MOVE_MEMBERS || group_id == 0) ? JINGLE_ERR_INVALID_ARG
                                                                                            : CheckSession(handle);
  if (rc != 0) return Failure("DmsBatchMoveMembers", rc);
  {
    JAutoLock lock;
    if (!g_cJingleData.IsDmsReady()) return JINGLE_ERR_DMS_NOT_READY;
    if (g_cJingleData.FindGroup(group_id) == nullptr) return JINGLE_ERR_NO_SUCH_GROUP;
  }
  TDmsMove body = {};
  std::memcpy(body.adwMemberIds, ids, sizeof(uint32_t) * count);
  body.dwCount = count;
  body.dwTargetGroup = group_id;
  PostEvent(EV_MT_JINGLE_DMSMOVEMEMBER_CMD, {{&body, sizeof(body)}});
  return Success("DmsBatchMoveMembers");
}

}  // namespace LibJingleEx
