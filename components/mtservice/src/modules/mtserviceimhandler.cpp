// Module 2: the IM bridge. The rows (and with them the plain forwarding) are
// in mtserviceimroutes.cpp; here are the handlers that forward and then keep
// the contacts or the own online state, the lookups call control makes, and
// the XMPP disconnection report.
//
// Every update runs after its message was posted under its new name and
// reads the bodies as they went out; none changes the message or posts one
// of its own. A contact is listed once per (xmppno, jid): an answer that
// repeats a listed member adds nothing, so one deletion takes it off the list
// (and out of the call firewall's reach).

#include "modules/mtserviceimhandler.h"

#include <algorithm>

#include "modules/mtserviceloginhandler.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

// The xmppno of a contact whose roster serial number is not known yet.
constexpr char kImUnknownXmppNo[] = "0";
// The most items of one batch-add answer that are listed.
constexpr int kImBatchAddMaxItems = 64;

// A handler's body that is missing or of another record type: one line.
void ImBadBody(const char* method, uint32_t index, const char* type) {
  MT_LOG_WARN(kMdlMtService, "[CMtServiceImHandler::%s] body %u is not a %s, nothing kept\n", method, index, type);
}

// True when body 0 is a TU32 result 0; otherwise one line says why not.
bool ImResultOk(const CMtMsg& msg, const char* method) {
  const auto* result = msg.GetBody<mt::TU32>(0);
  if (result == nullptr) {
    ImBadBody(method, 0, "TU32");
    return false;
  }
  if (result->value() != 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceImHandler::%s] result %u, nothing kept\n", method, result->value());
    return false;
  }
  return true;
}

}  // namespace

void CMtServiceImHandler::Init() {
  BuildMsgMap();
  m_lstFriendInfo.clear();
  m_emOnlineState = mt::em_state_offline;
  (void)SubscribeNames(*this, Subscription());  // a failed post is logged
}

// ---------------------------------------------------------------- the contact list

void CMtServiceImHandler::AppendFriend(const std::string& xmppno, const std::string& jid, const std::string& e164) {
  const bool listed = std::any_of(m_lstFriendInfo.begin(), m_lstFriendInfo.end(), [&](const mt::TImFriendInfo& f) {
    return f.xmppno() == xmppno && f.jid() == jid;
  });
  if (listed) {
    MT_LOG_DEBUG(kMdlMtService, "[CMtServiceImHandler::AppendFriend] xmppno=%s jid=%s already listed\n",
                xmppno.c_str(), jid.c_str());
    return;
  }
  mt::TImFriendInfo& f = m_lstFriendInfo.emplace_back();
  f.set_xmppno(xmppno);
  f.set_jid(jid);
  f.set_e164(e164);
}

void CMtServiceImHandler::AddMember(const mt::TImMemberInfo& member) {
  // An absent weiboinfo reads as an empty one: no number.
  AppendFriend(member.membersn(), member.memberno(), member.weiboinfo().e164());
}

uint32_t CMtServiceImHandler::IsFriendByE164(const std::string& e164) const {
  const bool found = std::any_of(m_lstFriendInfo.begin(), m_lstFriendInfo.end(),
                                 [&](const mt::TImFriendInfo& f) { return f.e164() == e164; });
  return found ? 1 : 0;
}

void CMtServiceImHandler::AddFriendInfo(const CMtMsg& msg) {
  if (!ImResultOk(msg, "AddFriendInfo")) return;
  const auto* full = msg.GetBody<mt::TImMemberFullInfo>(2);
  if (full == nullptr) return ImBadBody("AddFriendInfo", 2, "TImMemberFullInfo");
  AddMember(full->memberinfo());
}

void CMtServiceImHandler::SetUserInfo(const CMtMsg& msg) {
  const auto* error = msg.GetBody<mt::TRestErrorInfo>(0);
  if (error == nullptr) return ImBadBody("SetUserInfo", 0, "TRestErrorInfo");
  if (error->errorid() != kRestErrorIdSuccess) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceImHandler::SetUserInfo] ErrId = %d", static_cast<int>(error->errorid()));
    return;
  }
  const auto* users = msg.GetBody<mt::TMTWbParse_Quor_EntUsers>(1);
  if (users == nullptr) return ImBadBody("SetUserInfo", 1, "TMTWbParse_Quor_EntUsers");
  for (mt::TImFriendInfo& f : m_lstFriendInfo) {
    if (!f.e164().empty()) continue;
    const auto user = std::find_if(users->user().begin(), users->user().end(),
                                   [&](const mt::TMTWbParse_Quor_EntUser& u) { return u.jid() == f.jid(); });
    if (user != users->user().end()) f.set_e164(user->e164());
  }
}

// ---------------------------------------------------------------- answers and notifications

uint32_t CMtServiceImHandler::OnImQueryMemberInfoByGroupSnNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* members = msg->GetBody<mt::TImMemberList>(1);
  if (members == nullptr) {
    ImBadBody("OnImQueryMemberInfoByGroupSnNtf", 1, "TImMemberList");
    return 1;
  }
  for (const mt::TImMemberInfo& member : members->array()) AddMember(member);
  return 1;
}

uint32_t CMtServiceImHandler::OnImAddMemberInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  AddFriendInfo(*msg);
  return 1;
}

uint32_t CMtServiceImHandler::OnImCopyMemberRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  AddFriendInfo(*msg);
  return 1;
}

uint32_t CMtServiceImHandler::OnImMoveMemberInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  if (!ImResultOk(*msg, "OnImMoveMemberInfoRsp")) return 1;
  const auto* move = msg->GetBody<mt::TImMoveMember>(2);
  if (move == nullptr) {
    ImBadBody("OnImMoveMemberInfoRsp", 2, "TImMoveMember");
    return 1;
  }
  // The member waits in its new group for the serial number that the next
  // member-added notification brings.
  const auto it = std::find_if(m_lstFriendInfo.begin(), m_lstFriendInfo.end(),
                               [&](const mt::TImFriendInfo& f) { return f.xmppno() == move->membersn(); });
  if (it != m_lstFriendInfo.end()) it->set_xmppno(kImUnknownXmppNo);
  return 1;
}

uint32_t CMtServiceImHandler::OnImBatchAddContactsRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  if (!ImResultOk(*msg, "OnImBatchAddContactsRsp")) return 1;
  const auto* batch = msg->GetBody<mt::TBatchAddContacts>(2);
  if (batch == nullptr) {
    ImBadBody("OnImBatchAddContactsRsp", 2, "TBatchAddContacts");
    return 1;
  }
  const int count = std::min(batch->batchcontacts_size(), kImBatchAddMaxItems);
  for (int i = 0; i < count; ++i) {
    const mt::TBatchAddContactsItem& item = batch->batchcontacts(i);
    AppendFriend(kImUnknownXmppNo, item.memberno(), item.e164());
  }
  return 1;
}

uint32_t CMtServiceImHandler::OnImMemberAddNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* member = msg->GetBody<mt::TImMemberInfo>(1);
  if (member == nullptr) {
    ImBadBody("OnImMemberAddNtf", 1, "TImMemberInfo");
    return 1;
  }
  // Only a contact still waiting for its serial number takes it; the
  // notification never lists anyone.
  const auto it = std::find_if(m_lstFriendInfo.begin(), m_lstFriendInfo.end(), [&](const mt::TImFriendInfo& f) {
    return f.jid() == member->memberno() && f.xmppno() == kImUnknownXmppNo;
  });
  if (it != m_lstFriendInfo.end()) it->set_xmppno(member->membersn());
  return 1;
}

uint32_t CMtServiceImHandler::OnImMemberDelNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  if (sn == nullptr) {
    ImBadBody("OnImMemberDelNtf", 1, "TImSn");
    return 1;
  }
  const auto it = std::find_if(m_lstFriendInfo.begin(), m_lstFriendInfo.end(),
                               [&](const mt::TImFriendInfo& f) { return f.xmppno() == sn->sn(); });
  if (it != m_lstFriendInfo.end()) m_lstFriendInfo.erase(it);
  return 1;
}

uint32_t CMtServiceImHandler::OnImModifySelfStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* state = msg->GetBody<mt::TImSetUserState>(2);
  if (state == nullptr) {
    // Not taken: the later modules see the answer under its new name (none
    // maps it).
    ImBadBody("OnImModifySelfStateRsp", 2, "TImSetUserState");
    return 0;
  }
  // A state the IM service failed to set is not the user's state.
  if (!ImResultOk(*msg, "OnImModifySelfStateRsp")) return 1;
  m_emOnlineState = state->state();
  return 1;
}

uint32_t CMtServiceImHandler::OnImDisconnectedNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  // Also when the post failed: the XMPP server is gone either way.
  (void)CMtServiceLoginHandler::GetInstance()->OnServerDisConnectNtf(mt::emXNU, mt::emLogin_Err);
  return 1;
}
