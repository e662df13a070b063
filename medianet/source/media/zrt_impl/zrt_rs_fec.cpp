// The RS P/Q FEC of the legacy RTP session: field arithmetic, block
// building, the loss and round-trip filter, and the receive filter with its
// repair.
#include "source/media/zrt_impl/zrt_rs_fec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "alfec/vrs_fec.h"
#include "common/mnet_log.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"

namespace zrt_rs_fec {

// Log and antilog tables of GF(2^8) over 0x11D with generator 2, and the
// full product table (the field of the packetizers' codec: the runs of
// bytes go through its sums, on the path it has in force).
struct Field {
  // log and exp turn a product into a sum of exponents. exp holds the 255-step cycle twice, so a
  // sum of two logs, at most 508, indexes it without a modulo.
  u8 log[256];
  u8 exp[512];
  u8 mul[256][256];
  Field() {
    u32 x = 1;
    for (u32 i = 0; i < 255; ++i) {
      exp[i] = static_cast<u8>(x);
      exp[i + 255] = static_cast<u8>(x);
      log[x] = static_cast<u8>(i);
      // Doubling x multiplies it by the generator. When bit 8 appears, the polynomial folds it
      // back into a byte: 128 becomes 256, then 256 ^ 0x11D = 29, so exp[8] is 29.
      x <<= 1;
      if (x & 0x100u) x ^= 0x11Du;
    }
    exp[510] = exp[0];
    exp[511] = exp[1];
    // Zero is no power of 2 and has no logarithm. This entry is only a filler, so code that uses
    // the tables must test for zero operands first.
    log[0] = 0;
    for (u32 a = 0; a < 256; ++a) {
      for (u32 b = 0; b < 256; ++b) {
        mul[a][b] = (a == 0 || b == 0) ? 0 : exp[log[a] + log[b]];
      }
    }
  }
};

const Field& F() {
  // Built on the first call and shared from then on; the language makes this initialisation happen
  // once even with several threads.
  static const Field field;
  return field;
}

// The rows of P and Q over n units: n ones, then 1, 2, .., n.
struct PQRows {
  // The Q row begins at coef[n], directly behind the P row, not at a fixed 255. n must not exceed
  // 255, so that the Q factors stay distinct and nonzero, which the repair of two losses depends
  // on.
  u8 coef[2 * 255];
  explicit PQRows(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      coef[i] = 1;
      coef[n + i] = static_cast<u8>(i + 1);
    }
  }
};

inline u32 Be32(const u8* b) {
  return (static_cast<u32>(b[0]) << 24) | (static_cast<u32>(b[1]) << 16) |
         (static_cast<u32>(b[2]) << 8) | b[3];
}
inline u16 Be16(const u8* b) { return static_cast<u16>((b[0] << 8) | b[1]); }
inline void PutBe32(u8* b, u32 v) {
  b[0] = static_cast<u8>(v >> 24);
  b[1] = static_cast<u8>(v >> 16);
  b[2] = static_cast<u8>(v >> 8);
  b[3] = static_cast<u8>(v);
}
inline void PutBe16(u8* b, u16 v) {
  b[0] = static_cast<u8>(v >> 8);
  b[1] = static_cast<u8>(v);
}

// The packed word of the protected part: P 31, X 30, M 23, PT 22..16,
// length 15..0.
inline u32 Packed(u32 pad, u32 ext, u32 mark, u32 pt, u32 length) {
  // A marked packet of payload type 96 and 1000 bytes gives 0x00E003E8. Sender and receiver must
  // pack this word the same way, or the XOR over a block no longer cancels.
  return ((pad ? 1u : 0u) << 31) | ((ext ? 1u : 0u) << 30) | ((mark ? 1u : 0u) << 23) |
         ((pt & 0x7Fu) << 16) | (length & 0xFFFFu);
}

// Window sizes: the smallest 32 * 2^k (k <= 10) at or above the request.
s32 WindowFor(u32 request) {
  // A request of 100 gives 128. Powers of two divide 65536, so a sequence number modulo the window
  // keeps moving by one slot across the wrap.
  for (u32 k = 0; k <= 10; ++k) {
    if ((32u << k) >= request) return static_cast<s32>(32u << k);
  }
  return ZRT_RS_MAX_WINDOW;
}

// Returns the index of the highest threshold not above the value: with the loss table, 4 lies
// between 3 and 5 and gets rank 2. 255 means below the first threshold, which cannot happen while
// a table starts at 0.
u8 Rank(u32 value, const u8* thresholds, u32 count) {
  if (value < thresholds[0]) return 255;
  for (u32 i = 0; i + 1 < count; ++i) {
    if (value < thresholds[i + 1]) return static_cast<u8>(i);
  }
  return static_cast<u8>(count - 1);
}
u8 Rank16(u32 value, const u16* thresholds, u32 count) {
  if (value < thresholds[0]) return 255;
  for (u32 i = 0; i + 1 < count; ++i) {
    if (value < thresholds[i + 1]) return static_cast<u8>(i);
  }
  return static_cast<u8>(count - 1);
}

// One rank's counters: current, small, big, decrease and increase counts.
void Track(u8 rank, u8 cur, u8* small, u8* big, u8* dec, u8* inc, u32 debug, const char* inc_fmt,
           const char* dec_fmt) {
  // Counts how many reports in a row lie on the same side of the current rank; one report on the
  // other side, or at the rank itself, starts the count over. Both big and small keep the highest
  // rank seen, so a later step down goes only to the worst of the better ranks.
  if (rank > cur) {
    if (*inc < 255) ++*inc;
    *dec = 0;
    if (rank > *big) *big = rank;
    *small = 0;
    if (debug & 0x200u) mnet_printf(inc_fmt, *inc, *big);
  } else if (rank < cur) {
    *inc = 0;
    if (*dec < 255) ++*dec;
    if (rank > *small) *small = rank;
    *big = 0;
    if (debug & 0x200u) mnet_printf(dec_fmt, *dec, *small);
  } else {
    *inc = 0;
    *dec = 0;
    *small = 0;
    *big = 0;
  }
}

}  // namespace zrt_rs_fec

// ---- field ----------------------------------------------------------------------------------
u8 zrt_gf_mul(u8 a, u8 b) {
  const zrt_rs_fec::Field& f = zrt_rs_fec::F();
  if (a == 0 || b == 0) return 0;
  // The zero test above is needed because log[0] is a filler; without it a zero operand would give
  // a nonzero product.
  return f.exp[(f.log[a] + f.log[b]) % 255];
}

u8 zrt_gf_div(u8 a, u8 b) {
  const zrt_rs_fec::Field& f = zrt_rs_fec::F();
  if (a == 0) return 0;
  if (b == 0) return 255;
  // Division subtracts logarithms and brings a negative result back into 0..254. For 1 / 2 the
  // difference is -1, so the answer is exp[254] = 142, and 142 times 2 is 1 again.
  s32 d = static_cast<s32>(f.log[a]) - static_cast<s32>(f.log[b]);
  if (d < 0) d += 255;
  return f.exp[d];
}

void zrt_gf_mul_add(u8* dst, const u8* src, u8 c, u32 len) {
  if (c == 0 || len == 0) return;
  const s32 n = static_cast<s32>(len);
  alfec_gf::MulAddRows(&dst, &n, 1, &src, &n, 1, &c);
}

// P is the XOR of the units and Q the sum of unit i times i + 1. For one-byte units 5 and 3, P is
// 6 and Q is 5 ^ (2 * 3) = 3. Both outputs are cleared first, so they must not overlap the units.
void zrt_rs_pq_encode(const u8* const* units, u32 n, u32 len, u8* p, u8* q) {
  if (n == 0 || len == 0) return;
  if (n > 255) n = 255;
  std::memset(p, 0, len);
  std::memset(q, 0, len);
  const zrt_rs_fec::PQRows rows(n);
  u8* dsts[2] = {p, q};
  s32 lens[255];
  for (u32 i = 0; i < n; ++i) lens[i] = static_cast<s32>(len);
  alfec_gf::MulAddRows(dsts, lens, 2, units, lens, static_cast<s32>(n), rows.coef);
}

// Computes the same P and Q one byte at a time through zrt_gf_mul. With no units it writes zeros,
// where zrt_rs_pq_encode leaves the outputs untouched.
void zrt_rs_pq_encode_ref(const u8* const* units, u32 n, u32 len, u8* p, u8* q) {
  for (u32 k = 0; k < len; ++k) {
    u8 vp = 0;
    u8 vq = 0;
    for (u32 i = 0; i < n && i < 255; ++i) {
      vp ^= units[i][k];
      vq ^= zrt_gf_mul(units[i][k], static_cast<u8>(i + 1));
    }
    p[k] = vp;
    q[k] = vq;
  }
}

BOOL32 zrt_rs_pack_info(TRsPackInfo* info, const u8* datagram, u16 length) {
  // Twelve bytes is the fixed RTP header, the least that holds the fields read below.
  // RsFecRtpPacket needs them because they travel in the protected part in packed form.
  if (info == nullptr || datagram == nullptr || length < 12) return 0;
  info->m_byPadFlag = static_cast<u8>((datagram[0] >> 5) & 1u);
  info->m_byExtence = static_cast<u8>((datagram[0] >> 4) & 1u);
  info->m_byMark = static_cast<u8>(datagram[1] >> 7);
  info->m_byPayload = static_cast<u8>(datagram[1] & 0x7Fu);
  info->m_dwTimeStamp = zrt_rs_fec::Be32(datagram + 4);
  return 1;
}

// ---- rank tables ------------------------------------------------------------------------------
// Loss in 1/256 (the RTCP fraction-lost byte): 0, 0.4 %, 1.2 %, 2 %, 3 %,
// 5 %, 8 %, 10 %, 15 %, 20 %, 30 %.
const u8 kZrtRsLossThreshold[ZRT_RS_LOSS_RANKS] = {0, 1, 3, 5, 8, 13, 20, 26, 38, 51, 77};
// Round trip in ms.
const u16 kZrtRsTimeThreshold[ZRT_RS_TIME_RANKS] = {0, 100, 200, 400};
// Block sizes: fewer packets per block as loss grows; a long round trip
// (resend requests come late) takes smaller blocks too.
const u8 kZrtRsDataNum[ZRT_RS_TIME_RANKS][ZRT_RS_LOSS_RANKS] = {
    {40, 32, 24, 20, 16, 12, 10, 8, 6, 5, 4},
    {32, 24, 20, 16, 12, 10, 8, 6, 5, 4, 3},
    {24, 20, 16, 12, 10, 8, 6, 5, 4, 3, 3},
    {20, 16, 12, 10, 8, 6, 5, 4, 3, 3, 3},
};

// ---- sender -------------------------------------------------------------------------------------
CRsSndFec::CRsSndFec() { m_tLostTime.wN = 1; }

CRsSndFec::~CRsSndFec() { FreeBufs(); }

void CRsSndFec::FreeBufs() {
  for (u8*& b : m_apbyBuf) {
    std::free(b);
    b = nullptr;
  }
  // An inactive encoder ignores packets, so RsFecRtpPacket never writes through the pointers freed
  // here.
  m_bActive = 0;
}

// Each buffer has room for the protected part of a 1480-byte datagram
// behind its 16 header bytes (the parity packets reach 12 bytes further
// than the datagram).
#define ZRT_RS_SND_BUF 1500

u8 CRsSndFec::RsCreate(u8 byDataNumIn, u32 dwBand, u8 byFrameRate, void* pContext, ZrtRsRateCb pfnRate) {
  // Answers 2 for a bad block size, 1 without memory and 0 on success. This check comes before
  // anything is freed, so a bad size leaves a running encoder as it was.
  if (byDataNumIn < ZRT_RS_MIN_DATA || byDataNumIn > ZRT_RS_MAX_DATA) return 2;
  FreeBufs();
  m_wBlockLen = 0;
  m_wBaseSN = 0;
  m_byIndex = 0;
  m_bChangePending = 0;
  m_dwPendingDataNum = 0;
  m_tLostTime = TLostTime{};
  m_tLostTime.wN = 1;
  byDataNum = byDataNumIn;
  m_dwInitBand = dwBand;
  // The product is formed in 64 bits because dwBand * 8 would overflow 32 bits from 536870912
  // upwards.
  m_dwDecreaseBand = static_cast<u32>(static_cast<u64>(dwBand) * 8 / 10);
  m_byFrameRate = byFrameRate;
  m_pContext = pContext;
  m_pfnRate = pfnRate;
  mnet_printf("dwInitBand %d byFrameRate %d\n", static_cast<int>(dwBand), byFrameRate);
  for (u8*& b : m_apbyBuf) {
    b = static_cast<u8*>(std::calloc(1, ZRT_RS_SND_BUF));
    if (b == nullptr) {
      FreeBufs();
      return 1;
    }
  }
  m_bActive = 1;
  return 0;
}

void CRsSndFec::RsSetSndInfo(u32 dwBand, u8 byFrameRate) {
  m_dwInitBand = dwBand;
  m_dwDecreaseBand = static_cast<u32>(static_cast<u64>(dwBand) * 8 / 10);
  m_byFrameRate = byFrameRate;
}

BOOL32 CRsSndFec::RequestDataNum(u8 n) {
  if (n < ZRT_RS_MIN_DATA || n > ZRT_RS_MAX_DATA) return 0;
  // The new size waits until the next block begins. Changing it within a block would make the size
  // in the parity headers disagree with the members already collected. A second request before
  // then replaces the first.
  m_dwPendingDataNum = n;
  m_bChangePending = 1;
  return 1;
}

void CRsSndFec::SetFecRtpHdr(u8* buf, BOOL32 q) {
  using namespace zrt_rs_fec;
  // Must run after the encoding, since the combined word is read from the very bytes that are
  // overwritten below. P and Q of a block carry the same m_wFecSeq, which brings them together in
  // one slot at the receiver.
  const u32 packed = Be32(buf + 16);  // the combined packed word
  const u32 pad = packed >> 31;
  const u32 ext = (packed >> 30) & 1u;
  const u32 mark = (packed >> 23) & 1u;
  buf[0] = static_cast<u8>(0x80u | (pad << 5) | (ext << 4));
  buf[1] = static_cast<u8>((mark << 7) | ZRT_RS_PT);
  PutBe16(buf + 2, m_wFecSeq);
  PutBe32(buf + 4, m_dwLastTimeStamp);
  PutBe32(buf + 8, m_dwSSRC);
  PutBe32(buf + 12, (static_cast<u32>(m_wBaseSN) << 16) | (packed & 0xFFFFu));
  // Byte 16 carries X and the combined payload type, byte 17 the block size, byte 18 the top byte
  // of the combined word and byte 19 is 1 for Q. RsFilterInsert and RsResume read these positions
  // back.
  PutBe32(buf + 16, (ext << 31) | (((packed >> 16) & 0x7Fu) << 24) | (static_cast<u32>(byDataNum) << 16) |
                        ((packed >> 24) << 8) | (q ? 1u : 0u));
  if (m_dwDebug & 0x100u) {
    mnet_printf("[RsSetFecRtpHdr] Seq = %d , BaseSN = %d , DataNum = %d Len = %d bQ = %d\n", m_wFecSeq,
                m_wBaseSN, byDataNum, m_wBlockLen, q ? 1 : 0);
  }
}

u8 CRsSndFec::RsFecRtpPacket(const TRsPackInfo* pack, u32 dwSSRC, u16 wSeq, const u8* datagram, u16 wLen) {
  using namespace zrt_rs_fec;
  // Answers 1 only when this datagram completes a block; P and Q are then ready in their buffers.
  // Any other call answers 0, including one with a datagram that is refused.
  if (!m_bActive || pack == nullptr || datagram == nullptr || wLen < 12 || wLen > ZRT_RS_MAX_PACK) return 0;
  if (m_byIndex == 0) {
    if (m_bChangePending) {
      if (m_dwDebug & 0x100u) {
        mnet_printf("[RsFecRtpPacket] DataNum Change from %d to %d\n", byDataNum,
                    static_cast<int>(m_dwPendingDataNum));
      }
      byDataNum = static_cast<u8>(m_dwPendingDataNum);
      m_bChangePending = 0;
    }
    m_wBaseSN = wSeq;
    m_wBlockLen = wLen;
    m_dwSSRC = dwSSRC;
  } else if (wLen > m_wBlockLen) {
    m_wBlockLen = wLen;
  }
  // The receiver expects member i at base + i, so callers must pass consecutive sequence numbers.
  // A gap is printed and the datagram is still taken in.
  if (wSeq != static_cast<u16>(m_wBaseSN + m_byIndex)) {
    mnet_printf("baseSN = %d , byIndex = %d , Seq = %d Seq Is not seq\n", m_wBaseSN, m_byIndex, wSeq);
  }
  u8* buf = m_apbyBuf[m_byIndex];
  // The zeros behind a short datagram serve as its padding, so members of different lengths can be
  // combined over the longest one.
  std::memset(buf, 0, ZRT_RS_SND_BUF);
  // The protected part starts at offset 16: packed word, timestamp, then everything behind the
  // 12-byte RTP header. Sequence number and SSRC are left out; the receiver gets them from the
  // base number and from other packets.
  PutBe32(buf + 16, Packed(pack->m_byPadFlag, pack->m_byExtence, pack->m_byMark, pack->m_byPayload, wLen));
  PutBe32(buf + 20, pack->m_dwTimeStamp);
  std::memcpy(buf + 24, datagram + 12, wLen - 12u);
  ++m_byIndex;
  m_dwRealBytes += wLen + 40u;
  m_dwNoIpBytes += wLen + 12u;
  if (m_byIndex < byDataNum) return 0;
  m_dwLastTimeStamp = pack->m_dwTimeStamp;
  const u32 n = m_byIndex;
  m_byIndex = 0;
  const u8* units[ZRT_RS_MAX_DATA];
  for (u32 i = 0; i < n; ++i) units[i] = m_apbyBuf[i] + 16;
  // For a longest member of 1000 bytes this is 996: 8 bytes of packed word and timestamp plus 988
  // of content. Each parity packet is then 1012 bytes long.
  const u32 protect = m_wBlockLen - 4u;  // offsets 16 .. block length + 11
  zrt_rs_pq_encode(units, n, protect, PPacket() + 16, QPacket() + 16);
  SetFecRtpHdr(PPacket(), 0);
  SetFecRtpHdr(QPacket(), 1);
  // Each parity packet is 12 bytes longer than the block length and is charged the same extra 40
  // bytes as a datagram above, which makes 104 for the pair.
  m_dwRedundantBytes += 2u * m_wBlockLen + 104u;
  ++m_wFecSeq;
  return 1;
}

u8 CRsSndFec::RsUpdateLostTime(u32 dwLost, u32 dwRtt, u32 dwKey) {
  using namespace zrt_rs_fec;
  // Answers 0 for no change, otherwise the block size for the new ranks. It does not apply that
  // size; a change takes effect through RequestDataNum.
  TLostTime& t = m_tLostTime;
  BOOL32 changed = 0;
  // A new key discards the history and forces an answer. The ranks start at 0 and one report
  // cannot move them, so this first answer is 40 whatever the loss.
  if (dwKey != t.dwKey) {
    t = TLostTime{};
    t.wN = 1;
    t.dwKey = dwKey;
    changed = 1;
  }
  const u8 loss_rank = Rank(dwLost, kZrtRsLossThreshold, ZRT_RS_LOSS_RANKS);
  const u8 time_rank = Rank16(dwRtt, kZrtRsTimeThreshold, ZRT_RS_TIME_RANKS);
  if (m_dwDebug & 0x200u) {
    mnet_printf("[RsUpdateLostTime] Lost:%d Rank:%d Time:%d Rank:%d \n", static_cast<int>(dwLost), loss_rank,
                static_cast<int>(dwRtt), time_rank);
  }
  Track(loss_rank, t.LostCurRank, &t.LostSmallRank, &t.LostBigRank, &t.LostDecCnt, &t.LostIncCnt, m_dwDebug,
        "[RsUpdateLostTime] LostIncCnt :%d BigRank:%d\n", "[RsUpdateLostTime] LostDecCnt :%d SmallRank:%d\n");
  Track(time_rank, t.TimeCurRank, &t.TimeSmallRank, &t.TimeBigRank, &t.byTimeDecCnt, &t.byTimeIncCnt,
        m_dwDebug, "[RsUpdateLostTime] byTimeIncCnt :%d BigRank:%d\n",
        "[RsUpdateLostTime] byTimeDecCnt :%d SmallRank:%d\n");
  // Four reports in a row above the current rank raise it, but with wN at 1 a drop takes five
  // below it. Protection thus grows sooner than it shrinks.
  const u32 dec_limit = 3u * t.wN + 1u;
  u8 new_loss = t.LostCurRank;
  if (t.LostIncCnt > 3) {
    new_loss = t.LostBigRank;
  } else if (t.LostDecCnt > dec_limit) {
    new_loss = t.LostSmallRank;
  }
  u8 new_time = t.TimeCurRank;
  if (t.byTimeIncCnt > 3) {
    new_time = t.TimeBigRank;
  } else if (t.byTimeDecCnt > dec_limit) {
    new_time = t.TimeSmallRank;
  }
  if (new_loss == t.LostCurRank && new_time == t.TimeCurRank && !changed) return 0;
  // A change in either rank restarts the counting for both, so the next step needs a full new run
  // of reports.
  t.LostSmallRank = t.LostBigRank = t.LostDecCnt = t.LostIncCnt = 0;
  t.TimeSmallRank = t.TimeBigRank = t.byTimeDecCnt = t.byTimeIncCnt = 0;
  u8 data_num = 255;
  // A loss of 10 has rank 4 and a round trip of 150 ms rank 1, which gives blocks of 12 packets.
  if (new_time < ZRT_RS_TIME_RANKS && new_loss < ZRT_RS_LOSS_RANKS) data_num = kZrtRsDataNum[new_time][new_loss];
  if (m_dwDebug & 0x200u) {
    mnet_printf("[RsUpdateLostTime]: LostCurRank %d TimeCurRank %d DataNum %d -> LostRank %d TimeRank %d NewDataNum %d\n",
                t.LostCurRank, t.TimeCurRank, byDataNum, new_loss, new_time, data_num);
  }
  t.LostCurRank = new_loss;
  t.TimeCurRank = new_time;
  return data_num;
}

// ---- receive filter --------------------------------------------------------------------------------
CRsRcvFec::CRsRcvFec() {}

CRsRcvFec::~CRsRcvFec() { FreeAll(); }

void CRsRcvFec::FreeAll() {
  std::free(m_ptRtp);
  std::free(m_ptFec);
  m_ptRtp = nullptr;
  m_ptFec = nullptr;
  for (u8*& b : m_apbyWork) {
    std::free(b);
    b = nullptr;
  }
  m_nW = 0;
  m_nF = 0;
  m_bActive = 0;
}

u8 CRsRcvFec::RsCreate(u32 dwRtpWin, u32 dwFecWin, void* pContext, void* pReceiver, ZrtRsOutputCb pfnOutput,
                       ZrtRsResendCb pfnResend) {
  // Frees any earlier window first, so creating again drops all stored packets. A failure part of
  // the way releases everything and leaves the filter inactive.
  FreeAll();
  const s32 w = zrt_rs_fec::WindowFor(dwRtpWin);
  const s32 f = zrt_rs_fec::WindowFor(dwFecWin);
  m_ptRtp = static_cast<TRsRtpSlot*>(std::calloc(static_cast<size_t>(w), sizeof(TRsRtpSlot)));
  m_ptFec = static_cast<TRsFecSlot*>(std::calloc(static_cast<size_t>(f), sizeof(TRsFecSlot)));
  BOOL32 ok = m_ptRtp != nullptr && m_ptFec != nullptr;
  for (u8*& b : m_apbyWork) {
    if (!ok) break;
    b = static_cast<u8*>(std::calloc(1, ZRT_RS_MAX_PACK + 16));
    ok = b != nullptr;
  }
  if (!ok) {
    FreeAll();
    return 1;
  }
  m_nW = w;
  m_nF = f;
  m_pContext = pContext;
  m_pReceiver = pReceiver;
  m_pfnOutput = pfnOutput;
  m_pfnResend = pfnResend;
  m_bLossReport = 1;
  m_bRecovery = 1;
  // -1 means that no packet has fixed the position yet; the first media packet and the first
  // parity packet each set their own cursor.
  m_nCurRtpPos = -1;
  m_nCurFecPos = -1;
  m_dwFecErr = 0;
  m_dwRtpErr = 0;
  m_bActive = 1;
  return 0;
}

u8 CRsRcvFec::RsResetBuf() {
  // Forgets packets and positions but keeps the memory, the callbacks and the SSRC, so the next
  // packet starts the window afresh.
  m_nCurRtpPos = -1;
  m_nCurFecPos = -1;
  m_dwFecErr = 0;
  m_dwRtpErr = 0;
  if (m_ptRtp != nullptr) std::memset(m_ptRtp, 0, sizeof(TRsRtpSlot) * static_cast<size_t>(m_nW));
  if (m_ptFec != nullptr) std::memset(m_ptFec, 0, sizeof(TRsFecSlot) * static_cast<size_t>(m_nF));
  return 1;
}

// Steps forward around the ring, always 0..size - 1: from 30 to 2 in 32 slots is 4. A position
// four behind therefore reads as 28 ahead, and the callers treat such large distances as out of
// range.
s32 CRsRcvFec::Ahead(s32 from, s32 to, s32 size) const { return ((to - from) % size + size) % size; }

// Stores media and parity packets in two rings and tries a repair after each one it keeps. The
// answer is 0 for parity and oversized packets and 1 for media; only rebuilt datagrams leave
// through m_pfnOutput.
u8 CRsRcvFec::RsFilterInsert(u8 byPT, u16 wSeq, const u8* datagram, u16 wLen) {
  using namespace zrt_rs_fec;
  const BOOL32 fec = byPT == ZRT_RS_PT;
  if (!m_bActive) return fec ? 0 : 1;
  if (wLen > ZRT_RS_MAX_PACK) {
    mnet_printf("[RsFilterInsert] wLen = %d Exception \n", wLen);
    return 0;
  }
  // A datagram without a whole RTP header (a P/Q packet without its FEC
  // header) is not kept.
  if (datagram == nullptr || wLen < 12 || (fec && wLen < 24)) return fec ? 0 : 1;
  const u32 ssrc = Be32(datagram + 8);
  // Sequence numbers of another stream have no relation to the stored ones, so old packets must
  // not be mixed into its blocks.
  if (ssrc != m_dwSSRC) {
    m_dwSSRC = ssrc;
    RsResetBuf();
  }
  if (fec) {
    const s32 pos = wSeq % m_nF;
    const u16 base = Be16(datagram + 12);
    const u8 n = datagram[17];
    const u8 top = datagram[18];
    const u8 pq = datagram[19];
    // A block size the work buffers cannot hold is not a block of ours.
    if (n == 0 || n > ZRT_RS_MAX_DATA || n > m_nW) return 0;
    if (m_nCurFecPos == -1) m_nCurFecPos = pos;
    // The slot just behind the cursor belongs to the block closed last. Its second half often
    // arrives after the first was enough, so it is dropped without counting as an error.
    if (pos == (m_nCurFecPos + m_nF - 1) % m_nF) {
      if (m_dwDebug & 0x80000u) {
        mnet_printf("[RsFilterInsert] CurFecPos = %d , CurRtpPos = %d , Pos = %d,  wSeq = %d , wSN = %d , byN = %d , byI = %d wLen = %d\n",
                    m_nCurFecPos, m_nCurRtpPos, pos, wSeq, base, n, pq, wLen);
      }
      return 0;
    }
    // In a window of 32, a distance over 8 is too far ahead or already behind. Ten such packets
    // without a good one between them mean the position is lost, and the window starts over.
    if (Ahead(m_nCurFecPos, pos, m_nF) > m_nF / 4) {
      ++m_dwFecErr;
      mnet_printf("[RsFilterInsert] Error %d , CurFecPos = %d , CurRtpPos = %d , Pos = %d,  wSeq = %d , wSN = %d , byN = %d , byI = %d wLen = %d\n",
                  m_dwFecErr, m_nCurFecPos, m_nCurRtpPos, pos, wSeq, base, n, pq, wLen);
      if (m_dwFecErr >= 10) {
        mnet_printf("[RsFilterInsert] insert Fec Packet Error big than 10 times ,Call RsResetBuf\n");
        RsResetBuf();
      }
      return 0;
    }
    m_dwFecErr = 0;
    if (m_dwDebug & 0x80000u) {
      mnet_printf("[RsFilterInsert] CurFecPos = %d , CurRtpPos = %d , Pos = %d,  wSeq = %d , wSN = %d , byN = %d , byI = %d wLen = %d\n",
                  m_nCurFecPos, m_nCurRtpPos, pos, wSeq, base, n, pq, wLen);
    }
    if (pos != m_nCurFecPos && m_bLossReport && m_nCurRtpPos != -1 && m_pfnResend != nullptr) {
      // Everything before this block that has not arrived is asked for.
      const s32 end = base % m_nW;
      TRsRtpSlot& first = m_ptRtp[m_nCurRtpPos];
      // An empty slot at the cursor has no number of its own, so the count then starts from
      // m_wNextSN, the number after the last cleared block. bReported keeps each gap from being
      // asked for twice.
      u16 sn = first.bPresent ? first.wSeq : m_wNextSN;
      for (s32 i = m_nCurRtpPos, k = 0; i != end && k < m_nW; i = (i + 1) % m_nW, ++k, ++sn) {
        TRsRtpSlot& slot = m_ptRtp[i];
        if (!slot.bPresent && !slot.bReported) {
          m_pfnResend(m_pReceiver, sn, 0);
          slot.bReported = 1;
        }
      }
    }
    TRsFecSlot& slot = m_ptFec[pos];
    // A half of another block left in the slot: the slot starts over.
    if ((slot.tP.bPresent || slot.tQ.bPresent) && (slot.wBaseSN != base || slot.byN != n || slot.wLen != wLen)) {
      std::memset(&slot, 0, sizeof(TRsFecSlot));
    }
    TRsFecHalf& half = pq == 0 ? slot.tP : slot.tQ;
    if (half.bPresent) {
      mnet_printf(pq == 0 ? "[RsFilterInsert] Repeate P Pos = %d OldSN = %d NewSN = %d\n"
                          : "[RsFilterInsert] Repeate Q Pos = %d OldSN = %d NewSN = %d\n",
                  pos, slot.wSeq, wSeq);
      return 0;
    }
    slot.wLen = wLen;
    slot.wSeq = wSeq;
    slot.byFlag = top;
    slot.byN = n;
    slot.wBaseSN = base;
    half.bPresent = 1;
    half.byPQ = pq;
    std::memcpy(half.abyData, datagram, wLen);
    // The half must be stored before this call, because the check counts the parity present in the
    // slot.
    RsCheckResume(ZRT_RS_PT, pos);
    return 0;
  }

  const s32 pos = wSeq % m_nW;
  if (m_nCurRtpPos == -1) m_nCurRtpPos = pos;
  if (m_nCurFecPos != -1) {
    // A media packet more than a third of the window ahead, or behind the cursor, is not stored
    // but still answers 1. Thirty of them in a row reset the window.
    if (Ahead(m_nCurRtpPos, pos, m_nW) > m_nW / 3) {
      if (m_dwDebug & 0x80000u) {
        mnet_printf("[RsFilterInsert] CurFecPos = %d , CurRtpPos = %d , Pos = %d,  wSeq = %d\n", m_nCurFecPos,
                    m_nCurRtpPos, pos, wSeq);
      }
      ++m_dwRtpErr;
      if (m_dwRtpErr >= 30) {
        mnet_printf("[RsFilterInsert] insert error than 30 times, Call ResetBuf \n");
        RsResetBuf();
      }
      return 1;
    }
  }
  m_dwRtpErr = 0;
  if (m_nCurFecPos != -1 && m_bLossReport && m_pfnResend != nullptr) {
    TRsFecSlot& fs = m_ptFec[m_nCurFecPos];
    // With 10 packets in the current block, a media packet 11 slots past the cursor shows that the
    // block is over. What it still lacks is asked for, once per block.
    if ((fs.tP.bPresent || fs.tQ.bPresent) && !fs.bReported && Ahead(m_nCurRtpPos, pos, m_nW) > fs.byN) {
      const s32 start = fs.wBaseSN % m_nW;
      for (s32 i = 0; i < fs.byN; ++i) {
        TRsRtpSlot& slot = m_ptRtp[(start + i) % m_nW];
        const u16 sn = static_cast<u16>(fs.wBaseSN + i);
        if (!(slot.bPresent && slot.wSeq == sn) && !slot.bReported) {
          m_pfnResend(m_pReceiver, sn, 1);
          slot.bReported = 1;
        }
      }
      fs.bReported = 1;
    }
  }
  TRsRtpSlot& slot = m_ptRtp[pos];
  if (!slot.bPresent) {
    slot.wLen = wLen;
    slot.bPresent = 1;
    slot.wSeq = wSeq;
    std::memcpy(slot.abyData, datagram, wLen);
  } else if (m_nCurFecPos != -1 && slot.wSeq != wSeq) {
    mnet_printf("[RsFilterInsert] Repeate RTP Pos = %d OldSN = %d NewSN = %d\n", pos, slot.wSeq, wSeq);
    return 1;
  }
  if (m_nCurFecPos != -1) RsCheckResume(byPT, pos);
  return 1;
}

s32 CRsRcvFec::RsCheckResume(u8 byPT, s32 index) {
  if (byPT == ZRT_RS_PT) return RsCheckBlock(index);
  const u16 seq = m_ptRtp[index].wSeq;
  s32 empties = 0;
  // Searches forward from the current parity position for the block that covers this packet. The
  // third empty slot met, not necessarily in a row, ends the search.
  for (s32 k = 0, i = m_nCurFecPos; k < m_nF; ++k, i = (i + 1) % m_nF) {
    const TRsFecSlot& fs = m_ptFec[i];
    if (!fs.tP.bPresent && !fs.tQ.bPresent) {
      if (++empties >= 3) break;
      continue;
    }
    // The 16-bit difference works across the wrap: with base 65530 and 10 packets, number 3 is 9
    // behind the base and belongs to the block.
    if (static_cast<u16>(seq - fs.wBaseSN) < fs.byN) return RsCheckBlock(i);
  }
  return 0;
}

s32 CRsRcvFec::RsCheckBlock(s32 fec_pos) {
  TRsFecSlot& fs = m_ptFec[fec_pos];
  if (!fs.tP.bPresent && !fs.tQ.bPresent) return 0;
  const s32 n = fs.byN;
  s32 m = 0;
  for (s32 i = 0; i < n; ++i) {
    const TRsRtpSlot& slot = m_ptRtp[(fs.wBaseSN + i) % m_nW];
    // The number is compared as well as the flag, since the slot may hold a packet from another
    // round of the window.
    if (!(slot.bPresent && slot.wSeq == static_cast<u16>(fs.wBaseSN + i))) ++m;
  }
  // f is how many slots ahead a finished block must lie before older blocks are given up, g how
  // far that clearing may reach. Blocks of 5 give 6 and 4, blocks of 40 the minimum of 3 and 2.
  s32 f = 32 / n;
  if (f < 3) f = 3;
  const s32 g = 2 * f / 3;
  const s32 absent = (fs.tP.bPresent ? 0 : 1) + (fs.tQ.bPresent ? 0 : 1);
  s32 answer = 0;
  // m + absent <= 2 says that at least as many parity packets arrived as members are missing: one
  // loss with P alone gives 1 + 1, two losses need both. bRepaired is set before the attempt, so a
  // failed repair is not repeated.
  if (m >= 1 && m + absent <= 2 && !fs.bRepaired) {
    fs.bRepaired = 1;
    if (m_bRecovery) {
      if (!RsResume(fec_pos)) {
        mnet_printf("[RsCheckResume] bResume failed ! \n");
        return 0;
      }
      ++m_dwRecoveredBlocks;
    }
    answer = 1;
  } else if (m == 0) {
    fs.bRepaired = 1;
    answer = 1;
  } else {
    if (fs.tQ.bPresent) {
      m_dwNotRecovered += static_cast<u32>(m);
      ++m_dwFailedBlocks;
      if (m_dwDebug & 0x100000u) {
        mnet_printf("Fail = %d , NotResNum = %d\n", m_dwFailedBlocks, m_dwNotRecovered);
      }
    }
    return 0;
  }
  // The position step.
  if (fec_pos == m_nCurFecPos) {
    PositionStep(fec_pos);
  } else if (Ahead(m_nCurFecPos, fec_pos, m_nF) > f) {
    s32 last = -1;
    // Looks back from g for the last block that has any parity. As g is smaller than f, the
    // finished block itself is never cleared; if no such block is found, nothing moves.
    for (s32 k = g; k >= 0; --k) {
      const s32 i = (m_nCurFecPos + k) % m_nF;
      if (m_ptFec[i].tP.bPresent || m_ptFec[i].tQ.bPresent) {
        last = i;
        break;
      }
    }
    if (last != -1) {
      const TRsFecSlot& lb = m_ptFec[last];
      const u16 next = static_cast<u16>(lb.wBaseSN + lb.byN);
      const s32 rtp_end = next % m_nW;
      const s32 old_fec = m_nCurFecPos;
      const s32 old_rtp = m_nCurRtpPos;
      // Clears the parity slots up to and including that block, then the media slots up to its
      // end. Both cursors must move together, since later checks assume they stand at the same
      // block.
      for (s32 i = old_fec;; i = (i + 1) % m_nF) {
        std::memset(&m_ptFec[i], 0, sizeof(TRsFecSlot));
        if (i == last) break;
      }
      if (old_rtp != -1) {
        for (s32 i = old_rtp, k = 0; i != rtp_end && k < m_nW; i = (i + 1) % m_nW, ++k) {
          std::memset(&m_ptRtp[i], 0, sizeof(TRsRtpSlot));
        }
      }
      m_wNextSN = next;
      m_nCurFecPos = (last + 1) % m_nF;
      m_nCurRtpPos = rtp_end;
      if (m_dwDebug & 0x100000u) {
        mnet_printf("[RsCheckResume] Clear FecPos<%d , %d> , RTPPos<%d %d> , NextFecSN = %d , NextRtpSN = %d\n",
                    old_fec, last, old_rtp, rtp_end, m_nCurFecPos, m_wNextSN);
      }
    }
  }
  return answer;
}

void CRsRcvFec::PositionStep(s32 fec_pos) {
  TRsFecSlot& fs = m_ptFec[fec_pos];
  // Base and size are copied out because the slot they come from is cleared before the last use. A
  // block of 10 from 100 leaves m_wNextSN at 110.
  const u16 base = fs.wBaseSN;
  const u8 n = fs.byN;
  for (s32 i = 0; i < n; ++i) std::memset(&m_ptRtp[(base + i) % m_nW], 0, sizeof(TRsRtpSlot));
  m_wNextSN = static_cast<u16>(base + n);
  m_nCurFecPos = (m_nCurFecPos + 1) % m_nF;
  m_nCurRtpPos = m_wNextSN % m_nW;
  std::memset(&fs, 0, sizeof(TRsFecSlot));
  if (m_dwDebug & 0x100000u) {
    mnet_printf("[RsCheckResume] CurFecPos = %d , m_nCurOrgPos = %d , RtpSN<%d , %d>\n", m_nCurFecPos,
                m_nCurRtpPos, base, static_cast<u16>(base + n - 1));
  }
}

u8 CRsRcvFec::RsResume(s32 fec_pos) {
  using namespace zrt_rs_fec;
  TRsFecSlot& fs = m_ptFec[fec_pos];
  const u16 group_len = fs.wLen;
  const s32 n = fs.byN;
  // 24 bytes cover the 16 header bytes plus the combined packed word's companion fields and
  // timestamp; anything shorter would make the lengths below too small.
  if (group_len < 24 || group_len > ZRT_RS_MAX_PACK) return 0;
  m_wGroupLen = group_len;
  m_byBlockSize = static_cast<u8>(n);
  s32 lost[2] = {-1, -1};
  s32 lost_num = 0;
  u32 ssrc = m_dwSSRC;
  for (s32 i = 0; i < n; ++i) {
    const TRsRtpSlot& slot = m_ptRtp[(fs.wBaseSN + i) % m_nW];
    u8* work = m_apbyWork[i];
    if (slot.bPresent && slot.wSeq == static_cast<u16>(fs.wBaseSN + i)) {
      // A member longer than the block's protected part breaks the block.
      if (slot.wLen > group_len - 12) return 0;
      std::memcpy(work, slot.abyData, slot.wLen);
      std::memset(work + slot.wLen, 0, static_cast<size_t>(group_len - slot.wLen));
      const u8* d = slot.abyData;
      ssrc = Be32(d + 8);
      const u32 ts = Be32(d + 4);
      // Bytes 4..11 of the work copy are replaced by packed word and timestamp, the form the
      // sender encoded. Work byte k then lines up with byte k + 12 of a parity packet.
      PutBe32(work + 4, Packed((d[0] >> 5) & 1u, (d[0] >> 4) & 1u, d[1] >> 7, d[1] & 0x7Fu, slot.wLen));
      PutBe32(work + 8, ts);
    } else {
      if (lost_num >= 2) {
        mnet_printf("[RsResume] Error nLostNum = %d\n", lost_num + 1);
        return 0;
      }
      lost[lost_num++] = i;
    }
  }
  u8* const pw = m_apbyWork[ZRT_RS_P_BUF];
  u8* const qw = m_apbyWork[ZRT_RS_Q_BUF];
  const TRsFecHalf* halves[2] = {&fs.tP, &fs.tQ};
  u8* works[2] = {pw, qw};
  for (s32 h = 0; h < 2; ++h) {
    if (!halves[h]->bPresent) continue;
    const u8* d = halves[h]->abyData;
    u8* w = works[h];
    std::memcpy(w, d + 12, group_len - 12u);
    // The combined packed word: its top byte, the marker of the RTP header,
    // the payload type of bytes 16..19 and the length field of bytes 12..15.
    w[4] = d[18];
    // SetFecRtpHdr spread the combined word over the header, so it is put together again here. The
    // mask on byte 16 removes the X bit that shares it with the payload type.
    w[5] = static_cast<u8>((d[1] & 0x80u) | (d[16] & 0x7Fu));
    w[6] = d[14];
    w[7] = d[15];
  }
  // For a parity packet of 1012 bytes this is 996, the same length the sender protected.
  const u32 span = group_len - 16u;  // work bytes 4 .. group length - 13
  // The members that arrived, with their rows of P and Q.
  const u8* present[ZRT_RS_MAX_DATA];
  s32 lens[ZRT_RS_MAX_DATA];
  u8 coef[2 * ZRT_RS_MAX_DATA];
  s32 count = 0;
  for (s32 i = 0; i < n; ++i) {
    if (i == lost[0] || i == lost[1]) continue;
    present[count] = m_apbyWork[i] + 4;
    lens[count] = static_cast<s32>(span);
    ++count;
  }
  for (s32 c = 0, i = 0; i < n; ++i) {
    if (i == lost[0] || i == lost[1]) continue;
    coef[c] = 1;
    // The factor follows the member's place in the block, not its place among the arrivals: with 4
    // members and the second lost, the Q row is 1, 3, 4.
    coef[count + c] = static_cast<u8>(i + 1);
    ++c;
  }
  const s32 len = static_cast<s32>(span);
  // P is the XOR of all members, so XORing it with those that arrived leaves the lost one. This
  // path is taken even if Q is there too.
  if (lost_num == 1 && fs.tP.bPresent) {
    const u8* all[ZRT_RS_MAX_DATA + 1];
    all[0] = pw + 4;
    std::memcpy(all + 1, present, sizeof(present[0]) * static_cast<size_t>(count));
    zrt_xor_many(m_apbyWork[lost[0]] + 4, all, static_cast<u32>(count) + 1u, span);
  } else if (lost_num == 1 && fs.tQ.bPresent) {
    u8* x = m_apbyWork[lost[0]] + 4;
    // q' = q + the present members' products, then x = div(q', lost + 1):
    // a product with the inverse.
    u8* tmp = pw + 4;  // the P work buffer is free without a P packet
    // With members 5 and 3, Q is 3. If the second is lost, 3 ^ 5 = 6 remains, and 6 / 2 gives back
    // 3.
    std::memcpy(tmp, qw + 4, span);
    alfec_gf::MulAddRows(&tmp, &len, 1, present, lens, count, coef + count);
    std::memset(x, 0, span);
    zrt_gf_mul_add(x, tmp, zrt_gf_div(1, static_cast<u8>(lost[0] + 1)), span);
  } else if (lost_num == 2 && fs.tP.bPresent && fs.tQ.bPresent) {
    // P' and Q' in place of P and Q (both rows in one pass over the
    // members), then
    // D_x = (P' * (y + 1) + Q') / ((x + 1) ^ (y + 1)), D_y = D_x ^ P'.
    u8* pq[2] = {pw + 4, qw + 4};
    const s32 pq_lens[2] = {len, len};
    alfec_gf::MulAddRows(pq, pq_lens, 2, present, lens, count, coef);
    const u8 wx = static_cast<u8>(lost[0] + 1);
    const u8 wy = static_cast<u8>(lost[1] + 1);
    // The two positions differ, so their XOR is nonzero and has an inverse.
    const u8 inv = zrt_gf_div(1, static_cast<u8>(wx ^ wy));
    u8* x = m_apbyWork[lost[0]];
    u8* y = m_apbyWork[lost[1]];
    std::memset(x + 4, 0, span);
    // The division is folded into the factors. For lost members 5 and 3 at positions 1 and 2, P'
    // is 6 and Q' is 3; (6 * 2 ^ 3) / 3 = 15 / 3 = 5, and 5 ^ 6 = 3 is the other.
    const u8 xc[2] = {zrt_gf_mul(wy, inv), inv};
    const u8* pq_in[2] = {pw + 4, qw + 4};
    u8* xs = x + 4;
    alfec_gf::MulAddRows(&xs, &len, 1, pq_in, pq_lens, 2, xc);
    std::memcpy(y + 4, x + 4, span);
    zrt_xor_into(y + 4, pw + 4, span);
  } else {
    return 1;
  }
  for (s32 j = 0; j < lost_num; ++j) {
    const s32 i = lost[j];
    const u16 sn = static_cast<u16>(fs.wBaseSN + i);
    // If the second header fails, the answer is still 1, because the first packet has already been
    // stored and handed out.
    if (!RsSetRtpHdr(i, sn, ssrc)) return j == 0 ? 0 : 1;
    TRsRtpSlot& slot = m_ptRtp[(fs.wBaseSN + i) % m_nW];
    // From here on the rebuilt packet counts as arrived, so a late copy of it is not stored again.
    slot.bPresent = 1;
    slot.wSeq = sn;
  }
  return 1;
}

u8 CRsRcvFec::RsSetRtpHdr(s32 index, u16 wSeq, u32 dwSSRC) {
  using namespace zrt_rs_fec;
  u8* w = m_apbyWork[index];
  // Both words are read before the header is written, because the timestamp moves from byte 8 to
  // byte 4 and the SSRC takes its old place. The content already starts at byte 12.
  const u32 packed = Be32(w + 4);
  const u32 ts = Be32(w + 8);
  const u16 len = static_cast<u16>(packed & 0xFFFFu);
  // A rebuilt length the block cannot hold is garbage, not a datagram.
  if (len > ZRT_RS_MAX_PACK || len < 12 || len > m_wGroupLen - 12) {
    mnet_printf("[RsSetRtpHdr] SN = %d , baseSN = %d\n", wSeq, static_cast<u16>(wSeq - index));
    return 0;
  }
  const u32 pad = packed >> 31;
  const u32 ext = (packed >> 30) & 1u;
  const u32 mark = (packed >> 23) & 1u;
  const u32 pt = (packed >> 16) & 0x7Fu;
  w[0] = static_cast<u8>(0x80u | (pad << 5) | (ext << 4));
  w[1] = static_cast<u8>((mark << 7) | pt);
  PutBe16(w + 2, wSeq);
  PutBe32(w + 4, ts);
  PutBe32(w + 8, dwSSRC);
  ++m_dwRecovered;
  TRsRtpSlot& slot = m_ptRtp[wSeq % m_nW];
  slot.wLen = len;
  // The slot receives its own copy before the output call. The callback's pointer leads into the
  // work buffer, which the next repair overwrites.
  std::memcpy(slot.abyData, w, len);
  if (m_dwDebug & 0x100000u) {
    mnet_printf("[RsSetRtpHdr] TS = %d , SSRC = %d , EX = %d , PAD = %d , PayLoad = %d , SN = %d , Mark = %d , Len = %d\n",
                static_cast<int>(ts), static_cast<int>(dwSSRC), ext, pad, pt, wSeq, mark, len);
  }
  static const u8 kZeroAddr[16] = {};
  if (m_pfnOutput != nullptr) m_pfnOutput(w, len, m_pContext, kZeroAddr);
  return 1;
}
