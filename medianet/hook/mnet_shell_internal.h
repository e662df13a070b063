#pragma once
// What the shell command files share: the walk over entries and the kind
// tests of an entry.

#include "core/mnet_api.h"
#include "hook/mnet_shell.h"
#include "source/media/mnet_media.h"

namespace mnet_shell_walk {

inline bool IsSend(const mnet_entry_t* e) { return e->send_packetizer != nullptr; }
inline bool IsRecv(const mnet_entry_t* e) { return e->recv_packetizer != nullptr; }
// An audio entry: its send or its receive media is an audio media.
inline bool IsAudio(const mnet_entry_t* e) {
  return (e->send_media != nullptr && e->send_media->cfg.audio) ||
         (e->recv_media != nullptr && e->recv_media->cfg.audio);
}
inline bool IsVideo(const mnet_entry_t* e) { return !IsAudio(e); }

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
