// The legacy RTP session: packet building, the send queue, the exit into the
// library's packet flow and the receive path. The resend loop buffer and
// its request handlers are in zrt_resend.cpp.

#include "source/media/zrt_impl/zrt_rtp_session.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "source/packetizer/rtp_alfec.h"

namespace zrt {

namespace zrt_rtp_session {

// Process-wide switches of the stack; nothing in the library changes them.
constexpr BOOL32 kRtpCallBackOn = 1;
constexpr s32 kRecvRandomDrop = 0;  // modulus, 0 off
constexpr s32 kSendRandomDrop = 0;
constexpr s32 kSendDiscardSpan = 0;
constexpr s32 kRecvDiscardSpan = 0;

// Debug drops: every span-th packet, or one in `modulus` at random.
inline bool rtp_every(u32 count, s32 span) { return span > 0 && count % static_cast<u32>(span) == 0; }
inline bool rtp_random_hit(s32 modulus) { return modulus > 0 && mnet_rand() % modulus == 0; }

inline u32 rtp_rd32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
inline void rtp_wr32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
// A 32-bit word of a byte buffer rewritten from network to host order.
inline u32 rtp_to_host(u8* p) {
  const u32 v = rtp_rd32(p);
  std::memcpy(p, &v, 4);
  return v;
}

}  // namespace zrt_rtp_session

using namespace zrt::zrt_rtp_session;

u32 ZrtTickGet() { return static_cast<u32>(mnet_time_us() / (1000000u / ZRT_TICKS_PER_SEC)); }

// ---- the exit --------------------------------------------------------------------------------

u16 ZrtNetSend(const TZrtNetSender* holder, const u8* data, s32 len, u32 kind) {
  if (holder == nullptr || holder->m_pMedia == nullptr || data == nullptr || len <= 0 ||
      len > ZRT_RTP_NETPKT_SIZE) {
    return ZRT_ERR_NETSEND;
  }
  mnet_media_t* media = holder->m_pMedia;
  if (media->sendto_cb.func == nullptr) return ZRT_ERR_NETSEND;
  mnet_pkt_t* pkt = mnet_entry_alloc_pkt(media->entry, ZRT_RTP_NETPKT_SIZE);
  if (pkt == nullptr) return ZRT_ERR_NETSEND;
  pkt->headroom = 0;
  alfec_pkt_set_data(pkt, len, mnet_time_us());
  std::memcpy(pkt->pktz.data, data, static_cast<size_t>(len));
  pkt->injected_at = MNET_PKT_TYPE_PACKETIZER;
  pkt->flags = kind;
  const s32 rc = media->sendto_cb.func(media->sendto_cb.data, pkt, 0);
  alfec_pkt_drop(pkt);
  return rc == 0 ? ZRT_OK : ZRT_ERR_NETSEND;
}

// ---- the send queue --------------------------------------------------------------------------

u16 CZrtUnitQueue::Create(s32 unitSize, s32 units) {
  Free();
  if (unitSize <= 0 || units <= 0) return ZRT_ERR_LB_ARG;
  m_pBuf = static_cast<u8*>(std::malloc(static_cast<size_t>(unitSize + 4) * static_cast<size_t>(units)));
  if (m_pBuf == nullptr) return ZRT_ERR_LB_NOMEM;
  m_nUnitSize = unitSize;
  m_nUnits = units;
  Clear();
  return ZRT_OK;
}

void CZrtUnitQueue::Free() {
  std::free(m_pBuf);
  m_pBuf = nullptr;
  m_nUnitSize = m_nUnits = 0;
  Clear();
}

u16 CZrtUnitQueue::Write(const u8* data, s32 len) {
  if (m_pBuf == nullptr) return ZRT_ERR_LB_NOMEM;
  if (data == nullptr || len < 0 || len > m_nUnitSize) return ZRT_ERR_LB_ARG;
  if (m_nCount >= m_nUnits) return ZRT_ERR_LB_FULL;
  u8* unit = m_pBuf + static_cast<size_t>(m_nWrite) * static_cast<size_t>(m_nUnitSize + 4);
  std::memcpy(unit, &len, 4);
  std::memcpy(unit + 4, data, static_cast<size_t>(len));
  m_nWrite = (m_nWrite + 1) % m_nUnits;
  ++m_nCount;
  return ZRT_OK;
}

u16 CZrtUnitQueue::Read(u8* dst, s32 cap, s32* len) {
  if (m_pBuf == nullptr) return ZRT_ERR_LB_NOMEM;
  if (dst == nullptr || len == nullptr) return ZRT_ERR_LB_ARG;
  if (m_nCount == 0) return ZRT_ERR_LB_EMPTY;
  u8* unit = m_pBuf + static_cast<size_t>(m_nRead) * static_cast<size_t>(m_nUnitSize + 4);
  s32 n = 0;
  std::memcpy(&n, unit, 4);
  if (n < 0 || n > m_nUnitSize || n > cap) {
    mnet_printf("[debug0623]readlen=%d, sublen=%d, readpos=%d writepos=%d\n", static_cast<int>(n),
                static_cast<int>(m_nUnitSize), static_cast<int>(m_nRead), static_cast<int>(m_nWrite));
    return ZRT_ERR_LB_LEN;
  }
  std::memcpy(dst, unit + 4, static_cast<size_t>(n));
  *len = n;
  m_nRead = (m_nRead + 1) % m_nUnits;
  --m_nCount;
  return ZRT_OK;
}

void CZrtUnitQueue::Clear() {
  m_nRead = m_nWrite = m_nCount = 0;
}

// ---- life cycle --------------------------------------------------------------------------------

CZrtRtp::CZrtRtp()
    : m_pCRsSndFec(new (std::nothrow) CRsSndFec()),
      m_bRsOn(0),
      m_pCRsRcvFec(new (std::nothrow) CRsRcvFec()),
      m_bRsRcvActive(0),
      m_dwRecvBytesSinceReport(0),
      m_wSeq(0xFFFF),
      m_dwDebugFlags(0),
      m_pcRtcp(nullptr),
      m_ptNetSender(nullptr),
      m_bQueue(false),
      m_dwLocalIP(0),
      m_wLocalPort(0),
      m_tRemoteList{},
      m_dwSSRC(0),
      m_pbySendBuf(nullptr),
      m_pCallBack(nullptr),
      m_pContext(nullptr),
      m_bRlbOn(0),
      m_pLock(mnet_os_sem_create(1)),
      m_pbyRlbScratch(nullptr),
      m_nRlbSlots(0),
      m_ptRlbSlots(nullptr),
      m_pbyRlbBlock(nullptr),
      m_wRlbLastSeq(0),
      m_dwSentPackets(0),
      m_pRawHook(nullptr),
      m_qwSentBytes(0),
      m_dwRecvPackets(0),
      m_qwRecvBytes(0),
      m_qwRecvBytesAtAck(0),
      m_tPace(),
      m_nRedStep(0),
      m_nRedCount(0) {}

CZrtRtp::~CZrtRtp() {
  FreeBuf();
  delete m_ptNetSender;
  m_ptNetSender = nullptr;
  if (m_pLock != nullptr) mnet_os_sem_destroy(m_pLock);
  m_pLock = nullptr;
  delete m_pCRsSndFec;
  delete m_pCRsRcvFec;
}

void CZrtRtp::Lock() const {
  if (m_pLock != nullptr) mnet_os_sem_wait(m_pLock);
}
void CZrtRtp::Unlock() const {
  if (m_pLock != nullptr) mnet_os_sem_post(m_pLock);
}

bool CZrtRtp::RsSendOn() const { return m_pCRsSndFec != nullptr && m_pCRsSndFec->m_bActive != 0; }

void CZrtRtp::FreeBuf() {
  // The manager's lock comes before the session's.
  if (m_tPace.m_bPaced != 0) {
    (void)LeaveSendManager();
    m_tPace.m_bPaced = 0;
  }
  Lock();
  m_cQueue.Free();
  m_bQueue = false;
  std::free(m_pbySendBuf);
  m_pbySendBuf = nullptr;
  FreeResendBuffer();
  m_dwSSRC = 0;
  m_wSeq = 0xFFFF;
  __atomic_store_n(&m_dwRecvBytesSinceReport, 0u, __ATOMIC_RELAXED);
  m_dwSentPackets = 0;
  m_qwSentBytes = 0;
  m_dwRecvPackets = 0;
  m_qwRecvBytes = 0;
  m_qwRecvBytesAtAck = 0;
  m_dwLocalIP = 0;
  m_wLocalPort = 0;
  m_tRemoteList = TZrtRemoteList{};
  Unlock();
}

u16 CZrtRtp::Create(u32 dwSSRC, BOOL32 bQueue, u32 dwUnused) {
  (void)dwUnused;
  FreeBuf();
  if (dwSSRC == 0) return ZRT_ERR_SSRC_ZERO;
  m_dwSSRC = dwSSRC;
  m_wSeq = 0xFFFF;
  __atomic_store_n(&m_dwRecvBytesSinceReport, 0u, __ATOMIC_RELAXED);
  if (bQueue == 1) {
    const u16 rc = m_cQueue.Create(ZRT_RTP_PACK_MAX, ZRT_RTP_QUEUE_UNITS);
    if (rc != ZRT_OK) {
      FreeBuf();
      return rc == ZRT_ERR_LB_NOMEM ? ZRT_ERR_NOMEM : ZRT_ERR_QUEUE_SIZE;
    }
    m_bQueue = true;
  }
  m_pbySendBuf = static_cast<u8*>(std::malloc(ZRT_RTP_PACK_MAX));
  if (m_pbySendBuf == nullptr) return ZRT_ERR_NOMEM;
  m_dwRecvPackets = 0;
  m_qwRecvBytes = 0;
  return ZRT_OK;
}

u16 CZrtRtp::SetNetSender(mnet_media_t* media) {
  delete m_ptNetSender;
  m_ptNetSender = nullptr;
  if (media == nullptr) return ZRT_OK;
  m_ptNetSender = new (std::nothrow) TZrtNetSender{media};
  return m_ptNetSender == nullptr ? ZRT_ERR_NETSENDER : ZRT_OK;
}

u16 CZrtRtp::SetRedundancy(s32 count, s32 step) {
  if (count < 0 || step < 0) return ZRT_ERR_PARAM;
  m_nRedCount = count;
  m_nRedStep = step;
  return ZRT_OK;
}

u16 CZrtRtp::SetSendManager(BOOL32 enable, s32 bitRate) {
  if (!enable) {
    (void)LeaveSendManager();
    m_tPace.m_bPaced = 0;
    return ZRT_OK;
  }
  const u16 rc = zrt_send_manager_add(this);
  if (rc == ZRT_OK) {
    zrt_pace_join(&m_tPace, bitRate);
  } else {
    m_tPace.m_bPaced = 0;
  }
  return rc;
}

u16 CZrtRtp::LeaveSendManager() { return zrt_send_manager_remove(this); }

void CZrtRtp::SetDebugFlags(u32 flags) {
  m_dwDebugFlags = flags;
  if (m_pCRsRcvFec != nullptr) m_pCRsRcvFec->SetDebug(flags);
  if (RsSendOn()) m_pCRsSndFec->SetDebug(flags);
}

void CZrtRtp::GetStatus(TAdvancedSndInfo* info) const {
  if (info == nullptr) return;
  info->m_dwRedundantCount = static_cast<u32>(m_nRedCount);
  info->m_dwRedundantDistance = static_cast<u32>(m_nRedStep);
  info->m_bPaced = m_tPace.m_bPaced;
  info->m_dwRLBUnitNum = static_cast<u32>(m_nRlbSlots);
  info->m_dwSSRC = m_dwSSRC;
}

void CZrtRtp::SetRemoteList(const TZrtRemoteList* list) {
  if (list != nullptr) m_tRemoteList = *list;
}
void CZrtRtp::GetRemoteList(TZrtRemoteList* list) const {
  if (list != nullptr) *list = m_tRemoteList;
}

void CZrtRtp::ResetStatistics() {
  m_dwLocalIP = 0;
  m_wLocalPort = 0;
  m_dwRecvPackets = 0;
  __atomic_store_n(&m_qwRecvBytes, 0ull, __ATOMIC_RELAXED);
}

u32 CZrtRtp::TakeRecvBytesSinceReport() { return __atomic_exchange_n(&m_dwRecvBytesSinceReport, 0u, __ATOMIC_RELAXED); }

u32 CZrtRtp::GetAvgPackLen() const {
  if (m_dwSentPackets == 0) return 1450;
  return static_cast<u32>(m_qwSentBytes / m_dwSentPackets);
}

// ---- send ----------------------------------------------------------------------------------------

u16 CZrtRtp::CheckPackLen(const TRtpPack* pack, s32* headLen) const {
  s32 h = ZRT_RTP_HDR_LEN;
  if (pack->m_byExtence == 1) {
    if (pack->m_nExSize < 0 || pack->m_nExSize > ZRT_RTP_EXT_MAX_WORDS) return ZRT_ERR_LB_LEN;
    h = 16 + 4 * pack->m_nExSize;
  }
  if (pack->m_nRealSize < 0 || h + pack->m_nRealSize > ZRT_RTP_WRITE_MAX) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) {
      mnet_printf("HeadLen=%d, RealSize=%d\n", static_cast<int>(h), static_cast<int>(pack->m_nRealSize));
    }
    return ZRT_ERR_LB_LEN;
  }
  *headLen = h;
  return ZRT_OK;
}

u16 CZrtRtp::SendOnePacket(const u8* data, s32 len, u32 timestamp) {
  ++m_dwSentPackets;
  m_qwSentBytes += static_cast<u64>(len);
  if (rtp_every(m_dwSentPackets, kSendDiscardSpan)) return ZRT_OK;
  const u16 rc = ZrtNetSend(m_ptNetSender, data, len, ZRT_NET_KIND_DATA);
  if (m_pcRtcp != nullptr) (void)m_pcRtcp->UpdateSend(len, timestamp);
  return rc;
}

u16 CZrtRtp::PutToQueue(const u8* data, s32 len) {
  if (!m_bQueue) return ZRT_ERR_QUEUE_PUT;
  return m_cQueue.Write(data, len) == ZRT_OK ? ZRT_OK : ZRT_ERR_QUEUE_PUT;
}

u16 CZrtRtp::Write(TRtpPack* pack, BOOL32 bSendNow, BOOL32 bKeepNum) {
  if (pack == nullptr) return ZRT_ERR_PARAM;
  Lock();
  if (m_dwSSRC == 0 || m_pcRtcp == nullptr || m_pbySendBuf == nullptr) {
    Unlock();
    return ZRT_ERR_NOT_READY;
  }
  s32 headLen = 0;
  u16 rc = CheckPackLen(pack, &headLen);
  if (rc != ZRT_OK) {
    Unlock();
    return rc;
  }
  if (pack->m_nRealSize > 0 && pack->m_pPackData == nullptr) {
    Unlock();
    return ZRT_ERR_PARAM;
  }
  const bool ext = pack->m_byExtence == 1;
  u16 seq;
  u32 ssrc;
  if (bKeepNum) {
    seq = pack->m_wSequence;
    ssrc = pack->m_dwSSRC;
  } else {
    seq = ++m_wSeq;
    ssrc = m_dwSSRC;
  }
  const u32 w0 = (2u << 30) | ((pack->m_byPadFlag != 0 ? 1u : 0u) << 29) | ((ext ? 1u : 0u) << 28) |
                 ((pack->m_byMark != 0 ? 1u : 0u) << 23) | (static_cast<u32>(pack->m_byPayload & 0x7F) << 16) | seq;
  // Copy form when the caller left too little room in front of the payload.
  u8* out;
  if (pack->m_nPreBufLen < headLen || pack->m_pPackData == nullptr) {
    out = m_pbySendBuf;
    if (pack->m_nRealSize > 0) std::memmove(out + headLen, pack->m_pPackData, static_cast<size_t>(pack->m_nRealSize));
  } else {
    out = pack->m_pPackData - headLen;
  }
  rtp_wr32(out, w0);
  rtp_wr32(out + 4, pack->m_dwTimeStamp);
  rtp_wr32(out + 8, ssrc);
  if (ext) {
    rtp_wr32(out + 12, static_cast<u32>(pack->m_nExSize) & 0xFFFFu);
    if (pack->m_nExSize > 0) {
      if (pack->m_pExtData != nullptr) {
        std::memcpy(out + 16, pack->m_pExtData, static_cast<size_t>(4 * pack->m_nExSize));
      } else {
        std::memset(out + 16, 0, static_cast<size_t>(4 * pack->m_nExSize));
      }
    }
  }
  const s32 len = headLen + pack->m_nRealSize;
  if (!bKeepNum) (void)SaveToRLB(seq, pack->m_dwTimeStamp, out, len);

  TRsPackInfo info{};
  const bool rs = RsSendOn();
  if (rs) {
    info.m_byPadFlag = pack->m_byPadFlag;
    info.m_byExtence = pack->m_byExtence;
    info.m_byMark = pack->m_byMark;
    info.m_byPayload = pack->m_byPayload;
    info.m_dwTimeStamp = pack->m_dwTimeStamp;
  }
  if (bSendNow) {
    rc = SendOnePacket(out, len, pack->m_dwTimeStamp);
    if (rs && m_pCRsSndFec->RsFecRtpPacket(&info, ssrc, seq, out, static_cast<u16>(len)) == 1) {
      const s32 fl = m_pCRsSndFec->FecPacketLen();
      (void)SendOnePacket(m_pCRsSndFec->PPacket(), fl, pack->m_dwTimeStamp);
      (void)SendOnePacket(m_pCRsSndFec->QPacket(), fl, pack->m_dwTimeStamp);
    }
    if (m_nRedCount > 0 && ResendEnabled() && m_pbyRlbScratch != nullptr) {
      for (s32 i = 1; i <= m_nRedCount; ++i) {
        const u16 s = static_cast<u16>(m_wSeq - i * m_nRedStep);
        s32 n = 0;
        if (ReadRLBBySN(m_pbyRlbScratch, &n, 0, s) != ZRT_OK) continue;
        (void)SendOnePacket(m_pbyRlbScratch, n, rtp_rd32(m_pbyRlbScratch + 4));
      }
    }
  } else {
    rc = PutToQueue(out, len);
    if (rs && m_pCRsSndFec->RsFecRtpPacket(&info, ssrc, seq, out, static_cast<u16>(len)) == 1) {
      const s32 fl = m_pCRsSndFec->FecPacketLen();
      (void)PutToQueue(m_pCRsSndFec->PPacket(), fl);
      (void)PutToQueue(m_pCRsSndFec->QPacket(), fl);
    }
  }
  Unlock();
  return rc;
}

u16 CZrtRtp::SendAll() {
  if (m_tPace.m_bPaced != 0) return ZRT_OK;
  s32 sent = 0;
  return Send(0x7FFFFFFF, &sent);
}

u16 CZrtRtp::Send(s32 budget, s32* sent) {
  if (sent != nullptr) *sent = 0;
  if (!m_bQueue || m_ptNetSender == nullptr || m_pcRtcp == nullptr || m_pbySendBuf == nullptr) {
    return ZRT_ERR_NOT_READY;
  }
  s32 sum = 0;
  u16 rc = ZRT_OK;
  while (sum < budget) {
    s32 n = 0;
    if (m_cQueue.Read(m_pbySendBuf, ZRT_RTP_PACK_MAX, &n) != ZRT_OK) break;
    ++m_dwSentPackets;
    m_qwSentBytes += static_cast<u64>(n);
    sum += n;
    if (rtp_every(m_dwSentPackets, kSendDiscardSpan)) continue;
    if (rtp_random_hit(kSendRandomDrop)) continue;
    rc = ZrtNetSend(m_ptNetSender, m_pbySendBuf, n, ZRT_NET_KIND_DATA);
    if (rc == ZRT_OK) {
      const u32 ts = n >= 8 ? rtp_rd32(m_pbySendBuf + 4) : 0;
      const u16 u = m_pcRtcp->UpdateSend(n, ts);
      if (u != ZRT_OK) {
        rc = u;
        break;
      }
    } else if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) {
      mnet_printf("[CZrtRtp::Send] Write And Then Send Rtp Error, ErrCode=%d   \n", static_cast<int>(rc));
    }
  }
  if (sent != nullptr) *sent = sum;
  return rc;
}

u16 CZrtRtp::SendPackets(s32 count) {
  if (!m_bQueue || m_ptNetSender == nullptr || m_pcRtcp == nullptr || m_pbySendBuf == nullptr) {
    return ZRT_ERR_NOT_READY;
  }
  if (m_cQueue.Count() == 0) return ZRT_OK;
  u16 rc = ZRT_OK;
  for (s32 i = 0; i < count; ++i) {
    s32 n = 0;
    if (m_cQueue.Read(m_pbySendBuf, ZRT_RTP_PACK_MAX, &n) != ZRT_OK) break;
    ++m_dwSentPackets;
    m_qwSentBytes += static_cast<u64>(n);
    if (rtp_every(m_dwSentPackets, kSendDiscardSpan)) continue;
    if (rtp_random_hit(kSendRandomDrop)) continue;
    rc = ZrtNetSend(m_ptNetSender, m_pbySendBuf, n, ZRT_NET_KIND_DATA);
    if (rc == ZRT_OK) {
      const u16 u = m_pcRtcp->UpdateSend(n, n >= 8 ? rtp_rd32(m_pbySendBuf + 4) : 0);
      if (u != ZRT_OK) return u;
    } else if (m_dwDebugFlags & ZRT_RTP_DBG_SEND) {
      mnet_printf("[CZrtRtp::Send] Write And Then Send Rtp Error, ErrCode=%d\t \n", static_cast<int>(rc));
    }
  }
  return rc;
}

namespace zrt_rtp_session {
void paced_drain(void* session, s32 allowance, s32* sent) {
  (void)static_cast<CZrtRtp*>(session)->Send(allowance, sent);
}
}  // namespace zrt_rtp_session

void CZrtRtp::PacedSend(u32 nowMs) {
  Lock();
  zrt_pace_step(&m_tPace, nowMs, zrt_rtp_session::paced_drain, this);
  Unlock();
}

// ---- receive -------------------------------------------------------------------------------------

void CZrtRtp::DealData(u8* data, s32 len, const TZrtNetAddr* src, BOOL32 internal) {
  if (data == nullptr || len < ZRT_RTP_HDR_LEN) return;
  __atomic_add_fetch(&m_dwRecvBytesSinceReport, static_cast<u32>(len + 28), __ATOMIC_RELAXED);
  if ((data[0] >> 6) != 2) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) mnet_printf("DealData unknown rtp version\n");
    return;
  }
  if (m_pRawHook != nullptr) m_pRawHook(data, len);
  ++m_dwRecvPackets;
  if (kRecvDiscardSpan > 0) {
    if (rtp_every(m_dwRecvPackets, kRecvDiscardSpan)) {
      if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
        mnet_printf("dropped this rtp packet by medianet. g_nRtpRcvDiscardSpan = %d \n", kRecvDiscardSpan);
      }
      return;
    }
  } else if (!internal && rtp_random_hit(kRecvRandomDrop)) {
    return;
  }
  if (!internal && m_bRsRcvActive != 0 && m_pCRsRcvFec != nullptr && len <= ZRT_RTP_PACK_MAX) {
    const u8 pt = data[1] & 0x7F;
    const u16 seq = static_cast<u16>((data[2] << 8) | data[3]);
    if (m_pCRsRcvFec->RsFilterInsert(pt, seq, data, static_cast<u16>(len)) == 0) return;
  }
  __atomic_add_fetch(&m_qwRecvBytes, static_cast<u64>(len), __ATOMIC_RELAXED);

  const s32 cc = data[0] & 0x0F;
  const s32 headLen = ZRT_RTP_HDR_LEN + 4 * cc;
  // A contributing-source list that runs past the datagram is not a packet.
  if (headLen > len) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
      mnet_printf("[CZrtRtp::DealData] RTP REALSIZE EXCEPTION:m_nRealSize=%d   \n", static_cast<int>(len - headLen));
    }
    return;
  }
  const u32 w0 = rtp_to_host(data);
  const u32 ts = rtp_to_host(data + 4);
  const u32 ssrc = rtp_to_host(data + 8);
  for (s32 i = 0; i < cc; ++i) (void)rtp_to_host(data + 12 + 4 * i);

  TRtpPack pack{};
  pack.m_byMark = static_cast<u8>((w0 >> 23) & 1u);
  pack.m_byExtence = static_cast<u8>((w0 >> 28) & 1u);
  pack.m_byPadFlag = static_cast<u8>((w0 >> 29) & 1u);
  pack.m_byPayload = static_cast<u8>((w0 >> 16) & 0x7Fu);
  pack.m_wSequence = static_cast<u16>(w0 & 0xFFFFu);
  pack.m_dwTimeStamp = ts;
  pack.m_dwSSRC = ssrc;
  pack.m_pPackData = data + headLen;
  pack.m_nRealSize = len - headLen;
  pack.m_nPreBufLen = 0;

  m_dwSSRC = ssrc;
  if (m_pcRtcp != nullptr) (void)m_pcRtcp->UpdateRecv(ssrc, ZrtTickGet(), ts, pack.m_wSequence);

  if (pack.m_byExtence) {
    if (pack.m_nRealSize < 8) {
      if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
        mnet_printf("[CZrtRtp::DealData] RTP REALSIZE EXCEPTION:m_nRealSize=%d In Extence   \n",
                    static_cast<int>(pack.m_nRealSize));
      }
      return;
    }
    const u32 xw = rtp_to_host(pack.m_pPackData);
    pack.m_nExSize = static_cast<s32>(xw & 0xFFFFu);
    pack.m_pExtData = pack.m_pPackData + 4;
    pack.m_pPackData += 4 * (pack.m_nExSize + 1);
    pack.m_nRealSize -= 4 * (pack.m_nExSize + 1);
  }
  if (pack.m_nRealSize < 0 || pack.m_nRealSize > ZRT_RTP_RECV_PAYLOAD_MAX) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
      mnet_printf("[CZrtRtp::DealData] RTP REALSIZE EXCEPTION:m_nRealSize=%d   \n", static_cast<int>(pack.m_nRealSize));
    }
    return;
  }
  if (m_dwDebugFlags & ZRT_RTP_DBG_PACKET) {
    mnet_printf(
        "[CZrtRtp::DealData] RTP Info:SrcIp=%x SrcPort=%d DstIp=%x DstPort=%d m_nRealSize=%d, Padding Bit=%d,  "
        "m_byExtence=%d, m_dwTimeStamp=%u, m_wSequence=%d, m_byPayload=%d, m_dwSSRC=%d, m_byMark=%d   \n",
        src != nullptr ? src->m_dwIP : 0u, src != nullptr ? src->m_wPort : 0, m_dwLocalIP, m_wLocalPort,
        static_cast<int>(pack.m_nRealSize), pack.m_byPadFlag, pack.m_byExtence, pack.m_dwTimeStamp, pack.m_wSequence,
        pack.m_byPayload, static_cast<int>(pack.m_dwSSRC), pack.m_byMark);
  }
  if (m_pCallBack != nullptr && kRtpCallBackOn) {
    m_pCallBack(&pack, m_pContext);
  } else if (m_pCallBack != nullptr) {
    if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
      mnet_printf("g_bRtpCallBack == 0. sn=%d, ssrc=%d, ts=%d \n", pack.m_wSequence, static_cast<int>(ssrc),
                  static_cast<int>(ts));
    }
  } else if (m_dwDebugFlags & ZRT_RTP_DBG_RECV) {
    mnet_printf("[CZrtRtp::DealData] m_pCallBack == NULL. sn=%d, ssrc=%d, ts=%d \n", pack.m_wSequence,
                static_cast<int>(ssrc), static_cast<int>(ts));
  }
}

void RtpCallBackProc(u8* data, s32 len, void* context, const TZrtNetAddr* src) {
  if (context == nullptr) {
    mnet_printf("[RtpCallBackProc] dwContext == 0   \n");
    return;
  }
  const BOOL32 internal = (src == nullptr || (src->m_dwIP == 0 && src->m_wPort == 0)) ? 1 : 0;
  static_cast<CZrtRtp*>(context)->DealData(data, len, src, internal);
}

void CZrtRtp::RunLocked(void (*fn)(void*), void* arg) {
  if (fn == nullptr) return;
  Lock();
  fn(arg);
  Unlock();
}

}  // namespace zrt
