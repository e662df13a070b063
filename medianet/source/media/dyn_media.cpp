// The dynamic media switcher. A switch runs with the caller's read lock
// released: the registry and the replayed front-end calls take the media's
// lock for writing themselves. After a successful switch the triggering call
// goes straight to the new implementation's slot under the read lock taken
// again, so the front end's per-frame steps, debug hook and counters run
// once for the triggering frame.

#include "source/media/dyn_media.h"
#include "source/media/zrt_impl/zrt_net_media.h"

#include <cstdlib>

#include "source/media/webrtc_media_wrapper.h"

namespace dyn_media {

mnet_media_t g_impl;

inline s32 traced(s32 rc) {
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

inline dyn_media_ins_t* ins_of(mnet_media_t* m) { return static_cast<dyn_media_ins_t*>(m->impl_data); }

// The entry's current receive payload type, or 255 when it has none.
u32 entry_recv_ptype(mnet_media_t* m) {
  if (m->entry == nullptr) return MNET_MEDIA_PTYPE_UNKNOWN;
  const u32 pt = __atomic_load_n(&m->entry->recv_ptype, __ATOMIC_RELAXED);
  return pt < 128 ? pt : MNET_MEDIA_PTYPE_UNKNOWN;
}

// The switch itself; the media's payload type is set and no media lock is
// held. 0 once the new implementation serves the media.
s32 switch_impl(mnet_media_t* m) {
  dyn_media_ins_t* old = ins_of(m);
  const u32 send_enabled = old != nullptr ? old->send_enabled : 0;
  const u32 recv_enabled = old != nullptr ? old->recv_enabled : 0;
  mnet_os_rwlock_wrlock(m->lock);
  m->cfg.audio = mnet_is_audio_ptype(m->cfg.media_type) ? TRUE : FALSE;
  mnet_os_rwlock_unlock(m->lock);
  s32 rc = media_bind_impl(m);
  if (rc != MNET_OK) return rc;
  if (!m->cfg.send) {
    if (recv_enabled) media_start_recv(m);
    media_set_uep(m, m->cfg.uep);
  } else if (send_enabled) {
    media_start_send(m);
  }
  if (m->cfg.rtx && m->cfg.nack_mode != 0) {
    const u32 mode = m->cfg.nack_mode;
    media_set_nack(m, FALSE, mode);
    media_set_nack(m, TRUE, mode);
  }
  std::free(old);
  return MNET_OK;
}

s32 create_instance(mnet_media_t* m) {
  if (m == nullptr || m->cfg.id < 0) return traced(MNET_EINVAL);
  if (m->cfg.media_type != MNET_MEDIA_PTYPE_UNKNOWN) return MNET_ENOTSUPP;
  auto* ins = static_cast<dyn_media_ins_t*>(std::calloc(1, sizeof(dyn_media_ins_t)));
  if (ins == nullptr) return traced(MNET_ENOMEM);
  ins->media = m;
  m->impl_data = ins;
  MNET_LOG_I(m->entry, m->cfg.id, "create media instance: dynamic\n");
  return MNET_OK;
}

s32 destroy_instance(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  std::free(m->impl_data);
  m->impl_data = nullptr;
  return MNET_OK;
}

s32 start_send(mnet_media_t* m) {
  if (dyn_media_ins_t* i = ins_of(m)) i->send_enabled = 1;
  return MNET_OK;
}
s32 stop_send(mnet_media_t* m) {
  if (dyn_media_ins_t* i = ins_of(m)) i->send_enabled = 0;
  return MNET_OK;
}
s32 start_recv(mnet_media_t* m) {
  if (dyn_media_ins_t* i = ins_of(m)) i->recv_enabled = 1;
  return MNET_OK;
}
s32 stop_recv(mnet_media_t* m) {
  if (dyn_media_ins_t* i = ins_of(m)) i->recv_enabled = 0;
  return MNET_OK;
}
s32 reset(mnet_media_t*) { return MNET_OK; }

// Runs the switch with the caller's read lock released and takes it again.
s32 switch_unlocked(mnet_media_t* m) {
  mnet_os_rwlock_unlock(m->lock);
  s32 rc = switch_impl(m);
  mnet_os_rwlock_rdlock(m->lock);
  return rc;
}

s32 app_send(mnet_media_t* m, mnet_frame_t* frame, u32 flags) {
  if (m == nullptr || frame == nullptr || frame->data_size == 0 || frame->media_type >= 128) {
    return traced(MNET_EINVAL);
  }
  m->cfg.media_type = frame->media_type;
  s32 rc = switch_unlocked(m);
  if (rc != MNET_OK) return traced(rc);
  if (m->ops.app_send == nullptr || m->ops.app_send == &app_send) return traced(MNET_ENOTSUPP);
  return m->ops.app_send(m, frame, flags);
}

s32 app_recv(mnet_media_t* m, mnet_frame_t** out, u32 flags) {
  if (m == nullptr || out == nullptr) return traced(MNET_EINVAL);
  const u32 pt = entry_recv_ptype(m);
  if (pt == MNET_MEDIA_PTYPE_UNKNOWN || !webrtc_ptype_known(pt)) return MNET_ENOTINITED;
  m->cfg.media_type = pt;
  s32 rc = switch_unlocked(m);
  if (rc != MNET_OK) return traced(rc);
  if (m->ops.app_recv == nullptr || m->ops.app_recv == &app_recv) return traced(MNET_ENOTSUPP);
  return m->ops.app_recv(m, out, flags);
}

// Packets pushed into a media can only switch it to the legacy
// implementation: the entry's receive payload type must be one it serves.
s32 recv(mnet_media_t* m, mnet_pkt_t* pkt, u32 flags) {
  if (m == nullptr || pkt == nullptr) return traced(MNET_EINVAL);
  const u32 pt = entry_recv_ptype(m);
  if (pt == MNET_MEDIA_PTYPE_UNKNOWN || pt >= 128 || !(zrt_media_video_ptype(pt) || zrt_media_audio_ptype(pt))) {
    return traced(MNET_ENOTSUPP);
  }
  m->cfg.media_type = pt;
  s32 rc = switch_unlocked(m);
  if (rc != MNET_OK) return traced(rc);
  if (m->ops.recv == nullptr || m->ops.recv == &recv) return traced(MNET_ENOTSUPP);
  return m->ops.recv(m, pkt, flags);
}

s32 set_nack(mnet_media_t*, BOOL32, u32) { return MNET_OK; }
s32 set_uep(mnet_media_t*, BOOL32) { return MNET_OK; }

s32 set_red(mnet_media_t* m, BOOL32 enable, media_red_cfg_t* cfg) {
  if (m == nullptr || cfg == nullptr) return traced(MNET_EINVAL);
  m->cfg.red_enable = enable ? TRUE : FALSE;
  m->cfg.red_cfg.red_ptype = cfg->red_ptype;
  return MNET_OK;
}

s32 set_red_count(mnet_media_t* m, u32 count) {
  if (m == nullptr) return traced(MNET_EINVAL);
  m->cfg.red_count = count;
  return MNET_OK;
}

s32 get_recv_statis(mnet_media_t* m, netmodules_statis_t* out) {
  if (m == nullptr || out == nullptr) return traced(MNET_EINVAL);
  *out = netmodules_statis_t{};
  return MNET_OK;
}

s32 dump(mnet_media_t* m) {
  if (m == nullptr) return MNET_OK;
  const mnet_media_cfg_t& c = m->cfg;
  dyn_media_ins_t* i = ins_of(m);
  mnet_printf("media info --------------------------------\n");
  mnet_printf("type=dynamic\n");
  mnet_printf(
      "id=%d send=%d media_type=%u bitrate=%u max_bitrate=%u max_frame_rate=%u max_frame_size=%u\naudio=%d rtx=%d "
      "nack_mode=%d red(enable=%d count=%lu) uep=%d mtu=%d postprocess=0x%x\n",
      c.id, c.send, c.media_type, c.bitrate, c.max_bitrate, c.max_frame_rate, c.max_frame_size, c.audio, c.rtx,
      (int)c.nack_mode, c.red_enable, (unsigned long)c.red_count, c.uep, (int)c.mtu, (unsigned)c.postprocess);
  mnet_printf("send=%d recv=%d\n", i ? (int)i->send_enabled : 0, i ? (int)i->recv_enabled : 0);
  return MNET_OK;
}

}  // namespace dyn_media

s32 dyn_media_init() {
  dyn_media::g_impl = mnet_media_t{};
  dyn_media::g_impl.name = "DYN_MEDIA";
  mnet_list_init(&dyn_media::g_impl.node);
  mnet_media_ops_t& o = dyn_media::g_impl.ops;
  o.create_instance = dyn_media::create_instance;
  o.destroy_instance = dyn_media::destroy_instance;
  o.start_send = dyn_media::start_send;
  o.stop_send = dyn_media::stop_send;
  o.reset_send = dyn_media::reset;
  o.start_recv = dyn_media::start_recv;
  o.stop_recv = dyn_media::stop_recv;
  o.reset_recv = dyn_media::reset;
  o.recv = dyn_media::recv;
  o.app_send = dyn_media::app_send;
  o.app_recv = dyn_media::app_recv;
  o.set_nack = dyn_media::set_nack;
  o.set_red = dyn_media::set_red;
  o.set_red_count = dyn_media::set_red_count;
  o.set_uep = dyn_media::set_uep;
  o.get_recv_statis = dyn_media::get_recv_statis;
  o.dump = dyn_media::dump;
  return dyn_media::traced(media_register_impl(&dyn_media::g_impl));
}
