#pragma once
// CMtImMsgRosterHandler: the contact directory (DMS roster): groups, members, account lookups before an add, batch operations, and the automatic acceptance of subscription requests.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgRosterHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgRosterHandler(CInstance* owner = nullptr);
  ~CMtImMsgRosterHandler() override;
  void SubscribeMsg() override;
};
