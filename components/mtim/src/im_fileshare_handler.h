#pragma once
// CMtImMsgFileShareHandler: file and picture transfer. Comes with the file-transfer work; until then it binds no name.

#include <cstdint>

#include "im_handler.h"

class CMtImMsgFileShareHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgFileShareHandler(CInstance* owner);
  ~CMtImMsgFileShareHandler() override;
  void SubscribeMsg() override;
};
