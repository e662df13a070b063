#pragma once
// CMtImMsgLoginHandler: the XMPP login: login with deferral and retries, logout, the client's disconnection reports, pings, the member-status flush, the keep-alive (timer 29412) and the login's small commands. Runs timers on its owner instance.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgLoginHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgLoginHandler(CInstance* owner);
  ~CMtImMsgLoginHandler() override;
  void SubscribeMsg() override;
};
