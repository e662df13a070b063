// CMtImMsgRosterHandler: the account lookup before an IM contact is added,
// and the batch operations.
//
// Adding a contact by the number the user typed (an e-mail address, an
// E.164 number or a JID) first asks the REST service for the account; the
// request waits in one of ten places until the account information comes
// back, then the contact is added under the account's JID. Every answer of
// a lookup goes back to the requester of the add, along the route its
// request came by (kept with the place), as the other answers of this
// handler do. When all ten places wait, a further lookup is refused at once
// with kImErrLookupBusy.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_login_handler.h"
#include "im_roster_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {
namespace rosterlookup_cpp {

constexpr uint32_t kLookupRestSuccess = 1000;  // errorid of a REST answer that succeeded
constexpr uint32_t kLookupNoE164 = 31;         // the account found by its e-mail has no E.164 number
constexpr uint32_t kLookupPlaces = CMtImMsgRosterHandler::kLookupPlaces;

// The way back to the add request of each place (by node number - 1).
struct TLookupRoute {
  std::string session;
  std::vector<std::string> path;
  uint32_t seq = 0;
  std::string userData;
  uint32_t context = 0;  // the contextid of its REST request
};
TLookupRoute g_atLookupRoute[kLookupPlaces];
// The last contextid given to a REST request (0 is never given).
uint32_t g_dwLookupContext = 0;

TImQueryUserList& LookupList() { return ImQueryUserList(); }

bool LookupValidNode(uint32_t node) { return node >= 1 && node <= kLookupPlaces; }

uint32_t LookupNext(uint32_t node) { return LookupValidNode(node) ? LookupList().atNode[node - 1].dwNext : 0; }

// Nodes counted along the links from the first (never more than the places).
uint32_t LookupLength() {
  uint32_t n = 0;
  for (uint32_t node = LookupList().dwFirst; LookupValidNode(node) && n < kLookupPlaces; node = LookupNext(node)) ++n;
  return n;
}

// The node number at position pos, 0 past the end.
uint32_t LookupNodeAt(uint32_t pos) {
  uint32_t node = LookupList().dwFirst;
  for (uint32_t i = 0; i < pos && LookupValidNode(node); ++i) node = LookupNext(node);
  return LookupValidNode(node) ? node : 0;
}

// Puts the record into the first node that is neither linked nor the last
// and links it at the end: its number, or 0 when all are in use.
uint32_t LookupAppend(const mt::TMTSearchUserInfo& info) {
  TImQueryUserList& list = LookupList();
  for (uint32_t node = 1; node <= kLookupPlaces; ++node) {
    TImQueryUserNode& place = list.atNode[node - 1];
    if (place.dwNext != 0 || list.dwLast == node) continue;
    place.tInfo = info;
    place.dwNext = 0;
    if (!LookupValidNode(list.dwFirst)) {
      list.dwFirst = node;
    } else if (LookupValidNode(list.dwLast)) {
      list.atNode[list.dwLast - 1].dwNext = node;
    }
    list.dwLast = node;
    return node;
  }
  return 0;
}

void LookupDeleteAt(uint32_t pos) {
  TImQueryUserList& list = LookupList();
  uint32_t prev = 0;
  uint32_t node = list.dwFirst;
  for (uint32_t i = 0; i < pos && LookupValidNode(node); ++i) {
    prev = node;
    node = LookupNext(node);
  }
  if (!LookupValidNode(node)) return;
  const uint32_t next = LookupNext(node);
  if (prev == 0) {
    list.dwFirst = next;
  } else {
    list.atNode[prev - 1].dwNext = next;
  }
  if (list.dwLast == node) list.dwLast = prev;
  list.atNode[node - 1].dwNext = 0;
  list.atNode[node - 1].tInfo.Clear();
  g_atLookupRoute[node - 1] = {};
}

// A message that carries the route of the add request of a place.
CMtMsg LookupRouteOf(uint32_t node, std::string_view name) {
  CMtMsg route;
  route.SetMsgId(name);
  if (LookupValidNode(node)) {
    const TLookupRoute& r = g_atLookupRoute[node - 1];
    route.SetSessionId(r.session);
    route.SetReqPath(r.path);
    route.SetSeqId(r.seq);
    route.SetUserData(r.userData);
  }
  return route;
}

// Numbers of a decimal id text (" %u"); 0 without a number.
uint32_t LookupScanU32(const std::string& text) {
  unsigned value = 0;
  if (std::sscanf(text.c_str(), " %u", &value) != 1) return 0;
  return value;
}

void LookupCopyText(void* field, size_t n, const std::string& text) {
  std::memset(field, 0, n);
  std::memcpy(field, text.data(), text.size() < n ? text.size() : n);
}

// Answers a batch: 0 and 64 (members left out at the client's limit) as
// success with the whole request record, any other result as an error.
template <class Record>
void LookupAnswerBatch(std::string_view answer, uint32_t rc, uint32_t handle, const Record& record, CMtMsg& msg) {
  if (rc != 0 && rc != JINGLE_ERR_MEMBERS_LEFT_OUT) {
    CMtImAbstractHandler::ReplyResult(answer, rc, msg);
    return;
  }
  const uint32_t ok = 0;
  CMtImMsgRosterHandler::PostRspWithBody(answer, msg, &ok, handle, record);
}

uint32_t LookupDropped(const CMtMsg& msg) {
  MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler] %s: bodies missing or of another type, dropped",
              msg.GetMsgId().c_str());
  return 1;
}

}  // namespace rosterlookup_cpp
}  // namespace

void CMtImMsgRosterHandler::ResetLookupRoutes() {
  for (auto& route : rosterlookup_cpp::g_atLookupRoute) route = {};
}

using namespace rosterlookup_cpp;

uint32_t CMtImMsgRosterHandler::PendingLookupCount() { return LookupLength(); }

void CMtImMsgRosterHandler::QueryAccountBeforeAdd(uint32_t handle, const mt::TImMemberInfo& member, CMtMsg& msg) {
  if (member.memberno().empty()) {
    ReplyResult(ev::Ev_MT_ImAddMemberInfo_Rsp, JINGLE_ERR_INVALID_JID, msg);  // no number to look up
    return;
  }
  mt::TMTSearchUserInfo info;
  info.set_emoperateuser(mt::emOperateUserAdd);
  info.set_xmppno(handle);
  *info.mutable_immemberinfo() = member;
  const uint32_t node = LookupAppend(info);
  if (node == 0) {
    MT_LOG_WARN(kImModule, "CXmppService::OnQueryAddMember(), all %u account lookups are waiting: refused",
                kLookupPlaces);
    ReplyResult(ev::Ev_MT_ImAddMemberInfo_Rsp, kImErrLookupBusy, msg);
    return;
  }
  if (++g_dwLookupContext == 0) g_dwLookupContext = 1;
  g_atLookupRoute[node - 1] = {msg.GetSessionId(), msg.GetReqPath(), msg.GetSeqId(), msg.GetUserData(),
                               g_dwLookupContext};
  MT_LOG_INFO(kImModule, "CXmppService::OnQueryAddMember(), query user info ");

  mt::TMTAccountManagerSystem account;
  account.set_username(member.memberno());
  account.set_isadding(true);
  // The REST service hands the record back in a failure answer, which
  // reaches im twice (along the request's route and as a subscriber): the
  // context names the one lookup it answers.
  account.set_contextid(g_dwLookupContext);
  CMtMsg query;
  query.SetMsgId(ev::Ev_MT_RestGetAccountInfo_Req);
  query.SetSessionId(msg.GetSessionId());
  query.SetReqPath(msg.GetReqPath());
  query.AddBody(account);
  (void)ImPostToDispatch(query);
}

uint32_t CMtImMsgRosterHandler::OnQueryAccountInfoAck(CMtMsg* msg, uint32_t, uint32_t) {
  if (LookupLength() == 0) return 1;
  const auto* error = msg->GetBody<mt::TRestErrorInfo>(0);
  if (error == nullptr) return LookupDropped(*msg);

  if (error->errorid() == kLookupRestSuccess) {
    MT_LOG_INFO(kImModule, "CXmppService::OnQueryAccountInfoAck(), m_tQueryUserList.Length() = %u \n",
                LookupLength());
    const auto* account = msg->GetBody<mt::TMTWbParse_Quor_EntUser>(1);
    if (account == nullptr) return LookupDropped(*msg);
    uint32_t pos = 0;
    while (pos < LookupLength()) {
      const uint32_t node = LookupNodeAt(pos);
      mt::TMTSearchUserInfo entry = LookupList().atNode[node - 1].tInfo;
      const std::string& number = entry.immemberinfo().memberno();
      const bool byMail = number == account->entmail();
      if (!byMail && number != account->e164() && number != account->jid()) {
        ++pos;
        continue;
      }
      if (byMail && account->e164().empty()) {
        // The account has no number the contact could be called by.
        CMtMsg route = LookupRouteOf(node, ev::Ev_MT_ImAddMemberInfo_Rsp);
        LookupDeleteAt(pos);
        mt::TU32 code;
        code.set_value(kLookupNoE164);
        route.AddBody(code);
        (void)ImPostToDispatch(route);
        return 1;
      }
      *entry.mutable_immemberinfo()->mutable_weiboinfo() = *account;
      const CMtMsg route = LookupRouteOf(node, ev::Ev_MT_ImAddMemberInfo_Rsp);
      LookupDeleteAt(pos);
      if (entry.emoperateuser() == mt::emOperateUserAdd) {
        MT_LOG_INFO(kImModule, "CXmppService::OnQueryAccountInfoAck(), 添加联系人 \n");
        mt::TImMemberInfo member = entry.immemberinfo();
        member.set_memberno(account->jid());
        AddMemberToDms(entry.xmppno(), member, route, ev::Ev_MT_ImAddMemberInfo_Rsp);
      }
    }
    return 1;
  }

  MT_LOG_INFO(kImModule, "CXmppService::OnQueryAccountInfoNack(), m_tQueryUserList.Length() = %u \n",
              LookupLength());
  const auto* lookup = msg->GetBody<mt::TMTAccountManagerSystem>(1);
  if (lookup == nullptr || lookup->username().empty()) return 1;
  const uint32_t length = LookupLength();
  for (uint32_t pos = 0; pos < length; ++pos) {
    const uint32_t node = LookupNodeAt(pos);
    const mt::TMTSearchUserInfo& entry = LookupList().atNode[node - 1].tInfo;
    const std::string& number = entry.immemberinfo().memberno();
    if (number.empty() || number != lookup->username()) continue;
    // An answer to a lookup of this handler answers that lookup only; when
    // it is gone (answered already), nothing happens.
    if (lookup->contextid() != 0 && g_atLookupRoute[node - 1].context != lookup->contextid()) continue;
    CMtMsg route = LookupRouteOf(node, ev::Ev_MT_ImQueryAddMemberInfo_Rsp);
    route.AddBody(*error);
    route.AddBody(entry);
    LookupDeleteAt(pos);
    (void)ImPostToDispatch(route);
    return 1;
  }
  return 1;
}

// ---------------------------------------------------------------- batches

uint32_t CMtImMsgRosterHandler::OnQueryBatchAddContacts(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* batch = msg->GetBody<mt::TBatchAddContacts>(1);
  if (app == nullptr || batch == nullptr) return LookupDropped(*msg);
  mtPrintf("[CMtImMsgRosterHandler::OnQueryBatchAddContacts]: BEGIN: tBatchAddContacts.destgroupsn() = %s\n",
           batch->destgroupsn().c_str());
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImBatchAddContacts_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  std::vector<TDmsMember> records(kBatchLimit);
  uint32_t filled = 0;
  for (const mt::TBatchAddContactsItem& item : batch->batchcontacts()) {
    if (filled == kBatchLimit) break;
    // A JID that does not fit the record would be cut and name someone else.
    if (item.memberno().size() >= sizeof(TDmsMember::szJid)) {
      MT_LOG_WARN(kImModule, "[CMtImMsgRosterHandler::OnQueryBatchAddContacts] member number of %zu characters refused",
                  item.memberno().size());
      ReplyResult(ev::Ev_MT_ImBatchAddContacts_Rsp, JINGLE_ERR_INVALID_JID, *msg);
      return 1;
    }
    TDmsMember& r = records[filled++];
    LookupCopyText(r.szJid, sizeof(r.szJid), item.memberno());
    LookupCopyText(r.abyInfo, sizeof(r.abyInfo), item.markname());
    char bitrate[16];
    std::snprintf(bitrate, sizeof(bitrate), "%u", item.bitrate());
    LookupCopyText(r.abyMore + 32, 32, bitrate);
    r.dwType = static_cast<uint32_t>(ImMemberTypeToXmpp(static_cast<uint32_t>(item.membertype())));
  }
  const uint32_t dest = LookupScanU32(batch->destgroupsn());
  mtPrintf("[CMtImMsgRosterHandler::OnQueryBatchAddContacts]: dwDestGroupId = %d \n", static_cast<int>(dest));
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsBatchAddMembers()");
    rc = LibJingleEx::DmsBatchAddMembers(CMtImMsgLoginHandler::ClientOf(handle), filled == 0 ? nullptr : records.data(),
                                         filled, dest);
  }
  const std::string group = batch->destgroupsn();
  LookupAnswerBatch(ev::Ev_MT_ImBatchAddContacts_Rsp, rc, handle, *batch, *msg);
  if (rc == 0 || rc == JINGLE_ERR_MEMBERS_LEFT_OUT)
    mtPrintf("[CMtImMsgRosterHandler::OnQueryBatchAddContacts]: END: tBatchAddContacts.destgroupsn() = %s\n",
             group.c_str());
  return 1;
}

// The member numbers of a batch, at most the handler's batch limit of them.
template <class Sns>
std::vector<uint32_t> LookupBatchIds(const Sns& contacts) {
  std::vector<uint32_t> ids;
  for (const mt::TImSn& sn : contacts) {
    if (ids.size() == CMtImMsgRosterHandler::kBatchLimit) break;
    ids.push_back(LookupScanU32(sn.sn()));
  }
  return ids;
}

uint32_t CMtImMsgRosterHandler::OnQueryBatchDelContacts(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* batch = msg->GetBody<mt::TBatchDelContacts>(1);
  if (app == nullptr || batch == nullptr) return LookupDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImBatchDelContacts_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const std::vector<uint32_t> ids = LookupBatchIds(batch->batchcontacts());
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsBatchDelMembers()");
    rc = LibJingleEx::DmsBatchDelMembers(CMtImMsgLoginHandler::ClientOf(handle), ids.empty() ? nullptr : ids.data(),
                                         static_cast<uint32_t>(ids.size()));
  }
  LookupAnswerBatch(ev::Ev_MT_ImBatchDelContacts_Rsp, rc, handle, *batch, *msg);
  return 1;
}

uint32_t CMtImMsgRosterHandler::OnQueryBatchMoveContacts(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* batch = msg->GetBody<mt::TBatchMoveContacts>(1);
  if (app == nullptr || batch == nullptr) return LookupDropped(*msg);
  const uint32_t handle = app->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImBatchMoveContacts_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const std::vector<uint32_t> ids = LookupBatchIds(batch->batchcontacts());
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsBatchMoveMembers()");
    rc = LibJingleEx::DmsBatchMoveMembers(CMtImMsgLoginHandler::ClientOf(handle), ids.empty() ? nullptr : ids.data(),
                                          static_cast<uint32_t>(ids.size()), LookupScanU32(batch->destgroupsn()));
  }
  LookupAnswerBatch(ev::Ev_MT_ImBatchMoveContacts_Rsp, rc, handle, *batch, *msg);
  return 1;
}
