#pragma once
// The XOR FEC of the legacy RTP stack: a group of up to 20 equal-length
// data units protected by one parity block (mode 0) or by three, each over
// a third of the units, which then travel interleaved (mode 2). Mode 1 is
// never repaired. The calculations work on a group record that the caller
// fills (buffers, payload pointers, split FEC headers) and keep no state, so
// they are reentrant; each group belongs to one sender or receiver, which
// calls them under its own lock.
//
// The caller pads every present unit with zero bytes up to the group length
// before a calculation. A unit counts as present when its header's
// data_len (the 12-bit length field) is not 0.

#include "common/mnet_types.h"
#include "source/common/mnet_bits.h"

#define MAX_FEC_PAYLOAD_LEN 1400   // largest group length in bytes
#define ZRT_FEC_MAX_DATA 20        // data entries 0..19
#define ZRT_FEC_MAX_PARITY 4       // parity entries 20..23
#define ZRT_FEC_ENTRIES 24
#define ZRT_FEC_PARITY_BASE 20
#define ZRT_FEC_ENTRY_BUF 1500     // size of each entry's own buffer
#define ZRT_FEC_PAYLOAD_OFFSET 40  // payload = buffer + 40, rounded up to 4
#define ZRT_FEC_VERSION_TEXT "FEC.ZRT R4.1.2.1.20071023"

// The split 8-byte FEC header (fields in record order, bits in mnet_bits.h).
typedef legacy_fec_header_t TFecPackHdr;
typedef TFecPackHdr* ptFecPackHdr;

// One unit of a group.
struct TFecUnit {
  u8* pbyBuf;      // the entry's own buffer (ZRT_FEC_ENTRY_BUF bytes, the caller's)
  u8* pbyPayload;  // where the unit's bytes start
  TFecPackHdr tHdr;
  // The unit header as parsed and the sequence numbers (receiver only).
  u16 wPayloadLen;
  u16 wSeq;
  u16 wMark;
  u16 wCheckSum;
  u32 dwTimeStamp;
  u16 wOrgSeq;
  u16 wSpare;
  u32 dwMissing;    // the receiver did not get this unit
  u32 dwRecovered;  // receiver_fec_calc rebuilt it
};

struct TFecGroup {
  u16 wGroupLen;    // bytes of every unit and parity block
  u8 byDataNum;     // data units placed (sender)
  u8 byParityNum;   // parity blocks (set by sender_fec_calc)
  TFecUnit atUnit[ZRT_FEC_ENTRIES];
};
typedef TFecGroup* ptFecGroup;

// Points the unit at its buffer: payload = buffer + 40 rounded up to a
// multiple of 4. A null buffer clears both pointers.
void zrt_fec_unit_attach(TFecUnit* unit, u8* buffer);

// Fills the parity entries of the group's dwNum data units (mode 0: entry
// 20 over all; mode 2: entries 20..22 over the thirds, then interleaves the
// data entries). 0 on success; -1 for mode 1 and for a call that breaks the
// preconditions (null group, version 0, dwNum 0 or above 20, a length of 0,
// above 1400 or not a multiple of 4), which then changes nothing; 0 after
// "Can not recognize the algorithm!\n" for an unknown mode.
s32 sender_fec_calc(ptFecGroup group, u32 dwVersion, u32 mode, u32 dwNum, u32 dwLength);

// Rebuilds the missing data units (mode 2 first restores the original unit
// order). 0 nothing missing or rebuilt; -1 more losses than the parity
// repairs, an invalid data unit, mode 1 or broken preconditions; -2 (mode 0)
// the parity block is missing; -3 (mode 0) it is invalid; 0 after "Can not
// recognize the algorithm!\n" for an unknown mode.
s32 receiver_fec_calc(ptFecGroup group, u32 dwVersion, u32 mode, u32 dwNum, u32 dwLength);

// 0 when the header is a valid data unit of the group, else -1 (also for a
// null header).
s32 data_packet_is_valid(const TFecPackHdr* hdr, u32 dwVersion, u32 mode, u32 dwNum);
// 0 when the header is a valid parity block with a position below limit.
s32 crc_packet_is_valid(const TFecPackHdr* hdr, u32 dwVersion, u32 mode, u32 limit);

// Writes "FEC version: %s\t, Compiled at: %s %s\n" into text (at most size
// bytes, NUL included); 0, or -1 for a null text or a size of 0.
s32 fec_get_version(char* text, u32 size);

// dst ^= src over len bytes (the combining step; any alignment).
void zrt_xor_into(u8* dst, const u8* src, u32 len);
// dst = the XOR of the n sources over len bytes (dst may be one of them;
// n = 0 clears it). Like the RS code's sums, on the path the packetizers'
// codec has in force (alfec_gf::Path).
void zrt_xor_many(u8* dst, const u8* const* src, u32 n, u32 len);
