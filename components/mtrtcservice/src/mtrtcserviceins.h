#pragma once
// The instance of "mtrtcservice": routes every bus message to the
// conference list's handler or the registration handler, then (after the call-handle check) to the call
// handler, which hands conference messages on to conference control; raw
// platform messages (timers, dumps) likewise.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtRtcReg;
class CMtRtcCall;
class CMtRtcConfList;

class CMtRtcServiceIns : public CAbstractIns {
 public:
  CMtRtcServiceIns();
  ~CMtRtcServiceIns() override;

  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;
  // The debug dumps by parameter (kRtcDump*), on the service's task.
  void InstanceDump(uint32_t param) override;

  CMtRtcReg* Reg() const { return m_pcRtcReg; }
  CMtRtcCall* Call() const { return m_pcRtcCall; }

 private:
  void SrvStart();
  void StopKeepLive();

  CMtRtcReg* m_pcRtcReg = nullptr;    // owned; lives until the process ends
  CMtRtcCall* m_pcRtcCall = nullptr;  // owned (the one call handler)
  CMtRtcConfList* m_pcConfList = nullptr;  // owned (the conference list, with or without a call)
};

// The running instance (null when the service is not started). Tests read
// handler state through it between bus runs.
CMtRtcServiceIns* RtcServiceIns();
