#pragma once
// CMtImMsgSelfDefHandler: the own details (nickname and portrait in the account's vCard): the own card read and stored, another user's card read.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgSelfDefHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgSelfDefHandler(CInstance* owner = nullptr);
  ~CMtImMsgSelfDefHandler() override;
  void SubscribeMsg() override;

  // Ev_MT_ImQuerySelfDefInfo_Req [TU32 handle]: asks for the own card (the
  // relay answers with it). Errors: a new Ev_MT_ImQuerySelfDefInfo_Rsp
  // [code, handle] without a route.
  uint32_t OnQuerySelfDefInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImModifySelfDefInfo_Req [TU32 handle, TImSelfDefInfo,
  // TImSelfDefPic]: stores the own card; the request comes back as
  // Ev_MT_ImModiySelfDefInfo_Rsp with 0 inserted, errors as a new message
  // [code, handle].
  uint32_t OnModifySelfDefInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImQueryUserSelfDefInfo_Req [TU32 handle, TImNOList of one JID]:
  // asks for that user's card; errors go back to the requester (2004, 2005
  // unless exactly one valid JID, the client's code).
  uint32_t OnQueryUserSelfDefInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  static const TMtMsgRoute<CMtImMsgSelfDefHandler> kRoutes[];
};
