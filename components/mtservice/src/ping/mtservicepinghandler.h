#pragma once
// The ping handler of the "pingtest" application (the address-server
// reachability test of the login subsystem). Stand-in without probing: it
// keeps the candidate addresses of the last check and announces them in
// their given order.
//
//   Ev_MT_CheckPing_Req (TMtAPSAddrFromSrv)  candidates = every aps_login_ip
//                                             in order; the first one is
//                                             announced at once
//   Ev_MT_GetNextFastIp_Req                   the next candidate is announced
//                                             (after the last, nothing)
//   Ev_MT_ExitAllThread_Req                   stop flag set, candidates gone
//
// An announcement is Ev_MT_ChangeAps_Ntf with one TMTServerAddress whose ip
// is the candidate, to the subscribers only (mode 2). Runs on the
// application's task; the stop flag may be read from any task.

#include <atomic>
#include <cstdint>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/os.h"

class CMtServicePingHandler : public CAbstractMsgHandler {
 public:
  // Created on first use, without an owning instance.
  static CMtServicePingHandler* GetInstance();
  static bool Exists();
  // Deletes the handler and its semaphore.
  static void DestroyInstance();

  // Creates the semaphore ("ZurSemBCreate error\n" when that fails). 1
  // created; 0 not.
  int Init();
  ZurSemHandle GetSem() const { return m_hSem; }

  // Binds the three names and subscribes them, posting from srcIid (the
  // pingtest instance). 1 when the subscription was posted.
  int InitRoutes(uint32_t srcIid);

  uint32_t OnCheckPingReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetNextFastIpReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExitAllThreadReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  bool IsStopped() const { return m_bStop.load(); }
  const std::vector<uint32_t>& Candidates() const { return m_vecCandidate; }

 private:
  CMtServicePingHandler() : CAbstractMsgHandler(nullptr) {}
  ~CMtServicePingHandler() override;
  // Posts Ev_MT_ChangeAps_Ntf with the address. 1 posted.
  int PostChangeAps(uint32_t ip);

  ZurSemHandle m_hSem = nullptr;
  std::vector<uint32_t> m_vecCandidate;  // addresses in the order they came
  size_t m_nCurrent = 0;                 // index of the last one announced
  std::atomic<bool> m_bStop{false};
  static CMtServicePingHandler* s_pInstance;
};
