#pragma once
// The keep-alive of the APS login: timer 29525 sends one keep-alive request
// to the current APS; its reply keeps the login, starts a new one, moves the
// client to another APS or reports the platform's changed servers (the
// server-change check of the main login object, mtapskeepalive.cpp).

#include <cstdint>

#include "mtapsloginbase.h"

namespace mt {
class TMtApsLoginErrcode;
class TMtAPSSvrAddr;
}  // namespace mt

class CMtApsKeepAlive : public CAbstractMsgHandler {
 public:
  CMtApsKeepAlive(CInstance* owner, CMtApsLoginBase* main);
  // Registers Ev_MT_ApsKeepAlive_Ntf and timer 29525.
  void BuildMsgMap();
  // Stops timer 29525 and starts it for one period when a period and a
  // token are known (the login reply's seconds times 1000, unbounded).
  void SetApsKeepAliveTimer();
  // The period timer 29525 is started for; 0 when the keep-alive is off.
  static uint32_t KeepAlivePeriodMs();
  // Timer 29525: one keep-alive request (token in a POST form body; in the
  // query of a GET with the old servers' switch).
  int OnApsKeepAliveCmd(CMessage* msg);
  // Ev_MT_ApsKeepAlive_Ntf: one reply. 1.
  uint32_t OnApsKeepAliveNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // 1 for id 0; otherwise the result stored as the last login result, a new
  // login started, 0.
  uint32_t HandleKeepAliveErrId(mt::TMtApsLoginErrcode* result, uint32_t errorId);
  // True when emMt_Rt_APS holds an entry with the address, port and
  // priority of cur.
  static bool IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& cur);

 private:
  // Arms the timer again and says so.
  void KeepAliveAgain();
  CMtApsLoginBase* m_pcMain;
};
