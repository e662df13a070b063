#pragma once
// The instance of the "pingtest" application (136).

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtServicePingIns : public CAbstractIns {
 public:
  // Initialises the ping handler and subscribes its names. 1.
  uint32_t InsInit(uint32_t initParam) override;
  // Releases the ping handler (probe tasks still running keep their state).
  void InsExit() override;
  // Logs "[CMtServicePingIns]MessageProc.....\n", hands the message to the
  // ping handler. 1.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Plain messages (timers) keep the base's default: ignored.
  using CAbstractIns::MessageProc;
};
