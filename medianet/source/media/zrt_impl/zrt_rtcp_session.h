#pragma once
// CZrtRtcp, the RTCP session every legacy sender and receiver pairs with its
// CZrtRtp. It keeps the RFC 3550 receive statistics of each source its
// partner hears, builds one compound report per call of SendRtcp (the legacy
// media calls it every 5 s: SR or RR with report blocks, an SDES CNAME, a
// private SDES item with the measured receive rate, a BYE after an SSRC
// collision), parses incoming compounds, carries the resend messages
// (resend request item, generic NACK) and answers the packet-request probe.
//
// A session is in sender mode (bit 0 of SetMode) or receiver mode; the mode
// decides which received reports and items it evaluates.
//
// Locking: the session lock guards UpdateRecv, UpdateSend (50 ms limit),
// SendRtcp and the sends of feedback and resend messages. DealRtcp runs on
// the receive task without it.
//
// Results are u16 codes of zrt_codes.h.

#include "common/mnet_os.h"
#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_codes.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

#define ZRT_RTCP_BUF_SIZE 1460
#define ZRT_RTCP_MAX_SOURCES 128
#define ZRT_RTCP_MAX_BLOCKS 31
#define ZRT_RTCP_RATE_MAGIC 112358u
#define ZRT_RTCP_REPORT_SECONDS 5u

// SDES item types of the stack.
#define ZRT_SDES_CNAME 1u
#define ZRT_SDES_RATE 6u
#define ZRT_SDES_RSQ 7u
#define ZRT_SDES_PKTREQ 8u
#define ZRT_PKTREQ_REQUEST 1u
#define ZRT_PKTREQ_ACK 2u

// Debug flags of the session.
#define ZRT_RTCP_DBG_RS 0x200u
#define ZRT_RTCP_DBG_CALRCV 0x80000u

// Collision states.
#define ZRT_RTCP_COLLISION_NONE 0u
#define ZRT_RTCP_COLLISION_PENDING 1u
#define ZRT_RTCP_COLLISION_SENT 2u

// A report block as RFC 3550 lays it out (host order in memory).
struct TZrtReportBlock {
  u32 m_dwSSRC;
  u32 m_dwLost;       // fraction (8 bits) << 24 | cumulative lost (24 bits)
  u32 m_dwExtHighSeq;
  u32 m_dwJitter;
  u32 m_dwLSR;
  u32 m_dwDLSR;
};

// RFC 3550 sequence state of one source.
struct TZrtSeqState {
  u16 max_seq;
  u32 cycles;
  u32 base_seq;
  u32 bad_seq;
  u32 probation;
  u32 received;
  u32 expected_prior;
  u32 received_prior;
  s32 transit;
  u32 jitter;  // scaled by 16
  u32 extra[2];
};

// One remote source.
struct TZrtRtcpSource {
  s32 m_bBye;
  s32 m_bNewData;
  TZrtSeqState m_tSeq;
  u32 m_dwSSRC;
  u32 m_dwLastSRArrival;  // middle 32 bits of the report clock
  u32 m_dwNtpMsw;
  u32 m_dwNtpLsw;
  u32 m_dwRtpTs;
  u32 m_dwPackets;
  u32 m_dwOctets;
  u32 m_dwLSR;
  TZrtReportBlock m_tToSend;    // block about this source
  TZrtReportBlock m_tReceived;  // last block about our own stream
  u8 m_abyCname[260];           // type, length, text, terminating zero
};

// The probe-ack callback: (ack bytes, length, context).
typedef void (*ZrtRtcpCallBack)(u8* data, s32 len, void* context);
struct TZrtRtcpCb {
  ZrtRtcpCallBack m_pRtcpCallback;
  void* m_pContext;
};
// The receiver's cumulative counts for a probe ack.
typedef void (*ZrtRequestInfoCallBack)(void* context, u32* received, u32* lost);

// The sender's RS rate adaptation, called while the partner's RS FEC runs:
// at every report with the interval in seconds, and for every received
// report block about the session's own stream with the middle 32 bits of
// the report clock at arrival. The peer's receive rate (rate item) is
// stored into the RS sender by the session itself.
struct TZrtRsAdaptHooks {
  void (*update_band)(void* context, u32 seconds);
  void (*report_block)(void* context, const TZrtReportBlock* block, u32 nowMiddle);
  void* context;
};

// Forwards to DealRtcp when `session` (a CZrtRtcp) is given.
void RtcpCallBackProc(u8* data, s32 len, void* session, const TZrtNetAddr* src);

class CZrtRtcp {
 public:
  CZrtRtcp();
  virtual ~CZrtRtcp();
  CZrtRtcp(const CZrtRtcp&) = delete;
  CZrtRtcp& operator=(const CZrtRtcp&) = delete;

  // 16005 SSRC 0; 16003 no memory; 16201 no lock. The source table survives.
  u16 Create(u32 dwSSRC);
  u16 SetNetSender(mnet_media_t* media);
  void SetSSRC(u32 ssrc) { m_dwSSRC = ssrc; }
  u32 GetSSRC() const { return m_dwSSRC; }
  void SetRtp(CZrtRtp* rtp) { m_pcRtp = rtp; }
  CZrtRtp* GetRtp() const { return m_pcRtp; }
  void SetMode(u32 mode) { m_byMode = static_cast<u8>(mode & 1u); }
  bool IsSender() const { return (m_byMode & 1u) != 0; }
  void SetDebugFlags(u32 flags) { m_dwDebugFlags = flags; }
  u32 GetDebugFlags() const { return m_dwDebugFlags; }
  void SetRemoteList(const TZrtRemoteList* list);
  void GetRemoteList(TZrtRemoteList* list) const;
  u16 SetLocalAddr(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_OK; }
  u16 SetSrcAddr(u32 ip, u16 port) { (void)ip, (void)port; return ZRT_OK; }
  void SetRtcpCallback(ZrtRtcpCallBack cb, void* context) {
    m_tRtcpCb.m_pRtcpCallback = cb;
    m_tRtcpCb.m_pContext = context;
  }
  void SetRsAdaptHooks(const TZrtRsAdaptHooks* hooks) {
    m_tRsHooks = hooks != nullptr ? *hooks : TZrtRsAdaptHooks{};
  }
  void SetRequestInfoCallback(ZrtRequestInfoCallBack cb, void* context) {
    m_pReqInfoCb = cb;
    m_pReqInfoCtx = context;
  }

  // Per sent RTP packet (whole packet length, its timestamp); always 0.
  u16 UpdateSend(s32 len, u32 timestamp);
  // Per received RTP packet; 16010 for the session's own SSRC.
  u16 UpdateRecv(u32 ssrc, u32 tick, u32 timestamp, u16 seq);
  // Builds and sends one compound report; 16007 without report buffer or net sender.
  u16 SendRtcp();
  // Parses one compound datagram (header words converted in place).
  void DealRtcp(u8* data, s32 len, const TZrtNetAddr* src);

  // Resend messages (kind 34) and the probe.
  u16 SendRSQ(const TZrtRsqItem* item);
  u16 SendNack(TZrtNack* nack);
  u16 SendPacketRequest(const u8* data, s32 len);
  u16 SendFeedback(const u8* item);

  // Report clock: seconds since 1900 and the NTP fraction.
  void GetNtpTime(u32* sec, u32* frac);
  static u32 NtpMiddle(u32 sec, u32 frac) { return (sec << 16) + (frac >> 16); }

  // Read-outs for the owners and the tests.
  u32 GetRecvRate() const { return m_dwRecvRate; }
  u32 GetCollisionState() const { return m_dwCollision; }
  s32 GetSourceCount() const { return m_nSourceCount; }
  const TZrtRtcpSource* FindSource(u32 ssrc) const;
  const TZrtNetSender* GetNetSender() const { return m_ptNetSender; }

 private:
  void FreeBuffers();
  void Lock() const;
  void Unlock() const;
  s32 BuildCompound();
  void UpdateSeq(TZrtRtcpSource* src, u16 seq, u32 tick, u32 timestamp);
  static void InitSeq(TZrtSeqState* s, u16 seq);
  TZrtRtcpSource* AddSource(u32 ssrc, u32 probation);
  TZrtRtcpSource* LookupSource(u32 ssrc);
  void MakeBlock(TZrtRtcpSource* src, u32 nowMiddle, TZrtReportBlock* out);
  void DealPacket(u8* body, s32 len, u32 pt, u32 count, u32 nowMiddle);
  void DealReport(u8* body, s32 len, u32 pt, u32 count, u32 nowMiddle);
  void DealSdes(u8* body, s32 len, u32 count);
  // avail: the bytes left in the chunk from the item on; bodyLen: the SDES body.
  void DealRSQItem(const u8* item, s32 avail, s32 bodyLen);
  void DealNack(const u8* body, s32 len, u32 lengthField);
  void ParsePacketRequest(const u8* item, s32 avail, u32 chunkSSRC);
  bool RsOn() const;
  u16 SendLocked(const u8* data, s32 len, u32 kind);

  TZrtNetSender* m_ptNetSender;
  u8* m_pbyReportBuf;
  u32 m_dwDebugFlags;
  u8 m_byMode;
  u32 m_dwLocalIP;
  u16 m_wLocalPort;
  TZrtRemoteList m_tRemoteList;
  s32 m_bReportPending;
  u32 m_dwCollision;
  u32 m_dwSSRC;
  // own sender information
  u64 m_qwNtp;
  u32 m_dwLastRtpTs;
  u32 m_dwSentPackets;
  u32 m_dwSentOctets;
  u8 m_abyCname[2 + 255];  // type, length, text
  u8 m_abyRateItem[12];    // type, length, magic, rate, 2 zero bytes
  s32 m_nSourceCount;
  TZrtRtcpSource m_atSources[ZRT_RTCP_MAX_SOURCES];
  // report clock base
  u32 m_dwClockSec;
  u32 m_dwClockTick;
  bool m_bClockSet;
  CZrtRtp* m_pcRtp;
  u8* m_pbyFeedbackBuf;
  mnet_os_sem_t* m_pLock;
  TZrtNetAddr m_tLastSrc;
  TZrtRtcpCb m_tRtcpCb;
  u8* m_pbyAckBuf;
  u32 m_dwRecvRate;
  ZrtRequestInfoCallBack m_pReqInfoCb;
  void* m_pReqInfoCtx;
  u64 m_qwLastArrivalUs;
  u64 m_qwLastAckUs;
  TZrtRsAdaptHooks m_tRsHooks;
};

}  // namespace zrt
