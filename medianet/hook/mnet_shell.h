#pragma once
// The media network library's debug shell commands on the platform's telnet
// shell (zur/shell.h): listings of entries, statistics, sockets and pools,
// the debug hooks, run-time switches and per-entry settings. They are
// registered once, from the library's debug start, by
// mnet_reg_debug_commands.
//
// The shell itself listens on 127.0.0.1 only and lets nobody in without the
// platform's shell account, so every command here is already behind that
// password. The hidden debug mode (mnhelp, then mndg within the unlock
// window) only switches on the few commands listed as gated below; it opens
// nothing the shell's login does not already guard.
//
// Handles: for the commands marked "all", handle 0 means every entry in
// use, in handle order. Every entry is reached through a reference
// (mnet_get_entry / mnet_put_entry); a handle not in use is skipped
// silently unless the command says otherwise.
//
// Texts: a text argument is only ever read when the shell says the word is
// a text it parsed (ZurCmdArgIsText); a number where a text is expected is
// refused. Keys are taken only from typed hex texts; there is no built-in
// key. File names of mnhf are base names inside the library's debug folder
// (hook/mnet_hook.h, hook_debug_path).
//
// All output goes to the debug console through mnet_printf.

#include <cstdint>

#include "common/mnet_types.h"
#include "core/mnet_entry.h"

// ---- registration -------------------------------------------------------------------
// Runs the start-up switches (core files: MNET_GENERATE_CORE, the binding's
// latency checks) and registers the commands through ZurRegCommand. The
// registration happens once per process; later calls only repeat the
// start-up switches.
void mnet_reg_debug_commands();
// The number of commands the library offers on the shell (76), and their
// names in registration order (tests walk them).
u32 mnet_shell_command_count();
const char* mnet_shell_command_name(u32 index);

// ---- the hidden debug mode ------------------------------------------------------------
// True while the mode is on (the same mode as the packetizer layer's
// mnet_debug_unlocked).
BOOL32 mnet_shell_debug_mode();
void mnet_shell_debug_mode_off();

// ---- library-wide settings set by the commands -------------------------------------------
// pdinfo's console display kind (0, 7, 8, 13, 50, 52).
s32 mnet_shell_pdinfo_kind();
s32 mnet_shell_send_discard_span();
s32 mnet_shell_recv_discard_span();
// mnaq_vbrceiling: the switch (1) and the ceiling in Mbit/s (21) at start.
BOOL32 mnet_shell_bw_ceiling_on();
u32 mnet_shell_bw_ceiling_mbps();
// mnaf_csum and mnac_share: stored, read by nothing else.
BOOL32 mnet_shell_csum();
BOOL32 mnet_shell_srtp_share();
// mnvl_callback: the jitter-buffer callback latency check (1 at start).
s32 mnet_shell_jb_callback_check();
// mnvl_wrapper: the binding wrapper latency check (on after registration).
BOOL32 mnet_shell_wrapper_check();
// mnhw: the binding's latency-test settings.
struct mnet_shell_hw_t {
  MNET_HANDLE handle;
  u32 send_or_recv;
  u32 operate;
  u32 audio_or_video;
  u32 param;
  BOOL32 log;
};
void mnet_shell_get_hw(mnet_shell_hw_t* out);

// ---- the binding's payload-type map ------------------------------------------------------
// The receive binding keeps a payload-type map per entry; it lends the
// shell two operations: map (remote -> local; equal types clear the map)
// and dump ("ptype map:\n", "\t%u---->%u\n"). Until set, mnvi_ptmap on a
// receive entry and the dump do nothing.
typedef s32 (*mnet_shell_ptmap_set_fn)(MNET_HANDLE handle, u32 remote_pt, u32 local_pt);
typedef void (*mnet_shell_ptmap_dump_fn)(MNET_HANDLE handle);
void mnet_shell_set_ptmap_ops(mnet_shell_ptmap_set_fn set, mnet_shell_ptmap_dump_fn dump);
void mnet_shell_dump_ptype_map(const mnet_entry_t* entry);

// ---- the entry walk ---------------------------------------------------------------------
// The first handle in use at or above `from`, or -1 past the last.
MNET_HANDLE mnet_shell_next_handle(MNET_HANDLE from);

// ---- the commands (each returns 0) ---------------------------------------------------------
// Gated (nothing while the debug mode is off): mnaq, mnac, mndc, mnld, and
// the engine glue's mnwc, mnwl, mnwd, mnwg.
int zrtmedianethelp();
int pdinfo(s32 kind);
int pbinfo(BOOL32 show_rcv, BOOL32 show_snd, s32 id);
int pbinfos(BOOL32 show_rcv, BOOL32 show_snd);
int setdiscardspan(s32 span);
int setrcvdiscardspan(s32 span);
int printsock();
int mnhelp();
int mncs_stat(MNET_HANDLE handle);
int mnhp(MNET_HANDLE handle, u32 hook_id, u32 filter_flag, u32 filter_size, u32 stop, u32 filter_id);
int mnhr(MNET_HANDLE handle, u32 hook_id, u32 print_flag, u32 filter_flag, u32 period, u32 bitrate, u32 fps);
int mnhf(MNET_HANDLE handle, u32 hook_id, BOOL32 save, BOOL32 raw, intptr_t file_name, BOOL32 enable,
         intptr_t ref_file_name, u32 pt);
int mnhu();
int mnhw(MNET_HANDLE handle, u32 send_or_recv, u32 operate, u32 audio_or_video, u32 param, BOOL32 log);
int mnhd(MNET_HANDLE handle, u32 hook_id, u32 discard_span);
int mncl(BOOL32 recv, BOOL32 send, BOOL32 onlystart, u32 summary);
int mncs(MNET_HANDLE handle);
int mncc_epid(MNET_HANDLE handle, intptr_t e164, u32 streamid);
int mncc_mtu(MNET_HANDLE handle, u32 mtu);
int mncc_confmod(MNET_HANDLE handle, u32 cloud_mode, u32 call_mode, u32 buffer_mode, u32 burst_mode, u32 total_bw,
                 u32 channel_type);
int mncd(MNET_HANDLE handle);
int mnll(MNET_HANDLE handle, u32 module, u32 level);
int mnld(MNET_HANDLE handle, u32 dst);
int mnld_print(u32 dst);
int mnld_print_error(u32 dst);
int mnlt();
int mnle(BOOL32 enable);
int mnsl(MNET_HANDLE handle, u32 hook_id, u32 model, u32 percent, u32 burst);
int mnse(MNET_HANDLE handle, u32 error_type, u32 flag);
int mnaj(MNET_HANDLE handle, u32 anti_jitter_version);
int mnaj_maxdelay(MNET_HANDLE handle, u32 policy, u32 softlimit, u32 hardlimit);
int mnas(BOOL32 enable);
int mnas_grpid(MNET_HANDLE handle, u32 type, intptr_t group_id);
int mnaq(MNET_HANDLE handle, BOOL32 skip_aqos_force, u32 bandwidth);
int mnaq_tos(MNET_HANDLE handle, u32 tos);
int mnaq_maxdelay(MNET_HANDLE handle, u32 warndelay, u32 maxdelay);
int mnaq_vbr(MNET_HANDLE handle, s32 vbr_mode, u32 vbr_ratio);
int mnaq_vbrprotect(BOOL32 vbr_protect);
int mnaq_vbrceiling(BOOL32 enable, u32 bw_ceiling);
int mnar(MNET_HANDLE handle, BOOL32 enable, u32 nack_mode);
int mnad(MNET_HANDLE handle, u32 key, u32 time_ms, u32 level);
int mnab(MNET_HANDLE handle, BOOL32 enable);
int mnab_send(MNET_HANDLE handle, BOOL32 enable, u32 start_br, u32 max_br, u32 min_br);
int mnab_codec_cmd(MNET_HANDLE handle, u32 codec_br);
int mnam(MNET_HANDLE handle, BOOL32 enable, u32 count);
int mnak(MNET_HANDLE handle);
int mnak_type(MNET_HANDLE handle, u32 type);
int mnaf_send(MNET_HANDLE handle, BOOL32 enable, u32 droprate, u32 overhead, u32 burstlen, u32 delay);
int mnaf(MNET_HANDLE handle, BOOL32 enable);
int mnaf_csum(BOOL32 enable);
// handle (0 help, -1 every entry), enable bits (1 encrypt, 2 keep dynamic
// keys), the RTP, RTCP and RTCP-feedback suite ids, then their hex key texts.
int mnac(MNET_HANDLE handle, u32 enable, u32 rtp_suite, u32 rtcp_suite, u32 rtcpfb_suite, intptr_t rtp_key,
         intptr_t rtcp_key, intptr_t rtcpfb_key);
int mnac_share(s32 enable);
int mndg();
int mndc(MNET_HANDLE handle);
int mnvd(MNET_HANDLE handle, BOOL32 enable);
int mnvc(BOOL32 enable);
int mnct_affinity(BOOL32 enable);
int mnvi(MNET_HANDLE handle, BOOL32 strip_ex, u32 rtcp_mux);
int mnvi_ptmap(MNET_HANDLE handle, BOOL32 is_send, u32 lcl, u32 rmt);
int mnvl_wrapper(BOOL32 wrapper);
int mnvl_callback(s32 enable);
int mnpq(MNET_HANDLE handle, BOOL32 enable);
