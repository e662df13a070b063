// CMtImMsgRosterHandler: groups, members and subscription requests. The
// account lookup and the batch operations are in im_roster_lookup.cpp.
//
// Every answer says only whether the client accepted the request; what the
// server then confirms comes back through the relay as the group and member
// notifications.

#include "im_roster_handler.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <iterator>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_login_handler.h"
#include "im_mgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {
namespace rosterhandler_cpp {

constexpr char kRosterClass[] = "CMtImMsgRosterHandler";
// Both list queries allocate this many records and hand the number to the client as the capacity.
// When the client reports more items they treat the whole buffer as filled, so the allocation, the
// capacity and the full-page send must keep using this one value.
constexpr uint32_t kRosterBufRecords = 128;  // records per client call
// A full buffer of 128 groups therefore leaves as six messages of 20 and a last one of 8.
constexpr int kRosterGroupsPerPage = 20;
// A full buffer of 128 members leaves as twelve messages of 10 and a last one of 8.
constexpr int kRosterMembersPerPage = 10;
// Where the member record keeps its E.164 and bitrate texts (after the type).
constexpr size_t kRosterE164At = 0;
// The bitrate text starts right behind the 32 bytes of the E.164 text. AddMemberToDms and
// OnQueryModifyMember write at this offset and ImQueryMemberInfoByGroupSnRsp reads there, so a
// change has to reach all three through these constants.
constexpr size_t kRosterBitrateAt = 32;
constexpr size_t kRosterTextLen = 32;

// The 16 names of the handler, in the order of its subscription.
constexpr std::string_view kRosterSubscribed[] = {
    ev::Ev_MT_ImQueryGroupInfo_Req,        ev::Ev_MT_ImQueryGroupInfoByGroupSn_Req,
    ev::Ev_MT_ImAddGroupInfo_Req,          ev::Ev_MT_ImDelGroupInfo_Req,
    ev::Ev_MT_ImModifyGroupInfo_Req,       ev::Ev_MT_ImQueryMemberInfoByGroupSn_Req,
    ev::Ev_MT_ImAddMemberInfo_Req,         ev::Ev_MT_ImCopyMember_Req,
    ev::Ev_MT_ImDelMemberInfo_Req,         ev::Ev_MT_ImModifyMemberInfo_Req,
    ev::Ev_MT_ImMoveMemberInfo_Req,        ev::Ev_MT_ImQuerySubscribe_Ntf,
    ev::Ev_MT_ImQueryAccountInfo_Rsp,      ev::Ev_MT_ImBatchAddContacts_Req,
    ev::Ev_MT_ImBatchDelContacts_Req,      ev::Ev_MT_ImBatchMoveContacts_Req,
};

// " %u" of a decimal id text: leading blanks skipped, 0 without a number.
uint32_t RosterScanU32(const std::string& text) {
  // Reading stops at the first character that is not a digit: " 42x" gives 42, while "" and "x42"
  // give 0. The result does not tell a text without a number from the text "0".
  unsigned value = 0;
  if (std::sscanf(text.c_str(), " %u", &value) != 1) return 0;
  return value;
}

// Copies at most n bytes of text into a zero-filled field of n bytes (no
// NUL when the text fills it).
void RosterCopyText(void* field, size_t n, const std::string& text) {
  // The zero fill comes first so that a short text ends in zeros: 5 bytes in a field of 32 leave
  // 27 zero bytes behind them. A text longer than the field is cut to its size.
  std::memset(field, 0, n);
  std::memcpy(field, text.data(), text.size() < n ? text.size() : n);
}

// The counterpart of RosterCopyText. strnlen stops at the first NUL or at n, so a field filled to
// its last byte is read without running past its end.
std::string RosterFieldText(const void* field, size_t n) {
  const char* p = static_cast<const char*>(field);
  return std::string(p, strnlen(p, n));
}

std::string RosterU64Text(uint64_t value) {
  // The largest 64-bit value has 20 digits, which with the NUL fits in 24 bytes.
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%lu", static_cast<unsigned long>(value));
  return buf;
}

std::string RosterU32Text(uint32_t value) {
  // The largest 32-bit value, 4294967295, has 10 digits, which with the NUL fits in 16 bytes.
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%u", value);
  return buf;
}

// A request whose bodies are missing or of another type: dropped (1).
uint32_t RosterDropped(const CMtMsg& msg) {
  // No answer is posted here, so the requester sees nothing of a malformed request; the log line
  // is the only trace. The handlers return this value directly, and 1 is also what they return
  // after normal work.
  MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler] %s: bodies missing or of another type, dropped",
              msg.GetMsgId().c_str());
  return 1;
}

}  // namespace rosterhandler_cpp
}  // namespace

using namespace rosterhandler_cpp;

// Pairs each message name with the method that serves it. The names are the same 16 as in
// kRosterSubscribed, which SubscribeMsg registers separately, so a new request has to be entered
// in both tables.
const TMtMsgRoute<CMtImMsgRosterHandler> CMtImMsgRosterHandler::kRoutes[] = {
    {ev::Ev_MT_ImQueryGroupInfo_Req, &CMtImMsgRosterHandler::OnQueryTopGroup},
    {ev::Ev_MT_ImQueryGroupInfoByGroupSn_Req, &CMtImMsgRosterHandler::OnQuerySubGroup},
    {ev::Ev_MT_ImAddGroupInfo_Req, &CMtImMsgRosterHandler::OnQueryAddGroup},
    {ev::Ev_MT_ImDelGroupInfo_Req, &CMtImMsgRosterHandler::OnQueryDelGroup},
    {ev::Ev_MT_ImModifyGroupInfo_Req, &CMtImMsgRosterHandler::OnQueryModifyGroup},
    {ev::Ev_MT_ImQueryMemberInfoByGroupSn_Req, &CMtImMsgRosterHandler::OnQueryMemberByGroup},
    {ev::Ev_MT_ImAddMemberInfo_Req, &CMtImMsgRosterHandler::OnQueryAddMember},
    {ev::Ev_MT_ImCopyMember_Req, &CMtImMsgRosterHandler::OnQueryCopyMember},
    {ev::Ev_MT_ImDelMemberInfo_Req, &CMtImMsgRosterHandler::OnQueryDelMember},
    {ev::Ev_MT_ImModifyMemberInfo_Req, &CMtImMsgRosterHandler::OnQueryModifyMember},
    {ev::Ev_MT_ImMoveMemberInfo_Req, &CMtImMsgRosterHandler::OnQueryMoveMember},
    {ev::Ev_MT_ImQuerySubscribe_Ntf, &CMtImMsgRosterHandler::OnQuerySubscribeNtf},
    {ev::Ev_MT_ImQueryAccountInfo_Rsp, &CMtImMsgRosterHandler::OnQueryAccountInfoAck},
    {ev::Ev_MT_ImBatchAddContacts_Req, &CMtImMsgRosterHandler::OnQueryBatchAddContacts},
    {ev::Ev_MT_ImBatchDelContacts_Req, &CMtImMsgRosterHandler::OnQueryBatchDelContacts},
    {ev::Ev_MT_ImBatchMoveContacts_Req, &CMtImMsgRosterHandler::OnQueryBatchMoveContacts},
};

CMtImMsgRosterHandler::CMtImMsgRosterHandler(CInstance* owner) : CMtImAbstractHandler(owner) {
  (void)RegRoutes(kRoutes);
  // The base emptied the lookups' list: their routes go with it (the
  // context numbers go on, so that an answer to an earlier start never
  // matches a new lookup).
  ResetLookupRoutes();
}

CMtImMsgRosterHandler::~CMtImMsgRosterHandler() = default;

void CMtImMsgRosterHandler::SubscribeMsg() {
  // The count is taken from the array itself, so a name added to the table is subscribed without
  // another edit.
  SubscribeNames(kRosterClass, kRosterSubscribed, std::size(kRosterSubscribed));
}

// Builds a new message and leaves the request as it is; only the session id and request path are
// taken from route, which ties the answer to its requester. The order of bodies is part of the
// contract: with a result they are result, handle, record; with a null result they are handle,
// record. The list pages use the second form.
void CMtImMsgRosterHandler::PostRspWithBody(std::string_view answer, const CMtMsg& route, const uint32_t* result,
                                            uint32_t handle, const google::protobuf::Message& record) {
  CMtMsg rsp;
  rsp.SetMsgId(answer);
  rsp.SetSessionId(route.GetSessionId());
  rsp.SetReqPath(route.GetReqPath());
  if (result != nullptr) {
    mt::TU32 code;
    code.set_value(*result);
    rsp.AddBody(code);
  }
  mt::TU32 app;
  app.set_value(handle);
  rsp.AddBody(app);
  rsp.AddBody(record);
  (void)ImPostToDispatch(rsp);
}

// ---------------------------------------------------------------- groups

void CMtImMsgRosterHandler::Send_ImQueryGroupInfoNtf(std::string_view page, const CMtMsg& req, uint32_t handle,
                                                     const void* groups, uint32_t count, bool logStart) {
  if (logStart) MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::Send_ImQueryGroupInfoNtf] start send...");
  // The cast from void checks nothing: the caller must pass TDmsGroup records, and at least count
  // of them.
  const auto* records = static_cast<const TDmsGroup*>(groups);
  mt::TImGroupList list;
  // array_count is the size of this page, not of the whole answer. The list is emptied after
  // posting so that the next page starts from nothing.
  auto flush = [&] {
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    PostRspWithBody(page, req, nullptr, handle, list);
    list.Clear();
  };
  for (uint32_t i = 0; i < count; ++i) {
    mt::TImGroupInfo* info = list.add_array();
    info->set_groupsn(RosterU32Text(static_cast<uint32_t>(records[i].dwGroupId)));
    info->set_parentgroupsn(RosterU32Text(static_cast<uint32_t>(records[i].dwParentId)));
    info->set_grouplevel(1);
    info->set_groupname(RosterFieldText(records[i].szName, sizeof(records[i].szName)));
    // Posting as soon as a page is full means that 45 groups leave as 20, 20 and 5.
    if (list.array_size() == kRosterGroupsPerPage) flush();
  }
  // Sends the remainder. With a count of 0, or an exact multiple of the page size such as 40,
  // nothing is left and no empty page goes out.
  if (list.array_size() > 0) flush();
}

// Reads the groups below parent buffer by buffer and posts them as pages, then closes with either
// one Fin message or one error message. The top flag chooses the set of message names, so that
// both queries share this loop. The caller must have checked the handle already.
void CMtImMsgRosterHandler::QueryGroups(CMtMsg& msg, uint32_t handle, uint32_t parent, bool top) {
  const std::string_view page = top ? ev::Ev_MT_ImQueryGroupInfo_Rsp : ev::Ev_MT_ImQueryGroupInfoByGroupSn_Rsp;
  std::vector<TDmsGroup> buffer(kRosterBufRecords);
  uint32_t count = kRosterBufRecords;
  uint32_t position = 0;
  void* client = CMtImMsgLoginHandler::ClientOf(handle);
  uint32_t rc = 0;
  // position carries the progress from call to call. For 300 groups, if each call fills the
  // buffer, the calls start at 0, 128 and 256: the first two report more items, and the third ends
  // the loop with 44 records still to be sent below.
  for (;;) {
    const uint32_t from = position;
    // Cleared before each call so that nothing from the previous page can show through in records
    // the client leaves untouched.
    std::fill(buffer.begin(), buffer.end(), TDmsGroup{});
    // The client gets a pointer to count and may change it, so the capacity is set again for each
    // call.
    count = kRosterBufRecords;
    {
      // The braces end the watch right after the client call; posting the pages is not part of it.
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsQuerySubGroups()");
      rc = LibJingleEx::DmsQuerySubGroups(client, parent, buffer.data(), &count, &position);
    }
    if (rc != JINGLE_ERR_MORE_ITEMS) break;
    if (position == from) {
      // A page that moved nothing would be asked for again and again.
      MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler::QueryGroups] more groups without progress at %u: the end",
                  static_cast<unsigned>(position));
      // Turns the standstill into a normal end: with rc 0 and count 0 the code below sends no
      // further groups but still posts the Fin message, so the requester is not left waiting.
      rc = 0;
      count = 0;
      break;
    }
    // "More items" is taken to mean a full buffer, which is why the capacity is passed here and
    // not count.
    Send_ImQueryGroupInfoNtf(page, msg, handle, buffer.data(), kRosterBufRecords, top);
  }
  if (rc == 0) {
    // count comes back from the client and bounds the reading of the buffer, so it is held to the
    // capacity.
    if (count > kRosterBufRecords) count = kRosterBufRecords;
    Send_ImQueryGroupInfoNtf(page, msg, handle, buffer.data(), count, top);
    if (top) MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryTopGroup] Final");
    // The request itself becomes the Fin message under a new name, with its bodies, session and
    // path unchanged. It is posted after the last page, so the receiver can take it as the end of
    // the list.
    msg.SetMsgId(top ? ev::Ev_MT_ImQueryGroupInfo_Fin_Rsp : ev::Ev_MT_ImQueryGroupInfoByGroupSn_Fin_Rsp);
    (void)ImPostToDispatch(msg);
    return;
  }
  // A failure can come after some pages have already been posted; the receiver then has a partial
  // list followed by an error message, and no Fin.
  if (top) {
    MT_LOG_ERROR(kImModule, "[CMtImMsgRosterHandler::OnQueryTopGroup] eRet = %d", static_cast<int>(rc));
    ReplyResult(ev::Ev_MT_ImQueryGroupInfo_Error_Rsp, rc, msg);
  } else {
    ReplyResult(ev::Ev_MT_ImQueryGroupInfoByGroupSn_Error_Rsp, kImErrInvalidHandle, msg);
  }
}

uint32_t CMtImMsgRosterHandler::OnQueryTopGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  if (app == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryTopGroup] Invalid Handler!!!");
    ReplyResult(ev::Ev_MT_ImQueryGroupInfo_Error_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Parent 0 stands for the top level of the group tree.
  QueryGroups(*msg, handle, 0, true);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQuerySubGroup(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQuerySubGroup]");
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  if (app == nullptr || sn == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImQueryGroupInfoByGroupSn_Error_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // The parent comes as decimal text; without a number it becomes 0, the same parent as in the
  // top-level query, but the answers still go out under the sub-group names.
  QueryGroups(*msg, handle, RosterScanU32(sn->sn()), false);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryAddGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  // Taken as mutable because the group id is written back into this body before the request is
  // answered.
  auto* group = msg->GetMutableBody<mt::TImGroupInfo>(1);
  if (app == nullptr || group == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImAddGroupInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Starts from zeros, so the fields not set here, the group id among them, reach the client as 0.
  TDmsGroup record = {};
  record.dwParentId = RosterScanU32(group->parentgroupsn());
  RosterCopyText(record.szName, sizeof(record.szName), group->groupname());
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsAddGroup()");
    rc = LibJingleEx::DmsAddGroup(CMtImMsgLoginHandler::ClientOf(handle), &record);
  }
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImAddGroupInfo_Rsp, rc, *msg);
    return 1;
  }
  // The client gives the id later, with the group-added notification.
  group->set_groupsn(RosterU32Text(static_cast<uint32_t>(record.dwGroupId)));
  ReplyOk(ev::Ev_MT_ImAddGroupInfo_Rsp, *msg);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryDelGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  const auto* flag = msg->GetBody<mt::TBOOL32>(2);
  if (app == nullptr || sn == nullptr || flag == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImDelGroupInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsDelGroup()");
    // The flag is reduced to exactly 1 or 0 before it reaches the client.
    rc = LibJingleEx::DmsDelGroup(CMtImMsgLoginHandler::ClientOf(handle), RosterScanU32(sn->sn()),
                                  flag->value() ? 1u : 0u);
  }
  // Success and failure share this one answer, because rc is 0 on success. Deleting a member
  // differs: there a success also returns the serial number.
  ReplyResult(ev::Ev_MT_ImDelGroupInfo_Rsp, rc, *msg);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryModifyGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* group = msg->GetBody<mt::TImGroupInfo>(1);
  if (app == nullptr || group == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImModifyGroupInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Only the id and the name are filled in; dwParentId stays 0, so a parent given in the request
  // has no effect here. An id text without a number leaves dwGroupId at 0 as well.
  TDmsGroup record = {};
  unsigned long id = 0;
  if (std::sscanf(group->groupsn().c_str(), " %lu", &id) == 1) record.dwGroupId = id;
  RosterCopyText(record.szName, sizeof(record.szName), group->groupname());
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsModifyGroup()");
    rc = LibJingleEx::DmsModifyGroup(CMtImMsgLoginHandler::ClientOf(handle), &record);
  }
  ReplyResult(ev::Ev_MT_ImModifyGroupInfo_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- members

void CMtImMsgRosterHandler::ImQueryMemberInfoByGroupSnRsp(const CMtMsg& req, uint32_t handle, const void* members,
                                                          uint32_t count) {
  // As with the groups, the caller vouches for the type behind the void pointer and for count
  // records in it.
  const auto* records = static_cast<const TDmsMember*>(members);
  mt::TImMemberList list;
  // Posts the current page with its own size as array_count and empties the list for the next one.
  auto post = [&] {
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    PostRspWithBody(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Rsp, req, nullptr, handle, list);
    list.Clear();
  };
  for (uint32_t i = 0; i < count; ++i) {
    const TDmsMember& r = records[i];
    mt::TImMemberInfo* info = list.add_array();
    info->set_membersn(RosterU64Text(r.dwSerial));
    info->set_groupsn(RosterU64Text(r.dwGroupId));
    info->set_memberno(RosterFieldText(r.szJid, sizeof(r.szJid)));
    info->set_markname(RosterFieldText(r.abyInfo, sizeof(r.abyInfo)));
    // The record holds the client's own type numbers; this is the way back from the translation
    // AddMemberToDms makes when it stores a member.
    info->set_membertype(static_cast<mt::EmMtMemberType>(ImMemberTypeFromXmpp(static_cast<int32_t>(r.dwType))));
    // The bitrate is kept as decimal text in the second 32-byte slot of abyMore; an empty slot
    // gives 0.
    info->set_bitrate(ImRosterBitrateOf(RosterFieldText(r.abyMore + kRosterBitrateAt, kRosterTextLen)));
    // 25 members leave as 10, 10 and 5.
    if (list.array_size() == kRosterMembersPerPage) post();
  }
  // True only for a partly filled page, so a multiple of ten members ends without this log line
  // and without an empty message.
  if (list.array_size() > 0) {
    MT_LOG_INFO(kImModule, "[ImQueryMemberInfoByGroupSnRsp] in the end pack, list_num=%d, list_length: %d ",
                list.array_size(), static_cast<int>(list.ByteSizeLong()));
    post();
  }
}

uint32_t CMtImMsgRosterHandler::OnQueryMemberByGroup(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryMemberByGroup] Begin ");
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  if (app == nullptr || sn == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Error_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint32_t group = RosterScanU32(sn->sn());
  MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryMemberByGroup] dwGroupId = %d ", static_cast<int>(group));
  void* client = CMtImMsgLoginHandler::ClientOf(handle);
  std::vector<TDmsMember> buffer(kRosterBufRecords);
  uint32_t count = kRosterBufRecords;
  uint32_t start = 0;  // the client moves it on to the next member
  uint32_t total = 0;
  uint32_t rc = 0;
  // Same scheme as QueryGroups, with start as the moving position. call serves the debug line
  // only: 1 for the first call, 2 for each later one.
  for (int call = 1;; call = 2) {
    const uint32_t from = start;
    std::fill(buffer.begin(), buffer.end(), TDmsMember{});
    count = kRosterBufRecords;
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsQueryMembers()");
      rc = LibJingleEx::DmsQueryMembers(client, group, buffer.data(), &count, &start, &total);
    }
    MT_LOG_DEBUG(kImModule,
                 "[CMtImMsgRosterHandler::OnQueryMemberByGroup] LibJingleEx::DmsQueryMembers %d:  dwStartIndex = %d",
                 call, static_cast<int>(start));
    if (rc != JINGLE_ERR_MORE_ITEMS) break;
    if (start == from) {
      // A page that moved nothing would be asked for again and again.
      MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler::OnQueryMemberByGroup] more members without progress at %u: the end",
                  static_cast<unsigned>(start));
      // Ends the list in the normal way: no further members, then the Fin message instead of an
      // error.
      rc = 0;
      count = 0;
      break;
    }
    ImQueryMemberInfoByGroupSnRsp(*msg, handle, buffer.data(), kRosterBufRecords);
  }
  if (rc != 0) {
    // Pages posted before the failure are not taken back; this message takes the place of the Fin
    // and carries the client's own code.
    ReplyResult(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Error_Rsp, rc, *msg);
    MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryMemberByGroup] Error. eRet = %d ", static_cast<int>(rc));
    return 1;
  }
  if (count > kRosterBufRecords) count = kRosterBufRecords;
  ImQueryMemberInfoByGroupSnRsp(*msg, handle, buffer.data(), count);
  // The request is renamed and sent back as the end mark, which is possible only now because the
  // pages before it took their session and path from it.
  msg->SetMsgId(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Fin_Rsp);
  (void)ImPostToDispatch(*msg);
  MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQueryMemberByGroup] End ");
  return 1;
}

// Adds one member and posts the answer under the name the caller gives, so that add and copy can
// share it. The third body depends on the outcome: a refusal or failure returns the member as it
// was requested, a success a TImMemberFullInfo with presence and, if available, capabilities. A
// receiver must therefore read the result before it reads the record. The handle must have been
// checked by the caller.
void CMtImMsgRosterHandler::AddMemberToDms(uint32_t handle, const mt::TImMemberInfo& member, const CMtMsg& route,
                                           std::string_view answer) {
  // A JID that does not fit the record would be cut and name someone else.
  if (member.memberno().size() >= sizeof(TDmsMember::szJid)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler::AddMemberToDms] member number of %zu characters refused",
                member.memberno().size());
    // The refusal happens before any client call, so nothing has been added. A number exactly as
    // long as the field is refused too, because no byte would be left for the NUL.
    const uint32_t invalid = JINGLE_ERR_INVALID_JID;
    PostRspWithBody(answer, route, &invalid, handle, member);
    return;
  }
  TDmsMember record = {};
  const uint32_t group = RosterScanU32(member.groupsn());
  record.dwGroupId = group;
  RosterCopyText(record.szJid, sizeof(record.szJid), member.memberno());
  RosterCopyText(record.abyInfo, sizeof(record.abyInfo), member.markname());
  record.dwType = static_cast<uint32_t>(ImMemberTypeToXmpp(static_cast<uint32_t>(member.membertype())));
  // Without this part the E.164 slot stays all zeros. With it the text is cut to 31 bytes, which
  // keeps a NUL in the 32-byte slot: a text of 40 digits is stored as its first 31.
  if (member.has_weiboinfo()) {
    const std::string& e164 = member.weiboinfo().e164();
    RosterCopyText(record.abyMore + kRosterE164At, kRosterTextLen, e164.substr(0, kRosterTextLen - 1));
  }
  // At most 10 digits, so the text always fits its slot and stays terminated. ImRosterBitrateOf
  // turns it back into the number.
  RosterCopyText(record.abyMore + kRosterBitrateAt, kRosterTextLen, RosterU32Text(member.bitrate()));

  void* client = CMtImMsgLoginHandler::ClientOf(handle);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsAddMember()");
    rc = LibJingleEx::DmsAddMember(client, &record);
  }
  if (rc != 0) {
    PostRspWithBody(answer, route, &rc, handle, member);
    return;
  }

  TJidRecord jid = {};
  (void)LibJingleEx::Str2Jid(member.memberno().c_str(), &jid);
  int32_t presence = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetFriendPresence()");
    presence = LibJingleEx::GetFriendPresence(client, &jid);
  }
  mt::TImMemberFullInfo full;
  *full.mutable_memberinfo() = member;
  // The client gives the member id later, with the member-added notification.
  full.mutable_memberinfo()->set_membersn(RosterU32Text(static_cast<uint32_t>(record.dwSerial)));
  // Translates the client's presence number into the state used in messages, as is done for the
  // member types.
  full.set_memberstate(static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(presence)));

  // One call for the eight terminal types: the overall flags and, per type,
  // its resource's presence, audio, video and gatekeeper flags.
  TMemberCapability caps = {};
  uint32_t capsRc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetMemberCapabilities()");
    capsRc = ImGetMemberCapability(client, jid, &caps);
  }
  // The add has already been accepted at this point, so a failed capability query only leaves
  // those fields unset; it does not turn the answer into a failure.
  if (capsRc == 0) ImFillCapability(caps, &full);
  // The result is a separate 0 so that capsRc can never slip into the answer.
  const uint32_t ok = 0;
  PostRspWithBody(answer, route, &ok, handle, full);
}

uint32_t CMtImMsgRosterHandler::OnQueryAddMember(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* member = msg->GetBody<mt::TImMemberInfo>(1);
  if (app == nullptr || member == nullptr) return RosterDropped(*msg);
  MT_LOG_INFO(kImModule, "CXmppService::OnQueryAddMember() ");
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImAddMemberInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Tested before the type: a member marked noquery is added directly, even when it is of the kind
  // that would otherwise have its account looked up first.
  if (member->noquery()) {
    AddMemberToDms(handle, *member, *msg, ev::Ev_MT_ImAddMemberInfo_Rsp);
  } else if (member->membertype() == mt::em_member_im_id) {
    // member points into a body of msg. The copy gives the lookup a member that does not depend on
    // that body, since the message is passed along too.
    const mt::TImMemberInfo copy = *member;
    QueryAccountBeforeAdd(handle, copy, *msg);
  } else if (member->membertype() == mt::em_member_telephone) {
    AddMemberToDms(handle, *member, *msg, ev::Ev_MT_ImAddMemberInfo_Rsp);
  }
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryCopyMember(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* member = msg->GetBody<mt::TImMemberInfo>(1);
  if (app == nullptr || member == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImCopyMember_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // No account lookup takes place for a copy, whatever the member type. The member in the request
  // is added as a new record to the group it names, and no existing record is touched here.
  AddMemberToDms(handle, *member, *msg, ev::Ev_MT_ImCopyMember_Rsp);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryDelMember(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  if (app == nullptr || sn == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImDelMemberInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsDelMember()");
    rc = LibJingleEx::DmsDelMember(CMtImMsgLoginHandler::ClientOf(handle), RosterScanU32(sn->sn()));
  }
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImDelMemberInfo_Rsp, rc, *msg);
    return 1;
  }
  // rc is 0 at this point and serves as the result body. The serial number is returned so that the
  // receiver knows which member the answer is about.
  PostRspWithBody(ev::Ev_MT_ImDelMemberInfo_Rsp, *msg, &rc, handle, *sn);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryModifyMember(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* member = msg->GetBody<mt::TImMemberInfo>(1);
  if (app == nullptr || member == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImModifyMemberInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Only the serial, the display name and the bitrate are filled in. The JID, group, type and
  // E.164 slot go to the client as zeros.
  TDmsMember record = {};
  record.dwSerial = RosterScanU32(member->membersn());
  RosterCopyText(record.abyInfo, sizeof(record.abyInfo), member->markname());
  RosterCopyText(record.abyMore + kRosterBitrateAt, kRosterTextLen, RosterU32Text(member->bitrate()));
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsModifyMember()");
    rc = LibJingleEx::DmsModifyMember(CMtImMsgLoginHandler::ClientOf(handle), &record);
  }
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImModifyMemberInfo_Rsp, rc, *msg);
    return 1;
  }
  PostRspWithBody(ev::Ev_MT_ImModifyMemberInfo_Rsp, *msg, &rc, handle, *member);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryMoveMember(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* move = msg->GetBody<mt::TImMoveMember>(1);
  if (app == nullptr || move == nullptr) return RosterDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImMoveMemberInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsMoveMember()");
    // Both numbers come as decimal text, and one without a number is passed on as 0.
    rc = LibJingleEx::DmsMoveMember(CMtImMsgLoginHandler::ClientOf(handle), RosterScanU32(move->membersn()),
                                    RosterScanU32(move->newgroupsn()));
  }
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImMoveMemberInfo_Rsp, rc, *msg);
    return 1;
  }
  // The whole move request is returned, so the receiver has the member and its new group together;
  // a failure takes the shorter path above.
  PostRspWithBody(ev::Ev_MT_ImMoveMemberInfo_Rsp, *msg, &rc, handle, *move);
  return 1;
}

// ---------------------------------------------------------------- subscription requests

uint32_t CMtImMsgRosterHandler::OnQuerySubscribeNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* no = msg->GetBody<mt::TImNO>(1);
  if (app == nullptr || no == nullptr) return RosterDropped(*msg);
  TJidRecord jid = {};
  // A result other than 0 means the text is no usable JID, and the test below then leaves the
  // request alone.
  const uint32_t parsed = LibJingleEx::Str2Jid(no->no().c_str(), &jid);
  // Only a user of the own XMPP domain becomes a contact on its own; anyone
  // else's request waits for the user.
  const std::string own = ImRosterOwnDomain(app->value());
  // Str2Jid reads only up to the first NUL, so a text with a NUL inside is turned away: otherwise
  // just its front part would be judged. The test for an empty own domain must precede the
  // comparison, because an empty domain in the JID would match it. The comparison ignores case and
  // covers the whole domain: "LAN" matches "lan", but "lan2" does not.
  if (parsed != 0 || no->no().find('\0') != std::string::npos || own.empty() ||
      strncasecmp(jid.domain, own.c_str(), sizeof(jid.domain)) != 0) {
    MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler::OnQuerySubscribeNtf] subscription of %s left: not of the own domain",
                no->no().c_str());
    return 1;
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgRosterHandler::OnQuerySubscribeNtf] subscription of %s accepted", no->no().c_str());
  // The handle needs no check of its own here: for an invalid one ImRosterOwnDomain returned an
  // empty text, and the function has already left. No answer is posted on either path.
  CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::AcceptFriend()");
  (void)LibJingleEx::AcceptFriend(CMtImMsgLoginHandler::ClientOf(app->value()), &jid, 1);
  return 1;
}

uint32_t ImRosterBitrateOf(const std::string& text) {
  // The whole 32-bit value the add and modify wrote with "%u" (a 16-bit
  // read gave 70000 as 4464).
  unsigned value = 0;
  // "70000" gives 70000; an empty text, as from a slot that was never written, gives 0.
  if (std::sscanf(text.c_str(), " %u", &value) != 1) return 0;
  return value;
}

std::string ImRosterOwnDomain(uint32_t handle) {
  // Only the session that is logged in has an own domain: its login is the
  // stored one (a new login replaces it only as it starts a new session,
  // with a new handle), and the client is in service only once it succeeded.
  if (g_pcImLoginHandler == nullptr || !CMtImAbstractHandler::IsValidHandle(handle) ||
      LibJingleEx::GetJingleIfState() != STATE_SERVICE)
    return {};
  // Reached only after the handler pointer was tested, since it is dereferenced here.
  const std::string& no = g_pcImLoginHandler->StoredLogin().no();
  TJidRecord own = {};
  // Each failure on the way gives an empty domain, which OnQuerySubscribeNtf takes as a reason not
  // to accept anyone.
  if (no.empty() || LibJingleEx::Str2Jid(no.c_str(), &own) != 0) return {};
  // Read with the field size as the limit, so a domain that fills its field without a NUL is still
  // returned whole.
  return RosterFieldText(own.domain, sizeof(own.domain));
}
