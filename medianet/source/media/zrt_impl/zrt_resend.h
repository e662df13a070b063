#pragma once
// Resend requests of the legacy stack. The sending CZrtRtp keeps every
// numbered packet in its resend loop buffer (slot = sequence number mod the
// slot count, a power of two from 32 to 2048); a receiver that misses a
// packet asks for it with a resend request item in an SDES packet or with
// an RFC 4585 generic NACK; the sender's CZrtRtcp hands the message to
// CZrtRtp::DealRSQ or CZrtRtp::FindPacketByPIDAndSend, which read the
// packets back and send them again. The buffer operations are members of
// CZrtRtp (zrt_rtp_session.h); this header has the receiver's side.

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_codes.h"
#include "source/media/zrt_impl/zrt_pkt_buf.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

class CZrtRtcp;

#define ZRT_RSQ_MAX_BITS 96
#define ZRT_RSQ_LIMIT_FACTOR 20u
#define ZRT_RCV_DBG_RESEND 0x80u  // receiver debug bit of the request lines

// The request limit of one receiver. The check interval is a process-wide
// switch that is off (0 ticks) unless a host changes it: with it off every
// request goes out.
struct TZrtResendLimit {
  u32 m_dwCheckTicks;        // interval in OS ticks, 0 off
  u32 m_dwReqThisInterval;   // requests sent in the current interval
  u32 m_dwRecvLastInterval;  // packets received in the last complete interval
};
// The process-wide check interval new limits start with (0).
u32 ZrtResendCheckTicks();

// True when the limit lets one more request go (and counts it).
// `debug` is the receiver's debug mask; with 0x80 each decision is printed.
bool ZrtResendAllowed(TZrtResendLimit* limit, u8 payload, u16 seq, s32 attempt, u32 debug);

// The resend request for one sequence number (mode 0, one bit) from the
// receiver's resend address `ip`/`port` (as held in memory), through the
// receiver's RTCP session. 0, or the RTCP session's code (16008 without its
// feedback buffer or net sender), or 0 when the limit holds it back.
u16 ZrtSendResendRequest(CZrtRtcp* rtcp, TZrtResendLimit* limit, u32 ip, u16 port, u16 seq, s32 attempt,
                         u8 payload, u32 debug);
// The generic NACK for one sequence number of the stream `mediaSSRC`.
u16 ZrtSendResendNack(CZrtRtcp* rtcp, TZrtResendLimit* limit, u32 mediaSSRC, u16 seq, s32 attempt, u8 payload,
                      u32 debug);

// Builds the 32-byte request item for `count` (1..96) packets from `base`.
void ZrtBuildRsqItem(TZrtRsqItem* item, u32 ip, u16 port, u8 mode, u8 count, u16 base, u32 timestamp,
                     const u32 bitmap[3]);

// After a frame left the receive buffer: every cursor that lies behind the
// new start slot's sequence number by less than `slotCount` moves to it.
void ZrtResendCursorsFollow(TRSCursor cursors[3], BOOL32 haveStart, u16 startSeq, u32 startTs, s32 slotCount);

}  // namespace zrt
