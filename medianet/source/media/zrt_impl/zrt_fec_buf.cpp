// The legacy receiver's FEC receive buffer.
#include "source/media/zrt_impl/zrt_fec_buf.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/timer/mnet_timer.h"
#include "source/common/mnet_bits.h"

namespace zrt_fec_buf {

#define ZRT_FEC_BUF_NO_MEMORY 16102
#define ZRT_FEC_BUF_H264_FAIL 16018

constexpr u32 kOldWindow = 65023;  // gaps above this lie up to 512 behind
constexpr u32 kForceDistance = 192;
constexpr u32 kHDUnits = ZRT_H264_HD_MAX;

// The tick of the last frame printed with debug bit 0x10 (process-wide).
std::atomic<u32> g_last_print_tick{0};

BOOL32 IsVideo(u32 pt) { return pt == 31 || pt == 33 || pt == 34 || pt == 97 || pt == 101 || pt == 106; }

inline s32 Next(s32 slot) { return (slot + 1) % ZRT_FEC_BUF_SLOTS; }

BOOL32 StartCodeAt(const u8* p, u32 at, u32 len) {
  return at + 4 <= len && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 0 && p[at + 3] == 1;
}

}  // namespace zrt_fec_buf

CZrtFecBuf::CZrtFecBuf() {}

CZrtFecBuf::~CZrtFecBuf() {
  std::free(m_ptSlots);
  std::free(m_pbyBlocks);
  std::free(m_ppbyFree);
  std::free(m_pbyFrameBuf);
  std::free(m_pbyHDBuf);
}

u16 CZrtFecBuf::Create(const TZrtFecBufCfg& cfg) {
  m_tCfg = cfg;
  if (m_tCfg.dwMaxFrameSize == 0) m_tCfg.dwMaxFrameSize = ZRT_MAX_FRAME_SIZE;
  m_pdwFrameID = cfg.pdwFrameID != nullptr ? cfg.pdwFrameID : &m_dwOwnFrameID;
  if (m_ptSlots != nullptr) return 0;
  m_ptSlots = static_cast<TFecPackSlot*>(std::calloc(ZRT_FEC_BUF_SLOTS, sizeof(TFecPackSlot)));
  m_pbyBlocks = static_cast<u8*>(std::malloc(static_cast<size_t>(ZRT_FEC_BUF_SLOTS) * ZRT_FEC_BUF_BLOCK));
  m_ppbyFree = static_cast<u8**>(std::calloc(ZRT_FEC_BUF_SLOTS, sizeof(u8*)));
  if (m_ptSlots == nullptr || m_pbyBlocks == nullptr || m_ppbyFree == nullptr) {
    std::free(m_ptSlots);
    std::free(m_pbyBlocks);
    std::free(m_ppbyFree);
    m_ptSlots = nullptr;
    m_pbyBlocks = nullptr;
    m_ppbyFree = nullptr;
    return ZRT_FEC_BUF_NO_MEMORY;
  }
  for (u32 i = 0; i < ZRT_FEC_BUF_SLOTS; ++i) m_ppbyFree[i] = m_pbyBlocks + static_cast<size_t>(i) * ZRT_FEC_BUF_BLOCK;
  m_nFreeBlocks = ZRT_FEC_BUF_SLOTS;
  m_nMinFreeBlocks = ZRT_FEC_BUF_SLOTS;
  m_nStartPos = -1;
  return 0;
}

u8* CZrtFecBuf::TakeBlock() {
  if (m_nFreeBlocks == 0) return nullptr;
  u8* b = m_ppbyFree[--m_nFreeBlocks];
  if (m_nFreeBlocks < m_nMinFreeBlocks) m_nMinFreeBlocks = m_nFreeBlocks;
  return b;
}

void CZrtFecBuf::GiveBlock(u8* block) {
  if (block != nullptr && m_nFreeBlocks < ZRT_FEC_BUF_SLOTS) m_ppbyFree[m_nFreeBlocks++] = block;
}

void CZrtFecBuf::ReleaseSlot(s32 slot) {
  TFecPackSlot& s = m_ptSlots[slot];
  GiveBlock(s.pbyData);
  s.pbyData = nullptr;
  s.dwDataLen = 0;
  s.bUsed = 0;
  s.bFrameEnd = 0;
}

void CZrtFecBuf::FecResetRcvBuff() {
  m_nStartPos = -1;
  if (m_tCfg.dwDebug & 0x1u) {
    mnet_printf("[PayLoad: %d]fec Block Buff, FreeBlocks:%u, MinFreeBlocks:%u\n", m_tCfg.byPayloadType,
                m_nFreeBlocks, m_nMinFreeBlocks);
    mnet_printf("fec lost frame id++ ##42\n");
  }
  if (m_ptSlots != nullptr) {
    for (s32 i = 0; i < ZRT_FEC_BUF_SLOTS; ++i) {
      ReleaseSlot(i);
      m_ptSlots[i] = TFecPackSlot{};
    }
  }
  m_nOldPackets = 0;
  m_nCompleteFrames = 0;
  AdvanceFrameID();
}

s32 CZrtFecBuf::FecDealPacket(const TFecDealRec* rec) {
  if (rec == nullptr || m_ptSlots == nullptr) return 0;
  if (!FecCheckPacket(rec)) return 0;
  const s32 slot = FecInsertPacket(rec);
  if (slot < 0) {
    if (m_tCfg.dwDebug & 0x4u) mnet_printf("Insert packet error sn:%d\n", rec->wSeq);
    return 0;
  }
  if (m_nStartPos < 0) m_nStartPos = slot;
  s32 distance = slot - m_nStartPos;
  if (distance < 0) distance += ZRT_FEC_BUF_SLOTS;
  if (static_cast<u32>(distance) > zrt_fec_buf::kForceDistance) FecProcessFrame(1);
  if (FecCheckFrameEnd(slot) == 1 && m_nCompleteFrames > 0) {
    if (FecProcessFrame(0) == 1 && m_nCompleteFrames > 0) FecProcessFrame(0);
  }
  if (m_nCompleteFrames > m_nMaxCompleteFrames) FecProcessFrame(0);
  return 0;
}

BOOL32 CZrtFecBuf::FecCheckPacket(const TFecDealRec* rec) {
  if (m_nStartPos < 0) return 1;
  const TFecPackSlot& start = m_ptSlots[m_nStartPos];
  const u32 gap = static_cast<u16>(rec->wSeq - start.wSeq);
  if (gap > zrt_fec_buf::kOldWindow) {
    if (m_tCfg.dwDebug & 0x4u) {
      mnet_printf("[PayLoad: %d]fec ##1 Old packet not insert: CurSN=%d, CurTS=%u, ThisSN=%u, ThisTS=%u\n",
                  m_tCfg.byPayloadType, start.wSeq, start.dwTimeStamp, rec->wSeq, rec->dwTimeStamp);
    }
    if (++m_nOldPackets > 100) {
      mnet_printf("[PayLoad: %d]fec ##2 Continue SN Error count=100, Reset recv buff. SN=%d, CurSN=%u\n",
                  m_tCfg.byPayloadType, rec->wSeq, start.wSeq);
      FecResetRcvBuff();
    }
    return 0;
  }
  if (gap <= ZRT_FEC_BUF_SLOTS) {
    m_nOldPackets = 0;
    return 1;
  }
  if (m_tCfg.dwDebug & 0x4u) {
    mnet_printf("[PayLoad: %d]fec ##3 immense sn gap packet, Reset recv buff: CurSN=%u, CurTS=%u, ThisSN=%u, ThisTS=%u\n",
                m_tCfg.byPayloadType, start.wSeq, start.dwTimeStamp, rec->wSeq, rec->dwTimeStamp);
  }
  FecResetRcvBuff();
  return 1;
}

s32 CZrtFecBuf::FecInsertPacket(const TFecDealRec* rec) {
  const s32 slot = rec->wSeq % ZRT_FEC_BUF_SLOTS;
  if (m_tCfg.dwDebug & 0x200u) {
    mnet_printf("FecInsertPacket: sn=%d, payloadlen=%d, mark=%d, timestamp=%d, bdataPack=%d, pos=%d\n", rec->wSeq,
                rec->wLen, rec->wMark, static_cast<int>(rec->dwTimeStamp), rec->bNoPayload ? 0 : 1, slot);
  }
  TFecPackSlot& s = m_ptSlots[slot];
  if (s.bUsed) {
    if (s.wSeq != rec->wSeq && (m_tCfg.dwDebug & 0x3f8f8u)) {
      mnet_printf("[PayLoad: %d]fec ##4 InsertPacket 7 error. Pos %d Used sn:%u(%u)\n", m_tCfg.byPayloadType, slot,
                  s.wSeq, rec->wSeq);
    }
    return -1;
  }
  // A payload longer than a block is not a unit of ours.
  if (!rec->bNoPayload && rec->wLen > 12 && (rec->pbyPack == nullptr || rec->wLen - 12u > ZRT_FEC_BUF_BLOCK)) {
    return -1;
  }
  u8* block = TakeBlock();
  if (block == nullptr) {
    if (m_tCfg.dwDebug & 0x40u) mnet_printf("[PayLoad: %d]fec ##5 Data Buff Full ###\n", m_tCfg.byPayloadType);
    FecProcessFrame(1);
    block = TakeBlock();
    if (block == nullptr) {
      mnet_printf("[PayLoad: %d]fec##6  ERROR: ReAllocate Buff error\n", m_tCfg.byPayloadType);
      return -1;
    }
  }
  s.bUsed = 1;
  s.pbyData = block;
  s.dwDataLen = 0;
  if (!rec->bNoPayload) {
    if (rec->wLen <= 12) {
      GiveBlock(block);
      s.pbyData = nullptr;
    } else {
      s.dwDataLen = rec->wLen - 12u;
      std::memcpy(block, rec->pbyPack + 12, s.dwDataLen);
    }
  }
  s.wOrgSeq = rec->wOrgSeq;
  s.wSeq = rec->wSeq;
  s.dwTimeStamp = rec->dwTimeStamp;
  s.bFrameEnd = rec->wMark ? 1u : 0u;
  return slot;
}

s32 CZrtFecBuf::FecCheckFrameEnd(s32 slot) {
  if (m_ptSlots[slot].bUsed && m_ptSlots[slot].bFrameEnd) {
    ++m_nCompleteFrames;
    return 1;
  }
  return 0;
}

s32 CZrtFecBuf::FecProcessFrame(BOOL32 force) {
  if (m_ptSlots == nullptr) return 0;
  if (m_nStartPos < 0) {
    mnet_printf("[PayLoad: %d]FecProcessFrame ##7 m_nCurFrameStartPos error\n", m_tCfg.byPayloadType);
    return 0;
  }
  const BOOL32 trace = force && (m_tCfg.dwDebug & 0x4u);
  s32 i = m_nStartPos;
  u16 expected = m_ptSlots[i].wSeq;
  u32 lost = 0;
  while (!m_ptSlots[i].bUsed) {
    if (trace) {
      mnet_printf("[PayLoad: %d]FecProcessFrame ##8 Lost Pack: SN= %d. Timestamp=%u. Origin SN=%d\n",
                  m_tCfg.byPayloadType, expected, m_ptSlots[i].dwTimeStamp, m_ptSlots[i].wOrgSeq);
    }
    ++expected;
    if (lost >= ZRT_FEC_BUF_SLOTS) {
      FecResetRcvBuff();
      return 0;
    }
    i = zrt_fec_buf::Next(i);
    ++lost;
  }
  const u32 t = m_ptSlots[i].dwTimeStamp;
  s32 k = i;
  BOOL32 found = 0;
  for (u32 walked = 0; walked < ZRT_FEC_BUF_SLOTS; ++walked, k = zrt_fec_buf::Next(k)) {
    TFecPackSlot& s = m_ptSlots[k];
    if (!s.bUsed) {
      ++lost;
      if (trace) {
        mnet_printf("[PayLoad: %d]FecProcessFrame ##9 Lost Pack: SN= %d. Timestamp=%u. Origin SN=%d\n",
                    m_tCfg.byPayloadType, expected, s.dwTimeStamp, s.wOrgSeq);
      }
      ++expected;
      continue;
    }
    expected = static_cast<u16>(s.wSeq + 1);
    if (s.bFrameEnd) {
      found = 1;
      break;
    }
  }
  if (!found) {
    mnet_printf("[PayLoad: %d]fec ##10 ERROR:FecProcessFrame is Full.\n", m_tCfg.byPayloadType);
    FecResetRcvBuff();
    return 0;
  }
  if (lost > 0) {
    if (!force) return 0;
    AdvanceFrameID();
    m_dwDropPackNum += lost;
  }
  if (m_nCompleteFrames > 0) --m_nCompleteFrames;
  if (lost == 0) FecCompagesFinal(i, k);
  const u16 end_seq = m_ptSlots[k].wSeq;
  for (s32 j = m_nStartPos;; j = zrt_fec_buf::Next(j)) {
    ReleaseSlot(j);
    if (j == k) break;
  }
  m_nStartPos = zrt_fec_buf::Next(k);
  TFecPackSlot& next = m_ptSlots[m_nStartPos];
  if (!next.bUsed) {
    next.dwTimeStamp = t + 1;
    next.wSeq = static_cast<u16>(end_seq + 1);
  }
  return 1;
}

u16 CZrtFecBuf::FecCompagesFinal(s32 first, s32 last) {
  using namespace zrt_fec_buf;
  const u32 max_size = m_tCfg.dwMaxFrameSize;
  const u32 area = 2u * max_size;
  if (m_pbyFrameBuf == nullptr) {
    m_pbyFrameBuf = static_cast<u8*>(std::malloc(area));
    if (m_pbyFrameBuf == nullptr) return ZRT_FEC_BUF_NO_MEMORY;
  }
  u32 gathered = 0;
  u32 missing = 0;
  BOOL32 too_big = 0;
  for (s32 j = first;; j = Next(j)) {
    const TFecPackSlot& s = m_ptSlots[j];
    if (!s.bUsed) {
      if (m_tCfg.dwDebug & 0x4u) mnet_printf("FecCompagesFinal[lost] m_atfecpacket: pos:[%d], sn:[%d]\n", j, s.wSeq);
      ++missing;
    } else if (s.pbyData != nullptr && s.dwDataLen > 0) {
      if (gathered + s.dwDataLen > area) {
        too_big = 1;
      } else {
        std::memcpy(m_pbyFrameBuf + gathered, s.pbyData, s.dwDataLen);
        gathered += s.dwDataLen;
      }
    }
    if (j == last) break;
  }
  if (too_big) {
    AdvanceFrameID();
    return 0;
  }
  if (missing > 0) return 0;
  legacy_fec_frame_header_t hdr{};
  const BOOL32 parsed = legacy_parse_fec_frame_header(&hdr, m_pbyFrameBuf, static_cast<s32>(gathered));
  if (m_tCfg.dwDebug & 0x200u) {
    mnet_printf("FecCompagesFinal:ParseFrmHdr, frame len:[%d], rate:[%d], pt:[%d], key:[%d], width:[%d], height:[%d], buf payload len:[%d] wReserved:[%d]\n",
                static_cast<int>(hdr.data_size), hdr.frame_rate, static_cast<int>(hdr.payload_type),
                static_cast<int>(hdr.key_frame), hdr.width, hdr.height, static_cast<int>(gathered) - 12, hdr.extra);
    if (gathered >= 12) {
      const u8* b = m_pbyFrameBuf;
      mnet_printf("Frm Hdr:%x %x %x %x  %x %x %x %x  %x %x %x %x\n", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
                  b[8], b[9], b[10], b[11]);
    }
  }
  if (!parsed || gathered != hdr.data_size + 12u) {
    if (gathered > 0) {
      AdvanceFrameID();
      if (m_tCfg.dwDebug & 0x8u) {
        mnet_printf("FecCompagesFinal:lost frame id++ ##45, nstartpos=%d,nendpos=%d, frame len [%d]!=buf len:[%d]\n",
                    first, last, static_cast<int>(hdr.data_size), static_cast<int>(gathered) - 12);
      }
    }
    return 0;
  }
  ++m_dwFrameNum;
  AdvanceFrameID();
  zrt::FRAMEHDR& f = m_tFrame;
  f.m_dwFrameID = *m_pdwFrameID;
  f.m_byMediaType = static_cast<u8>(hdr.payload_type);
  f.m_dwTimeStamp += 40;
  f.m_pData = m_pbyFrameBuf + 12;
  f.m_dwDataSize = hdr.data_size;
  f.m_dwPreBufSize = 0;
  f.m_byFrameRate = hdr.frame_rate;
  if (IsVideo(hdr.payload_type)) {
    f.m_tVideoParam.m_bKeyFrame = hdr.key_frame ? 1 : 0;
    f.m_tVideoParam.m_wVideoWidth = hdr.width;
    f.m_tVideoParam.m_wVideoHeight = hdr.height;
  } else {
    f.m_tVideoParam.m_bKeyFrame = 0;
    f.m_tVideoParam.m_wVideoWidth = 0;
    f.m_tVideoParam.m_wVideoHeight = 0;
    f.m_byAudioMode = static_cast<u8>(hdr.width & 0xFFu);
  }
  if (hdr.payload_type == ZRT_PT_H264 && m_tCfg.bHDFlag) {
    const u16 r = RewriteHD(hdr.data_size);
    if (r != 0) return r == 1 ? 0 : r;
  }
  if (m_bRcvStart && m_tCfg.pfnFrame != nullptr) {
    if (m_tCfg.dwDebug & 0x10u) {
      const u32 tick = static_cast<u32>(mnet_clock_us() / 1000u);
      const u32 prev = g_last_print_tick.exchange(tick);
      mnet_printf("[CompagesFecFinal] FRAME Info:m_byMediaType=%d, m_dwTimeStamp=%u, m_dwFrameID=%d, m_dwDataSize=%d, m_bKeyFrame=%d, m_wVideoWidth=%d, m_wVideoHeight=%d, cur tick:%d, last tick:[%d], interval:[%d]\n",
                  f.m_byMediaType, f.m_dwTimeStamp, static_cast<int>(f.m_dwFrameID), static_cast<int>(f.m_dwDataSize),
                  static_cast<int>(f.m_tVideoParam.m_bKeyFrame), f.m_tVideoParam.m_wVideoWidth,
                  f.m_tVideoParam.m_wVideoHeight, static_cast<int>(tick), static_cast<int>(prev),
                  static_cast<int>(tick - prev));
    }
    m_tCfg.pfnFrame(&f, m_tCfg.pContext);
    if (m_tCfg.pfnSave != nullptr) m_tCfg.pfnSave(&f, first, last, m_tCfg.pContext);
  } else if (m_tCfg.dwDebug & 0x8u) {
    mnet_printf("FecCompagesFinal:fec not callback. m_bRcvStart:[%d]\n", m_bRcvStart ? 1 : 0);
  }
  return 0;
}

// The frame at m_tFrame.m_pData rewritten as the HD NALU table: 512 u32
// padded lengths (ending with a 0 when there is room), then each unit with
// its own start code, zero-padded to a multiple of 4. 0 done, 1 refused
// without an error code, 16018 no leading start code, 16102 no memory.
u16 CZrtFecBuf::RewriteHD(u32 length) {
  using namespace zrt_fec_buf;
  const u8* src = m_tFrame.m_pData;
  if (!StartCodeAt(src, 0, length)) {
    if (m_tCfg.dwDebug & 0x8u) {
      mnet_printf("[medianet]parse h264 fail, use 00-00-00-01 flag, first 4 byte:%u-%u-%u-%u\n",
                  length > 0 ? src[0] : 0, length > 1 ? src[1] : 0, length > 2 ? src[2] : 0, length > 3 ? src[3] : 0);
    }
    return ZRT_FEC_BUF_H264_FAIL;
  }
  const u32 need = ZRT_H264_HD_TABLE + length + 4u * kHDUnits;
  if (m_pbyHDBuf == nullptr || m_dwHDBufSize < need) {
    std::free(m_pbyHDBuf);
    const u32 size = ZRT_H264_HD_TABLE + 2u * m_tCfg.dwMaxFrameSize + 4u * kHDUnits;
    m_pbyHDBuf = static_cast<u8*>(std::malloc(size > need ? size : need));
    m_dwHDBufSize = m_pbyHDBuf != nullptr ? (size > need ? size : need) : 0;
    if (m_pbyHDBuf == nullptr) return ZRT_FEC_BUF_NO_MEMORY;
  }
  std::memset(m_pbyHDBuf, 0, ZRT_H264_HD_TABLE);
  u32* table = reinterpret_cast<u32*>(m_pbyHDBuf);
  u8* out = m_pbyHDBuf + ZRT_H264_HD_TABLE;
  u32 written = 0;
  u32 units = 0;
  u32 begin = 0;
  while (begin < length) {
    u32 end = begin + 4;
    while (end < length && !StartCodeAt(src, end, length)) ++end;
    if (end > length) end = length;
    if (units + 1 >= kHDUnits) {
      if (m_tCfg.dwDebug & 0x8u) mnet_printf("[medianet]h264 frame big than [%d] nalu\n", kHDUnits);
      return 1;
    }
    const u32 unit = end - begin;
    const u32 padded = (unit + 3u) & ~3u;
    std::memcpy(out + written, src + begin, unit);
    std::memset(out + written + unit, 0, padded - unit);
    table[units++] = padded;
    written += padded;
    begin = end;
  }
  if (units < kHDUnits) table[units] = 0;
  m_tFrame.m_pData = m_pbyHDBuf;
  m_tFrame.m_dwDataSize = ZRT_H264_HD_TABLE + written;
  return 0;
}
