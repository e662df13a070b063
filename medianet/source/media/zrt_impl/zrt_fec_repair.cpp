// The legacy receiver's FEC group repair for payload type 107.
#include "source/media/zrt_impl/zrt_fec_repair.h"

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "source/common/mnet_bits.h"

namespace zrt_fec_repair {

constexpr u32 kVersion = 1;
constexpr u32 kMaxRun = 256;

BOOL32 GroupLengthFits(u32 length) { return length > 0 && length <= MAX_FEC_PAYLOAD_LEN && length % 4 == 0; }

void PrintGroup(const TFecGroup& g, const TFecRepairSlot* slots, u32 count, u32 data, u32 parity, u32 counts[4]) {
  mnet_printf("recv data num:%d,crc num:[%d], lost data num:[%d], crc num:[%d]\n", counts[0], counts[1], counts[2],
              counts[3]);
  for (u32 i = 0; i < data; ++i) {
    const TFecUnit& u = g.atUnit[i];
    mnet_printf("fec data pack: index:[%d], intragroup:[%d], flag:[%d], dwpayloadlen:[%d]\n", i, u.tHdr.position,
                u.tHdr.parity, u.tHdr.data_len);
  }
  for (u32 i = 0; i < parity; ++i) {
    const TFecUnit& u = g.atUnit[ZRT_FEC_PARITY_BASE + i];
    mnet_printf("fec crc pack: index:[%d], intragroup:[%d], flag:[%d], dwpayloadlen:[%d]\n", i, u.tHdr.position,
                u.tHdr.parity, u.tHdr.data_len);
  }
  for (u32 j = count; j-- > 0;) {
    const TFecRepairSlot& s = slots[j];
    mnet_printf("pos:[%d], mark:[%d],  used:[%d], sn:[%u], timestamp:[%u], ptr:[%x]", j, 0, s.bUsed ? 1 : 0, s.wSeq, 0u,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(s.pbyData)));
    mnet_printf("reallen:[%d]\n", s.bUsed ? static_cast<int>(s.dwLen) : 0);
  }
}

}  // namespace zrt_fec_repair

BOOL32 CheckFec(const u8* payload, s32 real_size, s32* force_span, u32 debug) {
  legacy_fec_header_t h{};
  if (payload == nullptr || !legacy_parse_fec_header(&h, payload, real_size)) {
    if (debug & 0x4u) {
      mnet_printf("[mediaent]checkfec fail: realsize:[%d], version:[%d], Mode:[%d], \t\t\t\t\t\tRes3:[%d], dwRes4:[%d], CountIntraGroup:[%d], FecTotalPackNum:[%d]\n",
                  real_size, 0, 0, 0, 0, 0, 0);
    }
    return 0;
  }
  const BOOL32 ok = real_size <= ZRT_FEC_MAX_REAL_SIZE && h.version == zrt_fec_repair::kVersion && h.fec_mode <= 3 &&
                    h.reserved4 == 0 && h.reserved5 == 0 && h.position <= h.group_size;
  if (!ok) {
    if (debug & 0x4u) {
      mnet_printf("[mediaent]checkfec fail: realsize:[%d], version:[%d], Mode:[%d], \t\t\t\t\t\tRes3:[%d], dwRes4:[%d], CountIntraGroup:[%d], FecTotalPackNum:[%d]\n",
                  real_size, h.version, h.fec_mode, h.reserved4, h.reserved5, h.position, h.group_size);
    }
    return 0;
  }
  if (force_span != nullptr && static_cast<s32>(2 * h.group_size) > *force_span) *force_span = static_cast<s32>(2 * h.group_size);
  return 1;
}

CZrtFecRepair::CZrtFecRepair() {
  m_pbyBufs = static_cast<u8*>(std::calloc(ZRT_FEC_ENTRIES, ZRT_FEC_ENTRY_BUF));
}

CZrtFecRepair::~CZrtFecRepair() { std::free(m_pbyBufs); }

u16 CZrtFecRepair::CompagesFecAndCB(const TFecRepairSlot* slots, u32 count, u32 last_used, CZrtFecBuf* out) {
  using namespace zrt_fec_repair;
  if (slots == nullptr || out == nullptr || m_pbyBufs == nullptr || count == 0 || count > kMaxRun ||
      last_used >= count) {
    return ZRT_FEC_REFUSED;
  }
  m_tGroup = TFecGroup{};
  for (u32 i = 0; i < ZRT_FEC_ENTRIES; ++i) {
    zrt_fec_unit_attach(&m_tGroup.atUnit[i], m_pbyBufs + static_cast<size_t>(i) * ZRT_FEC_ENTRY_BUF);
  }
  u32 group_len = MAX_FEC_PAYLOAD_LEN;
  const TFecRepairSlot& last = slots[last_used];
  if (!last.bUsed) {
    if (m_dwDebug & 0x4u) mnet_printf("[CompagesFecAndCB]nLastWithDataPos pos:[%d] unused\n", last_used);
    return ZRT_FEC_REFUSED;
  }
  legacy_fec_header_t lh{};
  if (!legacy_parse_fec_header(&lh, last.pbyData, static_cast<s32>(last.dwLen))) {
    if (m_dwDebug & 0x4u) mnet_printf("[CompagesFecAndCB] parsefechdr fail pos:[%d] \n", last_used);
    return ZRT_FEC_REFUSED;
  }
  if (lh.fec_mode > 3) {
    if (m_dwDebug & 0x4u) mnet_printf("[CompagesFecAndCB] not recognize fec mode:[%d]\n", lh.fec_mode);
    return ZRT_FEC_REFUSED;
  }
  const u32 parity_num = lh.fec_mode + 1;
  // A group no bigger than its parity has no data to repair.
  const u32 data_num = lh.group_size > parity_num ? lh.group_size - parity_num : 0;
  if (data_num > ZRT_FEC_MAX_DATA || data_num == 0) {
    if (m_dwDebug & 0x4u) {
      mnet_printf("[medianet]fec mode:[%d] data pack num:[%d] in group excess max:[%d] pack\n", lh.fec_mode, data_num,
                  ZRT_FEC_MAX_DATA);
    }
    return ZRT_FEC_REFUSED;
  }
  m_byFecMode = static_cast<u8>(lh.fec_mode);
  m_dwDataNum = data_num;
  m_dwParityNum = parity_num;
  m_dwGroupSize = lh.group_size;
  const u32 d = count - 1 - last_used;
  if (lh.position + d + 1 != lh.group_size) {
    if (m_dwDebug & 0x4u) {
      mnet_printf("last pack intra count:[%d] not equal to mode need pack num:[%d] ##34, group:[%d], interval:[%d]\n",
                  lh.position, static_cast<int>(lh.group_size) - static_cast<int>(d) - 1, lh.group_size, d);
    }
    return ZRT_FEC_REFUSED;
  }
  // Walk from the end slot back to the start slot.
  u32 p = parity_num;
  u32 q = data_num;
  u16 n = static_cast<u16>(last.wSeq + d);
  u32 counts[4] = {0, 0, 0, 0};  // data received, parity received, data lost, parity lost
  for (u32 j = count; j-- > 0;) {
    const TFecRepairSlot& s = slots[j];
    legacy_fec_header_t h{};
    const BOOL32 present = s.bUsed && legacy_parse_fec_header(&h, s.pbyData, static_cast<s32>(s.dwLen));
    TFecUnit* unit = nullptr;
    BOOL32 parity = 0;
    if (p > 0) {
      unit = &m_tGroup.atUnit[ZRT_FEC_PARITY_BASE + p - 1];
      parity = 1;
    } else if (q > 0) {
      unit = &m_tGroup.atUnit[q - 1];
    }
    if (unit != nullptr && present) {
      unit->tHdr = h;
      u32 bytes = s.dwLen - LEGACY_FEC_HEADER_LEN;
      if (bytes > MAX_FEC_PAYLOAD_LEN) bytes = MAX_FEC_PAYLOAD_LEN;
      std::memcpy(unit->pbyPayload, s.pbyData + LEGACY_FEC_HEADER_LEN, bytes);
      std::memset(unit->pbyPayload + bytes, 0, MAX_FEC_PAYLOAD_LEN - bytes);
      legacy_fec_unit_header_t uh{};
      if (legacy_parse_fec_unit_header(&uh, unit->pbyPayload, static_cast<s32>(bytes))) {
        unit->wPayloadLen = uh.length;
        unit->wMark = uh.last_unit;
        unit->dwTimeStamp = uh.timestamp;
      }
      unit->wSeq = n;
      unit->dwMissing = 0;
      if (parity) {
        group_len = h.data_len;
        --p;
        ++counts[1];
      } else {
        --q;
        ++counts[0];
      }
    } else if (unit != nullptr) {
      const u32 mode = m_byFecMode;
      std::memset(&unit->tHdr, 0, sizeof(unit->tHdr));
      unit->tHdr.parity = parity;
      unit->tHdr.fec_mode = mode;
      unit->wPayloadLen = unit->wSeq = unit->wMark = unit->wCheckSum = unit->wOrgSeq = 0;
      unit->dwTimeStamp = 0;
      std::memset(unit->pbyPayload, 0, MAX_FEC_PAYLOAD_LEN);
      unit->wSeq = n;
      unit->dwMissing = 1;
      ++m_tStat.m_dwFecLostPackNum;
      if (parity) {
        if (m_dwDebug & 0x400u) mnet_printf("lost nFecCrcPackNum:[%d]\n", p - 1);
        --p;
        ++counts[3];
      } else {
        if (m_dwDebug & 0x400u) mnet_printf("lost nFecDataPackNum:[%d]\n", q - 1);
        --q;
        ++counts[2];
      }
    }
    --n;
    if (q == 0 && j != 0 && (m_dwDebug & 0x200u)) {
      mnet_printf("fecdatapacknum:[%d] reach 0, but nendpos:[%d] != nStartPos:[%d]\n", q, j, 0);
    }
  }
  if (q > 0) {
    if (m_dwDebug & 0x4u) {
      mnet_printf("[fec] startpos forword nFecDataPacknum:[%d], startpos:[%d], endpos:[%d]\n", q, 0, count - 1);
    }
    return ZRT_FEC_REFUSED;
  }
  const u16 start_seq = static_cast<u16>(n + 1);
  ++m_tStat.m_dwFecGroupNum;
  if (m_dwDebug & 0x200u) {
    mnet_printf("CompagesFecAndCB: recv data num:%d,crc num:[%d], lost data num:[%d], crc num:[%d]\n", counts[0],
                counts[1], counts[2], counts[3]);
  }
  m_tGroup.wGroupLen = static_cast<u16>(group_len);
  m_tGroup.byDataNum = static_cast<u8>(data_num);
  m_tGroup.byParityNum = static_cast<u8>(parity_num);
  // Zero padding up to the group length (the buffers beyond the received
  // bytes are zero already).
  for (u32 i = 0; i < data_num; ++i) {
    TFecUnit& u = m_tGroup.atUnit[i];
    if (!u.dwMissing && u.tHdr.data_len < group_len && group_len <= MAX_FEC_PAYLOAD_LEN) {
      std::memset(u.pbyPayload + u.tHdr.data_len, 0, group_len - u.tHdr.data_len);
    }
  }
  // A group length from a parity header that no calculation can take
  // leaves the missing units unrecovered.
  const s32 ret = GroupLengthFits(group_len)
                      ? receiver_fec_calc(&m_tGroup, kVersion, m_byFecMode, data_num, group_len)
                      : -1;
  if (ret == -2 && (m_dwDebug & 0x800u)) PrintGroup(m_tGroup, slots, count, data_num, parity_num, counts);
  if (m_dwDebug & 0x200u) {
    mnet_printf("[receiver]fec calc nret:[%d], nLostCrcPackNum:%d, nLostDataPackNum:%d, startpos:[%d], endpos:[%d], start sn:[%d], end sn:[%d]\n",
                ret, counts[3], counts[2], 0, count - 1, start_seq, static_cast<u16>(start_seq + count - 1));
  }
  for (u32 k = 0; k < data_num; ++k) {
    TFecUnit& u = m_tGroup.atUnit[k];
    u.wOrgSeq = u.wSeq;
    u.wSeq = static_cast<u16>(start_seq + k);
    if (u.dwMissing) {
      ++m_tStat.m_dwFecNeedRecoverNum;
      if (u.dwRecovered) {
        ++m_tStat.m_dwFecRecoverOkNum;
        legacy_fec_unit_header_t uh{};
        legacy_parse_fec_unit_header(&uh, u.pbyPayload, LEGACY_FEC_UNIT_HEADER_LEN);
        u.wPayloadLen = uh.length;
        u.wMark = uh.last_unit;
        u.dwTimeStamp = uh.timestamp;
      } else {
        ++m_tStat.m_dwFecRecoverFailNum;
      }
      if (m_dwDebug & 0x200u) {
        mnet_printf("[medianet]netrcv fec need:[%d], result:[%d], index:[%d], sn:[%d], parsertphdr:origin sn:[%d], payloadlen:[%d], mark:[%d], timestamp:[%u], groupmaxlen:[%d]\n",
                    1, u.dwRecovered ? 1 : 0, k, u.wSeq, u.wOrgSeq, u.wPayloadLen, u.wMark, u.dwTimeStamp, group_len);
      }
    }
    if (m_dwDebug & 0x1000u) {
      mnet_printf("CompagesFecAndCB:fec data pack: index:[%d], data ptr:[%x], sn:[%u], origin sn:[%d], mark:[%d], ts:[%u], pt len:[%d]\n",
                  k, static_cast<unsigned>(reinterpret_cast<uintptr_t>(u.pbyPayload)), u.wSeq, u.wOrgSeq, u.wMark,
                  u.dwTimeStamp, u.wPayloadLen);
    }
    TFecDealRec rec{};
    rec.pbyPack = u.pbyPayload;
    rec.bNoPayload = 0;
    // A unit that was not rebuilt, or whose length field reaches beyond the
    // group, arrives empty and counts as lost.
    const BOOL32 usable = (!u.dwMissing || u.dwRecovered) && u.wPayloadLen <= group_len;
    rec.wLen = usable ? u.wPayloadLen : 0;
    rec.wSeq = u.wSeq;
    rec.wMark = usable ? u.wMark : 0;
    rec.dwTimeStamp = u.dwTimeStamp;
    rec.wOrgSeq = u.wOrgSeq;
    out->FecDealPacket(&rec);
  }
  for (u32 j = 0; j < parity_num; ++j) {
    TFecUnit& u = m_tGroup.atUnit[ZRT_FEC_PARITY_BASE + j];
    const u16 seq = static_cast<u16>(start_seq + data_num + j);
    if (m_dwDebug & 0x1000u) {
      mnet_printf("fec crc pack: index:[%d], data ptr:[%x], sn:[%u], origin sn:[%d], mark:[%d], ts:[%u], pt len:[%d]\n", j,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(u.pbyPayload)), seq, seq, 0, 0u, 0);
    }
    // Parity members hold their place in the sequence without data.
    TFecDealRec rec{};
    rec.pbyPack = u.pbyPayload;
    rec.bNoPayload = 1;
    rec.wLen = 0;
    rec.wSeq = seq;
    rec.wMark = 0;
    rec.dwTimeStamp = 0;
    rec.wOrgSeq = seq;
    out->FecDealPacket(&rec);
  }
  return 0;
}
