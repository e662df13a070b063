// The receive packet buffer of CZrtNetRcv (see zrt_pkt_buf.h). Everything
// here runs under the receiver's lock.

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/common/mnet_bits.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

namespace zrt_pkt_buf {

// Slot distance from a to b walking forward (0..slots-1).
inline s32 Dist(s32 a, s32 b, s32 slots) { return ((b - a) % slots + slots) % slots; }
inline s32 Next(s32 i, s32 slots) { return i + 1 >= slots ? 0 : i + 1; }
inline s32 Prev(s32 i, s32 slots) { return i == 0 ? slots - 1 : i - 1; }
inline bool IsMpeg4(u8 pt) { return pt == ZRT_PT_VIDEO33 || pt == ZRT_PT_MP4; }

}  // namespace zrt_pkt_buf

s32 zrt_pkt_buf_slots_for_span(u32 span_ms, BOOL32 audio) {
  const u64 target = audio ? span_ms / 20u : static_cast<u64>(span_ms) * 50u / 40u;
  for (s32 k = 0; k <= 9; ++k) {
    const s32 slots = ZRT_MIN_SLOTS << k;
    if (static_cast<u64>(slots) >= target) return slots;
  }
  return ZRT_MAX_SLOTS;
}

u16 CZrtNetRcv::CreatePackBuff(u32 span_ms) {
  const s32 slots = zrt_pkt_buf_slots_for_span(span_ms, m_bAudioMode);
  if (m_atPackets != nullptr) {
    for (s32 i = 0; i < m_nSlotNum; ++i) m_atPackets[i].m_ptData = nullptr;  // the re-cut below forfeits them
  }
  if (slots > m_nSlotCapacity) {
    free(m_atPackets);
    m_atPackets = static_cast<TPackSlot*>(calloc(static_cast<size_t>(slots), sizeof(TPackSlot)));
    if (m_atPackets == nullptr) {
      m_nSlotCapacity = m_nSlotNum = 0;
      return ZRT_ERR_RCV_NOMEM;
    }
    m_nSlotCapacity = slots;
  }
  m_nSlotNum = slots;
  m_nCurFrameStartPos = -1;
  m_nBuffFrameNum = 0;
  memset(m_atPackets, 0, sizeof(TPackSlot) * static_cast<size_t>(slots));
  const bool ok = m_bAudioMode ? m_cPackBlocks.Create(ZRT_AUDIO_BLOCK_SIZE, static_cast<u32>(slots))
                               : m_cPackBlocks.Create(ZRT_VIDEO_BLOCK_SIZE, static_cast<u32>(slots) * 1450u / 512u);
  return ok ? 0 : ZRT_ERR_RCV_NOMEM;
}

void CZrtNetRcv::ResetRcvBuff() {
  m_nCurFrameStartPos = -1;
  if (Debug(ZRT_RCV_DBG_SETUP)) {
    mnet_printf("[PayLoad: %d] Block Buff, FreeBlocks:%u, MinFreeBlocks:%u\n", m_byLastPT,
                m_cPackBlocks.GetFreeBlockNum(), m_cPackBlocks.GetMinFreeBlockNum());
  }
  if (m_atPackets != nullptr) {
    for (s32 i = 0; i < m_nSlotNum; ++i) {
      TPackSlot& s = m_atPackets[i];
      if (s.m_ptData != nullptr) m_cPackBlocks.FreeBuff(s.m_ptData);
      s = TPackSlot{};
    }
  }
  m_nBuffFrameNum = 0;
  m_nOldPackNum = 0;
  m_nFrameInterval = 0;
  m_dwMpeg4PackSize = 0;
  AdvanceFrameID();
  FecReset();
  m_nLastDeliveredSeq = -1;
  if (m_pbyFrameBuf != nullptr) memset(m_pbyFrameBuf, 0, ZRT_H264_SHORT_TABLE);
}

void CZrtNetRcv::InitRSCursors() {
  if (m_nCurFrameStartPos < 0 || m_atPackets == nullptr) return;
  const TPackSlot& s = m_atPackets[m_nCurFrameStartPos];
  for (TRSCursor& c : m_atRSCursor) c = TRSCursor{s.m_wSequence, s.m_dwTimeStamp};
}

bool CZrtNetRcv::CheckPacket(TRtpPack* pack) {
  if (m_atPackets == nullptr || m_nSlotNum <= 0) return false;
  const s32 slots = m_nSlotNum;
  if (pack->m_dwSSRC == m_dwLastSSRC && pack->m_byPayload == m_byLastPT) {
    if (m_nCurFrameStartPos < 0) {
      m_nOldPackNum = 0;
      return true;
    }
    const TPackSlot& start = m_atPackets[m_nCurFrameStartPos];
    u32 gap = static_cast<u16>(pack->m_wSequence - start.m_wSequence);
    if (pack->m_dwTimeStamp == start.m_dwTimeStamp && static_cast<s16>(gap) < 0) {
      gap = static_cast<u16>(start.m_wSequence - pack->m_wSequence);
    }
    if (static_cast<s32>(gap) > 65535 - 2 * slots) {
      if (Debug(ZRT_RCV_DBG_OLD)) {
        mnet_printf("[PayLoad: %d] Old packet not insert: CurSN=%d, CurTS=%u, ThisSN=%u, ThisTS=%u\n", m_byLastPT,
                    start.m_wSequence, start.m_dwTimeStamp, pack->m_wSequence, pack->m_dwTimeStamp);
      }
      if (++m_nOldPackNum > ZRT_MAX_OLD_PACKETS) {
        mnet_printf("[PayLoad: %d] Continue SN Error count=100, Reset recv buff. SN=%d, CurSN=%u\n", m_byLastPT,
                    pack->m_wSequence, start.m_wSequence);
        ResetRcvBuff();
      }
      return false;
    }
    if (static_cast<s32>(gap) > slots) {
      if (Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf("[PayLoad: %d] immense sn gap packet, Reset recv buff: CurSN=%u, CurTS=%u, ThisSN=%u, ThisTS=%u\n",
                    m_byLastPT, start.m_wSequence, start.m_dwTimeStamp, pack->m_wSequence, pack->m_dwTimeStamp);
      }
      ResetRcvBuff();
      return true;
    }
    const u32 now = static_cast<u32>(mnet_time_us() / 10000u);
    if (m_bAudioMode && (now - m_dwLastInsertTick) * 1000u / 100u > 1000u) {
      if (Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf("[PayLoad: %d] dwRcvSpanTime > 1000ms, Reset recv buff: CurSN=%u, CurTS=%u, ThisSN=%u, ThisTS=%u\n",
                    m_byLastPT, start.m_wSequence, start.m_dwTimeStamp, pack->m_wSequence, pack->m_dwTimeStamp);
      }
      ResetRcvBuff();
      return true;
    }
    if (Debug(ZRT_RCV_DBG_OLD) && pack->m_dwTimeStamp < start.m_dwTimeStamp) {
      mnet_printf("Timestamp is less than Cur. TimeStamp=%u SN=%d, CurTS=%u, CurSN=%d\n", pack->m_dwTimeStamp,
                  pack->m_wSequence, start.m_dwTimeStamp, start.m_wSequence);
    }
    m_nOldPackNum = 0;
    return true;
  }

  // A new stream: the blocks are shaped for its codec.
  m_bFecMode = 0;
  ResetRcvBuff();
  const u8 pt = pack->m_byPayload;
  if (zrt_pkt_buf::IsMpeg4(pt)) {
    if (m_cPackBlocks.GetBlockSize() < ZRT_MPEG4_BLOCK_SIZE) {
      u32 span = 300;
      if (m_bRepeatSnd) {
        span = m_tRSParam.m_wRejectTimeSpan;
        if (span < 300) span = 300;
        if (span > 2000) span = 2000;
      }
      if (!m_cPackBlocks.Create(ZRT_MPEG4_BLOCK_SIZE, span / 40u)) return false;
    }
  } else if (pt == ZRT_PT_XOR_FEC) {
    if (m_cPackBlocks.GetBlockSize() != ZRT_FEC_BLOCK_SIZE &&
        !m_cPackBlocks.Create(ZRT_FEC_BLOCK_SIZE, static_cast<u32>(m_nSlotNum))) {
      return false;
    }
    if (!FecPrepare()) return false;
    m_bFecMode = 1;
  } else if (m_bAudioMode) {
    if (m_cPackBlocks.GetBlockSize() > ZRT_AUDIO_BLOCK_SIZE) m_cPackBlocks.ReBuild(ZRT_AUDIO_BLOCK_SIZE);
  } else {
    if (m_cPackBlocks.GetBlockSize() > ZRT_VIDEO_BLOCK_SIZE) m_cPackBlocks.ReBuild(ZRT_VIDEO_BLOCK_SIZE);
  }
  if (Debug(ZRT_RCV_DBG_DROP)) {
    mnet_printf("this:0x%x SSRC(%u) Payload(%u) -> SSRC(%u) Payload(%u)\n",
                static_cast<u32>(reinterpret_cast<uintptr_t>(this)), m_dwLastSSRC, m_byLastPT, pack->m_dwSSRC, pt);
  }
  m_dwLastSSRC = pack->m_dwSSRC;
  m_byLastPT = pt;
  m_bModeRecheck = 1;
  return true;
}

s32 CZrtNetRcv::InsertPacket(TRtpPack* pack) {
  const s32 slots = m_nSlotNum;
  const s32 slot = pack->m_wSequence % slots;
  TPackSlot* s = &m_atPackets[slot];
  if (s->m_bUsed) {
    if (s->m_wSequence != pack->m_wSequence && Debug(ZRT_RCV_DBG_INSERT_ERR)) {
      mnet_printf("[PayLoad: %d]InsertPacket 7 error. Pos %d Used sn:%u(%u)\n", m_byLastPT, slot, pack->m_wSequence,
                  s->m_wSequence);
    }
    return -1;
  }
  const u8 pt = pack->m_byPayload;
  const u8* payload = pack->m_pPackData;
  const s32 size = pack->m_nRealSize;
  u8 header[ZRT_SLOT_HEADER_COPY] = {};
  s32 header_len = 0;
  u32 key = 0;
  switch (pt) {
    case ZRT_PT_H261:
      header_len = 4;
      break;
    case ZRT_PT_H263:
      header_len = size >= 1 ? static_cast<s32>(CZrtPayloadCheck::H263HeaderLen(payload[0])) : 0;
      if (header_len == 0) return -1;
      break;
    case ZRT_PT_H263PLUS:
      if (size < 2 || (payload[0] & 0xF8u) != 0) return -1;
      header_len = 2;
      break;
    case ZRT_PT_VIDEO33:
    case ZRT_PT_MP4:
      if (pack->m_nExSize >= 0 && pack->m_nExSize * 4 <= ZRT_SLOT_HEADER_COPY && pack->m_pExtData != nullptr) {
        memcpy(header, pack->m_pExtData, static_cast<size_t>(pack->m_nExSize) * 4u);
      }
      break;
    case ZRT_PT_H264: {
      const TH264HeadInfo& h = m_tCheck.m_tH264Info;
      memcpy(header, &h.m_wWidth, 2);
      memcpy(header + 2, &h.m_wHeight, 2);
      memcpy(header + 4, &h.m_bIsValidPPS, 4);
      memcpy(header + 8, &h.m_bIsValidSPS, 4);
      key = h.m_bIsKeyFrame;
      break;
    }
    default:
      break;
  }
  // A payload shorter than its header is not stored (the checks refuse it).
  if (size < header_len) return -1;
  memcpy(header, payload, static_cast<size_t>(header_len));

  TBlockNode* data = nullptr;
  if (zrt_pkt_buf::IsMpeg4(pt)) {
    const u8 count = header[0];
    const u8 index = header[1];
    if (m_dwMpeg4PackSize != static_cast<u32>(size) && index != count) {
      if (index != 1) return -1;
      m_dwMpeg4PackSize = static_cast<u32>(size);
    }
    // Until a first packet has told the fragment size, a later packet of a
    // frame has no known place in it: storing it at the start would corrupt
    // the frame, so it is refused (and counts as lost).
    if (m_dwMpeg4PackSize == 0 && index > 1) return -1;
    const s32 target = ((slot + count - index) % slots + slots) % slots;
    TPackSlot* t = &m_atPackets[target];
    if (t->m_ptData == nullptr) {
      t->m_ptData = m_cPackBlocks.AllocOneBlock();
      if (t->m_ptData == nullptr) {
        if (Debug(ZRT_RCV_DBG_BLOCKS)) {
          mnet_printf("[PayLoad: %d] Data Buff Full, ProcessCurrentFrame(TRUE)\n", m_byLastPT);
        }
        ProcessCurrentFrame(TRUE);
        t->m_ptData = m_cPackBlocks.AllocOneBlock();
        if (t->m_ptData == nullptr) {
          if (Debug(ZRT_RCV_DBG_BLOCKS)) {
            mnet_printf("[PayLoad: %d] ERROR: ReAllocate Buff error. sn=%d, ts=%d, ssrc=%d \n", m_byLastPT,
                        pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
          }
          return -1;
        }
      }
    }
    const u64 offset = static_cast<u64>(m_dwMpeg4PackSize) * (index > 0 ? index - 1u : 0u);
    const u64 end = offset + static_cast<u64>(size);
    if (end > ZRT_MPEG4_BLOCK_SIZE || end > m_cPackBlocks.GetBlockSize()) {
      mnet_printf("[PayLoad: %d] Frame Len:%d > %d\n", m_byLastPT, static_cast<s32>(end),
                  static_cast<s32>(ZRT_MPEG4_BLOCK_SIZE));
      return -1;
    }
    if (size > 0) memcpy(CListBuffMgr::GetBlockData(t->m_ptData) + offset, payload, static_cast<size_t>(size));
    // The frame's length is where its furthest packet ends: a packet that
    // comes twice cannot make the frame claim bytes past its block.
    if (t->m_ptData->m_dwUsedLen < end) t->m_ptData->m_dwUsedLen = static_cast<u32>(end);
    s = &m_atPackets[slot];
  } else if (pt == ZRT_PT_XOR_FEC) {
    if (static_cast<u32>(size) > m_cPackBlocks.GetBlockSize()) return -1;
    data = m_cPackBlocks.AllocOneBlock();
    if (data == nullptr) {
      if (Debug(ZRT_RCV_DBG_BLOCKS)) mnet_printf("[InsertPacket][PayLoad: %d] Data Buff Full\n", m_byLastPT);
      ProcessCurrentFrame(TRUE);
      data = m_cPackBlocks.AllocOneBlock();
      if (data == nullptr) {
        if (Debug(ZRT_RCV_DBG_DROP)) {
          mnet_printf("[PayLoad: %d] ERROR: ReAllocate Buff error. sn=%d, ts=%d, ssrc=%d \n", m_byLastPT,
                      pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
        }
        return -1;
      }
    }
    if (size > 0) memcpy(CListBuffMgr::GetBlockData(data), payload, static_cast<size_t>(size));
    data->m_dwUsedLen = static_cast<u32>(size);
  } else {
    const u32 body = static_cast<u32>(size - header_len);
    if (body > 0) {
      data = m_cPackBlocks.AllocBuff(payload + header_len, body);
      if (data == nullptr) {
        if (Debug(ZRT_RCV_DBG_BLOCKS)) mnet_printf("[PayLoad: %d] Data Buff Full\n", m_byLastPT);
        ProcessCurrentFrame(TRUE);
        data = m_cPackBlocks.AllocBuff(payload + header_len, body);
        if (data == nullptr) {
          if (Debug(ZRT_RCV_DBG_DROP)) {
            mnet_printf("[PayLoad: %d] ERROR: ReAllocate Buff error. sn=%d, ts=%d, ssrc=%d \n", m_byLastPT,
                        pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
          }
          return -1;
        }
      }
    }
  }
  // A forced frame above may have released this slot's placeholder: it is
  // taken afresh here.
  if (s->m_ptData != nullptr && !zrt_pkt_buf::IsMpeg4(pt)) m_cPackBlocks.FreeBuff(s->m_ptData);
  if (!zrt_pkt_buf::IsMpeg4(pt)) s->m_ptData = data;
  s->m_bUsed = 1;
  s->m_wSequence = pack->m_wSequence;
  s->m_dwTimeStamp = pack->m_dwTimeStamp;
  s->m_bFrameEnd = pack->m_byMark != 0 ? 1u : 0u;
  s->m_bKey = key;
  memcpy(s->m_abyHeader, header, sizeof(header));
  return slot;
}

s32 CZrtNetRcv::CheckFrameEnd(s32 slot) {
  const s32 slots = m_nSlotNum;
  TPackSlot& cur = m_atPackets[slot];
  s32 result = 0;
  TPackSlot& prev = m_atPackets[zrt_pkt_buf::Prev(slot, slots)];
  if (prev.m_bUsed && !prev.m_bFrameEnd && prev.m_wSequence == static_cast<u16>(cur.m_wSequence - 1) &&
      prev.m_dwTimeStamp != cur.m_dwTimeStamp) {
    prev.m_bFrameEnd = 1;
    ++m_nBuffFrameNum;
    result = 1;
  }
  if (cur.m_bFrameEnd) {
    ++m_nBuffFrameNum;
    return 1;
  }
  TPackSlot& next = m_atPackets[zrt_pkt_buf::Next(slot, slots)];
  if (next.m_bUsed) {
    ++m_tRcvStatistics.m_dwDisorderPackNum;
    if (next.m_wSequence == static_cast<u16>(cur.m_wSequence + 1) && next.m_dwTimeStamp != cur.m_dwTimeStamp) {
      cur.m_bFrameEnd = 1;
      ++m_nBuffFrameNum;
      return 1;
    }
  }
  return result;
}

void CZrtNetRcv::DealPacket(TRtpPack* pack) {
  if (!CheckPacket(pack)) return;
  if (m_bModeRecheck) {
    m_bAudioMode = IsAudioPT(pack->m_byPayload) ? 1u : 0u;
    m_bModeRecheck = 0;
  }
  const s32 slots = m_nSlotNum;
  if (m_nCurFrameStartPos >= 0) {
    const TPackSlot& start = m_atPackets[m_nCurFrameStartPos];
    const u16 gap = static_cast<u16>(pack->m_wSequence - start.m_wSequence);
    if (pack->m_dwTimeStamp == start.m_dwTimeStamp && static_cast<s16>(gap) < 0) {
      m_nCurFrameStartPos = pack->m_wSequence % slots;
      if (m_bRepeatSnd) InitRSCursors();
    } else if (gap >= slots) {
      if (Debug(ZRT_RCV_DBG_SETUP)) {
        mnet_printf("[PayLoad: %d] Packet Loop buff is Full, Reset all packet. m_nBuffFrameNum = %d\n", m_byLastPT,
                    m_nBuffFrameNum);
      }
      ResetRcvBuff();
    }
  }
  const s32 slot = InsertPacket(pack);
  if (slot < 0) {
    if (Debug(ZRT_RCV_DBG_INSERT_ERR)) {
      mnet_printf("Insert packet error sn:%d, ts=%d, ssrc=%d \n", pack->m_wSequence,
                  static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
    }
    return;
  }
  if (m_nCurFrameStartPos < 0) {
    m_nCurFrameStartPos = slot;
    if (m_bRepeatSnd) InitRSCursors();
  }
  const s32 d = zrt_pkt_buf::Dist(m_nCurFrameStartPos, slot, slots);
  if (d > slots * 3 / 4) {
    ProcessCurrentFrame(TRUE);
  } else if (m_bFecMode && d >= m_nFecForceSpan) {
    ProcessCurrentFrame(TRUE);
  }
  // The frame interval: the timestamp step between consecutive packets of
  // different frames, last seen.
  if (pack->m_wSequence == static_cast<u16>(m_wLastSequence + 1) && pack->m_dwTimeStamp != m_dwLastTimeStamp) {
    m_nFrameInterval = static_cast<s32>(pack->m_dwTimeStamp - m_dwLastTimeStamp);
  }
  const s32 e = CheckFrameEnd(slot);
  if (m_nFrameInterval > 0 && m_nCurFrameStartPos >= 0) {
    const u32 age = pack->m_dwTimeStamp - m_atPackets[m_nCurFrameStartPos].m_dwTimeStamp;
    if (age < 720000u) {
      u64 limit;
      if (!m_bAudioMode) {
        u64 limit_ms = static_cast<u64>(m_abySpanUnits[3]) * 40u;
        const u64 interval_ms = static_cast<u64>(m_nFrameInterval) / 90u;
        if (interval_ms > limit_ms) limit_ms = interval_ms * 11u / 10u;
        limit = limit_ms * 90u;
      } else {
        limit = static_cast<u64>(m_nFrameInterval) * m_abySpanUnits[3];
      }
      if (age > limit) ProcessCurrentFrame(TRUE);
    }
  }
  if (e == 1 && m_nBuffFrameNum > 0) {
    if (ProcessCurrentFrame(FALSE) == 1 && m_nBuffFrameNum > 0) ProcessCurrentFrame(FALSE);
  }
  if (m_nBuffFrameNum > m_nMaxBuffFrameNum) ProcessCurrentFrame(FALSE);
  if (!m_bFecMode && !FecFilterActive()) DealRSCheck(pack->m_wSequence, pack->m_dwTimeStamp);
  m_dwLastTimeStamp = pack->m_dwTimeStamp;
  m_wLastSequence = pack->m_wSequence;
  m_dwLastInsertTick = static_cast<u32>(mnet_time_us() / 10000u);
}

s32 CZrtNetRcv::ProcessCurrentFrame(BOOL32 force) {
  m_bFrameLost = 0;
  if (m_nCurFrameStartPos < 0 || m_atPackets == nullptr) {
    mnet_printf("[PayLoad: %d] CurFrameStartPos error\n", m_byLastPT);
    return 0;
  }
  const s32 slots = m_nSlotNum;
  const s32 start = m_nCurFrameStartPos;
  const u8 pt = m_byLastPT;
  FecClearGroup();
  s32 i = start;
  u16 expected = m_atPackets[i].m_wSequence;
  s32 lost = 0, extra = 0, leading = 0;
  const bool log_loss = force && Debug(ZRT_RCV_DBG_DROP);
  while (!m_atPackets[i].m_bUsed) {
    if (log_loss && !m_bFecMode) {
      mnet_printf("[PayLoad: %d] Lost Pack<1>: SN= %d. Timestamp=%d, ssrc=%d\n", pt, expected, 0,
                  static_cast<s32>(m_dwLastSSRC));
    }
    ++expected;
    if (lost >= slots) {
      ResetRcvBuff();
      return 0;
    }
    i = zrt_pkt_buf::Next(i, slots);
    ++lost;
  }
  const u32 ts = m_atPackets[i].m_dwTimeStamp;
  s32 end = i;
  s32 last_used = -1;
  bool fec_valid = true;
  u32 fec_mode = 0;
  s32 release_from = start;
  if (zrt_pkt_buf::IsMpeg4(pt)) {
    const u8 count = m_atPackets[i].m_abyHeader[0];
    const u8 index = m_atPackets[i].m_abyHeader[1];
    end = ((i + count - index) % slots + slots) % slots;
    u16 seq = m_atPackets[i].m_wSequence;
    for (s32 k = i; k != end; k = zrt_pkt_buf::Next(k, slots), ++seq) {
      if (!m_atPackets[k].m_bUsed) {
        ++lost;
        if (log_loss) {
          mnet_printf("[PayLoad: %d] Lost Pack<2>: SN= %d. Timestamp=%d, ssrc=%d\n", pt, seq, static_cast<s32>(ts),
                      static_cast<s32>(m_dwLastSSRC));
        }
      }
    }
    TPackSlot& e = m_atPackets[end];
    if (!e.m_bUsed) {
      ++lost;
      e.m_wSequence = seq;
      e.m_dwTimeStamp = ts;
      e.m_bFrameEnd = 1;
    }
  } else if (pt == ZRT_PT_XOR_FEC) {
    legacy_fec_header_t fh{};
    const TBlockNode* b = m_atPackets[i].m_ptData;
    legacy_parse_fec_header(&fh, CListBuffMgr::GetBlockData(b), b != nullptr ? static_cast<s32>(b->m_dwUsedLen) : 0);
    fec_mode = fh.fec_mode;
    const s32 index = static_cast<s32>(fh.position);
    const s32 packets = static_cast<s32>(fh.group_size);
    const s32 span = packets - 1 - index;
    if (span < 0 || (index > 0 && i < start && start - i <= packets) || span >= slots || index >= slots) {
      fec_valid = false;
      lost = 0;
      AdvanceFrameID();
      m_bFrameLost = 1;
      ++m_tRcvStatistics.m_dwFecGroupErrNum;
      end = i;
      for (s32 step = 0; step < slots; ++step) {
        const TPackSlot& es = m_atPackets[end];
        if (es.m_bUsed && es.m_bFrameEnd) break;
        const TPackSlot& nx = m_atPackets[zrt_pkt_buf::Next(end, slots)];
        if (nx.m_bUsed && nx.m_dwTimeStamp != ts) break;
        end = zrt_pkt_buf::Next(end, slots);
      }
      if (Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf(
            "[PayLoad: %d] FEC Group data error. Timestamp=%d, ssrc=%d,startpos=%d, startPackIndex=%d, TotalPack=%d, "
            "m_nCurFrameStartPos\n",
            pt, static_cast<s32>(ts), static_cast<s32>(m_dwLastSSRC), i, index, packets);
      }
    } else {
      end = (i + span) % slots;
      leading = index;
      const u16 first_seq = m_atPackets[i].m_wSequence;
      const s32 old_i = i;
      for (s32 k = 1; k <= index; ++k) {
        TPackSlot& ls = m_atPackets[((old_i - k) % slots + slots) % slots];
        if (!ls.m_bUsed) ls.m_wSequence = static_cast<u16>(first_seq - k);
      }
      i = ((old_i - index) % slots + slots) % slots;
      u16 seq = first_seq;
      for (s32 k = old_i; k != end; k = zrt_pkt_buf::Next(k, slots), ++seq) {
        if (!m_atPackets[k].m_bUsed) {
          ++lost;
          ++extra;
          m_atPackets[k].m_wSequence = seq;
        }
      }
      TPackSlot& e = m_atPackets[end];
      if (!e.m_bUsed) {
        ++extra;
        e.m_wSequence = seq;
        e.m_dwTimeStamp = ts;
        e.m_bFrameEnd = 1;
      }
      if (zrt_pkt_buf::Dist(i, end, slots) > zrt_pkt_buf::Dist(start, end, slots)) release_from = i;
    }
  } else {
    s32 step = 0;
    for (; step < slots; ++step) {
      TPackSlot& ks = m_atPackets[end];
      if (!ks.m_bUsed) {
        ++lost;
        ++extra;
        if (log_loss) {
          mnet_printf("[PayLoad: %d] Lost Pack<3>: SN= %d. Timestamp=%d, ssrc=%d\n", pt, expected, static_cast<s32>(ts),
                      static_cast<s32>(m_dwLastSSRC));
        }
        ks.m_wSequence = expected;
      } else {
        last_used = end;
        if (ks.m_bFrameEnd) break;
      }
      const TPackSlot& nx = m_atPackets[zrt_pkt_buf::Next(end, slots)];
      if (nx.m_bUsed && nx.m_dwTimeStamp != ts) break;
      end = zrt_pkt_buf::Next(end, slots);
      ++expected;
    }
    if (step >= slots) {
      if (Debug(ZRT_RCV_DBG_DROP)) mnet_printf("[PayLoad: %d] ERROR:ProcessCurrentFrame is Full.\n", pt);
      ResetRcvBuff();
      return 0;
    }
    if (lost == 0 && m_nLastDeliveredSeq >= 0 &&
        m_atPackets[i].m_wSequence != static_cast<u16>(m_nLastDeliveredSeq + 1)) {
      ++lost;
      ++extra;
      if (log_loss) {
        mnet_printf("[PayLoad: %d] Lost Pack<5>: Start SN= %d, last Sn=%d. Timestamp=%d, ssrc=%d\n", pt,
                    m_atPackets[i].m_wSequence, m_nLastDeliveredSeq, static_cast<s32>(ts),
                    static_cast<s32>(m_dwLastSSRC));
      }
    }
    if (force || lost == 0) m_nLastDeliveredSeq = last_used >= 0 ? m_atPackets[last_used].m_wSequence : -1;
  }

  if (lost > 0 && !force) {
    if (!m_bFecMode || !fec_valid) return 0;
    const s32 recoverable = fec_mode <= 2 ? static_cast<s32>(fec_mode) + 1 : 1;
    if (leading + extra > recoverable) return 0;
  }
  if (lost > 0 && !m_bFecMode) {
    AdvanceFrameID();
    m_bFrameLost = 1;
    m_tRcvStatistics.m_dwDropPackNum += static_cast<u32>(lost);
  }
  m_tRcvStatistics.m_dwLostPackNum += static_cast<u32>(lost);

  const u16 last_seq = m_atPackets[end].m_wSequence;
  if (m_atPackets[end].m_bUsed && m_atPackets[end].m_bFrameEnd && m_nBuffFrameNum > 0) --m_nBuffFrameNum;

  if (IsAudioPT(pt) && pt != 2 && pt != 13) {
    CallBackOneAudioFrame(i, end);
  } else if (lost == 0 && pt == ZRT_PT_H261) {
    CompagesH261AndCB(i, end);
  } else if (lost == 0 && pt == ZRT_PT_H263) {
    CompagesH263AndCB(i, end);
  } else if (lost == 0 && pt == ZRT_PT_H263PLUS) {
    CompagesH263PlusAndCB(i, end);
  } else if (lost == 0 && pt == ZRT_PT_H264) {
    CompagesH264AndCB(i, end);
  } else if (lost == 0 && zrt_pkt_buf::IsMpeg4(pt)) {
    CompagesMpeg4AndCB(i, end);
  } else if (pt == ZRT_PT_XOR_FEC && fec_valid) {
    legacy_fec_header_t first{};
    bool have_first = false;
    bool stopped = false;
    s32 last_with_data = -1;
    s32 k = i;
    for (;;) {
      const TPackSlot& ks = m_atPackets[k];
      if (!ks.m_bUsed) {
        ++m_tRcvStatistics.m_dwFecLostPackNum;
      } else {
        legacy_fec_header_t h{};
        const TBlockNode* b = ks.m_ptData;
        legacy_parse_fec_header(&h, CListBuffMgr::GetBlockData(b), b != nullptr ? static_cast<s32>(b->m_dwUsedLen) : 0);
        if (!have_first) {
          first = h;
          have_first = true;
        } else if (h.version != first.version || h.fec_mode != first.fec_mode || h.group_size != first.group_size) {
          stopped = true;
          break;
        }
        last_with_data = k;
      }
      if (k == end) break;
      k = zrt_pkt_buf::Next(k, slots);
    }
    if (stopped) {
      const s32 new_end = zrt_pkt_buf::Prev(k, slots);
      if (Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf("[medianet]fec discard pos: [%d - %d], sn:[%d - %d] pack,because version,mode,group\n", i, new_end,
                    m_atPackets[i].m_wSequence, m_atPackets[new_end].m_wSequence);
      }
      end = new_end;
    } else {
      CompagesFecAndCB(i, end, last_with_data, leading, extra);
      ++m_tRcvStatistics.m_dwFecGroupNum;
    }
  }

  // Release the frame's slots (and the empty ones skipped before it).
  for (s32 k = release_from;; k = zrt_pkt_buf::Next(k, slots)) {
    TPackSlot& ks = m_atPackets[k];
    if (ks.m_ptData != nullptr) m_cPackBlocks.FreeBuff(ks.m_ptData);
    ks.m_ptData = nullptr;
    ks.m_bUsed = 0;
    ks.m_bFrameEnd = 0;
    if (k == end) break;
  }
  m_nCurFrameStartPos = zrt_pkt_buf::Next(end, slots);
  TPackSlot& ns = m_atPackets[m_nCurFrameStartPos];
  if (!ns.m_bUsed) {
    ns.m_dwTimeStamp = ts + 1;
    ns.m_wSequence = static_cast<u16>(last_seq + 1);
  }
  if (m_bRepeatSnd) {
    for (TRSCursor& c : m_atRSCursor) {
      if (static_cast<u16>(ns.m_wSequence - c.m_wSequence) < static_cast<u32>(slots)) {
        c = TRSCursor{ns.m_wSequence, ns.m_dwTimeStamp};
      }
    }
  }
  return 1;
}

void CZrtNetRcv::DealRSCheck(u16 sequence, u32 timestamp) {
  if (!m_bRepeatSnd || m_nCurFrameStartPos < 0 || m_nFrameInterval == 0) return;
  const s32 slots = m_nSlotNum;
  for (u32 r = 0; r < 3; ++r) {
    const u32 units = m_abySpanUnits[r];
    if (units == 0) continue;
    TRSCursor& c = m_atRSCursor[r];
    if (static_cast<u16>(sequence - c.m_wSequence) >= static_cast<u32>(slots)) continue;
    const s64 limit = static_cast<s64>(m_nFrameInterval) * units;
    s64 age = static_cast<s32>(timestamp - c.m_dwTimeStamp);
    for (s32 step = 0; step < slots && age > limit; ++step) {
      if (!m_atPackets[c.m_wSequence % slots].m_bUsed) RequestResend(c.m_wSequence, r);
      ++c.m_wSequence;
      const TPackSlot& nx = m_atPackets[c.m_wSequence % slots];
      if (nx.m_bUsed && nx.m_dwTimeStamp != c.m_dwTimeStamp) {
        c.m_dwTimeStamp = nx.m_dwTimeStamp;
        age = static_cast<s32>(timestamp - c.m_dwTimeStamp);
      }
    }
  }
}

}  // namespace zrt
