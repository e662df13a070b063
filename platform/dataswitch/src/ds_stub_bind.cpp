// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

uint32_t dsCmdBindRuleSrc(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdBindRuleDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDstInfoUpdate(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdBindRuleSrcRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdBindRuleDstRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdBindPauseDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v, TDSBindRtpDstInfo** out) { return 0; }
uint32_t dsCmdBindContinueDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdSetRtpEpMute(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdSetRtpEpSilent(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdSetRtpEpSilentBind(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
int CSockSwitchUpdateBindDstAddr(CSockSwitch* inst, TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls) { return 0; }
TDSRule* dsFindRule(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType, TDSFwList** listOut) { return nullptr; }

