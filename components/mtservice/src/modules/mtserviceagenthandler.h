#pragma once
// Module 7: the agent module (reports for the network-management agent).
// Stand-in: the reports other modules hand it.

#include <cstdint>
#include <string>

#include "modules/mtservicemodule.h"
#include "structagent.pb.h"

namespace mt {
class TAgentConfStatus;
class TMtNMSAddr;
class TMTNetStatus;
class TNetUsedInfo;
class TServerInfos;
}  // namespace mt

class CMtServiceAgentHandler : public CMtServiceModule<CMtServiceAgentHandler> {
 public:
  // Posts Ev_MT_Agent_ConfStatus_Cmd (the record, TBOOL32 flag), mode 2,
  // not to the protocol side. 1 posted / 0.
  uint32_t OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag);
  // Posts Ev_MT_Agent_NetInfo_Cmd with the record, mode 2. 1 / 0.
  uint32_t OnNetInfoCmd(const mt::TNetUsedInfo& netInfo);
  // Posts Ev_MT_Agent_Report_ConSrvs_Cmd with the record as its only body,
  // mode 2. 1 / 0.
  uint32_t OnReportConSrvsCmd(const mt::TServerInfos& servers);
  // The NMS login: Ev_MT_AgentLogIn_Cmd with the login record (TNMSLogInCfg)
  // built from the NMS address and emMt_Rt_NetUsedInfo, mode 2. 1 / 0.
  uint32_t OnLogInCmd(const mt::TMtNMSAddr& nms);
  // Ev_MT_AgentLogOut_Cmd without a body, mode 2. 1 / 0.
  uint32_t OnLogOutCmd();
  // After a successful NMS login: Ev_MT_Agent_Report_ShouldConSrvs_Cmd with
  // the servers to be connected (TServerTypes; this module keeps none yet),
  // then the connected ones through OnReportConSrvsCmd, or a log line when
  // there are none.
  void ReportSrvsAfterLogIn();
  // Ev_MT_Agent_Report_IsRecommandVer_Cmd with the flag (TBOOL32).
  void OnReportIsRecommondVer(uint32_t bRecommend);
  // Ev_MT_Agent_Bandwidth_Cmd with the bandwidth-test result.
  void OnBandwidthCmd(const mt::TMTNetStatus& result);
  // The servers of emMt_Rt_SvrLoginStatus (but the address server) with
  // their addresses and connection states.
  void GetConSrvsInfo(mt::TServerInfos& out);
  // The dotted IPv4 address of the server of that type (types above 13
  // leave the text unchanged).
  static void GetSrvAddrByType(uint32_t type, std::string& text);

  // The servers the desktop side says the terminal should be connected to.
  mt::TServerTypes m_tShouldConSrvs;

 private:
  friend class CMtServiceModule<CMtServiceAgentHandler>;
  CMtServiceAgentHandler() : CMtServiceModule(nullptr) {}
};
