#pragma once
// Packet tagging on the packetizers' data paths, and the limiter of stack
// switches. These are wire formats a peer reads:
//  - the RTCP APP packet "epid" (20 bytes, subtype 31, or 30 when the
//    packet's flags carry 0x20) put in front of an outgoing RTCP compound,
//    with the caller's SSRC and the 64-bit endpoint id;
//  - the RTP header-extension element 110 (length 10: two zero bytes and the
//    64-bit endpoint id, big-endian) in the two-byte-header form (profile
//    0x1000), appended to an existing extension or added as a new one;
//  - the RTCP APP capability report "quor" (20 bytes, subtype 29, two 32-bit
//    words) appended after an outgoing receiver report, at most once per 4 s
//    of packet time.
// All work on the packetizer view of a packet, whose data lies inside the
// packet's own data area; a packet never grows beyond 1500 bytes.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"

struct mnet_packetizer_t;

#define MNET_PKTZ_EPID_EXT_ID 110u
#define MNET_PKTZ_EPID_APP_SIZE 20
#define MNET_PKTZ_EPID_EXT_SIZE 16
#define MNET_PKTZ_EPID_ELEM_SIZE 12
#define MNET_PKTZ_QUOR_APP_SIZE 20
#define MNET_PKTZ_APP_PERIOD_US 4000000ull
#define MNET_PKTZ_SWITCH_WINDOW_US 1000000ull
#define MNET_PKTZ_SWITCH_MAX 5u
#define MNET_PKTZ_MAX_PKT 1500

// 0 tagged; -1 when the packet would grow beyond 1500 bytes or does not fit
// in its data area; -3 for a null packet or one too short or malformed for
// its RTP header and extension (the packet stays as it was).
s32 packetizer_add_epid(mnet_pkt_t* pkt, u64 id, BOOL32 rtcp, u32 ssrc);
// 0 appended; -1 not appended (too long, not a receiver report first, less
// than 4 s of packet time since the last report); -3 null arguments.
s32 packetizer_add_rtcp_app(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 ssrc, u32 word1, u32 word2);
// Removes the RTP header extension of a received packet: 0 (also when it
// has none); -3 for a null packet or one whose header or extension runs
// past its length (the packet stays as it was).
s32 packetizer_strip_rtp_ext(mnet_pkt_t* pkt);
// 0: the switch may happen (and is counted); -14 refused (at most 5 in the
// second after a window's first switch); -3 for a null instance or now 0.
// Takes the instance lock itself: call it without holding that lock.
s32 packetizer_check_switch_limit(mnet_packetizer_t* ins, u64 now_us, u32 ssrc, u32 pt);
