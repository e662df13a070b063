#pragma once
// The keep-alive of the APS login. The object and its event list exist; the
// keep-alive exchange itself is not armed yet (SetApsKeepAliveTimer does
// nothing).

#include "mtapsloginbase.h"

class CMtApsKeepAlive : public CAbstractMsgHandler {
 public:
  CMtApsKeepAlive(CInstance* owner, CMtApsLoginBase* main);
  // Registers Ev_MT_ApsKeepAlive_Ntf and timer 29525.
  void BuildMsgMap();
  void SetApsKeepAliveTimer();
  uint32_t OnApsKeepAliveNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnKeepAliveTimer(CMessage* msg);

 private:
  [[maybe_unused]] CMtApsLoginBase* m_pcMain;
};
