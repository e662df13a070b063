// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

int dsInstAllocTables(CSockSwitch* inst) { return 0; }
void dsInstReleaseTables(CSockSwitch* inst) {}
void dsBuildMuteFrames(CSockSwitch* inst) {}
uint32_t dsCmdCreateRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdAddRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDelRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDelAllRtpIn(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDestroyRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdCreateSipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdAddSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDelSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdDestroySipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
uint32_t dsCmdFlush(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) { return 0; }
TDSRcvGrp* dsFindGrp(CSockSwitch* inst, uint32_t id) { return nullptr; }
TDSRcvGrp* GetRcvGrp(const sockaddr_storage* addr, CSockSwitch* inst) { return nullptr; }
TDSRcvGrp* dsSockMapFind(CSockSwitch* inst, int32_t sock, uint32_t* sockIdx) { return nullptr; }
TDSSrcItem* dsFindSrcById(DsHashTable* t, uint64_t id) { return nullptr; }
TDSSrcItem* dsFindSrcByAddr(DsHashTable* t, const sockaddr_storage* addr) { return nullptr; }
TDSHubItem* dsHubFind(CSockSwitch* inst, uint64_t epId) { return nullptr; }
TDSSipHubItem* dsSipHubFind(CSockSwitch* inst, const TDSSipAddr* key) { return nullptr; }
int dsSipHubUpdateAddr(CSockSwitch* inst, const TDSSipAddr* key, const sockaddr_storage* addr) { return 0; }
TDSSipSrcItem* dsFindSipSrc(TDSRcvGrp* grp, const TDSSipAddr* key) { return nullptr; }
TDSHoleItem* dsHoleFind(CSockSwitch* inst, bool rtp, uint16_t port) { return nullptr; }
TDSNetAddr* GetRtpSrcInfo(CSockSwitch* inst, uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t flags) { return nullptr; }
bool dsIsOwnMedia(TDSRcvGrp* grp, const TDSPktInfo* pkt) { return false; }
TDSRule* dsFwListInsert(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sendSock, uint8_t rawSend) { return nullptr; }
TDSRule* dsFwListAddBindRule(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* bindEp, const TDSNetAddr* bindDst, TDSBindRtpDstInfo* dstInfo, uint32_t priority, uint64_t ruleType, int32_t sendSock, uint8_t rawSend) { return nullptr; }
TDSRule* dsFwListMatch(TDSFwList* list, const TDSNetAddr* mod, const TDSNetAddr* dst) { return nullptr; }
int dsFwListRemove(CSockSwitch* inst, TDSFwList* list, const TDSNetAddr* mod, const TDSNetAddr* dst) { return 0; }
void dsFwListUnlink(TDSFwList* list, TDSRule* rule) {}
void dsFwListRemoveAll(CSockSwitch* inst, TDSFwList* list) {}
void dsReleaseRule(CSockSwitch* inst, TDSRule* rule) {}
void dsRecomputeSrcCounts(TDSRcvGrp* grp, uint64_t ruleType) {}
TDSTimerBlk* dsAllocTimerBlk(CSockSwitch* inst, TDSRule* rule, TDSRcvGrp* grp) { return nullptr; }
void dsFreeTimerBlk(CSockSwitch* inst, TDSRule* rule) {}
int dsAddAudioMuteFrame(CSockSwitch* inst, uint32_t codecType, const uint8_t* data, uint32_t len) { return 0; }
void DoAudioMuteTimer(CSockSwitch* inst) {}
void TransAudioMuteFrame(CSockSwitch* inst) {}


