// Receive control, the receive remotes and callbacks of an entry, the
// channel address set-up shared with the send side, and the family of
// settings that forward to the entry's media, packetizer, adapter or
// transport.
//
// Every receive remote registered with a transport's multiplexer holds one
// reference on the entry, so that a receive task that finds the channel
// there can use it without the entry's lock; removing the remote gives the
// reference back.

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "core/mnet_send.h"
#include "core/mnet_task.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/transport/mnet_transport.h"

namespace mnet_recvcfg {

using mnet_send_access::kNone;
using mnet_send_access::kRead;
using mnet_send_access::kWrite;
using mnet_send_access::with_entry;

constexpr s32 kTransportBuffer = 0x200000;
constexpr u32 kTransportRetries = 3;
constexpr s16 kListStep = 8;

s32 chan_handle(const mnet_core_channel_t* ch) {
  return (ch && ch->entry) ? static_cast<s32>(ch->entry->handle) : -1;
}

mnet_nadp_t* send_rtp_nadp(const mnet_entry_t* e) { return e->send_rtp_channel ? e->send_rtp_channel->nadp : nullptr; }

// Grows a remote table to hold `need` addresses (capacity: `need` rounded up
// to a multiple of 8, the new part zeroed). 0, -3 past the table's range, -4.
s32 grow_list(mnet_netaddr_t** list, s16* cap, s32 need) {
  if (need <= *cap) return MNET_OK;
  const s32 new_cap = (need + kListStep - 1) / kListStep * kListStep;
  if (new_cap > 0x7FFF) return MNET_EINVAL;
  auto* grown = static_cast<mnet_netaddr_t*>(std::realloc(*list, sizeof(mnet_netaddr_t) * static_cast<size_t>(new_cap)));
  if (!grown) return MNET_ENOMEM;
  std::memset(grown + *cap, 0, sizeof(mnet_netaddr_t) * static_cast<size_t>(new_cap - *cap));
  *list = grown;
  *cap = static_cast<s16>(new_cap);
  return MNET_OK;
}

// The pace task pool that receive media are put on.
pace_recv_task_pool_t* pace_pool() { return mnet_media_pace_pool(); }

}  // namespace mnet_recvcfg

namespace mnrc = mnet_recvcfg;

// ---- receive control ------------------------------------------------------------------------

s32 netchannel_start_recv(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  const s32 h = mnrc::chan_handle(channel);
  mnet_nadp_t* nadp = channel->base.nadp;
  if (nadp) {
    const s32 rc = nadp_start_recv(nadp);
    if (rc != MNET_OK) {
      MNET_LOG_W(channel->entry, h, "start adapter recv failed with %d\n", rc);
      return rc;
    }
  }
  if (channel->transport) {
    const s32 rc = transport_start_recv(channel->transport);
    if (rc != MNET_OK) {
      if (nadp) (void)nadp_stop_recv(nadp);
      MNET_LOG_W(channel->entry, h, "start transport recv failed with %d\n", rc);
      return rc;
    }
  }
  return MNET_OK;
}

s32 netchannel_stop_recv(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  const s32 h = mnrc::chan_handle(channel);
  mnet_nadp_t* nadp = channel->base.nadp;
  if (nadp) {
    const s32 rc = nadp_stop_recv(nadp);
    if (rc != MNET_OK) {
      MNET_LOG_W(channel->entry, h, "stop adapter recv failed with %d\n", rc);
      return rc;
    }
  }
  if (channel->transport) {
    const s32 rc = transport_stop_recv(channel->transport);
    if (rc != MNET_OK) {
      if (nadp) (void)nadp_start_recv(nadp);
      MNET_LOG_W(channel->entry, h, "stop transport recv failed with %d\n", rc);
      return rc;
    }
  }
  return MNET_OK;
}

s32 mnet_start_recv(MNET_HANDLE handle) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_ENOTSUPP;
    if (e->recv_started == 1) return MNET_OK;
    e->recv_started = 1;
    mnet_media_t* media = e->recv_media;
    mnet_core_channel_t* rtp = mnet_core_channel_of(e->recv_rtp_channel);
    mnet_core_channel_t* rtcp = mnet_core_channel_of(e->recv_rtcp_channel);
    s32 r = MNET_OK;
    if (media) {
      r = mnet_media_enable_pace(mnrc::pace_pool(), media);
      if (r != MNET_OK) {
        MNET_LOG_W(e, handle, "start media recv failed with %d\n", r);
      } else {
        r = media_start_recv(media);
        if (r != MNET_OK) {
          (void)mnet_media_disable_pace(mnrc::pace_pool(), media, TRUE);
          MNET_LOG_W(e, handle, "start media recv failed with %d\n", r);
        }
      }
    }
    // Undoes the media step (pace registration and start).
    auto undo_media = [&]() {
      if (!media) return;
      (void)mnet_media_disable_pace(mnrc::pace_pool(), media, TRUE);
      (void)media_stop_recv(media);
    };
    if (r == MNET_OK) {
      r = packetizer_start_recv(e->recv_packetizer);
      if (r != MNET_OK) {
        undo_media();
        MNET_LOG_W(e, handle, "start packetizer recv failed with %d\n", r);
      }
    }
    if (r == MNET_OK) {
      r = netchannel_start_recv(rtp);
      if (r != MNET_OK) {
        (void)packetizer_stop_recv(e->recv_packetizer);
        undo_media();
        MNET_LOG_W(e, handle, "start netchannel recv failed with %d\n", r);
      }
    }
    if (r == MNET_OK) {
      r = netchannel_start_recv(rtcp);
      if (r != MNET_OK) {
        (void)netchannel_stop_recv(rtp);
        (void)packetizer_stop_recv(e->recv_packetizer);
        undo_media();
        MNET_LOG_W(e, handle, "start netadapter recv failed with %d\n", r);
      }
    }
    if (r != MNET_OK) e->recv_started = 0;
    return r;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_bitstream_ver(MNET_HANDLE handle, u32 ver) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    mnet_packetizer_cfg_t unused{};
    (void)packetizer_set_bitstream_ver(e->recv_packetizer, ver, &unused);
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_bitstream_ver(MNET_HANDLE handle, u32* ver) {
  s32 rc;
  if (!ver) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
      if (!e->recv_packetizer) return MNET_EINVAL;
      (void)packetizer_get_bitstream_ver(e->recv_packetizer);
      return MNET_OK;
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- addresses and receive remotes ------------------------------------------------------------

s32 mnet_get_recv_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out,
                       s32* count) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
    return mnet_get_channel_addr(e, type, TRUE, local_out, remotes_out, count);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _add_recv_remote_addrs(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count) {
  if (!channel || !addrs || count <= 0) return MNET_EINVAL;
  const s32 need = channel->recv_remote_count + count;
  const s32 rc = mnrc::grow_list(&channel->recv_remotes, &channel->recv_remote_cap, need);
  if (rc != MNET_OK) return rc;
  std::memcpy(channel->recv_remotes + channel->recv_remote_count, addrs, sizeof(mnet_netaddr_t) * static_cast<size_t>(count));
  channel->recv_remote_count = static_cast<s16>(need);
  return MNET_OK;
}

s32 add_recv_remotes(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addrs, s32 count) {
  (void)type;
  if (!channel) return MNET_EINVAL;
  mnet_entry_t* entry = channel->entry;
  if (!entry) return MNET_ENOTINITED;
  if (!addrs || count <= 0) return MNET_EINVAL;
  const s32 h = static_cast<s32>(entry->handle);
  // A remote is registered with the channel's transport: without a local
  // address there is none to register with.
  mnet_transport_t* t = channel->transport;
  if (!t) return MNET_ENOTINITED;
  if (channel->recv_remote_count + count > 0x7FFF) return MNET_EINVAL;
  s32 done = 0;
  s32 rc = MNET_OK;
  for (; done < count; ++done) {
    rc = transport_add_channel(t, &channel->base, &addrs[done]);
    if (rc != MNET_OK) {
      MNET_LOG_W(entry, h, "add channel to demux failed with %d\n", rc);
      break;
    }
    mnet_hold_entry(entry);
  }
  if (rc == MNET_OK) {
    rc = _add_recv_remote_addrs(channel, addrs, count);
    if (rc == MNET_OK) return MNET_OK;
  }
  // Undo the registrations made, last first.
  for (s32 i = done - 1; i >= 0; --i) {
    const s32 d = transport_del_channel(t, &channel->base, &addrs[i]);
    if (d == MNET_OK) {
      mnet_put_entry(entry);
    } else {
      MNET_LOG_W(entry, h, "del channel to demux failed with %d\n", d);
    }
  }
  return rc;
}

s32 del_recv_remotes(mnet_core_channel_t* channel, s32 type) {
  (void)type;
  if (!channel) return MNET_EINVAL;
  mnet_entry_t* entry = channel->entry;
  if (!entry) return MNET_ENOTINITED;
  if (channel->recv_remote_count <= 0) return MNET_OK;
  const s32 h = static_cast<s32>(entry->handle);
  if (mnet_transport_t* t = channel->transport) {
    // Removed remotes leave the list as they go, so that a failure keeps
    // exactly the ones still registered (and still holding a reference).
    s32 kept = 0;
    s32 rc = MNET_OK;
    for (s32 i = 0; i < channel->recv_remote_count; ++i) {
      const s32 d = rc == MNET_OK ? transport_del_channel(t, &channel->base, &channel->recv_remotes[i]) : MNET_ERROR;
      if (d == MNET_OK) {
        mnet_put_entry(entry);
        continue;
      }
      if (rc == MNET_OK) {
        MNET_LOG_W(entry, h, "[core]del channel to demux failed with %d\n", d);
        rc = MNET_ENOTSUPP;
      }
      channel->recv_remotes[kept++] = channel->recv_remotes[i];
    }
    if (rc != MNET_OK) {
      std::memset(channel->recv_remotes + kept, 0,
                  sizeof(mnet_netaddr_t) * static_cast<size_t>(channel->recv_remote_count - kept));
      channel->recv_remote_count = static_cast<s16>(kept);
      return rc;
    }
  }
  std::memset(channel->recv_remotes, 0, sizeof(mnet_netaddr_t) * static_cast<size_t>(channel->recv_remote_cap));
  channel->recv_remote_count = 0;
  return MNET_OK;
}

s32 mnet_add_recv_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_core_channel_t* ch = mnet_get_netchannel(e, type);
    if (!ch) return MNET_EINVAL;
    return add_recv_remotes(ch, type, addrs, count);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_del_recv_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count) {
  (void)addrs;
  (void)count;
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_core_channel_t* ch = mnet_get_netchannel(e, type);
    if (!ch) return MNET_EINVAL;
    return del_recv_remotes(ch, type);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 set_local_addr(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addr) {
  (void)type;
  if (!channel) return MNET_EINVAL;
  mnet_entry_t* entry = channel->entry;
  if (!entry) return MNET_ENOTINITED;
  if (!addr) return MNET_EINVAL;
  const s32 h = static_cast<s32>(entry->handle);
  if (channel->transport) {
    MNET_LOG_W(entry, h, "channel->transport != NULL, we cann't create new transport for channel\n");
    return MNET_EINVAL;
  }
  trans_create_option_t opt{};
  opt.transport_type = channel->netparam;
  opt.local_addr = *addr;
  opt.send_flags = 0;
  opt.recv_flags = 0;
  opt.send_retry_times = mnrc::kTransportRetries;
  opt.recv_retry_times = mnrc::kTransportRetries;
  opt.nonblock = 1;
  opt.recv_buffer_size = mnrc::kTransportBuffer;
  opt.send_buffer_size = mnrc::kTransportBuffer;
  opt.tos = channel->base.nadp ? channel->base.nadp->tos : MNET_NADP_DEFAULT_TOS;
  opt.handle = static_cast<u32>(h);
  // The transport registers its socket with the receive tasks: never under
  // an entry lock.
  mnet_entry_unlock(entry);
  mnet_transport_t* t = transport_create_instance(&opt);
  mnet_entry_wrlock(entry);
  if (transport_is_err(t)) {
    return t == MNET_TRANS_ADDRINUSE ? MNET_EADDRINUSE : MNET_ERROR;
  }
  if (channel->transport) {
    // Another caller gave the channel its transport while the lock was free.
    transport_put_instance(t);
    MNET_LOG_W(entry, h, "channel->transport != NULL, we cann't create new transport for channel\n");
    return MNET_EINVAL;
  }
  s32 rc = transport_set_nonblock(t, 1);
  if (rc != MNET_OK) {
    transport_put_instance(t);
    return rc;
  }
  if (mnet_is_multicast_addr(addr)) {
    rc = transport_set_multicast(t, addr, 0, 1);
    if (rc != MNET_OK) {
      MNET_LOG_W(entry, h, "set recv multicast address failed with %d\n", rc);
      transport_put_instance(t);
      return rc;
    }
  }
  channel->base.addr.local = *addr;
  channel->transport = t;
  return MNET_OK;
}

s32 mnet_clear_local_addr(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  if (!channel->entry) return MNET_ENOTINITED;
  if (channel->transport) {
    std::memset(&channel->base.addr.local, 0, sizeof(channel->base.addr.local));
    channel->transport = nullptr;
  }
  return MNET_OK;
}

s32 mnet_set_channel_addrs(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* local,
                           mnet_netaddr_t* send_remotes, s32 send_count, mnet_netaddr_t* recv_remotes,
                           s32 recv_count) {
  if (!channel) return MNET_EINVAL;
  if (!channel->entry) return MNET_ENOTINITED;
  if (channel->netparam == MNET_NETPARAM_TCP) return MNET_ENOTSUPP;
  s32 rc = MNET_OK;
  if (local) rc = set_local_addr(channel, type, local);
  if (rc == MNET_OK && send_remotes && send_count > 0) rc = add_send_remotes(channel, type, send_remotes, send_count);
  if (rc == MNET_OK && recv_remotes && recv_count > 0) rc = add_recv_remotes(channel, type, recv_remotes, recv_count);
  return rc;
}

// ---- callbacks and forwarding settings ----------------------------------------------------------

s32 mnet_set_recv_frame_cb(MNET_HANDLE handle, mnet_recv_frame_cb cb, void* user) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    e->recv_frame_cb = cb;
    e->recv_frame_ctx = user;
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_packet_cb(MNET_HANDLE handle, recv_rtp_cb cb, void* user) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    e->recv_packet_cb = cb;
    e->recv_packet_ctx = user;
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

namespace mnet_recvcfg {

s32 set_recv_id(MNET_HANDLE handle, char* id, s32 length, BOOL32 rtx) {
  if (!id || length == 0) return MNET_EINVAL;
  return with_entry(handle, kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    return set_packetizer_sourceid(e->recv_packetizer, id, length, 0, rtx);
  });
}

// A source id read from the receive packetizer (-2: none yet, not traced).
template <class Get>
s32 get_recv_id(MNET_HANDLE handle, char* buf, s32* length, Get get) {
  if (!buf || !length || *length <= 0) return MNET_EINVAL;
  return with_entry(handle, kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    return get(e->recv_packetizer, buf, length);
  });
}

}  // namespace mnet_recvcfg

s32 mnet_set_recv_sourceid(MNET_HANDLE handle, char* id, s32 length) {
  const s32 rc = mnrc::set_recv_id(handle, id, length, 0);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_rtx_sourceid(MNET_HANDLE handle, char* id, s32 length) {
  const s32 rc = mnrc::set_recv_id(handle, id, length, 1);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_sourceid(MNET_HANDLE handle, char* buf, s32* length) {
  const s32 rc = mnrc::get_recv_id(handle, buf, length, packetizer_get_sourceid);
  if (rc != MNET_ENOTINITED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_remote_sourceid(MNET_HANDLE handle, char* buf, s32* length) {
  const s32 rc = mnrc::get_recv_id(handle, buf, length, packetizer_get_remote_sourceid);
  if (rc != MNET_ENOTINITED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_ptype(MNET_HANDLE handle, u32 ptype, u32 ptype2) {
  (void)ptype;
  (void)ptype2;
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [](mnet_entry_t*) -> s32 { return MNET_OK; });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_ptype(MNET_HANDLE handle, u32* ptype, u32* ptype2) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!ptype || !ptype2) return MNET_EINVAL;
    *ptype = e->recv_ptype;
    u32 first = 0;
    u32 second = 0;
    const s32 r = packetizer_get_recv_ptype(e->recv_packetizer, &first, &second);
    *ptype2 = first;
    return r;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_nack(MNET_HANDLE handle, BOOL32 enable, u32 mode) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite,
                                  [&](mnet_entry_t* e) -> s32 { return media_set_nack(e->recv_media, enable, mode); });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_skip_aqos_force(MNET_HANDLE handle, BOOL32 skip) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (mnet_nadp_t* n = mnrc::send_rtp_nadp(e))
      __atomic_store_n(&n->skip_aqos_force, skip ? 1u : 0u, __ATOMIC_RELEASE);
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_bandwidth(MNET_HANDLE handle, mnet_bw_cfg_t* cfg) {
  s32 rc;
  if (!cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
      mnet_nadp_t* n = mnrc::send_rtp_nadp(e);
      if (!n) return MNET_ENOTINITED;
      return nadp_set_aqos(n, cfg);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_send_bandwidth(MNET_HANDLE handle, mnet_bw_cfg_t* out) {
  s32 rc;
  if (!out) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
      mnet_nadp_t* n = mnrc::send_rtp_nadp(e);
      if (!n) return MNET_ENOTINITED;
      mnet_bw_cfg_t bw{};
      const s32 r = nadp_get_aqos(n, &bw);
      if (r == MNET_OK) *out = bw;
      return r;
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_media_bitrate(MNET_HANDLE handle, u32 bitrate) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_ENOTSUPP;
    return media_set_send_bitrate(e->send_media, bitrate);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_maxdelay(MNET_HANDLE handle, u32 warn_delay, u32 max_delay) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_nadp_t* n = mnrc::send_rtp_nadp(e);
    if (!n) return MNET_ENOTINITED;
    mnet_delay_cfg_t cfg{warn_delay, max_delay};
    return nadp_set_aqos_delay(n, &cfg);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_antijit_ver(MNET_HANDLE handle, u32 ver) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_ENOTSUPP;
    return media_set_antijit_ver(e->recv_media, ver);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_maxdelay(MNET_HANDLE handle, u8 policy, u32 soft_limit, u32 hard_limit) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_ENOTSUPP;
    return media_set_recv_maxdelay(e->recv_media, policy, soft_limit, hard_limit);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_syncparam(MNET_HANDLE handle, char param) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer && !mnet_entry_has_audio_media(e)) return MNET_ENOTSUPP;
    // The media layer takes the parameter as a text.
    const char text[2] = {param, '\0'};
    return media_set_recv_syncparam(e->recv_media, text);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_frame(MNET_HANDLE handle, BOOL32* out) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_ENOTSUPP;
    return media_get_recv_frame(e->recv_media, out);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_remote_avsync_id(MNET_HANDLE handle, char* buf, s32* length) {
  const s32 rc = mnrc::get_recv_id(handle, buf, length, packetizer_get_remote_avsync_id);
  if (rc != MNET_ENOENT && rc != MNET_ENOTINITED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_enable_recv_crypt(MNET_HANDLE handle, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg) {
  s32 rc;
  if (enable && !cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
      if (!e->recv_packetizer) return MNET_EINVAL;
      return packetizer_enable_recv_crypt(e->recv_packetizer, enable, cfg);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_crypt_cfg(MNET_HANDLE handle, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg) {
  s32 rc;
  if (!enabled || !cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
      if (!e->recv_packetizer) return MNET_EINVAL;
      return packetizer_get_recv_crypt_cfg(e->recv_packetizer, enabled, cfg);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_fec(MNET_HANDLE handle, mnet_alfec_param_t* param) {
  s32 rc;
  if (!param) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
      if (param->drop_rate == 0 || param->overhead == 0) return MNET_OK;
      return packetizer_set_send_fec(e->send_packetizer, param);
    });
  }
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_simulate_recv_fec_error_status(MNET_HANDLE handle, u32 value) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    return packetizer_set_simulate_recv_fec_error_status(e->recv_packetizer, value);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_epid(MNET_HANDLE handle, dsRtpEndpointId* data_epid, dsRtpEndpointId* fb_epid) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
    if (data_epid) *data_epid = e->data_epid;
    if (fb_epid) *fb_epid = e->fb_epid;
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _mnet_get_recv_network_status(MNET_HANDLE handle, mnet_network_status_t* out) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kNone, [&](mnet_entry_t* e) -> s32 {
    return packetizer_get_recv_network_status(e->recv_packetizer, out);
  });
  if (rc != MNET_ENOTINITED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_strip_rtp_ex(MNET_HANDLE handle, BOOL32 enable) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    (void)packetizer_enable_strip_rtp_ex(e->send_packetizer, enable);
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_rtcp_status(MNET_HANDLE handle, s32 status) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_packetizer_t* p = e->send_packetizer ? e->send_packetizer : e->recv_packetizer;
    if (!p) return MNET_EINVAL;
    return packetizer_set_rtcp_status(p, status);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_csrcset(MNET_HANDLE handle, mnet_csrc_set_t* set) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_set_send_csrcset(e->send_packetizer, set);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_remote_ptset(MNET_HANDLE handle, mnet_map_set_t* set) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_set_send_remote_ptset(e->send_packetizer, set);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_postprocess_flag(MNET_HANDLE handle, u16 flags) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer || !e->recv_media) return MNET_EINVAL;
    return media_set_recv_postprocess_flag(e->recv_media, flags);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_enable_send_fec(MNET_HANDLE handle, BOOL32 enable) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    const s32 r = packetizer_enable_send_fec(e->send_packetizer, enable);
    // The legacy media protects its own packets: its FEC follows the switch.
    if (r != MNET_OK || !e->send_media) return r;
    return media_set_fec(e->send_media, enable);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_enable_recv_fec(MNET_HANDLE handle, BOOL32 enable) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    const s32 r = packetizer_enable_recv_fec(e->recv_packetizer, enable);
    if (r != MNET_OK || !e->recv_media) return r;
    return media_set_fec(e->recv_media, enable);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _mnet_get_send_receivers(MNET_HANDLE handle, u32* count, mnet_send_receiver_t* table) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    if (count) *count = 0;
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_entry_send_receivers(entry, count, table);
  mnet_put_entry(entry);
  return rc;
}

namespace mnet_recvcfg {

// The status queries of the FEC and retransmission state: no lock (the
// packetizer guards itself), and only an invalid handle is traced.
template <class Fn>
s32 query(MNET_HANDLE handle, bool* unknown, Fn&& fn) {
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    *unknown = true;
    return MNET_EINVAL;
  }
  const s32 rc = fn(e);
  mnet_put_entry(e);
  return rc;
}

}  // namespace mnet_recvcfg

s32 _mnet_get_send_fec_state(MNET_HANDLE handle, mnet_send_fec_status_t* out) {
  bool unknown = false;
  const s32 rc = mnrc::query(handle, &unknown, [&](mnet_entry_t* e) -> s32 {
    if (!out || !e->send_packetizer) return MNET_EINVAL;
    return packetizer_get_send_fec_state(e->send_packetizer, out);
  });
  if (unknown) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _mnet_get_send_nack_state(MNET_HANDLE handle, mnet_send_nack_status_t* out) {
  bool unknown = false;
  const s32 rc = mnrc::query(handle, &unknown, [&](mnet_entry_t* e) -> s32 {
    if (!out || !e->send_packetizer) return MNET_EINVAL;
    return packetizer_get_send_nack_state(e->send_packetizer, out);
  });
  if (unknown) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 _mnet_get_recv_fec_state(MNET_HANDLE handle, mnet_recv_fec_status_t* out) {
  bool unknown = false;
  const s32 rc = mnrc::query(handle, &unknown, [&](mnet_entry_t* e) -> s32 {
    if (!out || !e->recv_packetizer) return MNET_EINVAL;
    return packetizer_get_recv_fec_state(e->recv_packetizer, out);
  });
  if (unknown) MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- A/V sync pairing --------------------------------------------------------------------------

namespace mnet_recvcfg {

// The entry lock, taken unless the caller already holds it for writing
// (`held`): the pace tasks pair and unpair a video entry under its own write
// lock, and the same thread must not take it again.
void lock_entry(mnet_entry_t* e, const mnet_entry_t* held, bool write) {
  if (e == held) return;
  if (write)
    mnet_entry_wrlock(e);
  else
    mnet_entry_rdlock(e);
}
void unlock_entry(mnet_entry_t* e, const mnet_entry_t* held) {
  if (e != held) mnet_entry_unlock(e);
}

// Sets an entry's A/V sync partner under its write lock; the former one.
// Leaving a partner also ends an automatic pairing; a new partner leaves
// the mark of the automatic pairing as it is (that pairing sets it).
s64 set_peer(mnet_entry_t* e, const mnet_entry_t* held, s64 peer) {
  lock_entry(e, held, true);
  const s64 old = e->avsync_peer;
  e->avsync_peer = peer;
  if (peer == MNET_INVALID_HANDLE) e->avsync_paired = 0;
  unlock_entry(e, held);
  return old;
}

// Forgets the pairing of the entry `h` (when it still names `with`).
void drop_peer(s64 h, s64 with, const mnet_entry_t* held) {
  if (h == MNET_INVALID_HANDLE) return;
  mnet_entry_t* e = mnet_get_entry(static_cast<MNET_HANDLE>(h));
  if (!e) return;
  lock_entry(e, held, true);
  if (e->avsync_peer == with) {
    e->avsync_peer = MNET_INVALID_HANDLE;
    e->avsync_paired = 0;
  }
  unlock_entry(e, held);
  mnet_put_entry(e);
}

mnet_media_t* take_recv_media(mnet_entry_t* e, const mnet_entry_t* held) {
  if (!e) return nullptr;
  lock_entry(e, held, false);
  mnet_media_t* m = e->recv_media;
  if (m) media_ref(m);
  unlock_entry(e, held);
  return m;
}

}  // namespace mnet_recvcfg

s32 mnet_pair_recv_avsync(mnet_entry_t* held, MNET_HANDLE handle, MNET_HANDLE peer) {
  if (handle == MNET_INVALID_HANDLE && peer == MNET_INVALID_HANDLE) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_t* a = handle != MNET_INVALID_HANDLE ? mnet_get_entry(handle) : nullptr;
  mnet_entry_t* b = peer != MNET_INVALID_HANDLE ? mnet_get_entry(peer) : nullptr;
  if ((handle != MNET_INVALID_HANDLE && !a) || (peer != MNET_INVALID_HANDLE && !b)) {
    if (a) mnet_put_entry(a);
    if (b) mnet_put_entry(b);
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_media_t* ma = mnrc::take_recv_media(a, held);
  mnet_media_t* mb = mnrc::take_recv_media(b, held);
  s32 rc = media_set_recv_avsync(ma, mb);
  const bool single = !a || !b;
  if (rc == MNET_ENOTINITED && single) rc = MNET_OK;
  if (rc == MNET_OK) {
    if (a && b) {
      const s64 old_a = mnrc::set_peer(a, held, peer);
      const s64 old_b = mnrc::set_peer(b, held, handle);
      if (old_a != peer) mnrc::drop_peer(old_a, handle, held);
      if (old_b != handle) mnrc::drop_peer(old_b, peer, held);
    } else if (b) {
      // Only the audio side: it leaves its partner.
      const s64 old = mnrc::set_peer(b, held, MNET_INVALID_HANDLE);
      mnrc::drop_peer(old, peer, held);
    } else {
      const s64 old = mnrc::set_peer(a, held, MNET_INVALID_HANDLE);
      mnrc::drop_peer(old, handle, held);
    }
  }
  if (ma) media_unref(ma);
  if (mb) media_unref(mb);
  if (a) mnet_put_entry(a);
  if (b) mnet_put_entry(b);
  if (rc != MNET_EMISMATCH) MNSEND_TRACE(handle, rc);
  return rc;
}

void mnet_mark_recv_avsync(mnet_entry_t* entry, const mnet_entry_t* held, u32 paired) {
  if (!entry) return;
  mnrc::lock_entry(entry, held, true);
  entry->avsync_paired = paired;
  mnrc::unlock_entry(entry, held);
}

s32 _mnet_set_recv_avsync(MNET_HANDLE handle, MNET_HANDLE peer) { return mnet_pair_recv_avsync(nullptr, handle, peer); }

// ---- frame checks, TOS -------------------------------------------------------------------------

s32 mnet_verify_data(MNET_HANDLE handle, BOOL32 enable) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_packetizer_t* p = e->recv_packetizer ? e->recv_packetizer : e->send_packetizer;
    const u32 pt = p ? p->cfg.media_type : MNET_PTYPE_DYNAMIC;
    if (mnet_is_video_ptype(pt)) e->verify_data = enable ? 1u : 0u;
    return packetizer_set_csum_status(p, enable);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_tos(MNET_HANDLE handle, u8 tos) {
  const s32 rc = mnrc::with_entry(handle, mnrc::kWrite, [&](mnet_entry_t* e) -> s32 {
    for (s32 type = MNET_CHANNEL_SEND_RTP; type <= MNET_CHANNEL_RECV_RTCP; ++type) {
      mnet_core_channel_t* ch = mnet_get_netchannel(e, type);
      if (!ch) continue;
      if (ch->base.nadp) (void)nadp_set_tos(ch->base.nadp, &tos);
      if (ch->transport) (void)transport_set_tos(ch->transport, tos);
    }
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_tos(MNET_HANDLE handle, u8* tos) {
  s32 rc;
  if (!tos) {
    rc = MNET_EINVAL;
  } else {
    rc = mnrc::with_entry(handle, mnrc::kRead, [&](mnet_entry_t* e) -> s32 {
      mnet_transport_t* t = nullptr;
      if (e->send_packetizer) {
        t = mnet_core_channel_of(e->send_rtp_channel)->transport;
      } else if (e->recv_packetizer) {
        t = mnet_core_channel_of(e->recv_rtcp_channel)->transport;
      }
      if (!t) return MNET_ENOTINITED;
      s32 value = 0;
      s32 len = sizeof(value);
      const s32 r = transport_get_option(t, IP_TOS, &value, &len);
      if (r == MNET_OK) *tos = static_cast<u8>(value & 0xFF);
      return r;
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- frame delivery --------------------------------------------------------------------------

s32 mnet_deliver_recv_frame(mnet_entry_t* entry, mnet_frame_t* frame) {
  if (!entry || !frame) return MNET_EINVAL;
  if (hook_call(MNET_HOOK_RECV_FRAME, entry, frame, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  (void)mnet_verify_csum(entry, frame);
  if (entry->recv_started == 1 && entry->recv_frame_cb) entry->recv_frame_cb(frame, entry->recv_frame_ctx);
  return MNET_OK;
}
