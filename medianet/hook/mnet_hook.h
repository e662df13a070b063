#pragma once
// The debug hooks of an entry: eight points (1-4 on the receive path, 5-8 on
// the send path, see core/mnet_entry.h for the ids, the callback type, the
// node and the parameter record), the registry over the entry's hook lists,
// the library's own callbacks (console display of packets and frames, rate
// display, saving to files, dropping every n-th item), their installers by
// handle for the debug shell, and the injection of saved files back into a
// running entry at their recorded pace (a reader and an injector thread per
// injection).
//
// The dispatcher hook_call lives with the entry record (core/mnet_entry.h).
// Registration and removal take the entry's lock for writing; the data paths
// dispatch under the entry's lock, so a node is never freed under a running
// dispatch.
//
// Files of the save and inject commands live only in the library's debug
// folder: the commands take a base name (no directory part), and the file is
// made or opened inside that folder.

#include <cstddef>
#include <cstdio>

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "core/mnet_entry.h"

// ---- registry --------------------------------------------------------------------
// Appends a node for ext->hook_id (1..8); the node owns ext from then on.
BOOL32 hook_register_func(mnet_entry_t* entry, mnet_hook_cb cb, void* ext);
// Removes the first equal registration (same callback; same hook id, filter
// id and path); ext is only a search key and stays the caller's. TRUE also
// when nothing matched.
BOOL32 hook_unregister_func(mnet_entry_t* entry, mnet_hook_cb cb, void* ext);
// Removes every node of one id except discard hooks.
BOOL32 hook_unregister(mnet_entry_t* entry, u32 hook_id);
// 1 when an equal registration exists, else 0.
s32 is_hook_registered(mnet_entry_t* entry, mnet_hook_cb cb, void* ext);
// Removes every node of ids 1..8, discard hooks included (entry destruction).
void hook_unregister_all(mnet_entry_t* entry);
// Nothing to do; part of the library's debug start.
s32 hook_init();
// Applies the library-wide console display and discard spans to a new
// entry: -3 for null, else 0.
s32 hook_apply_defaults(mnet_entry_t* entry);
// Two registrations are the same (callback compared by the caller).
BOOL32 hook_ext_equal(const mnet_hook_ext_t* a, const mnet_hook_ext_t* b);
// Adds delta to a 32-bit counter (compare-and-swap, full barrier); the new
// value.
s32 hook_atomic_add(volatile s32* counter, s32 delta);

// ---- library-wide defaults (set by the shell commands pdinfo,
// setdiscardspan and setrcvdiscardspan) --------------------------------------------
// The pdinfo display choice (0 none; 7 received packets at point 1 of
// receive entries; 8 received video frames at point 4; 13 received audio
// frames at point 4; 50 sent frames at point 8; 52 sent packets at point 5):
// every new entry of the matching kind gets that display.
void hook_set_default_display(s32 choice);
s32 hook_default_display();
void hook_set_default_discard_span(u32 send_span, u32 recv_span);
void hook_get_default_discard_span(u32* send_span, u32* recv_span);

// ---- callbacks ---------------------------------------------------------------------
s32 hook_show_rtp_packet(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_packet(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_frame(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_vpacket(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_vframe(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_apacket(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_aframe(mnet_entry_t* entry, void* item, void* ext);
s32 hook_show_rate(mnet_entry_t* entry, void* item, void* ext);
s32 hook_save_packet(mnet_entry_t* entry, void* item, void* ext);
s32 hook_save_frame(mnet_entry_t* entry, void* item, void* ext);
s32 hook_discard(mnet_entry_t* entry, void* item, void* ext);

// ---- installers (by handle; the debug shell's operations) ---------------------------
s32 show_recv_rtp_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on);
s32 show_video_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on);
s32 show_audio_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on);
s32 show_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on, u32 filter_flags, u32 size_threshold, u32 stop,
              u16 filter_id);
s32 show_rate(MNET_HANDLE handle, u32 hook_id, u32 period_s, BOOL32 on, u32 filter_flags, u32 bitrate_threshold,
              u32 fps_target);
// name: a base name inside the debug folder.
s32 save_data(MNET_HANDLE handle, u32 hook_id, u32 raw, const char* name, BOOL32 on);
// name, ref_name: base names inside the debug folder. start 0 (a stop
// request) is refused: an injection runs to the end of its file.
s32 inject_data(MNET_HANDLE handle, u32 hook_id, u32 raw, const char* name, BOOL32 start, const char* ref_name,
                u8 ptype);
s32 set_discard_span(MNET_HANDLE handle, u32 span, u32 hook_id);
s32 clear_hook(MNET_HANDLE handle, u32 hook_id);

// ---- the debug folder ----------------------------------------------------------------
// "$XDG_CONFIG_HOME/orb/medianet/debug" ("$HOME/.config/..." without
// XDG_CONFIG_HOME), unless replaced (tests).
const char* hook_debug_dir();
// Replaces the folder (null restores the default).
void hook_set_debug_dir(const char* dir);
// The full path of a base name inside the folder (the folder is made, mode
// 0700, when missing): 0; -3 for a name that is empty, ".", "..", holds a
// '/' or a control character, or gives a path of 128 bytes or more.
s32 hook_debug_path(const char* name, char* out, size_t size);
// Opens a path of the debug folder (hook_debug_path) for writing: created
// with mode 0600, never through a symbolic link; `append` keeps what the file
// holds, otherwise it is emptied. Null on failure.
FILE* hook_debug_fopen(const char* path, bool append);

// ---- file records (big-endian) -----------------------------------------------------
#define MNET_HOOK_FRAME_HEADER 12u   // time (8), length (4)
#define MNET_HOOK_FRAME_INFO 160u    // the frame information block
#define MNET_HOOK_PKT_HEADER 172u    // length, intv, layer_ts, flags, address, zero
// The largest frame an injection file may carry (bigger lengths end the
// reading as malformed input).
#define MNET_HOOK_MAX_FRAME_DATA (8u << 20)
// Writes a frame record (header, information block, data) to `out` (room
// for 12 + 160 + data_size bytes): the bytes written.
size_t hook_encode_frame(const mnet_frame_t* frame, BOOL32 audio, u64 now_us, u8* out);
// Fills a frame record from an information block; data_size is taken from
// the block.
void hook_decode_frame_info(const u8* info, mnet_frame_t* frame);
// Writes a packet record's 172-byte header for one view.
void hook_encode_packet_header(const mnet_pkt_view_t* view, u32 flags, const void* remote_addr, u8* out);

// ---- injection ------------------------------------------------------------------------
// A queued item of an injection: a frame (buffer = 160-byte frame record
// followed by the data) or a packet (one reference, the injector's).
struct mnet_hook_frame_node_t {
  list_head link;
  u64 time_us;
  u32 len;
  u8* buf;
  mnet_pkt_t* pkt;
};
// Reads every item of an open injection file into ext->queue (frames for
// ids 4 and 8, packets otherwise; ref is the raw form's reference list;
// packets come from the entry's pool, or the shared pool without an entry):
// the number of items read. The two reader threads run these, queueing
// under ext's mutex and signalling its condition when they are set.
s32 hook_read_frames(FILE* file, FILE* ref, mnet_hook_ext_t* ext);
s32 hook_read_packets(FILE* file, mnet_hook_ext_t* ext, mnet_entry_t* entry);
// Frees what is left in an injection queue.
void hook_free_queue(mnet_hook_ext_t* ext, BOOL32 frames);
s32 hook_inject_frame(mnet_entry_t* entry, void* unused, void* ext);
s32 hook_inject_packet(mnet_entry_t* entry, void* unused, void* ext);
s32 hook_read_frame_task(void* job);
s32 hook_inject_frame_task(void* job);
s32 hook_read_packet_task(void* job);
s32 hook_inject_packet_task(void* job);
// Injections started and not yet finished (tests wait on it).
s32 hook_injections_running();
// Waits for the threads of finished injections; the number still running.
s32 hook_reap_injections();
// The pause of a reader after its last item before it reports its end
// (1000 ms; tests shorten it; 0 restores it).
void hook_set_reader_linger_ms(u32 ms);
