#pragma once
// The Reed-Solomon style FEC of the legacy RTP session: per block of n data
// packets (3..40) a P packet (the byte-wise XOR of the packets) and a Q
// packet (their sum weighted by the field elements 1..n in GF(2^8) over the
// polynomial x^8 + x^4 + x^3 + x^2 + 1, 0x11D), both sent as RTP packets of
// payload type 127. Any two lost packets of a block are rebuilt.
//
// CRsSndFec collects a session's outgoing packets into blocks and builds P
// and Q when a block is full; its block size is steered by the loss and
// round-trip filter m_tLostTime. CRsRcvFec keeps received data and P/Q
// packets in two windows, asks for missing packets through its resend
// callback and hands rebuilt datagrams to its output callback. Both belong
// to one session and are used under its lock; neither takes a lock itself.

#include "common/mnet_types.h"

#define ZRT_RS_PT 127
#define ZRT_RS_MIN_DATA 3
#define ZRT_RS_MAX_DATA 40
#define ZRT_RS_MAX_PACK 1480          // longest datagram kept or rebuilt
#define ZRT_RS_BUFS (ZRT_RS_MAX_DATA + 2)  // 40 packet buffers, then P and Q
#define ZRT_RS_P_BUF ZRT_RS_MAX_DATA
#define ZRT_RS_Q_BUF (ZRT_RS_MAX_DATA + 1)
#define ZRT_RS_MAX_WINDOW 32768

// ---- GF(2^8), polynomial 0x11D ---------------------------------------------------------
// mul(a, b): 0 when either is 0. div(a, b): 0 when a is 0, 255 when b is 0.
u8 zrt_gf_mul(u8 a, u8 b);
u8 zrt_gf_div(u8 a, u8 b);
// dst[k] ^= mul(c, src[k]) for k < len.
void zrt_gf_mul_add(u8* dst, const u8* src, u8 c, u32 len);
// p = XOR of the n units, q = sum of mul(unit_i, i + 1), each len bytes
// (n at most 255; the units and outputs may have any alignment).
void zrt_rs_pq_encode(const u8* const* units, u32 n, u32 len, u8* p, u8* q);
// The same byte by byte over the log tables (for comparison).
void zrt_rs_pq_encode_ref(const u8* const* units, u32 n, u32 len, u8* p, u8* q);
// The runs of bytes of the RS and XOR codes go through the packetizers'
// codec's sums and take the path it has in force (alfec_gf::Path: bytewise,
// AVX2, AVX-512, AVX-512 with GFNI; alfec_gf::LimitPath narrows it for
// tests).

// The fields the sender protects besides the datagram's bytes after its
// RTP fixed header (as the session's packet record holds them).
struct TRsPackInfo {
  u8 m_byPadFlag;
  u8 m_byExtence;
  u8 m_byMark;
  u8 m_byPayload;
  u32 m_dwTimeStamp;
};
// Reads those fields from a datagram's RTP fixed header; 0 when the
// datagram is shorter than 12 bytes.
BOOL32 zrt_rs_pack_info(TRsPackInfo* info, const u8* datagram, u16 length);

// ---- the loss and round-trip filter --------------------------------------------------------
struct TLostTime {
  u8 LostCurRank;
  u8 LostSmallRank;
  u8 LostBigRank;
  u8 LostDecCnt;
  u8 LostIncCnt;
  u8 TimeCurRank;
  u8 TimeSmallRank;
  u8 TimeBigRank;
  u8 byTimeDecCnt;
  u8 byTimeIncCnt;
  u16 wN;     // step counter, 1 at start
  u32 dwKey;  // the SSRC the reports describe
};
#define ZRT_RS_LOSS_RANKS 11
#define ZRT_RS_TIME_RANKS 4
// The rank tables: loss thresholds in the unit of the RTCP fraction-lost
// byte, round-trip thresholds in the unit of the caller's round-trip value
// (ms), block sizes by [time rank][loss rank].
extern const u8 kZrtRsLossThreshold[ZRT_RS_LOSS_RANKS];
extern const u16 kZrtRsTimeThreshold[ZRT_RS_TIME_RANKS];
extern const u8 kZrtRsDataNum[ZRT_RS_TIME_RANKS][ZRT_RS_LOSS_RANKS];

// ---- sender ------------------------------------------------------------------------------------
// Rate callback of the band adaptation (used by the sender's FEC modes).
typedef void (*ZrtRsRateCb)(void* context, u32 band);

class CRsSndFec {
 public:
  CRsSndFec();
  ~CRsSndFec();
  CRsSndFec(const CRsSndFec&) = delete;
  CRsSndFec& operator=(const CRsSndFec&) = delete;

  // 0; 2 for a data number outside 3..40 (nothing changes); 1 when a buffer
  // cannot be allocated. Clears the block and the filter.
  u8 RsCreate(u8 byDataNum, u32 dwBand, u8 byFrameRate, void* pContext, ZrtRsRateCb pfnRate);
  void RsSetSndInfo(u32 dwBand, u8 byFrameRate);
  // Adds one outgoing datagram (RTP header included) to the block. 1 when
  // it completed the block: PPacket()/QPacket() then hold the two packets
  // of FecPacketLen() bytes. 0 otherwise, and for an inactive sender or a
  // datagram outside 12..1480 bytes (not added).
  u8 RsFecRtpPacket(const TRsPackInfo* pack, u32 dwSSRC, u16 wSeq, const u8* datagram, u16 wLen);
  // The loss and round-trip filter: the new data number, 0 for no change.
  u8 RsUpdateLostTime(u32 dwLost, u32 dwRtt, u32 dwKey);
  void RsUpdateLostTimeIncN() { ++m_tLostTime.wN; }
  // A new block size for the next block start; 0 when it lies outside
  // 3..40 (refused), else 1.
  BOOL32 RequestDataNum(u8 byDataNum);
  void SetDebug(u32 dwFlags) { m_dwDebug = dwFlags; }

  u8* PPacket() const { return m_apbyBuf[ZRT_RS_P_BUF]; }
  u8* QPacket() const { return m_apbyBuf[ZRT_RS_Q_BUF]; }
  u16 FecPacketLen() const { return static_cast<u16>(m_wBlockLen + 12); }

  // Fields in the order the sender keeps them (read and written by the
  // sender's band adaptation too).
  u16 m_wBlockLen = 0;
  u16 m_wBaseSN = 0;
  u32 m_dwSSRC = 0;
  u16 m_wFecSeq = 0;
  u32 m_dwLastTimeStamp = 0;
  u8 m_byIndex = 0;
  u8 byDataNum = 0;
  u8* m_apbyBuf[ZRT_RS_BUFS] = {};
  u32 m_bChangePending = 0;
  u32 m_dwPendingDataNum = 0;
  u32 m_dwDebug = 0;  // 0x100 block traces, 0x200 filter traces
  u32 m_dwInitBand = 0;      // bytes per second
  u32 m_dwDecreaseBand = 0;  // 0.8 x initial band
  u32 m_adwSnapshot[4] = {};  // real, no-IP, repeated, redundant at the last band update
  u32 m_dwRealBytes = 0;
  u32 m_dwNoIpBytes = 0;
  u32 m_dwRepeatBytes = 0;
  u32 m_dwRedundantBytes = 0;
  u32 m_adwBand[4] = {};  // real, no-IP, repeated, redundant (bytes per second)
  u8 m_byFrameRate = 0;
  TLostTime m_tLostTime{};
  u32 dwRcvBand = 0;
  u32 m_dwGoodReports = 0;
  u32 m_bBandLimited = 0;
  u32 m_dwSavedBand = 0;
  void* m_pContext = nullptr;
  ZrtRsRateCb m_pfnRate = nullptr;
  u32 m_bActive = 0;

 private:
  void FreeBufs();
  void SetFecRtpHdr(u8* buf, BOOL32 q);
};

// ---- receive filter --------------------------------------------------------------------------
// Output callback: a rebuilt datagram (the source address is all zero).
typedef void (*ZrtRsOutputCb)(const u8* datagram, u16 length, void* context, const u8* src_addr);
// Resend callback: origin 0 when a P/Q packet revealed the loss, 1 when a
// data packet did.
typedef void (*ZrtRsResendCb)(void* receiver, u16 seq, u32 origin);

struct TRsRtpSlot {
  u16 wLen;
  s32 bPresent;
  u16 wSeq;
  s32 bReported;
  u8 abyData[ZRT_RS_MAX_PACK];
};
struct TRsFecHalf {
  s32 bPresent;
  u8 byPQ;
  u8 abyData[ZRT_RS_MAX_PACK];
};
struct TRsFecSlot {
  u16 wLen;
  u16 wSeq;     // the P/Q packet's own sequence number
  u16 wBaseSN;
  u8 byN;
  u8 byFlag;    // the top byte of the combined packed word
  s32 bRepaired;
  s32 bReported;
  TRsFecHalf tP;
  TRsFecHalf tQ;
};

class CRsRcvFec {
 public:
  CRsRcvFec();
  ~CRsRcvFec();
  CRsRcvFec(const CRsRcvFec&) = delete;
  CRsRcvFec& operator=(const CRsRcvFec&) = delete;

  // 0, or 1 when a buffer cannot be allocated (the filter stays inactive).
  u8 RsCreate(u32 dwRtpWin, u32 dwFecWin, void* pContext, void* pReceiver, ZrtRsOutputCb pfnOutput,
              ZrtRsResendCb pfnResend);
  u8 RsResetBuf();
  // 1 when the caller processes the datagram as a normal RTP packet, 0 when
  // the filter keeps or drops it. An inactive filter answers 1 for data
  // packets and 0 for P/Q packets.
  u8 RsFilterInsert(u8 byPT, u16 wSeq, const u8* datagram, u16 wLen);
  void SetDebug(u32 dwFlags) { m_dwDebug = dwFlags; }

  s32 RtpWindow() const { return m_nW; }
  s32 FecWindow() const { return m_nF; }

  // Statistics.
  u32 m_dwRecoveredBlocks = 0;
  u32 m_dwFailedBlocks = 0;
  u32 m_dwNotRecovered = 0;
  u32 m_dwRecovered = 0;
  u32 m_bLossReport = 1;
  u32 m_bRecovery = 1;

 private:
  s32 RsCheckResume(u8 byPT, s32 index);
  s32 RsCheckBlock(s32 fec_pos);
  u8 RsResume(s32 fec_pos);
  u8 RsSetRtpHdr(s32 index, u16 wSeq, u32 dwSSRC);
  void PositionStep(s32 fec_pos);
  s32 Ahead(s32 from, s32 to, s32 size) const;

  TRsRtpSlot* m_ptRtp = nullptr;
  TRsFecSlot* m_ptFec = nullptr;
  u16 m_wGroupLen = 0;
  u8 m_byBlockSize = 0;
  u8* m_apbyWork[ZRT_RS_BUFS] = {};
  s32 m_nW = 0;
  s32 m_nF = 0;
  s32 m_nCurRtpPos = -1;
  s32 m_nCurFecPos = -1;
  u16 m_wNextSN = 0;
  u32 m_dwSSRC = 0;
  ZrtRsOutputCb m_pfnOutput = nullptr;
  void* m_pContext = nullptr;
  void* m_pReceiver = nullptr;
  ZrtRsResendCb m_pfnResend = nullptr;
  u32 m_dwDebug = 0;  // 0x80000 insertion traces, 0x100000 recovery traces
  u32 m_dwFecErr = 0;
  u32 m_dwRtpErr = 0;
  u32 m_bActive = 0;
  void FreeAll();
};
