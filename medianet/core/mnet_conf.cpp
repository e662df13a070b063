// Conference mode, VBR and policy modes, A/V sync parameters, key-frame
// requests and the periodic send work of an entry.
//
// The conference mode goes to the entry's send policy and decides the
// receive jitter-buffer delay policy of a receive entry and the VBR mode of a
// send entry:
//
//   buffer  burst   receive delay policy (soft limit)   send VBR mode (ratio)
//   1       any     quality (0)                         0 (0)
//   2       0, 1    balance (0)                         1 (100)
//   2       2       balance (20)                        1 (115)
//   2       3       balance (20)                        1 (160 on channel type 2, else 130)
//   2       4       balance (10)                        1 (160 on channel type 2, else 130)

#include "common/mnet_log.h"
#include "common/mnet_types.h"
#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "core/mnet_policy.h"
#include "core/mnet_send.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/mnet_transport.h"

namespace mnet_conf {

using mnet_send_access::kNone;
using mnet_send_access::kRead;
using mnet_send_access::kWrite;
using mnet_send_access::with_entry;

constexpr u32 kMaxTotalBw = 104857600u;
// Receive delay policies.
constexpr u8 kMaxDelayQuality = 1;
constexpr u8 kMaxDelayBalance = 4;

mnet_nadp_t* send_rtp_nadp(const mnet_entry_t* e) { return e->send_rtp_channel ? e->send_rtp_channel->nadp : nullptr; }

bool conf_mode_valid(s32 cloud, s32 call, s32 buffer, s32 burst, u32 total_bw) {
  return cloud >= 1 && cloud <= 4 && (call == 1 || call == 2) && (buffer == 1 || buffer == 2) && burst >= 0 &&
         burst <= 4 && total_bw <= kMaxTotalBw;
}

u32 soft_limit_of(s32 burst) {
  if (burst == 2 || burst == 3) return 20;
  if (burst == 4) return 10;
  return 0;
}

u32 vbr_ratio_of(s32 burst, s32 channel_type) {
  if (burst == 3 || burst == 4) return channel_type == 2 ? 160u : 130u;
  if (burst == 2) return 115;
  return 100;
}

// The redundancy level for a smoothed loss percentage; -1 inside the gaps
// between the bands, where the level stays as it is.
s32 red_level_of(float loss) {
  if (loss < 20.0f) return 0;
  if (loss > 25.0f && loss < 34.0f) return 1;
  if (loss > 39.0f && loss < 55.0f) return 2;
  if (loss > 60.0f) return 3;
  return -1;
}

constexpr u32 kRedCount[4] = {1, 2, 4, 6};

}  // namespace mnet_conf

namespace mncf = mnet_conf;

// ---- conference mode -----------------------------------------------------------------------

s32 mnet_set_conf_mode(MNET_HANDLE handle, s32 cloud_mode, s32 call_mode, s32 buffer_mode, s32 burst_mode,
                       u32 total_bw, s32 channel_type) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!mncf::conf_mode_valid(cloud_mode, call_mode, buffer_mode, burst_mode, total_bw)) {
    MNET_LOG_E(entry, handle, "invalid param!\n");
    mnet_put_entry(entry);
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(entry);
  const bool recv_entry = entry->recv_packetizer != nullptr;
  const bool send_entry = entry->send_packetizer != nullptr;
  s32 rc = MNET_ENOTINITED;
  if (entry->policy) {
    const mnet_conf_mode_t mode{cloud_mode, call_mode, total_bw, buffer_mode, burst_mode, channel_type};
    rc = policy_set_conf_mode(entry->policy, &mode);
  }
  mnet_entry_unlock(entry);
  if (rc != MNET_OK) {
    MNET_LOG_E(entry, handle, "[h=%d] policy_set_conf_mode error!\n", handle);
  } else {
    if (recv_entry) {
      if (buffer_mode == 1) {
        rc = mnet_set_recv_maxdelay(handle, mncf::kMaxDelayQuality, 0, 0);
        if (rc != MNET_OK) MNET_LOG_E(entry, handle, "[h=%d] MNET_MAX_DELAY_QUALITY error!\n", handle);
      } else {
        rc = mnet_set_recv_maxdelay(handle, mncf::kMaxDelayBalance, mncf::soft_limit_of(burst_mode), 0);
        if (rc != MNET_OK) MNET_LOG_E(entry, handle, "[h=%d] MNET_MAX_DELAY_BALANCE error!\n", handle);
      }
    }
    if (rc == MNET_OK && send_entry) {
      if (buffer_mode == 1) {
        rc = mnet_set_vbr_mode(handle, 0, 0);
      } else {
        rc = mnet_set_vbr_mode(handle, 1, mncf::vbr_ratio_of(burst_mode, channel_type));
      }
      if (rc != MNET_OK) MNET_LOG_E(entry, handle, "[h=%d] mnet_set_vbr_mode error!\n", handle);
    }
  }
  mnet_put_entry(entry);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_conf_mode(MNET_HANDLE handle, s32* cloud_mode, s32* call_mode, s32* buffer_mode, s32* burst_mode,
                       u32* total_bw, s32* channel_type) {
  const s32 rc = mncf::with_entry(handle, mncf::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->policy) return MNET_ENOTINITED;
    mnet_conf_mode_t mode{};
    const s32 r = policy_get_conf_mode(e->policy, &mode);
    if (r != MNET_OK) return r;
    if (cloud_mode) *cloud_mode = mode.cloud_mode;
    if (call_mode) *call_mode = mode.call_mode;
    if (buffer_mode) *buffer_mode = mode.buffer_mode;
    if (burst_mode) *burst_mode = mode.burst_mode;
    if (total_bw) *total_bw = mode.total_bw;
    if (channel_type) *channel_type = mode.channel_type;
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- VBR and policy modes of the send adapter ------------------------------------------------

s32 mnet_set_vbr_mode(MNET_HANDLE handle, s32 mode, u32 ratio) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  if (mode >= 3) {
    MNET_LOG_E(entry, handle, "vbrmode is wrong!\n");
    rc = MNET_EINVAL;
  } else {
    mnet_entry_wrlock(entry);
    mnet_nadp_t* n = mncf::send_rtp_nadp(entry);
    if (!n) {
      rc = MNET_ENOTINITED;
    } else {
      mnet_vbr_cfg_t cfg{mode, ratio};
      rc = nadp_set_aqos_vbr(n, &cfg);
    }
    mnet_entry_unlock(entry);
  }
  mnet_put_entry(entry);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_vbr_mode(MNET_HANDLE handle, s32* mode, u32* ratio) {
  const s32 rc = mncf::with_entry(handle, mncf::kRead, [&](mnet_entry_t* e) -> s32 {
    mnet_nadp_t* n = mncf::send_rtp_nadp(e);
    if (!n) return MNET_ENOTINITED;
    mnet_vbr_cfg_t cfg{};
    const s32 r = nadp_get_aqos_vbr(n, &cfg);
    if (r == MNET_OK) {
      if (mode) *mode = cfg.vbr_mode;
      if (ratio) *ratio = cfg.vbr_ratio;
    }
    return r;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_policy_mode(MNET_HANDLE handle, s32 mode, u32 value) {
  const s32 rc = mncf::with_entry(handle, mncf::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_nadp_t* n = mncf::send_rtp_nadp(e);
    if (!n) return MNET_ENOTINITED;
    mnet_aqos_policy_cfg_t cfg{mode, value};
    return nadp_set_aqos_policy(n, &cfg);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _mnet_get_vbr_status(MNET_HANDLE handle, mnet_vbr_status_t* out) {
  const s32 rc = mncf::with_entry(handle, mncf::kNone, [&](mnet_entry_t* e) -> s32 {
    mnet_nadp_t* n = mncf::send_rtp_nadp(e);
    if (!n) return MNET_ENOTINITED;
    if (!out) return MNET_EINVAL;
    mnet_vbr_status_t st{};
    const s32 r = nadp_get_aqos_vbr_status(n, &st);
    if (r == MNET_OK) *out = st;
    return r;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- A/V sync parameters -------------------------------------------------------------------

s32 mnet_set_sync_param(MNET_HANDLE handle, mnet_sync_cfg_t* cfg) {
  if (!cfg) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  bool untouched = false;
  const s32 rc = mncf::with_entry(handle, mncf::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!mnet_entry_has_audio_media(e) && cfg->type != 0) return MNET_EINVAL;
    if (!e->send_packetizer) {
      // Nothing to synchronise on a receive-only entry: reported, not failed.
      untouched = true;
      return MNET_OK;
    }
    if (!e->send_media) return MNET_EINVAL;
    mnet_media_t* media = e->send_media;
    media_ref(media);
    s32 r = packetizer_set_sync_cfg(e->send_packetizer, cfg);
    if (r == MNET_OK) r = media_set_sync_cfg(media, cfg);
    media_unref(media);
    return r;
  });
  if (untouched) MNSEND_TRACE(handle, MNET_EINVAL);
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- key-frame requests --------------------------------------------------------------------

s32 mnet_request_keyframe(MNET_HANDLE handle) {
  return mncf::with_entry(handle, mncf::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    return packetizer_request_keyframe(e->recv_packetizer);
  });
}

s32 mnet_set_keyframe_request_cb(MNET_HANDLE handle, mnet_keyframe_request_cb cb, void* user) {
  return mncf::with_entry(handle, mncf::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_set_keyframe_request_cb(e->send_packetizer, cb, user);
  });
}

s32 mnet_respond_keyframe_request(MNET_HANDLE handle) {
  return mncf::with_entry(handle, mncf::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_respond_keyframe_request(e->send_packetizer);
  });
}

s32 mnet_set_keyframe_request_type(MNET_HANDLE handle, s32 type) {
  return mncf::with_entry(handle, mncf::kWrite, [&](mnet_entry_t* e) -> s32 {
    if ((type != 1 && type != 2) || e->send_packetizer || !e->recv_packetizer) return MNET_EINVAL;
    return packetizer_set_keyframe_request_type(e->recv_packetizer, type);
  });
}

// ---- the periodic send work ------------------------------------------------------------------

s32 _mnet_process_send_timers(mnet_entry_t* entry) {
  if (!entry) return 0;
  mnet_entry_wrlock(entry);
  // Checked again after every step that may release the lock: the policy's
  // VBR decision lets the lock go around the adapter call.
  if (!entry->send_packetizer || !entry->policy) {
    mnet_entry_unlock(entry);
    return 0;
  }
  const u64 now_ms = mnet_time_us() / 1000;
  mnet_policy_t* policy = entry->policy;
  (void)policy_process_send_timers(policy, now_ms);
  mnet_packetizer_t* pk = entry->send_packetizer;
  // The repairs of a block the timer closes (they skip the send queue) and
  // what the queues let go below leave together, in order, in as few system
  // calls as the transport can make of them.
  transport_send_batch_begin();
  if (pk) (void)packetizer_process_send_timers(pk, now_ms);

  // The audio redundancy count follows the smoothed loss, with gaps between
  // the bands so that a loss at a boundary does not flap the level.
  mnet_media_t* media = entry->send_media;
  if (pk && media && mnet_entry_has_audio_media(entry) && media->cfg.red_enable) {
    const s32 level = mncf::red_level_of(pk->send_data_statis.smooth_loss);
    if (level >= 0 && static_cast<u32>(level) != policy->red_level) {
      if (media_set_red_count(media, mncf::kRedCount[level]) == MNET_OK) policy->red_level = static_cast<u32>(level);
    }
  }

  // The adapters' send queues.
  mnet_netchannel_t* order[4] = {entry->recv_rtcp_channel, entry->send_rtcp_channel, entry->send_rtp_channel,
                                 entry->recv_rtp_channel};
  for (mnet_netchannel_t* ch : order) {
    if (ch && ch->nadp) (void)nadp_send(ch->nadp, nullptr, 0);
  }
  (void)transport_send_batch_end();
  mnet_entry_unlock(entry);
  return 1;
}
