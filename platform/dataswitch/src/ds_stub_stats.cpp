// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

void dsStatCount(TDSStatRec* rec, const TDSPktInfo* pkt, uint32_t len, int ssrcCheck, int seqTrack) {}
void dsStatTrackSeq(TDSStatRec* rec, const TDSPktInfo* pkt) {}
void dsStatTickRec(TDSStatRec* rec, uint64_t intervalMs) {}
void dsStatTick(CSockSwitch* inst) {}
void dsPrintStatRec(const char* prefix, const TDSStatis* s) {}
uint32_t dsCmdGetRtpRtcpSwitchStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdGetRtpRuleStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdGetDsStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t _dsGetRtpRuleStat(const TDSRuleStatReq* req) { return 0; }
TDSRule* CSockSwitchFindRtpSrcAndRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, TDSStatRec** statOut, int srcOnly, int* muxOut, uint64_t ruleType, uint64_t ctrlFlags) { return nullptr; }
uint32_t dsGetRtpSwitchRuleStatistics(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType, TDSStatis* out1, TDSStatis* out2) { return 0; }
uint32_t _dsMergeStatFromBtoA(TDSStatis* a, const TDSStatis* b) { return 0; }
