// The frame assembly of CZrtNetRcv: the run of slots the packet buffer takes
// out is joined into the receiver's frame buffer by payload type, the frame
// header filled and the frame callback called, all under the receiver's
// lock. Also the receiver's debug operations (mask, relay hook, frame saves).

#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/mnet_log.h"
#include "hook/mnet_hook.h"
#include "source/media/media_debug.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/packetizer/mnet_pktz_debug.h"

namespace zrt {

namespace zrt_assemble {

inline s32 Next(s32 i, s32 slots) { return i + 1 >= slots ? 0 : i + 1; }
inline u32 Be32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

// H.261 macroblock-address stuffing (0000 0001 111) written from the first
// of e unused end bits until a codeword ends on a byte boundary.
struct Stuffing {
  u8 count;
  u8 bytes[9];
};
constexpr Stuffing kH261Stuffing[8] = {
    {0, {}},
    {4, {0x03, 0xC0, 0x78, 0x0F}},
    {8, {0x07, 0x80, 0xF0, 0x1E, 0x03, 0xC0, 0x78, 0x0F}},
    {1, {0x0F}},
    {5, {0x1E, 0x03, 0xC0, 0x78, 0x0F}},
    {9, {0x3C, 0x07, 0x80, 0xF0, 0x1E, 0x03, 0xC0, 0x78, 0x0F}},
    {2, {0x78, 0x0F}},
    {6, {0xF0, 0x1E, 0x03, 0xC0, 0x78, 0x0F}},
};

// Frames are delivered while this is set (nothing in the system clears it).
constexpr BOOL32 kInterRcvCallBack = 1;
// The frame callback itself is called while this is set.
constexpr BOOL32 kFrameCallBack = 1;

// The relay of received datagrams, one for the whole process.
std::atomic<bool> g_relay_active{false};
u32 g_relay_ip = 0;
u16 g_relay_port = 0;
TZrtNetSender* g_relay_cell = nullptr;

void RelayHook(u8* datagram, s32 length) {
  if (g_relay_cell == nullptr || g_relay_ip == 0 || g_relay_port == 0) return;
  ZrtNetSend(g_relay_cell, datagram, length, ZRT_NET_KIND_DATA);
}

}  // namespace zrt_assemble

bool CZrtNetRcv::CanDeliver() const {
  return m_bRcvStart != 0 && m_pFrameCallBackHandler != nullptr && zrt_assemble::kInterRcvCallBack;
}

void CZrtNetRcv::AdvanceFrameID() {
  ++m_tFrameHdr.m_dwFrameID;
  m_tRcvStatus.m_dwLastFrameID = m_tFrameHdr.m_dwFrameID;
}

// The common frame header of H.261, H.263, H.263+ and H.264 frames; the
// counts move whether the frame is then delivered or not.
namespace zrt_assemble {
void FillVideoHeader(FRAMEHDR* h, u32* frame_num, u32* last_id, u8 pt, u8* data, u32 size, u32 ts, u32 ssrc) {
  ++*frame_num;
  ++h->m_dwFrameID;
  *last_id = h->m_dwFrameID;
  h->m_byFrameRate = 25;
  h->m_byMediaType = pt;
  h->m_pData = data;
  h->m_dwDataSize = size;
  h->m_dwTimeStamp = ts;
  h->m_dwSSRC = ssrc;
}
}  // namespace zrt_assemble

void CZrtNetRcv::DeliverFrame(bool save) {
  if (save) SaveOneFrame(&m_tFrameHdr);
  if (zrt_assemble::kFrameCallBack && m_pFrameCallBackHandler != nullptr) {
    m_pFrameCallBackHandler(&m_tFrameHdr, m_dwContext);
  }
}

s32 CZrtNetRcv::CompagesH261AndCB(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const s64 m = m_dwMaxFrameSize;
  const s64 cap = 2 * m;  // bytes of the working area
  const s64 limit = m > 2 * m - 1450 ? m : 2 * m - 1450;
  const u32 ts = m_atPackets[start].m_dwTimeStamp;
  u8* buf = m_pbyFrameBuf;
  m_tCheck.ClearH261Table();
  s64 w = 0;
  u32 e = 0;
  bool too_large = false;
  u32 last_header = 0;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed) {
      const u32 header = Be32(s.m_abyHeader);
      last_header = header;
      const u32 n = m_cPackBlocks.GetBuffLen(s.m_ptData);
      u8 kept = 0;
      const bool shared = e != 0 && w > 0;
      if (shared) {
        --w;
        kept = static_cast<u8>(buf[w] & (0xFFu << e));
      }
      if (w < limit && w + n <= cap) {
        m_cPackBlocks.ReadBuff(s.m_ptData, buf + w);
        if (shared && n > 0) buf[w] = static_cast<u8>(kept | (buf[w] & (0xFFu >> (8 - e))));
        m_tCheck.AddH261PackInfo(header, n, shared ? 1 : 0);
        w += n;
        e = zrt_h261_ebit(header);
      } else {
        too_large = true;
        if (n <= cap) m_cPackBlocks.ReadBuff(s.m_ptData, buf);
        w = 0;
      }
    }
    if (k == end) break;
  }
  u16 width = 0, height = 0;
  if (!h261_get_pic_size(buf, static_cast<s32>(w), &width, &height) && Debug(ZRT_RCV_DBG_DROP)) {
    mnet_printf("[CompagesH261AndCB] Exception, GetH261PicInfo Err. timestamp=%u\n", ts);
  }
  m_tFrameHdr.m_tVideoParam.m_wVideoWidth = width;
  m_tFrameHdr.m_tVideoParam.m_wVideoHeight = height;
  FillVideoHeader(&m_tFrameHdr, &m_tRcvStatistics.m_dwFrameNum, &m_tRcvStatus.m_dwLastFrameID, m_byLastPT, buf,
                  static_cast<u32>(w), ts, m_dwLastSSRC);
  m_tFrameHdr.m_tVideoParam.m_bKeyFrame = (last_header >> 25) & 1u;
  if (m_tFrameHdr.m_tVideoParam.m_bKeyFrame && m_bFrameLost) {
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) mnet_printf("H261 KEY FRAME LOST PACK, not call back!\n");
    return 0;
  }
  if (too_large) {
    m_tFrameHdr.m_dwDataSize = 0;
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) {
      mnet_printf("[CompagesH261AndCB]-->the frame is larger than max frame size,discad it!\n");
    }
  }
  memcpy(buf - ZRT_H261_HEAD_AREA, &m_tCheck.m_tH261List, ZRT_H261_HEAD_AREA);
  const u32 size = m_tFrameHdr.m_dwDataSize;
  if (e >= 1 && e <= 7 && size > 0 && static_cast<s64>(size) < m - 11) {
    buf[size - 1] = static_cast<u8>(buf[size - 1] & (0xFFu << e));
    memcpy(buf + size, kH261Stuffing[e].bytes, kH261Stuffing[e].count);
    m_tFrameHdr.m_dwDataSize += kH261Stuffing[e].count;
  }
  if (CanDeliver()) {
    if (Debug(ZRT_RCV_DBG_FRAME)) {
      mnet_printf(
          "[CompagesH261AndCB] FRAME Info:DstIP=%x, DstPort=%d,m_byMediaType=%d, m_dwTimeStamp=%u, m_dwFrameID=%d, "
          "m_dwDataSize=%d, m_bKeyFrame=%d, m_wVideoWidth=%d   \n",
          m_tLocalParam.m_tLocalNet.m_dwRTPAddr, m_tLocalParam.m_tLocalNet.m_wRTPPort, m_tFrameHdr.m_byMediaType,
          m_tFrameHdr.m_dwTimeStamp, static_cast<s32>(m_tFrameHdr.m_dwFrameID),
          static_cast<s32>(m_tFrameHdr.m_dwDataSize), m_tFrameHdr.m_tVideoParam.m_bKeyFrame, width);
    }
    m_tFrameHdr.m_dwTimeStamp /= 90;
    DeliverFrame(true);
  } else if (Debug(ZRT_RCV_DBG_FEC_FAIL)) {
    mnet_printf("CompagesMpeg4AndCB not callback. RcvStart=%d g_bInterRcvCallBack=%d, m_pFrameCallBackHandler=%x\n",
                m_bRcvStart, kInterRcvCallBack,
                static_cast<u32>(reinterpret_cast<uintptr_t>(m_pFrameCallBackHandler)));
  }
  return 0;
}

s32 CZrtNetRcv::CompagesH263AndCB(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const s64 m = m_dwMaxFrameSize;
  const s64 cap = 2 * m;
  const s64 limit = m > 2 * m - 1450 ? m : 2 * m - 1450;
  const u32 ts = m_atPackets[start].m_dwTimeStamp;
  u8* buf = m_pbyFrameBuf;
  m_tCheck.ClearH263Table();
  s64 w = 0;
  u32 e = 0;
  bool recording = true;
  bool too_large = false;
  u32 last_p = 0;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed) {
      const u32 header_len = CZrtPayloadCheck::H263HeaderLen(s.m_abyHeader[0]);
      const u32 word1 = Be32(s.m_abyHeader);
      const u32 word2 = header_len >= 8 ? Be32(s.m_abyHeader + 4) : 0u;
      last_p = (s.m_abyHeader[0] >> 6) & 1u;
      const u32 n = m_cPackBlocks.GetBuffLen(s.m_ptData);
      u8 kept = 0;
      const bool shared = e != 0 && w > 0;
      if (e != 0) {
        if (e + zrt_h263_sbit(word1) != 8) mnet_printf("h263 byLastEndBit + tH263Header.sBit) != 8 \n");
        if (shared) {
          --w;
          kept = static_cast<u8>(buf[w] & (0xFFu << e));
        }
      }
      if (w < limit && w + n <= cap) {
        m_cPackBlocks.ReadBuff(s.m_ptData, buf + w);
        if (shared && n > 0) buf[w] = static_cast<u8>(kept | (buf[w] & (0xFFu >> (8 - e))));
        if (recording) {
          if (header_len == 12) {
            recording = false;
            m_tCheck.ClearH263Table();
          } else {
            m_tCheck.AddH263PackInfo(word1, word2, n, shared ? 1 : 0, header_len);
          }
        }
        w += n;
        e = zrt_h263_ebit(word1);
      } else {
        too_large = true;
        if (n <= cap) m_cPackBlocks.ReadBuff(s.m_ptData, buf);
        w = 0;
      }
    }
    if (k == end) break;
  }
  const TH263FrameTexts texts{"CompagesH263AndCB", ZRT_RCV_DBG_BLOCKS, "GetH263PicInfo Err",
                               "H263 KEY FRAME LOST PACK, not call back!\n"};
  return FinishH263Frame(texts, buf, w, ts, too_large, last_p);
}

s32 CZrtNetRcv::CompagesH263PlusAndCB(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const s64 m = m_dwMaxFrameSize;
  const s64 cap = 2 * m;
  const s64 limit = m > 2 * m - 1450 ? m : 2 * m - 1450;
  const u32 ts = m_atPackets[start].m_dwTimeStamp;
  u8* buf = m_pbyFrameBuf;
  m_tCheck.ClearH263Table();
  s64 w = 0;
  bool too_large = false;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed) {
      const u16 header = Be16(s.m_abyHeader);
      const bool p = (header >> 10) & 1u;
      const u32 n = m_cPackBlocks.GetBuffLen(s.m_ptData);
      const s64 at = w + (p ? 2 : 0);
      if (at < limit && at + n <= cap) {
        if (p) buf[w] = buf[w + 1] = 0;
        m_cPackBlocks.ReadBuff(s.m_ptData, buf + at);
        m_tCheck.AddH263PlusPackInfo(header, n + (p ? 2u : 0u));
        w = at + n;
      } else {
        too_large = true;
        if (n <= cap) m_cPackBlocks.ReadBuff(s.m_ptData, buf);
        w = 0;
      }
    }
    if (k == end) break;
  }
  const TH263FrameTexts texts{"CompagesH263PlusAndCB", ZRT_RCV_DBG_FEC_FAIL, "CompagesH263PlusAndCB Err",
                               "H263 PLUS KEY FRAME LOST PACK, not call back!\n"};
  return FinishH263Frame(texts, buf, w, ts, too_large, -1);
}

// The common end of an H.263 and an H.263+ frame: its header, its picture
// information and packet table, then the frame callback. last_p is the
// last packet's P field for H.263 (a frame is delivered only after one of
// 0), negative for H.263+.
s32 CZrtNetRcv::FinishH263Frame(const TH263FrameTexts& texts, u8* buf, s64 w, u32 ts, bool too_large, s32 last_p) {
  using namespace zrt_assemble;
  FillVideoHeader(&m_tFrameHdr, &m_tRcvStatistics.m_dwFrameNum, &m_tRcvStatus.m_dwLastFrameID, m_byLastPT, buf,
                  static_cast<u32>(w), ts, m_dwLastSSRC);
  if (too_large) {
    m_tFrameHdr.m_dwDataSize = 0;
    if (Debug(texts.too_large_mask)) {
      mnet_printf("[%s]-->the frame is larger than max frame size,discad it!\n", texts.who);
    }
  }
  BOOL32 key = 0;
  u16 width = 0, height = 0;
  if (!m_tCheck.GetH263PicInfo(buf, static_cast<s32>(m_tFrameHdr.m_dwDataSize), &key, &width, &height)) {
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) mnet_printf("[%s] Exception, %s   \n", texts.who, texts.pic_info_error);
    return 0;
  }
  m_tFrameHdr.m_tVideoParam.m_bKeyFrame = key;
  m_tFrameHdr.m_tVideoParam.m_wVideoWidth = width;
  m_tFrameHdr.m_tVideoParam.m_wVideoHeight = height;
  if (key && m_bFrameLost) {
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) mnet_printf("%s", texts.key_lost);
    return 0;
  }
  memcpy(buf - ZRT_H263_HEAD_AREA, &m_tCheck.m_tH263List, ZRT_H263_LIST_SIZE);
  memset(buf - ZRT_H263_HEAD_AREA + ZRT_H263_LIST_SIZE, 0, ZRT_H263_HEAD_AREA - ZRT_H263_LIST_SIZE);
  if (CanDeliver() && last_p <= 0) {
    if (Debug(ZRT_RCV_DBG_FRAME)) {
      mnet_printf(
          "[%s] FRAME Info:DstIP=%x, DstPort=%d,m_byMediaType=%d, m_dwTimeStamp=%u, m_dwFrameID=%d, "
          "m_dwDataSize=%d, m_bKeyFrame=%d, m_wVideoWidth=%d, m_wVideoHeight=%d   \n",
          texts.who, m_tLocalParam.m_tLocalNet.m_dwRTPAddr, m_tLocalParam.m_tLocalNet.m_wRTPPort,
          m_tFrameHdr.m_byMediaType, m_tFrameHdr.m_dwTimeStamp, static_cast<s32>(m_tFrameHdr.m_dwFrameID),
          static_cast<s32>(m_tFrameHdr.m_dwDataSize), key, width, height);
    }
    m_tFrameHdr.m_dwTimeStamp /= 90;
    DeliverFrame(true);
  } else if (last_p >= 0 && Debug(ZRT_RCV_DBG_FEC_FAIL)) {
    mnet_printf(
        "CompagesH263AndCB not callback. RcvStart=%d tH263Header.p=%d g_bInterRcvCallBack=%d, "
        "m_pFrameCallBackHandler=%x\n",
        m_bRcvStart, last_p, kInterRcvCallBack,
        static_cast<u32>(reinterpret_cast<uintptr_t>(m_pFrameCallBackHandler)));
  }
  return 0;
}

s32 CZrtNetRcv::CompagesH264AndCB(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const u64 cap = 2ull * m_dwMaxFrameSize;
  const u32 ts = m_atPackets[start].m_dwTimeStamp;
  u8* buf = m_pbyFrameBuf;
  memset(buf, 0, ZRT_H264_SHORT_TABLE);
  u32 entries = 0;
  u64 total = 0;
  u32 key = 0;
  bool table_full = false;
  s32 stop = end;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed) {
      const u32 n = m_cPackBlocks.GetBuffLen(s.m_ptData);
      if (cap < total + 1500 || ZRT_H264_SHORT_TABLE + total + n > cap) {
        mnet_printf("[h264 callback] pack:%d size too max, size:%d!\n", s.m_wSequence, static_cast<s32>(total));
        stop = k;
        break;
      }
      // The table keeps a closing 0 within its 128 words: a frame of more
      // packets than that cannot be described and is dropped whole.
      if (entries + 1 >= ZRT_H264_SHORT_MAX) {
        table_full = true;
        stop = k;
        break;
      }
      m_cPackBlocks.ReadBuff(s.m_ptData, buf + ZRT_H264_SHORT_TABLE + total);
      const u32 le = n;
      buf[entries * 4] = static_cast<u8>(le);
      buf[entries * 4 + 1] = static_cast<u8>(le >> 8);
      buf[entries * 4 + 2] = static_cast<u8>(le >> 16);
      buf[entries * 4 + 3] = static_cast<u8>(le >> 24);
      ++entries;
      if (s.m_bKey == 1) key = 1;
      total += n;
    }
    if (k == end) break;
  }
  const u8* hc = m_atPackets[stop].m_abyHeader;
  u16 width, height;
  u32 pps, sps;
  memcpy(&width, hc, 2);
  memcpy(&height, hc + 2, 2);
  memcpy(&pps, hc + 4, 4);
  memcpy(&sps, hc + 8, 4);
  FillVideoHeader(&m_tFrameHdr, &m_tRcvStatistics.m_dwFrameNum, &m_tRcvStatus.m_dwLastFrameID, m_byLastPT, buf,
                  static_cast<u32>(ZRT_H264_SHORT_TABLE + total), ts, m_dwLastSSRC);
  m_tFrameHdr.m_tVideoParam.m_bKeyFrame = key;
  m_tFrameHdr.m_tVideoParam.m_wVideoWidth = width;
  m_tFrameHdr.m_tVideoParam.m_wVideoHeight = height;
  if (table_full) {
    ++m_tRcvStatistics.m_dwFrameLoseNum;
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) {
      mnet_printf("[CompagesH264AndCB] frame of more than %d packets dropped. ts=%u\n", ZRT_H264_SHORT_MAX - 1, ts);
    }
    return 0;
  }
  if (key && m_bFrameLost) {
    if (Debug(ZRT_RCV_DBG_FEC_FAIL)) mnet_printf("H264 KEY FRAME LOST PACK, not call back!\n");
    return 0;
  }
  if (CanDeliver()) {
    if (pps == 0 || sps == 0) {
      m_tFrameHdr.m_dwDataSize = 0;
      m_tFrameHdr.m_tVideoParam.m_wVideoWidth = 0;
      m_tFrameHdr.m_tVideoParam.m_wVideoHeight = 0;
      if (Debug(ZRT_RCV_DBG_BLOCKS)) {
        mnet_printf("[CompagesH264AndCB] Failed. IsValidPPS=%d IsValidSPS=%d\n", static_cast<s32>(pps),
                    static_cast<s32>(sps));
      }
    }
    if (m_tFrameHdr.m_tVideoParam.m_wVideoWidth == 0 || m_tFrameHdr.m_tVideoParam.m_wVideoHeight == 0) {
      m_tFrameHdr.m_tVideoParam.m_bKeyFrame = 0;
    }
    if (Debug(ZRT_RCV_DBG_FRAME)) {
      mnet_printf(
          "[CompagesH264AndCB] FRAME Info:DstIP=%x, DstPort=%d,m_byMediaType=%d, m_dwTimeStamp=%u, m_dwFrameID=%d, "
          "m_dwDataSize=%d, m_bKeyFrame=%d, m_wVideoWidth=%d, m_wVideoHeight=%d   \n",
          m_tLocalParam.m_tLocalNet.m_dwRTPAddr, m_tLocalParam.m_tLocalNet.m_wRTPPort, m_tFrameHdr.m_byMediaType,
          m_tFrameHdr.m_dwTimeStamp, static_cast<s32>(m_tFrameHdr.m_dwFrameID),
          static_cast<s32>(m_tFrameHdr.m_dwDataSize), m_tFrameHdr.m_tVideoParam.m_bKeyFrame,
          m_tFrameHdr.m_tVideoParam.m_wVideoWidth, m_tFrameHdr.m_tVideoParam.m_wVideoHeight);
    }
    m_tFrameHdr.m_dwTimeStamp /= 90;
    DeliverFrame(false);
  } else if (Debug(ZRT_RCV_DBG_FEC_FAIL)) {
    mnet_printf("h264 not callback. RcvStart=%d IsValidPPS=%d IsValidSPS=%d\n", m_bRcvStart,
                m_tCheck.m_tH264Info.m_bIsValidPPS, m_tCheck.m_tH264Info.m_bIsValidSPS);
  }
  return 0;
}

s32 CZrtNetRcv::CompagesMpeg4AndCB(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const TPackSlot& first = m_atPackets[start];
  const TPackSlot& last = m_atPackets[end];
  if (!first.m_bUsed || last.m_ptData == nullptr || first.m_abyHeader[1] != 1) {
    AdvanceFrameID();
    ++m_tRcvStatistics.m_dwFrameNum;
    return 0;
  }
  s32 run = end - start + 1;
  if (run <= 0) run += slots;
  if (run != first.m_abyHeader[0]) {
    AdvanceFrameID();
    ++m_tRcvStatistics.m_dwFrameNum;
    mnet_printf("Pack Num Error.\n");
    return 0;
  }
  m_tFrameHdr.m_pData = CListBuffMgr::GetBlockData(last.m_ptData);
  m_tFrameHdr.m_dwDataSize = last.m_ptData->m_dwUsedLen;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed && s.m_bFrameEnd) {
      const u8* h = s.m_abyHeader;
      m_tFrameHdr.m_byFrameRate = h[3];
      m_tFrameHdr.m_dwFrameID = Be32(h + 4);
      m_tFrameHdr.m_tVideoParam.m_wVideoWidth = Be16(h + 8);
      m_tFrameHdr.m_tVideoParam.m_wVideoHeight = Be16(h + 10);
      m_tFrameHdr.m_tVideoParam.m_bKeyFrame = h[2];
    }
    if (k == end) break;
  }
  ++m_tRcvStatistics.m_dwFrameNum;
  m_tRcvStatus.m_dwLastFrameID = m_tFrameHdr.m_dwFrameID;
  m_tFrameHdr.m_dwPreBufSize = 0;
  m_tFrameHdr.m_byMediaType = m_byLastPT;
  m_tFrameHdr.m_dwTimeStamp = first.m_dwTimeStamp;
  m_tFrameHdr.m_dwSSRC = m_dwLastSSRC;
  if (CanDeliver()) {
    if (Debug(ZRT_RCV_DBG_FRAME)) {
      mnet_printf(
          "[CompagesMpeg4AndCB] FRAME Info:DstIP=%x, DstPort=%d,m_byMediaType=%d, m_dwTimeStamp=%u, m_dwFrameID=%d, "
          "m_dwDataSize=%d, m_bKeyFrame=%d, m_wVideoWidth=%d, m_wVideoHeight=%d\n",
          m_tLocalParam.m_tLocalNet.m_dwRTPAddr, m_tLocalParam.m_tLocalNet.m_wRTPPort, m_tFrameHdr.m_byMediaType,
          m_tFrameHdr.m_dwTimeStamp, static_cast<s32>(m_tFrameHdr.m_dwFrameID),
          static_cast<s32>(m_tFrameHdr.m_dwDataSize), m_tFrameHdr.m_tVideoParam.m_bKeyFrame,
          m_tFrameHdr.m_tVideoParam.m_wVideoWidth, m_tFrameHdr.m_tVideoParam.m_wVideoHeight);
    }
    DeliverFrame(true);
  } else if (Debug(ZRT_RCV_DBG_FEC_FAIL)) {
    mnet_printf("CompagesMpeg4AndCB not callback. RcvStart=%d g_bInterRcvCallBack=%d, m_pFrameCallBackHandler=%x\n",
                m_bRcvStart, kInterRcvCallBack,
                static_cast<u32>(reinterpret_cast<uintptr_t>(m_pFrameCallBackHandler)));
  }
  return 0;
}

s32 CZrtNetRcv::CallBackOneAudioFrame(s32 start, s32 end) {
  using namespace zrt_assemble;
  const s32 slots = m_nSlotNum;
  const u64 cap = 2ull * m_dwMaxFrameSize;
  const u32 ts = m_atPackets[start].m_dwTimeStamp;
  u8* buf = m_pbyFrameBuf;
  for (s32 k = start;; k = Next(k, slots)) {
    const TPackSlot& s = m_atPackets[k];
    if (s.m_bUsed) {
      const u32 n = m_cPackBlocks.GetBuffLen(s.m_ptData);
      if (n <= cap) {
        m_cPackBlocks.ReadBuff(s.m_ptData, buf);
        m_tFrameHdr.m_tVideoParam = {};
        m_tFrameHdr.m_byAudioMode = static_cast<u8>(m_tCheck.m_dwAudioMode);
        m_tFrameHdr.m_byMediaType = m_byLastPT;
        m_tFrameHdr.m_dwDataSize = n;
        m_tFrameHdr.m_pData = buf;
        m_tFrameHdr.m_dwTimeStamp = ts;
        m_tFrameHdr.m_dwSSRC = m_dwLastSSRC;
        AdvanceFrameID();
        ++m_tRcvStatistics.m_dwFrameNum;
        if (m_byLastPT == ZRT_PT_G7221C && m_bReverseG7221c) {
          for (u32 j = 0; j + 1 < n; j += 2) {
            const u8 t = buf[j];
            buf[j] = buf[j + 1];
            buf[j + 1] = t;
          }
        }
        if (CanDeliver()) {
          if (Debug(ZRT_RCV_DBG_DATA_PT)) {
            mnet_printf(
                "[CallBackOneAudioFrame] FRAME Info:m_byMediaType=%d, m_dwTimeStamp=%d, m_dwFrameID=%d, "
                "m_dwDataSize=%d, m_byAudioMode=%d   \n",
                m_tFrameHdr.m_byMediaType, static_cast<s32>(m_tFrameHdr.m_dwTimeStamp),
                static_cast<s32>(m_tFrameHdr.m_dwFrameID), static_cast<s32>(m_tFrameHdr.m_dwDataSize),
                m_tFrameHdr.m_byAudioMode);
          }
          DeliverFrame(false);
        }
      }
    }
    if (k == end) break;
  }
  return 0;
}

// ---- debug operations --------------------------------------------------------------------

void CZrtNetRcv::SetDebugFlag(u32 mask) {
  m_dwDebugFlag = mask;
  if (m_pcRtp != nullptr) m_pcRtp->SetDebugFlags(mask);
  if (m_pcRtcp != nullptr) m_pcRtcp->SetDebugFlags(mask);
  m_cFecBuf.SetDebug(mask);
  m_cFecRepair.SetDebug(mask);
}

void CZrtNetRcv::AddDebugFlag(u32 mask) { SetDebugFlag(m_dwDebugFlag | mask); }

u16 CZrtNetRcv::RelayRtpStart(u32 ip, u16 port) {
  using namespace zrt_assemble;
  if (g_relay_active.load()) {
    mnet_printf("Debug has Started. Please stop first!\n");
    return 0;
  }
  if (m_pcRtp == nullptr) {
    mnet_printf("NetRcv is not ready! (NULL == m_pcRtp)\n");
    return 0;
  }
  g_relay_cell = new (std::nothrow) TZrtNetSender();
  if (g_relay_cell == nullptr) return ZRT_ERR_NOMEM;
  g_relay_ip = ip;
  g_relay_port = port;
  g_relay_active.store(true);
  m_pcRtp->SetRawHook(&RelayHook);
  return 0;
}

u16 CZrtNetRcv::RelayRtpStop() {
  using namespace zrt_assemble;
  if (m_pcRtp != nullptr) m_pcRtp->SetRawHook(nullptr);
  delete g_relay_cell;
  g_relay_cell = nullptr;
  g_relay_ip = 0;
  g_relay_port = 0;
  g_relay_active.store(false);
  return 0;
}

void CZrtNetRcv::SaveFrames(u32 count) {
  if (count == 0) {
    if (m_pSaveData != nullptr) fclose(m_pSaveData);
    if (m_pSaveInfo != nullptr) fclose(m_pSaveInfo);
    m_pSaveData = m_pSaveInfo = nullptr;
    m_bSaving = 0;
    mnet_printf("Save data over! left frame:%d\n", static_cast<s32>(m_dwFramesToSave));
    m_dwFramesToSave = 0;
    return;
  }
  if (m_dwFramesToSave > 0) {
    mnet_printf("last save operator is not complete! left frame:%d\n", static_cast<s32>(m_dwFramesToSave));
    return;
  }
  // Frames go only to the library's debug folder (private files, never
  // through a link), and only while the library's debug mode is on.
  char name[64];
  char vid[128];
  char len[128];
  const u32 self = static_cast<u32>(reinterpret_cast<uintptr_t>(this));
  bool ok = mnet_debug_unlocked() != 0;
  snprintf(name, sizeof(name), "rcv_%x-%d.vid", self, m_byRealPT);
  ok = ok && hook_debug_path(name, vid, sizeof(vid)) == 0;
  snprintf(name, sizeof(name), "rcv_%x-%d.len", self, m_byRealPT);
  if (!ok || hook_debug_path(name, len, sizeof(len)) != 0) {
    mnet_printf("CZrtNetRcv save frames: debug mode is off or no debug folder\n");
    return;
  }
  if (m_pSaveData != nullptr) fclose(m_pSaveData);
  if (m_pSaveInfo != nullptr) fclose(m_pSaveInfo);
  m_pSaveData = hook_debug_fopen(vid, false);
  m_pSaveInfo = m_pSaveData != nullptr ? hook_debug_fopen(len, false) : nullptr;
  if (m_pSaveData == nullptr || m_pSaveInfo == nullptr) {
    if (m_pSaveData != nullptr) fclose(m_pSaveData);
    m_pSaveData = nullptr;
    mnet_printf("CZrtNetRcv save frames: the files cannot be made\n");
    return;
  }
  m_dwFramesToSave = count;
  m_bSaving = 0;
}

void CZrtNetRcv::SaveOneFrame(const FRAMEHDR* frame) {
  if (frame == nullptr || m_dwFramesToSave == 0) return;
  if (!mnet_debug_unlocked()) return;
  if (frame->m_tVideoParam.m_bKeyFrame) m_bSaving = 1;
  if (!m_bSaving) return;
  if (m_pSaveData != nullptr) {
    const size_t n = frame->m_dwDataSize == 0 ? 0 : fwrite(frame->m_pData, 1, frame->m_dwDataSize, m_pSaveData);
    if (n != frame->m_dwDataSize) {
      mnet_printf("CZrtNetRcv fwrite, nret:[%d], datasize:[%d]\n", static_cast<s32>(n),
                  static_cast<s32>(frame->m_dwDataSize));
    }
    --m_dwFramesToSave;
  }
  if (m_pSaveInfo != nullptr) {
    fprintf(m_pSaveInfo, "\n\nFrame Id:%u\n", frame->m_dwFrameID);
    fprintf(m_pSaveInfo, "Frame Rate:%u\t", frame->m_byFrameRate);
    fprintf(m_pSaveInfo, "Payload:%u\t", frame->m_byMediaType);
    fprintf(m_pSaveInfo, "TS:%u\t", frame->m_dwTimeStamp);
    fprintf(m_pSaveInfo, "Is Key Frame:%d\t", frame->m_tVideoParam.m_bKeyFrame);
    fprintf(m_pSaveInfo, "Is HD:%d\t", m_bHDFlag);
    fprintf(m_pSaveInfo, "Length:%d\t", static_cast<s32>(frame->m_dwDataSize));
    fprintf(m_pSaveInfo, "Height:%u\t", frame->m_tVideoParam.m_wVideoHeight);
    fprintf(m_pSaveInfo, "Weidth:%u\n", frame->m_tVideoParam.m_wVideoWidth);
  }
  if (m_dwFramesToSave == 0) {
    if (m_pSaveData != nullptr) fclose(m_pSaveData);
    if (m_pSaveInfo != nullptr) fclose(m_pSaveInfo);
    m_pSaveData = m_pSaveInfo = nullptr;
    m_bSaving = 0;
  }
}

}  // namespace zrt
