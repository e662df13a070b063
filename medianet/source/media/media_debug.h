#pragma once
// The bodies of the media layer's debug shell commands: per-entry address
// and entry dumps, the library-wide log level, simulated receive loss in
// bursts, the send bitrate switch, media encryption set from typed hex keys,
// the 30-second report command and the library's configuration folder.
//
// The core's shell layer (hook/mnet_shell.h) registers the commands, checks
// the hidden debug mode and walks every entry for handle 0; these routines
// work on one entry. Everything prints through mnet_printf.

#include <cstddef>

#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"

// ---- address and entry dumps ----------------------------------------------------------
// Each reads the addresses through the handle API (up to 8 remotes) and
// prints "\t<side> <kind> local addr:" and "\t<side> <kind> remote addr:"
// lines with the addresses; nothing when the query fails.
void mnet_dump_send_rtp_addr(MNET_HANDLE handle);
void mnet_dump_send_fb_addr(MNET_HANDLE handle);
void mnet_dump_recv_rtp_addr(MNET_HANDLE handle);
void mnet_dump_recv_fb_addr(MNET_HANDLE handle);
// The entry's policy, media, packetizer, net-channel, pool and QoE dumps
// under its read lock; nothing for a handle without an entry.
void mnet_entry_dump(MNET_HANDLE handle);

// ---- settings ---------------------------------------------------------------------------
// The library-wide log mask: (module << 8) | 0x30 | level, the level cut to 10.
void mnet_set_log_level(u8 module, u32 level);

// ---- simulated receive loss ---------------------------------------------------------------
// The parameter record of the loss hook: the hooks' own record first (its
// hook_id is the point), then the loss model's state.
struct media_discard_ext_t {
  mnet_hook_ext_t head;
  u8 model;
  u8 percent;
  u32 burst;
  u8 step;
  u32 burst_len;
  u32 win_len;
  u64 win_start;
  u64 first_drop;
  u64 last_drop;
  u64 counter;
};
// The loss hook: -3 without an entry or record; -7 (drop) for the packets
// of the current window's run, else 0. Each window spans b x step + 1
// packets (step = 100 / percent, b drawn from 1..burst) of which the b
// before its last are dropped.
s32 media_discard_cb(mnet_entry_t* entry, void* item, void* ext);
// Model 2 with 1 <= percent <= 100, 100 % percent == 0 and
// 1 <= burst <= 100 / percent installs the loss hook (point 6 on a send
// entry, 1 otherwise) unless one is there; model 2 with percent 0 removes
// it; anything else changes nothing. A hook id above 8 prints
// "hook_id error!\n".
void set_recv_discard(MNET_HANDLE handle, u8 model, u8 percent, u32 burst, u32 hook_id);

// ---- send bitrate --------------------------------------------------------------------------
// Sets the send bandwidth-estimate bitrate of a video send entry and prints
// "[mnab_codec][h=%d]success\n"; audio entries are left as they are.
void mnab_codec(MNET_HANDLE handle, u32 bitrate);

// ---- media encryption ------------------------------------------------------------------------
#define MNAC_KEY_MAX 256u
#define MNAC_SUITE_MAX 21u

// One channel's part of an encryption request: the suite id (1..21), the
// length of the typed hex text, the key bytes it gave and their count.
struct mnac_channel_key_t {
  u32 suite;
  u32 hex_len;
  u32 key_len;
  u8 key[MNAC_KEY_MAX];
};
struct mnac_keys_t {
  mnac_channel_key_t rtp;
  mnac_channel_key_t rtcp;
  mnac_channel_key_t rtcpfb;
};

#define MNAC_FLAG_ENABLE 1u    // switch encryption on with the new keys
#define MNAC_FLAG_KEEP_DYN 2u  // keep the dynamic keys in force

// Converts hex text (n characters, n even) into at most `size` bytes, two
// characters per byte: the bytes written (0 for a missing argument or an odd
// n; a pair that is no hexadecimal number ends the conversion with a
// message).
s32 _mnac_hexkey_to_binkey(const char* text, u32 n, u8* out, u32 size);
// Fills one channel's profile from a suite id (handle and key pointer
// included; the cipher and authentication key lengths in bytes): 0, or -3 for a suite that is not offered (19, 0, above 21).
// `rtp` tells the RTP channel from the other two (suites 20 and 21 protect
// only RTP).
s32 mnac_fill_profile(u32 suite, BOOL32 rtp, MNET_HANDLE handle, u8* key, mnet_crypt_stream_cfg_t* out);
// Configures the entry's encryption from the request (flags above): 1 on
// success, 0 on any failure (each printed).
s32 mnac_one(MNET_HANDLE handle, u32 flags, mnac_keys_t* keys);

// ---- the report command ---------------------------------------------------------------------
// Prints the local date and time as asctime gives it.
void mnet_print_time();
// The seconds mnvs sleeps at each of its three pauses are these values
// (1, 10, 20); tests shorten them.
void mnvs_set_pauses_ms(u32 first, u32 rate, u32 trace);
// The 30-second report: the help and the library dump, then, only while the
// debug mode is on, the listings, a rate and a packet display; the debug
// mode is off at its end.
s32 mnvs();

// ---- configuration folder --------------------------------------------------------------------
// "$XDG_CONFIG_HOME/orb/medianet" ("$HOME/.config/orb/medianet" when
// XDG_CONFIG_HOME is unset, empty or not absolute), made with its parents
// (mode 0700) when missing. Null when it cannot be made, when neither
// variable gives an absolute folder, or when the path passes 239 bytes.
const char* mnet_config_dir();
