#pragma once
// Module 2: the IM bridge. It carries the desktop side's IM requests
// (Ev_MT_BLL_Im names) to the IM service (the same names less "BLL_") and
// its answers and notifications back. It also keeps what call control asks
// when a call comes in: the user's contacts (from member queries, additions,
// copies, moves, batch additions and the roster's member notifications, with
// E.164 numbers filled in from the platform's user information) and the
// user's own online state. An XMPP disconnection is reported to the login
// module.
//
// The rows are in mtserviceimroutes.cpp. IM login and logout belong to the
// login module.

#include <cstdint>
#include <list>
#include <span>
#include <string>

#include "enum.pb.h"
#include "modules/mtservicebridge.h"
#include "structim.pb.h"

class CMtServiceImHandler : public CMtServiceBridgeModule<CMtServiceImHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceImHandler";
  static constexpr char kSourceFile[] = "mtserviceimhandler.cpp";

  // Every row in registration order, and the subscription in its order.
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // BuildMsgMap (the frame's) binds the rows; then the contacts are emptied,
  // the own state becomes em_state_offline and the list is subscribed.
  void Init() override;

  // Fills the empty e164 of contacts from a successful user-information
  // answer (TRestErrorInfo, TMTWbParse_Quor_EntUsers), matched by jid.
  void SetUserInfo(const CMtMsg& msg);
  // 1 when a contact's e164 equals the number, else 0.
  uint32_t IsFriendByE164(const std::string& e164) const;
  // Appends the member of a successful add or copy answer.
  void AddFriendInfo(const CMtMsg& msg);

  // Answers and notifications that keep the contacts or the own state after
  // their post.
  uint32_t OnImQueryMemberInfoByGroupSnNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImAddMemberInfoRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImCopyMemberRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImMoveMemberInfoRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImBatchAddContactsRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImMemberAddNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImMemberDelNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Stores body 2's state when body 0 is the TU32 result 0; 0 (after the
  // post) when there is no state.
  uint32_t OnImModifySelfStateRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Forwards, then the XMPP server's state becomes emLogin_Err at the login
  // module.
  uint32_t OnImDisconnectedNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The contacts in the order they came (xmppno, jid, e164 set), and the own
  // online state, which call control reads.
  std::list<mt::TImFriendInfo> m_lstFriendInfo;
  mt::EmMtOnlineState m_emOnlineState = mt::em_state_invalid;

 private:
  friend class CMtServiceModule<CMtServiceImHandler>;
  CMtServiceImHandler() : CMtServiceBridgeModule(nullptr) {}

  // Appends a contact unless one with the same xmppno and jid is listed.
  void AppendFriend(const std::string& xmppno, const std::string& jid, const std::string& e164);
  // A member of an IM answer as a contact (its weiboinfo's e164).
  void AddMember(const mt::TImMemberInfo& member);

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
