#pragma once
// CMtImMsgSelfDefHandler: the own details (nickname and portrait in the account's vCard): the own card read and stored, another user's card read.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgSelfDefHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgSelfDefHandler(CInstance* owner = nullptr);
  ~CMtImMsgSelfDefHandler() override;
  void SubscribeMsg() override;
};
