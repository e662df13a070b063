// The upper links of an entry's receive chain (packetizer -> media), the
// checksum check of delivered frames and the automatic pairing of video and
// audio receive entries for A/V sync.

#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"

namespace mnet_recv_task_links {

constexpr s32 kSyncIdMax = 256;

bool media_is_audio(const mnet_media_t* m) { return m && m->cfg.audio; }

bool has_audio_media(const mnet_entry_t* e) { return media_is_audio(e->send_media) || media_is_audio(e->recv_media); }

// A receive entry that can be paired: receive packetizer, receiving
// started, and audio media (want_audio) or no audio media on either side.
bool pairable(const mnet_entry_t* e, bool want_audio) {
  if (!e || !e->recv_packetizer || !e->recv_started) return false;
  return has_audio_media(e) == want_audio;
}

struct SyncId {
  char bytes[kSyncIdMax];
  s32 len = 0;
};

bool read_id(mnet_entry_t* e, SyncId* id) {
  id->len = kSyncIdMax;
  if (packetizer_get_remote_avsync_id(e->recv_packetizer, id->bytes, &id->len) != MNET_OK || id->len <= 0) {
    id->len = 0;
    return false;
  }
  return true;
}

bool same_id(const SyncId& a, const SyncId& b) { return a.len == b.len && std::memcmp(a.bytes, b.bytes, a.len) == 0; }

struct Walk {
  mnet_entry_t* self;
  SyncId id;
  s32 result = MNET_ENOENT;
  bool done = false;
};

void visit(mnet_entry_t* cand, void* ctx) {
  auto* w = static_cast<Walk*>(ctx);
  if (w->done || cand == w->self || !pairable(cand, true)) return;
  SyncId cid;
  if (!read_id(cand, &cid) || !same_id(cid, w->id)) {
    w->result = MNET_ENOENT;
    return;
  }
  // The pace task holds the video entry's write lock.
  const s32 rc = mnet_pair_recv_avsync(w->self, static_cast<MNET_HANDLE>(w->self->handle),
                                       static_cast<MNET_HANDLE>(cand->handle));
  if (rc == MNET_OK) {
    w->self->avsync_paired = 1;
    mnet_mark_recv_avsync(cand, w->self, 1);
  } else if (rc != MNET_EMISMATCH) {
    w->self->avsync_paired = 0;
    mnet_mark_recv_avsync(cand, w->self, 0);
  }
  w->result = rc;
  w->done = true;
}

}  // namespace mnet_recv_task_links

s32 mnet_packetizer_recv_cb(void* link, mnet_pkt_t* pkt, s32 arg) {
  auto* media = static_cast<mnet_media_t*>(link);
  if (!media || !pkt || !media->entry) return MNET_EINVAL;
  mnet_entry_t* entry = media->entry;
  mnet_hold_entry(entry);
  s32 rc = hook_call(MNET_HOOK_RECV_PACKETIZER, entry, pkt, 0);
  if (rc != MNET_ECONSUMED) rc = media_recv(media, pkt, static_cast<u32>(arg));
  mnet_put_entry(entry);
  return rc;
}

s32 mnet_verify_csum(mnet_entry_t* entry, mnet_frame_t* frame) {
  if (!entry || !frame || !entry->verify_data) return MNET_OK;
  const int h = static_cast<int>(entry->handle);
  if (!frame->checksum_checked) {
    MNET_LOG_E(entry, h, "Frame csum error: invalid csum, ts %lu\n", static_cast<unsigned long>(frame->capture_ts));
    return MNET_OK;
  }
  if (!mnet_is_video_ptype(frame->media_type) || !frame->complete) return MNET_OK;
  if (frame->checksum_present) {
    const u16 actual = frame->data ? mnet_crc16(frame->data, frame->data_size) : mnet_crc16(nullptr, 0);
    if (actual != frame->checksum)
      MNET_LOG_E(entry, h, "Frame csum error: unmatched csum, expected %u actual %u ts %lu\n",
                 static_cast<unsigned>(frame->checksum), static_cast<unsigned>(actual),
                 static_cast<unsigned long>(frame->capture_ts));
  } else {
    MNET_LOG_E(entry, h, "Frame csum error: no csum, ts %lu\n", static_cast<unsigned long>(frame->capture_ts));
  }
  return MNET_OK;
}

s32 mnet_auto_avsync_pair(mnet_entry_t* entry) {
  using namespace mnet_recv_task_links;
  if (!pairable(entry, false)) return MNET_EINVAL;
  if (entry->avsync_peer != -1) {
    s32 rc = MNET_EINVAL;
    mnet_entry_t* peer = mnet_get_entry(static_cast<MNET_HANDLE>(entry->avsync_peer));
    if (peer) {
      SyncId a, b;
      if (!pairable(peer, true))
        rc = MNET_ENOENT;
      else if (!read_id(entry, &a) || !read_id(peer, &b))
        rc = MNET_ENOTINITED;
      else if (!same_id(a, b))
        rc = MNET_EMISMATCH;
      else
        rc = mnet_pair_recv_avsync(entry, static_cast<MNET_HANDLE>(entry->handle),
                                   static_cast<MNET_HANDLE>(peer->handle));
      mnet_put_entry(peer);
    }
    if (rc == MNET_OK) {
      entry->avsync_paired = 1;
      return MNET_OK;
    }
    mnet_pair_recv_avsync(entry, static_cast<MNET_HANDLE>(entry->handle), -1);
    entry->avsync_paired = 0;
  }
  Walk w;
  w.self = entry;
  if (!read_id(entry, &w.id)) return MNET_OK;
  mnet_for_each_entry(visit, &w);
  return w.result;
}

s32 mnet_auto_avsync_unpair(mnet_entry_t* entry) {
  using namespace mnet_recv_task_links;
  if (!entry || !entry->avsync_paired || entry->avsync_peer == -1 || has_audio_media(entry)) return MNET_EINVAL;
  const MNET_HANDLE peer_handle = static_cast<MNET_HANDLE>(entry->avsync_peer);
  // The pace task holds the entry's write lock.
  mnet_pair_recv_avsync(entry, static_cast<MNET_HANDLE>(entry->handle), -1);
  entry->avsync_paired = 0;
  if (mnet_entry_t* peer = mnet_get_entry(peer_handle)) {
    mnet_mark_recv_avsync(peer, entry, 0);
    mnet_put_entry(peer);
  }
  return MNET_OK;
}
