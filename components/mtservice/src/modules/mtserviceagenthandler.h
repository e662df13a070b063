#pragma once
// Module 7: the agent module (reports for the network-management agent).
// Stand-in: the reports other modules hand it.

#include <cstdint>

#include "modules/mtservicemodule.h"

namespace mt {
class TAgentConfStatus;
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

 private:
  friend class CMtServiceModule<CMtServiceAgentHandler>;
  CMtServiceAgentHandler() : CMtServiceModule(nullptr) {}
};
