#pragma once
// Helpers shared by the send-side and receive-side handle operations of the
// core (frame sending, the settings, the conference mode and the send
// policy). They work on an entry the caller already holds, under the lock
// mode each names; the public operations are in core/mnet_api.h.

#include "common/mnet_types.h"
#include "core/mnet_api.h"

struct mnet_entry_t;
struct mnet_packetizer_t;
struct mnet_send_receiver_t;

// The value a sent frame hands the send policy: its data size in the upper
// 32 bits, its payload type in the lower.
typedef u64 policy_ext_t;

// Non-zero when the entry's send media, or else its receive media, is an
// audio media. The caller holds the entry's lock (either mode).
BOOL32 mnet_entry_carries_audio(const mnet_entry_t* entry);
// Non-zero when either of the entry's media is an audio media (an entry
// that sends video and receives audio has one). The caller holds the
// entry's lock (either mode).
BOOL32 mnet_entry_has_audio_media(const mnet_entry_t* entry);

// The receivers of the entry's sent stream from its send packetizer, up to
// *count records; *count is set to 0 on any failure. The caller holds the
// entry's lock (either mode). -3 without a send packetizer, else the
// packetizer's result.
s32 mnet_entry_send_receivers(mnet_entry_t* entry, u32* count, mnet_send_receiver_t* table);

// The per-frame policy check of a sent frame: keeps the policy's last
// capture time (refreshed every 200 ms of capture time) and, at most once per
// 1000 ms of capture time, reports a QoS setting of the send adapter that
// does not suit the media kind. -3 without a send packetizer, send policy or
// send RTP adapter; else 0. Takes the entry's write lock.
s32 mnet_update_send_policy(mnet_entry_t* entry, policy_ext_t ext, u64 capture_ms);

// The origin tag (the packet's injected_at word) of a complete RTP packet
// the application hands in with mnet_send_rtp_packet.
#define MNET_PKT_TYPE_APP_RTP 11u
// The fields of such a packet that the packetizer finds in its layer area,
// after the frame-end word.
struct mnet_app_rtp_fields_t {
  u32 frame_end;
  u8 ptype;
  u8 ssrc[4];
  u8 seq[2];
  u32 timestamp;
};

// ---- the access pattern of a handle operation ----------------------------------------
namespace mnet_send_access {

enum LockMode { kNone = 0, kRead = 1, kWrite = 2 };

// Looks the handle up (-3 when it names no instance), takes the entry's lock
// in `mode`, runs fn(entry), releases the lock and drops the reference.
// The caller traces the result, so that the trace names the operation.
template <class Fn>
s32 with_entry(MNET_HANDLE handle, LockMode mode, Fn&& fn) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) return MNET_EINVAL;
  if (mode == kWrite) {
    mnet_entry_wrlock(entry);
  } else if (mode == kRead) {
    mnet_entry_rdlock(entry);
  }
  const s32 rc = fn(entry);
  if (mode != kNone) mnet_entry_unlock(entry);
  mnet_put_entry(entry);
  return rc;
}

}  // namespace mnet_send_access

// A failing result's trace line, naming the calling operation.
#define MNSEND_TRACE(handle, rc)                      \
  do {                                                \
    if ((rc) < 0) MNET_LOG_TRACE_RET((handle), (rc)); \
  } while (0)
