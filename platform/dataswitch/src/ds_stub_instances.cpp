// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

void dsCmdInit(TDSCommand* cmd, uint32_t code) {}
uint32_t dsSendCmd(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext) { return 0; }
uint32_t dsSendBindPauseCmd(int32_t instIdx, TDSCommand* cmd, TDSBindRtpDstInfo** out) { return 0; }
int dsTakeInstSem(int32_t instIdx) { return 0; }
int dsGiveInstSem(int32_t instIdx) { return 0; }
uint32_t CSockSwitchSetCmd(int32_t instIdx, const TDSCommand* cmd, const TDSUserDataExt* ext) { return 0; }
uint32_t CSockSwitchSetBindPauseCmd(int32_t instIdx, const TDSCommand* cmd, TDSBindRtpDstInfo** out, const TDSUserDataExt* ext) { return 0; }
bool CSockSwitchProcessInterMsg(CSockSwitch* inst) { return false; }
void CSockSwitchPrintCmd(const TDSCommand* cmd, int toScreen) {}
int32_t dsInterPeerSock(int32_t instIdx) { return 0; }
int32_t dsCreate() { return 0; }
int32_t dsSetCapacity(uint32_t maxSwitchNodes, uint32_t maxTargetsPerNode) { return 0; }
void dsSetCmdTimeout(int32_t ms) {}
void dsDestroy(int32_t DsId) {}
uint32_t dsCreateRtpSwitch(int32_t DsId, const sockaddr_storage* local, uint32_t type) { return 0; }
uint32_t dsDestroyRtpSwitch(int32_t DsId, uint32_t dsRtpSId) { return 0; }
uint32_t dsCreateSipSwitch(int32_t DsId, const sockaddr_storage* local) { return 0; }
uint32_t dsDestroySipSwitch(int32_t DsId, uint32_t SipId) { return 0; }
int32_t dsCreateSocket(int32_t DsId, const sockaddr_storage* local) { return 0; }
uint32_t dsReleaseSocket(int32_t DsId, int32_t sock) { return 0; }
uint32_t dsFlush(int32_t DsId) { return 0; }
uint32_t dsAddRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint32_t priority) { return 0; }
uint32_t dsAddRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint32_t priority) { return 0; }
uint32_t dsAddRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType) { return 0; }
uint32_t dsRemoveRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) { return 0; }
uint32_t dsRemoveRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) { return 0; }
uint32_t dsRemoveRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType) { return 0; }
uint32_t dsRemoveAllRtpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src) { return 0; }
uint32_t dsRemoveAllRtcpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src) { return 0; }
uint32_t dsRemoveAllSwitchIn(uint32_t dsRtpSId) { return 0; }
uint32_t dsSetRtpEpMute(uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t ruleType, uint32_t on) { return 0; }
uint32_t dsSetRtpEpSilent(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType, uint32_t on) { return 0; }
uint32_t dsAddSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst, uint32_t priority) { return 0; }
uint32_t dsRemoveSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst) { return 0; }
uint32_t dsAddBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) { return 0; }
uint32_t dsRemoveBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) { return 0; }
uint32_t dsGetStatistics(int32_t DsId, TDSStatis* srcOut, TDSStatis* dstOut) { return 0; }
uint32_t dsGetRtpRtcpSwitchStatistics(uint32_t dsRtpSId, TDSStatis* out, TDSStatis* out2) { return 0; }
uint32_t dsAdd(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t flags) { return 0; }
uint32_t dsAddManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t flags) { return 0; }
uint32_t dsRemove(int32_t DsId, uint32_t dstIp, uint16_t dstPort) { return 0; }
uint32_t dsRemoveManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t dstIp, uint16_t dstPort) { return 0; }
uint32_t dsRemoveAllManyToOne(int32_t DsId, uint32_t dstIp, uint16_t dstPort) { return 0; }
uint32_t dsAddSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t flags) { return 0; }
uint32_t dsRemoveSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort) { return 0; }
uint32_t dsRemoveAllSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp, uint16_t srcPort) { return 0; }
uint32_t dsAddDump(int32_t DsId, uint32_t localIp, uint16_t localPort) { return 0; }
uint32_t dsRemoveDump(int32_t DsId, uint32_t localIp, uint16_t localPort) { return 0; }
uint32_t dsSetUserData(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t userValue, const void* data, uint32_t len) { return 0; }
uint64_t dsGetTotalRecvBytes() { return 0; }
uint64_t dsGetTotalSendBytes() { return 0; }
uint32_t dsSetInitParam(const TDSInitParam* param) { return 0; }
uint32_t dsReleaseAllLocks() { return 0; }
int32_t dsGetIfIndexByAddr(const sockaddr_storage* addr) { return 0; }
uint32_t dsSetExFlag(uint32_t value) { return 0; }
uint32_t dsGetPacketType(const uint8_t* data, uint32_t len) { return 0; }
uint32_t dsSetRtcpSdesNote(uint8_t* data, uint32_t len, uint32_t value, uint16_t value2) { return 0; }
uint64_t dsHton64(uint64_t v) { return 0; }
uint64_t dsNtoh64(uint64_t v) { return 0; }
uint32_t dsIsInstActive(int32_t DsId) { return 0; }

uint32_t g_dsMaxSwitchNodes = DS_MAX_SWITCH_NODES;
uint32_t g_dsMaxTargets = DS_MAX_SWITCH_TARGETS;
int32_t g_dsCmdTimeoutMs = 10000;
volatile uint32_t g_dsInitialized = 0;
volatile uint32_t g_dsSn = 0;
CSockSwitch g_dsInst[DS_MAX_INSTANCES];
uint32_t dsSendCmdHeld(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext) { return 0; }
bool dsInstLive(int32_t instIdx) { return false; }
void dsInstFreeNo(int32_t no) {}
void CSockSwitchDataSwitchTaskProc(void* param) {}
void dsSetCmdHookForTest(DsCmdTestHook hook) {}
void dsSetStartFailStepForTest(int step) {}
ZurSemHandle g_dsInstSem[DS_MAX_INSTANCES] = {};
ZurSemHandle g_dsStopSem[DS_MAX_INSTANCES] = {};
