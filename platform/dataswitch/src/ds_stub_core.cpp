// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

void dsLog(int level, const char* fmt, ...) {}
void dsLogAddr(int level, const sockaddr_storage* addr, const char* prefix) {}
void dsFilePrint(const char* fmt, ...) {}
void dsScreenPrint(const char* fmt, ...) {}
void dslogtofile(int on) {}
void dsSetPrintHookForTest(void (*hook)(const char* text)) {}
void dsInitModule() {}
void dsRegDebugCommands() {}
int32_t createUDPSocket(const sockaddr_storage* addr) { return 0; }
void dsGrpSockInit(TDSGrpSock* s) {}
int dsGrpSockOpen(TDSGrpSock* s, const sockaddr_storage* addr) { return 0; }
void dsGrpSockClose(TDSGrpSock* s) {}
int32_t dsGrpSockGet(const TDSGrpSock* s, const sockaddr_storage* addr) { return 0; }
bool dsIsAnyAddr(const sockaddr_storage* addr) { return false; }
void dsPrintGrpSock(const TDSGrpSock* s) {}
char* dsAddrToStr(const sockaddr_storage* addr, char* buf, uint32_t size) { return nullptr; }
char* dsAddrToStrAs(const sockaddr_storage* addr, int family, char* buf, uint32_t size) { return nullptr; }
uint16_t dsAddrPort(const sockaddr_storage* addr) { return 0; }
int dsAddrFamilyIndex(const sockaddr_storage* addr) { return 0; }
bool dsAddrEqual(const sockaddr_storage* a, const sockaddr_storage* b) { return false; }
bool dsAddrEqualNoPort(const sockaddr_storage* a, const sockaddr_storage* b) { return false; }
bool dsAddrHasPort(const sockaddr_storage* addr) { return false; }
bool dsAddrIsSpecific(const sockaddr_storage* addr) { return false; }
bool dsGrpAddrMatch(const sockaddr_storage* grpAddr, const sockaddr_storage* addr) { return false; }
int32_t dsAllocInstNo() { return 0; }
void dsFreeInstNo(int32_t no) {}
bool dsIsInstNo(int32_t no) { return false; }
uint32_t dsListInstNos(int32_t* out, uint32_t count) { return 0; }
void dsResetInstNos() {}
void dsResetRtpIds(int32_t instIdx) {}
void dsResetSipIds(int32_t instIdx) {}
int32_t dsAllocRtpId(int32_t instIdx) { return 0; }
int32_t dsAllocSipId(int32_t instIdx) { return 0; }
void dsFreeRtpId(int32_t id) {}
void dsFreeSipId(int32_t id) {}
void dsNetAddrToCmd(const TDSNetAddr* ep, TDSCmdNetAddr* out) {}
int dsNetAddrCopyPooled(int32_t instIdx, const TDSNetAddr* ep, TDSNetAddr* out) { return 0; }
void dsCmdToNetAddrs(TDSCommand* cmd, TDSNetAddr* src, TDSNetAddr* mod, TDSNetAddr* dst) {}
void dsCmdEpToNetAddr(TDSCmdNetAddr* cmdEp, TDSNetAddr* out) {}
void dsRuleToNetAddr(const TDSNetAddr* stored, TDSNetAddr* out) {}
void dsFreeNetAddrAttrsPooled(int32_t instIdx, TDSNetAddr* ep) {}
void dsFreeNetAddrAttrs(TDSNetAddr* ep) {}
int dsSetKeepAliveBlock(TDSNetAddr* ep, const TDSKeepAliveAttr* attr) { return 0; }
int dsSetMediaBlock(TDSNetAddr* ep, const TDSMediaAttr* attr) { return 0; }
int dsSetKfrBlock(TDSNetAddr* ep, const TDSKfrAttr* attr) { return 0; }
bool dsHasKeepAlive(const TDSNetAddr* ep) { return false; }
bool dsHasMedia(const TDSNetAddr* ep) { return false; }
bool dsHasKfr(const TDSNetAddr* ep) { return false; }
uint32_t dsKeepAliveValue(const TDSNetAddr* ep) { return 0; }
bool dsIsAudioEp(const TDSNetAddr* ep) { return false; }
bool dsIsAudioKeepAliveEp(const TDSNetAddr* ep) { return false; }
bool dsEpById(const TDSNetAddr* ep) { return false; }
bool dsEpByAddr(const TDSNetAddr* ep) { return false; }
bool dsEpIsAny(const TDSNetAddr* ep) { return false; }
bool dsEpIsDecryptSrc(const TDSNetAddr* ep) { return false; }
bool dsEpDstKnown(const TDSNetAddr* ep) { return false; }
bool dsEpEqual(const TDSNetAddr* a, const TDSNetAddr* b) { return false; }
void dsEpHead(const TDSNetAddr* ep, TDSEpHead* out) {}
bool dsIsAudioPt(const TDSMediaAttr* m) { return false; }
uint32_t dsAudioCodecType(const TDSMediaAttr* m) { return 0; }
void dsSetAudioDefaults(TDSMediaAttr* m) {}
bool dsIsAudioPtValue(uint32_t pt) { return false; }
int dsIsHoleKind(uint32_t kind) { return 0; }
int dsCmdPrintClass(uint32_t cmd) { return 0; }
const char* dsCmdName(uint32_t cmd) { return nullptr; }
void dsTextInit(TDSText* t) {}
void dsTextReset(TDSText* t) {}
int dsTextAppend(TDSText* t, const char* fmt, ...) { return 0; }
const char* dsTextGet(const TDSText* t) { return nullptr; }
uint32_t dsHash(const void* data, uint32_t len) { return 0; }
uint64_t dsNowUs() { return 0; }
int dsSetStamp(uint64_t* out, const uint64_t* value) { return 0; }
int dsCheckDeadline(const TDSDeadline* d, uint64_t nowUs) { return 0; }
uint32_t dsMsToTicks(uint32_t ms) { return 0; }
uint32_t dsDiffBorrow(uint32_t a, uint32_t b) { return 0; }
void dsBeforeSendHook() {}
void dsPrintNetAddr(TDSText* t, const TDSNetAddr* ep) {}
void dsPrintSipAddr(TDSText* t, const TDSSipAddr* ep) {}


volatile uint32_t g_dsLogMask = 2;
volatile uint16_t g_dsrlVerbose = 0;
volatile uint32_t g_ds_assert_rtp_padding = 0;
volatile uint32_t g_ds_chgssrc_seqinc = 6;
volatile int32_t g_dsTransLimit[DS_MAX_INSTANCES] = {-1};
volatile uint32_t g_dsMaxTransTick[DS_MAX_INSTANCES] = {};
volatile uint32_t g_dsTransEnable = 0;
volatile uint32_t g_mdyPacketTick = 150;
volatile uint32_t g_dsSkipStatis = 2;
volatile uint32_t g_dsGrpStatisOn = 0;
volatile uint32_t g_dsHrEnable = 0, g_dsHrFilter = 0, g_dsHrParam = 0;
volatile uint32_t g_max_rest_count_timer = 2000;
volatile uint8_t g_dsPinholeFilterTable[256] = {};
volatile uint32_t g_filter_pinhole = 0;
volatile uint32_t g_bDsJustRecv = 0;
volatile uint32_t g_dsPerf = 0;
volatile uint32_t g_dsRcvTraceIp = 0, g_dsSndTraceIp = 0;
volatile uint16_t g_dsRcvTracePort = 0, g_dsSndTracePort = 0;
volatile uint32_t g_dsExFlag = 0;
volatile uint32_t g_support_ipv6_raw = 0;
volatile uint32_t g_dsByteOrderSwitch = 0;
volatile uint32_t g_dsRawSendEnable = 0;
TDSInitParam g_dsInitParam{};
int g_bSetInitParam = 0;
TDSIfTable g_dsIfTable{};
