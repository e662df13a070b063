#pragma once
// The dynamic media implementation "DYN_MEDIA": it stands in for a media
// whose payload type is not known yet (255). It remembers the start and
// stop requests and, at the first frame sent, the first pull or the first
// packet, lets the registry make the real implementation for the payload
// type it learnt, replays what it remembered onto it and frees itself.

#include "source/media/mnet_media.h"

struct dyn_media_ins_t {
  mnet_media_t* media;
  u32 send_enabled;
  u32 recv_enabled;
};

// Registers the implementation; the registration's result.
s32 dyn_media_init();
