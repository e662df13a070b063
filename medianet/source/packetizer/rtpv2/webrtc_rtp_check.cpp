// The receive stream checks of the webrtc_rtp packetizer.

#include "source/packetizer/rtpv2/webrtc_rtp_check.h"

#include "source/packetizer/rtpv2/webrtc_rtp.h"

s32 check_recv_state_consistent(webrtc_rtp_ins*, webrtc::RtpHeader*, mnet_pkt_t*) { return MNET_ENOTSUPP; }
s32 update_recv_stats(webrtc_rtp_ins*, webrtc::RtpHeader*, mnet_pkt_t*) { return MNET_ENOTSUPP; }

u64 webrtc_rtp_recv_timeout_us() { return WEBRTC_RTP_RECV_TIMEOUT_DEFAULT_US; }
BOOL32 webrtc_rtp_fix_video_ts_by_marker() { return 0; }
BOOL32 webrtc_rtp_simulate_video_ts_by_marker() { return 0; }
u32 webrtc_rtp_simulate_video_ts_step() { return 90000u / WEBRTC_RTP_SIMULATE_FPS_DEFAULT; }
s32 mncc_timeout(u64) { return 0; }
s32 mnvi_fixvideotsbymarker(BOOL32) { return 0; }
s32 mnvi_simulatevideotsbymarker(BOOL32, u32) { return 0; }
