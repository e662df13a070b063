// The receive path of the webrtc_rtp packetizer.

#include "source/packetizer/rtpv2/webrtc_rtp.h"

s32 webrtc_rtp_recv(mnet_packetizer_t*, mnet_pkt_t*, u32) { return MNET_ENOTSUPP; }
s32 _rtp_recv_pkt(mnet_packetizer_t*, mnet_pkt_t*, u32) { return MNET_ENOTSUPP; }
s32 match_recv_rtp_impl(webrtc_rtp_ins*, mnet_pkt_t*, u32) { return MNET_ENOTSUPP; }
s32 simulate_fec_error(mnet_packetizer_t*, mnet_pkt_t*, u32) { return MNET_ENOTSUPP; }
