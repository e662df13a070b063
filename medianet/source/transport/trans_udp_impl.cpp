// The UDP transport: one datagram socket per instance, the list of
// instances, the lookup by local port and the debug dumps. Sending and
// receiving are the front end's own datagram operations.

#include "source/transport/trans_udp_impl.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/mnet_log.h"
#include "source/transport/mnet_net_mux.h"

namespace trans_udp_impl {

// A UDP instance: its tag, then the transport record.
struct udp_block {
  // Written once the socket exists and checked by destroy_udp_ins. It sits in front of t, so the
  // allocation starts at the block and not at the transport pointer callers hold.
  u32 tag;
  mnet_transport_t t;
};

std::mutex g_init_mu;
bool g_inited = false;
// The prototype that create_udp_ins copies into each new instance.
mnet_transport_t g_impl;
// Guards g_list and g_count. Null means udp_trans_init has not succeeded, and the functions below
// return early on it.
mnet_os_mutex_t* g_mutex = nullptr;
mnet_trans_link_t g_list = {&g_list, &g_list};
u32 g_count = 0;

mnet_transport_t* of_link(mnet_trans_link_t* l) {
  return reinterpret_cast<mnet_transport_t*>(reinterpret_cast<u8*>(l) - offsetof(mnet_transport_t, link));
}
// Steps back from the public record to the block around it, so it is valid only for a t that
// create_udp_ins made.
udp_block* block_of(mnet_transport_t* t) {
  return reinterpret_cast<udp_block*>(reinterpret_cast<u8*>(t) - offsetof(udp_block, t));
}

// Whether t is on the instance list (the caller holds the mutex).
bool listed(mnet_transport_t* t) {
  // Compares addresses only and never reads through t, so an unknown pointer can be tested.
  for (mnet_trans_link_t* l = g_list.next; l != &g_list; l = l->next)
    if (of_link(l) == t) return true;
  return false;
}

void print_addr(const mnet_netaddr_t* a) {
  // The type and the stored family must agree before the cast; an address left unset ends in the
  // last branch.
  if (a && a->type == MNET_NETADDR_IPV4 && a->addr.ss_family == AF_INET) {
    const auto* s4 = reinterpret_cast<const sockaddr_in*>(&a->addr);
    const u8* b = reinterpret_cast<const u8*>(&s4->sin_addr);
    mnet_printf("    ipv4=%u.%u.%u.%u, port=%d\n", b[0], b[1], b[2], b[3], ntohs(s4->sin_port));
  } else if (a && a->type == MNET_NETADDR_IPV6 && a->addr.ss_family == AF_INET6) {
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(&a->addr);
    const u8* b = s6->sin6_addr.s6_addr;
    mnet_printf(
        "    ipv6=%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x, port=%d\n", b[0],
        b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15],
        ntohs(s6->sin6_port));
  } else {
    // Ends the line that the caller began with its label.
    mnet_printf("\n");
  }
}

void udp_dump(mnet_transport_t* t) {
  if (!t) return;
  // The lock is optional. When present it is held shared for the whole print, so the values belong
  // together.
  if (t->lock) mnet_os_rwlock_rdlock(t->lock);
  mnet_printf("UDP instance info:\n");
  mnet_printf("\ttype=%d transport_type=%d socket=%d\n", t->type, t->transport_type, t->socket);
  mnet_printf("\toption: nonblock=%d\n", t->nonblock);
  mnet_printf("\t\tsend_flags=%u send_retry_times=%u send_buffer_size=%u\n", t->send_flags, t->send_retry_times,
              static_cast<u32>(t->send_buffer_size));
  mnet_printf("\t\trecv_flags=%u recv_retry_times=%u recv_buffer_size=%u\n", t->recv_flags,
              static_cast<u32>(t->recv_retry_times), static_cast<u32>(t->recv_buffer_size));
  if (t->lock) mnet_os_rwlock_unlock(t->lock);
}

}  // namespace trans_udp_impl

s32 udp_trans_init() {
  namespace u = trans_udp_impl;
  std::lock_guard<std::mutex> lock(u::g_init_mu);
  if (u::g_inited) return MNET_OK;
  std::memset(&u::g_impl, 0, sizeof(u::g_impl));
  u::g_impl.name = "UDP";
  u::g_impl.type = MNET_TRANS_DGRAM;
  u::g_impl.transport_type = MNET_TRANS_PROTO_UDP;
  // Applies to the prototype only; create_udp_ins resets the copy to 0.
  u::g_impl.refcount = 1;
  u::g_impl.socket = -1;
  u::g_impl.link.next = u::g_impl.link.prev = &u::g_impl.link;
  u::g_impl.ops.create_instance = create_udp_ins;
  u::g_impl.ops.find_instance = find_udp_ins;
  u::g_impl.ops.destroy_instance = destroy_udp_ins;
  u::g_impl.ops.dump = u::udp_dump;
  // Made before registration, since the registered operations depend on it.
  if (!u::g_mutex) u::g_mutex = mnet_os_mutex_create();
  if (!u::g_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return MNET_ENOMEM;
  }
  u::g_list.next = u::g_list.prev = &u::g_list;
  u::g_count = 0;
  s32 rc = register_transport(&u::g_impl);
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "register UDP transport failed with %d\n", rc);
    // Removing the mutex puts the module back to its state before the call, so the initialisation
    // can be tried again.
    mnet_os_mutex_destroy(u::g_mutex);
    u::g_mutex = nullptr;
    return rc;
  }
  u::g_inited = true;
  return MNET_OK;
}

// Returns the listed instance, null, or MNET_TRANS_ADDRINUSE when the address is taken, so a
// caller has to test for both failure values before using the pointer.
mnet_transport_t* create_udp_ins(trans_create_option_t* opt) {
  namespace u = trans_udp_impl;
  if (!opt || !u::g_mutex) return nullptr;
  auto* b = static_cast<u::udp_block*>(std::calloc(1, sizeof(u::udp_block)));
  if (!b) {
    MNET_LOG_E(nullptr, -1, "[trans]alloc %d mem failed\n", static_cast<int>(sizeof(u::udp_block)));
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  // Copies the prototype's socket, reference count and link too; each is replaced before the
  // instance is listed.
  b->t = u::g_impl;
  s32 s = transport_create_socket(SOCK_DGRAM, 0, &opt->local_addr, nullptr);
  // Descriptors 0 and 1 are refused as well: a result of 1 is closed and reported as MNET_ERROR,
  // while a negative result is passed on as the code.
  if (s <= 1) {
    if (s >= 0) close(s);
    std::free(b);
    s32 code = s < 0 ? s : MNET_ERROR;
    MNET_LOG_TRACE_RET(-1, code);
    return code == MNET_EADDRINUSE ? MNET_TRANS_ADDRINUSE : nullptr;
  }
  b->t.socket = s;
  // A request for port 0 got a port from the kernel: the request learns it.
  if (mnet_netaddr_port(&opt->local_addr) == 0) {
    sockaddr_storage bound{};
    socklen_t len = sizeof(bound);
    // The families must match because the port is written through the family's own structure. If
    // the query fails, the request keeps port 0.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) == 0 && bound.ss_family == opt->local_addr.addr.ss_family) {
      if (bound.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&opt->local_addr.addr)->sin_port = reinterpret_cast<sockaddr_in*>(&bound)->sin_port;
      else
        reinterpret_cast<sockaddr_in6*>(&opt->local_addr.addr)->sin6_port =
            reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port;
    }
  }
  s32 port = mnet_netaddr_port(&opt->local_addr);
  // A port that is still unknown is stored as 0, and find_udp_ins cannot find such an instance
  // because it refuses port 0.
  b->t.port = port > 0 ? static_cast<u32>(port) : 0;
  MNET_LOG_I(nullptr, -1, "[trans]:create udp instance 0x%x:%s-%d\n",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&b->t)), "UDP", static_cast<int>(b->t.port));
  b->tag = MNET_UDP_INS_TAG;
  // Tag and count are set before linking, since other threads can reach the instance once it is on
  // the list.
  b->t.refcount = 0;
  mnet_os_mutex_lock(u::g_mutex);
  b->t.link.prev = u::g_list.prev;
  b->t.link.next = &u::g_list;
  u::g_list.prev->next = &b->t.link;
  u::g_list.prev = &b->t.link;
  u::g_count++;
  mnet_os_mutex_unlock(u::g_mutex);
  return &b->t;
}

// Matches by port alone and returns the oldest such instance. The reference count is not touched,
// so taking a reference is left to the caller.
mnet_transport_t* find_udp_ins(trans_create_option_t* opt) {
  namespace u = trans_udp_impl;
  if (!opt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  s32 port = mnet_netaddr_port(&opt->local_addr);
  if (port <= 0 || !u::g_mutex) return nullptr;
  mnet_transport_t* found = nullptr;
  mnet_os_mutex_lock(u::g_mutex);
  for (mnet_trans_link_t* l = u::g_list.next; l != &u::g_list; l = l->next) {
    if (u::of_link(l)->port == static_cast<u32>(port)) {
      found = u::of_link(l);
      break;
    }
  }
  mnet_os_mutex_unlock(u::g_mutex);
  return found;
}

s32 destroy_udp_ins(mnet_transport_t* t) {
  namespace u = trans_udp_impl;
  if (!t || !u::g_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_mutex_lock(u::g_mutex);
  // The order matters: the tag lies in front of t and may be read only once t is known to be on
  // the list.
  bool ours = u::listed(t) && u::block_of(t)->tag == MNET_UDP_INS_TAG;
  mnet_os_mutex_unlock(u::g_mutex);
  auto addr = static_cast<unsigned>(reinterpret_cast<uintptr_t>(t));
  if (!ours) {
    MNET_LOG_E(nullptr, -1, "[trans]: destroy instance 0x%x not udp instance\n", addr);
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  MNET_LOG_I(nullptr, -1, "[trans]:destroy udp instance 0x%x:%s-%d\n", addr, "UDP", static_cast<int>(t->port));
  s32 ref = std::atomic_ref<s32>(t->refcount).load();
  // An instance still referenced is left untouched, yet the call returns MNET_OK, so that result
  // does not prove it is gone. A new instance starts at 0 and can be destroyed at once.
  if (ref != 0) {
    MNET_LOG_I(nullptr, -1, "[trans]:destroy udp instance 0x%x:%s-%d, ref = %d\n", addr, "UDP",
               static_cast<int>(t->port), ref);
    return MNET_OK;
  }
  if (t->socket != -1) transport_destroy_socket(t->socket);
  t->socket = -1;
  mnet_os_mutex_lock(u::g_mutex);
  t->link.prev->next = t->link.next;
  t->link.next->prev = t->link.prev;
  u::g_count--;
  mnet_os_mutex_unlock(u::g_mutex);
  // Frees the block, not t, because the block's address is what calloc returned.
  std::free(u::block_of(t));
  return MNET_OK;
}

u32 udp_trans_count() {
  namespace u = trans_udp_impl;
  // Before initialisation there is no mutex to take and no instance to count.
  if (!u::g_mutex) return 0;
  mnet_os_mutex_lock(u::g_mutex);
  u32 n = u::g_count;
  mnet_os_mutex_unlock(u::g_mutex);
  return n;
}

void mndt() {
  namespace u = trans_udp_impl;
  mnet_printf("Transport system macro: AF_INET=%u AF_INET6=%u\n", static_cast<unsigned>(AF_INET),
              static_cast<unsigned>(AF_INET6));
  if (!u::g_mutex) return;
  // Held for the whole walk so that no instance is unlinked and freed while it is being printed.
  mnet_os_mutex_lock(u::g_mutex);
  int i = 0;
  for (mnet_trans_link_t* l = u::g_list.next; l != &u::g_list; l = l->next, i++) {
    mnet_transport_t* t = u::of_link(l);
    mnet_printf("UDP instance[%d] info ================================\n", i);
    mnet_printf("transport=%p\n", static_cast<void*>(t));
    mnet_printf("\ttype=%d transport_type=%d socket=%d\n", t->type, t->transport_type, t->socket);
    mnet_printf("\tLocal Addr:");
    u::print_addr(&t->opt_head.local_addr);
    // There is at most one send target, so the count is 1 when the options carry a remote address
    // and 0 otherwise.
    int send_num = t->opt_head.remote_addr.type != MNET_NETADDR_NONE ? 1 : 0;
    mnet_printf("\tSend Remote Addr: send_num=%d send_avail_num=%d\n", send_num, send_num);
    if (send_num) u::print_addr(&t->opt_head.remote_addr);
    mnet_printf("\tRecv Remote Addr: recv_num=%d recv_avail_num=%d\n", 0, 0);
    if (t->mux) {
      mnet_printf("\tThis is a mux instance.\n");
      mnet_printf("\ttransport_type=%d \n", t->mux->cfg.transport_type);
      mux_dump(t->mux);
    }
  }
  mnet_os_mutex_unlock(u::g_mutex);
}
