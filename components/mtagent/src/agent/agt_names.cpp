// Stand-in definitions; replaced by the value names.

#include "agent/agt_names.h"

#include "agent/agent_handler.h"

void AgtMakeTimeText(std::string& text) { text.clear(); }
int CMtAgentMsgHandler::GetVideoPortTagName(uint32_t, char*, uint32_t) { return 0; }
int CMtAgentMsgHandler::ConvertNameToResolution(const char*, uint32_t&) { return 0; }
int CMtAgentMsgHandler::GetResolutionName(uint32_t, char*, uint32_t) { return 0; }
int CMtAgentMsgHandler::GetVideoFormtName(uint32_t, char*, uint32_t) { return 0; }
void AGENT::ModelMt2Nms(uint32_t, std::string&) {}
void AgtServerTypeName(uint32_t, std::string&) {}
int AgtAudInPortName(uint32_t, char*, uint32_t) { return 0; }
int AgtAudOutPortName(uint32_t, char*, uint32_t) { return 0; }
int AgtSipLinkProtocolText(std::string& text) { text.clear(); return 1; }
