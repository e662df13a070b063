#pragma once
// CMtImMsgChatHandler: one-to-one chat: each send takes a place of the sent-message cache until its receipt and is echoed to the requester at once.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgChatHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgChatHandler(CInstance* owner = nullptr);
  ~CMtImMsgChatHandler() override;
  void SubscribeMsg() override;
};
