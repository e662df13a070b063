#pragma once
// The media data switch: up to 64 instances, each with one task that receives
// UDP media on its receive groups and forwards every packet along the
// forwarding rules of the group. Callers reach an instance only through these
// calls; each call (apart from the endpoint utilities and the process-wide
// totals) becomes one command record for the instance's task and waits for
// its acknowledgement.
//
// Results: 1 success, 0 failure; creations return the new id or -1.

#include <sys/socket.h>

#include <cstdint>

#define DS_VERSION_TEXT "DataSwitch.TS.6.0(Support IPv6)"

enum : uint32_t {
  DS_MAX_INSTANCES = 64,
  DS_MAX_SWITCH_NODES = 4096,
  DS_MAX_SWITCH_TARGETS = 4096,
};

// Rule type bits.
enum : uint64_t {
  DS_RULE_RTP = 0x1,
  DS_RULE_RTCP = 0x2,
  DS_RULE_DOWN = 0x4,
  DS_RULE_UP = 0x8,
  DS_RULE_BROADCAST = 0x80,
  DS_RULE_PASSTHROUGH_HOLEPKG = 0x100,
};

// Endpoint flag bits.
enum : uint32_t {
  DS_EP_FIXSSRC = 0x1,
  DS_EP_DUMP = 0x2,
  DS_EP_FILTER_FEC = 0x4,
  DS_EP_MOD_PAYLOAD = 0x8,
  DS_EP_FRAMECB = 0x10,
  DS_EP_FIXPT = 0x20,
  DS_EP_CIPHER = 0x40,
  DS_EP_FILTER_RED = 0x80,
  DS_EP_PAYLOAD_HOLE = 0x100,
  DS_EP_BIT9 = 0x200,
  DS_EP_MUTE = 0x400,
  DS_EP_SILENT = 0x800,
  DS_EP_KEEPALIVE = 0x1000,
  DS_EP_MEDIA = 0x2000,
  DS_EP_KFR = 0x4000,
};

// Cipher configuration.
enum : uint8_t { DS_CIPHERPOLICY_NONE = 0, DS_CIPHERPOLICY_H235 = 1, DS_CIPHERPOLICY_SRTP = 2 };
enum : uint32_t {
  DS_SEC_ALG_NONE = 0,
  DS_SEC_ALG_AES_128 = 1,
  DS_SEC_ALG_AES_192 = 2,
  DS_SEC_ALG_AES_256 = 3,
  DS_SEC_ALG_SM_4 = 4,
  DS_SEC_ALG_SM_1 = 5,
};
enum : uint8_t {
  SRTP_UNDEFINED = 0,
  SRTP_AES_ICM = 1,
  SRTP_AES_GCM = 2,
  H235_AES_CBC = 3,
  H235_AES_ECB = 4,
  H235_AES_CFB1 = 5,
  SRTP_SM4_CM = 6,
  SRTP_SM1_CM = 7,
};
enum : uint8_t {
  DS_SECKEY_TYPE_UNDEFINED = 0,
  DS_SECKEY_TYPE_STATIC = 1,
  DS_SECKEY_TYPE_DYNAMIC = 2,
  DS_SECKEY_TYPE_DTLS = 3,
};
enum : uint32_t { DS_AUTH_ALG_NONE = 0, DS_AUTH_ALG_SHA1 = 1, DS_AUTH_ALG_UNDEFINED = 2, DS_AUTH_ALG_SM_3 = 6 };

using DSAllocKeyCB = int (*)(void* ctx, void* key, uint32_t* keyLen);
using DSFindKeyCB = int (*)(void* ctx, const void* id, uint32_t idLen, void* key, uint32_t* keyLen);

// The cipher attribute (flag 0x40): 1208 bytes, copied whole into every
// processor made from it.
struct TDSCipherAttr {
  uint8_t enable;
  uint8_t policy;
  uint8_t isCipher;
  uint32_t cipherAlgId;
  uint8_t cipherMod;
  uint8_t keytype;
  uint16_t keylen;
  uint8_t key[516];
  uint8_t rekey_mode;
  void* ctx;
  DSAllocKeyCB alloc_key;
  DSFindKeyCB find_key;
  uint8_t rekey_rate;
  int64_t intv;
  uint16_t id_len;
  uint16_t len_after_id;
  uint8_t* id_buf;
  uint8_t isAuth;
  uint32_t auth_alg_id;
  uint8_t reserved[604];
};

struct TDSFixPtAttr {
  uint32_t ptype;
  uint8_t reserved[12];
};
struct TDSFixSsrcAttr {
  uint32_t isValidSSRC;
  uint32_t ssrc;
  uint8_t reserved[8];
};

struct TDSFrameEvt;
struct TDSKfrEvt;
// Frame event: for type 2 (key-frame switch) *decision non-zero means switch.
using DSFrameEvtCB = void (*)(void* pAppData, const TDSFrameEvt* evt, uint32_t* decision);
using DSKFREvtCB = void (*)(void* pAppData, const TDSKfrEvt* evt);

enum : uint32_t { DS_FRAMECB_SSRC_CHANGE = 0x1, DS_FRAMECB_KEYFRAME_SWITCH = 0x2 };
struct TDSFrameCbAttr {
  uint32_t type;
  uint32_t pad;
  void* pAppData;
  DSFrameEvtCB pdsFrameEvtCB;
  uint8_t reserved[8];
};
struct TDSMuteAttr {
  uint32_t enable;
  uint8_t reserved[12];
};
struct TDSSilentAttr {
  uint32_t enable;
  uint8_t reserved[12];
};
struct TDSKeepAliveAttr {
  uint32_t enable;
  uint32_t type;
  uint8_t reserved[8];
};
struct TDSMediaAttr {
  uint32_t mediaType;  // the RTP payload type
  uint32_t freq;       // kHz
  uint32_t channels;
  uint32_t pacms;
  uint32_t bitrate;
  uint32_t codecType;
  uint8_t reserved[8];
};
struct TDSKfrAttr {
  uint32_t isDropKFR;
  uint32_t pad;
  void* pAppData;
  DSKFREvtCB pdsKFREvtCB;
  uint32_t cnt;  // FIR entries reported
  uint8_t reserved[12];
};

// The public rule endpoint. The caller owns it and its attribute records; each
// pointer is valid only while its flag bit is set.
struct TDSNetAddr {
  uint64_t id;  // 0 = none; bits 14-61 the E164 number, 10-11 RTCP, 0-9 the stream
  sockaddr_storage addr;
  int32_t ifindex;  // -1 = none
  uint32_t flags;
  TDSCipherAttr* ptCipherAttr;
  TDSFixSsrcAttr* ptFixSsrcAttr;
  TDSFixPtAttr* ptFixPtAttr;
  TDSFrameCbAttr* ptFrameCbAttr;
  TDSMuteAttr* ptMuteAttr;
  TDSSilentAttr* ptSilentAttr;
  TDSKeepAliveAttr* ptKeepAliveAttr;
  TDSMediaAttr* ptMediaAttr;
  TDSKfrAttr* ptKfrAttr;
};

// The leading part of an endpoint as events and inter-instance frames carry it.
struct TDSEpHead {
  uint64_t id;
  sockaddr_storage addr;
  int32_t ifindex;
  uint32_t flags;
  uint8_t reserved[160];
};

struct TDSFrameEvt {
  uint32_t type;  // 1 SSRC change, 2 key-frame switch
  TDSEpHead src;  // its address is the packet's actual source
  sockaddr_storage srcAddr;
  uint32_t dsRtpSId;
  uint32_t payloadType;
  uint32_t timestamp;
  uint32_t ssrc;
  uint32_t seq;
  uint32_t isKeyFrame;
  uint32_t one;
};
struct TDSKfrEvt {
  uint32_t type;  // 1
  TDSEpHead src;
  sockaddr_storage srcAddr;
  uint32_t dsRtpSId;
  uint32_t payloadType;
  uint32_t timestamp;
  uint32_t firSsrc;
  uint16_t firSeq;
  uint32_t senderSsrc;
  uint32_t mediaSsrc;
};

// SIP-mode endpoint, 272 bytes.
enum : uint16_t { DS_SIP_BY_E164_CALLID = 1, DS_SIP_BY_CONF_USER = 2, DS_SIP_BY_ADDR = 3 };
struct TDSSipAddr {
  char e164[64];
  char callId[64];
  uint32_t confId;
  uint16_t userId;
  uint16_t action;
  int16_t ifindex;
  uint8_t pad[6];
  sockaddr_storage addr;
};

// The public part of a statistics record, as the statistics calls copy it out.
struct TDSStatis {
  uint64_t totalPkts;
  uint32_t ppsCur;
  uint32_t ppsAvg;
  uint32_t ppsMax;
  uint64_t totalBytes;
  uint32_t bpsCur;
  uint32_t bpsAvg;
  uint32_t bpsMax;
  uint64_t counterA;
  uint16_t counterASub[3];
  uint64_t counterB;
  uint16_t counterBSub;
  uint64_t counterC;
  uint16_t counterCSub;
  uint32_t ssrc;
  uint16_t fecPkts;
  uint16_t rtxPkts;
  uint16_t redPkts;
  uint32_t lostPkts;
  uint32_t expectedPkts;
  uint8_t lossCur;
  uint8_t lossAvg;
  uint8_t lossMax;
  uint64_t totalErrors;
  uint16_t cipherErrors;
  uint16_t errorSub2;
  uint16_t errorSub3;
  uint64_t totalDrops;
  uint16_t dropFec;
  uint16_t dropRed;
  uint16_t dropSub3;
  uint16_t dropSub4;
  uint16_t dropOversize;
  uint16_t dropSub6;
  uint64_t totalModified;
  uint16_t removedExtHdrs;
  uint16_t removedIds;
  uint64_t reorderPkts;
  uint64_t counterD;
};

// Initialisation record: log path and file.
struct TDSInitParam {
  char LogPath[255];
  char LogFile[100];
};

// Rule statistics request.
struct TDSRuleStatReq {
  uint32_t dsRtpSId;
  const TDSNetAddr* src;
  const TDSNetAddr* dst;
  const TDSNetAddr* mod;
  uint64_t ruleType;
  uint64_t ctrlFlags;
  TDSStatis* out1;
  TDSStatis* out2;
};

// Instances and receive groups.
int32_t dsCreate();
int32_t dsSetCapacity(uint32_t maxSwitchNodes, uint32_t maxTargetsPerNode);
void dsSetCmdTimeout(int32_t ms);
void dsDestroy(int32_t DsId);
uint32_t dsCreateRtpSwitch(int32_t DsId, const sockaddr_storage* local, uint32_t type);
uint32_t dsDestroyRtpSwitch(int32_t DsId, uint32_t dsRtpSId);
uint32_t dsCreateSipSwitch(int32_t DsId, const sockaddr_storage* local);
uint32_t dsDestroySipSwitch(int32_t DsId, uint32_t SipId);
int32_t dsCreateSocket(int32_t DsId, const sockaddr_storage* local);
uint32_t dsReleaseSocket(int32_t DsId, int32_t sock);
uint32_t dsFlush(int32_t DsId);

// RTP rules.
uint32_t dsAddRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                        uint32_t priority);
uint32_t dsAddRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                         uint32_t priority);
uint32_t dsAddRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                            uint32_t priority, uint64_t ruleType);
uint32_t dsRemoveRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst);
uint32_t dsRemoveRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst);
uint32_t dsRemoveRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                               uint64_t ruleType);
uint32_t dsRemoveAllRtpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src);
uint32_t dsRemoveAllRtcpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src);
uint32_t dsRemoveAllSwitchIn(uint32_t dsRtpSId);
uint32_t dsSetRtpEpMute(uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t ruleType, uint32_t on);
uint32_t dsSetRtpEpSilent(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                          uint64_t ruleType, uint32_t on);

// SIP-mode rules.
uint32_t dsAddSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst,
                        uint32_t priority);
uint32_t dsRemoveSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst);

// Bind rules: the destination of rule boundId is handed over to rule bindingId.
uint32_t dsAddBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src,
                       const TDSNetAddr* mod, const TDSNetAddr* dst);
uint32_t dsRemoveBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src,
                          const TDSNetAddr* mod, const TDSNetAddr* dst);

// Statistics.
uint32_t dsGetStatistics(int32_t DsId, TDSStatis* srcOut, TDSStatis* dstOut);
uint32_t dsGetRtpRtcpSwitchStatistics(uint32_t dsRtpSId, TDSStatis* out, TDSStatis* out2);
// out1 the rule's source-side statistics, out2 its destination side; mod
// names a destination without an address.
uint32_t dsGetRtpSwitchRuleStatistics(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* dst, TDSStatis* out1,
                                      TDSStatis* out2, uint64_t ruleType, const TDSNetAddr* mod);
uint32_t _dsMergeStatFromBtoA(TDSStatis* a, const TDSStatis* b);

// Legacy calls (the task answers "no support", 0). IPv4 in network order,
// ports in host order.
uint32_t dsAdd(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t dstIp, uint16_t dstPort,
               int32_t dstIfIndex, uint32_t flags);
uint32_t dsAddManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t dstIp,
                        uint16_t dstPort, int32_t dstIfIndex, uint32_t flags);
uint32_t dsRemove(int32_t DsId, uint32_t dstIp, uint16_t dstPort);
uint32_t dsRemoveManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t dstIp, uint16_t dstPort);
uint32_t dsRemoveAllManyToOne(int32_t DsId, uint32_t dstIp, uint16_t dstPort);
uint32_t dsAddSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t srcIp,
                           uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t flags);
uint32_t dsRemoveSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp, uint16_t srcPort,
                              uint32_t dstIp, uint16_t dstPort);
uint32_t dsRemoveAllSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp,
                                 uint16_t srcPort);
uint32_t dsAddDump(int32_t DsId, uint32_t localIp, uint16_t localPort);
uint32_t dsRemoveDump(int32_t DsId, uint32_t localIp, uint16_t localPort);
uint32_t dsSetUserData(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t ignored, uint32_t srcIp,
                       uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t userValue,
                       const void* data, uint32_t len);

// Endpoint utilities: they work on the caller's endpoint only.
uint32_t dsSetFixSsrcAttr(TDSNetAddr* ep, const TDSFixSsrcAttr* attr);
uint32_t dsSetDumpFlag(TDSNetAddr* ep);
uint32_t dsSetFilterFecFlag(TDSNetAddr* ep);
uint32_t dsSetModPayloadFlag(TDSNetAddr* ep);
uint32_t dsSetFrameCbAttr(TDSNetAddr* ep, const TDSFrameCbAttr* attr);
uint32_t dsSetFixPtAttr(TDSNetAddr* ep, const TDSFixPtAttr* attr);
uint32_t dsSetCipherAttr(TDSNetAddr* ep, const TDSCipherAttr* attr);
uint32_t dsSetFilterRedFlag(TDSNetAddr* ep);
uint32_t dsSetAttrBit8(TDSNetAddr* ep);
uint32_t dsSetAttrBit9(TDSNetAddr* ep);
uint32_t dsSetMuteAttr(TDSNetAddr* ep, const TDSMuteAttr* attr);
uint32_t dsSetSilentAttr(TDSNetAddr* ep, const TDSSilentAttr* attr);
uint32_t dsSetKeepAliveAttr(TDSNetAddr* ep, const TDSKeepAliveAttr* attr);
uint32_t dsSetMediaAttr(TDSNetAddr* ep, const TDSMediaAttr* attr);
uint32_t dsSetKfrAttr(TDSNetAddr* ep, const TDSKfrAttr* attr);
uint32_t dsCopyNetAddrAttr(TDSNetAddr* dst, const TDSNetAddr* src);
uint32_t dsClearNetAddrAttr(TDSNetAddr* ep);
uint32_t dsIsModPayload(const TDSNetAddr* ep);
uint32_t dsIsFrameCb(const TDSNetAddr* ep);
uint32_t dsIsFixPt(const TDSNetAddr* ep);
uint32_t dsIsFilterRed(const TDSNetAddr* ep);
uint32_t dsIsAttrBit9(const TDSNetAddr* ep);
uint32_t dsIsMute(const TDSNetAddr* ep);
uint32_t dsIsSilent(const TDSNetAddr* ep);
TDSFrameCbAttr* dsGetFrameCbAttr(const TDSNetAddr* ep);
TDSFixPtAttr* dsGetFixPtAttr(const TDSNetAddr* ep);
TDSMuteAttr* dsGetMuteAttr(const TDSNetAddr* ep);
TDSSilentAttr* dsGetSilentAttr(const TDSNetAddr* ep);

// Process-wide calls.
uint64_t dsGetTotalRecvBytes();
uint64_t dsGetTotalSendBytes();
uint32_t dsSetInitParam(const TDSInitParam* param);
uint32_t dsReleaseAllLocks();
int32_t dsGetIfIndexByAddr(const sockaddr_storage* addr);
uint32_t dsSetExFlag(uint32_t value);
uint32_t dsGetPacketType(const uint8_t* data, uint32_t len);
uint32_t dsSetRtcpSdesNote(uint8_t* data, uint32_t len, uint32_t value, uint16_t value2);
uint64_t dsHton64(uint64_t v);
uint64_t dsNtoh64(uint64_t v);
uint32_t dsIsInstActive(int32_t DsId);

// Raw send sockets (source-address rewriting) open only when this setting is
// on and the process may open raw sockets; off by default.
void dsSetRawSendEnable(uint32_t on);
