#pragma once
// Module 7: the agent module (reports for the network-management agent).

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

// The operations other modules call; each posts a new message for the agent
// (mode 2, not to the protocol side) and logs its INFO entry line
// "[CMtServiceAgentHandler::<operation>]...\n" (OnReportConSrvsCmd at
// DEBUG, ReportSrvsAfterLogIn only when there is no connected server).
// IPv4 addresses go out as dotted texts of the stored network-order value.
class CMtServiceAgentHandler : public CMtServiceModule<CMtServiceAgentHandler> {
 public:
  // Ev_MT_Agent_ConfStatus_Cmd (the record, TBOOL32 flag). 1 posted / 0.
  uint32_t OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag);
  // Ev_MT_Agent_NetInfo_Cmd with one TNMSNetInfo: ip, dns and gateway of
  // the record as dotted texts. 1 / 0.
  uint32_t OnNetInfoCmd(const mt::TNetUsedInfo& netInfo);
  // Ev_MT_Agent_Report_ConSrvs_Cmd with the record as its only body. 1 / 0.
  uint32_t OnReportConSrvsCmd(const mt::TServerInfos& servers);
  // The NMS login: Ev_MT_AgentLogIn_Cmd with the login record
  // (TNMSLogInCfg): the NMS server's IPv4 address (never a port), the
  // network in use (emMt_Rt_NetUsedInfo), the current address server
  // (emMt_Rt_CurAPS), model, software version and OEM text
  // (emMt_Rt_TerlInfo), the terminal's alias (emMt_Cfg_TerminalName), the
  // platform's id of the terminal (emMt_Rt_UserInfoFromAps niid) and the
  // hardware record (emMt_Cfg_NmsClientHWInfo); unreadable keys leave
  // their fields empty. 1 / 0.
  uint32_t OnLogInCmd(const mt::TMtNMSAddr& nms);
  // Ev_MT_AgentLogOut_Cmd without a body. 1 / 0.
  uint32_t OnLogOutCmd();
  // After a successful NMS login: Ev_MT_Agent_Report_ShouldConSrvs_Cmd with
  // m_tShouldConSrvs (posted as built), then the connected servers
  // (GetConSrvsInfo) through OnReportConSrvsCmd, or, when there are none,
  // the line "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n".
  void ReportSrvsAfterLogIn();
  // Ev_MT_Agent_Report_IsRecommandVer_Cmd with the flag (TBOOL32).
  void OnReportIsRecommondVer(uint32_t bRecommend);
  // Ev_MT_Agent_Bandwidth_Cmd with the bandwidth-test result.
  void OnBandwidthCmd(const mt::TMTNetStatus& result);
  // Appends the servers of emMt_Rt_SvrLoginStatus but the address server,
  // in the table's order, with their addresses (GetSrvAddrByType) and
  // whether they are logged in (emLogin_Succ). Nothing when unreadable.
  void GetConSrvsInfo(mt::TServerInfos& out);
  // The dotted IPv4 address of the server of that type from its stored
  // record (0.0.0.0 when unreadable); types above 13 (emDCS) leave the text
  // unchanged.
  static void GetSrvAddrByType(uint32_t type, std::string& text);

  // The servers the desktop side says the terminal should be connected to.
  mt::TServerTypes m_tShouldConSrvs;

 private:
  friend class CMtServiceModule<CMtServiceAgentHandler>;
  CMtServiceAgentHandler() : CMtServiceModule(nullptr) {}
};
