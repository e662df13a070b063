// Addresses of an entry's net channels: the local address with the first
// remotes, the send remotes (IPv4 multicast destinations joined on the
// channel's transport) and the channel keep-alive, a small RTP or RTCP
// packet the channel's adapter sends to its keep-alive remotes every 20 s.
//
// The adapter reads a channel's remote tables while it sends, under its own
// lock; the tables change here under the entry's write lock and, around the
// change itself, the adapter's write lock (entry lock before adapter lock).

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/transport/mnet_transport.h"

namespace mnet_addr {

s32 finish(mnet_entry_t* e, MNET_HANDLE h, s32 rc, bool locked) {
  if (locked) mnet_entry_unlock(e);
  mnet_put_entry(e);
  if (rc < 0) MNET_LOG_TRACE_RET(h, rc);
  return rc;
}

// Holds a channel adapter's write lock while a remote table changes.
struct TableLock {
  mnet_os_rwlock_t* l;
  explicit TableLock(mnet_nadp_t* n) : l(n ? n->lock : nullptr) {
    if (l) mnet_os_rwlock_wrlock(l);
  }
  ~TableLock() {
    if (l) mnet_os_rwlock_unlock(l);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

// Makes room for `count` more entries in a remote table (capacity rounded up
// to a multiple of 8, new space zeroed): 0 or -4 with the table as it was.
s32 grow(mnet_chan_remotes_t* set, s32 count) {
  const s32 need = set->num + count;
  if (need <= set->avail_num) return MNET_OK;
  if (need > 0x7FF8) return MNET_ENOMEM;
  const s32 cap = (need + 7) / 8 * 8;
  auto* bigger = static_cast<mnet_netaddr_t*>(std::realloc(set->slots, static_cast<size_t>(cap) * sizeof(mnet_netaddr_t)));
  if (!bigger) return MNET_ENOMEM;
  std::memset(bigger + set->avail_num, 0, static_cast<size_t>(cap - set->avail_num) * sizeof(mnet_netaddr_t));
  set->slots = bigger;
  set->avail_num = static_cast<s16>(cap);
  return MNET_OK;
}

u32 ipv4_of(const mnet_netaddr_t* a) {
  return reinterpret_cast<const sockaddr_in*>(&a->addr)->sin_addr.s_addr;
}

// Leaves the multicast group of every multicast address of a table.
void leave_groups(mnet_transport_t* t, const mnet_chan_remotes_t* set) {
  if (!t || !set->slots) return;
  for (s32 i = 0; i < set->num; i++)
    if (mnet_is_multicast_addr(&set->slots[i])) transport_set_multicast(t, &set->slots[i], 1, 0);
}

void put_be16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}

void put_be64(u8* p, u64 v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<u8>(v >> (56 - 8 * i));
}

// The payload type of a channel's keep-alive: the send media's for the send
// channels, the receive media's for the receive channels.
u32 channel_ptype(mnet_entry_t* e, s32 type) {
  mnet_media_t* m = type <= MNET_CHANNEL_SEND_RTCP ? e->send_media : e->recv_media;
  return m ? m->cfg.media_type : 0;
}

bool rtp_channel(s32 type) { return type == MNET_CHANNEL_SEND_RTP || type == MNET_CHANNEL_RECV_RTP; }

}  // namespace mnet_addr

BOOL32 mnet_is_multicast_addr(const mnet_netaddr_t* addr) {
  if (!addr || addr->type != MNET_NETADDR_IPV4) return FALSE;
  const u32 ip = ntohl(mnet_addr::ipv4_of(addr));
  return ip >= 0xE0000000u && ip <= 0xEFFFFFFFu ? TRUE : FALSE;
}

s32 _add_send_remote_addrs(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count) {
  if (!channel || (!addrs && count > 0) || count < 0) return MNET_EINVAL;
  if (count == 0) return MNET_OK;
  mnet_addr::TableLock l(channel->base.nadp);
  mnet_chan_remotes_t* set = &channel->base.addr.send;
  const s32 rc = mnet_addr::grow(set, count);
  if (rc != MNET_OK) return rc;
  std::memcpy(set->slots + set->num, addrs, static_cast<size_t>(count) * sizeof(mnet_netaddr_t));
  set->num = static_cast<s16>(set->num + count);
  return MNET_OK;
}

// ---- send remotes -----------------------------------------------------------------------

s32 add_send_remotes(mnet_core_channel_t* channel, s32 /*type*/, mnet_netaddr_t* addrs, s32 count) {
  if (!channel || !addrs || count < 1) return MNET_EINVAL;
  mnet_nadp_t* n = channel->base.nadp;
  if (!n) return MNET_ENOTSUPP;
  if (!n->owner) return MNET_ENOTINITED;
  // Remotes need the channel's transport (a local address) first: multicast
  // destinations are joined on it.
  mnet_transport_t* t = channel->transport;
  if (!t) return MNET_ENOTINITED;
  for (s32 i = 0; i < count; i++) {
    if (!mnet_is_multicast_addr(&addrs[i])) continue;
    const s32 rc = transport_set_multicast(t, &addrs[i], 1, 1);
    if (rc != MNET_OK) {
      MNET_LOG_E(n->owner, n->owner_handle, "enable send multicast 0x%x failed with %d\n", mnet_addr::ipv4_of(&addrs[i]),
                 rc);
      for (s32 j = i - 1; j >= 0; j--)
        if (mnet_is_multicast_addr(&addrs[j])) transport_set_multicast(t, &addrs[j], 1, 0);
      return rc;
    }
  }
  const s32 rc = _add_send_remote_addrs(channel, addrs, count);
  if (rc != MNET_OK) {
    for (s32 j = count - 1; j >= 0; j--)
      if (mnet_is_multicast_addr(&addrs[j])) transport_set_multicast(t, &addrs[j], 1, 0);
  }
  return rc;
}

s32 del_send_remotes(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  mnet_nadp_t* n = channel->base.nadp;
  mnet_chan_remotes_t* set = &channel->base.addr.send;
  if (!n) return set->num == 0 ? MNET_OK : MNET_ENOTINITED;
  if (!n->owner) return MNET_ENOTINITED;
  if (set->num == 0) return MNET_OK;
  mnet_addr::leave_groups(channel->transport, set);
  mnet_addr::TableLock l(n);
  if (set->slots) std::memset(set->slots, 0, static_cast<size_t>(set->num) * sizeof(mnet_netaddr_t));
  set->num = 0;
  return MNET_OK;
}

s32 mnet_add_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count) {
  using namespace mnet_addr;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  const s32 rc = c ? add_send_remotes(c, type, addrs, count) : MNET_EINVAL;
  return finish(e, handle, rc, true);
}

s32 mnet_del_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* /*addrs*/, s32 /*count*/) {
  using namespace mnet_addr;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  const s32 rc = c ? del_send_remotes(c) : MNET_EINVAL;
  return finish(e, handle, rc, true);
}

// ---- reading addresses ---------------------------------------------------------------------

s32 mnet_get_channel_addr(mnet_entry_t* entry, s32 type, BOOL32 recv, mnet_netaddr_t* local_out,
                          mnet_netaddr_t* remotes_out, s32* count) {
  if (!entry) return MNET_EINVAL;
  const bool want_remotes = remotes_out && count && *count >= 1;
  if (!local_out && !want_remotes) return MNET_EINVAL;
  mnet_entry_rdlock(entry);
  mnet_core_channel_t* c = mnet_get_netchannel(entry, type);
  if (!c) {
    mnet_entry_unlock(entry);
    return MNET_EINVAL;
  }
  if (local_out) *local_out = c->base.addr.local;
  const s32 size = recv ? c->recv_remote_count : c->base.addr.send.num;
  const mnet_netaddr_t* list = recv ? c->recv_remotes : c->base.addr.send.slots;
  if (want_remotes && size > 0 && list) {
    if (*count > size) *count = size;
    std::memcpy(remotes_out, list, static_cast<size_t>(*count) * sizeof(mnet_netaddr_t));
  } else if (count) {
    *count = 0;
  }
  mnet_entry_unlock(entry);
  return MNET_OK;
}

s32 mnet_get_send_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out,
                       s32* count) {
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_get_channel_addr(e, type, FALSE, local_out, remotes_out, count);
  return mnet_addr::finish(e, handle, rc, false);
}

// ---- the local address and the first remotes -----------------------------------------------------

s32 set_entry_addr(mnet_entry_t* entry, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                   mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count) {
  if (!entry || !local) return MNET_EINVAL;
  const MNET_HANDLE h = static_cast<MNET_HANDLE>(entry->handle);
  mnet_entry_wrlock(entry);
  mnet_core_channel_t* c = mnet_get_netchannel(entry, type);
  s32 rc = MNET_OK;
  if (!c) {
    rc = MNET_EINVAL;
  } else if (!c->base.nadp) {
    rc = MNET_ENOTSUPP;
  } else if (c->netparam == 0) {
    rc = MNET_ENOTINITED;
  } else if (c->netparam == MNET_NETPARAM_TCP && (recv_count > 1 || send_count > 1)) {
    rc = MNET_EINVAL;
  } else if (c->transport) {
    MNET_LOG_E(entry, h, "channel->transport != NULL, we cann't create new transport for channel\n");
    rc = MNET_EINVAL;
  } else {
    rc = mnet_set_channel_addrs(c, type, local, send_remotes, send_count, recv_remotes, recv_count);
  }
  if (rc == MNET_OK && c->base.addr.keepalive.num > 0 &&
      (type == MNET_CHANNEL_RECV_RTP || type == MNET_CHANNEL_SEND_RTCP)) {
    rc = enable_channel_keepalive(c->base.nadp, mnet_addr::rtp_channel(type), mnet_addr::channel_ptype(entry, type));
    if (rc != MNET_OK) MNET_LOG_E(entry, h, "[core]enable keepalive failed: error %d\n", rc);
  }
  mnet_transport_t* t = rc == MNET_OK ? c->transport : nullptr;
  if (t) __atomic_add_fetch(&t->refcount, 1, __ATOMIC_ACQ_REL);
  mnet_entry_unlock(entry);
  if (t) {
    transport_set_recvto_cb(t, mnet_netadapter_recv, t);
    transport_put_instance(t);
  }
  return rc;
}

s32 mnet_set_entry_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                        mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count) {
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = set_entry_addr(e, type, local, send_remotes, recv_remotes, send_count, recv_count);
  return mnet_addr::finish(e, handle, rc, false);
}

// ---- keep-alive ---------------------------------------------------------------------------------

s32 mnet_build_keepalive(mnet_entry_t* entry, BOOL32 rtp, u32 ptype, u8* buf, s32 size) {
  using namespace mnet_addr;
  if (!entry || !buf || size < MNET_KEEPALIVE_RTP_EPID_LEN) return MNET_EINVAL;
  std::memset(buf, 0, MNET_KEEPALIVE_RTP_EPID_LEN);
  if (rtp) {
    buf[0] = 0x80;
    buf[1] = static_cast<u8>(ptype & 0x7F);
    if (entry->data_epid == 0) return MNET_KEEPALIVE_RTP_LEN;
    buf[0] = 0x90;
    put_be16(buf + 12, 0x1000);
    put_be16(buf + 14, 3);
    buf[16] = 110;
    buf[17] = 10;
    put_be64(buf + 20, entry->data_epid);
    return MNET_KEEPALIVE_RTP_EPID_LEN;
  }
  if (entry->fb_epid != 0) {
    buf[0] = 0x9F;
    buf[1] = 204;
    put_be16(buf + 2, 4);
    std::memcpy(buf + 8, "epid", 4);
    put_be64(buf + 12, entry->fb_epid);
    return MNET_KEEPALIVE_RTCP_EPID_LEN;
  }
  buf[0] = 0x80;
  buf[1] = 200;
  put_be16(buf + 2, 6);
  return MNET_KEEPALIVE_RTCP_SR_LEN;
}

s32 enable_channel_keepalive(mnet_nadp_t* nadp, BOOL32 rtp, u32 ptype) {
  if (!nadp) return MNET_EINVAL;
  if (!nadp->owner) return MNET_ENOTINITED;
  alignas(mnet_kpalive_cfg_t) u8 storage[sizeof(mnet_kpalive_cfg_t) + MNET_KEEPALIVE_RTP_EPID_LEN];
  auto* cfg = reinterpret_cast<mnet_kpalive_cfg_t*>(storage);
  const s32 len = mnet_build_keepalive(nadp->owner, rtp, ptype, cfg->data, MNET_KEEPALIVE_RTP_EPID_LEN);
  if (len < 0) return len;
  cfg->interval = MNET_KEEPALIVE_INTERVAL_MS;
  cfg->data_len = static_cast<u32>(len);
  cfg->update = rtp ? update_data_keepalive : update_fb_keepalive;
  return nadp_set_keepalive(nadp, cfg);
}

s32 disable_channel_keepalive(mnet_nadp_t* nadp) {
  if (!nadp) return MNET_EINVAL;
  alignas(mnet_kpalive_cfg_t) u8 storage[sizeof(mnet_kpalive_cfg_t)] = {};
  return nadp_set_keepalive(nadp, reinterpret_cast<mnet_kpalive_cfg_t*>(storage));
}

s32 add_keepalive_remotes(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count) {
  if (!channel || !addrs || count < 1) return MNET_EINVAL;
  mnet_nadp_t* n = channel->base.nadp;
  mnet_chan_remotes_t* set = &channel->base.addr.keepalive;
  s32 rc;
  {
    mnet_addr::TableLock l(n);
    rc = mnet_addr::grow(set, count);
  }
  if (rc != MNET_OK) return rc;
  for (s32 i = 0; i < count; i++) {
    if (!mnet_is_multicast_addr(&addrs[i])) continue;
    // A multicast destination is joined on the channel's transport, which
    // exists only once the local address is set.
    if (!channel->transport) return MNET_ENOTINITED;
    rc = transport_set_multicast(channel->transport, &addrs[i], 1, 1);
    if (rc != MNET_OK) {
      MNET_LOG_E(n ? n->owner : nullptr, n ? n->owner_handle : -1, "enable send multicast 0x%x failed with %d\n",
                 mnet_addr::ipv4_of(&addrs[i]), rc);
      return rc;
    }
  }
  mnet_addr::TableLock l(n);
  std::memcpy(set->slots + set->num, addrs, static_cast<size_t>(count) * sizeof(mnet_netaddr_t));
  set->num = static_cast<s16>(set->num + count);
  return MNET_OK;
}

s32 del_keepalive_remotes(mnet_core_channel_t* channel) {
  if (!channel) return MNET_EINVAL;
  mnet_chan_remotes_t* set = &channel->base.addr.keepalive;
  mnet_addr::leave_groups(channel->transport, set);
  mnet_addr::TableLock l(channel->base.nadp);
  if (set->slots && set->num > 0) std::memset(set->slots, 0, static_cast<size_t>(set->num) * sizeof(mnet_netaddr_t));
  set->num = 0;
  return MNET_OK;
}

s32 mnet_set_keepalive_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* /*local*/, mnet_netaddr_t* addrs,
                            s32 count) {
  using namespace mnet_addr;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  if (!c || !addrs || count < 1) return finish(e, handle, MNET_EINVAL, true);
  if (!c->base.nadp) return finish(e, handle, MNET_ENOTSUPP, true);
  if (c->base.addr.keepalive.num > 0) return finish(e, handle, MNET_EBUSY, true);
  s32 rc = add_keepalive_remotes(c, addrs, count);
  if (rc != MNET_OK) return finish(e, handle, rc, true);
  rc = enable_channel_keepalive(c->base.nadp, rtp_channel(type), channel_ptype(e, type));
  mnet_entry_unlock(e);
  if (rc != MNET_OK) MNET_LOG_E(e, handle, "[core]enable keepalive failed: error %d\n", rc);
  return finish(e, handle, rc, false);
}

s32 mnet_clear_keepalive_addr(MNET_HANDLE handle, s32 type) {
  using namespace mnet_addr;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_core_channel_t* c = mnet_get_netchannel(e, type);
  if (!c) return finish(e, handle, MNET_EINVAL, true);
  if (c->base.nadp) disable_channel_keepalive(c->base.nadp);
  del_keepalive_remotes(c);
  return finish(e, handle, MNET_OK, true);
}

s32 mnet_process_workaround(MNET_HANDLE handle, u8 /*value*/, u32 /*value2*/) {
  using namespace mnet_addr;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_wrlock(e);
  mnet_nadp_t* n = e->send_rtp_channel->nadp;
  s32 rc = MNET_ENOTINITED;
  if (n) {
    mnet_workaround_cfg_t cfg{};
    rc = nadp_set_aqos_workaround(n, &cfg);
  }
  return finish(e, handle, rc, true);
}
