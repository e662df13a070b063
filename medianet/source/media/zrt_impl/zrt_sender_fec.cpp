// CZrtNetSnd: the XOR FEC form (FEC frames cut into units, groups with
// their parity blocks as payload type 107), the repeat-send buffer, the
// redundant re-sending and the RS FEC sender of the RTP session.

#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "source/common/mnet_bits.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "source/media/zrt_impl/zrt_sender_local.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"

namespace zrt {

// Turns media frames into XOR-protected RTP packets and steers the RS sender by what the receiver
// reports. SendFecFrame builds one framed buffer, cuts it into units and hands them to AddFecUnit;
// once a group is full, the next unit makes CompleteFecGroup compute the parity and send what is
// due through SendFecPack. The settings methods and this path share one TZrtSndFec through
// m_ptFec, and SetFecXY must have created the buffers before a frame is sent. The RS half runs on
// its own path: RTCP hooks measure the band, and RsDealReportBlock adjusts block size and encoder
// rate from loss and round trip.
struct TZrtSndFec {
  TFecGroup group;
  u8* frame;  // one FEC frame: 12-byte header, then the data
  u8 mode;
  u32 counter;  // RTP timestamp of the 107 packets
  u32 on;
  // Upper limit for the frame bytes in one unit, held as a multiple of 4. The unit header and FEC
  // header come on top of it.
  u16 unit_len;
  // When set, a frame is cut into a whole multiple of data_num units, so group and frame
  // boundaries coincide as long as the group is empty when the frame starts.
  u32 intra;
  s32 data_num;
  s32 crc_num;
  u32 pending;
  s32 pend_data;
  s32 pend_crc;
};

namespace zrt_sender_fec {

constexpr u32 kFrameBuf = ZRT_MAX_FRAME_SIZE + LEGACY_FEC_FRAME_HEADER_LEN;
// Indexed by mode, as {data units, parity units}. The parity column equals mode + 1, the same rule
// SetFecXY applies.
constexpr s32 kDefaultPair[4][2] = {{5, 1}, {10, 2}, {15, 3}, {20, 4}};

// Resets the counts and leaves the unit buffers attached for reuse. wGroupLen has to go back to 0
// because AddFecUnit only ever raises it.
void clear_group(TZrtSndFec* fec) {
  fec->group.wGroupLen = 0;
  fec->group.byDataNum = 0;
  fec->group.byParityNum = 0;
}

u32 round4(u32 v) { return (v + 3u) & ~3u; }

}  // namespace zrt_sender_fec

// Allocates no unit or frame buffers; SetFecXY does that on first use. The mode is set after the
// zeroing because 0 is itself a mode that SetFecMode accepts.
TZrtSndFec* zrt_snd_fec_new() {
  TZrtSndFec* fec = new (std::nothrow) TZrtSndFec();
  if (fec == nullptr) return nullptr;
  std::memset(static_cast<void*>(fec), 0, sizeof(*fec));
  fec->mode = ZRT_SND_FEC_MODE_NONE;
  fec->unit_len = ZRT_SND_FEC_DEFAULT_LEN;
  return fec;
}

// Releases the buffers but keeps the object usable with its starting settings. The memset leaves
// the pointers null, so a second call has nothing to delete.
void zrt_snd_fec_free(TZrtSndFec* fec) {
  if (fec == nullptr) return;
  for (TFecUnit& unit : fec->group.atUnit) {
    delete[] unit.pbyBuf;
    zrt_fec_unit_attach(&unit, nullptr);
  }
  delete[] fec->frame;
  std::memset(static_cast<void*>(fec), 0, sizeof(*fec));
  fec->mode = ZRT_SND_FEC_MODE_NONE;
  fec->unit_len = ZRT_SND_FEC_DEFAULT_LEN;
}

void zrt_snd_fec_delete(TZrtSndFec* fec) {
  zrt_snd_fec_free(fec);
  delete fec;
}

void zrt_snd_fec_clear(TZrtSndFec* fec) {
  if (fec != nullptr) zrt_sender_fec::clear_group(fec);
}

BOOL32 zrt_snd_fec_on(const TZrtSndFec* fec) { return fec != nullptr && fec->on ? 1 : 0; }

// Copies the live values. A pair still waiting in pend_data and pend_crc does not show here until
// CompleteFecGroup has taken it over.
void zrt_snd_fec_status(const TZrtSndFec* fec, TSndStatus* status) {
  if (fec == nullptr || status == nullptr) return;
  status->m_bFecEnable = fec->on;
  status->m_bFecIntraFrame = fec->intra;
  status->m_byFecMode = fec->mode;
  status->m_dwFecPackLen = fec->unit_len;
  status->m_dwFecDataNum = static_cast<u32>(fec->data_num);
  status->m_dwFecCrcNum = static_cast<u32>(fec->crc_num);
}

// ---- settings ---------------------------------------------------------------------------------

u16 CZrtNetSnd::SetFecMode(u8 byMode) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  TZrtSndFec* fec = m_ptFec;
  if (byMode == fec->mode) {
    Log(0, "[SetFecMode] Mode and old is identify. mode=%x\n", static_cast<u32>(byMode));
    return 0;
  }
  Log(ZRT_SND_DBG_FEC, "Begin SetFecMode Mode->%d\n", static_cast<s32>(byMode));
  if (byMode > 3) return ZRT_ERR_FEC_MODE;
  const s32 x = zrt_sender_fec::kDefaultPair[byMode][0];
  const s32 y = zrt_sender_fec::kDefaultPair[byMode][1];
  // The mode must be stored before SetFecXY runs, which derives the parity count and the rounding
  // of x from it.
  fec->mode = byMode;
  fec->crc_num = y;
  // The data count is raised to the mode's default but not lowered. Going to mode 2 with data_num
  // 0 gives 15 and 3; going to mode 1 with data_num 18 keeps 18 and sets the parity to 2.
  if (fec->data_num < x) {
    const u16 ret = SetFecXY(x, y);
    if (ret != 0) return ret;
  }
  // Units collected under the old mode and not yet sent are dropped, since one group cannot mix
  // modes.
  zrt_sender_fec::clear_group(fec);
  if (fec->on) ResetSSRC(0);
  Log(ZRT_SND_DBG_FEC, "End SetFecMode Mode. Mode->%d\n", static_cast<s32>(byMode));
  return 0;
}

// Creates the buffers the pair needs and stores the pair. Buffers are kept from call to call, so a
// larger x adds just the missing ones, and after a failed allocation those already made stay
// attached for zrt_snd_fec_free.
u16 CZrtNetSnd::SetFecXY(s32 x, s32 y) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  TZrtSndFec* fec = m_ptFec;
  if (x > ZRT_FEC_MAX_DATA || y > ZRT_FEC_MAX_PARITY || x < 0 || y < 0) return ZRT_ERR_FEC_PARAM;
  if (fec->frame == nullptr) {
    fec->frame = new (std::nothrow) u8[zrt_sender_fec::kFrameBuf];
    if (fec->frame == nullptr) return ZRT_ERR_NOMEM;
  }
  // Every parity entry gets its buffer: the mode, not y, decides how many
  // blocks the encoder writes.
  for (s32 i = 0; i < ZRT_FEC_ENTRIES; ++i) {
    // Data entries from x up to the parity base are skipped. With x = 10, entries 0 to 9 and those
    // from ZRT_FEC_PARITY_BASE on get a buffer.
    if (i >= x && i < ZRT_FEC_PARITY_BASE) continue;
    TFecUnit& unit = fec->group.atUnit[i];
    if (unit.pbyBuf != nullptr) continue;
    u8* buf = new (std::nothrow) u8[ZRT_FEC_ENTRY_BUF]();
    if (buf == nullptr) return ZRT_ERR_NOMEM;
    zrt_fec_unit_attach(&unit, buf);
  }
  // Mode 2 works with data counts that are multiples of 3, so 16 becomes 15.
  if (fec->mode == 2) x -= x % 3;
  s32 parity = y;
  // y is range-checked above but used only for a mode beyond 3. In mode 2 the parity count is 3
  // whatever y says.
  if (fec->mode <= 3) parity = fec->mode + 1;
  // Packets of the open group already carry the old data_num + crc_num as their group_size, so a
  // change on a running stream waits for CompleteFecGroup. A second call before then replaces the
  // waiting pair.
  if (fec->on) {
    fec->pending = 1;
    fec->pend_data = x;
    fec->pend_crc = parity;
  } else {
    fec->data_num = x;
    fec->crc_num = parity;
  }
  zrt_snd_fec_status(fec, &m_tSndStatus);
  return 0;
}

u16 CZrtNetSnd::SetFecPackLen(u16 wLen) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  // Accepts 21 to 1388. Rounding cannot pass the upper limit, as 1388 is a multiple of 4; 21
  // becomes 24.
  if (wLen <= 20 || wLen > 1388) return ZRT_ERR_PARAM;
  m_ptFec->unit_len = static_cast<u16>(zrt_sender_fec::round4(wLen));
  return 0;
}

u16 CZrtNetSnd::SetFecIntraFrame(BOOL32 bOn) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  // Dropping the open group makes the next frame start at position 0, which the whole-group cut in
  // SendFecFrame relies on. Switching the setting off needs no such reset.
  if (m_ptFec->on && bOn) {
    zrt_sender_fec::clear_group(m_ptFec);
    ResetSSRC(0);
  }
  m_ptFec->intra = bOn ? 1 : 0;
  return 0;
}

u16 CZrtNetSnd::EnableFEC(BOOL32 bOn) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  TZrtSndFec* fec = m_ptFec;
  Log(ZRT_SND_DBG_FEC, "Begin SetFecMode enable->%d\n", static_cast<s32>(bOn));
  if (bOn && !fec->on) {
    // The mode comes first because it indexes kDefaultPair in the next step.
    if (fec->mode == ZRT_SND_FEC_MODE_NONE) {
      const u16 ret = SetFecMode(2);
      if (ret != 0) return ret;
    }
    if (fec->data_num == 0) {
      const u16 ret =
          SetFecXY(zrt_sender_fec::kDefaultPair[fec->mode][0], zrt_sender_fec::kDefaultPair[fec->mode][1]);
      if (ret != 0) return ret;
    }
    // data_num may have been set under another mode. A stored 16 passes SetFecMode(2) untouched,
    // since it is not below 15, and is cut to 15 here.
    if (fec->mode == 2) fec->data_num -= fec->data_num % 3;
  }
  fec->on = bOn ? 1 : 0;
  // Switching off forgets the mode but keeps data_num, so a later switch-on without a new mode
  // falls back to mode 2 with the kept count if it is at least 15.
  if (!bOn) fec->mode = ZRT_SND_FEC_MODE_NONE;
  Log(ZRT_SND_DBG_FEC, "End SetFecMode enable . enable->%d\n", static_cast<s32>(bOn));
  return 0;
}

u16 CZrtNetSnd::SetFecParam(const TFecParam* ptParam) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (ptParam == nullptr) return ZRT_ERR_PARAM;
  if (m_ptFec == nullptr) return ZRT_ERR_NOMEM;
  TZrtSndFec* fec = m_ptFec;
  Log(ZRT_SND_DBG_FEC, "set fec param. enable=%d, mode=%d, datanum=%d, crcnum=%d, packlen=%d, intraframe=%d\n",
      static_cast<s32>(ptParam->m_bEnable), static_cast<s32>(ptParam->m_byMode), ptParam->m_nDataNum,
      ptParam->m_nCrcNum, static_cast<s32>(ptParam->m_dwPackLen), static_cast<s32>(ptParam->m_bIntraFrame));
  const u32 enable = ptParam->m_bEnable ? 1 : 0;
  // A call that would not change the on/off state is refused with an error. New parameters for a
  // running stream therefore need a call that disables FEC first.
  if (enable == fec->on) {
    Log(ZRT_SND_DBG_FEC, " Fec status  is com.\n");
    return ZRT_ERR_FEC_PARAM;
  }
  // The pair is zeroed along with the mode, so the next SetFecMode sees a count below its default
  // and fills the pair in again. The buffers stay allocated.
  if (!enable) {
    fec->on = 0;
    fec->mode = ZRT_SND_FEC_MODE_NONE;
    fec->intra = 0;
    fec->data_num = 0;
    fec->crc_num = 0;
    fec->pending = 0;
    return 0;
  }
  // These are the two modes SendFecFrame sends.
  if (ptParam->m_byMode != 0 && ptParam->m_byMode != 2) {
    Log(ZRT_SND_DBG_FEC, " Fec model is failed ->%d\n", static_cast<s32>(ptParam->m_byMode));
    return ZRT_ERR_FEC_PARAM;
  }
  // The mode goes before the pair, which depends on it. EnableFEC comes last: while on is still 0,
  // SetFecXY applies the pair at once and does not park it as pending.
  SetFecMode(ptParam->m_byMode == 2 ? 2 : 0);
  SetFecXY(ptParam->m_nDataNum, ptParam->m_nCrcNum);
  SetFecPackLen(static_cast<u16>(ptParam->m_dwPackLen));
  SetFecIntraFrame(ptParam->m_bIntraFrame ? 1 : 0);
  EnableFEC(1);
  fec->on = 1;
  return 0;
}

// ---- sending ----------------------------------------------------------------------------------

u16 CZrtNetSnd::SendFecFrame(PFRAMEHDR ptFrame) {
  TZrtSndFec* fec = m_ptFec;
  // In other modes the frame is passed over and the call reports success.
  if (fec == nullptr || (fec->mode != 0 && fec->mode != 2)) return 0;
  if (fec->frame == nullptr || fec->data_num <= 0) return ZRT_ERR_NOMEM;
  Log(ZRT_SND_DBG_FECFRM, "send id::[%d], type:[%d], rate:[%d], datasize:[%d], keyframe:[%d], height:[%d], width:[%d]\n",
      static_cast<s32>(ptFrame->m_dwFrameID), static_cast<s32>(ptFrame->m_byMediaType),
      static_cast<s32>(ptFrame->m_byFrameRate), static_cast<s32>(ptFrame->m_dwDataSize),
      static_cast<s32>(ptFrame->m_tVideoParam.m_bKeyFrame), static_cast<s32>(ptFrame->m_tVideoParam.m_wVideoHeight),
      static_cast<s32>(ptFrame->m_tVideoParam.m_wVideoWidth));
  if (ptFrame->m_dwDataSize == 0) return 0;

  // ---- the FEC frame ----
  u8* body = fec->frame + LEGACY_FEC_FRAME_HEADER_LEN;
  u32 data_len = 0;
  u8 type = ptFrame->m_byMediaType;
  switch (type) {
    case ZRT_PT_H263:
    case ZRT_PT_H263PLUS: {
      u32 num = 0;
      u32 mode = 0;
      // The frame opens with the packet count, followed by the mode of the first list entry. A
      // frame shorter than the list area leaves num at 0 and is rejected below.
      if (ptFrame->m_dwDataSize >= ZRT_H263_HEAD_AREA) {
        std::memcpy(&num, ptFrame->m_pData, 4);
        std::memcpy(&mode, ptFrame->m_pData + 4, 4);
      }
      if (num < 1 || num > ZRT_H263_MAX_PACKS) {
        ++m_tStats.m_dwSendErrNum;
        return ZRT_ERR_H263_NUM;
      }
      // The packet list is left out and just the bitstream is protected. The first packet's mode
      // picks the payload type recorded for the whole frame.
      data_len = ptFrame->m_dwDataSize - ZRT_H263_HEAD_AREA;
      std::memcpy(body, ptFrame->m_pData + ZRT_H263_HEAD_AREA, data_len);
      type = mode == ZRT_H263_MODE_PLUS ? ZRT_PT_H263PLUS : ZRT_PT_H263;
      break;
    }
    case ZRT_PT_H264: {
      const u16 ret = RebuildFecH264Pack(ptFrame, body, &data_len);
      if (ret != 0) return ret;
      break;
    }
    default:
      data_len = ptFrame->m_dwDataSize;
      std::memcpy(body, ptFrame->m_pData, data_len);
      break;
  }
  legacy_fec_frame_header_t fh{};
  fh.key_frame = m_bVideo ? (ptFrame->m_tVideoParam.m_bKeyFrame & 1u) : 0u;
  fh.payload_type = type;
  fh.data_size = data_len;
  // For audio the width field carries m_byAudioMode and the height is 0.
  fh.width = m_bVideo ? ptFrame->m_tVideoParam.m_wVideoWidth : ptFrame->m_byAudioMode;
  fh.height = m_bVideo ? ptFrame->m_tVideoParam.m_wVideoHeight : 0;
  fh.frame_rate = ptFrame->m_byFrameRate;
  legacy_build_fec_frame_header(fec->frame, &fh);

  const u32 total = data_len + LEGACY_FEC_FRAME_HEADER_LEN;
  u32 len = fec->unit_len;
  // Rounds up. With 2990 data bytes the total is 3002, and a unit length of 1000 gives four units,
  // the last holding 2 bytes.
  u32 count = (total + len - 1) / len;
  // Looks for the smallest number of whole groups whose units stay within unit_len. With 15 data
  // units, a limit of 1000 and a total of 20000, one group would need 1334 bytes per unit, so two
  // groups are used: 30 units of 667 bytes, the last one 657.
  if (fec->intra) {
    const u32 k = static_cast<u32>(fec->data_num);
    u32 f = 1;
    while ((total + f * k - 1) / (f * k) > fec->unit_len) ++f;
    count = f * k;
    len = (total + count - 1) / count;
  }
  Log(ZRT_SND_DBG_FECFRM, "after build. fecmode=%d, type:[%d],datasize:[%d], wReserved:%d\n",
      static_cast<s32>(fec->mode), static_cast<s32>(type), static_cast<s32>(data_len), 0);
  const u8* h = fec->frame;
  Log(ZRT_SND_DBG_FECFRM, "Frm Hdr:%x %x %x %x  %x %x %x %x  %x %x %x %x\n", h[0], h[1], h[2], h[3], h[4], h[5],
      h[6], h[7], h[8], h[9], h[10], h[11]);

  // ---- its units ----
  u32 offset = 0;
  for (u32 k = 1; k <= count; ++k) {
    // The last unit takes the rest; a frame too small to fill every unit
    // of its whole groups leaves the trailing units empty.
    const u32 left = total - offset;
    const u32 take = k == count ? left : (left < len ? left : len);
    AddFecUnit(fec->frame + offset, take, k == count, k > 1);
    offset += take;
  }
  return DrainQueue();
}

// Stores one unit behind the room kept for its headers. bMidFrame has no effect beyond the log
// text of CompleteFecGroup.
u16 CZrtNetSnd::AddFecUnit(const u8* bytes, u32 len, BOOL32 bLast, BOOL32 bMidFrame) {
  TZrtSndFec* fec = m_ptFec;
  // A full group is closed by the unit that follows it, not by the one that fills it. In mode 2
  // the last full group of a frame thus waits for the first unit of the next frame.
  if (fec->group.byDataNum >= fec->data_num) CompleteFecGroup(bMidFrame);
  const u32 held = fec->group.byDataNum;
  TFecUnit& unit = fec->group.atUnit[held];
  legacy_fec_unit_header_t uh{};
  // The length includes the unit header. The timestamp here is the media one; the RTP packet
  // around it carries fec->counter.
  uh.length = static_cast<u16>(len + LEGACY_FEC_UNIT_HEADER_LEN);
  uh.last_unit = bLast ? 1 : 0;
  uh.timestamp = m_dwTimeStamp;
  legacy_build_fec_unit_header(uh, 0, unit.pbyPayload);
  std::memcpy(unit.pbyPayload + LEGACY_FEC_UNIT_HEADER_LEN, bytes, len);
  TFecPackHdr& hdr = unit.tHdr;
  std::memset(&hdr, 0, sizeof(hdr));
  hdr.header_len = LEGACY_FEC_HEADER_LEN;
  hdr.parity = 0;
  hdr.version = 1;
  hdr.fec_mode = fec->mode;
  hdr.position = held;
  hdr.data_len = len + LEGACY_FEC_UNIT_HEADER_LEN;
  hdr.group_size = static_cast<u32>(fec->data_num + fec->crc_num);
  const u32 padded = zrt_sender_fec::round4(hdr.data_len);
  // The group length is that of the longest unit so far, rounded up to 4 bytes; the parity blocks
  // get this size.
  if (padded > fec->group.wGroupLen) fec->group.wGroupLen = static_cast<u16>(padded);
  fec->group.byDataNum = static_cast<u8>(held + 1);
  // Mode 0 sends the data unit at once and keeps its bytes in the group for the parity. Mode 2
  // holds it until the group is completed.
  if (fec->mode == 0) return SendFecPack(held, 0, hdr.data_len);
  return 0;
}

// Closes the group: pad, compute parity, send, then move the timestamp and take over waiting
// settings. It also runs when the parity calculation fails; then the data still goes out and the
// parity is left off.
u16 CZrtNetSnd::CompleteFecGroup(BOOL32 bMidFrame) {
  TZrtSndFec* fec = m_ptFec;
  TFecGroup& g = fec->group;
  const u32 held = g.byDataNum;
  // The parity is computed over equal lengths, so shorter units are filled with zeros. In a group
  // of length 1004, a unit of 640 bytes gets 364.
  for (u32 i = 0; i < held; ++i) {
    TFecUnit& unit = g.atUnit[i];
    if (unit.tHdr.data_len < g.wGroupLen)
      std::memset(unit.pbyPayload + unit.tHdr.data_len, 0, g.wGroupLen - unit.tHdr.data_len);
  }
  const s32 calc = sender_fec_calc(&g, 1, fec->mode, held, g.wGroupLen);
  if (calc != 0) {
    if (bMidFrame)
      Log(0, "fec send call feccalc fail ##50, ret:%d\n", calc);
    else
      Log(0, "[sender]fec calc fail\n");
  }
  const u32 group_size = static_cast<u32>(fec->data_num + fec->crc_num);
  if (fec->mode == 2) {
    for (u32 i = 0; i < held; ++i) {
      g.atUnit[i].tHdr.position = i;
      // data_len is the unpadded length, so the zeros counted in the parity are not put on the
      // wire.
      SendFecPack(i, 0, g.atUnit[i].tHdr.data_len);
    }
  }
  const u32 parity = calc == 0 ? g.byParityNum : 0;
  for (u32 j = 0; j < parity; ++j) {
    TFecUnit& unit = g.atUnit[ZRT_FEC_PARITY_BASE + j];
    // Parity positions continue after the data: with 15 data units held, the three parity blocks
    // are 15, 16 and 17. The RTP mark goes on the last of them.
    unit.tHdr.position = held + j;
    unit.tHdr.group_size = group_size;
    SendFecPack(ZRT_FEC_PARITY_BASE + j, j + 1 == parity, g.wGroupLen);
  }
  // Stepped once per group, after the sends, so the packets of one group share one RTP timestamp.
  fec->counter += 40;
  zrt_sender_fec::clear_group(fec);
  // The group is empty at this point, so the new pair applies from the first unit of the next
  // group.
  if (fec->pending) {
    fec->data_num = fec->pend_data;
    fec->crc_num = fec->pend_crc;
    fec->pending = 0;
  }
  return 0;
}

u16 CZrtNetSnd::SendFecPack(u32 entry, BOOL32 bMark, u32 length) {
  TZrtSndFec* fec = m_ptFec;
  TFecUnit& unit = fec->group.atUnit[entry];
  if (unit.tHdr.group_size == 0)
    Log(0, "[mediasend]pack flag:[%d], mode:[%d], intra:[%d], totalpacknum:[%d] \n",
        static_cast<s32>(unit.tHdr.parity), static_cast<s32>(unit.tHdr.fec_mode), static_cast<s32>(fec->intra),
        static_cast<s32>(unit.tHdr.group_size));
  // The FEC header is written into the room in front of the unit, which avoids copying the
  // payload. What remains before it is passed on as m_nPreBufLen.
  u8* payload = unit.pbyPayload - LEGACY_FEC_HEADER_LEN;
  legacy_build_fec_header(payload, &unit.tHdr);
  TRtpPack pack;
  std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
  pack.m_byMark = bMark ? 1 : 0;
  pack.m_byPayload = ZRT_PT_XOR_FEC;
  pack.m_dwTimeStamp = fec->counter;
  pack.m_pPackData = payload;
  pack.m_nRealSize = static_cast<s32>(LEGACY_FEC_HEADER_LEN + length);
  pack.m_nPreBufLen = static_cast<s32>(payload - unit.pbyBuf);
  const u16 ret = WritePack(&pack, 0);
  if (ret != 0) {
    Log(0, "fecsend ##52 rtp write fail, ret:%d\n", static_cast<s32>(ret));
    ++m_tStats.m_dwSendErrNum;
    DrainQueue();
    m_pcRtp->IncSequence();
    return ret;
  }
  ++m_tStats.m_dwPackSendNum;
  return 0;
}

// ---- repeat send and redundancy ----------------------------------------------------------------

u16 CZrtNetSnd::ResetRSFlag(u16 wBufTimeSpan, BOOL32 bRepeatSnd) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  u32 span = wBufTimeSpan;
  if (span > 3000) Log(0, "[WARN] ResetRSFlag Timespan(%d) too long.\n", static_cast<s32>(span));
  if (span < 1520) {
    Log(0, "[WARN] ResetRSFlag Timespan(%d) too short, change to 1520 ms!\n", static_cast<s32>(span));
    span = 1520;
  }
  u64 units = 0;
  // Video spans are rounded up to 40 ms: 1530 becomes 1560, and with 4 packets per frame at 25
  // frames per second that makes 156 units. At least 100 are kept. The product is formed in 64
  // bits before the division.
  if (m_bVideo) {
    span = (span + 39) / 40 * 40;
    units = static_cast<u64>(span) * static_cast<u64>(m_nPackNumPerFrame) * m_byFrameRate / 1000;
    if (units < 100) units = 100;
  } else {
    // Audio counts one unit per 20 ms, so 1520 ms needs 76.
    span = (span + 19) / 20 * 20;
    units = span / 20;
  }
  if (units > 2048) units = 2048;
  m_wBufTimeSpan = static_cast<u16>(span);
  m_bRepeatSend = 1;
  m_dwRLBUnitNum = static_cast<u32>(units);
  Log(ZRT_SND_DBG_FEC,
      "[CZrtNetSnd::ResetRSFlag] bRepeatSnd:%d, wBufTimeSpan:%d, real bRepeatSnd:%d, real wBufTimeSpan:%d, "
      "wRLBUnitNum:%d \n",
      static_cast<s32>(bRepeatSnd), static_cast<s32>(wBufTimeSpan), 1, static_cast<s32>(span),
      static_cast<s32>(units));
  return m_pcRtp->SetResendBuffer(static_cast<u32>(units), 1);
}

u16 CZrtNetSnd::SetRedundantSend(s32 count, s32 distance) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (count < 0 || distance < 0) return ZRT_ERR_PARAM;
  // Redundant sending needs the repeat-send buffer. The 500 ms asked for here is lifted to 1520 by
  // ResetRSFlag.
  if (count > 0 && distance > 0 && !m_bRepeatSend) ResetRSFlag(500, 1);
  const u16 ret = m_pcRtp->SetRedundancy(count, distance);
  // The values are remembered only once the RTP session has accepted them.
  if (ret == 0) {
    m_dwRedCount = static_cast<u32>(count);
    m_dwRedDistance = static_cast<u32>(distance);
  }
  return ret;
}

// ---- RS FEC sender ---------------------------------------------------------------------------

namespace zrt_sender_fec {

// RunLocked takes a function and a single pointer, so the arguments and the result of RsCreate
// travel in this struct.
struct rs_start_call {
  CRsSndFec* rs;
  u8 data_num;
  u32 band;
  u8 rate;
  void* context;
  ZrtRsRateCb cb;
  u8 ret;
};
void run_rs_start(void* arg) {
  auto* c = static_cast<rs_start_call*>(arg);
  c->ret = c->rs->RsCreate(c->data_num, c->band, c->rate, c->context, c->cb);
}
// Clears the flag and nothing else; the RS object stays with the RTP session.
void run_rs_stop(void* arg) { static_cast<CRsSndFec*>(arg)->m_bActive = 0; }
struct rs_info_call {
  CRsSndFec* rs;
  u32 band;
  u8 rate;
  BOOL32 done;
};
void run_rs_info(void* arg) {
  auto* c = static_cast<rs_info_call*>(arg);
  // The flag is tested under the lock, so a stop cannot slip in between test and update. done
  // tells the caller whether the values were applied.
  if (!c->rs->m_bActive) return;
  c->rs->RsSetSndInfo(c->band, c->rate);
  c->done = 1;
}

// The hooks the RTCP session calls under the RTP session's lock.
void hook_update_band(void* context, u32 seconds) {
  auto* snd = static_cast<CZrtNetSnd*>(context);
  // The lock is already held, so the work is done directly and not through RunLocked.
  if (snd->GetRtp() != nullptr) RsUpdateBand(snd->GetRtp()->m_pCRsSndFec, seconds);
}
void hook_report_block(void* context, const TZrtReportBlock* block, u32 nowMiddle) {
  static_cast<CZrtNetSnd*>(context)->RsDealReportBlock(block, nowMiddle);
}

}  // namespace zrt_sender_fec

// Turns the byte counters into bytes per second since the last call. The result points into rs and
// is overwritten by the next call; for a null rs it points to four zeros.
const u32* RsUpdateBand(CRsSndFec* rs, u32 seconds) {
  static const u32 kNone[4] = {0, 0, 0, 0};
  if (rs == nullptr) return kNone;
  if (seconds == 0) seconds = 1;
  const u32 now[4] = {rs->m_dwRealBytes, rs->m_dwNoIpBytes, rs->m_dwRepeatBytes, rs->m_dwRedundantBytes};
  // The unsigned difference stays right when a counter wraps: from 0xFFFFFF00 to 0x100 it is 512.
  for (int i = 0; i < 4; ++i) rs->m_adwBand[i] = (now[i] - rs->m_adwSnapshot[i]) / seconds;
  const u64 sum = static_cast<u64>(rs->m_adwBand[0]) + rs->m_adwBand[2] + rs->m_adwBand[3];
  if (sum > rs->m_dwInitBand && (rs->m_dwDebug & 0x200u))
    mnet_printf("[RsUpdateBand] Real:%d + Repeate:%d + Redun:%d = %d > Init:%d\n", static_cast<s32>(rs->m_adwBand[0]),
                static_cast<s32>(rs->m_adwBand[2]), static_cast<s32>(rs->m_adwBand[3]), static_cast<s32>(sum),
                static_cast<s32>(rs->m_dwInitBand));
  for (int i = 0; i < 4; ++i) rs->m_adwSnapshot[i] = now[i];
  return rs->m_adwBand;
}

void RsUpdateLostTimeIncN(CRsSndFec* rs) {
  if (rs == nullptr) return;
  rs->RsUpdateLostTimeIncN();
  if (rs->m_dwDebug & 0x200u) mnet_printf("[RsUpdateLostTimeIncN] wN = %d\n", static_cast<s32>(rs->m_tLostTime.wN));
}

void CZrtNetSnd::RsDealReportBlock(const TZrtReportBlock* block, u32 nowMiddle) {
  if (m_pcRtp == nullptr || block == nullptr) return;
  CRsSndFec* rs = m_pcRtp->m_pCRsSndFec;
  // Reports about another SSRC and reports arriving while the RS sender is stopped are ignored.
  if (rs == nullptr || !rs->m_bActive || block->m_dwSSRC != GetSSRC()) return;
  const BOOL32 dbg = m_pcRtcp != nullptr && (m_pcRtcp->GetDebugFlags() & 0x200u) != 0;
  // 1. round trip in ms from LSR and DLSR (16.16 seconds)
  const u32 d = nowMiddle - block->m_dwLSR - block->m_dwDLSR + 256u;
  // d counts 1/65536 seconds: the high half gives whole seconds, the low half is scaled to ms, so
  // 0x18000 gives 1000 + 500 = 1500. The 256 added above, about 4 ms, keeps a difference slightly
  // below zero from wrapping into a huge time.
  const u32 rt = (d >> 16) * 1000u + (((d & 0xFFFFu) * 1000u) >> 16);
  // The loss fraction is in 1/256 steps, so 26 means about 10 percent.
  const u32 fraction = block->m_dwLost >> 24;
  if (dbg) {
    mnet_printf("Time Back %dms \n", static_cast<s32>(rt));
    mnet_printf(" lost packs %d %d\n", static_cast<s32>(fraction), static_cast<s32>(block->m_dwLost & 0xFFFFFFu));
  }
  const u32 n = rs->byDataNum;
  if (fraction == 0 && rt <= 64) {
    // 2. a good report
    ++rs->m_dwGoodReports;
    // Counts good reports in a row, as one bad report sets the counter back to 0. The reset comes
    // at 240, 480 and so on.
    if (rs->m_dwGoodReports % 240 == 0) {
      rs->m_tLostTime.wN = 1;
      mnet_printf("Reset m_tLostTime.wN = 1 \n");
    }
    if (rs->m_bBandLimited && rs->m_pfnRate != nullptr) {
      // n / (n + 2) sets two parts aside for each n parts of data. A saved band of 100000 bytes
      // per second with n = 8 leaves 80000, and 0.9 * 8 turns that into about 576000 bits per
      // second for the encoder.
      const u32 share = static_cast<u32>(static_cast<u64>(rs->m_dwSavedBand) * n / (n + 2));
      rs->m_pfnRate(rs->m_pContext, static_cast<u32>(0.9 * 8.0 * share));
      // Remembers how far the band fell below the initial one; later rate calculations subtract
      // it.
      rs->m_dwDecreaseBand = rs->m_dwInitBand > rs->m_dwSavedBand ? rs->m_dwInitBand - rs->m_dwSavedBand : 0;
      mnet_printf("dwRcvBand %d , Dec Band %d \n", static_cast<s32>(rs->m_dwSavedBand),
                  static_cast<s32>(rs->m_dwDecreaseBand));
      rs->m_bBandLimited = 0;
    }
  } else {
    // 3. a bad report
    rs->m_dwGoodReports = 0;
    if (rs->dwRcvBand > rs->m_dwInitBand) {
      mnet_printf("dwRcvBand = %d > init %d \n", static_cast<s32>(rs->dwRcvBand), static_cast<s32>(rs->m_dwInitBand));
      return;
    }
    // A long round trip is answered once: the band is saved, the encoder is asked for rate 0, and
    // further bad reports change nothing until a good one restores the rate. Times of 10 seconds
    // or more are not taken as such a sign.
    if (rt > 256 && rt < 10000 && !rs->m_bBandLimited) {
      rs->m_dwSavedBand = rs->dwRcvBand;
      rs->m_bBandLimited = 1;
      if (rs->m_pfnRate != nullptr) {
        rs->m_pfnRate(rs->m_pContext, 0);
        mnet_printf("dwRcvBand %d , Dowing 0\n", static_cast<s32>(rs->dwRcvBand));
      }
      return;
    }
    if (rs->m_bBandLimited) return;
  }
  // 4. the block size follows the loss and round-trip filter
  const u32 next = rs->RsUpdateLostTime(fraction, rt, GetSSRC());
  // 0 or the present size means no change, and then the rate is left alone too.
  if (next == 0 || next == n) return;
  // A share below zero (more repeated traffic than the band left) asks for
  // no rate rather than a wrapped one.
  const s64 room = static_cast<s64>(rs->m_dwInitBand) - rs->m_dwDecreaseBand - rs->m_adwBand[2];
  // With an initial band of 125000, no decrease, 5000 bytes of repeats and next = 10, room is
  // 120000 and e is 100000 bytes per second.
  const u64 e = room > 0 ? static_cast<u64>(room) * next / (next + 2) : 0;
  if (rs->m_pfnRate != nullptr) rs->m_pfnRate(rs->m_pContext, static_cast<u32>(0.9 * 8.0 * static_cast<double>(e)));
  rs->RequestDataNum(static_cast<u8>(next));
  // Used for the log alone; the test avoids a division by zero when nothing was sent in the last
  // interval.
  const double shown =
      rs->m_adwBand[0] != 0 ? 8.0 * static_cast<double>(e) / rs->m_adwBand[0] * rs->m_adwBand[1] : 0.0;
  if (next < n) {
    mnet_printf("byDataNum ,dec change codecrate = %f \n", shown);
  } else {
    // Larger blocks carry less redundancy, 2 in 12 at size 10 against 2 in 10 at size 8, so a step
    // up is also recorded in the loss filter.
    RsUpdateLostTimeIncN(rs);
    mnet_printf("inc change codecrate = %f\n", shown);
  }
}

u16 CZrtNetSnd::RsFecSndStart(void* context, void (*rateCallback)(void*, u32), u8 byDataNum) {
  if (m_pcRtp == nullptr || m_pcRtp->m_pCRsSndFec == nullptr) {
    Log(0, "RsFecSndStart Error \n");
    return ZRT_ERR_RSFEC;
  }
  if (m_pcRtcp == nullptr) return ZRT_ERR_NOT_CREATED;
  zrt_sender_fec::rs_start_call c{m_pcRtp->m_pCRsSndFec, byDataNum, m_dwNetBand / 8, m_byFrameRate, context,
                                  rateCallback, 0};
  // RsCreate runs under the RTP session's lock, and the hooks are installed only after it has
  // succeeded. Bands are handed over in bytes per second, hence the division by 8.
  m_pcRtp->RunLocked(zrt_sender_fec::run_rs_start, &c);
  if (c.ret != 0) {
    Log(0, "m_pCRsSndFec.RsCreate Error %d \n", static_cast<s32>(c.ret));
    return ZRT_ERR_RSFEC;
  }
  static const TZrtRsAdaptHooks kHooksTemplate = {zrt_sender_fec::hook_update_band,
                                                  zrt_sender_fec::hook_report_block, nullptr};
  TZrtRsAdaptHooks hooks = kHooksTemplate;
  // The hooks hold a plain pointer to this sender, so they must not be called once it is gone.
  hooks.context = this;
  m_pcRtcp->SetRsAdaptHooks(&hooks);
  return 0;
}

u16 CZrtNetSnd::RsFecSndStop() {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  // The hooks stay installed; with m_bActive at 0, RsDealReportBlock returns early.
  if (m_pcRtp->m_pCRsSndFec != nullptr) m_pcRtp->RunLocked(zrt_sender_fec::run_rs_stop, m_pcRtp->m_pCRsSndFec);
  return 0;
}

void CZrtNetSnd::RsSetSndInfo(u32 dwNetBand, u8 ucFrameRate) {
  if (m_pcRtp == nullptr || m_pcRtp->m_pCRsSndFec == nullptr) return;
  zrt_sender_fec::rs_info_call c{m_pcRtp->m_pCRsSndFec, dwNetBand / 8, ucFrameRate, 0};
  m_pcRtp->RunLocked(zrt_sender_fec::run_rs_info, &c);
  if (c.done) Log(0, "RsSetSndInfo:%d,%d\n", static_cast<s32>(dwNetBand / 8), static_cast<s32>(ucFrameRate));
}

}  // namespace zrt
