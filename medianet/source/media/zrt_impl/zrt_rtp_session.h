#pragma once
// CZrtRtp, the RTP session of the legacy stack. Every legacy sender and
// receiver owns one, linked to one CZrtRtcp partner.
//
// Send side: TRtpPack records become RTP datagrams (RFC 3550 fixed header,
// optional header extension); each numbered packet is kept in the resend
// loop buffer, RS repair packets and proactive redundancy are added, and
// every datagram is either handed on at once or queued until the owner
// drains the queue (or the paced-send manager does).
// Receive side: each datagram is checked, optionally given to the RS receive
// filter, counted into the partner's receive statistics, parsed into a
// TRtpPack and handed to the owner's receive callback.
//
// The session owns no socket: datagrams leave through ZrtNetSend into the
// data-flow callback of a media object (SetNetSender).
//
// Locking: the session lock (a binary semaphore) serialises Write, FreeBuf,
// SetResendBuffer, the resend handlers (run on the receive task of the RTCP
// partner) and PacedSend. Send/SendAll take no lock (their callers hold it or
// own the session). DealData takes no lock and touches receive fields only.
//
// Results are u16 codes of zrt_codes.h.

#include "common/mnet_os.h"
#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_codes.h"
#include "source/media/zrt_impl/zrt_pace_mgr.h"

struct mnet_media_t;
class CRsSndFec;
class CRsRcvFec;

// The legacy stack lives in namespace zrt: the binding's public header
// has records of the same names.
namespace zrt {

struct TAdvancedSndInfo;
class CZrtRtcp;

// ---- limits -------------------------------------------------------------------------------------
#define ZRT_RTP_HDR_LEN 12
#define ZRT_RTP_PACK_MAX 1480      // send buffer, queue units, resend slots
#define ZRT_RTP_WRITE_MAX 1468     // header + payload of one written packet
#define ZRT_RTP_EXT_MAX_WORDS 3
#define ZRT_RTP_RECV_PAYLOAD_MAX 8192
#define ZRT_RTP_QUEUE_UNITS 400
#define ZRT_RTP_NETPKT_SIZE 1500   // pool packet of the exit
#define ZRT_RTP_RLB_MAX_SLOTS 2048

// Kinds of the datagrams the stack hands on (the low byte of a packet's
// kind word): every datagram is 2, the resend request and generic NACK 34.
#define ZRT_NET_KIND_DATA 2u
#define ZRT_NET_KIND_FEEDBACK 34u

// Debug flags of the session.
#define ZRT_RTP_DBG_SEND 0x2u
#define ZRT_RTP_DBG_RECV 0x4u
#define ZRT_RTP_DBG_PACKET 0x4000u

// ---- records ------------------------------------------------------------------------------------
// One RTP packet in either direction.
struct TRtpPack {
  u8 m_byMark;       // marker bit
  u8 m_byExtence;    // 1: a header extension is present
  u8 m_byPadFlag;    // non-zero: the P bit is set
  u8 m_byPayload;    // payload type (7 bits)
  u32 m_dwSSRC;
  u16 m_wSequence;
  u32 m_dwTimeStamp;
  u8* m_pExtData;    // the 32-bit words after the 4-byte extension header
  s32 m_nExSize;     // extension length in 32-bit words
  u8* m_pPackData;   // payload
  s32 m_nRealSize;   // payload length, bytes
  s32 m_nPreBufLen;  // bytes free in front of m_pPackData (send only; 0 on receive)
};

// A source address as the media layer passes it: IPv4 and port as stored
// in the packet (network byte order).
struct TZrtNetAddr {
  u32 m_dwIP;
  u16 m_wPort;
};

// The remote address list both sessions store and return (44 bytes).
struct TZrtRemoteAddr {
  u32 m_dwIP;
  u16 m_wPort;
  u8 m_abyReserved[2];
};
struct TZrtRemoteList {
  u8 m_byNum;
  u8 m_abyReserved[3];
  TZrtRemoteAddr m_atAddr[5];
};
static_assert(sizeof(TZrtRemoteList) == 44, "the remote list is 44 bytes");

// The net sender cell: the media object whose data-flow callback carries
// the session's datagrams out.
struct TZrtNetSender {
  mnet_media_t* m_pMedia;
};

// The stack's one exit: copies the datagram into a 1500-byte packet of the
// media's entry pool (creation time, class 10, the kind, one reference) and
// hands it to the media's data-flow callback. 0 when the callback took it;
// 0xFFFF for an empty holder, no data, length 0 or above 1500, no packet or
// no callback, or a callback that answered non-zero.
u16 ZrtNetSend(const TZrtNetSender* holder, const u8* data, s32 len, u32 kind);

// The OS tick count the stack's statistics use: 100 per second of the
// library clock.
#define ZRT_TICKS_PER_SEC 100u
u32 ZrtTickGet();

// ---- the send queue: a ring of fixed units (4-byte length + data) -----------------------------
class CZrtUnitQueue {
 public:
  CZrtUnitQueue() = default;
  ~CZrtUnitQueue() { Free(); }
  CZrtUnitQueue(const CZrtUnitQueue&) = delete;
  CZrtUnitQueue& operator=(const CZrtUnitQueue&) = delete;

  // 0; ZRT_ERR_LB_ARG for a unit size or count of 0; ZRT_ERR_LB_NOMEM.
  u16 Create(s32 unitSize, s32 units);
  void Free();
  // 15004 no memory, 15001 no data or a length above the unit size, 15003 full.
  u16 Write(const u8* data, s32 len);
  // The oldest unit: 15004 no memory, 15001 no destination, 15002 empty,
  // 15005 a stored length out of range. `cap` is the destination's size.
  u16 Read(u8* dst, s32 cap, s32* len);
  void Clear();
  s32 Count() const { return m_nCount; }
  bool Exists() const { return m_pBuf != nullptr; }

 private:
  u8* m_pBuf = nullptr;
  s32 m_nUnitSize = 0;
  s32 m_nUnits = 0;
  s32 m_nRead = 0;
  s32 m_nWrite = 0;
  s32 m_nCount = 0;
};

// One slot of the resend loop buffer.
struct TZrtRlbSlot {
  u32 m_dwTimeStamp;
  u16 m_wSeq;
  u8* m_pData;  // 1480 bytes inside the data block
  s32 m_nLen;
};

#define ZRT_RSQ_ITEM_LEN 30     // item length byte of a resend request
#define ZRT_RSQ_PACKET_LEN 40   // the whole SDES packet
#define ZRT_NACK_PACKET_LEN 16

// Resend request item (SDES item type 7) as it travels: 32 bytes after the
// chunk SSRC, multi-byte fields in network byte order.
struct TZrtRsqItem {
  u8 m_byType;        // 7
  u8 m_byLen;         // 30
  u8 m_abyRes[2];
  u32 m_dwIP;         // requester's address, as held in memory
  u16 m_wPort;
  u8 m_byMode;        // 0 sequence bitmap, 1 all packets of one timestamp
  u8 m_byBitCount;    // 1..96; 0 or 96 and more mean 96
  u16 m_wBaseSeq;
  u8 m_abyRes2[2];
  u32 m_dwTimeStamp;  // mode 0: 0 = any
  u32 m_adwBitmap[3];
};
static_assert(sizeof(TZrtRsqItem) == 32, "the resend request item is 32 bytes");

// The generic NACK (RFC 4585 transport-layer feedback, FMT 1), 16 bytes.
struct TZrtNack {
  u8 m_byVpFmt;    // 0x81
  u8 m_byPT;       // 205
  u16 m_wLen;      // 3
  u32 m_dwSenderSSRC;
  u32 m_dwMediaSSRC;
  u16 m_wPID;
  u16 m_wBLP;
};
static_assert(sizeof(TZrtNack) == 16, "the generic NACK is 16 bytes");

// Receive callback of the owner: the parsed packet and the owner's context.
typedef void (*ZrtRtpCallBack)(TRtpPack* pack, void* context);
// Raw receive hook: every datagram with a good version, before any other check.
typedef void (*ZrtRtpRawHook)(u8* data, s32 len);

// The entry the RS receive filter hands kept or rebuilt datagrams back
// through; `context` is the CZrtRtp. A missing or all-zero source marks
// the datagram internal. The bytes are parsed in place.
void RtpCallBackProc(u8* data, s32 len, void* context, const TZrtNetAddr* src);

// ---- the session --------------------------------------------------------------------------------
class CZrtRtp : public CZrtPacedSession {
 public:
  CZrtRtp();
  ~CZrtRtp() override;
  CZrtRtp(const CZrtRtp&) = delete;
  CZrtRtp& operator=(const CZrtRtp&) = delete;

  // ---- set-up ----
  // 16005 SSRC 0; 16003 no memory; 16006 the queue refused its size.
  u16 Create(u32 dwSSRC, BOOL32 bQueue, u32 dwUnused = 0);
  void FreeBuf();
  // Null detaches; 16004 when the cell cannot be allocated.
  u16 SetNetSender(mnet_media_t* media);
  void SetRtcp(CZrtRtcp* rtcp) { m_pcRtcp = rtcp; }
  CZrtRtcp* GetRtcp() const { return m_pcRtcp; }
  void SetCallBack(ZrtRtpCallBack cb, void* context) {
    m_pCallBack = cb;
    m_pContext = context;
  }
  void SetSSRC(u32 ssrc) { m_dwSSRC = ssrc; }
  u32 GetSSRC() const { return m_dwSSRC; }
  void SetSequence(u16 seq) { m_wSeq = seq; }
  u16 GetSequence() const { return m_wSeq; }
  // The sender skips one number after a failed frame so the receiver sees a gap.
  void IncSequence() { ++m_wSeq; }
  u16 SetRedundancy(s32 count, s32 step);
  // Joins (enable) or leaves the paced-send manager; unpaced without one.
  u16 SetSendManager(BOOL32 enable, s32 bitRate);
  u16 LeaveSendManager();
  void SetDebugFlags(u32 flags);
  u32 GetDebugFlags() const { return m_dwDebugFlags; }
  void SetRawHook(ZrtRtpRawHook hook) { m_pRawHook = hook; }
  void GetStatus(TAdvancedSndInfo* info) const;
  void SetRemoteList(const TZrtRemoteList* list);
  void GetRemoteList(TZrtRemoteList* list) const;
  void ResetStatistics();

  // Address operations the owners pass on: they store nothing and answer 0
  // (broadcast is not offered: 16004).
  u16 SetLocalAddr(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_OK; }
  u16 GetLocalAddr(u32* ip, u16* port) const { (void)ip, (void)port; return ZRT_OK; }
  u16 SetSrcAddr(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_OK; }
  u16 SetUserValue(u32 v) { (void)v; return ZRT_OK; }
  u16 SetMulticast(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_OK; }
  u16 SetBroadcast(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_ERR_NETSENDER; }

  // ---- send ----
  // Builds one packet; bSendNow hands it on at once (with RS repair and
  // redundancy), else it is queued. bKeepNum keeps the packet's own
  // sequence number and SSRC and leaves it out of the resend buffer.
  u16 Write(TRtpPack* pack, BOOL32 bSendNow, BOOL32 bKeepNum);
  // Unpaced: drains the whole queue; paced: 0 (the manager drains it).
  u16 SendAll();
  // Drains queued packets until at least `budget` bytes went out or the
  // queue is empty; `sent` receives the bytes taken. No lock.
  u16 Send(s32 budget, s32* sent);
  u16 SendPackets(s32 count);
  // One pacing step at `nowMs` (the paced-send manager's task).
  void PacedSend(u32 nowMs) override;
  u32 GetAvgPackLen() const;
  bool IsPaced() const { return m_tPace.m_bPaced != 0; }
  s32 QueueCount() const { return m_cQueue.Count(); }

  // ---- resend loop buffer ----
  // 0; 16201 no lock; 16003 no memory (slot count then 0).
  u16 SetResendBuffer(s32 units, BOOL32 bOn);
  u16 ResetResendBuffer();
  s32 GetResendSlots() const { return m_nRlbSlots; }
  // Answers a resend request item (on the sending session).
  u16 DealRSQ(TZrtRsqItem* item);
  // Answers a generic NACK (converted to host order in place).
  u16 FindPacketByPIDAndSend(TZrtNack* nack);
  u16 ResendBySN(u16 seq);

  // ---- receive ----
  // One datagram of the receive channel; the caller's buffer is converted
  // to host order in place. `internal` marks datagrams that bypass the RS
  // filter and the random drop.
  void DealData(u8* data, s32 len, const TZrtNetAddr* src, BOOL32 internal);

  // ---- counters and links the partner and the owners read ----
  u32 TakeRecvBytesSinceReport();  // read and clear (RTCP report)
  u64 GetRecvBytes() const { return m_qwRecvBytes; }
  u32 GetRecvPackets() const { return m_dwRecvPackets; }
  u32 GetSentPackets() const { return m_dwSentPackets; }
  u64 GetSentBytes() const { return m_qwSentBytes; }
  const TZrtNetSender* GetNetSender() const { return m_ptNetSender; }

  // The RS objects, made with the session and driven by its owner: the
  // sender's RsCreate on m_pCRsSndFec switches RS repair on (RsSendOn:
  // while the RS sender is active; m_bRsOn is the owner's note of it); the
  // receiver arms m_pCRsRcvFec with RsCreate and sets m_bRsRcvActive, after
  // which every datagram that is not internal goes through the filter.
  CRsSndFec* m_pCRsSndFec;
  u32 m_bRsOn;
  CRsRcvFec* m_pCRsRcvFec;
  u32 m_bRsRcvActive;
  bool RsSendOn() const;
  // Runs fn(arg) under the session lock (the RTCP partner's RS adaptation
  // touches the RS sender that Write drives).
  void RunLocked(void (*fn)(void*), void* arg);

 private:
  u16 CheckPackLen(const TRtpPack* pack, s32* headLen) const;
  u16 SendOnePacket(const u8* data, s32 len, u32 timestamp);
  u16 PutToQueue(const u8* data, s32 len);
  u16 AllocResendBuffer(s32 units);
  void FreeResendBuffer();
  u16 SaveToRLB(u16 seq, u32 ts, const u8* data, s32 len);
  u16 ReadRLBBySN(u8* dst, s32* len, u32 ts, u16 seq) const;
  s32 FindRLBByTS(u32 ts) const;
  u16 ResendOne(const u8* data, s32 len);
  bool ResendEnabled() const;
  void Lock() const;
  void Unlock() const;

  u32 m_dwRecvBytesSinceReport;
  u16 m_wSeq;
  u32 m_dwDebugFlags;
  CZrtRtcp* m_pcRtcp;
  TZrtNetSender* m_ptNetSender;
  CZrtUnitQueue m_cQueue;
  bool m_bQueue;
  u32 m_dwLocalIP;
  u16 m_wLocalPort;
  TZrtRemoteList m_tRemoteList;
  u32 m_dwSSRC;
  u8* m_pbySendBuf;  // 1480 bytes
  ZrtRtpCallBack m_pCallBack;
  void* m_pContext;
  // resend loop buffer
  u32 m_bRlbOn;
  mnet_os_sem_t* m_pLock;
  u8* m_pbyRlbScratch;  // 1480 bytes
  s32 m_nRlbSlots;
  TZrtRlbSlot* m_ptRlbSlots;
  u8* m_pbyRlbBlock;
  u16 m_wRlbLastSeq;
  // counters
  u32 m_dwSentPackets;
  ZrtRtpRawHook m_pRawHook;
  u64 m_qwSentBytes;
  u32 m_dwRecvPackets;
  u64 m_qwRecvBytes;
  u64 m_qwRecvBytesAtAck;
  // pacing
  TZrtPaceState m_tPace;
  // redundancy
  s32 m_nRedStep;
  s32 m_nRedCount;
};

}  // namespace zrt
