#pragma once
// What the pieces of the data switch offer each other. Each block names the
// code that owns it (its .cpp files implement it).

#include <cstdarg>
#include <cstdint>

#include "ds_types.h"

struct msghdr;

// ===========================================================================
// @owner core: log, tuning values, helpers, debug commands
// ===========================================================================

// Log levels.
enum : int { DS_LOG_ERR = 1, DS_LOG_DBG = 2, DS_LOG_RECV = 3, DS_LOG_SEND = 4, DS_LOG_STAT = 6,
             DS_LOG_HOLE = 7, DS_LOG_SYS = 8, DS_LOG_ALWAYS = -1 };

// Tuning values (process-wide; written by the debug commands, read unlocked).
extern volatile uint32_t g_dsLogMask;            // default 2
extern volatile uint16_t g_dsrlVerbose;
extern volatile uint32_t g_ds_assert_rtp_padding;
extern volatile uint32_t g_ds_chgssrc_seqinc;    // default 6
extern volatile int32_t g_dsTransLimit[DS_MAX_INSTANCES];
extern volatile uint32_t g_dsMaxTransTick[DS_MAX_INSTANCES];
extern volatile uint32_t g_dsTransEnable;
extern volatile uint32_t g_mdyPacketTick;        // default 150
extern volatile uint32_t g_dsSkipStatis;         // default 2
extern volatile uint32_t g_dsGrpStatisOn;        // on when bit 1 of skip_statis is clear
extern volatile uint32_t g_dsHrEnable, g_dsHrFilter, g_dsHrParam;
extern volatile uint32_t g_max_rest_count_timer; // default 2000
extern volatile uint8_t g_dsPinholeFilterTable[256];
extern volatile uint32_t g_filter_pinhole;
extern volatile uint32_t g_bDsJustRecv;
extern volatile uint32_t g_dsPerf;
extern volatile uint32_t g_dsRcvTraceIp, g_dsSndTraceIp;
extern volatile uint16_t g_dsRcvTracePort, g_dsSndTracePort;
extern volatile uint32_t g_dsExFlag;
extern volatile uint32_t g_support_ipv6_raw;
extern volatile uint32_t g_dsByteOrderSwitch;    // endpoint ids in host order when set
extern volatile uint32_t g_dsRawSendEnable;      // raw send sockets allowed (setting)

extern TDSInitParam g_dsInitParam;
extern int g_bSetInitParam;

struct TDSIfEntry {
  int32_t Id;
  int32_t State;
  char Name[64];
  char Description[64];
  uint8_t MacAddr[8];
  uint32_t IpNum;
  sockaddr_storage addrs[16];
};
struct TDSIfTable {
  uint32_t count;
  TDSIfEntry entries[3];
};
extern TDSIfTable g_dsIfTable;

void dsLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Whether dsLog prints at this level (callers skip building texts when not).
bool dsLogLevelOn(int level);
void dsLogAddr(int level, const sockaddr_storage* addr, const char* prefix);
// Prints to the log file only (the "print to the log file" lines).
void dsFilePrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints to the screen only.
void dsScreenPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dslogtofile(int on);
// Tests: every text the switch prints (console and file) goes to the hook as
// well, as printed (with its "[DS] " prefix); null ends it.
void dsSetPrintHookForTest(void (*hook)(const char* text));
void dsInitModule();
void dsRegDebugCommands();

// Sockets.
int32_t createUDPSocket(const sockaddr_storage* addr);
void dsGrpSockInit(TDSGrpSock* s);
int dsGrpSockOpen(TDSGrpSock* s, const sockaddr_storage* addr);
void dsGrpSockClose(TDSGrpSock* s);
int32_t dsGrpSockGet(const TDSGrpSock* s, const sockaddr_storage* addr);
bool dsIsAnyAddr(const sockaddr_storage* addr);
void dsPrintGrpSock(const TDSGrpSock* s);

// Addresses.
char* dsAddrToStr(const sockaddr_storage* addr, char* buf, uint32_t size);
char* dsAddrToStrAs(const sockaddr_storage* addr, int family, char* buf, uint32_t size);
uint16_t dsAddrPort(const sockaddr_storage* addr);  // network order
int dsAddrFamilyIndex(const sockaddr_storage* addr);
bool dsAddrEqual(const sockaddr_storage* a, const sockaddr_storage* b);
bool dsAddrEqualNoPort(const sockaddr_storage* a, const sockaddr_storage* b);
// An IPv4 or IPv6 address with a port.
bool dsAddrHasPort(const sockaddr_storage* addr);
// Specific: not the wildcard, with a port.
bool dsAddrIsSpecific(const sockaddr_storage* addr);
// Group address match: a wildcard group address matches by port alone.
bool dsGrpAddrMatch(const sockaddr_storage* grpAddr, const sockaddr_storage* addr);

// Ids.
int32_t dsAllocInstNo();
void dsFreeInstNo(int32_t no);
bool dsIsInstNo(int32_t no);
uint32_t dsListInstNos(int32_t* out, uint32_t count);
void dsResetInstNos();
void dsResetRtpIds(int32_t instIdx);
void dsResetSipIds(int32_t instIdx);
int32_t dsAllocRtpId(int32_t instIdx);
int32_t dsAllocSipId(int32_t instIdx);
void dsFreeRtpId(int32_t id);
void dsFreeSipId(int32_t id);

// Endpoint conversions.
void dsNetAddrToCmd(const TDSNetAddr* ep, TDSCmdNetAddr* out);
int dsNetAddrCopyPooled(int32_t instIdx, const TDSNetAddr* ep, TDSNetAddr* out);
void dsCmdToNetAddrs(TDSCommand* cmd, TDSNetAddr* src, TDSNetAddr* mod, TDSNetAddr* dst);
void dsCmdEpToNetAddr(TDSCmdNetAddr* cmdEp, TDSNetAddr* out);
void dsRuleToNetAddr(const TDSNetAddr* stored, TDSNetAddr* out);
// Pooled copies go back to the instance's pools; caller-owned ones are freed.
void dsFreeNetAddrAttrsPooled(int32_t instIdx, TDSNetAddr* ep);
void dsFreeNetAddrAttrs(TDSNetAddr* ep);
int dsSetKeepAliveBlock(TDSNetAddr* ep, const TDSKeepAliveAttr* attr);
int dsSetMediaBlock(TDSNetAddr* ep, const TDSMediaAttr* attr);
int dsSetKfrBlock(TDSNetAddr* ep, const TDSKfrAttr* attr);
bool dsHasKeepAlive(const TDSNetAddr* ep);
bool dsHasMedia(const TDSNetAddr* ep);
bool dsHasKfr(const TDSNetAddr* ep);
uint32_t dsKeepAliveValue(const TDSNetAddr* ep);
bool dsIsAudioEp(const TDSNetAddr* ep);
bool dsIsAudioKeepAliveEp(const TDSNetAddr* ep);
// Endpoint classes.
bool dsEpById(const TDSNetAddr* ep);
bool dsEpByAddr(const TDSNetAddr* ep);
bool dsEpIsAny(const TDSNetAddr* ep);
bool dsEpIsDecryptSrc(const TDSNetAddr* ep);
// Known destination: by id, dump, or an address with port.
bool dsEpDstKnown(const TDSNetAddr* ep);
// Same id and address.
bool dsEpEqual(const TDSNetAddr* a, const TDSNetAddr* b);
void dsEpHead(const TDSNetAddr* ep, TDSEpHead* out);

// Payload types.
bool dsIsAudioPt(const TDSMediaAttr* m);
uint32_t dsAudioCodecType(const TDSMediaAttr* m);
void dsSetAudioDefaults(TDSMediaAttr* m);
bool dsIsAudioPtValue(uint32_t pt);

// Packet and command classes.
int dsIsHoleKind(uint32_t kind);
int dsCmdPrintClass(uint32_t cmd);
const char* dsCmdName(uint32_t cmd);

// Text builder.
struct TDSText {
  char buf[6000];
  uint32_t capacity;
  uint32_t pos;
  uint32_t room;
  uint32_t ok;
};
void dsTextInit(TDSText* t);
void dsTextReset(TDSText* t);
int dsTextAppend(TDSText* t, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
const char* dsTextGet(const TDSText* t);

// Hash and time.
uint32_t dsHash(const void* data, uint32_t len);
uint64_t dsNowUs();  // follows the platform clock
int dsSetStamp(uint64_t* out, const uint64_t* value);
struct TDSDeadline {
  uint64_t startUs;
  uint64_t durationUs;
};
int dsCheckDeadline(const TDSDeadline* d, uint64_t nowUs);
uint32_t dsMsToTicks(uint32_t ms);
uint32_t dsDiffBorrow(uint32_t a, uint32_t b);
void dsBeforeSendHook();

// Rule dump (debug commands).
// A function pointer as %p takes it.
template <class Fn>
inline void* dsFnPtr(Fn fn) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(fn));
}
// Appends a cipher configuration, never its key bytes: the config line, the
// key line (named keyWord) and for a dynamic key the rekey lines, each after
// prefix; the first two end with lineEnd. The fields carry their enumeration
// names, "DS_CRYPT_UNDEFINED" for a value out of range.
void dsPrintCipherAttr(TDSText* t, const TDSCipherAttr* c, const char* prefix, const char* lineEnd,
                       const char* keyWord);
void dsPrintNetAddr(TDSText* t, const TDSNetAddr* ep);
void dsPrintSipAddr(TDSText* t, const TDSSipAddr* ep);
// Appends a statistics record (verbose lines or one line, by dsrl_verbose).
void dsPrintStat(const TDSStatRec* rec, const char* prefix, const char* title, TDSText* t);
// The rule dump of one instance (dsinfo, dsrl), and of all 64.
void RcvRules(int32_t instIdx, int32_t number);
void dsDumpAllRules();

// ===========================================================================
// @owner instances: module settings, instances, command channel, API, loop shell
// ===========================================================================

extern uint32_t g_dsMaxSwitchNodes;
extern uint32_t g_dsMaxTargets;
extern int32_t g_dsCmdTimeoutMs;
extern volatile uint32_t g_dsInitialized;
extern volatile uint32_t g_dsSn;

// A cleared command record with the caller defaults (RtpId, ifindex and
// dsBindRtpSId all -1).
void dsCmdInit(TDSCommand* cmd, uint32_t code);
// Takes the instance's semaphore, increments the sequence number, sends and
// waits for the acknowledgement.
uint32_t dsSendCmd(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext = nullptr);
uint32_t dsSendBindPauseCmd(int32_t instIdx, TDSCommand* cmd, TDSBindRtpDstInfo** out);
// The instance's semaphore (callers that store statistics pointers take it).
int dsTakeInstSem(int32_t instIdx);
int dsGiveInstSem(int32_t instIdx);
uint32_t CSockSwitchSetCmd(int32_t instIdx, const TDSCommand* cmd, const TDSUserDataExt* ext);
uint32_t CSockSwitchSetBindPauseCmd(int32_t instIdx, const TDSCommand* cmd, TDSBindRtpDstInfo** out,
                                   const TDSUserDataExt* ext);
// Task side.
bool CSockSwitchProcessInterMsg(CSockSwitch* inst);
void CSockSwitchPrintCmd(const TDSCommand* cmd, int toScreen);
// As dsSendCmd, for a caller that already holds the instance's semaphore
// (statistics queries store their result pointers first).
uint32_t dsSendCmdHeld(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext = nullptr);
// True while the instance's task runs and takes commands.
bool dsInstLive(int32_t instIdx);
// The instance semaphores and the semaphores a task gives when it has stopped.
extern ZurSemHandle g_dsInstSem[DS_MAX_INSTANCES];
extern ZurSemHandle g_dsStopSem[DS_MAX_INSTANCES];
// Sends one inter-instance frame to the instance (never waits: a full queue
// fails with EAGAIN); safe against the instance's end closing meanwhile.
// sendmsg's result, -1 when the instance has no pair.
int dsInterPeerSendMsg(int32_t instIdx, const msghdr* msg, int flags);
// Closes a descriptor that is open (>= 0) and marks it -1.
void dsCloseSock(int32_t* sock);
// Closes the instance's interPeer under the lock dsInterPeerSendMsg takes.
void dsInstCloseInterPeer(CSockSwitch* inst);
// The instance task (CSockSwitch::DataSwitchTaskProc).
void CSockSwitchDataSwitchTaskProc(void* param);
// Tests: sees every command an instance task has carried out (after its
// handler) and may change the result it acknowledges; null ends it.
using DsCmdTestHook = uint32_t (*)(int32_t instIdx, const TDSCommand* cmd, uint32_t result);
void dsSetCmdHookForTest(DsCmdTestHook hook);
// Tests: makes the given step of the next instance starts fail (2 tables,
// 4 command channel, 5 inter-instance pair, 7 task); 0 ends it.
void dsSetStartFailStepForTest(int step);

// Views of a command's endpoints while it runs.
struct TDSCmdViews {
  TDSNetAddr src;
  TDSNetAddr mod;
  TDSNetAddr dst;
  TDSNetAddr bind;
};
using DsCmdHandler = uint32_t (*)(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);

// ===========================================================================
// @owner rules: groups, forwarding databases, hubs, audio mute, rules, cipher
// ===========================================================================

// Instance tables (AllocMemory and the pools, hashes and id maps; their release).
int dsInstAllocTables(CSockSwitch* inst);
void dsInstReleaseTables(CSockSwitch* inst);
void dsBuildMuteFrames(CSockSwitch* inst);

// Command handlers.
uint32_t dsCmdCreateRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdAddRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDelRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDelAllRtpIn(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDestroyRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdCreateSipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdAddSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDelSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDestroySipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdFlush(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);

// Groups.
// RTP and SIP-mode ids come from two maps and may be equal: dsFindGrp
// prefers the RTP group of an id, dsFindGrpMode takes only the given mode.
TDSRcvGrp* dsFindGrp(CSockSwitch* inst, uint32_t id);
TDSRcvGrp* dsFindGrpMode(CSockSwitch* inst, uint32_t id, uint8_t mode);
TDSRcvGrp* GetRcvGrp(const sockaddr_storage* addr, CSockSwitch* inst);
TDSRcvGrp* dsSockMapFind(CSockSwitch* inst, int32_t sock, uint32_t* sockIdx);

// Lookups.
TDSSrcItem* dsFindSrcById(DsHashTable* t, uint64_t id);
TDSSrcItem* dsFindSrcByAddr(DsHashTable* t, const sockaddr_storage* addr);
TDSHubItem* dsHubFind(CSockSwitch* inst, uint64_t epId);
// SIP hub: by the key's action (1 e164 and call id, 2 conference and user id,
// 3 address: key->addr is the local address searched, matched by port).
// The update stores addr as the item's current target address.
TDSSipHubItem* dsSipHubFind(CSockSwitch* inst, const TDSSipAddr* key);
int dsSipHubUpdateAddr(CSockSwitch* inst, const TDSSipAddr* key, const sockaddr_storage* addr);
TDSSipSrcItem* dsFindSipSrc(TDSRcvGrp* grp, const TDSSipAddr* key);
TDSHoleItem* dsHoleFind(CSockSwitch* inst, bool rtp, uint16_t port);  // port in network order
TDSNetAddr* GetRtpSrcInfo(CSockSwitch* inst, uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t flags);
// Own-media check for header-only packets that carry an endpoint id.
bool dsIsOwnMedia(TDSRcvGrp* grp, const TDSPktInfo* pkt);

// Forward lists.
TDSRule* dsFwListInsert(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod,
                        const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sendSock,
                        uint8_t rawSend);
TDSRule* dsFwListAddBindRule(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod,
                             const TDSNetAddr* bindEp, const TDSNetAddr* bindDst, TDSBindRtpDstInfo* dstInfo,
                             uint32_t priority, uint64_t ruleType, int32_t sendSock, uint8_t rawSend);
// The first rule whose Mod and destination equal the given ones (each only
// when given).
TDSRule* dsFwListMatch(TDSFwList* list, const TDSNetAddr* mod, const TDSNetAddr* dst);
void dsFwListUnlink(TDSFwList* list, TDSRule* rule);
void dsFwListRemoveAll(CSockSwitch* inst, TDSFwList* list);
void dsReleaseRule(CSockSwitch* inst, TDSRule* rule);
void dsRecomputeSrcCounts(TDSRcvGrp* grp, uint64_t ruleType);

// Audio mute.
TDSTimerBlk* dsAllocTimerBlk(CSockSwitch* inst, TDSRule* rule, TDSRcvGrp* grp);
void dsFreeTimerBlk(CSockSwitch* inst, TDSRule* rule);
int dsAddAudioMuteFrame(CSockSwitch* inst, uint32_t codecType, const uint8_t* data, uint32_t len);
void DoAudioMuteTimer(CSockSwitch* inst);
void TransAudioMuteFrame(CSockSwitch* inst);

// Cipher processors.
class dsCipherProc {
 public:
  virtual ~dsCipherProc();
  virtual int Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) = 0;
  virtual int Decrypt(uint8_t* in, uint32_t len, uint8_t* out) = 0;
  virtual void Dump(TDSText* t, const char* prefix) = 0;
  virtual int Check() = 0;
  static dsCipherProc* Create(const TDSNetAddr* ep, int32_t id, int bRtp);

  int32_t id_ = -1;
  uint32_t created_ = 0;
  TDSCipherAttr cfg_{};
};
dsCipherProc* dsCreateCipherProc(const TDSNetAddr* ep, int32_t id, uint32_t flags);
int dsCreateSrcCipherProc(TDSSrcItem* item, int32_t id, uint32_t flags);
// The same with a processor the caller made: stored (and then owned by the
// entry) only when the entry's endpoint is protected by H.235 or SRTP.
int dsSetSrcCipherProc(TDSSrcItem* item, dsCipherProc* proc);
bool dsIsCipherPolicyKnown(const TDSNetAddr* ep);
int dsDecryptPacket(dsCipherProc* proc, uint8_t* pkt, uint32_t len, uint8_t* out, uint32_t* outLen,
                    TDSFwList* rules, TDSPktInfo* info);
int dsEncryptPacket(TDSRule* rule, const TDSNetAddr* ep, uint8_t* pkt, uint32_t len, uint8_t* out,
                    uint32_t* outLen);
uint32_t getRtpHdrLen(const uint8_t* pkt, uint32_t len);

// --- Shared between the rules' own files (groups, tables, rules, audio mute,
// bind rules).
// An endpoint that names nothing: no id, no address, ifindex -1.
void rulesNoneEp(TDSNetAddr* ep);
// Given: not null and naming an id, an address or a flag.
bool rulesGiven(const TDSNetAddr* ep);
// Gives back an endpoint's pooled attributes and leaves it naming nothing.
void rulesFreeEp(CSockSwitch* inst, TDSNetAddr* ep);
// The checks every new rule passes (canAddRule, canCipher).
bool dsCanAddRule(const TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                  uint64_t ruleType);
// The send socket of a new rule (`raw` set for a raw socket); -1, with
// `text` logged, when there is none. `sipMode` follows the SIP-mode reading:
// a known destination of any family but IPv6 takes the IPv4 raw socket.
int32_t dsChooseSendSock(const CSockSwitch* inst, const TDSRcvGrp* grp, bool dstKnown, const sockaddr_storage* dstAddr,
                         const sockaddr_storage* modAddr, bool sipMode, const char* text, uint8_t* raw);
// The entry of a source in a source hash (made when `create`; *made says
// so); null when none. The hash's count follows its links.
TDSSrcItem* rulesHashEntry(CSockSwitch* inst, TDSRcvGrp* grp, DsHashTable* t, const TDSNetAddr* src, bool byId,
                           bool create, bool* made);
// Takes an entry out of its hash and gives it back with its rules.
void rulesHashEntryGive(CSockSwitch* inst, DsHashTable* t, TDSSrcItem* item, bool byId);
// The any-source entry (or a mux side) without rules drops its source copy.
void rulesEntryEmptied(CSockSwitch* inst, TDSSrcItem* item);
// The decrypt-source container of a group (made with its cipher processor
// when missing); null when the pool is out.
TDSSrcItem* rulesDecryptContainer(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, bool rtp);
// Ports of hole items are in network order, as dsAddrPort gives them.
inline constexpr uint32_t kDsHashBuckets = 4096;
using DsHashDeleter = int (*)(CSockSwitch* inst, DsList* item);
bool dsHashCreate(DsHashTable* t, uint32_t buckets);
// Unlinks every item and hands it to the deleter (when given).
void dsHashClear(CSockSwitch* inst, DsHashTable* t, DsHashDeleter del);
// Clears what is left, then frees the buckets.
void dsHashDestroy(CSockSwitch* inst, DsHashTable* t, DsHashDeleter del);
// Per-item deleters of the group tables (0 for a null item, else 1).
int DsRtpFwDbDelSrcInHash(CSockSwitch* inst, DsList* item);
int DsRtpIpFwDbDelSrcInHash(CSockSwitch* inst, DsList* item);
int DsSipFwDbDelSrcInHash(CSockSwitch* inst, DsList* item);
void dsSrcHashAdd(DsHashTable* t, TDSSrcItem* item, bool byId);
void dsSrcHashRemove(DsHashTable* t, TDSSrcItem* item, bool byId);
int dsHubInsert(CSockSwitch* inst, TDSHubItem* item);
void dsHubRemove(CSockSwitch* inst, TDSHubItem* item);
int dsSipHubInsert(CSockSwitch* inst, TDSSipHubItem* item);
void dsSipHubRemove(CSockSwitch* inst, TDSSipHubItem* item);
int dsHoleAdd(CSockSwitch* inst, bool rtp, TDSHoleItem* item);
void dsHoleRemove(CSockSwitch* inst, bool rtp, TDSHoleItem* item);
int dsSockMapInsert(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx);
void dsSockMapRemove(CSockSwitch* inst, TDSRcvGrp* grp);
void dsSipSrcHashAdd(TDSRcvGrp* grp, TDSSipSrcItem* item);
void dsSipSrcHashRemove(TDSRcvGrp* grp, TDSSipSrcItem* item);
// Groups.
TDSRcvGrp* AllocGrp(CSockSwitch* inst, const sockaddr_storage* local, uint8_t mode);
void dsReleaseGrp(CSockSwitch* inst, TDSRcvGrp* grp);
void dsGrpSlotReset(TDSRcvGrp* grp);
// Rules and containers.
void dsRuleSlotReset(TDSRule* rule);
void dsSrcItemInit(TDSSrcItem* item, TDSRcvGrp* grp);
// Releases every rule of an entry and its source copy (the entry stays where it is).
void dsSrcItemDestroy(CSockSwitch* inst, TDSSrcItem* item);
void dsFreeMuxItem(CSockSwitch* inst, TDSMuxItem* mux);
void dsFreeDecryptContainer(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp);
void dsReleaseSlotRule(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp);
void dsReleaseSipRule(CSockSwitch* inst, TDSSipRule* rule);
void dsFreeSipRules(CSockSwitch* inst, TDSRcvGrp* grp);
void CheckGrpHoleMode(CSockSwitch* inst, TDSRcvGrp* grp);
void dsDetachGrpHoles(CSockSwitch* inst, TDSRcvGrp* grp);
// Audio-mute items of a rule whose destination is an audio keepalive endpoint.
void AddAudioMuteItem(CSockSwitch* inst, TDSRule* rule, TDSRcvGrp* grp);
void DelAudioMuteItem(CSockSwitch* inst, TDSRule* rule);

// ===========================================================================
// @owner recv: receive and forward loop (classification, learning, forwarding), frame filters
// ===========================================================================

// The task entry (the loop itself is the instances' code; it calls these).
int TransRtpRtcpData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf);
int TransSipData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf);
int ProcessInterUdpData(CSockSwitch* inst, uint8_t* buf);

// Big-endian reads of received bytes (the caller has bounded them).
inline uint16_t dsRd16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t dsRd32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
// The second byte of an RTP/RTCP datagram names an RTCP packet type (192,
// 195, 200-207) rather than a marker bit and RTP payload type.
bool dsIsRtcpPt(uint8_t pt);
// Parsers of received bytes (each bounded by pkt->len).
int ParseRtpHdr(TDSPktInfo* pkt);
// RTP extension elements and RTCP compound walk; sets pkt->kind. Parses the
// RTP header again: for bytes that changed (decrypted) after classification.
int dsParsePacketKind(TDSRcvGrp* grp, TDSPktInfo* pkt);
// Classification of a datagram, each byte parsed once: dsClassifyHeader
// tells RTCP (version 2, an RTCP packet type; sets bRtcp) from RTP (version
// 2, a whole header, parsed) and returns 0 for anything else;
// dsClassifyKind takes the kind from what the header parse left;
// dsClassifyDatagram does both (1: RTP or RTCP).
int dsClassifyHeader(TDSPktInfo* pkt);
int dsClassifyKind(TDSRcvGrp* grp, TDSPktInfo* pkt);
int dsClassifyDatagram(TDSRcvGrp* grp, TDSPktInfo* pkt);
// SIP-mode header and identity element; 0 when rejected.
int dsParseSipPacket(TDSPktInfo* pkt);

int UpdateRtpRule(TDSRcvGrp* grp, TDSRule* rule, TDSPktInfo* pkt, uint8_t cls);
int ForwardRtpRtcpList(CSockSwitch* inst, TDSFwList* list, TDSPktInfo* pkt, int* filterDrop);
// The forwarding gate of one source, shared by a source's list and a single
// rule (`what` names it in the logs): a muted source forwards nothing, RTP
// passes the source item's frame filters (filterDrop set when they drop it),
// RTCP its key-frame-request filter. HELD: a full intra request withheld for
// the application, forwarded along no rule.
enum : int { DS_GATE_DROP = 0, DS_GATE_HELD = 1, DS_GATE_PASS = 2 };
int dsForwardGate(CSockSwitch* inst, const TDSNetAddr* src, TDSSrcItem* item, TDSPktInfo* pkt, const char* what,
                  int* filterDrop);

// Frame filters (per source), the RTCP key-frame-request filter, key frames.
// Returns 1 when the packet is dropped.
int dsRunFrameFilters(CSockSwitch* inst, TDSSrcItem* item, TDSPktInfo* pkt);
void dsRunRtcpKfrFilter(CSockSwitch* inst, TDSSrcItem* item, TDSPktInfo* pkt);
int IsKeyFrame(const TDSPktInfo* pkt);
// The destination's key-frame gate: 1 when the packet may be sent.
int dsKeyFrameGate(TDSRule* rule, TDSPktInfo* pkt);
// Key frames on raw RTP bytes (the whole packet, header included).
int IsKeyFrame(uint32_t payloadType, const uint8_t* pkt, uint32_t len);
// Single tests on the first payload bytes (n bytes).
int dsIsH261KeyFrame(const uint8_t* payload, uint32_t n);
int dsIsH263KeyFrame(const uint8_t* payload, uint32_t n);
int dsIsH264KeyFrame(const uint8_t* payload, uint32_t n);
int dsIsH265KeyFrame(const uint8_t* payload, uint32_t n);
// The header-extension marker: extension data of at least one word whose third byte is 1.
int dsIsExtKeyFrame(const uint8_t* extData, uint32_t extLen);

// Steps of the receive path, past the read (tests drive them with descriptors).
int dsProcessRtpRtcpPacket(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
int ProcessNonStdPinhole(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
int ProcessRtpRtcpPinhole(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
int TransMuxRtpData(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt, int isRtp);
// Forwarding in a non-mux group by the packet's RTCP flag.
int dsForwardRtpRtcp(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
int dsForwardDecryptSrc(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
int dsProcessSipPacket(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt);
// A header-only RTP packet of the stream a rule of the group forwards.
bool dsIsForwardedStream(TDSRcvGrp* grp, const TDSPktInfo* pkt);
// A datagram that is exactly one RTCP sender report of 28 bytes.
bool dsIsSingleSr28(const TDSPktInfo* pkt);

// ===========================================================================
// @owner send: send path and RTP rewriting, SIP-mode sending, raw sockets
// ===========================================================================

int SendDatamsg(int32_t instIdx, int32_t sock, msghdr* msg, int flags, uint32_t* outLen);
uint32_t dsInetChecksum(const void* data, uint32_t len, uint32_t sum);
int SendRtpRtcpPacket(int32_t instIdx, TDSRule* rule, TDSPktInfo* pkt);
// Forwarding along one rule (the dst-unknown rule) with the given statistics.
int ForwardRtpRtcpOne(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt, TDSStatRec* stat, int* filterDrop);
// Destination-address learning of a rule.
void dsLearnDstAddr(TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls);
// Inter-instance frames: send one to the bound instance, handle one received.
int SendInterUdpData(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt);
void dsHandleForwardedPacket(CSockSwitch* inst, uint8_t* buf, uint32_t len);
int SendSipPacket(int32_t instIdx, TDSSipRule* rule, TDSPktInfo* pkt);
int dsRemoveRtpExt(const TDSPktInfo* info, const uint8_t* pkt, uint32_t ignored, uint8_t* out, uint32_t* outLen);
// Raw send sockets of an instance (opened when allowed; -1 otherwise).
void dsOpenRawSockets(CSockSwitch* inst);
void dsCloseRawSockets(CSockSwitch* inst);
// The send side's work buffer (encryption, payload modification test): freed
// with the instance's other buffers at the end of its task.
void dsFreeSendWork(CSockSwitch* inst);

// Gather list of one copy: the pieces of the packet as it leaves (a raw
// header is kept apart and goes in front at the send). Rewrites never touch
// the received bytes, which the other destinations of the packet still get:
// changed bytes travel in small copies that take their place in the list.
#include <sys/uio.h>
inline constexpr uint32_t kDsSendMaxIov = 8;
struct TDSIoList {
  iovec v[kDsSendMaxIov];
  uint32_t count;
};
// Puts `with` (n bytes, or nothing when null) in place of the n bytes at
// `from`, which must lie inside one piece; 0 when they do not or the list is
// full. Empty pieces are left out.
int dsIoListReplace(TDSIoList* io, const uint8_t* from, uint32_t n, const uint8_t* with);
// Copies the pieces into buf; 0 (logged) when they would not fit.
uint32_t iovec2buf(const iovec* iov, uint32_t count, uint8_t* buf, uint32_t bufSize);

// The 12-byte RTP header copy that header rewrites go into.
struct TDSRtpHdrCopy {
  uint8_t b[12];
  uint8_t copied;   // b holds the packet's fixed header
  uint8_t spliced;  // b stands in the list for the packet's first 12 bytes
};
void setRtpHdr(uint32_t fixPtOn, const TDSFixPtAttr* fixPt, uint32_t fixSsrcOn, const TDSFixSsrcAttr* fixSsrc,
               TDSRewrite* rw, const TDSPktInfo* pkt, TDSIoList* io, TDSRtpHdrCopy* hdr, const uint8_t* pktData);
// Small copies that stand in for changed bytes of one copy.
struct TDSSendCopies {
  TDSRtpHdrCopy hdr;
  uint8_t extHdr[4];  // extension header with a new length word
  uint8_t id[8];      // rewritten identifier value
  uint8_t rtcpIdCut;  // the identifier APP packet is already out of the list
};
// Leaves the X bit clear in the header copy and splices it in; 0 when no
// piece starts at the packet.
int dsHdrClearX(const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c);
// Cuts the identifier APP packet of an RTCP compound out of the list; 1 when
// the packet carries one.
int dsCutRtcpId(const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c);
// The header-extension rewriting that Mod's id selects (counted in stat).
void dsRewriteByMod(const TDSNetAddr* mod, int modPresent, const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c,
                    TDSStatRec* stat);
// Duplicate filter of a destination with flag 0x80: 1 when the packet is a
// copy already sent (the table comes from the instance's pool).
int dsDupFilter(CSockSwitch* inst, TDSBindRtpDstInfo* d, const TDSPktInfo* pkt);
// The 20-byte identifier APP packet of an RTCP compound (subtype 30 or 31),
// or null.
const uint8_t* dsRtcpIdApp(const TDSPktInfo* pkt);

// Hand-built IPv4 (28 bytes) or IPv6 (48 bytes) and UDP header.
struct TDSRawHdr {
  uint8_t b[48];
  uint32_t len;  // 28 or 48, 0 when not built
};
// 1, or 0 when the two addresses are not both IPv4 or both IPv6.
int dsRawHdrBuild(TDSRawHdr* h, const sockaddr_storage* src, const sockaddr_storage* dst);
// Lengths and the UDP checksum over the pieces that follow the header; 0 for
// a null or empty piece or a datagram too long for the lengths.
int dsRawHdrFill(TDSRawHdr* h, const iovec* pieces, uint32_t count);
// Sum over pieces as one byte stream (an odd piece carries its last byte
// over into the next); 0 for a null or empty piece.
int dsInetChecksumPieces(const iovec* pieces, uint32_t count, uint32_t* sum);
uint16_t dsInetChecksumFinish(uint32_t sum);
// The tail of every send: the pieces of one copy go to `to` with one
// gathered SendDatamsg. With a raw header (raw not null, built) it goes in
// front, filled over the pieces, and the name's port is cleared (a raw socket
// reads it as a protocol). 1: sent (*sent bytes); 0: the send failed;
// -1: the header could not be filled (nothing sent).
int dsSendPieces(int32_t instIdx, int32_t sock, const sockaddr_storage* to, TDSRawHdr* raw, const iovec* pieces,
                 uint32_t count, uint32_t* sent);

// Inter-instance frame: header size and field offsets.
inline constexpr uint32_t kDsInterHdrSize = 1248;
inline constexpr uint32_t kDsInterEpSize = 304;

// ===========================================================================
// @owner bind: bind rules, endpoint mute and silence, rule lookup
// ===========================================================================

uint32_t dsCmdBindRuleSrc(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdBindRuleDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdDstInfoUpdate(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdBindRuleSrcRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdBindRuleDstRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
// Pause: the result, and the paused rule's destination record in *out.
uint32_t dsCmdBindPauseDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v, TDSBindRtpDstInfo** out);
uint32_t dsCmdBindContinueDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdSetRtpEpMute(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdSetRtpEpSilent(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdSetRtpEpSilentBind(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
int CSockSwitchUpdateBindDstAddr(CSockSwitch* inst, TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls);
// Rule lookup (GetRtpRule): the rule of a group that a (src, mod, dst)
// triple names. An endpoint that names nothing (no id,
// no address, no flag) or a null one is not compared.
TDSRule* dsGetRtpRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                      const TDSNetAddr* dst, uint64_t ruleType, TDSFwList** listOut);
// The bind source rule (status 1) of a group (GetBindSrcRule): src is the
// bind endpoint the rule matches on, dst is compared with the rule's bind
// destination endpoint. *grpOut gets the group (null when it is not an RTP
// group of this instance).
TDSRule* dsFindBindSrcRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                           const TDSNetAddr* dst, uint64_t ruleType, TDSRcvGrp** grpOut);
// A bound destination rule (status 2) that is being released takes its bind
// source with it: the bind source sends through the destination record that
// goes back to the pool. Call it before the rule's destination record is
// given back (the bind source's instance is asked and answers first).
void dsBindDstReleased(CSockSwitch* inst, TDSRule* rule);

// ===========================================================================
// @owner stats: statistics counting, tick, queries, merge, sequence tracking
// ===========================================================================

void dsStatCount(TDSStatRec* rec, const TDSPktInfo* pkt, uint32_t len, int ssrcCheck, int seqTrack);
void dsStatTickRec(TDSStatRec* rec, uint64_t intervalMs);
void dsStatTick(CSockSwitch* inst);
uint32_t dsCmdGetRtpRtcpSwitchStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdGetRtpRuleStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t dsCmdGetDsStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v);
uint32_t _dsGetRtpRuleStat(const TDSRuleStatReq* req);
// The rule a (src, mod, dst) triple names in a group and the source-side
// statistics that count for it: the source's forward list, or the group's
// record of its dst-unknown rule.
TDSRule* CSockSwitchFindRtpSrcAndRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src,
                                      const TDSNetAddr* mod, const TDSNetAddr* dst, TDSStatRec** statOut,
                                      int srcOnly, int* muxOut, uint64_t ruleType, uint64_t ctrlFlags);
