#pragma once
// The data switch's records: the command record and its frames, the packet
// descriptor, the statistics record, and the model an instance task keeps
// (receive groups, source entries, forward lists, rules, destination records,
// hubs, pools). Everything below the command record is touched only by the
// task that owns it.
//
// Sections marked "owner:" are extended by the code that owns them; add
// fields only inside your own section.

#include <dataswitch/dataswitch.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <zur/os.h>

class dsCipherProc;
class CSockSwitch;

// ---------------------------------------------------------------------------
// Command codes (names as the switch has always spelled them).
enum : uint32_t {
  DSCMD_CREATE = 1,
  DSCMD_DESTORY = 2,
  DSCMD_ADD = 3,
  DSCMD_REMOVE = 4,
  DSCMD_ADD_M2ONE = 5,
  DSCMD_RM_M2ONE = 6,
  DSCMD_RM_ALLM2ONE = 7,
  DSCMD_ADD_SRC_M2ONE = 8,
  DSCMD_RM_SRC_M2ONE = 9,
  DSCMD_RM_SRC_ALLM2ONE = 10,
  DSCMD_ADD_DUMP = 11,
  DSCMD_RM_DUMP = 12,
  DSCMD_ADD_SPY = 13,
  DSCMD_RM_SPY = 14,
  DSCMD_RM_ALL = 15,
  DSCMD_SET_CALLBACK = 16,
  DSCMD_SET_APPDATA = 17,
  DSCMD_SET_FWD_ADDR = 18,
  DSCMD_SET_USERDATA = 19,
  DSCMD_RM_ALL_EXCEPT_DUMP_FILTER = 20,
  DSCMD_RM_ALL_EXCEPT_DUMP = 21,
  DSCMD_SET_ADD_SEND_RTCPRR = 22,
  DSCMD_SET_DEL_SEND_RTCPRR = 23,
  DSCMD_CREATE_RTPSWITCH = 24,
  DSCMD_ADD_RTPSWITCH = 25,
  DSCMD_DEL_RTPSWITCH = 26,
  DSCMD_DEL_ALLRTPSWITCHIN = 27,
  DSCMD_DESTORY_RTPSWITCH = 28,
  DSCMD_CREATE_SOCKET = 29,
  DSCMD_RELEASE_SOCKET = 30,
  DSCMD_GET_RTPRTCP_SWITCH_STATIS = 31,
  DSCMD_GET_RTP_RULE_STATIS = 32,
  DSCMD_GET_DS_STATIS = 33,
  DSCMD_CREATE_SIPSWITCH = 34,
  DSCMD_ADD_SIPSWITCH = 35,
  DSCMD_DEL_SIPSWITCH = 36,
  DSCMD_DESTORY_SIPSWITCH = 37,
  DSCMD_BIND_RULE_SRC = 38,
  DSCMD_BIND_RULE_DST = 39,
  DSCMD_DST_INFO_UPDATE = 40,
  DSCMD_BIND_RULE_SRC_RMV = 41,
  DSCMD_BIND_RULE_DST_RMV = 42,
  DSCMD_BIND_PAUSE_DST = 43,
  DSCMD_BIND_CONTINUE_DST = 44,
  DSCMD_FLUSH = 45,
  DSCMD_SET_RTP_EP_MUTE = 46,
  DSCMD_SET_RTP_EP_SILENT = 47,
  DSCMD_SET_RTP_EP_SILENT_BIND = 48,
  DSCMD_COUNT = 48,
};

// ctrlFlags bits.
enum : uint64_t { DS_CTRL_NO_PRINT = 0x1, DS_CTRL_SCREEN = 0x2, DS_CTRL_REDIRECT = 0x4 };

// ---------------------------------------------------------------------------
// Command form of an RTP endpoint: the attributes held in place (1544 bytes).
struct TDSCmdNetAddr {
  uint64_t id;
  sockaddr_storage addr;
  int32_t ifindex;
  uint32_t pad0;
  uint32_t flag;
  uint32_t pad1;
  TDSCipherAttr cipher;
  TDSFixPtAttr fixPt;
  TDSFixSsrcAttr fixSsrc;
  TDSFrameCbAttr frameCb;
  TDSMuteAttr mute;
  TDSSilentAttr silent;
  TDSKeepAliveAttr keepAlive;
  TDSMediaAttr media;
  TDSKfrAttr kfr;
};

struct TDSBindRtpDstInfo;

// The command record, 7176 bytes, host byte order.
struct TDSCommand {
  uint32_t cmd;
  int32_t DsId;
  uint32_t type;
  uint32_t RtpId;  // RtpId or SipId
  sockaddr_storage Local;
  TDSCmdNetAddr Src;
  TDSCmdNetAddr Mod;
  TDSCmdNetAddr Dst;
  TDSSipAddr SipSrc;
  TDSSipAddr SipMod;
  TDSSipAddr SipDst;
  uint32_t dsBindRtpSId;
  uint32_t pad;
  TDSCmdNetAddr BindEp;
  uint32_t Priority;  // the SSRC for DSCMD_DST_INFO_UPDATE
  uint32_t Flags;
  uint64_t ruleType;
  uint64_t ctrlFlags;
  TDSBindRtpDstInfo* pBindRtpDstInfo;
};

inline constexpr uint32_t DS_CMD_MAGIC = 0xFE52CD23;
inline constexpr uint32_t kDsCmdFrameSize = 7192;
inline constexpr uint32_t kDsCmdFrameSizeExt = 7220;
inline constexpr uint32_t kDsUserDataMax = 16;

struct TDSCmdFrameHead {
  uint32_t magic;
  uint32_t size;
  uint32_t sn;
  uint32_t time;  // sender's clock, ms
};
struct TDSUserDataExt {
  uint32_t size;  // 28
  uint32_t value;
  uint32_t len;  // at most 16
  uint8_t data[kDsUserDataMax];
};

// ---------------------------------------------------------------------------
// Packet kinds.
enum : uint8_t {
  DS_PKT_UNKNOWN = 0,
  DS_PKT_RTP_HOLE = 1,
  DS_PKT_RTCP_HOLE = 2,
  DS_PKT_RTP = 3,
  DS_PKT_RTCP = 4,
  DS_PKT_RTP_HOLE_EPID = 5,
  DS_PKT_RTCP_HOLE_EPID = 6,
  DS_PKT_NONSTD_PINHOLE = 8,
  DS_PKT_SIP = 9,
  DS_PKT_SIP_HUB = 10,
};

inline constexpr uint32_t kDsRecvBufSize = 65536;
inline constexpr uint32_t kDsRtpHeadroom = 1248;  // room the send path prepends into
inline constexpr uint32_t kDsSipHeadroom = 16;
inline constexpr uint32_t kDsMaxRtcpPkts = 19;

struct TDSRcvGrp;

struct TDSRtcpPktInfo {
  uint8_t type;
  uint8_t fmt;
  uint16_t size;
  uint16_t offset;
};

// One received datagram, filled by the loop and handed to the send path.
struct TDSPktInfo {
  // owner: receive loop
  uint8_t kind;
  uint32_t len;
  uint8_t bRtcp;
  uint64_t epId;
  uint32_t epIdOffset;  // offset of the endpoint-id element, 0 when none
  uint8_t bFec;
  uint8_t bRtx;
  uint8_t bRed;
  uint8_t bFir;
  uint8_t rtcpCount;
  TDSRtcpPktInfo rtcp[kDsMaxRtcpPkts];
  uint32_t payloadLen;
  uint8_t pt;  // 7 bits
  uint8_t marker;
  uint32_t timestamp;
  uint32_t ssrc;
  uint16_t seq;
  uint8_t bPadding;
  uint8_t bExt;
  uint16_t extProfile;
  uint32_t extLen;     // bytes of extension data (after its 4-byte header)
  uint32_t extOffset;  // offset of the extension header
  uint32_t hdrLen;     // offset of the payload
  uint8_t* data;
  uint8_t* buf;  // the receive buffer (data - headroom)
  sockaddr_storage src;
  sockaddr_storage dst;
  uint8_t bDecrypted;
  TDSRcvGrp* grp;
  uint64_t recvUs;

  // owner: receive loop (SIP mode)
  uint32_t confId;
  uint16_t userId;
  uint32_t identityOffset;  // 0 = none
  uint8_t bHasE164;
  uint8_t bHasCallId;
  char e164[64];
  char callId[64];

  // owner: send path
  uint8_t bGenerated;  // a comfort frame of the switch, not received

  // owner: filters
  uint8_t bFrameFiltered;
  uint8_t bKfrDone;
  uint8_t bDropKfr;  // the compound carries a FIR that the source's kfr attr withholds
};

// ---------------------------------------------------------------------------
// Statistics record: the public part, then what only the switch uses.
struct TDSStatRec {
  TDSStatis pub;
  uint64_t periodPkts;
  uint64_t periodBytes;
  uint32_t periodSsrc;
  uint16_t lowsn;
  uint16_t highsn;
  uint32_t recv;
  uint32_t expected;
  uint64_t lastRecvUs;
  double lossAcc;
  // owner: statistics
};

// ---------------------------------------------------------------------------
// Intrusive circular doubly linked list.
struct DsList {
  DsList* prev = this;
  DsList* next = this;
};
inline void DsListInit(DsList* h) { h->prev = h->next = h; }
inline bool DsListEmpty(const DsList* h) { return h->next == h; }
inline void DsListInsertBefore(DsList* pos, DsList* item) {
  item->prev = pos->prev;
  item->next = pos;
  pos->prev->next = item;
  pos->prev = item;
}
inline void DsListAddTail(DsList* h, DsList* item) { DsListInsertBefore(h, item); }
inline void DsListDel(DsList* item) {
  item->prev->next = item->next;
  item->next->prev = item->prev;
  item->prev = item->next = item;
}
template <class T, DsList T::*Link>
T* DsListEntry(DsList* l) {
  const auto off = reinterpret_cast<size_t>(&(static_cast<T*>(nullptr)->*Link));
  return reinterpret_cast<T*>(reinterpret_cast<char*>(l) - off);
}

// Hash table of intrusive items: buckets of list heads with their counts.
struct DsHashBucket {
  DsList head;
  uint32_t count = 0;
};
struct DsHashTable {
  std::vector<DsHashBucket> buckets;  // empty until created
  uint32_t count = 0;
  bool Created() const { return !buckets.empty(); }
};

// Per-instance pool: records are reused before new ones are allocated, come
// back cleared, and are freed only with the pool.
template <class T>
class DsPool {
 public:
  explicit DsPool(size_t chunk = 16) : chunk_(chunk ? chunk : 1) {}
  T* Take() {
    if (free_.empty()) Refill();
    if (free_.empty()) return nullptr;
    T* t = free_.back();
    free_.pop_back();
    *t = T{};
    return t;
  }
  void Give(T* t) {
    if (t) free_.push_back(t);
  }
  void SetChunk(size_t chunk) { chunk_ = chunk ? chunk : 1; }
  void Clear() {
    free_.clear();
    chunks_.clear();
  }
  size_t FreeCount() const { return free_.size(); }

 private:
  void Refill() {
    chunks_.push_back(std::make_unique<T[]>(chunk_));
    T* c = chunks_.back().get();
    for (size_t i = chunk_; i > 0; --i) free_.push_back(&c[i - 1]);
  }
  size_t chunk_;
  std::vector<T*> free_;
  std::vector<std::unique_ptr<T[]>> chunks_;
};

// ---------------------------------------------------------------------------
// Model.

struct TDSRule;
struct TDSSrcItem;

// Forward list: the rules that share a source, by priority (highest first).
struct TDSFwList {
  TDSStatRec stat;
  DsList rules;  // TDSRule::link
  uint32_t count;
  int32_t instIdx;
  TDSNetAddr* src;  // the source endpoint of the entry
};

// Duplicate filter ("filter RED").
struct TDSDupTable {
  uint16_t seq[256];
  uint32_t ssrc;
  uint8_t pt;
  uint8_t zeroSeen;
};

// Rewrite state of a destination.
struct TDSRewrite {
  uint8_t active;
  uint32_t lastSrcSsrc;
  uint32_t outSsrc;
  uint16_t lastSrcSeq;
  uint16_t outSeq;
  uint32_t lastSrcTs;
  uint32_t outTs;
  uint32_t prevSrcTs;
  uint32_t kfGateOpen;  // key-frame gate
  uint32_t kfGateSsrc;
};

struct TDSTimerBlk;

// Address-learning state of a destination.
enum : uint8_t { DS_LEARN_NONE = 0, DS_LEARN_PENDING = 1, DS_LEARN_DONE = 2 };
// Learning classes: smaller is stronger.
enum : uint8_t { DS_LEARN_HOLE = 1, DS_LEARN_PAYLOAD = 2, DS_LEARN_NONSTD = 8 };

// Destination record (and run-time state): one per rule that owns its
// destination.
struct TDSBindRtpDstInfo {
  dsCipherProc* cipher;
  TDSStatRec stat;
  // last forwarded stream
  uint8_t lastValid;
  uint32_t lastSsrc;
  uint8_t lastPt;
  // first sent (own-media check)
  uint8_t firstRecorded;
  uint32_t firstSsrc;
  uint8_t firstPt;
  // address learning
  uint8_t learnState;
  uint32_t learnSsrc;
  uint8_t learnClass;
  sockaddr_storage pendingAddr;
  uint8_t appliedClass;
  uint8_t bAcceptFec;    // inverse of destination flag 0x4
  uint8_t bAddrValid;    // the destination has a specific address
  uint64_t ruleType;
  uint32_t restCount;    // reloaded with max_rest_count_timer by real packets
  TDSDupTable* dup;
  TDSRewrite rw;
  uint64_t nextModTick;
  TDSTimerBlk* timerBlk;
  DsList freeLink;
  // owner: send path
  // owner: bind
};

// Hole item: a node of the instance's RTP or RTCP hole hash, keyed by port.
struct TDSHoleItem {
  DsList link;
  uint16_t port;
  TDSRcvGrp* grp;  // the group that receives hole packets for the rule
  TDSRule* rule;
  uint8_t inHash;
};

// Endpoint hub item (by endpoint id).
struct TDSHubItem {
  DsList link;
  uint64_t epId;
  TDSNetAddr dst;  // copy of the destination; its address is learned
  TDSRule* rule;
  uint8_t inHub;
};

// Bind status.
enum : uint8_t { DS_BIND_NONE = 0, DS_BIND_SRC = 1, DS_BIND_DST = 2, DS_BIND_DST_PAUSE = 3 };

struct TDSRule {
  DsList link;
  TDSNetAddr src;
  TDSNetAddr mod;
  TDSNetAddr* dst;     // the endpoint actually sent to (own copy or hub copy)
  TDSNetAddr dstRaw;   // the destination as given
  TDSBindRtpDstInfo* dstInfo;
  int32_t sendSock;    // -1 none
  uint8_t bRawSend;
  uint32_t priority;
  uint64_t ruleType;
  TDSHoleItem hole;
  TDSHubItem sendHash;
  TDSSrcItem* srcItem;  // the entry the rule belongs to (null for slot rules)
  TDSFwList* list;
  uint32_t lastSentSsrc;
  // bind
  uint8_t bindStatus;
  uint32_t dsBindRtpSId;
  TDSNetAddr bindEp;
  TDSNetAddr bindDst;
  // owner: send path
  // owner: bind
  // The learned destination last handed to the bind source in another
  // instance (valid while bindSentValid); cleared by each new bind.
  sockaddr_storage bindSentAddr;
  uint32_t bindSentSsrc;
  uint8_t bindSentClass;
  uint8_t bindSentValid;
};

// Per-source filter state (frame filters).
struct TDSSrcFilterState {
  uint32_t kfSwitched;
  uint32_t kfSsrc;
  uint32_t scStarted;
  uint8_t scStatus;  // 0 idle, 1 detecting, 2 confirmed
  uint64_t scDetectStartUs;
  uint64_t scLastRecvUs;
  uint64_t scPrevSsrcUs;
  uint32_t scCurSsrc;
  uint32_t scPrevSsrc;
};

// Source entry: one per distinct source within a container.
struct TDSSrcItem {
  DsList link;  // bucket link
  TDSNetAddr src;
  TDSFwList list;
  TDSSrcFilterState filt;
  dsCipherProc* cipher;  // decrypt-source containers
  uint8_t inHash;
  TDSRcvGrp* grp;  // rules: the group whose container holds the entry
};

// Mux item (one for RTP, one for RTCP, per mux group).
struct TDSMuxItem {
  TDSSrcItem down;
  TDSSrcItem up;
  uint32_t downPassthrough;
  dsCipherProc* downCipher;
  dsCipherProc* upCipher;
};

// SIP-mode rule.
struct TDSSipHubItem;
struct TDSSipRule {
  DsList link;
  TDSSipAddr src;
  TDSSipAddr mod;
  TDSSipAddr dstCopy;
  TDSSipAddr* dst;  // own copy or the hub's
  int32_t sendSock;
  uint8_t bRawSend;
  uint8_t bAddrValid;
  uint32_t priority;
  int32_t instIdx;
  TDSSipHubItem* hub;
  uint32_t attempts;
  uint32_t sent;
  uint32_t failed;
};

struct TDSSipSrcItem {
  DsList link;
  TDSSipAddr src;
  DsList rules;  // TDSSipRule::link
  uint32_t count;
};

// SIP hub item.
struct TDSSipHubItem {
  DsList link;
  TDSSipAddr key;  // with the target's current address
  TDSSipRule* rule;
  sockaddr_storage keyAddr;  // rules: the local address an address-mode item is keyed by (its port)
};

// Audio-mute timer block.
struct TDSTimerBlk {
  DsList link;
  TDSRule* rule;
  TDSRcvGrp* rcvGrp;
  uint32_t countTimer;
  uint32_t epCodecType;
  uint32_t calledCnt;
  uint32_t ssrc;
  uint16_t seqno;
  uint32_t timestamp;
  uint16_t pacts;
};

// Canned comfort frame.
struct TDSMuteFrame {
  TDSPktInfo info;
  uint32_t len;
  uint8_t data[1500];
};

// Switch modes.
enum : uint8_t { DS_MODE_NONE = 0, DS_MODE_KEPT = 1, DS_MODE_RTP = 2, DS_MODE_SIP = 3 };

// Receive-group socket part.
struct TDSGrpSock {
  int32_t sock4;
  int32_t sock6;
  sockaddr_storage addr;
  uint64_t pkts;
  uint32_t sockType;  // 1 IPv4 open, 2 IPv6 open
};

struct TDSRcvGrp {
  int32_t DsId;  // -1 when free
  uint8_t inUse;
  uint32_t rtpPassthrough;
  uint32_t rtcpPassthrough;
  TDSGrpSock sock;
  uint64_t bytes;
  uint32_t id;  // RtpId or SipId
  uint8_t emSwitchmode;
  uint32_t rtpHoleMode;
  TDSRule* rtpHoleRule;
  uint32_t rtcpHoleMode;
  TDSRule* rtcpHoleRule;
  CSockSwitch* inst;
  DsHashTable rtpById;     // DsRtpFwDb
  DsHashTable rtpByAddr;   // DsRtpIpFwDb
  DsHashTable rtcpById;
  DsHashTable rtcpByAddr;
  TDSSrcItem rtpAny;
  TDSSrcItem rtcpAny;
  TDSSrcItem* rtpDecrypt;   // decrypt-source containers, made on first use
  TDSSrcItem* rtcpDecrypt;
  TDSRule rtpDstUnknown;
  TDSRule rtcpDstUnknown;
  uint8_t bRtpDstUnknow;
  uint8_t bRtcpDstUnknow;
  TDSMuxItem* rtpMux;
  TDSMuxItem* rtcpMux;
  DsHashTable sipByE164;    // DsSipFwDb
  DsHashTable sipByConf;
  DsList sipAny;            // TDSSipRule::link
  uint32_t sipAnyCount;
  int32_t sipInstIdx;
  uint32_t nRtpSrcCnt;
  uint32_t nRtcpSrcCnt;
  uint8_t pGrpCipherRtpSrc;
  uint8_t pGrpCipherRtcpSrc;
  uint8_t bMux;
  TDSStatRec srcStat;  // group statistics
  TDSStatRec dstStat;
  TDSStatRec rtpDstUnknownStat;
  TDSStatRec rtcpDstUnknownStat;
  DsList grpLink;  // instance's list of RTP groups
};

// Socket map entry: readable socket -> group.
struct TDSSockMapEntry {
  TDSRcvGrp* grp;
  uint32_t sockIdx;  // 0 IPv4, 1 IPv6
  TDSSockMapEntry* next;
};

// Command steps.
enum : uint32_t { DS_STEP_READ = 1, DS_STEP_EXEC = 2, DS_STEP_ACK = 3, DS_STEP_DONE = 4 };

// One data-switch instance: its record, its tables and its task. 64 of them in
// a static table; the task alone touches everything after the channel.
class CSockSwitch {
 public:
  // owner: instances
  ZurTaskId task = 0;
  int32_t m_Id = -1;
  uint64_t statLastUs = 0;
  uint64_t statIntervalMs = 1000;
  uint8_t statSrcOnly = 0;
  TDSStatRec srcStat{};
  TDSStatRec dstStat{};
  TDSStatis* statOutSrc = nullptr;
  TDSStatis* statOutDst = nullptr;
  volatile uint8_t running = 0;
  TDSMuteFrame muteFrames[14]{};
  int32_t chanTask = -1;  // the task's end of the command channel
  int32_t chanCaller = -1;
  int32_t interSock = -1;      // the task's end of the inter-instance pair
  int32_t interPeer = -1;      // the end other instances write to
  uint16_t InterUdpPort = 0;   // 1 while the inter-instance pair exists
  int32_t rawSock4 = -1;
  int32_t rawSock6 = -1;
  DsList rtpGrps;               // TDSRcvGrp::grpLink
  DsList muteTimers;            // TDSTimerBlk::link
  uint32_t muteTimerCount = 0;
  uint8_t muteTimerListMade = 0;
  uint64_t nextMutePassMs = 0;
  volatile uint8_t exitFlag = 0;
  volatile uint32_t cmdStep = 0;
  uint64_t recvBytes = 0;
  uint64_t sendBytes = 0;

  // owner: groups and rules
  std::vector<TDSRcvGrp> grps;     // max switch nodes entries
  DsHashTable rtpHoleHash;
  DsHashTable rtcpHoleHash;
  DsHashTable epHub;               // RTP endpoint hub
  DsHashTable sipHubE164;          // SIP MT hub
  DsHashTable sipHubConf;
  DsHashTable sipHubAddr;
  uint32_t sipHubCount = 0;
  std::vector<TDSSockMapEntry*> sockMap;
  DsPool<TDSSockMapEntry> sockMapPool;
  DsPool<TDSSrcItem> srcItemPool{256};
  DsPool<TDSRule> rulePool;
  DsPool<TDSBindRtpDstInfo> dstInfoPool;
  DsPool<TDSTimerBlk> timerPool;
  DsPool<TDSDupTable> dupPool;
  DsPool<TDSMuxItem> muxPool;
  DsPool<TDSSipRule> sipRulePool;
  DsPool<TDSSipSrcItem> sipSrcPool;
  DsPool<TDSSipHubItem> sipHubPool;
  DsPool<TDSCipherAttr> cipherAttrPool;
  DsPool<TDSFixPtAttr> fixPtPool;
  DsPool<TDSFixSsrcAttr> fixSsrcPool;
  DsPool<TDSMuteAttr> mutePool;
  DsPool<TDSSilentAttr> silentPool;
  DsPool<TDSKeepAliveAttr> keepAlivePool;
  DsPool<TDSMediaAttr> mediaPool;
  DsPool<TDSFrameCbAttr> frameCbPool;
  DsPool<TDSKfrAttr> kfrPool;
  // A comfort frame is copied here (with the send path's headroom in front)
  // before it is sent, so rewriting never touches the template.
  std::vector<uint8_t> muteSendBuf;

  // owner: receive loop
  // owner: send path
  // Work area of the send path (encryption and the payload-modification
  // copy), made on first use; only the task touches it.
  std::vector<uint8_t> sendWork;
  // owner: bind
  // owner: statistics
};

// The 64 instances (2 MB), made when first asked for: as a plain global
// array their constructors wrote all of it while the program was loading.
inline CSockSwitch (&DsInstances())[DS_MAX_INSTANCES] {
  static CSockSwitch instances[DS_MAX_INSTANCES];
  return instances;
}

// The command record's layout is fixed: callers and tasks share it byte for byte.
static_assert(sizeof(TDSCipherAttr) == 1208);
static_assert(sizeof(TDSCmdNetAddr) == 1544);
static_assert(offsetof(TDSCmdNetAddr, cipher) == 152);
static_assert(offsetof(TDSCmdNetAddr, fixPt) == 1360);
static_assert(offsetof(TDSCmdNetAddr, kfr) == 1504);
static_assert(sizeof(TDSSipAddr) == 272);
static_assert(offsetof(TDSSipAddr, addr) == 144);
static_assert(offsetof(TDSCommand, Local) == 16);
static_assert(offsetof(TDSCommand, Src) == 144);
static_assert(offsetof(TDSCommand, Mod) == 1688);
static_assert(offsetof(TDSCommand, Dst) == 3232);
static_assert(offsetof(TDSCommand, SipSrc) == 4776);
static_assert(offsetof(TDSCommand, dsBindRtpSId) == 5592);
static_assert(offsetof(TDSCommand, BindEp) == 5600);
static_assert(offsetof(TDSCommand, Priority) == 7144);
static_assert(offsetof(TDSCommand, ruleType) == 7152);
static_assert(offsetof(TDSCommand, pBindRtpDstInfo) == 7168);
static_assert(sizeof(TDSCommand) == 7176);
static_assert(sizeof(TDSCmdFrameHead) + sizeof(TDSCommand) == kDsCmdFrameSize);
static_assert(kDsCmdFrameSize + sizeof(TDSUserDataExt) == kDsCmdFrameSizeExt);
static_assert(sizeof(TDSEpHead) == 304);
