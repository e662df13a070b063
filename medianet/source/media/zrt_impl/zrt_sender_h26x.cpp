// CZrtNetSnd: H.264 (single NAL unit packets and FU-A fragments, three frame
// layouts, the Annex B rebuild for the FEC frame), H.261 and H.263/H.263+
// (the encoder's packet lists, their byte order and checks), and the NAL
// unit inspection helper.

#include <cstring>

#include "source/common/mnet_bitreader.h"
#include "source/common/mnet_codec_header.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "source/media/zrt_impl/zrt_sender_local.h"

namespace zrt {

namespace zrt_sender_h26x {

// Splits encoded H.264, H.261 and H.263 frames into RTP packets and reads a few facts from single
// NAL units. Each Send method first parses the frame into a list held by the sender, then sends
// the listed pieces in order through WritePack and drains the queue. The one-packet methods take
// just an index, so the parse must come first. For H.264, m_bStartCode is set before ParseH264Head
// because it also decides which list GetNaluNum and GetNalu read. H.261 and H.263 headers are
// written into the frame itself, in front of the payload.
u32 read_word(const u8* p) {
  u32 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

u32 swap_word(u32 v) { return __builtin_bswap32(v); }

// Writes network byte order whatever the host's own order is.
void put_be32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

BOOL32 starts_with_code(const u8* unit, u32 len) { return zrt_has_start_code(unit, len); }

}  // namespace zrt_sender_h26x

// ---- H.264 ---------------------------------------------------------------------------------

u16 CZrtNetSnd::ParseH264Head(PFRAMEHDR ptFrame) {
  using zrt_sender_h26x::read_word;
  Log(ZRT_SND_DBG_FRAME, "HD Flag:%d,OOO1 Flag:%d\n", static_cast<s32>(m_bH264HD), static_cast<s32>(m_bStartCode));
  const u8* data = ptFrame->m_pData;
  const u32 size = ptFrame->m_dwDataSize;
  // Layout one: a start code before each unit. The caller has already found a code at offset 0, so
  // the first unit starts at 4, and 7 is the first place where another code can end.
  if (m_bStartCode) {
    m_dwScNaluNum = 0;
    u32 start = 4;
    for (u32 i = 7; i < size; ++i) {
      if (data[i] != 1 || data[i - 1] != 0 || data[i - 2] != 0 || data[i - 3] != 0) continue;
      if (i - 3 < start) continue;  // a start code that overlaps the one before
      // i stands on the final 1 of the next code. With a unit at 4 to 8 and the next code at 9 to
      // 12, i is 12, the length is 12 - 3 - 4 = 5 and the next unit starts at 13.
      m_atScNalu[m_dwScNaluNum].m_dwOffset = start;
      m_atScNalu[m_dwScNaluNum].m_dwLen = i - 3 - start;
      ++m_dwScNaluNum;
      start = i + 1;
      // The unit after the loop still needs a slot, so reaching the limit ends the parse. The list
      // is emptied and 0 returned, which makes SendH264 send nothing for this frame without
      // reporting an error.
      if (m_dwScNaluNum >= ZRT_H264_MAX_SC_NALU) {
        Log(0, "[medianet]h264 frame big than [%d] nalu\n", ZRT_H264_MAX_SC_NALU);
        std::printf("[medianet]h264 frame big than [%d] nalu\n", ZRT_H264_MAX_SC_NALU);
        m_dwScNaluNum = 0;
        return 0;
      }
    }
    // The last unit has no code after it and runs to the end of the frame.
    m_atScNalu[m_dwScNaluNum].m_dwOffset = start;
    m_atScNalu[m_dwScNaluNum].m_dwLen = size > start ? size - start : 0;
    ++m_dwScNaluNum;
    Log(ZRT_SND_DBG_PARSE, "[medianet]h264 use 00000001 flags, parse [%d] nalu\n", static_cast<s32>(m_dwScNaluNum));
    for (u32 k = 0; k < m_dwScNaluNum; ++k)
      Log(ZRT_SND_DBG_PARSE, "%d nalu first byte offset:[%d], len:[%d]\n", static_cast<s32>(k),
          static_cast<s32>(m_atScNalu[k].m_dwOffset), static_cast<s32>(m_atScNalu[k].m_dwLen));
    return 0;
  }
  const BOOL32 hd = m_bH264HD != 0;
  // Layouts two and three: a table of 32-bit unit lengths, then the units back to back. They
  // differ in table size and in where the lengths are kept.
  const u32 table = hd ? ZRT_H264_HD_TABLE : ZRT_H264_SHORT_TABLE;
  const u32 max = hd ? ZRT_H264_HD_MAX : ZRT_H264_SHORT_MAX;
  if (!hd && m_pdwH264NaluList == nullptr) return ZRT_ERR_H264;
  if (size < table) {
    Log(ZRT_SND_DBG_ERR, "[CZrtNetSnd::ParseH264Head] error frame length:%u!\n", size);
    return ZRT_ERR_H264;
  }
  // The short layout's list keeps its count in element 0, so its lengths start at element 1.
  u32* lens = hd ? m_adwHDNaluLen : m_pdwH264NaluList + 1;
  u32 count = 0;
  // Starts at the table size so that the check below covers table and units together. 64 bits keep
  // large lengths from wrapping past it.
  u64 sum = table;
  for (u32 k = 0; k < max; ++k) {
    const u32 len = read_word(data + 4 * k);
    // A zero length ends the list. A table that starts with zero gives no units, and nothing is
    // sent.
    if (len == 0) break;
    sum += len;
    if (len > size || sum > size) {
      Log(ZRT_SND_DBG_ERR,
          hd ? "[CZrtNetSnd::ParseH264Head 3] Parae fail frame len:%u, NALU[%u] len:%u, NALU len sum:%u!\n"
             : "[CZrtNetSnd::ParseH264Head 2] Parae fail frame len:%u, NALU[%u] len:%u, NALU len sum:%u!\n",
          size, k, len, static_cast<u32>(sum));
      // The count is cleared on failure so that GetNaluNum cannot return units of this or an
      // earlier frame.
      if (hd)
        m_dwHDNaluNum = 0;
      else
        m_pdwH264NaluList[0] = 0;
      return ZRT_ERR_H264;
    }
    lens[count++] = len;
  }
  if (hd)
    m_dwHDNaluNum = count;
  else
    m_pdwH264NaluList[0] = count;
  return 0;
}

// The start-code layout takes precedence over the HD flag, in the same order as in ParseH264Head;
// the two must agree or the wrong list is read.
u32 CZrtNetSnd::GetNaluNum() const {
  if (m_bStartCode) return m_dwScNaluNum;
  if (m_bH264HD) return m_dwHDNaluNum;
  return m_pdwH264NaluList != nullptr ? m_pdwH264NaluList[0] : 0;
}

// An index past the end returns 0 and leaves out untouched.
BOOL32 CZrtNetSnd::GetNalu(u32 index, TZrtNalu* out) const {
  if (out == nullptr || index >= GetNaluNum()) return 0;
  if (m_bStartCode) {
    *out = m_atScNalu[index];
    return 1;
  }
  const u32* lens = m_bH264HD ? m_adwHDNaluLen : m_pdwH264NaluList + 1;
  u32 offset = m_bH264HD ? ZRT_H264_HD_TABLE : ZRT_H264_SHORT_TABLE;
  // The tables hold lengths only, so the position is the sum of those before it: with lengths 500
  // and 300, unit 1 starts 500 bytes after the table.
  for (u32 k = 0; k < index; ++k) offset += lens[k];
  out->m_dwOffset = offset;
  out->m_dwLen = lens[index];
  return 1;
}

u16 CZrtNetSnd::SendH264(PFRAMEHDR ptFrame) {
  if (ptFrame->m_dwDataSize == 0) return 0;
  // Decided anew for each frame, so the layout may change between frames of one stream.
  m_bStartCode = zrt_has_start_code(ptFrame->m_pData, ptFrame->m_dwDataSize);
  u16 ret = ParseH264Head(ptFrame);
  if (ret != 0) {
    FailFrame();
    return ret;
  }
  const u32 num = GetNaluNum();
  TZrtNalu unit{};
  for (u32 k = 0; k < num; ++k) {
    GetNalu(k, &unit);
    ret = SendOneH264Pack(ptFrame, ptFrame->m_pData + unit.m_dwOffset, k);
    // The first unit that fails ends the frame; the units after it are not sent.
    if (ret != 0) {
      ++m_tStats.m_dwSendErrNum;
      DrainQueue();
      m_pcRtp->IncSequence();
      return ret;
    }
    ++m_tStats.m_dwPackSendNum;
  }
  return DrainQueue();
}

// Sends one NAL unit, whole if it fits and otherwise as FU-A fragments. Start codes do not go on
// the wire.
u16 CZrtNetSnd::SendOneH264Pack(PFRAMEHDR ptFrame, u8* unit, u32 index) {
  TZrtNalu nalu{};
  GetNalu(index, &nalu);
  s32 len = static_cast<s32>(nalu.m_dwLen);
  // In the HD layout the listed length includes the unit's own start code, which is cut off here.
  // In the start-code layout GetNalu already points behind it.
  if (!m_bStartCode && m_bH264HD) {
    if (!zrt_sender_h26x::starts_with_code(unit, static_cast<u32>(len))) {
      // A unit without its code is skipped and 0 returned, so the rest of the frame still goes
      // out.
      ++m_dwSliceErrCount;
      m_pcRtp->IncSequence();
      Log(ZRT_SND_DBG_ERR, "[SendOneH264Pack]-->slice not 0001 start!\n");
      return 0;
    }
    unit += 4;
    len -= 4;
  }
  // Trimming comes before the fragment count, so that no fragment is spent on trailing zeros.
  const s32 trimmed = TrimTrailingZeros(unit, len);
  if (trimmed != len)
    Log(ZRT_SND_DBG_PARSE, "[SendOneH264Pack]-->ClearSlic NaluNum.%d, Pos.%d, len:%d.%d\n", static_cast<s32>(index),
        static_cast<s32>(unit - ptFrame->m_pData), len, trimmed);
  len = trimmed;
  const BOOL32 last_unit = index + 1 == GetNaluNum();
  const s32 f = m_bH264BigFragment ? ZRT_H264_FU_LEN_BIG : ZRT_H264_FU_LEN;
  const s32 count = zrt_fu_count(len, f);
  TRtpPack pack;
  std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
  pack.m_byPayload = WirePT(ptFrame->m_byMediaType);
  pack.m_dwTimeStamp = m_dwTimeStamp;
  pack.m_nPreBufLen = 0;
  // One packet is enough: the unit is sent from the frame itself without a copy.
  if (count < 2) {
    pack.m_byMark = last_unit ? 1 : 0;
    pack.m_pPackData = unit;
    pack.m_nRealSize = len;
    return WritePack(&pack, 0);
  }
  Log(ZRT_SND_DBG_PARSE, "[SendOneH264Pack] Frame ID:%u Slice!\n", ptFrame->m_dwFrameID);
  for (s32 i = 0; i < count; ++i) {
    const BOOL32 last = i == count - 1;
    // The NAL header byte is not part of the fragments' data, hence the - 1 here and the + 1 in
    // the copy. With f = 1000 and three fragments, a unit of 2501 bytes splits into 1000, 1000 and
    // 500.
    const s32 n = last ? len - 1 - (count - 1) * f : f;
    // The original NAL header is spread over two bytes. For 0x65 the indicator is 0x7C, and the FU
    // header is 0x85 on the first fragment, 0x05 in the middle and 0x45 on the last.
    m_pbyPackBuf[0] = zrt_fu_indicator(unit[0]);
    m_pbyPackBuf[1] = zrt_fu_header(unit[0], i == 0, last);
    std::memcpy(m_pbyPackBuf + 2, unit + 1 + i * f, static_cast<size_t>(n));
    // The mark closes the frame, so it belongs on the last fragment of the last unit and not on
    // the end of each unit.
    pack.m_byMark = (last && last_unit) ? 1 : 0;
    pack.m_pPackData = m_pbyPackBuf;
    pack.m_nRealSize = n + 2;
    const u16 ret = WritePack(&pack, 0);
    if (ret != 0) return ret;
  }
  return 0;
}

u16 CZrtNetSnd::RebuildFecH264Pack(PFRAMEHDR ptFrame, u8* pDst, u32* pdwLen) {
  *pdwLen = 0;
  // An empty frame is a success with length 0.
  if (ptFrame->m_dwDataSize == 0) return 0;
  m_bStartCode = zrt_has_start_code(ptFrame->m_pData, ptFrame->m_dwDataSize);
  const u16 ret = ParseH264Head(ptFrame);
  if (ret != 0) {
    FailFrame();
    return ret;
  }
  // The short table layout is not accepted for the FEC frame; the other two both supply the start
  // codes that separate the units.
  if (!m_bStartCode && !m_bH264HD) return ZRT_ERR_H264;
  static const u8 kCode[4] = {0, 0, 0, 1};
  u32 out = 0;
  const u32 num = GetNaluNum();
  TZrtNalu unit{};
  for (u32 k = 0; k < num; ++k) {
    GetNalu(k, &unit);
    const u8* bytes = ptFrame->m_pData + unit.m_dwOffset;
    // GetNalu returns the unit without its code in this layout, so the code is written back in
    // front. The output does not outgrow the frame, since each code written was in the input as
    // well.
    if (m_bStartCode) {
      const s32 len = TrimTrailingZeros(bytes, static_cast<s32>(unit.m_dwLen));
      Log(ZRT_SND_DBG_PARSE, "[RebuildFecH264Pack,0001 true]-->ClearSlic NaluNum.%d,len:%d.%d\n",
          static_cast<s32>(k), static_cast<s32>(unit.m_dwLen), len);
      std::memcpy(pDst + out, kCode, 4);
      std::memcpy(pDst + out + 4, bytes, static_cast<size_t>(len));
      out += 4 + static_cast<u32>(len);
    } else {
      // One HD unit without its code discards the whole rebuilt frame, whereas SendOneH264Pack
      // skips just that unit.
      if (!zrt_sender_h26x::starts_with_code(bytes, unit.m_dwLen)) {
        m_pcRtp->IncSequence();
        Log(ZRT_SND_DBG_ERR, "[SendOneH264Pack]-->slice not 0001 start!\n");
        *pdwLen = 0;
        return 0;
      }
      const s32 len = TrimTrailingZeros(bytes, static_cast<s32>(unit.m_dwLen));
      Log(ZRT_SND_DBG_PARSE, "[RebuildFecH264Pack]-->ClearSlic NaluNum.%d,len:%d.%d\n", static_cast<s32>(k),
          static_cast<s32>(unit.m_dwLen), len);
      // The code is already part of these bytes, so none is added.
      std::memcpy(pDst + out, bytes, static_cast<size_t>(len));
      out += static_cast<u32>(len);
    }
  }
  *pdwLen = out;
  return 0;
}

// ---- H.261 ---------------------------------------------------------------------------------

u32 CZrtNetSnd::H261TransOrderU32(const u32* word) const {
  return m_b261TransOrder ? zrt_sender_h26x::swap_word(*word) : *word;
}

u32 CZrtNetSnd::H263TransOrderU32(const u32* word) const {
  return m_b263TransOrder ? zrt_sender_h26x::swap_word(*word) : *word;
}

// The encoder writes its packet list in its own byte order: the first
// list's count decides it once (a count of 2^24 or more is swapped).
void CZrtNetSnd::DecideListOrder(const char* who, const char* codec, u32 first, u32 most, u32* trans,
                                 u32* determinate) {
  // The first list settles the order for later frames too, so a count that looks different later
  // does not flip it.
  if (*determinate) return;
  // A count of 3 in the other byte order reads as 0x03000000, which is 50331648 and above the
  // limit, so the words are swapped from then on.
  if (first >= 16777216u) *trans = 1;
  // most affects the log only; the callers check the count against their own limits.
  if (*trans && zrt_sender_h26x::swap_word(first) > most)
    Log(0, "[CZrtNetSnd::%s] m_nNum too big. m_b%sTransOrder:%d m_b%sDeterminateOrder:%d\n", who, codec,
        static_cast<s32>(*trans), codec, static_cast<s32>(*determinate));
  *determinate = 1;
  Log(0, "[CZrtNetSnd::%s] m_b%sTransOrder:%d m_b%sDeterminateOrder:%d\n", who, codec, static_cast<s32>(*trans),
      codec, static_cast<s32>(*determinate));
}

u16 CZrtNetSnd::ParasH261Head(PFRAMEHDR ptFrame) {
  using zrt_sender_h26x::read_word;
  if (m_ptH261HeaderList == nullptr) return ZRT_ERR_PARAM;
  // Clearing first means that a frame rejected below leaves no packets of the previous one in the
  // list.
  std::memset(m_ptH261HeaderList, 0, sizeof(*m_ptH261HeaderList));
  const u32 size = ptFrame->m_dwDataSize;
  // The list itself must lie inside the frame.
  if (size < ZRT_H261_HEAD_AREA) return ZRT_ERR_PARAM;
  const u8* data = ptFrame->m_pData;
  const u32 first = read_word(data);
  DecideListOrder("ParasH261Head", "261", first, 64, &m_b261TransOrder, &m_b261DeterminateOrder);
  const u32 num = H261TransOrderU32(&first);
  // The count bounds the loops below and the reads from the list, so it is checked before either.
  if (num == 0 || num > ZRT_H261_MAX_PACKS) {
    ++m_tStats.m_dwSendErrNum;
    Log(0, "[CZrtNetSnd::ParasH261Head] m_nNum:%u too big. m_b261TransOrder:%d\n", num,
        static_cast<s32>(m_b261TransOrder));
    return ZRT_ERR_H261_NUM;
  }
  m_ptH261HeaderList->m_nNum = num;
  for (u32 j = 0; j < num; ++j) {
    TZrtH261Header& e = m_ptH261HeaderList->m_tzrtH261Header[j];
    // A 4-byte count is followed by 12-byte entries of header, position and length. Entry 2 has
    // them at 28, 32 and 36.
    u32 w = read_word(data + 4 + 12 * j);
    e.m_dwHeader = H261TransOrderU32(&w);
    w = read_word(data + 8 + 12 * j);
    e.m_dwPos = H261TransOrderU32(&w);
    w = read_word(data + 12 + 12 * j);
    e.m_dwLen = H261TransOrderU32(&w);
  }
  // Positions count from the end of the list area, so they are compared with the bitstream size
  // and not with the frame size.
  const u64 total = size - ZRT_H261_HEAD_AREA;
  for (u32 j = 0; j < num; ++j) {
    TZrtH261Header& e = m_ptH261HeaderList->m_tzrtH261Header[j];
    // 64 bits, so that a large position plus length cannot wrap and pass the checks.
    const u64 end = static_cast<u64>(e.m_dwPos) + e.m_dwLen;
    if (j + 1 == num) {
      // The last packet must end exactly where the bitstream does.
      if (end != total) {
        Log(0,
            "[CZrtNetSnd::ParasH261Head] m_b261TransOrder:%d pos and DateLen doesnot match. Total:%u pos:%u "
            "DataSize:%u datalen:%u\n",
            static_cast<s32>(m_b261TransOrder), num, e.m_dwPos, static_cast<u32>(total), e.m_dwLen);
        return ZRT_ERR_PARAM;
      }
    } else {
      const u32 next = m_ptH261HeaderList->m_tzrtH261Header[j + 1].m_dwPos;
      // Neighbours may overlap by one byte, because a packet can end in the middle of a byte that
      // the next one starts with. Position 0, length 101 and next position 100 gives 1 and is
      // accepted; a gap gives a negative value and is refused.
      const s64 over = static_cast<s64>(end) - next;
      // The packet's bytes must also lie inside the bitstream.
      if ((over != 0 && over != 1) || end > total) {
        Log(0,
            "[CZrtNetSnd::ParasH261Head] m_b261TransOrder:%d pos and DateLen doesnot match. Total:%u curpos:%u "
            "nextpos:%u datalen:%u\n",
            static_cast<s32>(m_b261TransOrder), num, e.m_dwPos, next, e.m_dwLen);
        return ZRT_ERR_PARAM;
      }
    }
    // The 4 bytes are the payload header that SendOneH261Pack puts in front.
    const u64 pack_len = static_cast<u64>(e.m_dwLen) + 4;
    Log(ZRT_SND_DBG_PARSE, "[CZrtNetSnd::ParasH261Head] m_ptH261HeaderList->m_tzrtH261Header[%d]    nPackLen = %d \n",
        static_cast<s32>(j), static_cast<s32>(pack_len));
    if (pack_len > ZRT_MAX_ONE_PACK_LEN) {
      ++m_tStats.m_dwSendErrNum;
      Log(0, "H261 pack too long. PackLen=%d\n", static_cast<s32>(pack_len));
      return ZRT_ERR_H26X_LEN;
    }
    const u32 sbit = zrt_h261_sbit(e.m_dwHeader);
    // When a byte is shared, the bits unused at the end of one packet and those skipped at the
    // start of the next add up to 8, for example 3 and 5. A mismatch is logged and the packet is
    // still accepted. The last value carries over to the next frame's first packet.
    if ((m_byLastEbit != 0 || sbit != 0) && m_byLastEbit + sbit != 8)
      Log(ZRT_SND_DBG_BITS,
          "[CZrtNetSnd::ParasH261Head] Total:%d Cur pos:%d Last ebit:%d plus cur sbit:%d is not equal 8 \n",
          static_cast<s32>(num), static_cast<s32>(j), static_cast<s32>(m_byLastEbit), static_cast<s32>(sbit));
    m_byLastEbit = static_cast<u8>(zrt_h261_ebit(e.m_dwHeader));
    // From here on the entry's length includes the header. The check of the previous entry used
    // only this entry's position, so changing the length now disturbs nothing.
    e.m_dwLen = static_cast<u32>(pack_len);
  }
  return 0;
}

u16 CZrtNetSnd::SendH261(PFRAMEHDR ptFrame) {
  u16 ret = ParasH261Head(ptFrame);
  if (ret != 0) {
    FailFrame();
    return ret;
  }
  for (u32 j = 0; j < m_ptH261HeaderList->m_nNum; ++j) {
    u8* data = ptFrame->m_pData + ZRT_H261_HEAD_AREA + m_ptH261HeaderList->m_tzrtH261Header[j].m_dwPos;
    ret = SendOneH261Pack(ptFrame, data, j);
    // A failed packet ends the frame, and the packets after it stay unsent.
    if (ret != 0) {
      ++m_tStats.m_dwSendErrNum;
      DrainQueue();
      m_pcRtp->IncSequence();
      return ret;
    }
    ++m_tStats.m_dwPackSendNum;
  }
  return DrainQueue();
}

u16 CZrtNetSnd::SendOneH261Pack(PFRAMEHDR ptFrame, u8* data, u32 index) {
  const TZrtH261Header& e = m_ptH261HeaderList->m_tzrtH261Header[index];
  // The header overwrites the 4 bytes before the data: the end of the list area for the first
  // packet, the tail of the previous packet for the others. Packets must therefore go out in
  // ascending order, and the frame no longer holds the encoder's bytes afterwards.
  u8* payload = data - 4;
  zrt_sender_h26x::put_be32(payload, e.m_dwHeader);
  TRtpPack pack;
  std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
  pack.m_byMark = index + 1 == m_ptH261HeaderList->m_nNum ? 1 : 0;
  // A payload type set on the sender takes precedence over the standard one.
  pack.m_byPayload = m_byActivePT != 0 ? m_byActivePT : static_cast<u8>(ZRT_PT_H261);
  pack.m_dwTimeStamp = m_dwTimeStamp;
  pack.m_pPackData = payload;
  pack.m_nRealSize = static_cast<s32>(e.m_dwLen);
  // The room really in front of the payload: the frame bytes before it and
  // the caller's own room.
  pack.m_nPreBufLen = static_cast<s32>((payload - ptFrame->m_pData) + ptFrame->m_dwPreBufSize);
  return WritePack(&pack, 0);
}

// ---- H.263 and H.263+ --------------------------------------------------------------------------

u16 CZrtNetSnd::ParasH263Head(PFRAMEHDR ptFrame) {
  using zrt_sender_h26x::read_word;
  if (m_ptH263HeaderList == nullptr) return ZRT_ERR_PARAM;
  std::memset(m_ptH263HeaderList, 0, sizeof(*m_ptH263HeaderList));
  const u32 size = ptFrame->m_dwDataSize;
  if (size < ZRT_H263_HEAD_AREA) return ZRT_ERR_PARAM;
  const u8* data = ptFrame->m_pData;
  const u32 first = read_word(data);
  DecideListOrder("ParasH263Head", "263", first, 300, &m_b263TransOrder, &m_b263DeterminateOrder);
  const u32 num = H263TransOrderU32(&first);
  if (num == 0 || num > ZRT_H263_MAX_PACKS) {
    ++m_tStats.m_dwSendErrNum;
    Log(0, "[CZrtNetSnd::ParasH263Head] m_nNum:%u too big. m_b263TransOrder:%d\n", num,
        static_cast<s32>(m_b263TransOrder));
    return ZRT_ERR_H263_NUM;
  }
  m_ptH263HeaderList->m_nNum = num;
  for (u32 j = 0; j < num; ++j) {
    // Five words are stored one after another starting at m_dwMode, so the struct's fields must
    // keep the order of the list. Entry j starts at 4 + 20 * j, which puts entry 1 at bytes 24 to
    // 43.
    u32* dst = &m_ptH263HeaderList->m_tzrtH263Header[j].m_dwMode;
    for (u32 w = 0; w < 5; ++w) {
      const u32 v = read_word(data + 4 + 20 * j + 4 * w);
      dst[w] = H263TransOrderU32(&v);
    }
  }
  const u64 total = size - ZRT_H263_HEAD_AREA;
  for (u32 j = 0; j < num; ++j) {
    TZrtH263Header& e = m_ptH263HeaderList->m_tzrtH263Header[j];
    // Payload header size by mode: 8 bytes for mode B, 2 for H.263+, 4 otherwise. SendOneH263Pack
    // must write the same sizes.
    const s64 h = e.m_dwMode == ZRT_H263_MODE_B ? 8 : (e.m_dwMode == ZRT_H263_MODE_PLUS ? 2 : 4);
    const u64 end = static_cast<u64>(e.m_dwPos) + e.m_dwLen;
    s64 pack_len = 0;
    if (j + 1 == num) {
      if (end != total) {
        Log(0,
            "[CZrtNetSnd::ParasH263Head] m_b263TransOrder:%d pos and DateLen doesnot match. Total:%u pos:%u "
            "DataSize:%u datalen:%u\n",
            static_cast<s32>(m_b263TransOrder), num, e.m_dwPos, static_cast<u32>(total), e.m_dwLen);
        return ZRT_ERR_PARAM;
      }
      // The check above has shown that total minus position is the listed length.
      pack_len = static_cast<s64>(total) - e.m_dwPos + h;
    } else {
      const u32 next = m_ptH263HeaderList->m_tzrtH263Header[j + 1].m_dwPos;
      const s64 over = static_cast<s64>(end) - next;
      // The length comes from the distance to the next packet, not from m_dwLen. With positions 0
      // and 100, a 4-byte header and ebit 3 it is 100 + 4 + 1 = 105.
      pack_len = static_cast<s64>(next) - e.m_dwPos + h;
      // A nonzero ebit means the last byte is shared with the next packet, so both have to carry
      // it. H.263+ headers have no such bit counts.
      if (e.m_dwMode != ZRT_H263_MODE_PLUS && zrt_h263_ebit(e.m_dwHeader1) != 0) pack_len += 1;
      // The packet's bytes must also lie inside the bitstream and not run
      // backwards.
      if ((over != 0 && over != 1) || pack_len < h ||
          static_cast<u64>(e.m_dwPos) + static_cast<u64>(pack_len - h) > total) {
        Log(0,
            "[CZrtNetSnd::ParasH263Head] m_b263TransOrder:%d pos and DateLen doesnot match. Total:%u curpos:%u "
            "nextpos:%u datalen:%u\n",
            static_cast<s32>(m_b263TransOrder), num, e.m_dwPos, next, e.m_dwLen);
        return ZRT_ERR_PARAM;
      }
    }
    if (e.m_dwMode != ZRT_H263_MODE_PLUS) {
      const u32 sbit = zrt_h263_sbit(e.m_dwHeader1);
      if ((m_byLastEbit != 0 || sbit != 0) && m_byLastEbit + sbit != 8)
        Log(ZRT_SND_DBG_BITS,
            "[CZrtNetSnd::ParasH263Head] Total:%d Cur pos:%d Last ebit:%d plus cur sbit:%d is not equal 8 \n",
            static_cast<s32>(num), static_cast<s32>(j), static_cast<s32>(m_byLastEbit), static_cast<s32>(sbit));
      // Left unchanged by H.263+ packets, which skip this block.
      m_byLastEbit = static_cast<u8>(zrt_h263_ebit(e.m_dwHeader1));
    }
    if (pack_len > ZRT_MAX_ONE_PACK_LEN) {
      ++m_tStats.m_dwSendErrNum;
      Log(0, "H263 pack too long. PackLen=%d\n", static_cast<s32>(pack_len));
      return ZRT_ERR_H26X_LEN;
    }
    // Replaces the listed length with the one to send, header included; SendOneH263Pack works back
    // from it.
    e.m_dwLen = static_cast<u32>(pack_len);
  }
  return 0;
}

u16 CZrtNetSnd::SendH263(PFRAMEHDR ptFrame) {
  u16 ret = ParasH263Head(ptFrame);
  if (ret != 0) {
    FailFrame();
    return ret;
  }
  for (u32 j = 0; j < m_ptH263HeaderList->m_nNum; ++j) {
    // Positions are relative to the bitstream, so the list area is added to get the address in the
    // frame.
    u8* data = ptFrame->m_pData + ZRT_H263_HEAD_AREA + m_ptH263HeaderList->m_tzrtH263Header[j].m_dwPos;
    ret = SendOneH263Pack(ptFrame, data, j);
    if (ret != 0) {
      ++m_tStats.m_dwSendErrNum;
      DrainQueue();
      m_pcRtp->IncSequence();
      return ret;
    }
    ++m_tStats.m_dwPackSendNum;
  }
  return DrainQueue();
}

// Builds the payload header in front of the data, over bytes that belong to the previous packet or
// the list area. As with H.261, the packets have to be sent in list order.
u16 CZrtNetSnd::SendOneH263Pack(PFRAMEHDR ptFrame, u8* data, u32 index) {
  const TZrtH263Header& e = m_ptH263HeaderList->m_tzrtH263Header[index];
  s32 len = static_cast<s32>(e.m_dwLen);
  u8 pt = ptFrame->m_byMediaType;
  u8* payload = nullptr;
  if (e.m_dwMode == ZRT_H263_MODE_PLUS) {
    // For H.263+ the 16-bit header sits in the low half of m_dwHeader1.
    const u16 header = static_cast<u16>(e.m_dwHeader1 & 0xFFFFu);
    TH263PlusHeader plus;
    if (!ParseH263PlusHeader(header, &plus)) return ZRT_ERR_H26X_LEN;
    // The two zero bytes a picture or GOB start carries are implied by P;
    // they are left out only when the packet really holds both.
    if (plus.m_byP && len - 2 >= 2 && data[0] == 0 && data[1] == 0) {
      // A packet of 1202 bytes with its header becomes 1200. As payload is data - 2, the header
      // then lands exactly on the two zeros that were left out.
      data += 2;
      len -= 2;
    }
    payload = data - 2;
    payload[0] = static_cast<u8>(header >> 8);
    payload[1] = static_cast<u8>(header);
    pt = ZRT_PT_H263PLUS;
  } else {
    const s32 h = e.m_dwMode == ZRT_H263_MODE_B ? 8 : 4;
    // Both words are laid out here and just h bytes are copied. Writing 8 bytes straight into the
    // frame would destroy the first 4 data bytes when the header is 4 long.
    u8 words[8];
    zrt_sender_h26x::put_be32(words, e.m_dwHeader1);
    zrt_sender_h26x::put_be32(words + 4, e.m_dwHeader2);
    payload = data - h;
    std::memcpy(payload, words, static_cast<size_t>(h));
  }
  // Comes after the mode has chosen a type, so a payload type set on the sender wins in both
  // branches.
  if (m_byActivePT != 0) pt = m_byActivePT;
  TRtpPack pack;
  std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
  pack.m_byMark = index + 1 == m_ptH263HeaderList->m_nNum ? 1 : 0;
  pack.m_byPayload = pt;
  pack.m_dwTimeStamp = m_dwTimeStamp;
  pack.m_pPackData = payload;
  pack.m_nRealSize = len;
  // Room in front of the payload is what lies before it in the frame plus what the caller reserved
  // before the frame.
  pack.m_nPreBufLen = static_cast<s32>((payload - ptFrame->m_pData) + ptFrame->m_dwPreBufSize);
  return WritePack(&pack, 0);
}

// ---- NAL unit inspection ---------------------------------------------------------------------

namespace zrt_sender_h26x {

// Walks the fields in stream order. Most values are dropped but must still be read, because
// Exp-Golomb codes vary in length and the next field can be found only by decoding the one before.
void parse_sps(bitreader_t* r, TH264NalInfo* result) {
  bitreader_read_bits(r, 8);  // profile_idc
  bitreader_read_bits(r, 3);  // constraint flags
  bitreader_read_bits(r, 5);  // reserved
  bitreader_read_bits(r, 8);  // level_idc
  const u32 sps_id = bitreader_read_ue(r);
  bitreader_read_ue(r);  // log2_max_frame_num_minus4
  const u32 poc_type = bitreader_read_ue(r);
  // The fields that follow depend on the picture order count type: one for type 0, a longer set
  // for type 1, none for type 2.
  if (poc_type == 0) {
    bitreader_read_ue(r);
  } else if (poc_type == 1) {
    bitreader_read_bit(r);
    bitreader_read_se(r);
    bitreader_read_se(r);
    u32 cycle = bitreader_read_ue(r);
    // 255 is the largest value the standard allows; the limit keeps a damaged count from driving a
    // very long loop.
    if (cycle > 255) cycle = 255;
    for (u32 i = 0; i < cycle; ++i) bitreader_read_se(r);
  }
  bitreader_read_ue(r);   // num_ref_frames
  bitreader_read_bit(r);  // gaps_in_frame_num_value_allowed_flag
  const u32 w = bitreader_read_ue(r);
  const u32 h = bitreader_read_ue(r);
  // The second flag is present in the stream only when the first is 0.
  if (bitreader_read_bit(r) == 0) bitreader_read_bit(r);  // frame_mbs_only, mb_adaptive
  bitreader_read_bit(r);                                  // direct_8x8_inference_flag
  if (bitreader_read_bit(r)) {
    // The cropping offsets are read past and not subtracted from the size.
    for (int i = 0; i < 4; ++i) bitreader_read_ue(r);
  }
  bitreader_read_bit(r);  // vui_parameters_present_flag
  // The stream holds the size in 16-pixel macroblocks minus one: 119 gives 1920, and 67 gives
  // 1088.
  result->m_wWidth = static_cast<u16>((w + 1) * 16);
  result->m_wHeight = static_cast<u16>((h + 1) * 16);
  result->m_dwSpsId = sps_id;
  result->m_bSpsSeen = 1;
}

// Reads through the parameter set and reports just that one was seen. A set with too many slice
// groups returns early and leaves m_bPpsSeen as it was.
void parse_pps(bitreader_t* r, TH264NalInfo* result) {
  bitreader_read_ue(r);   // pic_parameter_set_id
  bitreader_read_ue(r);   // seq_parameter_set_id
  bitreader_read_bit(r);  // entropy_coding_mode_flag
  bitreader_read_bit(r);  // bottom_field_pic_order_in_frame_present_flag
  const u32 groups_minus1 = bitreader_read_ue(r);
  // At most 8 slice groups are allowed. The second test catches 0xFFFFFFFF, where adding 1 wraps
  // to 0 and would pass the first.
  if (groups_minus1 + 1 > 8 || groups_minus1 == 0xFFFFFFFFu) return;
  if (groups_minus1 > 0) {
    const u32 map_type = bitreader_read_ue(r);
    if (map_type == 0) {
      // Type 0 has a run length for each group, hence <=. Type 2 below has a pair of corners for
      // all groups but the last, hence <.
      for (u32 i = 0; i <= groups_minus1; ++i) bitreader_read_ue(r);
    } else if (map_type == 2) {
      for (u32 i = 0; i < groups_minus1; ++i) {
        bitreader_read_ue(r);
        bitreader_read_ue(r);
      }
    } else if (map_type >= 3 && map_type <= 5) {
      bitreader_read_bit(r);
      bitreader_read_ue(r);
    } else if (map_type == 6) {
      const u32 units = bitreader_read_ue(r);
      // Finds the bits needed to number the groups, rounded up: 3 or 4 groups need 2 bits, 8 need
      // 3.
      s32 bits = 0;
      while ((1u << bits) < groups_minus1 + 1) ++bits;
      // i is 64 bits wide because units can be 0xFFFFFFFF, which a 32-bit counter could not
      // exceed. The test on the remaining bits ends the loop when the data runs out.
      for (u64 i = 0; i <= units && bitreader_bits_remaining(r) > 0; ++i) bitreader_read_bits(r, bits);
    }
  }
  bitreader_read_ue(r);      // num_ref_idx_l0_default_active_minus1
  bitreader_read_ue(r);      // num_ref_idx_l1_default_active_minus1
  bitreader_read_bit(r);     // weighted_pred_flag
  bitreader_read_bits(r, 2); // weighted_bipred_idc
  bitreader_read_se(r);      // pic_init_qp_minus26
  bitreader_read_se(r);      // pic_init_qs_minus26
  bitreader_read_se(r);      // chroma_qp_index_offset
  bitreader_read_bit(r);     // deblocking_filter_control_present_flag
  bitreader_read_bit(r);     // constrained_intra_pred_flag
  bitreader_read_bit(r);     // redundant_pic_cnt_present_flag
  result->m_bPpsSeen = 1;
}

}  // namespace zrt_sender_h26x

// unit must start at the NAL header byte, with no start code in front. Fields of result are set
// when something is found and not cleared, so results can be gathered over several units and the
// caller has to zero the struct first.
void InspectH264Nal(const u8* unit, s32 length, TH264NalInfo* result) {
  if (unit == nullptr || length <= 0 || result == nullptr) return;
  const u32 type = unit[0] & 0x1Fu;
  bitreader_t r;
  bitreader_init(&r, unit + 1, length - 1);
  // Types 1 and 5 are coded slices, 7 is a sequence and 8 a picture parameter set; other types
  // leave result unchanged.
  if (type == 1 || type == 5) {
    u16 out[2] = {0, 0};
    h264_read_slice_type(&r, out);
    // The key frame flag follows the slice type and not the NAL type: a type 1 unit can set it,
    // and type 5 alone is not enough.
    if (out[1] == 2) result->m_bKeyFrame = 1;
  } else if (type == 7) {
    zrt_sender_h26x::parse_sps(&r, result);
  } else if (type == 8) {
    zrt_sender_h26x::parse_pps(&r, result);
  }
}

}  // namespace zrt
