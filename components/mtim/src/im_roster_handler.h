#pragma once
// CMtImMsgRosterHandler: the contact directory (DMS roster): groups,
// members, account lookups before an add, batch operations, and the
// automatic acceptance of subscription requests from the own XMPP domain.
//
// The roster itself lives in the XMPP client; this handler keeps no copy of
// it. Its only state is the list of pending account lookups (ten places,
// shared by the process, emptied at every start of the service), each with
// the way back to the request that started it.

#include <cstdint>
#include <string>
#include <string_view>

#include "im_handler.h"

class CMtMsg;
namespace mt {
class TImMemberInfo;
}

class CMtImMsgRosterHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgRosterHandler(CInstance* owner = nullptr);
  ~CMtImMsgRosterHandler() override;
  void SubscribeMsg() override;

  // The direct add of one member with client handle `handle`; its answer
  // (`answer`: Ev_MT_ImAddMemberInfo_Rsp or Ev_MT_ImCopyMember_Rsp) takes
  // the session id and request path of `route`.
  void AddMemberToDms(uint32_t handle, const mt::TImMemberInfo& member, const CMtMsg& route,
                      std::string_view answer);
  // A new answer along the route of `route`: [TU32 *result when given, TU32
  // handle, record].
  static void PostRspWithBody(std::string_view answer, const CMtMsg& route, const uint32_t* result, uint32_t handle,
                              const google::protobuf::Message& record);

  // Pending account lookups (the tests and the debug dump read it).
  static uint32_t PendingLookupCount();

  // Most places of the pending account lookups, and most contacts of one
  // batch request handed to the client.
  static constexpr uint32_t kLookupPlaces = 10;
  static constexpr uint32_t kBatchLimit = 64;

 private:
  uint32_t OnQueryTopGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQuerySubGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryAddGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryDelGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryModifyGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryMemberByGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryAddMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryCopyMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryDelMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryModifyMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryMoveMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQuerySubscribeNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The account lookup and the batch operations (im_roster_lookup.cpp).
  uint32_t OnQueryAccountInfoAck(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryBatchAddContacts(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryBatchDelContacts(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryBatchMoveContacts(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The lookup branch of OnQueryAddMember (after the handle check).
  void QueryAccountBeforeAdd(uint32_t handle, const mt::TImMemberInfo& member, CMtMsg& msg);
  // Forgets the routes kept for the lookups, as the start empties their list.
  static void ResetLookupRoutes();

  // Pages of 20 groups / 10 members of one client call.
  void Send_ImQueryGroupInfoNtf(std::string_view page, const CMtMsg& req, uint32_t handle, const void* groups,
                                uint32_t count, bool logStart);
  void ImQueryMemberInfoByGroupSnRsp(const CMtMsg& req, uint32_t handle, const void* members, uint32_t count);
  // The paged group query of OnQueryTopGroup and OnQuerySubGroup.
  void QueryGroups(CMtMsg& msg, uint32_t handle, uint32_t parent, bool top);

  static const TMtMsgRoute<CMtImMsgRosterHandler> kRoutes[];
};

// The own XMPP domain of the session behind `handle` ("" unless it is the
// current session and logged in); a subscription request is accepted only
// from a JID of that domain.
std::string ImRosterOwnDomain(uint32_t handle);
// The bitrate of a member's bitrate text: its decimal value, whole 32 bits
// (0 when the text holds no number).
uint32_t ImRosterBitrateOf(const std::string& text);
