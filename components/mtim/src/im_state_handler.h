#pragma once
// CMtImMsgStateHandler: presence and small per-user settings: the own state, contacts' states in pages, chat states and splashes, custom configuration with the screened rooms, temporary subscriptions and the enterprise status room.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgStateHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgStateHandler(CInstance* owner = nullptr);
  ~CMtImMsgStateHandler() override;
  void SubscribeMsg() override;
};
