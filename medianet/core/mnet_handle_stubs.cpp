// Placeholder bodies of the core's handle API while it is written: every
// operation answers -6 (not supported), every lookup null.

#include "core/mnet_api.h"

// Gives the handle API fixed answers so that callers can link and take their failure paths. None
// of the bodies reads an argument, writes through a pointer, takes a lock or keeps state, so calls
// may come in any order and from any thread. Integer operations mostly answer MNET_ENOTSUPP, while
// lookups give null, an invalid handle or 0. mnet_init.cpp defines some of the same functions with
// the same signatures, mnet_init among them, so one program cannot link both definitions.
s32 mnet_init() { return MNET_ENOTSUPP; }
s32 mnet_uninit() { return MNET_ENOTSUPP; }
// In mnet_init.cpp the value 0 means not initialised or still running. A loop that waits here for
// another state would never end.
u32 mnet_get_init_state() { return 0; }
u32 mnet_get_init_count() { return 0; }
s32 mnet_set_auto_avsync(BOOL32 enable) { return MNET_ENOTSUPP; }
// The error code is nonzero, so a caller that tests the result as a flag, as pace_auto_avsync in
// mnet_init.cpp does, reads it as switched on.
s32 mnet_get_auto_avsync() { return MNET_ENOTSUPP; }
// The buffer is not written, not even with a terminator, so its text may be used only after a
// result of MNET_OK.
s32 mnet_get_avsync_id(char* buf, s32 len) { return MNET_ENOTSUPP; }
const char* mnet_avsync_id_text() { return nullptr; }
s32 mnet_set_log_dir(const char* dir) { return MNET_ENOTSUPP; }
u32 mnet_task_normal_prio() { return 0; }
u32 mnet_task_sched_fifo() { return 0; }
// Endian detection in mnet_init.cpp stores 1 or 2, so 0 reads as not detected.
u32 mnet_byte_order() { return 0; }
mnet_timer_manager_t* mnet_get_timer_manager() { return nullptr; }
MNET_HANDLE alloc_entry_handle() { return MNET_INVALID_HANDLE; }
mnet_entry_t* mnet_alloc_entry() { return nullptr; }
s32 frame_init_pool(mnet_frame_pool_t* pool, u32 blocks) { return MNET_ENOTSUPP; }
// A negative index means that no class fits; it must be checked before it is used to index a pool.
s32 frame_size_to_index(s32 size) { return MNET_ENOTSUPP; }
s32 frame_init_entry_pool(mnet_frame_pool_t* pool, u32 blocks) { return MNET_ENOTSUPP; }
s32 entry_frame_size_to_index(s32 size) { return MNET_ENOTSUPP; }
s32 mnet_start_tasks() { return MNET_ENOTSUPP; }
MNET_HANDLE mnet_create_rt_instance(u32 send_ptype, u32 recv_ptype) { return MNET_INVALID_HANDLE; }
MNET_HANDLE mnet_create_live_instance(u32 send_ptype, u32 recv_ptype) { return MNET_INVALID_HANDLE; }
MNET_HANDLE mnet_create_data_instance(u32 send_ptype, u32 recv_ptype) { return MNET_INVALID_HANDLE; }
s32 mnet_destroy_instance(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
mnet_entry_t* create_entry_by_scheme(MNET_HANDLE handle, mnet_scheme_t* scheme, u32 send_ptype, u32 recv_ptype) { return nullptr; }
s32 mnet_destroy_entry(mnet_entry_t* entry) { return MNET_ENOTSUPP; }
s32 set_entry_handle(MNET_HANDLE handle, mnet_entry_t* entry) { return MNET_ENOTSUPP; }
s32 free_entry_handle(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
mnet_entry_t* mnet_get_entry(MNET_HANDLE handle) { return nullptr; }
s32 mnet_put_entry(mnet_entry_t* entry) { return MNET_ENOTSUPP; }
// No reference is taken, and the void result gives the caller no sign of that.
void mnet_hold_entry(mnet_entry_t* entry) {}
// The result is negative and must stay signed: -6 converted to u32 becomes 4294967290, a huge loop
// bound.
s32 mnet_handle_table_size() { return MNET_ENOTSUPP; }
s32 mnet_handle_table_used() { return MNET_ENOTSUPP; }
// The visitor is not called, so whatever ctx gathers keeps its starting value.
s32 mnet_for_each_entry(mnet_entry_visit_fn fn, void* ctx) { return MNET_ENOTSUPP; }
const mnet_scheme_t* mnet_get_scheme(mnet_scheme_kind kind) { return nullptr; }
s32 mnet_init_schemes() { return MNET_ENOTSUPP; }
s32 mnet_init_handle_manager() { return MNET_ENOTSUPP; }
s32 mnet_entry_rdlock(mnet_entry_t* entry) { return MNET_ENOTSUPP; }
s32 mnet_entry_wrlock(mnet_entry_t* entry) { return MNET_ENOTSUPP; }
s32 mnet_entry_unlock(mnet_entry_t* entry) { return MNET_ENOTSUPP; }
s32 mnet_atomic_add(s32* value, s32 delta) { return MNET_ENOTSUPP; }
// The error code shares the range of real values: a stored -6 and this answer look the same.
s32 mnet_atomic_read(const s32* value) { return MNET_ENOTSUPP; }
s32 mnet_start_send(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
s32 mnet_stop_send(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
s32 mnet_reset_send(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
s32 mnet_stop_recv(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
s32 mnet_reset_recv(MNET_HANDLE handle) { return MNET_ENOTSUPP; }
s32 netchannel_start_send(mnet_core_channel_t* channel) { return MNET_ENOTSUPP; }
s32 netchannel_stop_send(mnet_core_channel_t* channel) { return MNET_ENOTSUPP; }
s32 mnet_get_send_bitstream_ver(MNET_HANDLE handle, u32* ver) { return MNET_ENOTSUPP; }
s32 mnet_set_send_bitstream_ver(MNET_HANDLE handle, u32 ver) { return MNET_ENOTSUPP; }
s32 mnet_set_netparam(MNET_HANDLE handle, s32 type, u32 value) { return MNET_ENOTSUPP; }
s32 mnet_clear_addr(MNET_HANDLE handle, s32 type) { return MNET_ENOTSUPP; }
mnet_core_channel_t* mnet_get_netchannel(mnet_entry_t* entry, s32 type) { return nullptr; }
s32 mnet_set_entry_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes, mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count) { return MNET_ENOTSUPP; }
s32 set_entry_addr(mnet_entry_t* entry, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes, mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count) { return MNET_ENOTSUPP; }
// The addresses and the count keep what the caller put there, so they mean nothing unless the
// result is MNET_OK.
s32 mnet_get_send_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out, s32* count) { return MNET_ENOTSUPP; }
s32 mnet_get_channel_addr(mnet_entry_t* entry, s32 type, BOOL32 recv, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out, s32* count) { return MNET_ENOTSUPP; }
s32 mnet_add_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
s32 mnet_del_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
s32 add_send_remotes(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
s32 del_send_remotes(mnet_core_channel_t* channel) { return MNET_ENOTSUPP; }
s32 mnet_set_keepalive_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
s32 add_keepalive_remotes(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
s32 mnet_clear_keepalive_addr(MNET_HANDLE handle, s32 type) { return MNET_ENOTSUPP; }
s32 del_keepalive_remotes(mnet_core_channel_t* channel) { return MNET_ENOTSUPP; }
s32 enable_channel_keepalive(mnet_nadp_t* nadp, BOOL32 rtp, u32 ptype) { return MNET_ENOTSUPP; }
s32 disable_channel_keepalive(mnet_nadp_t* nadp) { return MNET_ENOTSUPP; }
// Nothing is written to buf, and the negative result must not be taken as a packet length.
s32 mnet_build_keepalive(mnet_entry_t* entry, BOOL32 rtp, u32 ptype, u8* buf, s32 size) { return MNET_ENOTSUPP; }
s32 mnet_process_workaround(MNET_HANDLE handle, u8 value, u32 value2) { return MNET_ENOTSUPP; }
s32 _add_send_remote_addrs(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count) { return MNET_ENOTSUPP; }
// Answers no for multicast addresses too; unlike the integer operations, it cannot signal that the
// question was not examined.
BOOL32 mnet_is_multicast_addr(const mnet_netaddr_t* addr) { return 0; }
