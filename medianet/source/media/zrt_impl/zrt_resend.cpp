// The resend loop buffer of CZrtRtp, its request handlers, and the
// receiver's request builders.

#include "source/media/zrt_impl/zrt_resend.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"

namespace zrt {

namespace zrt_resend {

// Process-wide switches; nothing in the library changes them.
constexpr BOOL32 kResendEnable = 1;
constexpr s32 kRandomDrop = 0;  // shared with the receive side, 0 off
constexpr u32 kCheckTicks = 0;

// A modulus of 0 ends the test before the remainder is taken, so kRandomDrop at 0 drops nothing
// and never divides by zero.
inline bool random_hit(s32 modulus) { return modulus > 0 && mnet_rand() % modulus == 0; }
inline u16 rd16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

}  // namespace zrt_resend

// ---- the buffer ------------------------------------------------------------------------------

bool CZrtRtp::ResendEnabled() const {
  // The request handlers ask this again after taking the lock, because SetResendBuffer can switch
  // the buffer off or replace the slots between two requests.
  return zrt_resend::kResendEnable && m_bRlbOn != 0 && m_nRlbSlots > 0 && m_ptRlbSlots != nullptr;
}

// Leaves the pointers null and the slot count 0, the state ResendEnabled reads as off.
// SetResendBuffer calls it with the lock held, so no reader is inside the slots while they go.
void CZrtRtp::FreeResendBuffer() {
  std::free(m_ptRlbSlots);
  std::free(m_pbyRlbBlock);
  std::free(m_pbyRlbScratch);
  m_ptRlbSlots = nullptr;
  m_pbyRlbBlock = nullptr;
  m_pbyRlbScratch = nullptr;
  m_nRlbSlots = 0;
  m_wRlbLastSeq = 0;
}

u16 CZrtRtp::AllocResendBuffer(s32 units) {
  // A buffer that is already large enough is kept together with its saved packets. Growing it
  // frees the old block first, so packets saved until then can no longer be resent.
  if (m_nRlbSlots >= units && m_ptRlbSlots != nullptr) return ZRT_OK;
  std::free(m_ptRlbSlots);
  std::free(m_pbyRlbBlock);
  m_ptRlbSlots = nullptr;
  m_pbyRlbBlock = nullptr;
  m_nRlbSlots = 0;
  // Doubling from 32 keeps the count a power of two, so seq & (n - 1) picks the slot: 100 units
  // give 128 slots. As 65536 is a multiple of n, slots follow on without a jump when the sequence
  // number wraps from 65535 to 0.
  s32 n = 32;
  while (n < units && n < ZRT_RTP_RLB_MAX_SLOTS) n <<= 1;
  // The zeroed slots have m_nLen 0, which is how an unused slot is told from a filled one.
  m_ptRlbSlots = static_cast<TZrtRlbSlot*>(std::calloc(static_cast<size_t>(n), sizeof(TZrtRlbSlot)));
  m_pbyRlbBlock = static_cast<u8*>(std::malloc(static_cast<size_t>(n) * ZRT_RTP_PACK_MAX));
  if (m_ptRlbSlots == nullptr || m_pbyRlbBlock == nullptr) {
    std::free(m_ptRlbSlots);
    std::free(m_pbyRlbBlock);
    m_ptRlbSlots = nullptr;
    m_pbyRlbBlock = nullptr;
    return ZRT_ERR_NOMEM;
  }
  // All slots share one block, each owning a fixed stretch of ZRT_RTP_PACK_MAX bytes. The slot
  // pointers must therefore never be freed singly.
  for (s32 j = 0; j < n; ++j) m_ptRlbSlots[j].m_pData = m_pbyRlbBlock + static_cast<size_t>(j) * ZRT_RTP_PACK_MAX;
  m_nRlbSlots = n;
  m_wRlbLastSeq = 0;
  return ZRT_OK;
}

u16 CZrtRtp::SetResendBuffer(s32 units, BOOL32 bOn) {
  if (m_pLock == nullptr) return ZRT_ERR_NOLOCK;
  Lock();
  m_bRlbOn = bOn ? 1u : 0u;
  // Switching off keeps the memory and the saved packets; ResendEnabled then turns away saves and
  // reads until the buffer is switched on again.
  if (!bOn) {
    Unlock();
    return ZRT_OK;
  }
  u16 rc = AllocResendBuffer(units);
  if (rc == ZRT_OK && m_pbyRlbScratch == nullptr) {
    m_pbyRlbScratch = static_cast<u8*>(std::malloc(ZRT_RTP_PACK_MAX));
    if (m_pbyRlbScratch == nullptr) rc = ZRT_ERR_NOMEM;
  }
  if (rc != ZRT_OK) FreeResendBuffer();
  Unlock();
  return rc;
}

// Empties the slots but keeps their storage and the on/off state. Only the bookkeeping is cleared,
// since a zero length already makes the old bytes unreadable.
u16 CZrtRtp::ResetResendBuffer() {
  Lock();
  for (s32 j = 0; j < m_nRlbSlots && m_ptRlbSlots != nullptr; ++j) {
    m_ptRlbSlots[j].m_dwTimeStamp = 0;
    m_ptRlbSlots[j].m_wSeq = 0;
    m_ptRlbSlots[j].m_nLen = 0;
  }
  m_wRlbLastSeq = 0;
  m_cQueue.Clear();
  Unlock();
  return ZRT_OK;
}

// Under the lock Write holds.
u16 CZrtRtp::SaveToRLB(u16 seq, u32 ts, const u8* data, s32 len) {
  if (!ResendEnabled()) return ZRT_ERR_LB_NOMEM;
  if (data == nullptr || len < ZRT_RTP_HDR_LEN || len > ZRT_RTP_PACK_MAX) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) {
      mnet_printf("Save packet to RLB failed. nPacketSize=%d, PacketBuf=0x%x\n", static_cast<int>(len),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    }
    return ZRT_ERR_LB_ARG;
  }
  // A new packet silently replaces the one saved a full round earlier: with 256 slots, 1000 lands
  // in slot 232 and overwrites 744. Readers must therefore compare m_wSeq, not trust the slot
  // position.
  TZrtRlbSlot& s = m_ptRlbSlots[seq & (m_nRlbSlots - 1)];
  s.m_wSeq = seq;
  s.m_dwTimeStamp = ts;
  s.m_nLen = len;
  std::memcpy(s.m_pData, data, static_cast<size_t>(len));
  m_wRlbLastSeq = seq;
  return ZRT_OK;
}

u16 CZrtRtp::ReadRLBBySN(u8* dst, s32* len, u32 ts, u16 seq) const {
  if (dst == nullptr || len == nullptr) return ZRT_ERR_LB_ARG;
  if (!ResendEnabled()) {
    *len = 0;
    return ZRT_ERR_LB_NOMEM;
  }
  const TZrtRlbSlot& s = m_ptRlbSlots[seq & (m_nRlbSlots - 1)];
  const bool dbg = (m_dwDebugFlags & ZRT_RTP_DBG_SEND) != 0;
  if (s.m_wSeq != seq) {
    if (dbg) mnet_printf("[ReadRLBBySN:FAIL] Acquire wSeqNum=%d, Real nSequence=%d\n", seq, s.m_wSeq);
    *len = 0;
    return ZRT_ERR_LB_EMPTY;
  }
  // A timestamp of 0 means the caller knows only the sequence number, so the comparison is
  // skipped.
  if (ts != 0 && ts != s.m_dwTimeStamp) {
    if (dbg) mnet_printf("[ReadRLBBySN:FAIL] Acquire dwTimeStamp=%u, Real dwTimeStamp=%u\n", ts, s.m_dwTimeStamp);
    *len = 0;
    return ZRT_ERR_LB_EMPTY;
  }
  // An unused slot 0 holds sequence number 0 and would match a request for packet 0; the length
  // test is what rejects it.
  if (s.m_nLen < 1 || s.m_nLen > ZRT_RTP_WRITE_MAX) {
    if (dbg) mnet_printf("[ReadRLBBySN:FAIL] packinfo failed, datasize=%d\n", static_cast<int>(s.m_nLen));
    *len = 0;
    return ZRT_ERR_LB_EMPTY;
  }
  std::memcpy(dst, s.m_pData, static_cast<size_t>(s.m_nLen));
  *len = s.m_nLen;
  return ZRT_OK;
}

s32 CZrtRtp::FindRLBByTS(u32 ts) const {
  if (!ResendEnabled()) return -1;
  const s32 mask = m_nRlbSlots - 1;
  // The walk starts at the newest packet and goes backwards, so it finds the last packet saved
  // with this timestamp. DealRSQ relies on that when it steps down through the rest of the frame.
  const s32 start = m_wRlbLastSeq & mask;
  s32 j = start;
  do {
    const TZrtRlbSlot& s = m_ptRlbSlots[j];
    if (s.m_nLen > 0 && s.m_dwTimeStamp == ts) return s.m_wSeq;
    j = j == 0 ? mask : j - 1;
  } while (j != start);
  if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) mnet_printf("[FindRLBByTS:FAIL] Acquire dwTimeStamp=%u\n", ts);
  return -1;
}

// One packet of the scratch buffer out again (under the session lock).
u16 CZrtRtp::ResendOne(const u8* data, s32 len) {
  if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) {
    mnet_printf("[ReadRLBBySN:%d] Acquire wSeqNum=%d OK\n", data[1] & 0x7F, zrt_resend::rd16(data + 2));
  }
  if (zrt_resend::random_hit(zrt_resend::kRandomDrop)) return ZRT_OK;
  if (m_pCRsSndFec != nullptr) m_pCRsSndFec->m_dwRepeatBytes += static_cast<u32>(len + 28);
  return ZrtNetSend(m_ptNetSender, data, len, ZRT_NET_KIND_DATA);
}

// Mode 0 resends the packets marked in a bitmap, mode 1 resends a run of packets that share a
// timestamp. The lock is held throughout because both modes read into the one scratch buffer. The
// result is the code of the last send.
u16 CZrtRtp::DealRSQ(TZrtRsqItem* item) {
  if (!zrt_resend::kResendEnable || item == nullptr) return ZRT_OK;
  Lock();
  if (!ResendEnabled() || m_ptNetSender == nullptr || m_pbyRlbScratch == nullptr) {
    Unlock();
    return ZRT_ERR_LB_NOMEM;
  }
  u16 rc = ZRT_OK;
  const u32 ts = ntohl(item->m_dwTimeStamp);
  if (item->m_byMode == 0) {
    const u16 base = ntohs(item->m_wBaseSeq);
    // A count of 0, or one of 96 and more, scans the whole bitmap. The cap also keeps i / 32
    // within the three bitmap words.
    const s32 n = (item->m_byBitCount == 0 || item->m_byBitCount >= ZRT_RSQ_MAX_BITS) ? ZRT_RSQ_MAX_BITS
                                                                                       : item->m_byBitCount;
    for (s32 i = 0; i < n; ++i) {
      const u32 word = ntohl(item->m_adwBitmap[i / 32]);
      // Bits count from the lowest of each word: bit 3 of word 1 is i = 35, the packet base + 35.
      // The cast below lets base + i wrap past 65535.
      if ((word & (1u << (i % 32))) == 0) continue;
      s32 len = 0;
      if (ReadRLBBySN(m_pbyRlbScratch, &len, ts, static_cast<u16>(base + i)) != ZRT_OK) break;
      rc = ResendOne(m_pbyRlbScratch, len);
    }
  } else if (item->m_byMode == 1) {
    const s32 found = FindRLBByTS(ts);
    if (found >= 0) {
      u16 seq = static_cast<u16>(found);
      for (s32 k = 0; k < ZRT_RSQ_MAX_BITS; ++k) {
        s32 len = 0;
        if (ReadRLBBySN(m_pbyRlbScratch, &len, ts, seq) != ZRT_OK) break;
        rc = ResendOne(m_pbyRlbScratch, len);
        --seq;
        const TZrtRlbSlot& s = m_ptRlbSlots[seq & (m_nRlbSlots - 1)];
        // The neighbour's timestamp is checked here so that the start of the frame ends the loop
        // without a failed read being printed.
        if (s.m_dwTimeStamp != ts) break;
      }
    }
  }
  Unlock();
  return rc;
}

// The caller holds the lock. A packet that is no longer in the buffer counts as ZRT_OK, so only a
// failing send is reported as an error.
u16 CZrtRtp::ResendBySN(u16 seq) {
  s32 len = 0;
  if (m_pbyRlbScratch == nullptr || ReadRLBBySN(m_pbyRlbScratch, &len, 0, seq) != ZRT_OK) return ZRT_OK;
  return ResendOne(m_pbyRlbScratch, len);
}

u16 CZrtRtp::FindPacketByPIDAndSend(TZrtNack* nack) {
  if (!zrt_resend::kResendEnable || nack == nullptr) return ZRT_OK;
  Lock();
  if (!ResendEnabled() || m_ptNetSender == nullptr) {
    Unlock();
    return ZRT_ERR_LB_NOMEM;
  }
  // Both fields are converted in place, so the caller's message is in host order afterwards and
  // must not be passed in a second time.
  nack->m_wPID = ntohs(nack->m_wPID);
  nack->m_wBLP = ntohs(nack->m_wBLP);
  u16 rc = ResendBySN(nack->m_wPID);
  if (rc != ZRT_OK) {
    mnet_printf("[FindPacketByPIDAndSend] Failed with find and send Seq=%d, ErrCode=%d\n", nack->m_wPID, rc);
  }
  // Bit i - 1 stands for the packet PID + i: PID 100 with BLP 0x0005 resends 100, 101 and 103.
  for (s32 i = 1; i <= 16; ++i) {
    if ((nack->m_wBLP & (1u << (i - 1))) == 0) continue;
    const u16 s = static_cast<u16>(nack->m_wPID + i);
    rc = ResendBySN(s);
    if (rc != ZRT_OK) mnet_printf("[FindPacketByPIDAndSend] Failed with find and send Seq=%d, ErrCode=%d\n", s, rc);
  }
  Unlock();
  return rc;
}

// ---- the receiver's side ---------------------------------------------------------------------

u32 ZrtResendCheckTicks() { return zrt_resend::kCheckTicks; }

bool ZrtResendAllowed(TZrtResendLimit* limit, u8 payload, u16 seq, s32 attempt, u32 debug) {
  if (limit == nullptr) return true;
  // With 200 packets received in the last interval, requests pass while count * 20 is below 200,
  // so ten go out and the eleventh is held back. Without a finished interval that received
  // anything there is no limit.
  if (limit->m_dwCheckTicks != 0 && limit->m_dwRecvLastInterval > 0 &&
      limit->m_dwReqThisInterval * ZRT_RSQ_LIMIT_FACTOR >= limit->m_dwRecvLastInterval) {
    if (debug & ZRT_RCV_DBG_RESEND) {
      mnet_printf("[PayLoad: %d] Acquire Resend SN:%u, %d times, dropped, recvd pack:%d, resend pack:%d\n", payload,
                  seq, static_cast<int>(attempt), static_cast<int>(limit->m_dwRecvLastInterval),
                  static_cast<int>(limit->m_dwReqThisInterval));
    }
    return false;
  }
  ++limit->m_dwReqThisInterval;
  if (debug & ZRT_RCV_DBG_RESEND) {
    mnet_printf("[PayLoad: %d] Acquire Resend SN:%u, %d times\n", payload, seq, static_cast<int>(attempt));
  }
  return true;
}

void ZrtBuildRsqItem(TZrtRsqItem* item, u32 ip, u16 port, u8 mode, u8 count, u16 base, u32 timestamp,
                     const u32 bitmap[3]) {
  // Clearing first keeps leftover stack bytes out of the item. The address and port are stored as
  // given, while base, timestamp and bitmap are turned into network order here.
  std::memset(item, 0, sizeof(*item));
  item->m_byType = ZRT_SDES_RSQ;
  item->m_byLen = ZRT_RSQ_ITEM_LEN;
  item->m_dwIP = ip;
  item->m_wPort = port;
  item->m_byMode = mode;
  item->m_byBitCount = count;
  item->m_wBaseSeq = htons(base);
  item->m_dwTimeStamp = htonl(timestamp);
  for (s32 i = 0; i < 3; ++i) item->m_adwBitmap[i] = htonl(bitmap != nullptr ? bitmap[i] : 0u);
}

u16 ZrtSendResendRequest(CZrtRtcp* rtcp, TZrtResendLimit* limit, u32 ip, u16 port, u16 seq, s32 attempt,
                         u8 payload, u32 debug) {
  if (rtcp == nullptr) return ZRT_ERR_NO_FBBUF;
  if (!ZrtResendAllowed(limit, payload, seq, attempt, debug)) return ZRT_OK;
  TZrtRsqItem item;
  // Bit 0 marks the base packet itself. The timestamp of 0 makes the sender look it up by sequence
  // number alone.
  const u32 bitmap[3] = {1u, 0u, 0u};
  ZrtBuildRsqItem(&item, ip, port, 0, 1, seq, 0, bitmap);
  return rtcp->SendRSQ(&item);
}

u16 ZrtSendResendNack(CZrtRtcp* rtcp, TZrtResendLimit* limit, u32 mediaSSRC, u16 seq, s32 attempt, u8 payload,
                      u32 debug) {
  if (rtcp == nullptr) return ZRT_ERR_NO_FBBUF;
  if (!ZrtResendAllowed(limit, payload, seq, attempt, debug)) return ZRT_OK;
  TZrtNack nack{};
  nack.m_byVpFmt = 0x81;
  nack.m_byPT = 205;
  // The RTCP length counts 32-bit words less one, so 3 stands for the 16 bytes of this message.
  // The BLP of 0 asks for no packet besides the PID.
  nack.m_wLen = htons(3);
  nack.m_dwMediaSSRC = htonl(mediaSSRC);
  nack.m_wPID = htons(seq);
  nack.m_wBLP = 0;
  return rtcp->SendNack(&nack);
}

void ZrtResendCursorsFollow(TRSCursor cursors[3], BOOL32 haveStart, u16 startSeq, u32 startTs, s32 slotCount) {
  if (cursors == nullptr || !haveStart) return;
  for (s32 i = 0; i < 3; ++i) {
    // The 16-bit difference survives the wrap: start 5 and cursor 65530 give 11. A cursor ahead of
    // the start gives a value near 65535, which fails the slotCount test and stays where it is.
    const u16 behind = static_cast<u16>(startSeq - cursors[i].m_wSequence);
    if (behind > 0 && static_cast<s32>(behind) < slotCount) {
      cursors[i].m_wSequence = startSeq;
      cursors[i].m_dwTimeStamp = startTs;
    }
  }
}

}  // namespace zrt
