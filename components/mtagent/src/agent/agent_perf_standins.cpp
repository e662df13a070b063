// Stand-in definitions of the fillers and the protocol text the performance
// report calls, until their real definitions land in agt_fillers.cpp and
// agt_names.cpp; this file goes then.

#include <string>

#include "agent/agt_fillers.h"
#include "agent/agt_names.h"

void AgtFillRegAddrs(char* /*sipAddr*/, char* /*gkAddr*/) {}
void AgtFillPortInfo(TAgtPfmInfo& /*pfm*/) {}
void AgtFillPfmChannels(TAgtPfmInfo& /*pfm*/, const mt::TAgentCodecStatistic& /*statistic*/) {}
void AgtCallProtocolText(std::string& text) { text.clear(); }
