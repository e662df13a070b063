// Early bodies of the media layer interface: every operation answers -6
// until its implementation lands.
#include "source/media/mnet_media.h"

const mnet_audio_codec_t mnet_audio_codec_table[MNET_AUDIO_CODEC_ROWS] = {};
s32 mnet_init_media() { return MNET_ENOTSUPP; }
s32 media_register_impl(mnet_media_t* impl) { return MNET_ENOTSUPP; }
s32 media_bind_impl(mnet_media_t* media) { return MNET_ENOTSUPP; }
void mnet_media_registry_clear() {  }
mnet_media_t* media_create_instance(const media_create_cfg_t* cfg) { return nullptr; }
s32 media_destroy_instance(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_ref(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_unref(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_start_send(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_stop_send(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_reset_send(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_start_recv(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_stop_recv(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_reset_recv(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_set_sendto_cb(mnet_media_t* media, data_flow_fn func, void* user) { return MNET_ENOTSUPP; }
s32 media_set_recvto_cb(mnet_media_t* media, media_frame_fn func, void* user) { return MNET_ENOTSUPP; }
s32 media_app_send(mnet_media_t* media, mnet_frame_t* frame, u32 flags) { return MNET_ENOTSUPP; }
s32 media_send_telephone_event(mnet_media_t* media, u8 event, u16 duration, u8 volume) { return MNET_ENOTSUPP; }
s32 media_app_recv(mnet_media_t* media, mnet_frame_t** out, u32 flags) { return MNET_ENOTSUPP; }
s32 media_recv(mnet_media_t* media, mnet_pkt_t* pkt, u32 flags) { return MNET_ENOTSUPP; }
s32 media_set_send_ptype(mnet_media_t* media, u32 ptype, u32 wire_ptype, s32 pacms) { return MNET_ENOTSUPP; }
s32 media_set_nack(mnet_media_t* media, BOOL32 enable, u32 mode) { return MNET_ENOTSUPP; }
s32 media_set_red(mnet_media_t* media, BOOL32 enable, media_red_cfg_t* cfg) { return MNET_ENOTSUPP; }
s32 media_set_red_count(mnet_media_t* media, u32 count) { return MNET_ENOTSUPP; }
s32 media_set_uep(mnet_media_t* media, BOOL32 enable) { return MNET_ENOTSUPP; }
s32 media_set_recv_avsync(mnet_media_t* video, mnet_media_t* audio) { return MNET_ENOTSUPP; }
s32 media_set_recv_maxdelay(mnet_media_t* media, u8 policy, u32 soft, u32 hard) { return MNET_ENOTSUPP; }
s32 media_set_recv_syncparam(mnet_media_t* media, const char* text) { return MNET_ENOTSUPP; }
s32 media_get_recv_frame(mnet_media_t* media, BOOL32* out) { return MNET_ENOTSUPP; }
s32 media_set_antijit_ver(mnet_media_t* media, u32 version) { return MNET_ENOTSUPP; }
s32 media_set_send_mtu(mnet_media_t* media, u16 mtu) { return MNET_ENOTSUPP; }
s32 media_tune_send_mtu(mnet_media_t* media, u32 ptype, u32 bytes) { return MNET_ENOTSUPP; }
s32 media_set_send_overhead(mnet_media_t* media, u8 bytes) { return MNET_ENOTSUPP; }
s32 media_set_recv_postprocess_flag(mnet_media_t* media, u16 flags) { return MNET_ENOTSUPP; }
s32 media_set_send_bitrate(mnet_media_t* media, u32 bitrate) { return MNET_ENOTSUPP; }
s32 media_set_sync_cfg(mnet_media_t* media, const mnet_sync_cfg_t* cfg) { return MNET_ENOTSUPP; }
s32 media_get_sync_cfg(mnet_media_t* media, mnet_sync_cfg_t* out) { return MNET_ENOTSUPP; }
s32 media_dump(mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 media_get_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_sync_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_send_pkts_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_recv_frames_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_recv_pkts_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_recv_statis(mnet_media_t* media, netmodules_statis_t* out) { return MNET_ENOTSUPP; }
s32 media_get_recv_cfg(mnet_media_t* media, mnet_media_cfg_t* out) { return MNET_ENOTSUPP; }
s32 media_update_recv_frames(mnet_media_t* media, mnet_frame_t* frame) { return MNET_ENOTSUPP; }
const mnet_audio_codec_t* mnet_audio_codec_find(u32 ptype) { return nullptr; }
void mnet_pace_set_core_ops(const mnet_pace_core_ops_t* ops) {  }
pace_recv_task_pool_t* mnet_media_pace_pool() { return nullptr; }
s32 init_media_pace_recv(pace_recv_task_pool_t* pool) { return MNET_ENOTSUPP; }
s32 mnet_media_destroy_pace(pace_recv_task_pool_t* pool) { return MNET_ENOTSUPP; }
s32 mnet_media_enable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media) { return MNET_ENOTSUPP; }
s32 mnet_media_disable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media, BOOL32 entry_locked) { return MNET_ENOTSUPP; }
s32 mnet_jitbuf_out(void* task) { return MNET_ENOTSUPP; }
s32 pace_process_msg(pace_task* task) { return MNET_ENOTSUPP; }
void mnet_pace_set_gap_check(BOOL32 on) {  }
BOOL32 mnet_pace_gap_check() { return FALSE; }
void mnet_pace_set_cpu_bind(BOOL32 on) {  }
BOOL32 mnet_pace_cpu_bind() { return FALSE; }
s32 mnet_pace_bind_cpus(pace_recv_task_pool_t* pool) { return MNET_ENOTSUPP; }
s32 mnet_pace_dump_taskset(pace_recv_task_pool_t* pool) { return MNET_ENOTSUPP; }
s32 mnet_pace_dump_taskinfo(pace_recv_task_pool_t* pool) { return MNET_ENOTSUPP; }
