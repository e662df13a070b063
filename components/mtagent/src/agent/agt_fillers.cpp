// Stand-in definitions; replaced by the record fillers.

#include "agent/agt_fillers.h"

#include "agent/agent_handler.h"

void CMtAgentMsgHandler::SetAgentLoginMtInfo(TAgtNmsAddr&, TAgtDevRegInfo&, const mt::TNMSLogInCfg&) {}
