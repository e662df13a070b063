// The legacy RTCP session: receive statistics, the compound report, the
// compound parser, the resend messages and the packet-request probe.

#include "source/media/zrt_impl/zrt_rtcp_session.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"

namespace zrt {

namespace zrt_rtcp_session {

constexpr u32 kNtpEpochOffset = 2208988800u;  // 1900 to 1970
// A forward jump of fewer than 3000 sequence numbers counts as loss within the same stream; a
// larger one is suspected to be a restart.
constexpr u32 kMaxDropout = 3000;
constexpr u32 kMaxMisorder = 100;
constexpr u32 kSeqMod = 65536;
constexpr u32 kLockWaitMs = 50;
constexpr BOOL32 kNoReply = 0;      // process-wide: never answer probes
// The ack item adds 34 bytes to the echoed payload, and 221 + 34 = 255 is the most its length byte
// can hold.
constexpr s32 kProbeAckMaxEcho = 221;  // an ack item's length is one byte
// A request adds 2 bytes to its payload, so 253 + 2 = 255 fills the length byte.
constexpr s32 kProbeReqMax = 253;

inline u32 rtcp_rd32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
inline void rtcp_wr32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
// Converts the word in the datagram itself, so each word may go through here only once: on a
// little-endian host a second call would swap it back. Parsers that must leave the bytes in
// network order use rtcp_rd32 instead.
inline u32 rtcp_to_host(u8* p) {
  const u32 v = rtcp_rd32(p);
  std::memcpy(p, &v, 4);
  return v;
}
// An RTCP header: V=2, P=0, count, PT, length from the total bytes.
inline void put_header(u8* p, u32 count, u32 pt, s32 total) {
  // RTCP counts 32-bit words less one. A total of 28 bytes gives 7 - 1 = 6, and a total that is
  // not a multiple of 4 is rounded up.
  const u32 words = static_cast<u32>((total + 3) / 4) - 1;
  rtcp_wr32(p, (2u << 30) | ((count & 0x1F) << 24) | ((pt & 0xFF) << 16) | (words & 0xFFFF));
}
// A 64-bit time as its low word then its high word, both in network order.
inline void put_time64(u8* p, u64 t) {
  rtcp_wr32(p, static_cast<u32>(t));
  rtcp_wr32(p + 4, static_cast<u32>(t >> 32));
}

// This and the structs below carry arguments through the single void pointer of RunLocked. They
// live on the caller's stack, so a callback must not keep the pointer.
struct band_call {
  const TZrtRsAdaptHooks* hooks;
  u32 seconds;
};
void run_band(void* arg) {
  auto* c = static_cast<band_call*>(arg);
  c->hooks->update_band(c->hooks->context, c->seconds);
}
struct block_call {
  const TZrtRsAdaptHooks* hooks;
  const TZrtReportBlock* block;
  u32 now;
};
void run_block(void* arg) {
  auto* c = static_cast<block_call*>(arg);
  c->hooks->report_block(c->hooks->context, c->block, c->now);
}
struct rate_call {
  CRsSndFec* rs;
  u32 rate;
};
void run_rate(void* arg) {
  auto* c = static_cast<rate_call*>(arg);
  c->rs->dwRcvBand = c->rate;
  // While the band is limited, the saved band can only grow: with 50000 saved, a reported 60000
  // replaces it and a reported 40000 does not.
  if (c->rs->m_bBandLimited != 0 && c->rate > c->rs->m_dwSavedBand) c->rs->m_dwSavedBand = c->rate;
}
struct band_print {
  CRsSndFec* rs;
};
void run_band_print(void* arg) {
  const CRsSndFec* rs = static_cast<band_print*>(arg)->rs;
  mnet_printf("init %d , Real %d noIP %d Repeate %d Redun %d\n", static_cast<int>(rs->m_dwInitBand),
              static_cast<int>(rs->m_adwBand[0]), static_cast<int>(rs->m_adwBand[1]),
              static_cast<int>(rs->m_adwBand[2]), static_cast<int>(rs->m_adwBand[3]));
}

}  // namespace zrt_rtcp_session

using namespace zrt::zrt_rtcp_session;

void RtcpCallBackProc(u8* data, s32 len, void* session, const TZrtNetAddr* src) {
  if (session != nullptr) static_cast<CZrtRtcp*>(session)->DealRtcp(data, len, src);
}

CZrtRtcp::CZrtRtcp()
    : m_ptNetSender(nullptr),
      m_pbyReportBuf(nullptr),
      m_dwDebugFlags(0),
      m_byMode(0),
      m_dwLocalIP(0),
      m_wLocalPort(0),
      m_tRemoteList{},
      m_bReportPending(0),
      m_dwCollision(ZRT_RTCP_COLLISION_NONE),
      m_dwSSRC(0),
      m_qwNtp(0),
      m_dwLastRtpTs(0),
      m_dwSentPackets(0),
      m_dwSentOctets(0),
      m_abyCname{},
      m_abyRateItem{},
      m_nSourceCount(0),
      m_atSources{},
      m_dwClockSec(0),
      m_dwClockTick(0),
      m_bClockSet(false),
      m_pcRtp(nullptr),
      m_pbyFeedbackBuf(nullptr),
      m_pLock(nullptr),
      m_tLastSrc{},
      m_tRtcpCb{},
      m_pbyAckBuf(nullptr),
      m_dwRecvRate(0),
      m_pReqInfoCb(nullptr),
      m_pReqInfoCtx(nullptr),
      m_qwLastArrivalUs(0),
      m_qwLastAckUs(0),
      m_tRsHooks{} {}

CZrtRtcp::~CZrtRtcp() {
  FreeBuffers();
  delete m_ptNetSender;
  m_ptNetSender = nullptr;
}

// Clears every pointer it releases, so it may run repeatedly: Create calls it before allocating
// and on failure, and the destructor calls it again. No thread may hold or wait for the lock at
// that time.
void CZrtRtcp::FreeBuffers() {
  std::free(m_pbyReportBuf);
  std::free(m_pbyFeedbackBuf);
  std::free(m_pbyAckBuf);
  m_pbyReportBuf = m_pbyFeedbackBuf = m_pbyAckBuf = nullptr;
  if (m_pLock != nullptr) mnet_os_sem_destroy(m_pLock);
  m_pLock = nullptr;
}

// The lock is a semaphore of count 1 and therefore not re-entrant: a method that holds it must
// release it before calling another one that takes it. Before Create there is no semaphore and
// this does nothing.
void CZrtRtcp::Lock() const {
  if (m_pLock != nullptr) mnet_os_sem_wait(m_pLock);
}
void CZrtRtcp::Unlock() const {
  if (m_pLock != nullptr) mnet_os_sem_post(m_pLock);
}

bool CZrtRtcp::RsOn() const { return m_pcRtp != nullptr && m_pcRtp->RsSendOn(); }

// May be called again: buffers and lock are replaced, while the source table, the send counters
// and the clock base stay. An SSRC of 0 is refused; the source table uses 0 to mark a slot freed
// by a BYE.
u16 CZrtRtcp::Create(u32 dwSSRC) {
  if (dwSSRC == 0) return ZRT_ERR_SSRC_ZERO;
  FreeBuffers();
  m_dwSSRC = dwSSRC;
  m_abyCname[0] = ZRT_SDES_CNAME;
  m_abyCname[1] = 0;
  // Layout of the rate item: type, length 8, the magic at bytes 2 to 5 and the rate at bytes 6 to
  // 9, which BuildCompound fills in for each report.
  std::memset(m_abyRateItem, 0, sizeof(m_abyRateItem));
  m_abyRateItem[0] = ZRT_SDES_RATE;
  m_abyRateItem[1] = 8;
  rtcp_wr32(m_abyRateItem + 2, ZRT_RTCP_RATE_MAGIC);
  m_pbyReportBuf = static_cast<u8*>(std::calloc(1, ZRT_RTCP_BUF_SIZE));
  m_pbyFeedbackBuf = static_cast<u8*>(std::calloc(1, ZRT_RTCP_BUF_SIZE));
  m_pbyAckBuf = static_cast<u8*>(std::calloc(1, ZRT_RTCP_BUF_SIZE));
  if (m_pbyReportBuf == nullptr || m_pbyFeedbackBuf == nullptr || m_pbyAckBuf == nullptr) {
    FreeBuffers();
    return ZRT_ERR_NOMEM;
  }
  m_pLock = mnet_os_sem_create(1);
  if (m_pLock == nullptr) {
    FreeBuffers();
    return ZRT_ERR_NOLOCK;
  }
  // The report clock's base is read here once, before the session is
  // shared between the report thread and the receive task.
  if (!m_bClockSet) {
    m_dwClockSec = static_cast<u32>(std::time(nullptr)) + kNtpEpochOffset;
    m_dwClockTick = ZrtTickGet();
    m_bClockSet = true;
  }
  return ZRT_OK;
}

// The session owns the small wrapper and deletes it here or in the destructor. A null media only
// removes the sender, after which SendRtcp answers ZRT_ERR_NOT_READY.
u16 CZrtRtcp::SetNetSender(mnet_media_t* media) {
  delete m_ptNetSender;
  m_ptNetSender = nullptr;
  if (media == nullptr) return ZRT_OK;
  m_ptNetSender = new (std::nothrow) TZrtNetSender{media};
  return m_ptNetSender == nullptr ? ZRT_ERR_NETSENDER : ZRT_OK;
}

void CZrtRtcp::SetRemoteList(const TZrtRemoteList* list) {
  if (list != nullptr) m_tRemoteList = *list;
}
void CZrtRtcp::GetRemoteList(TZrtRemoteList* list) const {
  if (list != nullptr) *list = m_tRemoteList;
}

// The wall clock is read once and the time then advances by ticks, so later changes of the system
// clock do not make report times jump. With 2500 ms elapsed, the seconds grow by 2 and the
// fraction is 500 * 4294967, about half of 2^32.
void CZrtRtcp::GetNtpTime(u32* sec, u32* frac) {
  if (!m_bClockSet) {
    m_dwClockSec = static_cast<u32>(std::time(nullptr)) + kNtpEpochOffset;
    m_dwClockTick = ZrtTickGet();
    m_bClockSet = true;
  }
  // The 32-bit subtraction stays right across a wrap of the tick counter while fewer than 2^32
  // ticks have passed. Widening before the multiplication keeps the product by 1000 from
  // overflowing.
  const u64 elapsed = static_cast<u64>(static_cast<u32>(ZrtTickGet() - m_dwClockTick)) * 1000u / ZRT_TICKS_PER_SEC;
  *sec = m_dwClockSec + static_cast<u32>(elapsed / 1000u);
  *frac = static_cast<u32>(elapsed % 1000u) * 4294967u;
}

const TZrtRtcpSource* CZrtRtcp::FindSource(u32 ssrc) const {
  for (s32 i = 0; i < m_nSourceCount; ++i) {
    if (m_atSources[i].m_dwSSRC == ssrc && !m_atSources[i].m_bBye) return &m_atSources[i];
  }
  return nullptr;
}

// The result points into the table, and AddSource may reuse the slot for another source, so it
// must be used under the same lock that covered the lookup.
TZrtRtcpSource* CZrtRtcp::LookupSource(u32 ssrc) {
  for (s32 i = 0; i < m_nSourceCount; ++i) {
    if (m_atSources[i].m_dwSSRC == ssrc && !m_atSources[i].m_bBye) return &m_atSources[i];
  }
  return nullptr;
}

// Needs the lock held. An existing entry is returned unchanged and its probation is not reset.
// Otherwise a slot freed by a BYE is taken first, then an unused one, and only then is an entry
// evicted.
TZrtRtcpSource* CZrtRtcp::AddSource(u32 ssrc, u32 probation) {
  if (TZrtRtcpSource* e = LookupSource(ssrc)) return e;
  TZrtRtcpSource* slot = nullptr;
  for (s32 i = 0; i < m_nSourceCount && slot == nullptr; ++i) {
    if (m_atSources[i].m_bBye && m_atSources[i].m_dwSSRC == 0) slot = &m_atSources[i];
  }
  if (slot == nullptr && m_nSourceCount < ZRT_RTCP_MAX_SOURCES) slot = &m_atSources[m_nSourceCount++];
  if (slot == nullptr) {
    // The table is full: the entry with the oldest sender report goes. A source that never sent
    // one has arrival 0 and so is evicted before the others; among equals the lowest index goes.
    slot = &m_atSources[0];
    for (s32 i = 1; i < m_nSourceCount; ++i) {
      if (m_atSources[i].m_dwLastSRArrival < slot->m_dwLastSRArrival) slot = &m_atSources[i];
    }
  }
  // Also clears m_bBye; with the flag left set, the lookups would not find the new entry.
  std::memset(slot, 0, sizeof(*slot));
  slot->m_dwSSRC = ssrc;
  slot->m_tSeq.probation = probation;
  return slot;
}

// ---- statistics ------------------------------------------------------------------------------

u16 CZrtRtcp::UpdateSend(s32 len, u32 timestamp) {
  // The wait is bounded so that a slow report cannot hold up the caller for long. On a timeout the
  // packet stays out of the statistics, but the caller still gets ZRT_OK.
  if (m_pLock == nullptr || mnet_os_sem_wait_timeout(m_pLock, kLockWaitMs) != 0) {
    mnet_printf("[medianet]wait too long at function UpdateSend!\n");
    return ZRT_OK;
  }
  // Makes the next compound start with a sender report instead of a receiver report.
  m_bReportPending = 1;
  ++m_dwSentPackets;
  m_dwSentOctets += static_cast<u32>(len);
  u32 sec = 0, frac = 0;
  GetNtpTime(&sec, &frac);
  m_qwNtp = (static_cast<u64>(sec) << 32) | frac;
  m_dwLastRtpTs = timestamp;
  Unlock();
  return ZRT_OK;
}

void CZrtRtcp::InitSeq(TZrtSeqState* s, u16 seq) {
  s->base_seq = seq;
  s->max_seq = seq;
  // 65537 lies outside the 16-bit range, so no sequence number can match it until a real jump has
  // been recorded.
  s->bad_seq = kSeqMod + 1;
  s->cycles = 0;
  s->received = 0;
  s->expected_prior = 0;
  s->received_prior = 0;
  s->extra[0] = s->extra[1] = 0;
}

void CZrtRtcp::UpdateSeq(TZrtRtcpSource* src, u16 seq, u32 tick, u32 timestamp) {
  TZrtSeqState* s = &src->m_tSeq;
  // A new source counts only after consecutive packets. If packet 100 creates the entry with
  // probation 2, packet 101 does not follow the zeroed max_seq and sets probation to 1; packet 102
  // then follows 101, ends probation and becomes the base with one packet received.
  if (s->probation != 0) {
    if (seq == static_cast<u16>(s->max_seq + 1)) {
      --s->probation;
      s->max_seq = seq;
      if (s->probation == 0) {
        InitSeq(s, seq);
        ++s->received;
      }
    } else {
      s->probation = 1;
      s->max_seq = seq;
    }
    return;
  }
  // The distance is taken modulo 65536. From 65534 to 2 it is 4, a small step forward; as 2 is
  // below 65534, the cycle count grows by 65536.
  const u16 udelta = static_cast<u16>(seq - s->max_seq);
  if (udelta < kMaxDropout) {
    if (seq < s->max_seq) s->cycles += kSeqMod;
    s->max_seq = seq;
  } else if (udelta <= kSeqMod - kMaxMisorder) {
    // A jump is believed only when the next packet continues it: after a jump to 40000, bad_seq is
    // 40001, and the arrival of 40001 restarts the statistics there. The first packet of the jump
    // is not counted.
    if (seq == s->bad_seq) {
      InitSeq(s, seq);
    } else {
      s->bad_seq = (static_cast<u32>(seq) + 1) & (kSeqMod - 1);
      return;
    }
  }
  // Duplicates and packets up to 99 behind the maximum are counted here too, so received can
  // exceed the expected number.
  ++s->received;
  // Transit times and their difference wrap as the 32-bit clocks do.
  const s32 transit = static_cast<s32>(tick - timestamp);
  const s32 d = static_cast<s32>(static_cast<u32>(transit) - static_cast<u32>(s->transit));
  s->transit = transit;
  // Negating as unsigned keeps the most negative difference well defined.
  const u32 magnitude = d < 0 ? 0u - static_cast<u32>(d) : static_cast<u32>(d);
  // The jitter is kept at 16 times its value to avoid fractions. From 0, a difference of 160 gives
  // 160, reported as 10; a following difference of 0 subtracts (160 + 8) >> 4 = 10 and leaves 150.
  s->jitter += magnitude - ((s->jitter + 8) >> 4);
}

u16 CZrtRtcp::UpdateRecv(u32 ssrc, u32 tick, u32 timestamp, u16 seq) {
  Lock();
  // Another party uses this session's SSRC. The packet is refused, and the pending state makes the
  // next compound carry a BYE. Once that is sent, the state does not return to pending here.
  if (ssrc == m_dwSSRC) {
    if (m_dwCollision == ZRT_RTCP_COLLISION_NONE) m_dwCollision = ZRT_RTCP_COLLISION_PENDING;
    Unlock();
    return ZRT_ERR_SSRC_OWN;
  }
  TZrtRtcpSource* e = LookupSource(ssrc);
  if (e == nullptr) {
    (void)AddSource(ssrc, 2);
  } else if (!e->m_bBye) {
    e->m_bNewData = 1;
    UpdateSeq(e, seq, tick, timestamp);
  }
  Unlock();
  return ZRT_OK;
}

// ---- the report ------------------------------------------------------------------------------

void CZrtRtcp::MakeBlock(TZrtRtcpSource* src, u32 nowMiddle, TZrtReportBlock* out) {
  TZrtSeqState* s = &src->m_tSeq;
  const u32 extMax = s->cycles + s->max_seq;
  const u32 expected = extMax - s->base_seq + 1;
  // The interval figures cover the time since the previous block, and the prior counters move on
  // here, so this must run just once per source and report.
  const u32 expInterval = expected - s->expected_prior;
  s->expected_prior = expected;
  const u32 rcvInterval = s->received - s->received_prior;
  s->received_prior = s->received;
  // Signed because duplicates can make more packets arrive than were expected; a negative loss is
  // then reported as fraction 0.
  const s32 lostInterval = static_cast<s32>(expInterval - rcvInterval);
  u32 fraction = 0;
  if (static_cast<s32>(expInterval) > 0 && lostInterval > 0) {
    // Loss in 256ths: 5 lost of 50 expected give 1280 / 50 = 25. Losing all of them would give
    // 256, which does not fit the byte, hence the limit of 255.
    fraction = (static_cast<u32>(lostInterval) << 8) / expInterval;
    if (fraction > 255) fraction = 255;
  }
  // The cumulative count is a 24-bit field: it must not spill into the fraction.
  const u32 cumLost = (expected - s->received) & 0xFFFFFFu;
  out->m_dwSSRC = src->m_dwSSRC;
  out->m_dwLost = (fraction << 24) | cumLost;
  out->m_dwExtHighSeq = extMax;
  out->m_dwJitter = s->jitter >> 4;
  out->m_dwLSR = src->m_dwLSR;
  // Stays 0 until a sender report has arrived from this source, since there is nothing to measure
  // the delay from.
  out->m_dwDLSR = src->m_dwLastSRArrival != 0 ? nowMiddle - src->m_dwLastSRArrival : 0;
}

// Needs the lock held and the report buffer allocated. The parts are appended at off, and each is
// written whole or left out when the buffer has no room for it.
s32 CZrtRtcp::BuildCompound() {
  u8* b = m_pbyReportBuf;
  u32 sec = 0, frac = 0;
  GetNtpTime(&sec, &frac);
  m_qwNtp = (static_cast<u64>(sec) << 32) | frac;
  const u32 nowMiddle = NtpMiddle(sec, frac);
  const bool sr = m_bReportPending != 0;
  // If nothing is sent before the next report, that one becomes a receiver report.
  m_bReportPending = 0;
  // The first 8 bytes are the header and the sender's SSRC. The header is written after the block
  // loop, because the block count and length are known only then.
  s32 off = 8;
  rtcp_wr32(b + 4, m_dwSSRC);
  if (sr) {
    rtcp_wr32(b + 8, sec);
    rtcp_wr32(b + 12, frac);
    rtcp_wr32(b + 16, m_dwLastRtpTs);
    rtcp_wr32(b + 20, m_dwSentPackets);
    rtcp_wr32(b + 24, m_dwSentOctets);
    off = 28;
  }
  u32 blocks = 0;
  for (s32 i = 0; i < m_nSourceCount && blocks < ZRT_RTCP_MAX_BLOCKS; ++i) {
    TZrtRtcpSource* src = &m_atSources[i];
    // Only sources heard since the last report get a block; a source passed over for lack of room
    // keeps its flag and is considered again next time.
    if (!src->m_bNewData) continue;
    if (off + 24 > ZRT_RTCP_BUF_SIZE) break;
    MakeBlock(src, nowMiddle, &src->m_tToSend);
    const TZrtReportBlock& r = src->m_tToSend;
    rtcp_wr32(b + off, r.m_dwSSRC);
    rtcp_wr32(b + off + 4, r.m_dwLost);
    rtcp_wr32(b + off + 8, r.m_dwExtHighSeq);
    rtcp_wr32(b + off + 12, r.m_dwJitter);
    rtcp_wr32(b + off + 16, r.m_dwLSR);
    rtcp_wr32(b + off + 20, r.m_dwDLSR);
    off += 24;
    src->m_bNewData = 0;
    ++blocks;
  }
  put_header(b, blocks, sr ? 200u : 201u, off);

  // SDES with the CNAME item, zero-terminated and padded to 4 bytes.
  const s32 cnameLen = m_abyCname[1];
  // Two header bytes, the text and at least one zero, rounded up to 4: a 1-byte name takes 4
  // bytes, a 2-byte name takes 8.
  const s32 itemBytes = (cnameLen + 6) & ~3;
  if (off + 8 + itemBytes <= ZRT_RTCP_BUF_SIZE) {
    u8* p = b + off;
    std::memset(p, 0, static_cast<size_t>(8 + itemBytes));
    put_header(p, 1, 202, 8 + itemBytes);
    rtcp_wr32(p + 4, m_dwSSRC);
    std::memcpy(p + 8, m_abyCname, static_cast<size_t>(2 + cnameLen));
    off += 8 + itemBytes;
  }
  // SDES with the receive-rate item.
  if (off + 20 <= ZRT_RTCP_BUF_SIZE) {
    u8* p = b + off;
    put_header(p, 1, 202, 20);
    rtcp_wr32(p + 4, m_dwSSRC);
    rtcp_wr32(m_abyRateItem + 6, m_dwRecvRate);
    // The 10 bytes of the item and two zero bytes that end and pad the chunk, which with the
    // header and SSRC makes 20.
    std::memcpy(p + 8, m_abyRateItem, 12);
    off += 20;
  }
  if (m_dwCollision == ZRT_RTCP_COLLISION_PENDING && off + 8 <= ZRT_RTCP_BUF_SIZE) {
    put_header(b + off, 1, 203, 8);
    rtcp_wr32(b + off + 4, m_dwSSRC);
    off += 8;
    // The BYE goes out once: the places that detect a collision move the state to pending only
    // from ZRT_RTCP_COLLISION_NONE.
    m_dwCollision = ZRT_RTCP_COLLISION_SENT;
  }
  return off;
}

u16 CZrtRtcp::SendRtcp() {
  if (m_pbyReportBuf == nullptr || m_ptNetSender == nullptr) return ZRT_ERR_NOT_READY;
  Lock();
  const u32 bytes = m_pcRtp != nullptr ? m_pcRtp->TakeRecvBytesSinceReport() : 0u;
  // Assumes one call every ZRT_RTCP_REPORT_SECONDS; with another period the rate told to the peer
  // would be off by the same ratio.
  m_dwRecvRate = bytes / ZRT_RTCP_REPORT_SECONDS;
  if (m_dwDebugFlags & ZRT_RTCP_DBG_CALRCV) mnet_printf("CalRcv %d\n", static_cast<int>(m_dwRecvRate));
  const s32 len = BuildCompound();
  (void)ZrtNetSend(m_ptNetSender, m_pbyReportBuf, len, ZRT_NET_KIND_DATA);
  Unlock();
  // The RS figures are the RTP session's: they are updated under its lock,
  // after this session's lock is released (the RTP lock comes first).
  if (RsOn()) {
    if (m_tRsHooks.update_band != nullptr) {
      band_call c{&m_tRsHooks, ZRT_RTCP_REPORT_SECONDS};
      m_pcRtp->RunLocked(run_band, &c);
    }
    if (m_dwDebugFlags & ZRT_RTCP_DBG_RS) {
      band_print c{m_pcRtp->m_pCRsSndFec};
      m_pcRtp->RunLocked(run_band_print, &c);
    }
  }
  return ZRT_OK;
}

// ---- parsing -----------------------------------------------------------------------------------

void CZrtRtcp::DealRtcp(u8* data, s32 len, const TZrtNetAddr* src) {
  if (data == nullptr || len <= 0) return;
  m_qwLastArrivalUs = mnet_time_us();
  m_tLastSrc = src != nullptr ? *src : TZrtNetAddr{};
  u32 sec = 0, frac = 0;
  GetNtpTime(&sec, &frac);
  const u32 nowMiddle = NtpMiddle(sec, frac);
  s32 off = 0;
  // Walks the compound by the length fields. Each header is converted in place, so the same buffer
  // cannot be parsed twice.
  while (off + 4 <= len) {
    const u32 w = rtcp_to_host(data + off);
    const u32 count = (w >> 24) & 0x1F;
    const u32 pt = (w >> 16) & 0xFF;
    const s32 plen = static_cast<s32>(w & 0xFFFF) * 4;
    // A packet that claims more than the datagram holds ends the walk; the packets before it have
    // already taken effect.
    if (plen > len - off - 4) break;
    DealPacket(data + off + 4, plen, pt, count, nowMiddle);
    off += 4 + plen;
  }
}

void CZrtRtcp::DealPacket(u8* body, s32 len, u32 pt, u32 count, u32 nowMiddle) {
  if (len <= 0) return;
  switch (pt) {
    case 200:
    case 201:
      DealReport(body, len, pt, count, nowMiddle);
      break;
    case 202:
      DealSdes(body, len, count);
      break;
    case 203: {
      Lock();
      // The count comes from the wire, so it is also checked against the bytes present.
      for (u32 i = 0; i < count && static_cast<s32>(4 * (i + 1)) <= len; ++i) {
        const u32 ssrc = rtcp_to_host(body + 4 * i);
        if (TZrtRtcpSource* e = LookupSource(ssrc)) {
          e->m_bBye = 1;
          // The flag and the zero SSRC together mark the slot as free for AddSource.
          e->m_dwSSRC = 0;
        }
      }
      Unlock();
      break;
    }
    case 205:
      // Only format 1, the generic NACK, is handled; other transport feedback is ignored.
      if (count == 1) DealNack(body, len, static_cast<u32>(len / 4));
      break;
    default:
      break;
  }
}

void CZrtRtcp::DealReport(u8* body, s32 len, u32 pt, u32 count, u32 nowMiddle) {
  if (len < 4) return;
  const u32 ssrc = rtcp_to_host(body);
  if (pt == 201 && !IsSender()) return;
  struct own_block {
    TZrtReportBlock block;
  };
  // Blocks about this session are copied here so that the hooks can run after Unlock. They need
  // the RTP session's lock, which must not be taken while this one is held.
  own_block own[ZRT_RTCP_MAX_BLOCKS + 1];
  s32 owned = 0;
  Lock();
  if (ssrc == m_dwSSRC) {
    if (m_dwCollision == ZRT_RTCP_COLLISION_NONE) m_dwCollision = ZRT_RTCP_COLLISION_PENDING;
    Unlock();
    return;
  }
  TZrtRtcpSource* e = AddSource(ssrc, 1);
  // 24 bytes are the SSRC and the five words of sender info. Only a receiving session keeps them,
  // to return them as LSR and DLSR in its own blocks.
  if (pt == 200 && !IsSender() && len >= 24) {
    e->m_dwNtpMsw = rtcp_to_host(body + 4);
    e->m_dwNtpLsw = rtcp_to_host(body + 8);
    e->m_dwRtpTs = rtcp_to_host(body + 12);
    e->m_dwPackets = rtcp_to_host(body + 16);
    e->m_dwOctets = rtcp_to_host(body + 20);
    e->m_dwLSR = NtpMiddle(e->m_dwNtpMsw, e->m_dwNtpLsw);
    e->m_dwLastSRArrival = nowMiddle;
  }
  if (IsSender()) {
    // Report blocks start after the sender info in a sender report and right after the SSRC in a
    // receiver report.
    s32 off = pt == 200 ? 24 : 4;
    const bool rs = RsOn();
    for (u32 i = 0; i < count && off + 24 <= len; ++i, off += 24) {
      TZrtReportBlock r;
      r.m_dwSSRC = rtcp_to_host(body + off);
      r.m_dwLost = rtcp_to_host(body + off + 4);
      r.m_dwExtHighSeq = rtcp_to_host(body + off + 8);
      r.m_dwJitter = rtcp_to_host(body + off + 12);
      r.m_dwLSR = rtcp_to_host(body + off + 16);
      r.m_dwDLSR = rtcp_to_host(body + off + 20);
      // Blocks about other senders are passed over. Nothing is collected while the RS sender is
      // off, so a block in own implies that m_pcRtp is set.
      if (r.m_dwSSRC != m_dwSSRC || !rs) continue;
      e->m_tReceived = r;
      if (owned <= ZRT_RTCP_MAX_BLOCKS) own[owned++].block = r;
    }
  }
  Unlock();
  if (m_tRsHooks.report_block != nullptr) {
    for (s32 i = 0; i < owned; ++i) {
      block_call c{&m_tRsHooks, &own[i].block, nowMiddle};
      m_pcRtp->RunLocked(run_block, &c);
    }
  }
}

void CZrtRtcp::DealSdes(u8* body, s32 len, u32 count) {
  s32 off = 0;
  for (u32 c = 0; c < count; ++c) {
    // A chunk needs at least its SSRC plus the type and length bytes of an item, 6 bytes in all.
    if (off + 6 > len) break;
    const u32 ssrc = rtcp_to_host(body + off);
    const u8* item = body + off + 4;
    const s32 avail = len - off - 4;
    const u8 type = item[0];
    const u8 ilen = item[1];
    // These two handlers run before Lock because they take it themselves where needed, for example
    // to send an ack.
    if (type == ZRT_SDES_RSQ && IsSender()) DealRSQItem(item, avail, len);
    if (type == ZRT_SDES_PKTREQ) ParsePacketRequest(item, avail, ssrc);
    u32 peerRate = 0;
    bool rate = false;
    Lock();
    if (TZrtRtcpSource* e = LookupSource(ssrc)) {
      if (type == ZRT_SDES_CNAME) {
        // The copy includes the type and length bytes. It is cut to what the datagram holds and to
        // the array, less one byte for the closing zero.
        s32 n = 2 + ilen;
        if (n > avail) n = avail;
        if (n > static_cast<s32>(sizeof(e->m_abyCname)) - 1) n = static_cast<s32>(sizeof(e->m_abyCname)) - 1;
        std::memcpy(e->m_abyCname, item, static_cast<size_t>(n));
        e->m_abyCname[n] = 0;
      } else if (type == ZRT_SDES_RATE && ilen == 8 && avail >= 10 && IsSender() &&
                 rtcp_rd32(item + 2) == ZRT_RTCP_RATE_MAGIC) {
        peerRate = rtcp_rd32(item + 6);
        rate = true;
      }
    }
    Unlock();
    // Done after Unlock, as RunLocked takes the RTP session's lock, which comes first in the lock
    // order.
    if (rate && RsOn()) {
      rate_call rc{m_pcRtp->m_pCRsSndFec, peerRate};
      m_pcRtp->RunLocked(run_rate, &rc);
    }
    off += ((ilen + 6) & 0xFC) + 4;
  }
}

void CZrtRtcp::DealRSQItem(const u8* item, s32 avail, s32 bodyLen) {
  // The request's own form is one chunk filling a 36-byte body; an item
  // that the rest of its chunk does not hold whole is never read (a second
  // chunk's request would run on past the datagram).
  if (bodyLen != 36 || avail < static_cast<s32>(sizeof(TZrtRsqItem)) || item[1] != ZRT_RSQ_ITEM_LEN ||
      m_pcRtp == nullptr)
    return;
  // Copied to a local because the item may lie at any alignment in the datagram.
  TZrtRsqItem rsq;
  std::memcpy(&rsq, item, sizeof(rsq));
  (void)m_pcRtp->DealRSQ(&rsq);
}

// The body is still in network order, but DealRtcp has converted the header in place, so the
// header fields are rebuilt here. The 12 bytes fill three consecutive words starting at
// m_dwSenderSSRC.
void CZrtRtcp::DealNack(const u8* body, s32 len, u32 lengthField) {
  if (m_pcRtp == nullptr || len != 12 || lengthField != 3) return;
  TZrtNack nack;
  nack.m_byVpFmt = 0x81;
  nack.m_byPT = 205;
  nack.m_wLen = htons(3);
  std::memcpy(&nack.m_dwSenderSSRC, body, 12);
  (void)m_pcRtp->FindPacketByPIDAndSend(&nack);
}

void CZrtRtcp::ParsePacketRequest(const u8* item, s32 avail, u32 chunkSSRC) {
  if (avail < 4) return;
  const s32 inner = item[2];
  const u8 subtype = item[3];
  // The inner length counts the subtype byte as well, so the payload is one byte shorter; an inner
  // length of 0 gives -1 and is refused.
  const s32 n = inner - 1;
  if (n < 0 || 4 + n > avail) return;
  if (subtype == ZRT_PKTREQ_REQUEST && !IsSender() && !kNoReply) {
    Lock();
    const bool known = LookupSource(chunkSSRC) != nullptr;
    // Released before the info callback and SendFeedback, which takes the lock again.
    Unlock();
    if (!known || n > kProbeAckMaxEcho) return;
    u32 received = 0, lost = 0;
    if (m_pReqInfoCb != nullptr) m_pReqInfoCb(m_pReqInfoCtx, &received, &lost);
    u32 bytes = 0;
    if (m_pcRtp != nullptr) {
      bytes = static_cast<u32>(m_pcRtp->GetRecvBytes());
    } else {
      mnet_printf("[medianet]corresponding rtp is null\n");
    }
    u8 ack[2 + 255];
    ack[0] = ZRT_SDES_PKTREQ;
    // The 34 bytes are the inner length, the subtype and a 32-byte trailer. For a 10-byte probe
    // the item length is 44 and the inner length 43, and the whole item takes 46 bytes.
    ack[1] = static_cast<u8>(n + 34);
    ack[2] = static_cast<u8>(n + 33);
    ack[3] = ZRT_PKTREQ_ACK;
    std::memcpy(ack + 4, item + 4, static_cast<size_t>(n));
    u8* p = ack + 4 + n;
    rtcp_wr32(p, received);
    rtcp_wr32(p + 4, received + lost);
    rtcp_wr32(p + 8, bytes);
    rtcp_wr32(p + 12, 0);
    const u64 now = mnet_time_us();
    // Arrival time of the probe, followed by the time of the answer; the difference is how long
    // the probe was held here.
    put_time64(p + 16, m_qwLastArrivalUs);
    put_time64(p + 24, now);
    m_qwLastAckUs = now;
    (void)SendFeedback(ack);
  } else if (subtype == ZRT_PKTREQ_ACK && IsSender()) {
    if (m_pbyAckBuf == nullptr) return;
    // The callback gets a pointer into this shared buffer, which the next ack overwrites, so it
    // must use or copy the data before returning.
    std::memcpy(m_pbyAckBuf, item + 4, static_cast<size_t>(n));
    if (m_tRtcpCb.m_pRtcpCallback != nullptr) {
      m_tRtcpCb.m_pRtcpCallback(m_pbyAckBuf, n, m_tRtcpCb.m_pContext);
    } else {
      mnet_printf("[medianet]rtcp, m_tRtcpCb.m_pRtcpCallback is null\n");
    }
  }
}

// ---- feedback and resend messages -------------------------------------------------------------

u16 CZrtRtcp::SendFeedback(const u8* item) {
  if (m_pbyFeedbackBuf == nullptr || m_ptNetSender == nullptr) return ZRT_ERR_NO_FBBUF;
  if (item == nullptr) return ZRT_ERR_PARAM;
  // The subtype byte belongs to the item only when its length is at least 2; shorter items count
  // as subtype 0.
  const u8 subtype = item[1] >= 2 ? item[3] : 0;
  if (subtype != ZRT_PKTREQ_REQUEST && subtype != ZRT_PKTREQ_ACK) return ZRT_OK;
  // Padded to whole words, so that the peer's compound walk (which takes
  // the rounded-up length field) finds the whole packet.
  const s32 total = (12 + item[1] + 3) & ~3;
  Lock();
  u8* p = m_pbyFeedbackBuf;
  // Clears what an earlier message left, so that the bytes after the item are the zeros that end
  // and pad the chunk. An item length of 44 gives a total of 56, of which 54 are written.
  std::memset(p, 0, static_cast<size_t>(total));
  put_header(p, 1, 202, total);
  rtcp_wr32(p + 4, m_dwSSRC);
  std::memcpy(p + 8, item, static_cast<size_t>(2 + item[1]));
  const u16 rc = ZrtNetSend(m_ptNetSender, p, total, ZRT_NET_KIND_DATA);
  Unlock();
  return rc;
}

u16 CZrtRtcp::SendPacketRequest(const u8* data, s32 len) {
  if (data == nullptr || len <= 0) return ZRT_ERR_NO_PROBE;
  if (len > kProbeReqMax) return ZRT_ERR_PARAM;
  u8 item[2 + 255];
  item[0] = ZRT_SDES_PKTREQ;
  // The outer length covers the inner length byte, the subtype and the data; the inner one leaves
  // itself out. 100 bytes of data give 102 and 101.
  item[1] = static_cast<u8>(len + 2);
  item[2] = static_cast<u8>(len + 1);
  item[3] = ZRT_PKTREQ_REQUEST;
  std::memcpy(item + 4, data, static_cast<size_t>(len));
  return SendFeedback(item);
}

// Sends under the lock so that these messages take turns with the reports on the same net sender.
// The caller must not hold the lock.
u16 CZrtRtcp::SendLocked(const u8* data, s32 len, u32 kind) {
  Lock();
  const u16 rc = ZrtNetSend(m_ptNetSender, data, len, kind);
  Unlock();
  return rc;
}

u16 CZrtRtcp::SendRSQ(const TZrtRsqItem* item) {
  if (m_pbyFeedbackBuf == nullptr || m_ptNetSender == nullptr) return ZRT_ERR_NO_FBBUF;
  if (item == nullptr) return ZRT_ERR_PARAM;
  // Built on the stack rather than in the shared feedback buffer, so the lock is needed only for
  // the send.
  u8 pkt[ZRT_RSQ_PACKET_LEN];
  put_header(pkt, 1, 202, ZRT_RSQ_PACKET_LEN);
  rtcp_wr32(pkt + 4, m_dwSSRC);
  std::memcpy(pkt + 8, item, sizeof(*item));
  return SendLocked(pkt, ZRT_RSQ_PACKET_LEN, ZRT_NET_KIND_FEEDBACK);
}

u16 CZrtRtcp::SendNack(TZrtNack* nack) {
  if (m_pbyFeedbackBuf == nullptr || m_ptNetSender == nullptr) return ZRT_ERR_NO_FBBUF;
  if (nack == nullptr) return ZRT_ERR_PARAM;
  // Writes into the caller's structure; the other fields go out as they stand and must already be
  // in network order.
  nack->m_dwSenderSSRC = htonl(m_dwSSRC);
  u8 pkt[sizeof(TZrtNack)];
  std::memcpy(pkt, nack, sizeof(pkt));
  return SendLocked(pkt, static_cast<s32>(sizeof(pkt)), ZRT_NET_KIND_FEEDBACK);
}

}  // namespace zrt
