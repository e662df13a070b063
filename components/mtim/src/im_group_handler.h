#pragma once
// CMtImMsgGroupHandler: group chat in chat rooms. Comes with the chat-room work; until then it binds no name.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgGroupHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgGroupHandler(CInstance* owner = nullptr);
  ~CMtImMsgGroupHandler() override;
  void SubscribeMsg() override;
};
