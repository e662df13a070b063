// Send and receive control of an entry and its net channels: starting,
// stopping and resetting a whole direction (media, packetizer, the RTP and
// RTCP channels' adapters and transports) without ever leaving it half
// started, the send bitstream version, a channel's net parameter and the
// removal of all addresses of a channel.

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "core/mnet_task.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/mnet_transport.h"

namespace mnet_ctrl {

// The common end of a handle operation: unlock, put, trace a negative
// result, return it.
s32 finish(mnet_entry_t* e, MNET_HANDLE h, s32 rc, bool locked) {
  // The unlock comes before the put, because the put gives back the reference that mnet_get_entry
  // took and the entry must not be touched after it. `locked` says whether the caller already
  // holds the entry's lock, so early exits pass false. Zero and positive results are returned
  // without a trace.
  if (locked) mnet_entry_unlock(e);
  mnet_put_entry(e);
  if (rc < 0) MNET_LOG_TRACE_RET(h, rc);
  return rc;
}

// An entry may have a packetizer but no media. The missing media counts as a step that succeeded,
// so the rest of the side still starts or stops.
s32 media_stop_send_if(mnet_media_t* m) { return m ? media_stop_send(m) : MNET_OK; }
s32 media_start_send_if(mnet_media_t* m) { return m ? media_start_send(m) : MNET_OK; }

// One step of starting or stopping an entry's send side, the step that
// undoes it, and what the warning names when it fails.
struct SendStep {
  // `run` reports success only with MNET_OK; any other value makes run_send_steps roll back. The
  // result of `undo` is not looked at.
  s32 (*run)(mnet_entry_t*);
  s32 (*undo)(mnet_entry_t*);
  const char* what;
};

s32 start_media(mnet_entry_t* e) { return media_start_send_if(e->send_media); }
s32 stop_media(mnet_entry_t* e) { return media_stop_send_if(e->send_media); }
s32 start_packetizer(mnet_entry_t* e) { return packetizer_start_send(e->send_packetizer); }
s32 stop_packetizer(mnet_entry_t* e) { return packetizer_stop_send(e->send_packetizer); }
// Index 0 is the RTP channel and index 1 the RTCP channel, the same layout that
// mnet_get_netchannel hands out.
s32 start_rtp_channel(mnet_entry_t* e) { return netchannel_start_send(&e->send_channels[0]); }
s32 stop_rtp_channel(mnet_entry_t* e) { return netchannel_stop_send(&e->send_channels[0]); }
s32 start_rtcp_channel(mnet_entry_t* e) { return netchannel_start_send(&e->send_channels[1]); }
s32 stop_rtcp_channel(mnet_entry_t* e) { return netchannel_stop_send(&e->send_channels[1]); }

// Media, packetizer, then the RTP and RTCP channels; a stop goes the same
// way. A step that fails undoes the ones already made, last first, so a
// side is never left half started or half stopped.
constexpr SendStep kStartSend[] = {{start_media, stop_media, "start media send"},
                                   {start_packetizer, stop_packetizer, "start packetizer send"},
                                   {start_rtp_channel, stop_rtp_channel, "start netadapter send"},
                                   {start_rtcp_channel, stop_rtcp_channel, "start netadapter send"}};
// Each pair is the start table's pair swapped, so rolling back a failed stop starts the stopped
// parts again.
constexpr SendStep kStopSend[] = {{stop_media, start_media, "stop media send"},
                                  {stop_packetizer, start_packetizer, "stop packetizer send"},
                                  {stop_rtp_channel, start_rtp_channel, "stop netchannel send"},
                                  {stop_rtcp_channel, start_rtcp_channel, "stop netchannel send"}};

// N is deduced from the table, so the loop bound follows the table when a step is added or
// removed.
template <size_t N>
s32 run_send_steps(mnet_entry_t* e, MNET_HANDLE handle, const SendStep (&steps)[N]) {
  for (size_t i = 0; i < N; ++i) {
    const s32 rc = steps[i].run(e);
    if (rc == MNET_OK) continue;
    // Undoes steps i-1 down to 0: if step 2 fails, 1 and then 0 are undone, and if step 0 fails
    // the loop body never runs. The failed step itself is not undone, so each `run` has to clean
    // up after its own partial work, as netchannel_start_send and netchannel_stop_send do.
    for (size_t j = i; j-- > 0;) steps[j].undo(e);
    MNET_LOG_W(e, handle, "%s failed with %d\n", steps[i].what, rc);
    return rc;
  }
  return MNET_OK;
}

}  // namespace mnet_ctrl

// Takes neither a lock nor a reference. The result points into the entry record itself, so it is
// valid only while the caller keeps its reference to the entry. An unknown type gives null, which
// the callers here turn into MNET_EINVAL.
mnet_core_channel_t* mnet_get_netchannel(mnet_entry_t* entry, s32 type) {
  if (!entry) return nullptr;
  switch (type) {
    case MNET_CHANNEL_SEND_RTP:
      return &entry->send_channels[0];
    case MNET_CHANNEL_SEND_RTCP:
      return &entry->send_channels[1];
    case MNET_CHANNEL_RECV_RTP:
      return &entry->recv_channels[0];
    case MNET_CHANNEL_RECV_RTCP:
      return &entry->recv_channels[1];
    default:
      return nullptr;
  }
}

// Starts the adapter first and the transport second. Either may be absent and is then skipped, so
// a channel that has no local address yet, and therefore no transport, still starts with MNET_OK.
s32 netchannel_start_send(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  mnet_nadp_t* n = channel->base.nadp;
  if (n) {
    const s32 rc = nadp_start_send(n);
    if (rc != MNET_OK) {
      MNET_LOG_W(nullptr, -1, "start adapter send failed with %d\n", rc);
      return rc;
    }
  }
  if (channel->transport) {
    const s32 rc = transport_start_send(channel->transport);
    if (rc != MNET_OK) {
      // The adapter was started a moment ago and is stopped again, so a failure leaves the channel
      // as it was. run_send_steps relies on this, since it does not undo the step that failed.
      if (n) nadp_stop_send(n);
      MNET_LOG_W(nullptr, -1, "start transport send failed with %d\n", rc);
      return rc;
    }
  }
  return MNET_OK;
}

// Works in the same order as the start, adapter before transport. If the adapter fails to stop,
// the transport has not been touched and nothing needs restoring.
s32 netchannel_stop_send(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  mnet_nadp_t* n = channel->base.nadp;
  if (n) {
    const s32 rc = nadp_stop_send(n);
    if (rc != MNET_OK) {
      MNET_LOG_W(nullptr, -1, "stop adapter send failed with %d\n", rc);
      return rc;
    }
  }
  if (channel->transport) {
    const s32 rc = transport_stop_send(channel->transport);
    if (rc != MNET_OK) {
      // The transport is still sending, so the adapter is started again to match it.
      if (n) nadp_start_send(n);
      MNET_LOG_W(nullptr, -1, "stop transport send failed with %d\n", rc);
      return rc;
    }
  }
  return MNET_OK;
}

// Starting a side that is already started is a success that runs no step, so repeated calls do no
// harm. The write lock is held over all the steps, which keeps a concurrent stop or reset from
// running between them.
s32 mnet_start_send(MNET_HANDLE handle) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // An entry without a send packetizer has no send side. The lock is not taken yet, hence the
  // false.
  if (!e->send_packetizer) return finish(e, handle, MNET_ENOTSUPP, false);
  mnet_entry_wrlock(e);
  if (e->send_started == 1) return finish(e, handle, MNET_OK, true);
  e->send_started = 1;
  const s32 rc = run_send_steps(e, handle, kStartSend);
  // The steps have been rolled back by now, so the flag goes back to 0 and a later call can try
  // again.
  if (rc != MNET_OK) e->send_started = 0;
  return finish(e, handle, rc, true);
}

s32 mnet_stop_send(MNET_HANDLE handle) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!e->send_packetizer) return finish(e, handle, MNET_ENOTSUPP, false);
  mnet_entry_wrlock(e);
  // Only the value 1 counts as started. Stopping a side that is not running returns MNET_OK
  // without calling any step.
  if (e->send_started != 1) return finish(e, handle, MNET_OK, true);
  e->send_started = 0;
  const s32 rc = run_send_steps(e, handle, kStopSend);
  // A failed stop has restarted the parts it had stopped, so the side counts as started again.
  if (rc != MNET_OK) e->send_started = 1;
  return finish(e, handle, rc, true);
}

// Resets every part that exists and does not stop at a failure: each one is logged, the remaining
// parts are still reset and the caller gets MNET_OK. `send_started` is not changed, so a running
// side stays marked as running.
s32 mnet_reset_send(MNET_HANDLE handle) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!e->send_packetizer) return finish(e, handle, MNET_ENOTSUPP, false);
  mnet_entry_wrlock(e);
  s32 rc;
  if (e->send_media && (rc = media_reset_send(e->send_media)) != MNET_OK)
    MNET_LOG_W(e, handle, "reset media send failed with %d\n", rc);
  if ((rc = packetizer_reset_send(e->send_packetizer)) != MNET_OK)
    MNET_LOG_W(e, handle, "reset packetizer send failed with %d\n", rc);
  // Two passes over the channels: both adapters are reset before the first transport is.
  for (mnet_core_channel_t& c : e->send_channels)
    if (c.base.nadp && (rc = nadp_reset_send(c.base.nadp)) != MNET_OK)
      MNET_LOG_W(e, handle, "reset netadapter send failed with %d\n", rc);
  for (mnet_core_channel_t& c : e->send_channels)
    if (c.transport && (rc = transport_reset_send(c.transport)) != MNET_OK)
      MNET_LOG_W(e, handle, "reset transport send failed with %d\n", rc);
  if (e->policy && (rc = policy_reset(e->policy)) != MNET_OK)
    MNET_LOG_W(e, handle, "reset policy failed with %d\n", rc);
  return finish(e, handle, MNET_OK, true);
}

// The receive counterpart of mnet_reset_send, with the same rule that failures are logged and not
// returned. It also clears the statistics kept in the media and the packetizer.
s32 mnet_reset_recv(MNET_HANDLE handle) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!e->recv_packetizer) return finish(e, handle, MNET_ENOTSUPP, false);
  mnet_entry_wrlock(e);
  s32 rc;
  if (e->recv_media) {
    if ((rc = media_reset_recv(e->recv_media)) != MNET_OK) {
      MNET_LOG_W(e, handle, "reset media recv failed with %d\n", rc);
    } else {
      // The counters are cleared only after a successful reset; when the reset fails they keep
      // their values.
      e->recv_media->recv_frames_statis = {};
      e->recv_media->recv_pkts_statis = {};
    }
  }
  if ((rc = packetizer_reset_recv(e->recv_packetizer)) != MNET_OK) {
    MNET_LOG_W(e, handle, "reset packetizer recv failed with %d\n", rc);
  } else {
    e->recv_packetizer->recv_data_statis = {};
    e->recv_packetizer->recv_fb_statis = {};
  }
  for (mnet_core_channel_t& c : e->recv_channels)
    if (c.base.nadp && (rc = nadp_reset_recv(c.base.nadp)) != MNET_OK)
      MNET_LOG_W(e, handle, "reset netadapter recv failed with %d\n", rc);
  for (mnet_core_channel_t& c : e->recv_channels)
    if (c.transport && (rc = transport_reset_recv(c.transport)) != MNET_OK)
      MNET_LOG_W(e, handle, "reset transport recv failed with %d\n", rc);
  if (e->qoe && (rc = qoe_reset(e->qoe)) != MNET_OK) MNET_LOG_W(e, handle, "reset qoe failed with %d\n", rc);
  return finish(e, handle, MNET_OK, true);
}

// Does for the receive side what the step table does for sending, written out because the media
// needs two actions, its pacing and its own stop. The order is pacing, media, packetizer, RTP
// channel, RTCP channel, and a failure at any point restores what was already stopped.
s32 mnet_stop_recv(MNET_HANDLE handle) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!e->recv_packetizer) return finish(e, handle, MNET_ENOTSUPP, false);
  mnet_entry_wrlock(e);
  if (e->recv_started != 1) return finish(e, handle, MNET_OK, true);
  e->recv_started = 0;
  mnet_media_t* m = e->recv_media;
  s32 rc = MNET_OK;
  if (m) {
    // If this fails the media is still running and nothing has been undone yet, so there is
    // nothing to restore. The non-zero `rc` then skips the packetizer and the channels below.
    rc = mnet_media_disable_pace(mnet_media_pace_pool(), m, TRUE);
    if (rc != MNET_OK) {
      MNET_LOG_W(e, handle, "stop media recv failed with %d\n", rc);
    } else if ((rc = media_stop_recv(m)) != MNET_OK) {
      // The media refused to stop, so only its pacing has to be switched on again.
      mnet_media_enable_pace(mnet_media_pace_pool(), m);
      MNET_LOG_W(e, handle, "stop media recv failed with %d\n", rc);
    }
  }
  if (rc == MNET_OK) {
    bool later = false;  // a failure after the media was stopped
    if ((rc = packetizer_stop_recv(e->recv_packetizer)) != MNET_OK) {
      MNET_LOG_W(e, handle, "stop packetizer recv failed with %d\n", rc);
      later = true;
    } else if ((rc = netchannel_stop_recv(&e->recv_channels[0])) != MNET_OK) {
      // The channel that failed is left to its own clean-up; just the packetizer before it is
      // restarted here. In the next branch the RTP channel is restarted first and then the
      // packetizer, last stopped first.
      packetizer_start_recv(e->recv_packetizer);
      MNET_LOG_W(e, handle, "stop netchannel recv failed with %d\n", rc);
      later = true;
    } else if ((rc = netchannel_stop_recv(&e->recv_channels[1])) != MNET_OK) {
      netchannel_start_recv(&e->recv_channels[0]);
      packetizer_start_recv(e->recv_packetizer);
      MNET_LOG_W(e, handle, "stop netchannel recv failed with %d\n", rc);
      later = true;
    }
    // The media part of the rollback is shared by the three failures above. It is skipped for an
    // entry without receive media, where nothing was stopped.
    if (later && m) {
      mnet_media_enable_pace(mnet_media_pace_pool(), m);
      media_start_recv(m);
    }
  }
  if (rc != MNET_OK) e->recv_started = 1;
  return finish(e, handle, rc, true);
}

s32 mnet_get_send_bitstream_ver(MNET_HANDLE handle, u32* ver) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A missing send side gives MNET_EINVAL here, not the MNET_ENOTSUPP of the start, stop and reset
  // calls.
  if (!ver || !e->send_packetizer) return finish(e, handle, MNET_EINVAL, false);
  mnet_entry_rdlock(e);
  // The packetizers report no version: the output stays as the caller set it.
  packetizer_get_bitstream_ver(e->send_packetizer);
  return finish(e, handle, MNET_OK, true);
}

s32 mnet_set_send_bitstream_ver(MNET_HANDLE handle, u32 ver) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!e->send_packetizer) return finish(e, handle, MNET_EINVAL, false);
  mnet_entry_wrlock(e);
  // 0 keeps the packetizer; any other answer asks for the one it describes.
  mnet_packetizer_cfg_t next{};
  s32 rc = MNET_OK;
  // The packetizer fills `next` when it cannot take the version itself. The replacement swaps the
  // entry's packetizer pointer, which is why the write lock is taken even though the simple case
  // only sets a version.
  if (packetizer_set_bitstream_ver(e->send_packetizer, ver, &next) != MNET_OK)
    rc = mnet_replace_send_packetizer(e, &next);
  return finish(e, handle, rc, true);
}

// Builds and wires the new packetizer before the old one is let go. The caller must hold the
// entry's write lock, as mnet_set_send_bitstream_ver does.
s32 mnet_replace_send_packetizer(mnet_entry_t* e, mnet_packetizer_cfg_t* cfg) {
  if (!e || !cfg || !e->send_packetizer) return MNET_EINVAL;
  mnet_packetizer_t* old = e->send_packetizer;
  mnet_packetizer_t* p = packetizer_create_instance(cfg);
  // Nothing has been changed so far, so a failed creation leaves the entry working with its old
  // packetizer.
  if (!p) return MNET_ENOTSUPP;
  p->owner = e;
  // This reference is the entry's own, the counterpart of the one dropped from the old packetizer
  // at the end.
  __atomic_add_fetch(&p->ref, 1u, __ATOMIC_ACQ_REL);
  packetizer_set_recvto_cb(p, mnet_packetizer_recv_cb, e->send_media);
  packetizer_set_sendto_cb(p, mnet_packetizer_send_cb, e->send_rtp_channel);
  // What handed packets to the old one hands them to this one: the send
  // media and the send channels' adapters (the old one is released below).
  if (e->send_media) media_set_sendto_cb(e->send_media, mnet_media_send_cb, p);
  for (mnet_netchannel_t* ch : {e->send_rtp_channel, e->send_rtcp_channel})
    if (ch && ch->nadp) nadp_set_recvto_cb(ch->nadp, mnet_nadp_recv_cb, p);
  e->send_packetizer = p;
  // Someone else may still hold a reference and keep the old packetizer alive, so its callbacks
  // are cut first; otherwise it could go on delivering into this entry's media and channel.
  packetizer_set_sendto_cb(old, nullptr, nullptr);
  packetizer_set_recvto_cb(old, nullptr, nullptr);
  // Destroyed only by whoever drops the last reference.
  if (__atomic_sub_fetch(&old->ref, 1u, __ATOMIC_ACQ_REL) == 0) packetizer_destroy_instance(old);
  return MNET_OK;
}

s32 mnet_set_netparam(MNET_HANDLE handle, s32 type, u32 value) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  if (!c) return finish(e, handle, MNET_EINVAL, true);
  s32 rc = MNET_OK;
  // Setting the values the channel already has is a success even while it is in use. With UDP (17)
  // set and a local address present, another call with 17 returns MNET_OK, while 6 returns
  // MNET_EBUSY.
  if (value != c->netparam || static_cast<u16>(type) != c->type) {
    // A local address, a send remote or a receive remote is enough to lock the parameter;
    // mnet_clear_addr removes all three.
    const bool in_use = c->base.addr.local.type != MNET_NETADDR_NONE || c->base.addr.send.num > 0 ||
                        c->recv_remote_count > 0;
    if (in_use) {
      rc = MNET_EBUSY;
    } else {
      c->netparam = static_cast<u16>(value);
      c->type = static_cast<u16>(type);
    }
  }
  return finish(e, handle, rc, true);
}

s32 mnet_clear_addr(MNET_HANDLE handle, s32 type) {
  using namespace mnet_ctrl;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  if (!c) return finish(e, handle, MNET_EINVAL, true);
  // Remembered here because the channel's pointer is cleared under the lock, while the reference
  // is given back only after the unlock.
  mnet_transport_t* t = c->transport;
  // Each removal runs only if the one before it succeeded. On a failure the function returns with
  // the transport still attached, and addresses removed up to then are not put back.
  s32 rc = del_send_remotes(c);
  if (rc == MNET_OK) rc = del_recv_remotes(c, type);
  if (rc == MNET_OK) rc = mnet_clear_local_addr(c);
  if (rc != MNET_OK) return finish(e, handle, rc, true);
  c->transport = nullptr;
  mnet_nadp_t* n = c->base.nadp;
  // The adapter holds the channel's reference while its keep-alive goes off
  // outside the entry's lock.
  if (n) __atomic_add_fetch(&n->refcount, 1, __ATOMIC_ACQ_REL);
  mnet_entry_unlock(e);
  if (n) {
    rc = disable_channel_keepalive(n);
    // Gives back the extra reference. If the other holders let go in the meantime, this was the
    // last one and the adapter is destroyed here.
    if (__atomic_add_fetch(&n->refcount, -1, __ATOMIC_ACQ_REL) == 0) nadp_destroy_instance(n);
  }
  if (t) transport_put_instance(t);
  // A channel without an adapter has no keep-alive to switch off.
  if (!n) rc = MNET_OK;
  // The lock was released above, so only the entry's reference is left to give back. The result is
  // that of switching off the keep-alive.
  return finish(e, handle, rc, false);
}
