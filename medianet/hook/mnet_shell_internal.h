#pragma once
// What the shell command files share: the walk over entries and the kind
// tests of an entry.

#include "core/mnet_api.h"
#include "hook/mnet_shell.h"
#include "source/media/mnet_media.h"

namespace mnet_shell_walk {

inline bool IsSend(const mnet_entry_t* e) { return e->send_packetizer != nullptr; }
inline bool IsRecv(const mnet_entry_t* e) { return e->recv_packetizer != nullptr; }
// The media objects and the started flags change under the entry's lock:
// these read them under its read lock (callers do not hold it).
// An audio entry: its send or its receive media is an audio media.
inline bool IsAudio(mnet_entry_t* e) {
  mnet_entry_rdlock(e);
  const bool audio = (e->send_media != nullptr && e->send_media->cfg.audio) ||
                     (e->recv_media != nullptr && e->recv_media->cfg.audio);
  mnet_entry_unlock(e);
  return audio;
}
inline bool IsVideo(mnet_entry_t* e) { return !IsAudio(e); }
inline u32 Started(mnet_entry_t* e, bool recv) {
  mnet_entry_rdlock(e);
  const u32 v = recv ? e->recv_started : e->send_started;
  mnet_entry_unlock(e);
  return v;
}
// The payload type of the entry's receive or send media (0 without one).
inline u32 MediaType(mnet_entry_t* e, bool recv) {
  mnet_entry_rdlock(e);
  mnet_media_t* m = recv ? e->recv_media : e->send_media;
  const u32 t = m != nullptr ? m->cfg.media_type : 0;
  mnet_entry_unlock(e);
  return t;
}

// Calls f(handle, entry) for the entry of `handle`, or for handle 0 for
// every entry in use in handle order; each call holds a reference.
template <class F>
void Each(MNET_HANDLE handle, F&& f) {
  if (handle != 0) {
    mnet_entry_t* e = mnet_get_entry(handle);
    if (e == nullptr) return;
    f(handle, e);
    mnet_put_entry(e);
    return;
  }
  for (MNET_HANDLE h = mnet_shell_next_handle(1); h > 0; h = mnet_shell_next_handle(h + 1)) {
    mnet_entry_t* e = mnet_get_entry(h);
    if (e == nullptr) continue;
    f(h, e);
    mnet_put_entry(e);
  }
}

// A text argument of the running shell command: the text, or null when the
// word is no text the shell parsed (a number, or nothing).
const char* TextArg(intptr_t value);

}  // namespace mnet_shell_walk
