#pragma once
// The dynamic payload-type packetizer "dynamic_rtp": the implementation of
// an instance created without a payload type (media type 255). It owns the
// instance only until it learns the payload type, from the configuration
// (a payload-type setter followed by a start) or from the first RTP packet
// that passes through it; then it moves the instance to the implementation
// that serves that type (through packetizer_create_instance_impl),
// re-applies what was configured meanwhile, replays the RTCP packet it held
// back and frees its own record. Until then it keeps the configuration,
// hands raw RTP to an application that takes RTP packets only, and touches
// no network.
//
// Locking: the data paths run under the instance's read lock and the starts
// under its write lock; each releases the lock around a switch (the front
// end's calls take it themselves) and takes it again in the same mode.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/packetizer/mnet_packetizer.h"

#define DYN_RTP_CNAME_SIZE 257  // at most 256 characters and the NUL

// The per-instance record while dynamic_rtp owns the instance.
struct dyn_rtp_ins {
  u32 local_ssrc;
  u32 send_ptype;  // 255 at creation for a sending instance
  u32 send_noise_ptype;
  u32 rtx_id;
  u32 rtx_word;
  BOOL32 send_started;
  u8 fir_seq;  // stays 0
  u32 remote_ssrc;
  u32 recv_ptype;  // 255 at creation for a receiving instance
  u32 recv_noise_ptype;
  BOOL32 recv_started;
  char cname[DYN_RTP_CNAME_SIZE];
  // Held until the switch: the latest RTCP packet received (one reference),
  // or null. Only one is ever kept, so no list links of the packet are used.
  mnet_pkt_t* pending;
};

// Registers "dynamic_rtp" (the first implementation the start-up
// registers, so every new instance is offered to it first). -1 when the
// record's lock cannot be made, else the registry's result.
s32 dyn_rtp_init();

// The operations (slots of the packetizer operation table).
s32 dyn_rtp_create_instance(mnet_packetizer_t* ins);
s32 dyn_rtp_destroy_instance(mnet_packetizer_t* ins);
s32 dyn_rtp_request_keyframe(mnet_packetizer_t* ins);
s32 dyn_rtp_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
s32 dyn_rtp_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
s32 dyn_rtp_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 dyn_rtp_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 dyn_rtp_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 dyn_rtp_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 dyn_rtp_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);
s32 dyn_rtp_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);
s32 dyn_rtp_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);
s32 dyn_rtp_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);
s32 dyn_rtp_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 dyn_rtp_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 dyn_rtp_enable_send_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);
s32 dyn_rtp_enable_recv_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);
s32 dyn_rtp_start_send(mnet_packetizer_t* ins);
s32 dyn_rtp_stop_send(mnet_packetizer_t* ins);
s32 dyn_rtp_reset_send(mnet_packetizer_t* ins);
s32 dyn_rtp_start_recv(mnet_packetizer_t* ins);
s32 dyn_rtp_stop_recv(mnet_packetizer_t* ins);
s32 dyn_rtp_reset_recv(mnet_packetizer_t* ins);
s32 dyn_rtp_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len);
void dyn_rtp_dump(mnet_packetizer_t* ins);
