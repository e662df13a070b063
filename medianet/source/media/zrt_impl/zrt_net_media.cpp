// The legacy media implementation over CZrtNetSnd and CZrtNetRcv.

#include "source/media/zrt_impl/zrt_net_media.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/common/mnet_netaddr.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"

namespace zrt_net_media {

using zrt::CZrtNetRcv;
using zrt::CZrtNetSnd;

// The implementation record; its lock field holds the list lock.
mnet_media_t g_impl;
// The list head is a node linked to itself, so an empty list needs no null checks: a walk starts
// at g_list.next and ends when it is back at &g_list. The list lock guards the links.
list_head g_list = {&g_list, &g_list};
// Non-null once zrt_media_init has started the thread, which keeps a repeated init from starting a
// second one.
mnet_os_thread_t* g_rtcp_thread = nullptr;
// Guards nothing but the wake-up of a thread that waits for the RTCP passes
// to give an instance back (rtcp_users drops under it).
mnet_os_mutex_t* g_pass_mutex = nullptr;
// Created and torn down together with g_pass_mutex, so a non-null mutex means that the condition
// exists too.
mnet_os_cond_t* g_pass_cond = nullptr;
// One bit per payload type: 16 bytes hold the types 0 to 127. Both sets are empty until
// zrt_media_init fills them, and until then the type checks answer FALSE.
u8 g_video_set[16];
u8 g_audio_set[16];

// The two tables share no value, so a type is either video or audio. An entry must stay below 128,
// because add_to_set does not check its range and the sets end at 127.
constexpr u32 kVideoTypes[] = {31, 33, 34, 97, 101, 107};
constexpr u32 kAudioTypes[] = {2, 4, 8, 15, 18, 96, 99, 102, 103};
// Data packets per RS block when the sender's RS parity starts; the sender
// then adapts the block to the receivers' loss and round trip.
constexpr u8 kRsStartUnits = 5;

// The range test comes first and keeps the index inside the 16 bytes. Type 97 is byte 12 (97 >>
// 3), bit 1 (97 & 7), so the mask is 0x02.
inline bool in_set(const u8* set, u32 pt) { return pt < 128 && (set[pt >> 3] & (1u << (pt & 7))) != 0; }
inline void add_to_set(u8* set, u32 pt) { set[pt >> 3] = static_cast<u8>(set[pt >> 3] | (1u << (pt & 7))); }

// Passes rc through unchanged and logs it when negative, so a return statement can trace its error
// in one expression.
inline s32 traced(s32 handle, s32 rc) {
  if (rc < 0) MNET_LOG_TRACE_RET(handle, rc);
  return rc;
}
// The handle used in logs: that of the entry, or the configured id while the media has no entry.
inline s32 handle_of(const mnet_media_t* m) {
  return m->entry != nullptr ? static_cast<s32>(m->entry->handle) : m->cfg.id;
}
inline zrt_media_ins_t* ins_of(mnet_media_t* m) { return static_cast<zrt_media_ins_t*>(m->impl_data); }

// Steps back from the embedded node to the media that contains it. It must not be given &g_list,
// which lies in no media, so the walks stop before they convert the head.
inline mnet_media_t* media_of_node(list_head* n) {
  return reinterpret_cast<mnet_media_t*>(reinterpret_cast<u8*>(n) - offsetof(mnet_media_t, node));
}

// Puts the media at the front. The node's own links are set before its neighbours are pointed at
// it, all under the write lock. The media must not be in the list already, or the old neighbours
// would keep links to it.
void list_link(mnet_media_t* m) {
  mnet_os_rwlock_wrlock(g_impl.lock);
  m->node.next = g_list.next;
  m->node.prev = &g_list;
  g_list.next->prev = &m->node;
  g_list.next = &m->node;
  mnet_os_rwlock_unlock(g_impl.lock);
}

void list_unlink(mnet_media_t* m) {
  mnet_os_rwlock_wrlock(g_impl.lock);
  // A null link is a node that was never set up, and a self link one that is already out; neither
  // has neighbours to repair. As the node is left self-linked below, unlinking twice does no harm.
  if (m->node.next != nullptr && m->node.next != &m->node) {
    m->node.prev->next = m->node.next;
    m->node.next->prev = m->node.prev;
  }
  m->node.next = m->node.prev = &m->node;
  mnet_os_rwlock_unlock(g_impl.lock);
}

// An instance unlinked from the list may still be in the hands of an RTCP
// pass that collected it before; it is freed only once every such pass has
// given it back. The media lock the caller holds for writing (or null) is
// released during the wait: a pass sends through the data path, whose own
// locks are taken before a media's lock.
void wait_for_rtcp_passes(zrt_media_ins_t* ins, mnet_os_rwlock_t* held_write) {
  // The instance must be out of the list by now: a pass takes new uses only from the list, so from
  // here on the count can only fall. When it is already zero, the media lock is not released at
  // all.
  if (ins == nullptr || __atomic_load_n(&ins->rtcp_users, __ATOMIC_ACQUIRE) == 0) return;
  if (held_write != nullptr) mnet_os_rwlock_unlock(held_write);
  // The pass drops its use while holding this mutex, so the drop cannot slip in between the test
  // of the count and the wait, which would lose the wake-up. The loop also copes with spurious
  // wake-ups and with broadcasts meant for another instance.
  mnet_os_mutex_lock(g_pass_mutex);
  while (__atomic_load_n(&ins->rtcp_users, __ATOMIC_ACQUIRE) != 0) (void)mnet_os_cond_wait(g_pass_cond, g_pass_mutex);
  mnet_os_mutex_unlock(g_pass_mutex);
  // Other threads may have changed the media while its lock was released, so the caller must not
  // rely on what it read from it before the wait.
  if (held_write != nullptr) mnet_os_rwlock_wrlock(held_write);
}

// The same family: both in the video set, or pt not video and other audio.
inline bool same_family(u32 pt, u32 other) {
  // The test is lopsided: an unsupported pt is "not video" and so would match an audio type.
  // Callers therefore check zrt_media_ptype_supported(pt) first. For example, 97 and 101 match, 96
  // and 99 match, 97 and 96 do not.
  return (zrt_media_video_ptype(pt) && zrt_media_video_ptype(other)) ||
         (!zrt_media_video_ptype(pt) && zrt_media_audio_ptype(other));
}

// The sessions of an instance detached from the media, then the stack's
// objects and the instance freed.
void free_instance(zrt_media_ins_t* ins) {
  // The caller must have unlinked the instance and waited for the RTCP passes, as a pass uses the
  // sender or receiver without holding any lock on it.
  if (ins == nullptr) return;
  if (ins->sender != nullptr) {
    // The sessions hold the media as their net sender, so it is taken away before the object that
    // owns them is destroyed.
    if (ins->sender->GetRtp() != nullptr) (void)ins->sender->GetRtp()->SetNetSender(nullptr);
    if (ins->sender->GetRtcp() != nullptr) (void)ins->sender->GetRtcp()->SetNetSender(nullptr);
    delete ins->sender;
  }
  if (ins->receiver != nullptr) {
    if (ins->receiver->GetRtp() != nullptr) (void)ins->receiver->GetRtp()->SetNetSender(nullptr);
    if (ins->receiver->GetRtcp() != nullptr) (void)ins->receiver->GetRtcp()->SetNetSender(nullptr);
    delete ins->receiver;
  }
  // The record comes from calloc, hence free; the sender and receiver come from new and are
  // deleted above.
  std::free(ins);
}

// The receiver's frame callback: the frame goes straight to the media's
// receive-to callback; its bytes are the receiver's and valid during the call.
void frame_cb(zrt::PFRAMEHDR hdr, uintptr_t context) {
  // The context is the instance that zrt_media_create_instance passed to the receiver's Create.
  auto* ins = reinterpret_cast<zrt_media_ins_t*>(context);
  if (ins == nullptr || hdr == nullptr) return;
  mnet_media_t* m = ins->media;
  const s32 h = handle_of(m);
  // The entry's own receive pool is preferred; the shared one serves a media without an entry or
  // an entry without a pool.
  mnet_frame_pool_t* pool = &mnet_shared_frame_pool;
  if (m->entry != nullptr && m->entry->recv_frame_pool != nullptr) pool = m->entry->recv_frame_pool;
  mnet_frame_t* f = mnet_get_frame(pool, static_cast<s32>(hdr->m_dwDataSize));
  if (f == nullptr) {
    MNET_LOG_TRACE_RET(h, MNET_ENOMEM);
    return;
  }
  f->media_type = hdr->m_byMediaType;
  f->source_id = hdr->m_dwSSRC;
  f->capture_ts = hdr->m_dwTimeStamp;
  f->frame_id = hdr->m_dwFrameID;
  f->data_size = hdr->m_dwDataSize;
  // The pool's buffer pointer is set aside while the frame borrows the receiver's bytes, which
  // avoids a copy. A callback that wants the data after it returns has to copy it.
  u8* own = f->data;
  f->data = hdr->m_pData;
  if (mnet_is_video_ptype(hdr->m_byMediaType)) {
    f->complete = 1;
    f->key_frame = hdr->m_tVideoParam.m_bKeyFrame;
    f->width = hdr->m_tVideoParam.m_wVideoWidth;
    f->height = hdr->m_tVideoParam.m_wVideoHeight;
  } else {
    f->mode = hdr->m_byAudioMode;
  }
  (void)media_update_recv_frames(m, f);
  // This value stands when no receive-to callback is set; the frame is then given back
  // undelivered.
  s32 rc = MNET_ENOTINITED;
  if (m->recvto_cb.func != nullptr) rc = m->recvto_cb.func(m->recvto_cb.data, f, 0);
  // The record goes back with its own data pointer.
  f->data = own;
  // The callback gets the frame itself and may have changed its size, so the size is set again
  // before the frame returns to the pool.
  f->data_size = hdr->m_dwDataSize;
  mnet_put_frame(f);
  // Bit 30 is set in every small negative number (-3 is 0xFFFFFFFD) and clear in zero and small
  // positive results, so error codes are logged and ordinary results are not.
  if (rc & 0x40000000) MNET_LOG_TRACE_RET(h, rc);
}

// Runs for the life of the process. The period counts from the end of one pass to the start of the
// next, so a slow pass delays the following one and two passes of this thread never overlap.
s32 rtcp_task(void*) {
  for (;;) {
    zrt_media_rtcp_pass();
    // Sleeps in slices of 100 ms, since usleep need not accept a second or more. A period that is
    // no multiple of a slice is rounded up: 250000 would give three sleeps, 300 ms.
    for (u64 waited = 0; waited < ZRT_MEDIA_RTCP_PERIOD_US; waited += 100000) ::usleep(100000);
  }
  return 0;
}

}  // namespace zrt_net_media

using zrt_net_media::ins_of;
using zrt_net_media::traced;

BOOL32 zrt_media_video_ptype(u32 pt) {
  const u16 p = static_cast<u16>(pt);
  return p <= 127 && zrt_net_media::in_set(zrt_net_media::g_video_set, p) ? TRUE : FALSE;
}
BOOL32 zrt_media_audio_ptype(u32 pt) {
  const u16 p = static_cast<u16>(pt);
  return p <= 127 && zrt_net_media::in_set(zrt_net_media::g_audio_set, p) ? TRUE : FALSE;
}
BOOL32 zrt_media_ptype_supported(u32 pt) {
  // Looks at the low byte alone, so 0x161 is judged as 0x61, which is 97. Low bytes of 128 and
  // above are in neither set.
  const u32 low = pt & 0xFFu;
  return zrt_media_video_ptype(low) || zrt_media_audio_ptype(low) ? TRUE : FALSE;
}

void zrt_media_rtcp_pass() {
  using zrt_net_media::g_list;
  // Before init has created the locks there is nothing to walk and no way to give a use back.
  if (zrt_net_media::g_impl.lock == nullptr || zrt_net_media::g_pass_mutex == nullptr) return;
  // The started instances are collected under the list lock, each with a
  // use of its own; the reports go out after the list lock is released, so
  // no list lock is held while the data path's locks are taken.
  auto started = [](zrt_media_ins_t* ins, const mnet_media_t* m) {
    if (ins == nullptr) return false;
    if (m->cfg.send) return ins->sender != nullptr && __atomic_load_n(&ins->send_started, __ATOMIC_ACQUIRE) != 0;
    return ins->receiver != nullptr && __atomic_load_n(&ins->recv_started, __ATOMIC_ACQUIRE) != 0;
  };
  mnet_os_rwlock_rdlock(zrt_net_media::g_impl.lock);
  // The first walk counts, the second collects, so one allocation of the right size is enough.
  // With three media listed and two started, due has room for two pointers.
  size_t n = 0;
  for (list_head* p = g_list.next; p != &g_list; p = p->next) {
    mnet_media_t* m = zrt_net_media::media_of_node(p);
    n += started(ins_of(m), m) ? 1 : 0;
  }
  // If the allocation fails, k stays 0 and this pass sends no reports; the next period tries
  // again.
  auto** due = n != 0 ? static_cast<zrt_media_ins_t**>(std::malloc(n * sizeof(zrt_media_ins_t*))) : nullptr;
  size_t k = 0;
  if (due != nullptr) {
    // The list cannot change between the two walks, but a started flag can, as it is set without
    // the list lock. The bound k < n keeps an instance that started in between from being written
    // past the array; one that stopped leaves k below n.
    for (list_head* p = g_list.next; p != &g_list && k < n; p = p->next) {
      mnet_media_t* m = zrt_net_media::media_of_node(p);
      zrt_media_ins_t* ins = ins_of(m);
      if (!started(ins, m)) continue;
      // The use is taken while the list lock is still held. list_unlink needs that lock for
      // writing, so a thread that removes the media either does so before this walk, and the media
      // is not seen, or afterwards finds the count raised and waits.
      __atomic_add_fetch(&ins->rtcp_users, 1, __ATOMIC_ACQ_REL);
      due[k++] = ins;
    }
  }
  mnet_os_rwlock_unlock(zrt_net_media::g_impl.lock);
  for (size_t i = 0; i < k; ++i) {
    zrt_media_ins_t* ins = due[i];
    // An instance has either a sender or a receiver, and started() has checked that the one for
    // its direction exists, so the other branch needs no null check.
    if (ins->sender != nullptr) {
      (void)ins->sender->DealRtcpTimer();
    } else {
      (void)ins->receiver->DealRtcpTimer();
    }
    // Once the count reaches zero the waiting thread may free ins, so ins is not touched after the
    // subtraction. Broadcast rather than signal, because threads waiting for different instances
    // share the condition.
    mnet_os_mutex_lock(zrt_net_media::g_pass_mutex);
    if (__atomic_sub_fetch(&ins->rtcp_users, 1, __ATOMIC_ACQ_REL) == 0) {
      (void)mnet_os_cond_broadcast(zrt_net_media::g_pass_cond);
    }
    mnet_os_mutex_unlock(zrt_net_media::g_pass_mutex);
  }
  std::free(due);
}

u32 zrt_media_count() {
  // Zero before init. Later the result is a snapshot, which may be outdated as soon as the lock is
  // released.
  if (zrt_net_media::g_impl.lock == nullptr) return 0;
  u32 n = 0;
  mnet_os_rwlock_rdlock(zrt_net_media::g_impl.lock);
  for (list_head* p = zrt_net_media::g_list.next; p != &zrt_net_media::g_list; p = p->next) ++n;
  mnet_os_rwlock_unlock(zrt_net_media::g_impl.lock);
  return n;
}

// ---- life cycle ----------------------------------------------------------------------------

s32 zrt_media_create_instance(mnet_media_t* media) {
  if (media == nullptr || media->cfg.id < 0) return traced(-1, MNET_EINVAL);
  const u32 pt = media->cfg.media_type;
  if (!zrt_media_ptype_supported(pt)) return MNET_ENOTSUPP;
  // Zeroed memory is the starting state the other methods expect: not started, no RTCP uses, FEC
  // off, and null for the object of the other direction.
  auto* ins = static_cast<zrt_media_ins_t*>(std::calloc(1, sizeof(zrt_media_ins_t)));
  if (ins == nullptr) return traced(media->cfg.id, MNET_ENOMEM);
  ins->media = media;
  if (media->cfg.send) {
    ins->sender = new (std::nothrow) zrt::CZrtNetSnd();
    if (ins->sender == nullptr) {
      std::free(ins);
      return traced(media->cfg.id, MNET_ENOMEM);
    }
    (void)ins->sender->Create(ZRT_MEDIA_MAX_FRAME, 100, 30, static_cast<u8>(pt), 0);
    // The media becomes the net sender of both sessions, through which they send; RTCP gets it
    // only when RTP has accepted it.
    if (ins->sender->GetRtp() != nullptr && ins->sender->GetRtp()->SetNetSender(media) == 0 &&
        ins->sender->GetRtcp() != nullptr) {
      (void)ins->sender->GetRtcp()->SetNetSender(media);
    }
  } else {
    ins->receiver = new (std::nothrow) zrt::CZrtNetRcv();
    if (ins->receiver == nullptr) {
      std::free(ins);
      return traced(media->cfg.id, MNET_ENOMEM);
    }
    (void)ins->receiver->Create(ZRT_MEDIA_MAX_FRAME, &zrt_net_media::frame_cb, reinterpret_cast<uintptr_t>(ins), 0);
    if (ins->receiver->GetRtp() != nullptr && ins->receiver->GetRtp()->SetNetSender(media) == 0 &&
        ins->receiver->GetRtcp() != nullptr) {
      (void)ins->receiver->GetRtcp()->SetNetSender(media);
    }
  }
  // Set before list_link, because an RTCP pass reaches the instance through the list and reads
  // impl_data there.
  media->impl_data = ins;
  media->cfg.audio = zrt_media_audio_ptype(pt);
  zrt_net_media::list_link(media);
  MNET_LOG_I(media->entry, zrt_net_media::handle_of(media), "create media instance: zrt %p\n",
             static_cast<void*>(&media->node));
  return MNET_OK;
}

s32 zrt_media_destroy_instance(mnet_media_t* media) {
  if (media == nullptr) return traced(-1, MNET_EINVAL);
  // The order matters: out of the list first so that no new pass can find the instance, then the
  // wait for passes that already hold it, then the free. The caller holds media->lock for writing;
  // it is released during a wait and held again on return.
  zrt_net_media::list_unlink(media);
  zrt_net_media::wait_for_rtcp_passes(ins_of(media), media->lock);
  zrt_net_media::free_instance(ins_of(media));
  media->impl_data = nullptr;
  MNET_LOG_I(media->entry, zrt_net_media::handle_of(media), "destroy media instance: zrt\n");
  return MNET_OK;
}

s32 zrt_media_start_send(mnet_media_t* media) {
  if (media == nullptr) return traced(-1, MNET_EINVAL);
  const s32 h = zrt_net_media::handle_of(media);
  mnet_media_cfg_t& c = media->cfg;
  if (!zrt_media_ptype_supported(c.media_type)) return traced(h, MNET_ENOTSUPP);
  zrt_media_ins_t* ins = ins_of(media);
  c.audio = mnet_is_audio_ptype(c.media_type);
  // Set before the settings below, which reach the sender only when started() is true; earlier
  // they would merely store their value or return. From here on RTCP passes also serve this
  // sender.
  if (ins != nullptr) __atomic_store_n(&ins->send_started, 1, __ATOMIC_RELEASE);
  if (c.audio) {
    media_red_cfg_t red = c.red_cfg;
    s32 rc = zrt_media_set_red(media, c.red_enable, &red);
    if (rc != 0) MNET_LOG_W(media->entry, h, "set send red to %d failed with %d\n", c.red_enable, rc);
    // Comes after set_red, so with RED enabled its count is the last one the sender receives. A
    // configured count of 3 is sent as 1 and stored back as 1.
    rc = zrt_media_set_red_count(media, c.red_count);
    if (rc != 0) MNET_LOG_W(media->entry, h, "set send red count to %d failed with %d\n", (int)c.red_count, rc);
    if (c.sync_type == 1) {
      // Both start values come from the group id alone, so senders with the same sync_groupid
      // start with the same time stamp and sequence number without talking to each other. A hash
      // of 0x12345678 gives time stamp 0x12345678 and sequence number 0x5678.
      const u32 hash = mnet_str_hash(c.sync_groupid);
      if (ins != nullptr) {
        ins->start_ts = hash;
        ins->start_seq = static_cast<u16>(hash);
      }
      rc = zrt_media_set_send_start_ts(media, hash);
      if (rc != 0) {
        MNET_LOG_W(media->entry, h, "[h=%d] sync set send start_ts to 0x%x failed with %d\n", h, hash, rc);
      } else {
        MNET_LOG_I(media->entry, h, "[h=%d] sync set send start_ts to 0x%x succeed\n", h, hash);
      }
      rc = zrt_media_set_send_seq_number(media, static_cast<u16>(hash));
      if (rc != 0) {
        MNET_LOG_W(media->entry, h, "[h=%d] sync set send seqnumber to 0x%x failed with %d\n", h, hash & 0xFFFFu,
                   rc);
      } else {
        MNET_LOG_I(media->entry, h, "[h=%d] sync set send seqnumber to 0x%x succeed\n", h, hash & 0xFFFFu);
      }
    }
    rc = zrt_media_set_send_sync_type(media, c.sync_type);
    if (rc == 0) {
      MNET_LOG_I(media->entry, h, "[h=%d] sync set send sync_type to %d succeed\n", h, (int)c.sync_type);
    } else {
      MNET_LOG_W(media->entry, h, "[h=%d] sync set send sync_type to %d failed with %d\n", h, (int)c.sync_type, rc);
    }
  }
  // Applies to audio and video alike. Like the settings above, a failure is logged and does not
  // stop the start, so the method still returns MNET_OK.
  const s32 rc = zrt_media_set_nack(media, c.rtx, c.nack_mode);
  if (rc != 0) {
    MNET_LOG_W(media->entry, h, "set send nack to %d  and nack mode to %d failed with %d\n", c.rtx, (int)c.nack_mode,
               rc);
  }
  return MNET_OK;
}

// Leaves send_started set, so RTCP passes go on for this sender and settings still reach it.
s32 zrt_media_stop_send(mnet_media_t*) { return MNET_OK; }

s32 zrt_media_reset_send(mnet_media_t* media) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins != nullptr && ins->sender != nullptr) (void)ins->sender->ResetSSRC(0);
  return MNET_OK;
}

s32 zrt_media_start_recv(mnet_media_t* media) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return MNET_OK;
  // The receiver is started before the flag is published, so an RTCP pass that sees the flag finds
  // a running receiver.
  if (ins->receiver != nullptr) (void)ins->receiver->StartRcv();
  __atomic_store_n(&ins->recv_started, 1, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 zrt_media_stop_recv(mnet_media_t* media) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return MNET_OK;
  if (ins->receiver != nullptr) (void)ins->receiver->StopRcv();
  __atomic_store_n(&ins->recv_started, 0, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 zrt_media_reset_recv(mnet_media_t*) { return MNET_OK; }

// ---- data path ---------------------------------------------------------------------------------

s32 zrt_media_recv(mnet_media_t* media, mnet_pkt_t* pkt, u32 flags) {
  (void)flags;
  if (media == nullptr || pkt == nullptr) return traced(-1, MNET_EINVAL);
  zrt_media_ins_t* ins = ins_of(media);
  const s32 h = zrt_net_media::handle_of(media);
  if (ins == nullptr || pkt->media.data == nullptr || pkt->media.datalen <= 0) return traced(h, MNET_EINVAL);
  // Stays all zero when the packet has no remote address or one that is not IPv4.
  zrt::TZrtNetAddr src{};
  if (pkt->remote_addr != nullptr) {
    const auto* a = static_cast<const mnet_netaddr_t*>(pkt->remote_addr);
    if (a->type == MNET_NETADDR_IPV4) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&a->addr);
      // Address and port are copied as sockaddr_in holds them, in network byte order, without
      // conversion.
      src.m_dwIP = in->sin_addr.s_addr;
      src.m_wPort = in->sin_port;
    }
  }
  if ((pkt->flags & MNET_PKT_FLAG_RTCP_CHANNEL) != 0) {
    // RTCP arrives in both directions, so the session is that of whichever object the media has.
    // Without a session the packet is dropped and the call still succeeds.
    zrt::CZrtRtcp* rtcp = media->cfg.send ? (ins->sender != nullptr ? ins->sender->GetRtcp() : nullptr)
                                          : (ins->receiver != nullptr ? ins->receiver->GetRtcp() : nullptr);
    if (rtcp != nullptr) rtcp->DealRtcp(pkt->media.data, pkt->media.datalen, &src);
    return MNET_OK;
  }
  // Past the RTCP branch the packet is RTP, which only a receiving media takes.
  if (media->cfg.send) {
    MNET_LOG_E(media->entry, h, "Abnormal, Send-channel receive RTP packet %ld\n", (long)MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // Datagrams from the network are not internal: an armed RS receive filter
  // must see them (P/Q packets would otherwise reach the receiver as a new
  // stream and reset its buffer); without a filter the flag changes nothing.
  if (ins->receiver != nullptr && ins->receiver->GetRtp() != nullptr) {
    ins->receiver->GetRtp()->DealData(pkt->media.data, pkt->media.datalen, &src, 0);
  }
  return MNET_OK;
}

s32 zrt_media_app_send(mnet_media_t* media, mnet_frame_t* frame, u32 flags) {
  (void)flags;
  if (media == nullptr || frame == nullptr || frame->data_size == 0) return traced(-1, MNET_EINVAL);
  const s32 h = zrt_net_media::handle_of(media);
  const u32 pt = frame->media_type;
  if (!zrt_media_ptype_supported(pt)) {
    MNET_LOG_E(media->entry, h, "unsupport media type %d\n", (int)pt);
    return MNET_ENOTSUPP;
  }
  // Both sides are reduced to TRUE or FALSE, so two different non-zero values do not count as a
  // mismatch. An audio media may change between audio types from frame to frame, 96 then 99, while
  // a video media set to 97 refuses a frame of type 101.
  const BOOL32 audio = mnet_is_audio_ptype(pt) ? TRUE : FALSE;
  if (audio != (media->cfg.audio ? TRUE : FALSE)) return MNET_EMISMATCH;
  if (!audio && pt != media->cfg.media_type) return MNET_EMISMATCH;
  zrt_media_ins_t* ins = ins_of(media);
  if (ins == nullptr || ins->sender == nullptr) return traced(h, MNET_ERROR);
  // Zeroed first, so the fields that belong to the other kind of media reach the sender as zero.
  zrt::FRAMEHDR hdr{};
  hdr.m_byMediaType = static_cast<u8>(pt);
  // The header points at the caller's bytes; nothing is copied here, so they must stay valid
  // during Send.
  hdr.m_pData = frame->data;
  hdr.m_dwPreBufSize = 0;
  hdr.m_dwDataSize = frame->data_size;
  hdr.m_dwSSRC = frame->source_id;
  if (audio) {
    hdr.m_byAudioMode = frame->mode;
  } else {
    hdr.m_tVideoParam.m_bKeyFrame = frame->key_frame;
    hdr.m_tVideoParam.m_wVideoWidth = frame->width;
    hdr.m_tVideoParam.m_wVideoHeight = frame->height;
    hdr.m_dwProfileFlag = frame->profile_type == 2 ? 1u : 0u;
    hdr.m_dwProfileType = frame->profile_type;
  }
  return ins->sender->Send(&hdr, 1) == 0 ? MNET_OK : MNET_ERROR;
}

s32 zrt_media_app_recv(mnet_media_t* media, mnet_frame_t** out, u32 flags) {
  (void)out;
  (void)flags;
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  // Frames are delivered by frame_cb, so none is handed out here; the call serves to follow the
  // payload type the entry receives. The caller holds the media lock for reading, which a switch
  // releases and takes again. A switch also frees ins, so it must not be used afterwards.
  if (ins != nullptr) (void)match_recv_media_impl(ins);
  return MNET_ENOTINITED;
}

// ---- settings -----------------------------------------------------------------------------------

s32 zrt_media_set_send_ptype(mnet_media_t* media, u32 ptype, u32 wire_ptype) {
  (void)wire_ptype;
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return traced(-1, MNET_EINVAL);
  const s32 rc = match_send_media_impl(ins, ptype);
  // MNET_EMISMATCH means that the switch to another instance succeeded, which is success for this
  // caller. The media lock must be held for writing, as a switch releases it and takes it again
  // that way.
  return rc == MNET_EMISMATCH ? MNET_OK : rc;
}

s32 zrt_media_set_nack(mnet_media_t* media, BOOL32 enable, u32 mode) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return traced(-1, MNET_EINVAL);
  u16 rc = 0;
  // The direction picks the object. The mode and the spans matter to a receiver only. If the
  // object is missing, rc stays 0 and the call reports success.
  if (media->cfg.send) {
    if (ins->sender != nullptr) rc = ins->sender->ResetRSFlag(0, enable);
  } else if (ins->receiver != nullptr) {
    const zrt::TRSParam spans{40, 80, 120, 0};
    rc = ins->receiver->ResetRSFlag(spans, enable, mode);
  }
  return rc != 0 ? MNET_ERROR : MNET_OK;
}

namespace zrt_net_media {
// An audio send media (the audio settings' precondition): -3, -6 or 0.
s32 audio_send_check(mnet_media_t* m) {
  if (m == nullptr) return MNET_EINVAL;
  if (!m->cfg.send || !m->cfg.audio) return MNET_ENOTSUPP;
  return MNET_OK;
}
bool started(zrt_media_ins_t* ins) {
  // For the audio send settings only: unlike the test in the RTCP pass, it knows nothing of
  // receivers.
  return ins != nullptr && ins->sender != nullptr && __atomic_load_n(&ins->send_started, __ATOMIC_ACQUIRE) != 0;
}
}  // namespace zrt_net_media

s32 zrt_media_set_red(mnet_media_t* media, BOOL32 enable, media_red_cfg_t* cfg) {
  s32 rc = zrt_net_media::audio_send_check(media);
  if (rc != MNET_OK) return rc;
  if (cfg == nullptr) return MNET_EINVAL;
  zrt_media_ins_t* ins = ins_of(media);
  // After the start the request goes straight to the sender; before it, the choice is stored in
  // cfg and zrt_media_start_send hands it on.
  if (zrt_net_media::started(ins)) {
    return ins->sender->SetRedundantSend(enable ? 1 : 0, 5) != 0 ? MNET_ERROR : MNET_OK;
  }
  media->cfg.red_enable = enable ? TRUE : FALSE;
  media->cfg.red_cfg = *cfg;
  return MNET_OK;
}

s32 zrt_media_set_red_count(mnet_media_t* media, u32 count) {
  s32 rc = zrt_net_media::audio_send_check(media);
  if (rc != MNET_OK) return rc;
  zrt_media_ins_t* ins = ins_of(media);
  // Not yet started, or RED off: the count is stored as given, without the limit below, which is
  // applied when the start passes it here again.
  if (!zrt_net_media::started(ins) || !media->cfg.red_enable) {
    media->cfg.red_count = count;
    return MNET_OK;
  }
  // The sender is given 0 or 1 at most, so a count of 3 becomes 1 and 0 stays 0.
  const u32 limited = count > 1 ? 1u : count;
  // The count is kept only when the stack took it.
  if (ins->sender->SetRedundantSend(static_cast<s32>(limited), 5) != 0) return MNET_ERROR;
  media->cfg.red_count = limited;
  return MNET_OK;
}

s32 zrt_media_set_uep(mnet_media_t*, BOOL32) { return MNET_OK; }

s32 zrt_media_set_fec(mnet_media_t* media, BOOL32 enable) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return traced(-1, MNET_EINVAL);
  // Reduced to 0 or 1 so that it compares with fec_on; a repeated request returns early and does
  // not start or stop the stack's RS parts twice. Audio media succeed without any effect.
  const s32 on = enable ? 1 : 0;
  if (media->cfg.audio || on == ins->fec_on) return MNET_OK;
  u16 rc = 0;
  if (ins->sender != nullptr) {
    // For a sender FEC has two steps, the flag and the RS parity. If the parity cannot start, the
    // flag is taken back below, so that a failed enable does not leave half of it on.
    rc = ins->sender->EnableFEC(on);
    if (rc == 0) {
      rc = on ? ins->sender->RsFecSndStart(nullptr, nullptr, zrt_net_media::kRsStartUnits) : ins->sender->RsFecSndStop();
    }
    if (rc != 0 && on) (void)ins->sender->EnableFEC(0);
  } else if (ins->receiver != nullptr) {
    rc = on ? ins->receiver->RsFecRcvStart() : ins->receiver->RsFecRcvStop();
  }
  if (rc != 0) return traced(zrt_net_media::handle_of(media), MNET_ERROR);
  // Changed only after success, so after a failure the same request is not mistaken for a repeated
  // one and can be tried again.
  ins->fec_on = on;
  return MNET_OK;
}

s32 zrt_media_get_recv_statis(mnet_media_t* media, netmodules_statis_t* out) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr || ins->receiver == nullptr || out == nullptr) return MNET_EINVAL;
  // Zeroed, so that the count is 0 if GetStatistics fills nothing in. The packet count is the one
  // field passed on.
  zrt::TRcvStatistics st{};
  (void)ins->receiver->GetStatistics(&st);
  out->count = st.m_dwRcvPackNum;
  return MNET_OK;
}

s32 zrt_media_set_send_start_ts(mnet_media_t* media, u32 ts) {
  s32 rc = zrt_net_media::audio_send_check(media);
  if (rc != MNET_OK) return rc;
  zrt_media_ins_t* ins = ins_of(media);
  // Before the start the call succeeds without keeping the value.
  if (!zrt_net_media::started(ins)) return MNET_OK;
  // Recorded before the sender is asked, so zrt_media_dump shows the requested value even when the
  // sender refuses it.
  ins->start_ts = ts;
  return ins->sender->SetTimeStamp(ts) != 0 ? MNET_ERROR : MNET_OK;
}

s32 zrt_media_set_send_seq_number(mnet_media_t* media, u16 seq) {
  s32 rc = zrt_net_media::audio_send_check(media);
  if (rc != MNET_OK) return rc;
  zrt_media_ins_t* ins = ins_of(media);
  // As with the start time stamp, nothing is kept before the start, and afterwards the requested
  // number is recorded first.
  if (!zrt_net_media::started(ins)) return MNET_OK;
  ins->start_seq = seq;
  return ins->sender->SetSeqNum(seq) != 0 ? MNET_ERROR : MNET_OK;
}

s32 zrt_media_set_send_sync_type(mnet_media_t* media, u32 sync_type) {
  s32 rc = zrt_net_media::audio_send_check(media);
  if (rc != MNET_OK) return rc;
  zrt_media_ins_t* ins = ins_of(media);
  // Before the start nothing is done here; zrt_media_start_send passes cfg.sync_type once the
  // sender is marked as started.
  if (!zrt_net_media::started(ins)) return MNET_OK;
  return ins->sender->SetSyncType(sync_type) != 0 ? MNET_ERROR : MNET_OK;
}

s32 zrt_media_dump(mnet_media_t* media) {
  zrt_media_ins_t* ins = media != nullptr ? ins_of(media) : nullptr;
  if (ins == nullptr) return MNET_OK;
  const mnet_media_cfg_t& c = media->cfg;
  mnet_printf("media info --------------------------------\n");
  mnet_printf(
      "id=%d send=%d media_type=%u impl_type=zrt bitrate=%u max_bitrate=%u max_frame_rate=%u max_frame_size=%u\n"
      "audio=%d rtx=%d nack_mode=%d red(enable=%d count=%lu) uep=%d\nmtu=%d postprocess=0x%x\nsync_type=%u "
      "sync_groupid=%s\nstart_ts=0x%x start_seq=0x%x\n",
      c.id, c.send, c.media_type, c.bitrate, c.max_bitrate, c.max_frame_rate, c.max_frame_size, c.audio, c.rtx,
      (int)c.nack_mode, c.red_enable, (unsigned long)c.red_count, c.uep, (int)c.mtu, (unsigned)c.postprocess,
      c.sync_type, c.sync_groupid, ins->start_ts, (unsigned)ins->start_seq);
  if (!c.audio) {
    // Key frames are counted for video alone, and a media has one direction, so just the counter
    // of that direction is printed.
    if (c.send) {
      mnet_printf("keyframe send cnt = %d\n", (int)c.keyframe_send_cnt);
    } else {
      mnet_printf("keyframe recv cnt = %d\n", (int)c.keyframe_recv_cnt);
    }
  }
  return MNET_OK;
}

// ---- implementation switches -------------------------------------------------------------------

s32 match_send_media_impl(zrt_media_ins_t* ins, u32 pt) {
  if (ins == nullptr) return MNET_EINVAL;
  mnet_media_t* m = ins->media;
  const s32 h = zrt_net_media::handle_of(m);
  if (pt == m->cfg.media_type) return MNET_OK;
  // Within a family the same sender serves every type, since each frame header carries its own:
  // going from 97 to 101 changes this one field. Going from 97 to 96, or to an unsupported type,
  // needs a new binding.
  if (zrt_media_ptype_supported(pt) && zrt_net_media::same_family(pt, m->cfg.media_type)) {
    m->cfg.media_type = pt;
    return MNET_OK;
  }
  MNET_LOG_I(m->entry, h, "switch send media impl: h=%d pt(old=%u new=%u)\n", h, m->cfg.media_type, pt);
  // The caller's write lock is given up for the whole switch and is held again on every path out
  // of here. The list lock and the wait for RTCP passes are thus never taken with the media lock
  // held.
  mnet_os_rwlock_unlock(m->lock);
  // Must precede the rebinding: if that creates an instance through zrt_media_create_instance, the
  // same node is linked again, and linking it twice would corrupt the list.
  zrt_net_media::list_unlink(m);
  const s32 rc = media_rebind_impl(m, pt);
  if (rc != MNET_OK) {
    // The old instance was neither freed nor changed, so putting the pointer and the list node
    // back restores the media as it was.
    m->impl_data = ins;
    zrt_net_media::list_link(m);
    mnet_os_rwlock_wrlock(m->lock);
    MNET_LOG_E(m->entry, h, "create new instance fail %ld\n", (long)rc);
    return rc;
  }
  // The new instance starts out not started, so the state of the old one is carried over.
  if (ins->send_started) media_start_send(m);
  // Null, because the media lock is not held at this point.
  zrt_net_media::wait_for_rtcp_passes(ins, nullptr);
  mnet_os_rwlock_wrlock(m->lock);
  zrt_net_media::free_instance(ins);
  // Tells the caller that the media now has another instance and that the ins it passed in has
  // been freed.
  return MNET_EMISMATCH;
}

s32 match_recv_media_impl(zrt_media_ins_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  mnet_media_t* m = ins->media;
  const s32 h = zrt_net_media::handle_of(m);
  if (m->entry == nullptr) return MNET_OK;
  // The entry's type can change at any moment, so it is read once and this copy is used for every
  // decision below.
  const u32 pt = __atomic_load_n(&m->entry->recv_ptype, __ATOMIC_RELAXED) & 0xFFu;
  // No payload type received yet (128 and above): nothing to follow.
  if (pt >= 128 || pt == m->cfg.media_type) return MNET_OK;
  // The family is judged by cfg.send_ptype, which a completed switch sets to the new type below.
  // Inside the family only media_type moves and the receiver stays.
  if (zrt_media_ptype_supported(pt) && zrt_net_media::same_family(pt, m->cfg.send_ptype)) {
    m->cfg.media_type = pt;
    return MNET_OK;
  }
  MNET_LOG_I(m->entry, h, "switch recv media impl: h=%d pt(old=%u new=%u) node=%p\n", h, m->cfg.media_type, pt,
             static_cast<void*>(&m->node));
  // Here the caller holds the lock for reading, and it is taken for reading again on every path
  // out.
  mnet_os_rwlock_unlock(m->lock);
  zrt_net_media::list_unlink(m);
  const s32 rc = media_rebind_impl(m, pt);
  if (rc != MNET_OK) {
    m->impl_data = ins;
    zrt_net_media::list_link(m);
    mnet_os_rwlock_rdlock(m->lock);
    MNET_LOG_E(m->entry, h, "create new instance fail %ld\n", (long)rc);
    return rc;
  }
  m->cfg.send_ptype = pt;
  if (ins->recv_started) media_start_recv(m);
  if (m->cfg.red_enable) {
    // A copy, so that both calls get the same settings even if the first one changes cfg.
    // Switching off and then on makes the new instance go through a full enable.
    media_red_cfg_t red = m->cfg.red_cfg;
    media_set_red(m, FALSE, &red);
    media_set_red(m, TRUE, &red);
  }
  if (m->cfg.rtx && m->cfg.nack_mode != 0) {
    // Read once for the same reason: both calls must get the mode that was configured before the
    // switch.
    const u32 mode = m->cfg.nack_mode;
    media_set_nack(m, FALSE, mode);
    media_set_nack(m, TRUE, mode);
  }
  media_set_uep(m, m->cfg.uep);
  zrt_net_media::wait_for_rtcp_passes(ins, nullptr);
  mnet_os_rwlock_rdlock(m->lock);
  zrt_net_media::free_instance(ins);
  return MNET_EMISMATCH;
}

// ---- registration ---------------------------------------------------------------------------------

s32 zrt_media_init() {
  mnet_media_t& r = zrt_net_media::g_impl;
  // Each resource is created only when it is missing, so a repeated init reuses what exists, and
  // one that failed halfway can be tried again.
  if (r.lock == nullptr) {
    r.name = ZRT_MEDIA_IMPL_NAME;
    r.refcount = 1;
    mnet_list_init(&r.node);
    r.lock = mnet_os_rwlock_create();
    if (r.lock == nullptr) return traced(-1, MNET_ENOMEM);
  }
  if (zrt_net_media::g_pass_mutex == nullptr) {
    zrt_net_media::g_pass_mutex = mnet_os_mutex_create();
    zrt_net_media::g_pass_cond = mnet_os_cond_create();
    // Both or neither: the outer test looks at the mutex alone, so a mutex left without its
    // condition would pass for complete at the next init.
    if (zrt_net_media::g_pass_mutex == nullptr || zrt_net_media::g_pass_cond == nullptr) {
      if (zrt_net_media::g_pass_cond != nullptr) mnet_os_cond_destroy(zrt_net_media::g_pass_cond);
      if (zrt_net_media::g_pass_mutex != nullptr) mnet_os_mutex_destroy(zrt_net_media::g_pass_mutex);
      zrt_net_media::g_pass_mutex = nullptr;
      zrt_net_media::g_pass_cond = nullptr;
      return traced(-1, MNET_ENOMEM);
    }
  }
  if (zrt_net_media::g_rtcp_thread == nullptr) {
    // Started after the locks, because the thread begins with a pass at once and a pass returns
    // idle while they are missing.
    zrt_net_media::g_rtcp_thread = mnet_os_thread_create(&zrt_net_media::rtcp_task, nullptr, MNET_OS_DEFAULT_STACK);
    if (zrt_net_media::g_rtcp_thread == nullptr) {
      // The list lock is destroyed and cleared, so the next init creates it anew. The mutex and
      // its condition stay and are used again.
      mnet_os_rwlock_destroy(r.lock);
      r.lock = nullptr;
      return traced(-1, MNET_ERROR);
    }
  }
  mnet_media_ops_t& o = r.ops;
  // Cleared first, so an operation that is not assigned below is null rather than left over.
  o = mnet_media_ops_t{};
  o.create_instance = zrt_media_create_instance;
  o.destroy_instance = zrt_media_destroy_instance;
  o.start_send = zrt_media_start_send;
  o.stop_send = zrt_media_stop_send;
  o.reset_send = zrt_media_reset_send;
  o.start_recv = zrt_media_start_recv;
  o.stop_recv = zrt_media_stop_recv;
  o.reset_recv = zrt_media_reset_recv;
  o.recv = zrt_media_recv;
  o.app_send = zrt_media_app_send;
  o.app_recv = zrt_media_app_recv;
  o.set_send_ptype = zrt_media_set_send_ptype;
  o.set_nack = zrt_media_set_nack;
  o.set_red = zrt_media_set_red;
  o.set_red_count = zrt_media_set_red_count;
  o.set_uep = zrt_media_set_uep;
  o.set_fec = zrt_media_set_fec;
  o.get_recv_statis = zrt_media_get_recv_statis;
  o.set_send_start_ts = zrt_media_set_send_start_ts;
  o.set_send_seq_number = zrt_media_set_send_seq_number;
  o.set_send_sync_type = zrt_media_set_send_sync_type;
  o.dump = zrt_media_dump;
  mnet_list_init(&r.node);
  const s32 rc = media_register_impl(&r);
  // Rebuilt from zero, so a repeated init gives the same sets. Video types 97 and 101 both fall
  // into byte 12, as bits 1 and 5.
  std::memset(zrt_net_media::g_video_set, 0, sizeof zrt_net_media::g_video_set);
  std::memset(zrt_net_media::g_audio_set, 0, sizeof zrt_net_media::g_audio_set);
  for (u32 pt : zrt_net_media::kVideoTypes) zrt_net_media::add_to_set(zrt_net_media::g_video_set, pt);
  for (u32 pt : zrt_net_media::kAudioTypes) zrt_net_media::add_to_set(zrt_net_media::g_audio_set, pt);
  return traced(-1, rc);
}
