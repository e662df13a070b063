#pragma once
// What the legacy packetizer's own files share: the registration record,
// big-endian field access and the record's release. Not for other units.

#include <cstring>

#include "source/packetizer/rtpv1/zrt_rtp.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace zrt_rtp {

extern mnet_packetizer_t g_record;

inline u16 rd16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 rd32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline void wr32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

// Logs the INFO "delete rtp instance" line and frees the record.
void free_ins(mnet_packetizer_t* ins, zrt_rtp_ins* zi);
// The receive network status from the last report this side sent.
s32 fill_network_status(const zrt_rtp_ins* zi, mnet_network_status_t* st);

}  // namespace zrt_rtp
