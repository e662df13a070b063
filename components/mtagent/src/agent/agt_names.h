#pragma once
// Terminal values in the NMS's vocabulary: device types, server types, port,
// output-mode and codec names, protocol texts and login results. Free
// functions without state, on the agent's or the guard's task; error lines
// go to "MDL_AGENT".
//
// The buffer functions count only the low 8 bits of `len` (at most 255),
// copy the name cut to len - 1 and terminate it; they return 0 for a null
// buffer and 1 otherwise (also for an unknown value, which leaves the buffer
// as it was).

#include <cstdint>
#include <string>

namespace AGENT {
// Device-type text of an EmMtModel value; unknown models leave `text` as it
// was (ERROR "[AGENT::ModelMt2Nms] can not find [%s]").
void ModelMt2Nms(uint32_t model, std::string& text);
}  // namespace AGENT

// Server-type text of an EmServerType value 0..16; others leave `text`.
void AgtServerTypeName(uint32_t svrType, std::string& text);
int AgtAudInPortName(uint32_t port, char* buf, uint32_t len);   // EmHDAudPortIn 1..18
int AgtAudOutPortName(uint32_t port, char* buf, uint32_t len);  // EmHDAudPortOut 1..9
// SIP link protocol text from emMt_Cfg_SipConnection ("" when unknown). 1.
int AgtSipLinkProtocolText(std::string& text);
// Call protocol text from emMt_Cfg_CallProtocol ("h323", "sip", "rtc", "").
void AgtCallProtocolText(std::string& text);
// EmNmsLoginResult of an NMS login error code (unknown codes: 1, logged). 1.
int ConverNmsLoginErrToMtRes(uint32_t dwErrCode, uint32_t& result);
// The local time as "%d/%02d/%02d:%02d:%02d:%02d".
void AgtMakeTimeText(std::string& text);

// GetVideoPortTagName, ConvertNameToResolution, GetResolutionName and
// GetVideoFormtName are static members of CMtAgentMsgHandler
// (agent_handler.h), defined in agt_names.cpp.
