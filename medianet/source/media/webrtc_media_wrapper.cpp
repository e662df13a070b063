// The engine media implementation: the media operations mapped onto the
// voice or video channel of the media's handle, and the switches to another
// implementation when the payload type leaves the engine kind.

#include "source/media/webrtc_media_wrapper.h"

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <new>

#include "source/core/mnet_webrtc_wrapper.h"

namespace webrtc_media {

mnet_media_t g_impl;
// The two sets decide which payload types this implementation serves and on which kind of channel.
// They are filled in webrtc_media_init; until then create_instance refuses every type.
std::bitset<128> g_video_set;
std::bitset<128> g_audio_set;
// Default for new instances. Each copies it at creation, after which set_antijit_ver changes that
// instance alone.
u32 g_aj_ver = WEBRTC_MEDIA_AJ_VER;

// Logs a negative code on its way out and returns it unchanged.
inline s32 traced(s32 rc) {
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

inline webrtc_media_ins_t* ins_of(mnet_media_t* m) { return static_cast<webrtc_media_ins_t*>(m->impl_data); }
// Judged by the instance's payload type, while bind_channel goes by cfg.audio. The two must agree
// as long as a channel is bound, or webrtc_media_destroy_channel would release the wrong kind.
inline bool ins_audio(const webrtc_media_ins_t* i) { return mnet_is_audio_ptype(i->ptype) != 0; }
inline webrtc::MnetVoc* voc_of(webrtc_media_ins_t* i) { return static_cast<webrtc::MnetVoc*>(i->channel); }
inline webrtc::MnetVic* vic_of(webrtc_media_ins_t* i) { return static_cast<webrtc::MnetVic*>(i->channel); }

void insert(std::bitset<128>& set, u32 pt) {
  // Each value goes in once: a second insert means the tables disagree.
  if (set.test(pt)) {
    MNET_LOG_E(nullptr, -1, "engine payload type %u listed twice\n", pt);
    std::abort();
  }
  set.set(pt);
}

// The queue owns its packets, so they have to be deleted before the list is cleared.
void free_pending(webrtc_media_ins_t* i) {
  for (webrtc::Packet* p : i->pending) delete p;
  i->pending.clear();
}

// The same engine kind: both in the video set or both in the audio set.
bool same_engine_kind(u32 a, u32 b) {
  return (webrtc_ptype_is_video(a) && webrtc_ptype_is_video(b)) || (webrtc_ptype_is_audio(a) && webrtc_ptype_is_audio(b));
}

// The instance was built by placement new in calloc memory, hence the explicit destructor call and
// free instead of delete. The channel is not released here; callers let it go first.
void free_ins(webrtc_media_ins_t* i) {
  if (i == nullptr) return;
  free_pending(i);
  i->~webrtc_media_ins_t();
  std::free(i);
}

// Binds the channel of the media's handle (made by the packetizer, or here
// when there is none yet). 0, -4 no channel, -1 the channel has no buffer.
s32 bind_channel(webrtc_media_ins_t* i, bool create) {
  mnet_media_t* m = i->media;
  const s32 h = m->cfg.id;
  if (m->cfg.audio) {
    webrtc::MnetVoc* ch = mnet_get_audio_channel(h);
    // Sending may create the channel; app_recv passes false and reports MNET_ENOTINITED until one
    // exists.
    if (ch == nullptr && create) {
      mnet_create_audio_channel(h, m->cfg.send);
      ch = mnet_get_audio_channel(h);
    }
    if (ch == nullptr) return MNET_ENOMEM;
    void* buf = ch->GetPacketBuffer();
    if (buf == nullptr) {
      // The hold must be given back here: i->channel stays null, so webrtc_media_destroy_channel
      // would not do it later. A bound channel thus means exactly one hold to release.
      mnet_put_audio_channel(h);
      return MNET_ERROR;
    }
    i->channel = ch;
    i->recv_buf = buf;
  } else {
    webrtc::MnetVic* ch = mnet_get_video_channel(h);
    if (ch == nullptr && create) {
      mnet_create_video_channel(h, m->cfg.send);
      ch = mnet_get_video_channel(h);
    }
    if (ch == nullptr) return MNET_ENOMEM;
    i->channel = ch;
    // A null jitter buffer is no error at this point; get_video_frame_v10 answers MNET_EBUSY for
    // it.
    i->recv_buf = ch->GetJitterBuffer();
  }
  return MNET_OK;
}

s32 create_instance(mnet_media_t* m) {
  if (m == nullptr || m->cfg.id < 0) return traced(MNET_EINVAL);
  // Needs the payload sets, so an undecided media type is refused too: the instance is made once
  // the type is one of the engine's.
  if (!webrtc_ptype_known(m->cfg.media_type)) return MNET_ENOTSUPP;
  void* mem = std::calloc(1, sizeof(webrtc_media_ins_t));
  if (mem == nullptr) return traced(MNET_ENOMEM);
  auto* i = new (mem) webrtc_media_ins_t();
  i->media = m;
  i->ptype = m->cfg.media_type;
  i->aj_ver = g_aj_ver;
  m->impl_data = i;
  m->cfg.audio = webrtc_ptype_is_audio(m->cfg.media_type) ? TRUE : FALSE;
  MNET_LOG_I(m->entry, m->cfg.id, "create media instance: webrtc\n");
  return MNET_OK;
}

s32 destroy_instance(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i != nullptr) {
    // The channel is released while the instance still exists, since that step reads its media,
    // handle and payload type.
    webrtc_media_destroy_channel(i);
    free_ins(i);
  }
  m->impl_data = nullptr;
  MNET_LOG_I(m->entry, m->cfg.id, "create destroy instance: webrtc\n");
  return MNET_OK;
}

s32 set_nack(mnet_media_t* m, BOOL32 enable, u32 mode);
s32 set_red(mnet_media_t* m, BOOL32 enable, media_red_cfg_t* cfg);
s32 set_red_count(mnet_media_t* m, u32 count);
// Accepts the setting without doing anything, so the generic code can apply it to this
// implementation as to others.
s32 set_uep(mnet_media_t* m, BOOL32 enable) { return m == nullptr ? traced(MNET_EINVAL) : MNET_OK; }
s32 set_send_mtu(mnet_media_t* m, u16 mtu);
s32 set_send_start_ts(mnet_media_t* m, u32 ts);
s32 set_send_seq_number(mnet_media_t* m, u16 seq);

s32 start_send(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  // Repeated starts change nothing. After reset_send the flag is still set but the channel is
  // gone, and the start binds again.
  if (i->send_enabled == 1 && i->channel != nullptr) return MNET_OK;
  if (m->cfg.media_type >= 128) return traced(MNET_ENOTINITED);
  // A channel bound without sending enabled, for instance by the receive side, is released first;
  // otherwise its hold would be lost when bind_channel overwrites the pointer.
  if (i->channel != nullptr) webrtc_media_destroy_channel(i);
  m->cfg.audio = mnet_is_audio_ptype(m->cfg.media_type) ? TRUE : FALSE;
  s32 rc = bind_channel(i, true);
  if (rc != MNET_OK) return traced(rc);
  // Set before the calls below: set_red and set_red_count reach the channel only when sending is
  // enabled, and would otherwise just store the value.
  i->send_enabled = 1;
  const s32 h = m->cfg.id;
  if (m->cfg.audio) {
    s32 r = set_red(m, m->cfg.red_enable, &m->cfg.red_cfg);
    if (r != MNET_OK) MNET_LOG_W(m->entry, h, "set send red to %d failed with %d\n", m->cfg.red_enable, r);
    r = set_red_count(m, m->cfg.red_count);
    if (r != MNET_OK) MNET_LOG_W(m->entry, h, "set send red count to %d failed with %d\n", (int)m->cfg.red_count, r);
    // Start timestamp and sequence number come from a hash of the group id, so media with the same
    // id start with equal values. A hash of 0x12345678 gives timestamp 0x12345678 and sequence
    // number 0x5678.
    if (m->cfg.sync_type == MNET_MEDIA_SYNC_SSRCTS) {
      const u32 hash = mnet_str_hash(m->cfg.sync_groupid);
      r = set_send_start_ts(m, hash);
      if (r != MNET_OK) {
        MNET_LOG_W(m->entry, h, "[h=%d] sync set send start_ts to 0x%x failed with %d\n", h, hash, r);
      } else {
        MNET_LOG_I(m->entry, h, "[h=%d] sync set send start_ts to 0x%x succceed\n", h, hash);
      }
      const u16 seq = static_cast<u16>(hash & 0xFFFFu);
      r = set_send_seq_number(m, seq);
      if (r != MNET_OK) {
        MNET_LOG_W(m->entry, h, "[h=%d] sync set send seqnumber to 0x%x failed with %d\n", h, (unsigned)seq, r);
      } else {
        MNET_LOG_I(m->entry, h, "[h=%d] sync set send seqnumber to 0x%x succceed\n", h, (unsigned)seq);
      }
    }
  }
  // From here on the settings are for both kinds. A setting that fails is logged and does not stop
  // the start.
  s32 r = set_nack(m, m->cfg.rtx, m->cfg.nack_mode);
  if (r != MNET_OK) {
    MNET_LOG_W(m->entry, h, "set send nack to %d and nack mode to %d failed with %d\n", m->cfg.rtx, (int)m->cfg.nack_mode,
               r);
  }
  r = set_uep(m, m->cfg.uep);
  if (r != MNET_OK) MNET_LOG_W(m->entry, h, "set send uep to %d failed with %d\n", m->cfg.uep, r);
  r = set_send_mtu(m, m->cfg.mtu);
  if (r != MNET_OK) MNET_LOG_W(m->entry, h, "set send mtu to %d failed with %d\n", (int)m->cfg.mtu, r);
  return MNET_OK;
}

s32 stop_send(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i != nullptr && (i->send_enabled || i->channel != nullptr)) {
    webrtc_media_destroy_channel(i);
    i->send_enabled = 0;
  }
  return MNET_OK;
}

// Keeps send_enabled: app_send answers MNET_ENOTINITED until start_send has bound a channel again.
s32 reset_send(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  if (webrtc_media_ins_t* i = ins_of(m)) webrtc_media_destroy_channel(i);
  return MNET_OK;
}

// Only arms receiving and drops old packets. The channel is bound by the first app_recv, as the
// packetizer may not have made it yet.
s32 start_recv(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  free_pending(i);
  i->recv_enabled = 1;
  return MNET_OK;
}

s32 stop_recv(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || (!i->recv_enabled && i->channel == nullptr)) return MNET_OK;
  free_pending(i);
  webrtc_media_destroy_channel(i);
  i->recv_enabled = 0;
  // Must follow the release of the channel, which zeroes rate_pending and no_backlog; this call
  // sets them to 1 for the next start.
  webrtc_media_reset_recv_state(i);
  return MNET_OK;
}

// recv_enabled is kept, so the next app_recv binds a channel again and numbering restarts at 1.
s32 reset_recv(mnet_media_t* m) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return MNET_OK;
  webrtc_media_destroy_channel(i);
  webrtc_media_reset_recv_state(i);
  return MNET_OK;
}

s32 app_send(mnet_media_t* m, mnet_frame_t* f, u32) {
  if (m == nullptr || f == nullptr || f->data_size == 0) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  bool audio;
  if (mnet_is_audio_ptype(f->media_type)) {
    audio = true;
  } else if (mnet_is_video_ptype(f->media_type)) {
    audio = false;
  } else {
    MNET_LOG_E(m->entry, m->cfg.id, "unsupport media type %d\n", (int)f->media_type);
    return traced(MNET_ENOTSUPP);
  }
  if (i->send_enabled != 1 || i->channel == nullptr) {
    mnet_printf("webrtc media send fail h=%d enable=%d\n", m->cfg.id, (int)i->send_enabled);
    return traced(MNET_ENOTINITED);
  }
  if (audio != (m->cfg.audio != 0)) return traced(MNET_EMISMATCH);
  // An audio frame may carry another audio type than the media's, but a video frame must match it
  // exactly.
  if (!audio && f->media_type != m->cfg.media_type) return traced(MNET_EMISMATCH);
  s32 rc;
  if (audio) {
    webrtc::MnetVoc* voc = voc_of(i);
    s32 frame_type = 1;
    if (f->ali) {
      voc->SetAudioLevel(f->level);
      // A frame with a level but without voice goes out as type 7; frames with voice, or without
      // level information, as type 1.
      frame_type = f->vad == 1 ? 1 : 7;
    }
    rc = voc->SendFrame(1, f->capture_ts, static_cast<int64_t>(f->capture_ms), f->data,
                        static_cast<int32_t>(f->data_size), frame_type);
  } else {
    // The checksum is passed on only if it was both looked for and found; null tells the engine
    // there is none.
    const u16* csum = (f->checksum_checked && f->checksum_present) ? &f->checksum : nullptr;
    rc = vic_of(i)->SendFrame(f->capture_ts, static_cast<int64_t>(f->capture_ms), f->data, f->data_size, csum,
                              f->key_frame ? 3 : 4);
  }
  return rc == 0 ? MNET_OK : traced(MNET_ERROR);
}

// Follows a change of the entry's received payload type. 0 when the
// instance serves it; -9 after a switch of implementation (the caller's
// instance is gone then); other codes when the switch failed.
s32 match_recv_media_impl(mnet_media_t* m, webrtc_media_ins_t* i) {
  u32 now_pt = MNET_MEDIA_PTYPE_UNKNOWN;
  // Loaded atomically because the entry's value can change on another thread while this media's
  // lock is held.
  if (m->entry != nullptr) now_pt = __atomic_load_n(&m->entry->recv_ptype, __ATOMIC_RELAXED);
  // Nothing received yet (or no entry): nothing to follow.
  if (now_pt >= 128) return MNET_OK;
  const u32 old_pt = m->cfg.media_type;
  if (now_pt == old_pt) return MNET_OK;
  // Within one kind the channel can stay, so only the recorded types change.
  if (webrtc_ptype_known(now_pt) && same_engine_kind(now_pt, m->impl_ptype)) {
    i->ptype = now_pt;
    m->cfg.media_type = now_pt;
    return MNET_OK;
  }
  MNET_LOG_I(m->entry, m->cfg.id, "switch recv media impl: h=%d pt(old=%u new=%u)\n", m->cfg.id, old_pt, now_pt);
  mnet_os_rwlock_unlock(m->lock);
  // Copied now because the instance is freed before the value is used. The read lock is taken
  // again on each path out, so the caller holds it whatever code it gets.
  const u32 recv_enabled = i->recv_enabled;
  s32 rc = media_rebind_impl(m, now_pt);
  if (rc != MNET_OK) {
    mnet_os_rwlock_rdlock(m->lock);
    MNET_LOG_E(m->entry, m->cfg.id, "create new instance fail %ld\n", (long)rc);
    return rc;
  }
  // After a successful rebind the media points to a new instance, and freeing the old one is left
  // to this function.
  webrtc_media_destroy_channel(i);
  free_ins(i);
  if (recv_enabled) media_start_recv(m);
  // The new implementation has not seen the earlier settings, so they are applied again, red and
  // nack by switching off and then on.
  if (m->cfg.red_enable) {
    media_red_cfg_t red{now_pt};
    media_set_red(m, FALSE, &red);
    media_set_red(m, TRUE, &red);
  }
  if (m->cfg.rtx && m->cfg.nack_mode != 0) {
    const u32 mode = m->cfg.nack_mode;
    media_set_nack(m, FALSE, mode);
    media_set_nack(m, TRUE, mode);
  }
  media_set_uep(m, m->cfg.uep);
  mnet_os_rwlock_rdlock(m->lock);
  return MNET_EMISMATCH;
}

// The engine takes its packets from the packetizer's own channel: a packet
// pushed into this media comes from a packetizer that moved the stream back
// to the legacy stack. The media follows it at once and the legacy media
// takes the packet; waiting for the next pull would drop every packet of the
// stream until then, the frames in progress with them.
s32 recv(mnet_media_t* m, mnet_pkt_t* pkt, u32 flags) {
  if (m == nullptr || pkt == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  // Any result except a switch drops the packet with MNET_OK, since the engine already gets its
  // packets from the channel.
  if (i == nullptr || match_recv_media_impl(m, i) != MNET_EMISMATCH) return MNET_OK;
  // The table now belongs to the new implementation. The second test prevents endless recursion
  // should it still name this function. The old instance is gone and must not be used here.
  if (m->ops.recv == nullptr || m->ops.recv == &recv) return MNET_OK;
  return m->ops.recv(m, pkt, flags);
}

s32 set_recv_maxdelay(mnet_media_t* m, u8 policy, u32 soft, u32 hard);

// Called with the read lock held and returns with it held. The loop binds the channel on the first
// pull after a start or reset and applies the receive settings; then the frame comes from the
// version the instance uses.
s32 app_recv(mnet_media_t* m, mnet_frame_t** out, u32) {
  if (m == nullptr || out == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  s32 rc = match_recv_media_impl(m, i);
  if (rc != MNET_OK) return rc;
  if (i->recv_enabled != 1) {
    MNET_LOG_E(m->entry, m->cfg.id, "handle %d not enable recv while app recv\n", m->cfg.id);
    return MNET_ENOTINITED;
  }
  while (i->channel == nullptr) {
    // A read lock cannot be turned into a write lock, so it is dropped first. Another thread may
    // act in between, hence the checks of the instance and the channel under the write lock.
    mnet_os_rwlock_unlock(m->lock);
    mnet_os_rwlock_wrlock(m->lock);
    // The instance may have been replaced while no lock was held.
    if (ins_of(m) != i) {
      mnet_os_rwlock_unlock(m->lock);
      mnet_os_rwlock_rdlock(m->lock);
      return MNET_EMISMATCH;
    }
    if (i->channel != nullptr) {
      mnet_os_rwlock_unlock(m->lock);
      mnet_os_rwlock_rdlock(m->lock);
      continue;
    }
    if (bind_channel(i, false) != MNET_OK) {
      mnet_os_rwlock_unlock(m->lock);
      mnet_os_rwlock_rdlock(m->lock);
      return MNET_ENOTINITED;
    }
    // Done once, at bind time, and for version 10 video alone.
    if (!m->cfg.audio && i->aj_ver == WEBRTC_MEDIA_AJ_VER_OLD) vic_of(i)->EnableFixTimestamp(true);
    // The setters act only on a bound channel, so values configured earlier reach the engine here.
    s32 r = set_nack(m, m->cfg.rtx, m->cfg.nack_mode);
    if (r != MNET_OK) MNET_LOG_W(m->entry, m->cfg.id, "set recv nack to %d failed with %d\n", m->cfg.rtx, r);
    if (m->cfg.audio && m->cfg.sync_type == MNET_MEDIA_SYNC_RECVPARAM && m->cfg.sync_groupid[0] != '\0') {
      voc_of(i)->SetFixedDelay(40);
    }
    r = set_recv_maxdelay(m, m->cfg.maxdelay_policy, m->cfg.softlimit, m->cfg.hardlimit);
    if (r != MNET_OK) {
      MNET_LOG_W(m->entry, m->cfg.id, "set recv maxdelay(policy=%u softlimit=%lu hardlimit=%lu) failed with %d\n",
                 (unsigned)m->cfg.maxdelay_policy, (unsigned long)m->cfg.softlimit, (unsigned long)m->cfg.hardlimit, r);
    }
    mnet_os_rwlock_unlock(m->lock);
    mnet_os_rwlock_rdlock(m->lock);
    // Going back to the read lock leaves another gap: the instance is checked here, the channel by
    // the loop condition.
    if (ins_of(m) != i) return MNET_EMISMATCH;
  }
  return m->cfg.audio ? get_audio_frame(i, out) : get_video_frame(i, out);
}

// Follows a change of the payload type to send: same engine kind keeps the
// instance, another kind switches the implementation (-9 to the caller).
s32 match_send_media_impl(mnet_media_t* m, webrtc_media_ins_t* i, u32 pt) {
  const u32 old_pt = m->cfg.media_type;
  if (pt == old_pt) return MNET_OK;
  // Only the low byte counts as payload type within the engine: 0x178 is taken as 120. The full
  // value goes to the rebind below.
  const u32 low = pt & 0xFFu;
  if (webrtc_ptype_known(low) && same_engine_kind(low, i->ptype)) {
    i->ptype = low;
    m->cfg.media_type = low;
    return MNET_OK;
  }
  MNET_LOG_I(m->entry, m->cfg.id, "switch send media impl: h=%d pt(old=%u new=%u)\n", m->cfg.id, old_pt, pt);
  // Unlike the receive side, this path runs under the write lock and takes that one again before
  // returning.
  mnet_os_rwlock_unlock(m->lock);
  const u32 send_enabled = i->send_enabled;
  s32 rc = media_rebind_impl(m, pt);
  if (rc != MNET_OK) {
    mnet_os_rwlock_wrlock(m->lock);
    MNET_LOG_E(m->entry, m->cfg.id, "create new instance fail %ld\n", (long)rc);
    return rc;
  }
  // The old instance is freed next. If the media still pointed to it, later calls would use freed
  // memory, so the process stops instead.
  if (ins_of(m) == i) {
    MNET_LOG_E(m->entry, m->cfg.id, "switch send media impl kept the old instance\n");
    std::abort();
  }
  // The old instance lets its channel go before the new one binds: both
  // may reach the engine through the same handle.
  webrtc_media_destroy_channel(i);
  free_ins(i);
  // Binds a channel for the new instance and applies the stored send settings to it.
  if (send_enabled) media_start_send(m);
  mnet_os_rwlock_wrlock(m->lock);
  return MNET_EMISMATCH;
}

s32 set_send_ptype(mnet_media_t* m, u32 pt, u32) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  s32 rc = match_send_media_impl(m, i, pt);
  // A switch of implementation is a success for this caller, but the instance pointer is no longer
  // valid after it.
  return rc == MNET_EMISMATCH ? MNET_OK : traced(rc);
}

s32 send_telephone_event(mnet_media_t* m, u8 event, u16 duration, u8 volume) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return traced(MNET_EINVAL);
  // Telephone events exist on voice channels only.
  if (!ins_audio(i)) return traced(MNET_ENOTSUPP);
  if (i->send_enabled != 1 || i->channel == nullptr) {
    mnet_printf("webrtc media send telephone event fail h=%d enable=%d\n", m->cfg.id, (int)i->send_enabled);
    return traced(MNET_ENOTINITED);
  }
  return voc_of(i)->SendTelephoneEvent(event, duration, volume) == 0 ? MNET_OK : traced(MNET_ERROR);
}

// Takes any number; the next pull decides whether it is served. For video, EnableFixTimestamp was
// settled when the channel was bound and is not revisited here.
s32 set_antijit_ver(mnet_media_t* m, u32 version) {
  if (m == nullptr || ins_of(m) == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  mnet_printf("change anti jitter version from %d to %d\n", (int)i->aj_ver, (int)version);
  i->aj_ver = version;
  return MNET_OK;
}

// The values are not stored. Without a channel the call succeeds without effect, and start_send or
// app_recv later applies what the configuration holds.
s32 set_nack(mnet_media_t* m, BOOL32 enable, u32 mode) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || (i->send_enabled != 1 && i->recv_enabled != 1) || i->channel == nullptr) return MNET_OK;
  if (ins_audio(i)) {
    voc_of(i)->EnableNack(enable != 0, 300, static_cast<int32_t>(mode));
  } else {
    vic_of(i)->EnableNack(enable != 0, static_cast<int32_t>(mode));
  }
  return MNET_OK;
}

s32 set_red(mnet_media_t* m, BOOL32 enable, media_red_cfg_t* cfg) {
  if (m == nullptr || cfg == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || !ins_audio(i)) return traced(MNET_ENOTSUPP);
  // Before sending starts the request is stored for start_send to apply; afterwards it goes
  // straight to the channel.
  if (i->send_enabled != 1 || i->channel == nullptr) {
    m->cfg.red_enable = enable ? TRUE : FALSE;
    m->cfg.red_cfg.red_ptype = cfg->red_ptype;
    return MNET_OK;
  }
  return voc_of(i)->SetFECStatus(enable != 0, static_cast<int32_t>(cfg->red_ptype)) == 0 ? MNET_OK
                                                                                          : traced(MNET_ERROR);
}

s32 set_red_count(mnet_media_t* m, u32 count) {
  if (m == nullptr) return traced(MNET_EINVAL);
  // Stored before any check, so the count is kept even when the call then reports MNET_ENOTSUPP
  // for video.
  m->cfg.red_count = count;
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || !ins_audio(i)) return traced(MNET_ENOTSUPP);
  if (i->send_enabled != 1 || i->channel == nullptr) return MNET_OK;
  return voc_of(i)->SetFECCount(static_cast<int32_t>(count)) == 0 ? MNET_OK : traced(MNET_ERROR);
}

s32 set_recv_avsync(mnet_media_t* video, mnet_media_t* audio) {
  // A missing media is passed as handle -1.
  return webrtc_avsync_channels(video != nullptr ? video->cfg.id : -1, audio != nullptr ? audio->cfg.id : -1);
}

s32 set_recv_maxdelay(mnet_media_t* m, u8 policy, u32 soft, u32 hard) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || !i->recv_enabled) return MNET_OK;
  // A policy outside 1 to 4 becomes 0, so 7 is handled like 0. The limits reach video channels
  // only; audio media accept the call without effect.
  const u32 p = (policy >= 1 && policy <= 4) ? policy : 0;
  if (!ins_audio(i) && i->channel != nullptr) vic_of(i)->SetMaxE2EDelay(p, soft, hard);
  return MNET_OK;
}

// Acts on a bound voice channel that is receiving. In other cases the delay is neither stored nor
// reported as refused.
s32 set_recv_fixeddelay(mnet_media_t* m, u32 delay_ms) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i != nullptr && ins_audio(i) && i->recv_enabled && i->channel != nullptr) {
    voc_of(i)->SetFixedDelay(static_cast<int32_t>(delay_ms));
  }
  return MNET_OK;
}

// Tells whether a complete key frame is waiting, without taking it. Audio, or a media not yet
// bound, gives FALSE with MNET_OK.
s32 get_recv_frame(mnet_media_t* m, BOOL32* out) {
  if (m == nullptr || out == nullptr) return traced(MNET_EINVAL);
  *out = FALSE;
  webrtc_media_ins_t* i = ins_of(m);
  if (i != nullptr && !ins_audio(i) && i->recv_enabled && i->channel != nullptr) {
    *out = vic_of(i)->HasCompleteKeyFrame() ? TRUE : FALSE;
  }
  return MNET_OK;
}

s32 set_send_mtu(mnet_media_t* m, u16 mtu) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  // Unlike set_nack this fails without a channel, which is why start_send binds before calling it.
  if (i == nullptr || i->channel == nullptr) return traced(MNET_ERROR);
  const int32_t r = ins_audio(i) ? voc_of(i)->SetMaxTransferUnit(mtu) : vic_of(i)->SetMaxTransferUnit(mtu);
  return r == 0 ? MNET_OK : traced(MNET_ERROR);
}

s32 set_send_overhead(mnet_media_t* m, u8 bytes) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || i->channel == nullptr) return traced(MNET_ERROR);
  const int32_t r = ins_audio(i) ? voc_of(i)->SetTransportOverhead(false, false, 0, bytes)
                                 : vic_of(i)->SetTransportOverhead(false, false, 0, bytes);
  return r == 0 ? MNET_OK : traced(MNET_ERROR);
}

// Returns 0 also when there is no channel to ask, so 0 does not prove that a stream starts there.
u32 get_send_start_ts(mnet_media_t* m) {
  if (m == nullptr) return 0;
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr || i->channel == nullptr) return 0;
  if (ins_audio(i)) return voc_of(i)->StartTimestamp();
  webrtc::ModuleRtpRtcpImpl* rtp = vic_of(i)->GetVideoRtpRtcp();
  return rtp != nullptr ? rtp->StartTimestamp() : 0;
}

// Only voice channels take the value; for video, or before a bind, it is ignored with MNET_OK.
s32 set_send_start_ts(mnet_media_t* m, u32 ts) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i != nullptr && ins_audio(i) && i->channel != nullptr) return traced(voc_of(i)->SetStartTimestamp(ts));
  return MNET_OK;
}

s32 set_send_seq_number(mnet_media_t* m, u16 seq) {
  if (m == nullptr) return traced(MNET_EINVAL);
  webrtc_media_ins_t* i = ins_of(m);
  if (i == nullptr) return MNET_OK;
  // Remembered for every kind, and printed by dump, though only a bound voice channel is told the
  // number.
  i->start_seq = seq;
  if (ins_audio(i) && i->channel != nullptr) return traced(voc_of(i)->SetSequenceNumber(seq));
  return MNET_OK;
}

s32 dump(mnet_media_t* m) {
  if (m == nullptr) return MNET_OK;
  webrtc_media_ins_t* i = ins_of(m);
  const mnet_media_cfg_t& c = m->cfg;
  mnet_printf("media info --------------------------------\n");
  mnet_printf(
      "id=%d send=%d media_type=%u impl_type=webrtc bitrate=%u max_bitrate=%u max_frame_rate=%u max_frame_size=%u\n"
      "audio=%d rtx=%d nack_mode=%d red(enable=%d count=%lu) uep=%d\nmax_delay(policy=%lu softlimit=%lu "
      "hardlimit=%lu) mtu=%d postprocess=0x%x\nsync_type=%u sync_groupid=%s\n",
      c.id, c.send, c.media_type, c.bitrate, c.max_bitrate, c.max_frame_rate, c.max_frame_size, c.audio, c.rtx,
      (int)c.nack_mode, c.red_enable, (unsigned long)c.red_count, c.uep, (unsigned long)c.maxdelay_policy,
      (unsigned long)c.softlimit, (unsigned long)c.hardlimit, (int)c.mtu, (unsigned)c.postprocess, c.sync_type,
      c.sync_groupid);
  if (!c.audio) mnet_printf("video resolution: %hu x %hu profile_type=%d\n", c.width, c.height, (int)c.profile_type);
  // The configuration above prints without an instance; the lines below need one.
  if (i == nullptr) return MNET_OK;
  mnet_printf("send=%d recv=%d send_freq=%d recv_freq=%d ts_mod=%d pacms=%d pacts=%u start_ts=0x%x start_seq=0x%x\n",
              (int)i->send_enabled, (int)i->recv_enabled, (int)c.send_freq, (int)i->recv_khz, (int)c.ts_mod,
              (int)c.pacms, c.pacts, get_send_start_ts(m), (unsigned)i->start_seq);
  mnet_printf("anti_jitter_ver=%d\n", (int)i->aj_ver);
  if (!c.audio) {
    if (c.send) {
      mnet_printf("keyframe send cnt = %d\n", (int)c.keyframe_send_cnt);
    } else {
      mnet_printf("keyframe recv cnt = %d\n", (int)c.keyframe_recv_cnt);
    }
  }
  return MNET_OK;
}

// MNET_AJ_VER: exactly two decimal digits naming 10 or 11.
void read_aj_ver() {
  // Set first, so an unset or refused variable leaves version 11.
  g_aj_ver = WEBRTC_MEDIA_AJ_VER;
  const char* v = std::getenv("MNET_AJ_VER");
  if (v == nullptr) return;
  // Each test runs only if the previous character was a digit, so a short string is not read past
  // its end. "10" passes, while "011" and "9" are refused.
  const bool two_digits = v[0] >= '0' && v[0] <= '9' && v[1] >= '0' && v[1] <= '9' && v[2] == '\0';
  const u32 n = two_digits ? static_cast<u32>((v[0] - '0') * 10 + (v[1] - '0')) : 0;
  if (!two_digits || (n != WEBRTC_MEDIA_AJ_VER_OLD && n != WEBRTC_MEDIA_AJ_VER)) {
    MNET_LOG_E(nullptr, -1, "anti jitter version wrongly set to %s\n", v);
    return;
  }
  g_aj_ver = n;
  mnet_printf("anti jitter version set to %d\n", (int)n);
}

}  // namespace webrtc_media

u32 webrtc_media_antijit_ver() { return webrtc_media::g_aj_ver; }

// The range check must come first: bitset::test throws for an index of 128 or more, and an
// undecided type may be that large.
bool webrtc_ptype_is_audio(u32 pt) { return pt < 128 && webrtc_media::g_audio_set.test(pt); }
bool webrtc_ptype_is_video(u32 pt) { return pt < 128 && webrtc_media::g_video_set.test(pt); }
bool webrtc_ptype_known(u32 pt) { return webrtc_ptype_is_audio(pt) || webrtc_ptype_is_video(pt); }

// Prepares version 10 for a fresh start: the frame rate is classified anew and no backlog is asked
// for until then. With drain_high at 0 the drain check is off until the next audio run sets both
// limits.
void webrtc_media_reset_recv_state(webrtc_media_ins_t* i) {
  i->run_start_ms = 0;
  i->run_base_stamp = 0;
  i->wait_start_ms = 0;
  i->wait_stamp = 0;
  i->wait_credit_ms = 0;
  i->first_frame_ms = 0;
  i->drain = 0;
  i->drain_high = 0;
  i->rate_pending = 1;
  i->no_backlog = 1;
  i->drain_low = 1;
}

// Releases what bind_channel took and clears all timing and numbering, so the next bind starts
// from nothing. Calling it again is harmless, because without a channel it returns at once.
s32 webrtc_media_destroy_channel(webrtc_media_ins_t* i) {
  if (i == nullptr || i->channel == nullptr) return MNET_OK;
  i->channel = nullptr;
  i->recv_buf = nullptr;
  i->last_seq = 0;
  i->frame_seq = 0;
  i->run_base_stamp = 0;
  i->run_wraps = 0;
  i->run_start_ms = 0;
  i->last_extract_ms = 0;
  i->drain = 0;
  i->drain_high = 0;
  i->drain_low = 0;
  i->wait_stamp = 0;
  i->wait_start_ms = 0;
  i->wait_credit_ms = 0;
  i->rate_pending = 0;
  i->first_frame_ms = 0;
  i->no_backlog = 0;
  // The handle must be the one the channel was bound with, since the hold is given back by handle
  // and not by pointer.
  const s32 h = i->media->cfg.id;
  if (webrtc_media::ins_audio(i)) {
    // The hold from bind_channel goes back first, then the channel of this handle is aborted.
    mnet_put_audio_channel(h);
    mnet_abort_audio_channel(h);
  } else {
    mnet_put_video_channel(h);
    mnet_abort_video_channel(h);
  }
  webrtc_media::free_pending(i);
  return MNET_OK;
}

// Fills the operation table, registers it, then reads the version and builds the payload sets. The
// registration result is kept to the end, so the sets are filled even if it failed.
s32 webrtc_media_init() {
  webrtc_media::g_impl = mnet_media_t{};
  webrtc_media::g_impl.name = "WEBRTC_MEDIA";
  mnet_list_init(&webrtc_media::g_impl.node);
  mnet_media_ops_t& o = webrtc_media::g_impl.ops;
  o.create_instance = webrtc_media::create_instance;
  o.destroy_instance = webrtc_media::destroy_instance;
  o.start_send = webrtc_media::start_send;
  o.stop_send = webrtc_media::stop_send;
  o.reset_send = webrtc_media::reset_send;
  o.start_recv = webrtc_media::start_recv;
  o.stop_recv = webrtc_media::stop_recv;
  o.reset_recv = webrtc_media::reset_recv;
  o.recv = webrtc_media::recv;
  o.app_send = webrtc_media::app_send;
  o.app_recv = webrtc_media::app_recv;
  o.send_telephone_event = webrtc_media::send_telephone_event;
  o.set_antijit_ver = webrtc_media::set_antijit_ver;
  o.set_send_ptype = webrtc_media::set_send_ptype;
  o.set_nack = webrtc_media::set_nack;
  o.set_red = webrtc_media::set_red;
  o.set_red_count = webrtc_media::set_red_count;
  o.set_uep = webrtc_media::set_uep;
  o.set_recv_avsync = webrtc_media::set_recv_avsync;
  o.set_recv_maxdelay = webrtc_media::set_recv_maxdelay;
  o.get_recv_frame = webrtc_media::get_recv_frame;
  o.set_recv_fixeddelay = webrtc_media::set_recv_fixeddelay;
  o.set_send_mtu = webrtc_media::set_send_mtu;
  o.set_send_overhead = webrtc_media::set_send_overhead;
  o.get_send_start_ts = webrtc_media::get_send_start_ts;
  o.set_send_start_ts = webrtc_media::set_send_start_ts;
  o.set_send_seq_number = webrtc_media::set_send_seq_number;
  o.dump = webrtc_media::dump;
  s32 rc = media_register_impl(&webrtc_media::g_impl);
  webrtc_media::read_aj_ver();
  // Emptied first so that init can run twice: insert aborts the process on a value already
  // present.
  webrtc_media::g_video_set.reset();
  webrtc_media::g_audio_set.reset();
  for (u32 pt : {106u, 108u}) webrtc_media::insert(webrtc_media::g_video_set, pt);
  for (u32 pt : {0u, 98u, 100u, 120u, 127u, 11u, 13u, 9u, 109u}) webrtc_media::insert(webrtc_media::g_audio_set, pt);
  return webrtc_media::traced(rc);
}
