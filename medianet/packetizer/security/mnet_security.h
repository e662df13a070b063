#pragma once
// The security front end of the media core: one object `mnet_sec_t` per
// protected direction of a packetizer, built from one crypt configuration. It
// holds the packet-protection object of the configured kind with the keys
// and algorithms that kind needs, and protects or unprotects RTP and RTCP
// packets in place (the packetizer view of the packet). The objects it
// composes, and their registries, are in
// source/packetizer/security/mnet_sec.h.
//
// The object has no lock: its owner serialises building, destroying and
// use; protect and unprotect only read the members. No key byte is printed.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/packetizer/security/mnet_sec.h"

struct mnet_sec_t {
  mnet_sec_key_t* rtp_key;
  mnet_sec_key_t* rtcp_key;
  mnet_sec_algo_t* rtp_cip;
  mnet_sec_algo_t* rtp_auth;
  mnet_sec_algo_t* rtcp_cip;
  mnet_sec_algo_t* rtcp_auth;
  mnet_sec_pkt_t* pkt;  // without a protector the object protects nothing
};

// The crypt configuration of one packetizer direction: the RTP and RTCP
// streams it protects (or unprotects) and the RTCP feedback that flows the
// other way. Each stream's pkt_type: 0 none, 1 H.235, 2 SRTP, 3 DTLS.
struct mnet_crypt_channel_cfg_t {
  BOOL32 init;
  BOOL32 send;  // direction of the RTP/RTCP object; the feedback object gets the other
  mnet_crypt_stream_cfg_t rtp;
  mnet_crypt_stream_cfg_t rtcp;
  mnet_crypt_stream_cfg_t rtcpfb;
};

// Builds an object; null for a null configuration (-3), a kind other than
// H.235 or SRTP (-6), no memory (-4) or a part that cannot be built (each
// traced). For a dynamic key with rekey mode 1 the configuration's
// lenAfterId becomes auth_tag_len / 8 first (RTP and RTCP streams).
mnet_sec_t* sec_create_instance(mnet_crypt_cfg_t* cfg);
// Destroys the protector, the algorithms and the keys; -3 for null.
s32 sec_destroy_instance(mnet_sec_t* sec);

// In place on the packetizer view: -3 for a null argument, 0 (unchanged)
// without a protector, else the protector's result. RTP packets use the RTP
// key, RTCP packets the RTCP key; both use the RTP stream's algorithms.
// -15 from sec_unprotect means drop silently and is not traced.
s32 sec_protect(mnet_sec_t* sec, mnet_pkt_t* pkt);
s32 sec_unprotect(mnet_sec_t* sec, mnet_pkt_t* pkt);
s32 sec_protect_rtcp(mnet_sec_t* sec, mnet_pkt_t* pkt);
s32 sec_unprotect_rtcp(mnet_sec_t* sec, mnet_pkt_t* pkt);

// Reads the configuration back: the packet kind, the RTP algorithms, the RTP
// and RTCP key configurations (key bytes into the caller's buffers, whose
// capacities are given in key_len) and the RTCP algorithms; init = 1 at the
// end. -3 for null arguments, else 0 or the first module error.
s32 sec_get_crypt_cfg(mnet_sec_t* sec, mnet_crypt_cfg_t* cfg);
inline s32 sec_get_cfg(mnet_sec_t* sec, mnet_crypt_cfg_t* cfg) { return sec_get_crypt_cfg(sec, cfg); }

// Prints the object through mnet_printf (kinds, names, lengths; never key
// bytes); nothing for null or an object without a protector.
void sec_show(mnet_sec_t* sec);
inline void sec_dump(mnet_sec_t* sec) { sec_show(sec); }
// Prints the rekey settings of the dynamic-key streams of a configuration.
void sec_print_crypt_cfg(const mnet_crypt_channel_cfg_t* cfg, s32 handle);

// "%02x" per byte into buf (each pair only when it fits with its NUL);
// returns the characters written, 0 for a null or empty argument.
u32 mnet_hex_string(char* buf, u32 size, const u8* data, u32 length);
// Prints length bytes as "%02x" each and a newline through mnet_printf.
void sec_print_hex(u16 length, const u8* data);

// The start-up of the three security registries and their records (one
// start-up path: mnet_sec_startup). Returns the first failure.
s32 mnet_init_sec();
