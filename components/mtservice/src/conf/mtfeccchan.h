#pragma once
// The far-end camera control channel (types 8 and 9): announces the local
// camera control to the protocol side when it connects.

#include <cstdint>

#include "conf/mtchan.h"

class CMtFeccChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
  ~CMtFeccChan() override;

  uint32_t OnChanConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnChanDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  void UpdateChanDsInfo() override;
};
