// Stand-in definitions; replaced by the record fillers.

#include "agent/agt_fillers.h"

#include "agent/agent_handler.h"

void CMtAgentMsgHandler::SetAgentLoginMtInfo(TAgtNmsAddr&, TAgtDevRegInfo&, const mt::TNMSLogInCfg&) {}
void AgtFillSrvState(TAgtSrvState&, const mt::TServerInfo&) {}
void AgtFillNetworkCfg(TAgtNetworkCfg&) {}
void AgtFillCameraList(TAgtDeviceList&, const mt::TMTAgentCameraInfolist&) {}
void AgtFillMicrophoneList(TAgtDeviceList&, const mt::TMTAgentMicrophoneList&) {}
