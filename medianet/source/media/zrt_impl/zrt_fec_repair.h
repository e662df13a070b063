#pragma once
// The legacy receiver's FEC group repair for payload type 107: CheckFec
// decides at intake whether a packet may be stored; CompagesFecAndCB takes
// one consistent group out of the receive packet buffer, rebuilds missing
// data units with the XOR FEC (zrt_xor_fec.h) and hands every unit,
// renumbered from the group's first slot, to the FEC receive buffer
// (zrt_fec_buf.h).
//
// The group's packets are copied into the workspace's own buffers, so the
// caller's slots are only read; a missing member takes a workspace buffer
// too, so a group allocates nothing. No lock: the receiver calls it under
// its own lock.

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_fec_buf.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"

#define ZRT_FEC_REFUSED 16219
#define ZRT_FEC_MAX_REAL_SIZE 1408  // FEC header + largest unit

// One slot of the receive packet buffer's run, as the repair reads it.
struct TFecRepairSlot {
  BOOL32 bUsed;
  u16 wSeq;          // the payload-107 packet's sequence number
  const u8* pbyData; // the packet's payload: 8-byte FEC header, then the unit
  u32 dwLen;         // bytes at pbyData
};

// The receiver's counters that the repair keeps.
struct TFecRepairStat {
  u32 m_dwFecLostPackNum = 0;
  u32 m_dwFecNeedRecoverNum = 0;
  u32 m_dwFecRecoverOkNum = 0;
  u32 m_dwFecRecoverFailNum = 0;
  u32 m_dwFecGroupNum = 0;  // the FEC group counter of the receive status
};

// The intake check of one payload-107 packet (payload after the RTP header,
// real size = its bytes). True when it may be stored; an accepted packet
// raises *force_span (when given) to twice the group size when that is
// larger.
BOOL32 CheckFec(const u8* payload, s32 real_size, s32* force_span, u32 debug);

class CZrtFecRepair {
 public:
  CZrtFecRepair();
  ~CZrtFecRepair();
  CZrtFecRepair(const CZrtFecRepair&) = delete;
  CZrtFecRepair& operator=(const CZrtFecRepair&) = delete;

  // The run from the group's start slot to its end slot, in slot order
  // (slots[0] the start, slots[count - 1] the end), and the index in it of
  // the last used slot. 0, or 16219 when the group is refused (nothing
  // reaches out then). count is at most 256.
  u16 CompagesFecAndCB(const TFecRepairSlot* slots, u32 count, u32 last_used, CZrtFecBuf* out);
  void SetDebug(u32 flags) { m_dwDebug = flags; }

  TFecRepairStat m_tStat;
  // The last group's mode and counts.
  u8 m_byFecMode = 0;
  u32 m_dwDataNum = 0;
  u32 m_dwParityNum = 0;
  u32 m_dwGroupSize = 0;

 private:
  TFecGroup m_tGroup{};
  u8* m_pbyBufs = nullptr;  // 24 buffers of ZRT_FEC_ENTRY_BUF bytes
  u32 m_dwDebug = 0;
};

// The legacy stack's own code (namespace zrt) reaches the check by this
// name as well.
namespace zrt {
using ::CheckFec;
}  // namespace zrt
