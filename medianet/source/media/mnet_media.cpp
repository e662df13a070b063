// The media layer front end: the registry of implementations, the media
// record's life cycle, direction checks, the media lock and the hand-over of
// every operation to the implementation's table. The per-frame timing and
// statistics steps are in mnet_media_frame.cpp.

#include "source/media/mnet_media.h"

#include <cstdlib>
#include <cstring>

#include "source/media/dyn_media.h"
#include "source/media/webrtc_media_wrapper.h"
#include "source/media/zrt_impl/zrt_net_media.h"

namespace mnet_media {

// The registry: implementation records linked by their node, newest first.
struct registry_t {
  // The head is a bare link, not part of a record: the list is circular, and a walk ends when it
  // comes back to this address.
  list_head head;
  // Guards the links. It is made on the first initialisation and kept through a clear or a failed
  // start, so a null here means the registry was never set up.
  mnet_os_mutex_t* mutex;
  // Set once all three implementations have registered. It is read and written under the init
  // mutex, not under the registry's own one.
  bool ready;
};
// The head starts linked to itself, the form of an empty circular list, so a walk is valid and
// ends at once even before initialisation.
registry_t g_registry = {{&g_registry.head, &g_registry.head}, nullptr, false};
mnet_os_mutex_t* g_init_mutex = nullptr;

// Holds the media's lock in shared mode for a scope, so each early return releases it. The media
// must be non-null and must outlive the guard, which is why callers check the pointer first.
class ReadLock {
 public:
  explicit ReadLock(mnet_media_t* m) : m_(m) { mnet_os_rwlock_rdlock(m_->lock); }
  ~ReadLock() { mnet_os_rwlock_unlock(m_->lock); }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  mnet_media_t* m_;
};

// The exclusive counterpart, for operations that change settings or swap the operation table. The
// implementation's slot is called while it is held.
class WriteLock {
 public:
  explicit WriteLock(mnet_media_t* m) : m_(m) { mnet_os_rwlock_wrlock(m_->lock); }
  ~WriteLock() { mnet_os_rwlock_unlock(m_->lock); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  mnet_media_t* m_;
};

// A negative result leaves through here so that it is traced.
inline s32 traced(s32 rc) {
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

// Each word is stored atomically on its own, not the block as a whole: a reader without the
// media's lock gets whole words but may see some cleared and others not yet.
void statis_clear(mnet_media_statis_t* s) {
  nadp_statis_clear(&s->base);
  __atomic_store_n(&s->rtp_ts, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&s->win_frames, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&s->win_bits, 0ull, __ATOMIC_RELAXED);
  __atomic_store_n(&s->win_start, 0ull, __ATOMIC_RELAXED);
  __atomic_store_n(&s->rate_changed, 0u, __ATOMIC_RELAXED);
}

// Takes no media lock, so the copy can run beside the data path. The block must lie inside a live
// media.
s32 statis_out(mnet_media_t* media, const mnet_media_statis_t* block, netmodules_statis_t* out) {
  if (media == nullptr || out == nullptr) return traced(MNET_EINVAL);
  nadp_statis_copy(&block->base, out);
  return MNET_OK;
}

mnet_os_mutex_t* init_mutex() {
  // Made once, on the first call of the library's start; the library starts
  // from one thread, and later calls only read the pointer.
  static mnet_os_mutex_t* m = mnet_os_mutex_create();
  return m;
}

}  // namespace mnet_media


// ---- registry -----------------------------------------------------------------------

s32 mnet_init_media() {
  mnet_os_mutex_t* im = mnet_media::init_mutex();
  if (im == nullptr) return mnet_media::traced(MNET_ENOMEM);
  // Held over the whole start, so two callers cannot both see ready as false and register twice.
  mnet_os_mutex_lock(im);
  auto& reg = mnet_media::g_registry;
  if (reg.ready) {
    mnet_os_mutex_unlock(im);
    return MNET_OK;
  }
  // A retry after a failed start, or a start after a clear, finds the mutex already made and
  // reuses it.
  if (reg.mutex == nullptr) reg.mutex = mnet_os_mutex_create();
  if (reg.mutex == nullptr) {
    mnet_os_mutex_unlock(im);
    return mnet_media::traced(MNET_ENOMEM);
  }
  mnet_list_init(&reg.head);
  // The registry's own mutex must be free during these init calls, because media_register_impl
  // locks it for each record. That is why the start is serialised by a separate mutex.
  s32 rc = dyn_media_init();
  if (rc != MNET_OK) {
    mnet_printf("init dynamic media failed with %d\n", rc);
  } else {
    rc = webrtc_media_init();
    if (rc != MNET_OK) mnet_printf("init webrtc media failed with %d\n", rc);
  }
  // The legacy implementation registers last, so the registry offers every
  // media to it first.
  if (rc == MNET_OK) {
    // Runs only if the two before it succeeded; rc carries the first failure through to the end.
    rc = zrt_media_init();
    if (rc != MNET_OK) mnet_printf("init zrt media failed with %d\n", rc);
  }
  if (rc == MNET_OK) {
    reg.ready = true;
  } else {
    // Unlinks whatever did register before the failure. With ready still false, the next call
    // starts over from an empty list instead of meeting the same records again.
    mnet_list_init(&reg.head);
  }
  mnet_os_mutex_unlock(im);
  return mnet_media::traced(rc);
}

void mnet_media_registry_clear() {
  mnet_os_mutex_t* im = mnet_media::init_mutex();
  // Same order as in the start: the init mutex first, then the registry's. Taking them the other
  // way round could deadlock against mnet_init_media.
  if (im != nullptr) mnet_os_mutex_lock(im);
  auto& reg = mnet_media::g_registry;
  if (reg.mutex != nullptr) mnet_os_mutex_lock(reg.mutex);
  mnet_list_init(&reg.head);
  // Lets the next mnet_init_media register everything again; until then a bind walks an empty list
  // and answers MNET_ENOTSUPP.
  reg.ready = false;
  if (reg.mutex != nullptr) mnet_os_mutex_unlock(reg.mutex);
  if (im != nullptr) mnet_os_mutex_unlock(im);
}

s32 media_register_impl(mnet_media_t* impl) {
  if (impl == nullptr) return mnet_media::traced(MNET_EINVAL);
  auto& reg = mnet_media::g_registry;
  // The mutex doubles as the sign that the start has run, so a record cannot be registered before
  // mnet_init_media.
  if (reg.mutex == nullptr) return mnet_media::traced(MNET_ENOTINITED);
  mnet_os_mutex_lock(reg.mutex);
  // A duplicate is found by walking the list, not by looking at the record's own links. Links left
  // over from before a clear therefore do not stop a record from being registered again.
  for (list_head* n = reg.head.next; n != &reg.head; n = n->next) {
    if (n == &impl->node) {
      mnet_os_mutex_unlock(reg.mutex);
      return mnet_media::traced(MNET_EMISMATCH);
    }
  }
  impl->node.next = reg.head.next;
  impl->node.prev = &reg.head;
  // Must come before the head is changed, since the old first node is reached through head.next.
  // With an empty list head.next is the head itself, so this sets head.prev and the circle closes
  // with one record.
  reg.head.next->prev = &impl->node;
  reg.head.next = &impl->node;
  mnet_os_mutex_unlock(reg.mutex);
  return MNET_OK;
}

namespace mnet_media {
// The offer of media_bind_impl, the media's write lock held.
s32 bind_locked(mnet_media_t* media) {
  auto& reg = g_registry;
  if (reg.mutex == nullptr) return MNET_ENOTSUPP;
  // Held across the create calls as well, so the list cannot change under the walk.
  mnet_os_mutex_lock(reg.mutex);
  s32 rc = MNET_ENOTSUPP;  // nothing registered
  for (list_head* n = reg.head.next; n != &reg.head; n = n->next) {
    // The link is a member inside the record, so stepping back by its offset gives the record
    // itself.
    mnet_media_t* impl = reinterpret_cast<mnet_media_t*>(reinterpret_cast<u8*>(n) - offsetof(mnet_media_t, node));
    // A record without a create slot cannot accept a media; it is passed over without touching rc.
    if (impl->ops.create_instance == nullptr) continue;
    // Each refusal overwrites the one before it. If three records refuse in turn, the caller gets
    // the answer of the third, the one registered earliest.
    rc = impl->ops.create_instance(media);
    if (rc == MNET_OK) {
      // The table is copied by value, so later operations go through the media alone and never
      // need the registry. During create the media still has its previous table, all empty for a
      // new media.
      media->ops = impl->ops;
      media->impl_ptype = media->cfg.media_type;
      break;
    }
  }
  mnet_os_mutex_unlock(reg.mutex);
  return rc;
}
}  // namespace mnet_media

s32 media_bind_impl(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  return mnet_media::traced(mnet_media::bind_locked(media));
}

s32 media_rebind_impl(mnet_media_t* media, u32 media_type) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  const u32 old = media->cfg.media_type;
  // The create slot receives nothing but the media, so the wanted type has to be in the settings
  // before the offer is made.
  media->cfg.media_type = media_type;
  const s32 rc = mnet_media::bind_locked(media);
  if (rc != MNET_OK) media->cfg.media_type = old;
  return mnet_media::traced(rc);
}

// ---- life cycle ------------------------------------------------------------------------

mnet_media_t* media_create_instance(const media_create_cfg_t* cfg) {
  if (cfg == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  // Zeroed memory is relied on: all operation slots start empty, the entry is null, destroying is
  // 0 and the switches for NACK, RED and UEP are off.
  auto* m = static_cast<mnet_media_t*>(std::calloc(1, sizeof(mnet_media_t)));
  if (m == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  m->lock = mnet_os_rwlock_create();
  if (m->lock == nullptr) {
    std::free(m);
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  mnet_list_init(&m->node);
  // Creation takes no reference. Whoever shares the media calls media_ref first, and the count
  // returning to 0 is what destroys it.
  m->refcount = 0;
  mnet_media_cfg_t& c = m->cfg;
  c.id = cfg->id;
  c.media_type = cfg->media_type;
  c.send = cfg->send ? TRUE : FALSE;
  c.send_ptype = MNET_MEDIA_PTYPE_UNKNOWN;
  c.ts_mod = 0;
  c.maxdelay_policy = 1;
  c.softlimit = 0;
  c.hardlimit = 0;
  c.red_cfg.red_ptype = 127;
  c.red_count = 2;
  c.mtu = MNET_MEDIA_DEFAULT_MTU;
  // Types above 127 are ruled out before the codec test, so a media created with 255, type
  // unknown, starts with audio FALSE.
  c.audio = (cfg->media_type <= 127 && mnet_is_audio_ptype(cfg->media_type)) ? TRUE : FALSE;
  // Comes last because create slots see the media with its settings filled in. On failure no
  // implementation has accepted the media, so only the lock and the record are released; the error
  // was traced inside.
  if (media_bind_impl(m) != MNET_OK) {
    mnet_os_rwlock_destroy(m->lock);
    std::free(m);
    return nullptr;
  }
  return m;
}

s32 media_destroy_instance(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  // Set before any teardown step: if a reference dropped on the way brings the count to 0,
  // media_unref sees this mark and does not destroy the media a second time.
  __atomic_store_n(&media->destroying, 1u, __ATOMIC_RELEASE);
  // A served media leaves its pace task first (the task's removal does not
  // destroy a media that is being destroyed). The caller holds no entry lock.
  pace_recv_task_pool_t* pool = mnet_media_pace_pool();
  // A media without an entry cannot be served by a pace task, and a pool without tasks serves
  // none. FALSE says the entry's lock is not held, so the call does not release and retake it.
  if (pool->tasks != nullptr && media->entry != nullptr) mnet_media_disable_pace(pool, media, FALSE);
  s32 rc = MNET_OK;
  {
    // The inner block ends the guard before the lock is destroyed below; with a wider scope its
    // destructor would unlock freed memory.
    mnet_media::WriteLock w(media);
    if (media->ops.destroy_instance != nullptr) rc = media->ops.destroy_instance(media);
  }
  // The record goes away whatever the implementation answered. A negative rc is only reported, and
  // the pointer is invalid afterwards in either case.
  mnet_os_rwlock_destroy(media->lock);
  std::free(media);
  return mnet_media::traced(rc);
}

s32 media_ref(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  return __atomic_add_fetch(&media->refcount, 1, __ATOMIC_ACQ_REL);
}

s32 media_unref(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  s32 left = __atomic_sub_fetch(&media->refcount, 1, __ATOMIC_ACQ_REL);
  // Only the step to exactly 0 destroys. With two references the first call answers 1 and the
  // second destroys and answers 0; left is a local copy because the media may be gone by the
  // return.
  if (left == 0 && __atomic_load_n(&media->destroying, __ATOMIC_ACQUIRE) == 0) media_destroy_instance(media);
  return left;
}

s32 media_start_send(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  // On a receive media starting to send is a quiet success, unlike the receive calls below, which
  // refuse a send media with MNET_ENOTSUPP.
  if (!media->cfg.send) return MNET_OK;
  s32 rc = media->ops.start_send ? media->ops.start_send(media) : MNET_OK;
  // Read back after a successful start so that the settings show the timestamp the implementation
  // reports. Without the slot the stored value stays.
  if (rc == MNET_OK && media->ops.get_send_start_ts != nullptr) media->cfg.start_ts = media->ops.get_send_start_ts(media);
  return mnet_media::traced(rc);
}

s32 media_stop_send(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (!media->cfg.send) return MNET_OK;
  return mnet_media::traced(media->ops.stop_send ? media->ops.stop_send(media) : MNET_OK);
}

s32 media_start_recv(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->cfg.send) return mnet_media::traced(MNET_ENOTSUPP);
  s32 rc = media->ops.start_recv ? media->ops.start_recv(media) : MNET_OK;
  // Stamped only while 0, so a stop followed by another start keeps the first time.
  // media_reset_recv puts it back to 0, and the next start stamps it anew.
  if (rc == MNET_OK && media->cfg.recv_start_time == 0) media->cfg.recv_start_time = mnet_time_us();
  return mnet_media::traced(rc);
}

s32 media_stop_recv(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->cfg.send) return mnet_media::traced(MNET_ENOTSUPP);
  return mnet_media::traced(media->ops.stop_recv ? media->ops.stop_recv(media) : MNET_OK);
}

s32 media_reset_recv(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->cfg.send) return mnet_media::traced(MNET_ENOTSUPP);
  s32 rc = media->ops.reset_recv ? media->ops.reset_recv(media) : MNET_OK;
  // A refusal leaves settings and counters untouched. An empty slot counts as success, so the
  // front end's own state is still reset.
  if (rc != MNET_OK) return mnet_media::traced(rc);
  mnet_media_cfg_t& c = media->cfg;
  // Back to 255, so the payload type counts as unknown again. The operation table and impl_ptype
  // are not changed by this step.
  c.media_type = MNET_MEDIA_PTYPE_UNKNOWN;
  c.width = 0;
  c.height = 0;
  c.profile_type = 0;
  c.keyframe_recv_cnt = 0;
  c.last_frame_seq = 0;
  c.recv_start_time = 0;
  c.first_keyframe_ms = 0;
  // Only the two receive blocks are cleared; the send blocks keep their counts.
  mnet_media::statis_clear(&media->recv_frames_statis);
  mnet_media::statis_clear(&media->recv_pkts_statis);
  return MNET_OK;
}

s32 media_set_sendto_cb(mnet_media_t* media, data_flow_fn func, void* user) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  // The write lock changes function and user data as a pair, so code holding the media's lock
  // never sees the new function with the old data.
  mnet_media::WriteLock w(media);
  media->sendto_cb.func = func;
  media->sendto_cb.data = user;
  return MNET_OK;
}

s32 media_set_recvto_cb(mnet_media_t* media, media_frame_fn func, void* user) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  media->recvto_cb.func = func;
  media->recvto_cb.data = user;
  return MNET_OK;
}

// ---- data path -------------------------------------------------------------------------

s32 media_app_send(mnet_media_t* media, mnet_frame_t* frame, u32 flags) {
  if (media == nullptr || frame == nullptr) return mnet_media::traced(MNET_EINVAL);
  // Shared mode lets sends and receives on one media overlap, while setters and start or stop
  // calls wait until they are done.
  mnet_media::ReadLock r(media);
  if (!media->cfg.send) return mnet_media::traced(MNET_ENOTINITED);
  if (media->ops.app_send == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  // The order matters: these steps set the frame's timing before the hook and the implementation
  // see it, and a failure here stops the frame before either.
  s32 rc = media_frame_send_steps(media, frame);
  if (rc != MNET_OK) return mnet_media::traced(rc);
  // Only MNET_ECONSUMED stops the frame; any other hook answer lets it go on. A consumed frame has
  // been through the timing steps but is neither sent nor passed to the send counters.
  if (media->entry != nullptr && hook_call(MNET_HOOK_SEND_FRAME, media->entry, frame, 0) == MNET_ECONSUMED) {
    return mnet_media::traced(MNET_ECONSUMED);
  }
  rc = media->ops.app_send(media, frame, flags);
  media->cfg.send_ptype = frame->media_type;
  // Called for failures too, since the counting step takes rc and decides from it.
  media_frame_send_count(media, frame, rc);
  // "Nothing now" is an ordinary answer, so it is returned without a trace.
  if (rc == MNET_EAGAIN) return rc;
  return mnet_media::traced(rc);
}

s32 media_send_telephone_event(mnet_media_t* media, u8 event, u16 duration, u8 volume) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::ReadLock r(media);
  if (!media->cfg.send) return mnet_media::traced(MNET_ENOTINITED);
  // The event slot alone is not enough: a table without app_send refuses telephone events as well.
  if (media->ops.app_send == nullptr || media->ops.send_telephone_event == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  return mnet_media::traced(media->ops.send_telephone_event(media, event, duration, volume));
}

s32 media_app_recv(mnet_media_t* media, mnet_frame_t** out, u32 flags) {
  if (media == nullptr || out == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::ReadLock r(media);
  if (media->ops.app_recv == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  s32 rc = media->ops.app_recv(media, out, flags);
  if (rc == MNET_OK && *out != nullptr) {
    // Counts the frame before the caller gets it; a success with a null frame is not counted.
    media_update_recv_frames(media, *out);
  } else if (rc != MNET_EAGAIN && rc != MNET_ENOTINITED) {
    // MNET_EAGAIN and MNET_ENOTINITED are left out, so a caller that polls does not fill the
    // trace. A success with a null frame also lands here, where traced ignores it.
    mnet_media::traced(rc);
  }
  return rc;
}

s32 media_recv(mnet_media_t* media, mnet_pkt_t* pkt, u32 flags) {
  if (media == nullptr || pkt == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::ReadLock r(media);
  // The media view points into the packetizer's data without copying, so it is valid only as long
  // as that data is. It must be set before the implementation's recv slot runs.
  pkt->media.data = pkt->pktz.data;
  pkt->media.datalen = pkt->pktz.datalen;
  pkt->media.layer_ts = 0;
  return mnet_media::traced(media->ops.recv ? media->ops.recv(media, pkt, flags) : MNET_ENOTSUPP);
}

// ---- settings -----------------------------------------------------------------------------

s32 media_set_nack(mnet_media_t* media, BOOL32 enable, u32 mode) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.set_nack == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  // Reduced to TRUE or FALSE so that the comparison with the stored state works: 5 and 1 both mean
  // on.
  BOOL32 on = enable ? TRUE : FALSE;
  if (on == media->cfg.rtx) return MNET_OK;
  s32 rc = media->ops.set_nack(media, on, mode);
  // Stored only after the implementation agreed. After a failed switch the old state remains, so
  // repeating the call reaches the implementation again instead of ending at the comparison above.
  if (rc == MNET_OK) {
    media->cfg.rtx = on;
    media->cfg.nack_mode = mode;
  }
  return mnet_media::traced(rc);
}

s32 media_set_red(mnet_media_t* media, BOOL32 enable, media_red_cfg_t* cfg) {
  if (media == nullptr || cfg == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.set_red == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  BOOL32 on = enable ? TRUE : FALSE;
  if (on == media->cfg.red_enable) return MNET_OK;
  s32 rc = media->ops.set_red(media, on, cfg);
  // As with NACK, a refused switch leaves the stored state alone and can be tried again.
  if (rc == MNET_OK) media->cfg.red_enable = on;
  return mnet_media::traced(rc);
}

s32 media_set_red_count(mnet_media_t* media, u32 count) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.set_red_count == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  return mnet_media::traced(media->ops.set_red_count(media, count));
}

s32 media_set_uep(mnet_media_t* media, BOOL32 enable) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.set_uep == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  BOOL32 on = enable ? TRUE : FALSE;
  if (on == media->cfg.uep) return MNET_OK;
  s32 rc = media->ops.set_uep(media, on);
  if (rc == MNET_OK) media->cfg.uep = on;
  return mnet_media::traced(rc);
}

s32 media_set_fec(mnet_media_t* media, BOOL32 enable) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.set_fec == nullptr) return MNET_OK;
  // The FEC state is not kept in the settings, so repeated calls with the same value all reach the
  // implementation.
  return mnet_media::traced(media->ops.set_fec(media, enable ? TRUE : FALSE));
}

s32 media_set_recv_avsync(mnet_media_t* video, mnet_media_t* audio) {
  if (video == nullptr && audio == nullptr) return mnet_media::traced(MNET_EINVAL);
  // Either media may be null, but a given one must be a receive media of the right kind.
  if (video != nullptr && (video->cfg.send || !mnet_is_video_ptype(video->cfg.media_type))) return mnet_media::traced(MNET_EINVAL);
  if (audio != nullptr && (audio->cfg.send || !mnet_is_audio_ptype(audio->cfg.media_type))) return mnet_media::traced(MNET_EINVAL);
  if ((video != nullptr && video->ops.set_recv_avsync == nullptr) ||
      (audio != nullptr && audio->ops.set_recv_avsync == nullptr)) {
    return mnet_media::traced(MNET_ENOTSUPP);
  }
  // One call covers the pair: the video media's table is used when there is one and receives both
  // pointers; the audio media's table serves only when there is no video.
  mnet_media_t* target = video != nullptr ? video : audio;
  s32 rc = target->ops.set_recv_avsync(video, audio);
  // A kind mismatch between the two is handed back without a trace.
  if (rc == MNET_EMISMATCH) return rc;
  return mnet_media::traced(rc);
}

s32 media_set_recv_maxdelay(mnet_media_t* media, u8 policy, u32 soft, u32 hard) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->cfg.send) return mnet_media::traced(MNET_ENOTSUPP);
  mnet_media_cfg_t& c = media->cfg;
  // Unchanged values do not reach the implementation. Creation stores policy 1 with both limits 0,
  // so asking for exactly that on a new media ends here.
  if (c.maxdelay_policy == policy && c.softlimit == soft && c.hardlimit == hard) return MNET_OK;
  c.maxdelay_policy = policy;
  c.softlimit = soft;
  c.hardlimit = hard;
  return mnet_media::traced(media->ops.set_recv_maxdelay ? media->ops.set_recv_maxdelay(media, policy, soft, hard) : MNET_OK);
}

s32 media_set_recv_syncparam(mnet_media_t* media, const char* text) {
  if (media == nullptr || text == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->cfg.send) return mnet_media::traced(MNET_ENOTSUPP);
  media->cfg.sync_type = MNET_MEDIA_SYNC_RECVPARAM;
  std::strncpy(media->cfg.sync_groupid, text, MNET_MEDIA_SYNC_GROUP_SIZE - 1);
  // strncpy writes no terminator when the text fills the space. Of a 300-character text the first
  // 255 are kept, and this byte ends them.
  media->cfg.sync_groupid[MNET_MEDIA_SYNC_GROUP_SIZE - 1] = '\0';
  // The text is only stored; the delay passed on is 40 ms whatever it says.
  return mnet_media::traced(media->ops.set_recv_fixeddelay ? media->ops.set_recv_fixeddelay(media, 40) : MNET_OK);
}

s32 media_get_recv_frame(mnet_media_t* media, BOOL32* out) {
  if (media == nullptr || out == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  if (media->ops.get_recv_frame == nullptr) return mnet_media::traced(MNET_ENOTSUPP);
  return mnet_media::traced(media->ops.get_recv_frame(media, out));
}

s32 media_set_antijit_ver(mnet_media_t* media, u32 version) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  return mnet_media::traced(media->ops.set_antijit_ver ? media->ops.set_antijit_ver(media, version) : MNET_OK);
}

s32 media_set_send_mtu(mnet_media_t* media, u16 mtu) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  // This setter takes no media lock, so the value is written as a single atomic word.
  __atomic_store_n(&media->cfg.mtu, mtu, __ATOMIC_RELAXED);
  return mnet_media::traced(media->ops.set_send_mtu ? media->ops.set_send_mtu(media, mtu) : MNET_OK);
}

s32 media_set_send_overhead(mnet_media_t* media, u8 bytes) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  return mnet_media::traced(media->ops.set_send_overhead ? media->ops.set_send_overhead(media, bytes) : MNET_OK);
}

s32 media_set_recv_postprocess_flag(mnet_media_t* media, u16 flags) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  media->cfg.postprocess = flags;
  return MNET_OK;
}

s32 media_set_send_bitrate(mnet_media_t* media, u32 bitrate) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::WriteLock w(media);
  media->cfg.bitrate = bitrate;
  return MNET_OK;
}

namespace mnet_media {

// Runs with the media's write lock held by media_set_sync_cfg. Start timestamp and sequence number
// both come from a hash of the group text, so media given the same text get the same starting
// values without exchanging anything.
s32 set_sync_cfg_ssrcts(mnet_media_t* media, u32 type, const char* group) {
  const s32 id = media->cfg.id;
  if (!mnet_is_audio_ptype(media->cfg.media_type) || media->cfg.media_type > 127) {
    MNET_LOG_I(media->entry, -1, "[h=%d] media type is video!\n", id);
    // Answering success lets the caller still record the sync type and group for a media that is
    // not audio, although no slot was called.
    return MNET_OK;
  }
  if (media->ops.set_send_sync_type != nullptr) {
    s32 rc = media->ops.set_send_sync_type(media, type);
    if (rc != MNET_OK) {
      MNET_LOG_E(media->entry, -1, "[h=%d] sync set sync_type to %d failed, ret = %d!\n", id, (int)type, rc);
      return rc;
    }
    MNET_LOG_I(media->entry, -1, "[h=%d] sync set sync_type to %d succeed!\n", id, (int)type);
  }
  // Leaving a group only resets the type; the running timestamp and sequence number go on, so the
  // hash is not needed.
  if (type == MNET_MEDIA_SYNC_NONE) {
    MNET_LOG_I(media->entry, -1, "[h=%d] clean sync configure, Don't need reset start_ts and seqnumber! \n", id);
    return MNET_OK;
  }
  const u32 h = mnet_str_hash(group);
  if (media->ops.set_send_start_ts != nullptr) {
    s32 rc = media->ops.set_send_start_ts(media, h);
    if (rc != MNET_OK) {
      MNET_LOG_E(media->entry, -1, "[h=%d] sync set start_ts to 0x%x failed, ret = %d!\n", id, h, rc);
      return rc;
    }
  }
  MNET_LOG_I(media->entry, -1, "[h=%d] sync set start_ts to 0x%x succeed!\n", id, h);
  // The sequence number is the low 16 bits of the hash: a hash of 0x1234ABCD gives start timestamp
  // 0x1234ABCD and sequence number 0xABCD.
  const u16 seq = static_cast<u16>(h & 0xFFFFu);
  if (media->ops.set_send_seq_number != nullptr) {
    s32 rc = media->ops.set_send_seq_number(media, seq);
    if (rc != MNET_OK) {
      MNET_LOG_E(media->entry, -1, "[h=%d] sync set seqnumber to 0x%x failed, ret = %d!\n", id, (unsigned)seq, rc);
      return rc;
    }
  }
  MNET_LOG_I(media->entry, -1, "[h=%d] sync set seqnumber to 0x%x succeed!\n", id, (unsigned)seq);
  return MNET_OK;
}

}  // namespace mnet_media

s32 media_set_sync_cfg(mnet_media_t* media, const mnet_sync_cfg_t* cfg) {
  if (media == nullptr || cfg == nullptr) return mnet_media::traced(MNET_EINVAL);
  if (cfg->type != MNET_MEDIA_SYNC_NONE && cfg->sync_group_id[0] == '\0') return mnet_media::traced(MNET_EINVAL);
  char group[MNET_MEDIA_SYNC_GROUP_SIZE];
  std::memcpy(group, cfg->sync_group_id, sizeof(group));
  // Ends the local copy even if the caller's array is full, so the hash and the stored text cannot
  // run past 256 bytes.
  group[sizeof(group) - 1] = '\0';
  mnet_media::WriteLock w(media);
  const u32 req = cfg->type;
  const u32 cur = media->cfg.sync_type;
  s32 rc;
  // Types change only through NONE. NONE to SSRCTS and NONE to CNAMENTP are accepted, and so is
  // any type back to NONE. SSRCTS to CNAMENTP answers MNET_EBUSY, and so does asking for SSRCTS
  // while it is already set.
  if ((req == MNET_MEDIA_SYNC_NONE && cur != MNET_MEDIA_SYNC_CNAMENTP) ||
      (req == MNET_MEDIA_SYNC_SSRCTS && cur == MNET_MEDIA_SYNC_NONE)) {
    rc = mnet_media::set_sync_cfg_ssrcts(media, req, group);
  } else if ((req == MNET_MEDIA_SYNC_NONE && cur == MNET_MEDIA_SYNC_CNAMENTP) ||
             (req == MNET_MEDIA_SYNC_CNAMENTP && cur == MNET_MEDIA_SYNC_NONE)) {
    rc = MNET_OK;  // carried by the packetizer's CNAME and the sender reports
  } else {
    return mnet_media::traced(MNET_EBUSY);
  }
  if (rc != MNET_OK) return mnet_media::traced(rc);
  media->cfg.sync_type = req;
  if (req == MNET_MEDIA_SYNC_NONE) {
    std::memset(media->cfg.sync_groupid, 0, sizeof(media->cfg.sync_groupid));
  } else {
    std::memcpy(media->cfg.sync_groupid, group, sizeof(group));
  }
  // Each accepted change, a return to NONE included, restarts the count of frames sent under sync.
  mnet_media::statis_clear(&media->sync_send_frames_statis);
  return MNET_OK;
}

s32 media_get_sync_cfg(mnet_media_t* media, mnet_sync_cfg_t* out) {
  if (media == nullptr || out == nullptr) return mnet_media::traced(MNET_EINVAL);
  // Type and group are read under one lock, so the answer never pairs a new type with an old
  // group.
  mnet_media::ReadLock r(media);
  out->type = media->cfg.sync_type;
  std::memcpy(out->sync_group_id, media->cfg.sync_groupid, sizeof(out->sync_group_id));
  return MNET_OK;
}

s32 media_dump(mnet_media_t* media) {
  if (media == nullptr) return mnet_media::traced(MNET_EINVAL);
  mnet_media::ReadLock r(media);
  if (media->ops.dump != nullptr) media->ops.dump(media);
  return MNET_OK;
}

// ---- read-outs ------------------------------------------------------------------------------

s32 media_get_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out) {
  // The null test comes before the block's address is formed from the media; statis_out checks the
  // output pointer. The four read-outs below work the same way.
  return media == nullptr ? mnet_media::traced(MNET_EINVAL) : mnet_media::statis_out(media, &media->send_frames_statis, out);
}
s32 media_get_sync_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out) {
  return media == nullptr ? mnet_media::traced(MNET_EINVAL) : mnet_media::statis_out(media, &media->sync_send_frames_statis, out);
}
s32 media_get_send_pkts_statis(mnet_media_t* media, netmodules_statis_t* out) {
  return media == nullptr ? mnet_media::traced(MNET_EINVAL) : mnet_media::statis_out(media, &media->send_pkts_statis, out);
}
s32 media_get_recv_frames_statis(mnet_media_t* media, netmodules_statis_t* out) {
  return media == nullptr ? mnet_media::traced(MNET_EINVAL) : mnet_media::statis_out(media, &media->recv_frames_statis, out);
}
s32 media_get_recv_pkts_statis(mnet_media_t* media, netmodules_statis_t* out) {
  return media == nullptr ? mnet_media::traced(MNET_EINVAL) : mnet_media::statis_out(media, &media->recv_pkts_statis, out);
}
s32 media_get_recv_statis(mnet_media_t* media, netmodules_statis_t* out) {
  if (media == nullptr || out == nullptr) return mnet_media::traced(MNET_EINVAL);
  // Reads the same block as media_get_recv_frames_statis but under the media's lock, so the copy
  // cannot fall in the middle of media_reset_recv clearing it.
  mnet_media::ReadLock r(media);
  nadp_statis_copy(&media->recv_frames_statis.base, out);
  return MNET_OK;
}
s32 media_get_recv_cfg(mnet_media_t* media, mnet_media_cfg_t* out) {
  if (media == nullptr || out == nullptr) return mnet_media::traced(MNET_EINVAL);
  // The settings are copied as a whole, and the lock keeps setters that take it for writing from
  // changing fields halfway through.
  mnet_media::ReadLock r(media);
  *out = media->cfg;
  return MNET_OK;
}

// Gives code outside this namespace the same clearing step; the block must not be null.
void media_statis_clear(mnet_media_statis_t* s) { mnet_media::statis_clear(s); }
