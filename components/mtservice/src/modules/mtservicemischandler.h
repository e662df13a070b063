#pragma once
// Module 12: the miscellaneous module. It takes what belongs to no other
// module: the desktop side's report of the network in use (kept in
// emMt_Rt_NetUsedInfo; a changed local IPv4 address re-registers RTC; handed
// to the agent module), the user-interface synchronisation request, system
// hints and bandwidth-test results (renamed for the desktop side; the result
// also goes to the agent module). It keeps no state of its own.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceMiscHandler : public CMtServiceModule<CMtServiceMiscHandler> {
 public:
  // Binds the message map, then subscribes: Ev_MT_BLL_NetInfo_Ntf,
  // Ev_MT_BLL_SetNetUsedInfoRt_Ntf, Ev_MT_SysHint_Ntf,
  // Ev_MT_BandwidthTestResult_Ntf, Ev_MT_BLL_Conf_UISynchronize_Cmd (in that
  // order, one command).
  void Init() override;

  // Every handler answers 1.
  // Ev_MT_BLL_Conf_UISynchronize_Cmd -> Ev_MT_BLL_Conf_UISynchronize_Ntf.
  uint32_t OnUISynchronizeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_NetInfo_Ntf and Ev_MT_BLL_SetNetUsedInfoRt_Ntf (body 0 a
  // TNetUsedInfo): an address of 0xFFFFFFFF is refused; otherwise the record
  // is stored under emMt_Rt_NetUsedInfo (a refused store logs an extra WARN
  // line; the handling goes on). When the IPv4
  // address changed (an unreadable old record counts as address 0), a
  // registered RTC registration is redone (then Ev_MT_UIChangeLocalIP_Ntf),
  // else registration control's kept network information is replaced. The
  // record always goes to the agent module.
  uint32_t OnNetInfoNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_SysHint_Ntf -> Ev_MT_BLL_SysHint_Ntf.
  uint32_t OnSysHintNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BandwidthTestResult_Ntf: body 0 to the agent module, then renamed
  // to Ev_MT_BLL_BandwidthTestResult_Ntf.
  uint32_t OnBandwidthTestResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  static const TMtMsgRoute<CMtServiceMiscHandler> kRoutes[];

 private:
  friend class CMtServiceModule<CMtServiceMiscHandler>;
  CMtServiceMiscHandler() : CMtServiceModule(nullptr) {}
};
