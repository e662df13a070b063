#pragma once
// CMtImMsgChatHandler: one-to-one chat: each send takes a place of the sent-message cache until its receipt and is echoed to the requester at once.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgChatHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgChatHandler(CInstance* owner = nullptr);
  ~CMtImMsgChatHandler() override;
  void SubscribeMsg() override;

  // Ev_MT_ImSendP2PMessage_Req [TU32 handle, TImP2PChatMessage]: sends the
  // message, keeps it in a free one-to-one place of the sent-message cache
  // (the relay answers Ev_MT_ImSendP2PMessage_Rsp on its receipt) and echoes
  // it at once as Ev_MT_ImSendP2PMessageInstant_Rsp. 2004 invalid handle,
  // 1010 all 40 places waiting, else the client's code when the send fails.
  uint32_t OnSendP2PMessage(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  static const TMtMsgRoute<CMtImMsgChatHandler> kRoutes[];
};
