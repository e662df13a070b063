// The port multiplexer "socket_port_mux": the channel sets of one local
// port, without endpoint (one set for the whole port) or with endpoint (one
// set per remote socket address, kept in a 32-bucket hash table).

#include "source/transport/trans_port_mux_impl.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "common/mnet_log.h"

// Routes datagrams arriving on a local port to the channels registered for it. port_multiplex_init
// registers the prototype g_impl; pmux_create_instance copies its slot functions into a new
// instance and links that into g_list, where lookup by port finds it. A channel added with remote
// port 0 joins the port-wide set, one with another port joins the set of its hash node, and the
// two kinds never coexist on a port. pmux_find_channels picks the set for a packet, then the
// members by RTP or RTCP. g_list_mutex guards the instance list, each instance's rwlock its sets,
// so port_multiplex_init has to run first.
#define PMUX_RET(expr)                                   \
  do {                                                   \
    s32 pmux_ret_ = (expr);                              \
    if (pmux_ret_ < 0) MNET_LOG_TRACE_RET(-1, pmux_ret_); \
    return pmux_ret_;                                    \
  } while (0)

namespace trans_port_mux_impl {

// Sizes the key buffers for the longer of the two accepted address lengths, so any length that
// passed valid_len fits.
constexpr u32 kMaxKey = MNET_NETADDR_IPV6_LEN;
// Member slots of a channel set.
enum : int { kData = 0, kFbRecv = 1, kFbSend = 2 };

// The remote a without-endpoint channel takes media from: an address (port
// 0: any port of that host).
struct remote_t {
  // While false, the member takes packets from any source without counting them as foreign, and
  // len and addr mean nothing.
  bool set;
  u32 len;
  u8 addr[kMaxKey];
};

// A channel set and, without endpoint, the remote of each member.
struct set_t {
  mnet_mux_channel_t mc;
  // Indexed by the number slot_of hands out along with the member pointer. In the sets of the hash
  // table the entries stay unset.
  remote_t remote[3];
};

struct hash_node {
  // Must stay the first member, because node_of casts a link pointer straight to the node.
  mnet_trans_link_t link;
  u32 key_len;
  // Owned by the node: freed with it when the last channel leaves or the port is destroyed.
  set_t* context;
  u8 key[kMaxKey];
};

typedef bool (*key_cmp_fn)(const hash_node* node, const u8* key, u32 len);
struct port_mux_impl_t;
typedef set_t* (*demux_fn)(port_mux_impl_t* mux, const u8* key, u32 len);

struct port_mux_impl_t {
  // Must stay the first member, because impl_of casts the public record's pointer to this type.
  mnet_net_mux_t head;
  // Held shared by pmux_find_channels and pmux_dump, exclusively by adding, deleting and setting a
  // remote.
  mnet_os_rwlock_t* lock = nullptr;
  mnet_trans_link_t* buckets = nullptr;
  // Stays 0 until the bucket array is allocated. bucket_of divides by it, so no lookup may run
  // before that.
  u32 bucket_count = 0;
  key_cmp_fn cmp = nullptr;
  demux_fn demux = nullptr;
  // Non-null only while it holds at least one channel, so testing it for null also tells which
  // mode the port is in.
  set_t* without_ep = nullptr;
  // Atomic because packet threads count while sharing the read lock, and count unknown packets
  // with no lock at all.
  std::atomic<u64> foreign{0};
  std::atomic<u64> unknown{0};
};

std::mutex g_init_mu;
bool g_inited = false;
mnet_net_mux_t g_impl;
mnet_os_mutex_t* g_list_mutex = nullptr;
// An empty list points at itself, so linking and unlinking need no null checks.
mnet_trans_link_t g_list = {&g_list, &g_list};

port_mux_impl_t* impl_of(mnet_net_mux_t* m) { return reinterpret_cast<port_mux_impl_t*>(m); }
port_mux_impl_t* of_link(mnet_trans_link_t* l) {
  return impl_of(reinterpret_cast<mnet_net_mux_t*>(reinterpret_cast<u8*>(l) - offsetof(mnet_net_mux_t, link)));
}
hash_node* node_of(mnet_trans_link_t* l) { return reinterpret_cast<hash_node*>(l); }

struct rd_guard {
  explicit rd_guard(mnet_os_rwlock_t* l) : l_(l) { mnet_os_rwlock_rdlock(l_); }
  ~rd_guard() { mnet_os_rwlock_unlock(l_); }
  mnet_os_rwlock_t* l_;
};
struct wr_guard {
  explicit wr_guard(mnet_os_rwlock_t* l) : l_(l) { mnet_os_rwlock_wrlock(l_); }
  ~wr_guard() { mnet_os_rwlock_unlock(l_); }
  mnet_os_rwlock_t* l_;
};

// The whole raw address has to match, so the same host on another port is a different key.
// Comparing lengths first keeps a short key from matching the start of a longer one.
bool key_equal(const hash_node* node, const u8* key, u32 len) {
  return node->key_len == len && std::memcmp(node->key, key, len) == 0;
}

bool valid_len(u32 len) { return len == MNET_NETADDR_IPV4_LEN || len == MNET_NETADDR_IPV6_LEN; }

// The big-endian port of a socket address (bytes 2 and 3) is 0.
bool is_zero_raw_addr(const u8* raw, u32 len) { return raw[2] == 0 && raw[3] == 0; }

mnet_trans_link_t* bucket_of(port_mux_impl_t* m, const u8* key, u32 len) {
  // The hash is unsigned, so the remainder is a valid index: hash 37 with 32 buckets gives bucket
  // 5.
  return &m->buckets[pmux_hash_value(key, static_cast<s32>(len)) % m->bucket_count];
}

// The first node of the key's bucket after `after` (or from its head) that
// matches the key.
hash_node* hash_find(port_mux_impl_t* m, const u8* key, u32 len, hash_node* after) {
  mnet_trans_link_t* b = bucket_of(m, key, len);
  // The bucket is a ring closed by its head. The head is a bare link, not a node, so the walk must
  // stop there before casting.
  for (mnet_trans_link_t* l = after ? after->link.next : b->next; l != b; l = l->next)
    if (m->cmp(node_of(l), key, len)) return node_of(l);
  return nullptr;
}

// Does not look for an equal key; add_with_ep searches first, which keeps one node per remote
// address.
void hash_add(port_mux_impl_t* m, hash_node* n) {
  mnet_trans_link_t* b = bucket_of(m, n->key, n->key_len);
  n->link.next = b->next;
  n->link.prev = b;
  // The old first node is reached through b->next, so its back link must be set before b->next
  // moves to the new node. In an empty bucket that old node is the head itself.
  b->next->prev = &n->link;
  b->next = &n->link;
}

void hash_unlink(hash_node* n) {
  n->link.prev->next = n->link.next;
  n->link.next->prev = n->link.prev;
  n->link.next = n->link.prev = &n->link;
}

// Looks at the bucket heads only: a head that does not point at itself has a node behind it.
bool table_empty(port_mux_impl_t* m) {
  for (u32 i = 0; i < m->bucket_count; i++)
    if (m->buckets[i].next != &m->buckets[i]) return false;
  return true;
}

set_t* srcaddr_demux(port_mux_impl_t* m, const u8* key, u32 len) {
  hash_node* n = hash_find(m, key, len, nullptr);
  return n ? n->context : nullptr;
}

// Returns the address of the member so that callers can both test and change it. For other kinds
// the result is null and index is left unwritten, so check the result before reading index.
mnet_netchannel_t** slot_of(set_t* s, u16 kind, int* index) {
  switch (kind) {
    case RTP_RECV_CHANNEL:
      *index = kData;
      return &s->mc.recv_data;
    case RTCP_RECV_CHANNEL:
      *index = kFbRecv;
      return &s->mc.recv_fb;
    case RTCP_SEND_CHANNEL:
      *index = kFbSend;
      return &s->mc.send_fb;
    default:
      return nullptr;
  }
}

const char* slot_name(u16 kind) {
  return kind == RTP_RECV_CHANNEL ? "recv_data" : kind == RTCP_RECV_CHANNEL ? "recv_fb" : "send_fb";
}

bool set_empty(const set_t* s) { return !s->mc.recv_data && !s->mc.recv_fb && !s->mc.send_fb; }

// Puts a channel into a set: its slot must be empty.
s32 add_chan(set_t* s, mnet_netchannel_t* ch) {
  int index;
  mnet_netchannel_t** slot = slot_of(s, ch->kind, &index);
  if (!slot) {
    MNET_LOG_E(nullptr, -1, "[mux]unknown channel kind %u\n", ch->kind);
    return MNET_EINVAL;
  }
  // Adding the same channel twice fails here too, and the first registration stays as it was.
  if (*slot) {
    MNET_LOG_E(nullptr, -1, "[mux]mux-channel already have %s\n", slot_name(ch->kind));
    return MNET_EINVAL;
  }
  *slot = ch;
  // Every member starts without a remote; add_without_ep fills it in afterwards.
  s->remote[index].set = false;
  return MNET_OK;
}

// Takes a channel out of a set: its slot must hold this very channel.
s32 del_chan(set_t* s, mnet_netchannel_t* ch) {
  // Happens when a without-endpoint delete reaches a port that has no such set.
  if (!s) {
    MNET_LOG_E(nullptr, -1, "[mux]mux_channel is NULL when delete channel\n");
    return MNET_EINVAL;
  }
  int index;
  mnet_netchannel_t** slot = slot_of(s, ch->kind, &index);
  if (!slot) {
    MNET_LOG_E(nullptr, -1, "[mux]unknown channel kind %u\n", ch->kind);
    return MNET_EINVAL;
  }
  // Comparing pointers keeps one channel from removing another of the same kind.
  if (*slot != ch) {
    MNET_LOG_E(nullptr, -1, "[mux]mux-channel's %s is different with delete channel\n", slot_name(ch->kind));
    return MNET_EINVAL;
  }
  *slot = nullptr;
  s->remote[index].set = false;
  return MNET_OK;
}

// The remote of a without-endpoint channel from the address it was added
// with: its host when that is not the wildcard address.
void remote_from_add(remote_t* r, const u8* raw, u32 len) {
  // Stays false for the wildcard host and for an address family other than the two below.
  r->set = false;
  sockaddr_storage ss{};
  // The raw bytes carry no alignment guarantee, so they are copied into a sockaddr_storage before
  // being read as a socket address.
  std::memcpy(&ss, raw, len);
  if (ss.ss_family == AF_INET) {
    r->set = reinterpret_cast<sockaddr_in*>(&ss)->sin_addr.s_addr != htonl(INADDR_ANY);
  } else if (ss.ss_family == AF_INET6) {
    r->set = !IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr);
  }
  if (r->set) {
    r->len = len;
    std::memset(r->addr, 0, sizeof(r->addr));
    std::memcpy(r->addr, raw, len);
  }
}

// Whether a source socket address is the remote (its port too, unless the
// remote's port is 0).
bool from_remote(const remote_t* r, const u8* src, u32 len) {
  if (r->len != len) return false;
  sockaddr_storage a{}, b{};
  std::memcpy(&a, r->addr, len);
  std::memcpy(&b, src, len);
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(&a);
    const auto* y = reinterpret_cast<const sockaddr_in*>(&b);
    // Both sides are in network byte order, so they compare without conversion. A stored host with
    // port 0 matches that host on ports 5004 and 6000; with port 5004 it matches only the first.
    return x->sin_addr.s_addr == y->sin_addr.s_addr && (x->sin_port == 0 || x->sin_port == y->sin_port);
  }
  if (a.ss_family == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(&a);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(&b);
    // Only host and port count, unlike in key_equal: the flow label and scope id may differ.
    return std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof(in6_addr)) == 0 &&
           (x->sin6_port == 0 || x->sin6_port == y->sin6_port);
  }
  return false;
}

void print_set(const set_t* s) {
  mnet_printf("\trecv_data=%p\n", static_cast<void*>(s->mc.recv_data));
  mnet_printf("\trecv_fb=%p\n", static_cast<void*>(s->mc.recv_fb));
  mnet_printf("\tsend_fb=%p\n", static_cast<void*>(s->mc.send_fb));
}

void print_key_hex(bool error, const u8* key, u32 len) {
  char text[2 * kMaxKey + 2];
  u32 n = len > kMaxKey ? kMaxKey : len;
  // Each call writes two digits and a terminator that the next call overwrites: bytes 0a and ff
  // become "0aff".
  for (u32 i = 0; i < n; i++) std::snprintf(text + 2 * i, 3, "%02x", key[i]);
  // Needed for length 0, where the loop wrote nothing; key may then be null as well.
  text[2 * n] = '\0';
  // The normal output gets no newline because pmux_dump continues the same line with the readable
  // address.
  if (error)
    mnet_printf_error("%s\n", text);
  else
    mnet_printf("%s", text);
}

void free_all_sets(port_mux_impl_t* m) {
  for (u32 i = 0; i < m->bucket_count; i++) {
    mnet_trans_link_t* b = &m->buckets[i];
    // Takes the first node again and again until the head points at itself, so no pointer into a
    // freed node is followed.
    while (b->next != b) {
      hash_node* n = node_of(b->next);
      hash_unlink(n);
      delete n->context;
      std::free(n);
    }
  }
  delete m->without_ep;
  m->without_ep = nullptr;
}

// ---- the slots ----------------------------------------------------------------------

mnet_net_mux_t* pmux_create_instance(mnet_net_mux_cfg_t* cfg);
// Declared early because pmux_create_instance calls it to undo a half-built instance.
s32 pmux_destroy_instance(mnet_net_mux_t* mux);

mnet_net_mux_t* pmux_find_instance(mnet_net_mux_cfg_t* cfg) {
  // A null cfg becomes port -1 and is refused by the same test as port 0.
  s32 port = cfg ? mnet_netaddr_port(&cfg->local_addr) : -1;
  if (port <= 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  mnet_net_mux_t* found = nullptr;
  mnet_os_mutex_lock(g_list_mutex);
  for (mnet_trans_link_t* l = g_list.next; l != &g_list; l = l->next) {
    port_mux_impl_t* m = of_link(l);
    // Only the port is compared, not the local host. New instances go to the tail, so the oldest
    // match wins.
    if (mnet_netaddr_port(&m->head.cfg.local_addr) == port) {
      found = &m->head;
      break;
    }
  }
  mnet_os_mutex_unlock(g_list_mutex);
  return found;
}

mnet_net_mux_t* pmux_create_instance(mnet_net_mux_cfg_t* cfg) {
  if (!cfg || (cfg->local_addr.type != MNET_NETADDR_IPV4 && cfg->local_addr.type != MNET_NETADDR_IPV6) ||
      mnet_netaddr_port(&cfg->local_addr) <= 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  auto* m = new (std::nothrow) port_mux_impl_t();
  if (!m) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  std::memset(&m->head, 0, sizeof(m->head));
  m->lock = mnet_os_rwlock_create();
  if (!m->lock) {
    delete m;
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  m->head.port = mnet_netaddr_port(&cfg->local_addr);
  // A link pointing at itself marks the instance as not listed, which pmux_destroy_instance tests
  // before unlinking.
  m->head.link.next = m->head.link.prev = &m->head.link;
  m->head.ops = g_impl.ops;
  // The transport sets the stored creation record too; it is set here so
  // that a lookup between creation and that finds the port.
  m->head.cfg = *cfg;
  m->demux = srcaddr_demux;
  m->cmp = key_equal;
  m->buckets = static_cast<mnet_trans_link_t*>(std::malloc(sizeof(mnet_trans_link_t) * PMUX_HASH_BUCKETS));
  if (!m->buckets) {
    // Works on the half-built instance: it is not listed and has no buckets, so only the lock and
    // the record are released.
    pmux_destroy_instance(&m->head);
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  m->bucket_count = PMUX_HASH_BUCKETS;
  for (u32 i = 0; i < PMUX_HASH_BUCKETS; i++) m->buckets[i].next = m->buckets[i].prev = &m->buckets[i];
  // Listing comes last, since another thread can find the instance as soon as the mutex is
  // released.
  mnet_os_mutex_lock(g_list_mutex);
  m->head.link.prev = g_list.prev;
  m->head.link.next = &g_list;
  g_list.prev->next = &m->head.link;
  g_list.prev = &m->head.link;
  mnet_os_mutex_unlock(g_list_mutex);
  return &m->head;
}

s32 pmux_destroy_instance(mnet_net_mux_t* mux) {
  if (!mux) PMUX_RET(MNET_EINVAL);
  port_mux_impl_t* m = impl_of(mux);
  mnet_os_mutex_lock(g_list_mutex);
  if (m->head.link.next != &m->head.link) {
    m->head.link.prev->next = m->head.link.next;
    m->head.link.next->prev = m->head.link.prev;
    m->head.link.next = m->head.link.prev = &m->head.link;
  }
  mnet_os_mutex_unlock(g_list_mutex);
  // The lock is destroyed without being taken, so no other thread may still be using the instance.
  if (m->lock) mnet_os_rwlock_destroy(m->lock);
  m->lock = nullptr;
  if (m->buckets) {
    if (m->without_ep || !table_empty(m)) {
      // Channels still registered belong to their entries: only the sets go.
      MNET_LOG_E(nullptr, -1, "[mux]port %d destroyed with channels still added\n", m->head.port);
      free_all_sets(m);
    }
    std::free(m->buckets);
  }
  // free_all_sets resets this pointer to null, so the set is not freed twice.
  delete m->without_ep;
  delete m;
  return MNET_OK;
}

s32 add_without_ep(port_mux_impl_t* m, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (!table_empty(m)) {
    MNET_LOG_E(nullptr, -1, "[mux] with-ep-mux is configure, cannot add channel without-ep\n");
    return MNET_EINVAL;
  }
  bool fresh = !m->without_ep;
  set_t* s = fresh ? new (std::nothrow) set_t() : m->without_ep;
  if (!s) return MNET_ENOMEM;
  s32 rc = add_chan(s, ch);
  if (rc != MNET_OK) {
    // Only a set made by this call is dropped; an existing one still holds its other channels.
    if (fresh) delete s;
    return rc;
  }
  int index;
  // Cannot return null here, since add_chan has just accepted the kind.
  slot_of(s, ch->kind, &index);
  remote_from_add(&s->remote[index], raw, len);
  // Stored only after the channel is in, so the port never shows an empty set.
  m->without_ep = s;
  return MNET_OK;
}

s32 add_with_ep(port_mux_impl_t* m, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (m->without_ep) {
    MNET_LOG_E(nullptr, -1, "[mux] without-ep-mux is configure, cannot add channel with-ep\n");
    return MNET_EINVAL;
  }
  hash_node* n = hash_find(m, raw, len, nullptr);
  // Up to three channels of different kinds share the node of one remote address.
  if (n) return add_chan(n->context, ch);
  auto* s = new (std::nothrow) set_t();
  if (!s) return MNET_ENOMEM;
  s32 rc = add_chan(s, ch);
  if (rc != MNET_OK) {
    delete s;
    return rc;
  }
  // Zeroed memory leaves the tail of the key buffer defined when the address is shorter than the
  // buffer.
  n = static_cast<hash_node*>(std::calloc(1, sizeof(hash_node)));
  if (!n) {
    delete s;
    return MNET_ENOMEM;
  }
  n->key_len = len;
  n->context = s;
  std::memcpy(n->key, raw, len);
  hash_add(m, n);
  return MNET_OK;
}

s32 pmux_add_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (!mux || !ch || !raw || !valid_len(len)) PMUX_RET(MNET_EINVAL);
  if (ch->kind == RTP_SEND_CHANNEL) {
    MNET_LOG_E(nullptr, -1, "[mux] RTP_SEND_CHANNEL only use to send rtp, should not add to mux\n");
    PMUX_RET(MNET_EINVAL);
  }
  port_mux_impl_t* m = impl_of(mux);
  wr_guard g(m->lock);
  // A zero remote port selects the without-endpoint mode. The guard lives until the return, so the
  // mode test and the insertion happen under one write lock.
  PMUX_RET(is_zero_raw_addr(raw, len) ? add_without_ep(m, ch, raw, len) : add_with_ep(m, ch, raw, len));
}

s32 del_without_ep(port_mux_impl_t* m, mnet_netchannel_t* ch) {
  if (!table_empty(m)) {
    MNET_LOG_E(nullptr, -1, "[mux] with-ep-mux is configure, cannot delete channel without-ep\n");
    return MNET_EINVAL;
  }
  s32 rc = del_chan(m->without_ep, ch);
  if (rc != MNET_OK) return rc;
  // Dropping the empty set sets the port back to no mode, so the next channel may be added with or
  // without endpoint.
  if (set_empty(m->without_ep)) {
    delete m->without_ep;
    m->without_ep = nullptr;
  }
  return MNET_OK;
}

s32 del_with_ep(port_mux_impl_t* m, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (m->without_ep) {
    MNET_LOG_E(nullptr, -1, "[mux] without-ep-mux is configure, cannot delete channel with-ep\n");
    return MNET_EINVAL;
  }
  hash_node* n = hash_find(m, raw, len, nullptr);
  if (!n) {
    MNET_LOG_E(nullptr, -1, "[mux]htable's node not find when delete channel\n");
    return MNET_ERROR;
  }
  s32 rc = del_chan(n->context, ch);
  if (rc != MNET_OK) return rc;
  // An emptied node must go, because table_empty would otherwise keep refusing channels without
  // endpoint.
  if (set_empty(n->context)) {
    delete n->context;
    hash_unlink(n);
    std::free(n);
  }
  return MNET_OK;
}

s32 pmux_del_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (!mux || !ch || !raw || !valid_len(len)) PMUX_RET(MNET_EINVAL);
  if (ch->kind == RTP_SEND_CHANNEL) {
    MNET_LOG_E(nullptr, -1, "[mux] RTP_SEND_CHANNEL only use to send rtp, should not add to mux\n");
    PMUX_RET(MNET_EINVAL);
  }
  port_mux_impl_t* m = impl_of(mux);
  wr_guard g(m->lock);
  // The caller passes the address used for adding: its port picks the mode and, with endpoint, its
  // bytes are the key to find the node.
  PMUX_RET(is_zero_raw_addr(raw, len) ? del_without_ep(m, ch) : del_with_ep(m, ch, raw, len));
}

s32 pmux_set_remote(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw, u32 len) {
  if (!mux || !ch || (raw && !valid_len(len))) PMUX_RET(MNET_EINVAL);
  port_mux_impl_t* m = impl_of(mux);
  wr_guard g(m->lock);
  int index;
  mnet_netchannel_t** slot = m->without_ep ? slot_of(m->without_ep, ch->kind, &index) : nullptr;
  // index is read only past this test, because slot_of leaves it unwritten when it returns null.
  if (!slot || *slot != ch) {
    MNET_LOG_E(nullptr, -1, "[mux]channel %p not added without endpoint, cannot set its remote\n",
               static_cast<void*>(ch));
    PMUX_RET(MNET_EINVAL);
  }
  remote_t* r = &m->without_ep->remote[index];
  // A null address forgets the remote, and the member no longer counts any source as foreign.
  if (!raw) {
    r->set = false;
    return MNET_OK;
  }
  // The address is kept with its port, so a nonzero port narrows the match to that port.
  r->set = true;
  r->len = len;
  std::memset(r->addr, 0, sizeof(r->addr));
  std::memcpy(r->addr, raw, len);
  return MNET_OK;
}

s32 pmux_find_channels(mnet_net_mux_t* mux, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 max, s32* count) {
  // An RTCP packet can yield two channels, hence room for at least two. Results are appended after
  // the *count entries already there.
  if (!mux || !pkt || !channels || !count || max < 2 || *count < 0) PMUX_RET(MNET_EINVAL);
  port_mux_impl_t* m = impl_of(mux);
  const u8* data = pkt->trans.data;
  s32 dlen = pkt->trans.datalen;
  // Data that is null or shorter than two bytes is treated as RTP.
  bool rtcp = data && dlen >= 2 && pmux_is_rtcp(data, dlen);
  const auto* src = static_cast<const mnet_netaddr_t*>(pkt->remote_addr);
  const u8* key = nullptr;
  u32 key_len = 0;
  if (src && valid_len(src->len)) {
    key = reinterpret_cast<const u8*>(&src->addr);
    key_len = src->len;
  }
  bool too_many = false, none_rtcp = false, none_rtp = false;
  const void* set_seen = nullptr;
  {
    rd_guard g(m->lock);
    set_t* s = m->without_ep;
    bool without = s != nullptr;
    // With endpoints, a packet lacking a usable source address finds no set.
    if (!s && key) s = m->demux(m, key, key_len);
    if (s) {
      set_seen = s;
      // Without endpoint every packet on the port goes to the set. A
      // member whose remote is known counts media from elsewhere (the
      // peer's address may change); one without (added with the wildcard
      // address) takes every source.
      bool foreign = false;
      auto take = [&](int index, mnet_netchannel_t* ch) {
        if (!ch) return;
        if (without) {
          const remote_t* r = &s->remote[index];
          // A foreign packet is still delivered; it is only counted, once per packet even when
          // both RTCP members flag it.
          if (r->set && (!key || !from_remote(r, key, key_len))) foreign = true;
        }
        channels[(*count)++] = ch;
      };
      if (rtcp) {
        // Checked before anything is written. With max 4 and *count 3, RTCP is refused (3 > 2)
        // while RTP still fits (3 > 3 is false) and takes entry 3.
        if (*count > max - 2) {
          too_many = true;
        } else if (!s->mc.recv_fb && !s->mc.send_fb) {
          none_rtcp = true;
        } else {
          take(kFbRecv, s->mc.recv_fb);
          take(kFbSend, s->mc.send_fb);
        }
      } else {
        if (*count > max - 1) {
          too_many = true;
        } else if (!s->mc.recv_data) {
          none_rtp = true;
        } else {
          take(kData, s->mc.recv_data);
        }
      }
      if (foreign) m->foreign.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Messages are printed after the lock is released. set_seen is only printed as a pointer, never
  // followed, since the set may be gone by now.
  if (too_many) MNET_LOG_E(nullptr, -1, "[mux] too much channels\n");
  if (none_rtcp)
    mnet_printf_error("[mux] [mux_channel = %p] Recv rtcp packet, but recv_fd&send_fb all is null\n", set_seen);
  if (none_rtp) mnet_printf_error("[mux] [mux_channel = %p] Recv rtp packet, but recv_data is null\n", set_seen);
  // Also reached when a set was found but lacks the member this packet needs, so unknown counts
  // those packets too.
  if (*count == 0) {
    m->unknown.fetch_add(1, std::memory_order_relaxed);
    mnet_printf_error("[mux] Not find channel: key_len=%u key=0x", key_len);
    print_key_hex(true, key, key ? key_len : 0);
    return MNET_ERROR;
  }
  return MNET_OK;
}

s32 pmux_get_stats(mnet_net_mux_t* mux, mnet_mux_stats_t* out) {
  if (!mux || !out) PMUX_RET(MNET_EINVAL);
  port_mux_impl_t* m = impl_of(mux);
  // The two counters are read one after the other without the lock, so a packet may be counted
  // between the reads.
  out->foreign_pkts = m->foreign.load(std::memory_order_relaxed);
  out->unknown_drops = m->unknown.load(std::memory_order_relaxed);
  return MNET_OK;
}

void pmux_dump(mnet_net_mux_t* mux) {
  if (!mux) return;
  port_mux_impl_t* m = impl_of(mux);
  rd_guard g(m->lock);
  mnet_printf("mux_channel(without ep)=%p\n", static_cast<void*>(m->without_ep));
  if (m->without_ep) print_set(m->without_ep);
  // Numbers the nodes across all buckets, not within each one.
  int k = 0;
  for (u32 i = 0; i < m->bucket_count; i++) {
    for (mnet_trans_link_t* l = m->buckets[i].next; l != &m->buckets[i]; l = l->next, k++) {
      hash_node* n = node_of(l);
      mnet_printf("hash node[%d]:\n", k);
      mnet_printf("\tcontext=%p\n", static_cast<void*>(n->context));
      if (n->context) print_set(n->context);
      mnet_printf("\tkey_len=%u key=0x", n->key_len);
      print_key_hex(false, n->key, n->key_len);
      if (n->key_len == MNET_NETADDR_IPV4_LEN) {
        sockaddr_in s4;
        std::memcpy(&s4, n->key, sizeof(s4));
        const u8* b = reinterpret_cast<const u8*>(&s4.sin_addr);
        mnet_printf("(ip=%u.%u.%u.%u, port=%d)\n", b[0], b[1], b[2], b[3], ntohs(s4.sin_port));
      } else {
        sockaddr_in6 s6;
        std::memcpy(&s6, n->key, sizeof(s6));
        const u8* b = s6.sin6_addr.s6_addr;
        mnet_printf("(ip=");
        // Prints eight groups of two bytes, with a colon before all but the first; runs of zeros
        // are not shortened.
        for (int j = 0; j < 16; j += 2) mnet_printf(j ? ":%02x%02x" : "%02x%02x", b[j], b[j + 1]);
        mnet_printf(", port=%d)\n", ntohs(s6.sin6_port));
      }
    }
  }
}

}  // namespace trans_port_mux_impl

u32 pmux_hash_value(const u8* key, s32 len) {
  if (!key || len <= 0) return 0;
  // Builds the value byte by byte, low byte first, so alignment and CPU byte order do not matter:
  // bytes 34 12 give 0x1234.
  auto get16 = [](const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); };
  u32 hash = 0;
  // Full groups of four bytes go through the loop and the rest through the switch: length 7 makes
  // one round and leaves 3.
  s32 rem = len & 3;
  for (s32 n = len >> 2; n > 0; n--) {
    hash += get16(key);
    u32 tmp = (get16(key + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    key += 4;
    hash += hash >> 11;
  }
  switch (rem) {
    case 3:
      hash += get16(key);
      hash ^= hash << 16;
      // The last byte is sign-extended before the shift, so a value of 0x80 or above also sets the
      // high bits.
      hash ^= static_cast<u32>(static_cast<s32>(static_cast<s8>(key[2]))) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += get16(key);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      // A key of the single byte 1 goes 1, then 1025, then 1537 in this case.
      hash += static_cast<u32>(static_cast<s32>(static_cast<s8>(key[0])));
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  // The final mixing spreads the last bytes over the whole word, which matters because the bucket
  // is taken from the low bits.
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

BOOL32 pmux_is_rtcp(const u8* data, s32 len) {
  if (!data || len < 2) return FALSE;
  u8 b = data[1];
  // In RTP this byte is the marker bit plus the payload type, so type 72 with the marker set is
  // 128 + 72 = 200 and reads as RTCP.
  return b == 192 || b == 195 || (b >= 200 && b <= 207);
}

s32 port_multiplex_init() {
  namespace p = trans_port_mux_impl;
  std::lock_guard<std::mutex> lock(p::g_init_mu);
  if (p::g_inited) return MNET_OK;
  std::memset(&p::g_impl, 0, sizeof(p::g_impl));
  p::g_impl.name = "socket_port_mux";
  p::g_impl.port = -1;
  p::g_impl.link.next = p::g_impl.link.prev = &p::g_impl.link;
  p::g_impl.ops.create_instance = p::pmux_create_instance;
  p::g_impl.ops.destroy_instance = p::pmux_destroy_instance;
  p::g_impl.ops.find_instance = p::pmux_find_instance;
  p::g_impl.ops.add_channel = p::pmux_add_channel;
  p::g_impl.ops.del_channel = p::pmux_del_channel;
  p::g_impl.ops.find_channels = p::pmux_find_channels;
  p::g_impl.ops.dump = p::pmux_dump;
  p::g_impl.ops.set_remote = p::pmux_set_remote;
  p::g_impl.ops.get_stats = p::pmux_get_stats;
  // The mutex must exist before registration, because the slots lock it as soon as they can be
  // called.
  if (!p::g_list_mutex) p::g_list_mutex = mnet_os_mutex_create();
  if (!p::g_list_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return MNET_ENOMEM;
  }
  s32 rc = mux_register_impl(&p::g_impl);
  if (rc != MNET_OK) {
    // Undone so that a later call starts over; g_inited is set only on full success.
    mnet_os_mutex_destroy(p::g_list_mutex);
    p::g_list_mutex = nullptr;
    return rc;
  }
  p::g_inited = true;
  return MNET_OK;
}

#undef PMUX_RET
