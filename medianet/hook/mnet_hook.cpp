// The debug hook registry over an entry's hook lists, the library's own hook
// callbacks (display, rate, save, discard) and their installers by handle.

#include "hook/mnet_hook.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/common/mnet_print.h"
#include "source/media/mnet_media.h"

namespace mnet_hook_cpp {

// These defaults are process-wide. Storing one changes no entry that already exists; it takes
// effect when hook_apply_defaults next runs on an entry. Each value is atomic by itself, so the
// two spans are not guarded as a pair.
std::atomic<s32> g_display{0};
std::atomic<u32> g_send_span{0};
std::atomic<u32> g_recv_span{0};
// Guards both strings below: the folder set by the caller, and the storage behind the pointer that
// hook_debug_dir returns.
std::mutex g_dir_mu;
std::string g_dir_override;
std::string g_dir_value;

constexpr size_t kLine = 1024;

// An id is used directly as an index into entry->hooks, so the public functions check it before
// they touch a list. Ids 1 to 4 belong to the receive direction and 5 to 8 to the send direction.
bool valid_id(u32 id) { return id >= 1 && id <= 8; }
// The item passed to a callback is an mnet_frame_t at a frame point and an mnet_pkt_t at the other
// points. Callbacks that serve both kinds must test this before they read the item.
bool frame_point(u32 id) { return id == MNET_HOOK_RECV_FRAME || id == MNET_HOOK_SEND_FRAME; }
const char* side(u32 id) { return id <= 4 ? "recv" : "send"; }

// The zeroed record carries meaning: no filter flags shows everything, last_time and last_report
// of 0 mean nothing was seen yet, and filter_id 0 with an empty path is the plain key that
// hook_ext_equal compares.
mnet_hook_ext_t* new_ext(u32 id) {
  auto* e = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  if (e) {
    e->hook_id = id;
    mnet_list_init(&e->queue);
  }
  return e;
}

// The record owns its save file, so freeing the record is also what closes the file. A record that
// is still linked in a list must not come here; it has to go through retire first.
void free_ext(mnet_hook_ext_t* e) {
  if (!e) return;
  if (e->file) std::fclose(e->file);
  std::free(e);
}

// A missing media counts as not audio, so an entry without media is treated as video by the
// callers.
bool media_audio(const mnet_media_t* m) { return m && m->cfg.audio; }
bool entry_audio(const mnet_entry_t* e) { return media_audio(e->send_media) || media_audio(e->recv_media); }
// The media of the direction of a hook point is audio.
bool dir_audio(const mnet_entry_t* e, u32 id) { return media_audio(id <= 4 ? e->recv_media : e->send_media); }

// The view of a packet that a hook point shows.
mnet_pkt_view_t* view_of(mnet_pkt_t* p, u32 id) {
  // Points 4 and 8 carry frames and have no packet view, so they give null, as does an id out of
  // range. Points 3 and 6 share the pktz view, and 2 and 5 the nadp view.
  switch (id) {
    case 1:
      return &p->trans;
    case 2:
    case 5:
      return &p->nadp;
    case 3:
    case 6:
      return &p->pktz;
    case 7:
      return &p->media;
    default:
      return nullptr;
  }
}

// Reads a big-endian value: bytes 01 02 03 04 give 0x01020304. The upper bytes are widened to u32
// before the shift, because a byte of 0x80 or more shifted left by 24 would not fit a signed int.
u32 rd32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }

// "[RTP]M=.., pt=.., SN=.., ts=.., ssrc=.." for an RTP version 2 packet,
// else empty.
void rtp_summary(const u8* d, s32 len, char* out, size_t n) {
  // The output is made an empty string first, so the caller can print it even when the packet is
  // refused.
  out[0] = 0;
  // The fixed RTP header has 12 bytes, and the reads below reach byte 11. A first byte of 0x80 to
  // 0xBF has the top bits 10, which is version 2. For example, a second byte of 0xE0 then prints
  // M=1, pt=96, and sequence bytes 12 34 (hex) print SN=4660.
  if (!d || len < 12 || d[0] < 0x80 || d[0] > 0xBF) return;
  snprintf(out, n, "[RTP]M=%d, pt=%d, SN=%d, ts=%u, ssrc=0x%x", d[1] >> 7, d[1] & 0x7F, (d[2] << 8) | d[3], rd32(d + 4),
           rd32(d + 8));
}

bool is_rtcp(const u8* d, s32 len) {
  if (!d || len < 2) return false;
  const u8 b = d[1];
  // Tells RTCP from RTP by the whole second byte. An RTP packet with the marker set and payload
  // type 64, 65, 67 or 72 to 79 yields the same values (128 + 72 = 200) and counts as RTCP here.
  return b == 192 || b == 193 || b == 195 || (b >= 200 && b <= 207);
}

void print_addrs(const mnet_pkt_t* p) {
  mnet_printf("    local_addr: ");
  mnet_print_netaddr(static_cast<const mnet_netaddr_t*>(p->local_addr));
  mnet_printf("    remote_addr: ");
  mnet_print_netaddr(static_cast<const mnet_netaddr_t*>(p->remote_addr));
}

s32 in_error(const char* msg) {
  mnet_printf("%s", msg);
  return MNET_EINVAL;
}

// The registry's walk: the first node of ext's id equal to (cb, ext).
mnet_hook_node_t* find(mnet_entry_t* entry, mnet_hook_cb cb, const mnet_hook_ext_t* ext) {
  list_head* head = &entry->hooks[ext->hook_id];
  for (list_head* l = head->next; l != head; l = l->next) {
    auto* n = mnet_list_entry(l, mnet_hook_node_t, link);
    if (n->callback == cb && hook_ext_equal(n->ext, ext)) return n;
  }
  return nullptr;
}

// The registry's changes of the lists, under the entry's write lock. A
// dispatch walks the forward links without the lock, so they are stored
// atomically; an unlinked node keeps its own forward link (a walk standing
// on it goes on) and waits on the entry's retired list until no dispatch
// runs. Its record, and the save file in it, go with it.
void link_tail(mnet_hook_node_t* n, list_head* head) {
  list_head* tail = head->prev;
  n->link.next = head;
  n->link.prev = tail;
  head->prev = &n->link;
  __atomic_store_n(&tail->next, &n->link, __ATOMIC_SEQ_CST);
}

// The retired list is chained through retired_next and not through link, because link.next must
// stay intact for a walk that is standing on the node.
void retire(mnet_entry_t* entry, mnet_hook_node_t* n) {
  list_head* prev = n->link.prev;
  list_head* next = n->link.next;
  __atomic_store_n(&prev->next, next, __ATOMIC_SEQ_CST);
  next->prev = prev;
  n->retired_next = entry->hook_retired;
  entry->hook_retired = n;
}

void free_nodes(mnet_hook_node_t* n) {
  while (n) {
    // The successor is read before the node is freed.
    mnet_hook_node_t* next = n->retired_next;
    free_ext(n->ext);
    std::free(n);
    n = next;
  }
}

// Frees the retired nodes when no dispatch of the entry runs: one that
// begins after this reading finds none of them in the lists. Otherwise they
// wait for the registry's next change.
void reclaim(mnet_entry_t* entry) {
  if (entry->hook_retired && __atomic_load_n(&entry->hook_users, __ATOMIC_SEQ_CST) == 0) {
    free_nodes(entry->hook_retired);
    entry->hook_retired = nullptr;
  }
}

// Switch a registration on or off as the installers do: an equal one and
// off removes it; none and on registers ext; otherwise ext is freed.
void toggle(mnet_entry_t* entry, mnet_hook_cb cb, mnet_hook_ext_t* ext, bool on) {
  const bool there = is_hook_registered(entry, cb, ext) != 0;
  if (there && !on) {
    // Here ext is only the search key. The registered node has a record of its own, which is freed
    // with the node, so this one is freed separately.
    hook_unregister_func(entry, cb, ext);
    free_ext(ext);
  } else if (!there && on) {
    if (!hook_register_func(entry, cb, ext)) free_ext(ext);
  } else {
    free_ext(ext);
  }
}

// Display installers share this: check the id, find the entry, make the
// record, toggle.
s32 install_display(const char* who, MNET_HANDLE handle, u32 id, bool id_ok, BOOL32 on, mnet_hook_cb cb,
                    void (*fill)(mnet_hook_ext_t*, const void*), const void* arg, const char* nullfmt) {
  if (!id_ok) {
    mnet_printf("[%s]hook_id[%d]%serror!\n", who, static_cast<int>(id), std::strcmp(who, "show_recv_rtp_data") == 0 ? " is " : "is ");
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    mnet_printf(nullfmt, who, static_cast<int>(handle));
    return MNET_EINVAL;
  }
  mnet_hook_ext_t* ext = new_ext(id);
  if (!ext) {
    mnet_printf("[%s]mnet_zalloc for ext failed!\n", who);
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  // The fill must come before toggle, since it may set filter_id, which is part of what makes two
  // registrations equal.
  if (fill) fill(ext, arg);
  toggle(entry, cb, ext, on != 0);
  mnet_put_entry(entry);
  return MNET_OK;
}

void show_frame_line(mnet_entry_t* entry, mnet_frame_t* f, mnet_hook_ext_t* x, bool audio) {
  const u32 id = x->hook_id;
  u64 now;
  u32 intv;
  // Sent frames are timed by their capture time in microseconds, with the previous one kept in the
  // record: captures at 1000 ms and 1033 ms give an interval of 33000, and the first frame gives
  // 0. Received frames bring their own interval, and the time shown for them is the current one.
  if (id == MNET_HOOK_SEND_FRAME) {
    const u64 t = f->capture_ms * 1000u;
    intv = x->last_time ? static_cast<u32>(t - x->last_time) : 0;
    x->last_time = t;
    now = t;
  } else {
    now = mnet_time_us();
    intv = f->recv_intv_ms * 1000u;
  }
  // A gap is any id other than the last plus one: 7 after 5 is a miss, and so is a repeated 5. A
  // last id of 0 means no earlier frame. The id is stored before the filter decides, so a frame
  // that is not shown still counts as seen.
  const bool miss = x->last_frame_id != 0 && f->frame_id != x->last_frame_id + 1;
  x->last_frame_id = f->frame_id;
  const u32 fl = x->filter_flags;
  // Without flags each frame is shown; otherwise one matching condition is enough. The bits are
  // 0x01 incomplete, 0x02 gap, 0x04 key frame, 0x40 size at or above the threshold and 0x80 over
  // the limit. Audio looks only at 0x02 and 0x40, so an audio hook with just 0x04 prints nothing.
  bool show = fl == 0;
  if (!show) {
    if (audio)
      show = ((fl & 0x02) && miss) || ((fl & 0x40) && f->data_size >= x->size_threshold);
    else
      show = ((fl & 0x01) && !f->complete) || ((fl & 0x02) && miss) || ((fl & 0x04) && f->key_frame) ||
             ((fl & 0x40) && f->data_size >= x->size_threshold) || ((fl & 0x80) && f->overlimit == 1);
  }
  if (!show) return;
  char a[kLine], b[kLine], stamp[32];
  snprintf(a, sizeof a,
           "[%s(%d)]@hook[%d][Frame]media_type=%u, source_id=%u, frame_id=%u, capture_ts=%lu, capture_ms=%llu, "
           "data_size=%u, intv=%u",
           side(id), static_cast<int>(entry->handle), static_cast<int>(id), f->media_type, f->source_id, f->frame_id,
           static_cast<unsigned long>(f->capture_ts), static_cast<unsigned long long>(f->capture_ms), f->data_size,
           intv);
  if (audio) {
    snprintf(b, sizeof b, ", miss=%d, ali=%d, vad=%d, level=%d, mode=%d", miss ? 1 : 0, static_cast<int>(f->ali),
             static_cast<int>(f->vad), f->level, f->mode);
  } else {
    // The raw timestamp is reported only where it differs from capture_ts; when both are equal it
    // prints as "ignore" with 0.
    const bool raw_valid = f->capture_ts_raw != f->capture_ts;
    // The order of the tests matters: "ignore" when the entry does not verify data, "invalid" when
    // the frame was not checked, "none" when it was checked but carries no checksum. The value is
    // printed only in the last case, else 0.
    const char* csum = !entry->verify_data        ? "ignore"
                       : !f->checksum_checked     ? "invalid"
                       : !f->checksum_present     ? "none"
                                                  : "has_csum";
    const u32 cval = entry->verify_data && f->checksum_checked && f->checksum_present ? f->checksum : 0;
    snprintf(b, sizeof b,
             ", capture_ts_raw=%s(%lu), csum=%s(%u), key_frame=%d, complete=%d, overlimit=%d, miss=%d, width=%u, "
             "height=%u, profile_type=%u",
             raw_valid ? "valid" : "ignore", raw_valid ? static_cast<unsigned long>(f->capture_ts_raw) : 0ul, csum, cval,
             static_cast<int>(f->key_frame), static_cast<int>(f->complete), static_cast<int>(f->overlimit),
             miss ? 1 : 0, f->width, f->height, f->profile_type);
  }
  mnet_log_short_stamp(stamp, sizeof stamp);
  mnet_printf("%s%s, now=%llu ntp=%s\n", a, b, static_cast<unsigned long long>(now), stamp);
}

}  // namespace mnet_hook_cpp

// ---- registry ------------------------------------------------------------------------

BOOL32 hook_ext_equal(const mnet_hook_ext_t* a, const mnet_hook_ext_t* b) {
  if (!a || !b) return (!a && !b) ? TRUE : FALSE;
  return a->hook_id == b->hook_id && a->filter_id == b->filter_id && std::strcmp(a->path, b->path) == 0 ? TRUE
                                                                                                        : FALSE;
}

// On TRUE the registry owns the record p and frees it with the node; on FALSE it stays with the
// caller. No duplicate is looked for here, so callers that want one registration ask
// is_hook_registered first.
BOOL32 hook_register_func(mnet_entry_t* entry, mnet_hook_cb cb, void* p) {
  auto* ext = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !cb || !ext || !mnet_hook_cpp::valid_id(ext->hook_id) || !entry->lock) {
    mnet_printf("[hook_register_func]Input param error!\n");
    return FALSE;
  }
  // Allocated before the lock is taken, which keeps the locked part down to linking and
  // reclaiming.
  auto* node = static_cast<mnet_hook_node_t*>(std::calloc(1, sizeof(mnet_hook_node_t)));
  if (!node) {
    mnet_printf("[hook_register_func]malloc for a hook node failed!\n");
    return FALSE;
  }
  node->callback = cb;
  node->ext = ext;
  mnet_os_rwlock_wrlock(entry->lock);
  mnet_hook_cpp::link_tail(node, &entry->hooks[ext->hook_id]);
  mnet_hook_cpp::reclaim(entry);
  mnet_os_rwlock_unlock(entry->lock);
  return TRUE;
}

// p is only a key and stays with the caller. TRUE means the arguments were valid, even when no
// equal hook was found. At most one node is removed per call.
BOOL32 hook_unregister_func(mnet_entry_t* entry, mnet_hook_cb cb, void* p) {
  auto* ext = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !cb || !ext || !mnet_hook_cpp::valid_id(ext->hook_id) || !entry->lock) {
    mnet_printf("[hook_unregister_func]Input param error!\n");
    return FALSE;
  }
  mnet_os_rwlock_wrlock(entry->lock);
  if (mnet_hook_node_t* n = mnet_hook_cpp::find(entry, cb, ext)) mnet_hook_cpp::retire(entry, n);
  mnet_hook_cpp::reclaim(entry);
  mnet_os_rwlock_unlock(entry->lock);
  return TRUE;
}

namespace mnet_hook_cpp {
// Needs the write lock. It only retires the nodes; the caller decides when they are freed.
void remove_all_of(mnet_entry_t* entry, u32 id, bool keep_discard) {
  list_head* head = &entry->hooks[id];
  // The next pointer is fetched before the body runs, so the walk does not depend on the node that
  // is being retired.
  for (list_head *l = head->next, *next = l->next; l != head; l = next, next = l->next) {
    auto* n = mnet_list_entry(l, mnet_hook_node_t, link);
    if (keep_discard && n->callback == hook_discard) continue;
    retire(entry, n);
  }
}
}  // namespace mnet_hook_cpp

// Clears one point but leaves its discard hooks, which have to be switched off through
// set_discard_span with a span of 0.
BOOL32 hook_unregister(mnet_entry_t* entry, u32 hook_id) {
  if (!entry || !mnet_hook_cpp::valid_id(hook_id) || !entry->lock) {
    mnet_printf("[hook_unregister]Input param error!\n");
    return FALSE;
  }
  mnet_os_rwlock_wrlock(entry->lock);
  mnet_hook_cpp::remove_all_of(entry, hook_id, true);
  mnet_hook_cpp::reclaim(entry);
  mnet_os_rwlock_unlock(entry->lock);
  return TRUE;
}

// Takes the read lock itself, so it must not be called with the entry's write lock held. Bad
// arguments give 0, the same answer as for a hook that is not there.
s32 is_hook_registered(mnet_entry_t* entry, mnet_hook_cb cb, void* p) {
  auto* ext = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !cb || !ext || !mnet_hook_cpp::valid_id(ext->hook_id) || !entry->lock) {
    mnet_printf("[is_hook_registered]Input param error!\n");
    return 0;
  }
  mnet_os_rwlock_rdlock(entry->lock);
  const bool there = mnet_hook_cpp::find(entry, cb, ext) != nullptr;
  mnet_os_rwlock_unlock(entry->lock);
  return there ? 1 : 0;
}

void hook_unregister_all(mnet_entry_t* entry) {
  if (!entry) return;
  // Called during the entry's tear-down; take the lock when there is one.
  if (entry->lock) mnet_os_rwlock_wrlock(entry->lock);
  for (u32 id = 1; id <= 8; id++)
    if (entry->hooks[id].next) mnet_hook_cpp::remove_all_of(entry, id, false);
  // Every node goes now. The dispatches still running (a send that reached
  // a hook point before the lists emptied) end soon and begin no other walk
  // of these nodes; they are waited for without the lock, which a callback
  // may need. A callback's own thread, inside a dispatch of this entry,
  // leaves the nodes to the entry's last tear-down.
  mnet_hook_node_t* gone = nullptr;
  // A callback's own dispatch is counted in hook_users, so waiting for zero from inside it would
  // never end. Taking the list out under the lock also keeps a concurrent reclaim from freeing the
  // same nodes.
  if (hook_dispatching_here(entry) == 0) {
    gone = entry->hook_retired;
    entry->hook_retired = nullptr;
  }
  if (entry->lock) mnet_os_rwlock_unlock(entry->lock);
  if (gone) {
    while (__atomic_load_n(&entry->hook_users, __ATOMIC_SEQ_CST) != 0) sched_yield();
    mnet_hook_cpp::free_nodes(gone);
  }
}

s32 hook_init() { return MNET_OK; }

// Returns the new value: a counter of 3 with a delta of -1 gives 2. When another thread changes
// the counter in between, the failed exchange loads the fresh value into old and the loop tries
// again with it.
s32 hook_atomic_add(volatile s32* counter, s32 delta) {
  s32 old = __atomic_load_n(counter, __ATOMIC_SEQ_CST);
  while (!__atomic_compare_exchange_n(counter, &old, old + delta, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
  }
  return old + delta;
}

void hook_set_default_display(s32 choice) { mnet_hook_cpp::g_display.store(choice); }
s32 hook_default_display() { return mnet_hook_cpp::g_display.load(); }
void hook_set_default_discard_span(u32 send_span, u32 recv_span) {
  mnet_hook_cpp::g_send_span.store(send_span);
  mnet_hook_cpp::g_recv_span.store(recv_span);
}
// Either pointer may be null when the caller wants only the other span.
void hook_get_default_discard_span(u32* send_span, u32* recv_span) {
  if (send_span) *send_span = mnet_hook_cpp::g_send_span.load();
  if (recv_span) *recv_span = mnet_hook_cpp::g_recv_span.load();
}

namespace mnet_hook_cpp {
// Registers a fresh record on an entry (no duplicate check beyond equality).
void add_default(mnet_entry_t* e, mnet_hook_cb cb, u32 id, u32 span) {
  mnet_hook_ext_t* x = new_ext(id);
  if (!x) return;
  x->span = span;
  // The record is freed here when an equal hook exists or the registration fails; otherwise the
  // entry's registry owns it. Equality does not look at the span, so a discard hook already
  // present keeps its own.
  if (is_hook_registered(e, cb, x) || !hook_register_func(e, cb, x)) free_ext(x);
}
}  // namespace mnet_hook_cpp

s32 hook_apply_defaults(mnet_entry_t* entry) {
  using namespace mnet_hook_cpp;
  if (!entry) return MNET_EINVAL;
  // The direction is judged by which packetizers the entry has, so they must be set before the
  // defaults are applied. An entry without either one gets no hook.
  const bool sender = entry->send_packetizer != nullptr;
  const bool receiver = entry->recv_packetizer != nullptr;
  // Each choice installs one callback at one point, and only if the entry has that direction. A
  // choice not listed here installs none.
  switch (g_display.load()) {
    case 7:
      if (receiver) add_default(entry, hook_show_rtp_packet, 1, 0);
      break;
    case 8:
      if (receiver && !media_audio(entry->recv_media)) add_default(entry, hook_show_vframe, 4, 0);
      break;
    case 13:
      if (receiver) add_default(entry, hook_show_aframe, 4, 0);
      break;
    case 50:
      if (sender) add_default(entry, hook_show_frame, 8, 0);
      break;
    case 52:
      if (sender) add_default(entry, hook_show_packet, 5, 0);
      break;
    default:
      break;
  }
  // An entry with both directions gets only the send discard at point 6; the receive span is
  // applied at point 1 to entries that only receive.
  if (sender && g_send_span.load()) add_default(entry, hook_discard, 6, g_send_span.load());
  if (!sender && receiver && g_recv_span.load()) add_default(entry, hook_discard, 1, g_recv_span.load());
  return MNET_OK;
}

// ---- callbacks -------------------------------------------------------------------------

s32 hook_show_rtp_packet(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_show_rtp_packet]Input param error!\n");
  auto* pkt = static_cast<mnet_pkt_t*>(item);
  const u32 id = x->hook_id;
  // Only these four points are accepted, and view_of has a view for each of them, so v below is
  // not null. Another point is reported but still returns MNET_OK.
  if (id != 1 && id != 2 && id != 5 && id != 6) {
    mnet_printf("[hook_show_rtp_packet]hook_id[%d] error!\n", static_cast<int>(id));
    return MNET_OK;
  }
  mnet_pkt_view_t* v = view_of(pkt, id);
  // RTCP is passed over silently. A packet that is neither RTCP nor RTP version 2 still gets its
  // line, with an empty summary.
  if (is_rtcp(v->data, v->datalen)) return MNET_OK;
  char rtp[kLine];
  rtp_summary(v->data, v->datalen, rtp, sizeof rtp);
  mnet_printf("[%s(%d)]@hook[%d]%s  datalen=%d, intv=%u, layer_ts=%llu \n", side(id), static_cast<int>(entry->handle),
              static_cast<int>(id), rtp, v->datalen, v->intv, static_cast<unsigned long long>(v->layer_ts));
  print_addrs(pkt);
  return MNET_OK;
}

s32 hook_show_packet(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_show_packet]Input param error!\n");
  const u32 id = x->hook_id;
  // At points 4 and 8 the item is a frame, so it is passed on before the cast to a packet below.
  if (frame_point(id)) return hook_show_frame(entry, item, p);
  auto* pkt = static_cast<mnet_pkt_t*>(item);
  const int h = static_cast<int>(entry->handle);
  mnet_pkt_view_t* v = nullptr;
  switch (id) {
    case 1:
    case 2:
    case 5:
      v = view_of(pkt, id);
      break;
    case 3:
      // With filter_id 0 the packetizer's view is shown in a short line without RTP fields. Any
      // other value shows the transport view through the common RTP or RTCP line instead.
      if (x->filter_id == 0) {
        v = &pkt->pktz;
        mnet_printf("[recv(%d)]@hook[%d][Packet]datalen=%d, intv=%u, layer_ts=%llu\n", h, 3, v->datalen, v->intv,
                    static_cast<unsigned long long>(v->layer_ts));
        print_addrs(pkt);
        return MNET_OK;
      }
      v = &pkt->trans;
      break;
    case 6:
      v = &pkt->pktz;
      // The interval is worked out from the previous packet's layer_ts and written into the
      // packet's own view, so later readers of this packet see it too. For the first packet the
      // value already in the view is kept.
      if (x->last_time) v->intv = static_cast<u32>(v->layer_ts - x->last_time);
      x->last_time = v->layer_ts;
      break;
    case 7:
      if (x->filter_id == 0) {
        v = &pkt->media;
        // A packet without a layer_ts is timed by the current clock. That value is used for the
        // printed timestamp and for the interval, but is not stored in the packet.
        const u64 t = v->layer_ts ? v->layer_ts : mnet_time_us();
        if (x->last_time) v->intv = static_cast<u32>(t - x->last_time);
        x->last_time = t;
        char stamp[32];
        mnet_log_short_stamp(stamp, sizeof stamp);
        mnet_printf("[send(%d)]@hook[%d][Packet]datalen=%d, intv=%u, layer_ts=%llu ntp=%s\n", h, 7, v->datalen, v->intv,
                    static_cast<unsigned long long>(t), stamp);
        return MNET_OK;
      }
      // A nonzero filter_id switches point 7 to the packetizer's view, printed by the common RTP
      // or RTCP line.
      v = &pkt->pktz;
      break;
    default:
      mnet_printf("hook_id[%d]doesn't exist!\n", static_cast<int>(id));
      return MNET_OK;
  }
  if (is_rtcp(v->data, v->datalen)) {
    mnet_printf("[%s(%d)]@hook[%d][RTCP]pt=%u, datalen=%d, intv=%u, layer_ts=%llu\n", side(id), h,
                static_cast<int>(id), v->data[1], v->datalen, v->intv, static_cast<unsigned long long>(v->layer_ts));
  } else {
    char rtp[kLine];
    rtp_summary(v->data, v->datalen, rtp, sizeof rtp);
    // Key material is never printed; the key text stays empty here.
    mnet_printf("[%s(%d)]@hook[%d]%s datalen=%u, intv=%u, layer_ts=%llu %s\n", side(id), h, static_cast<int>(id), rtp,
                static_cast<u32>(v->datalen), v->intv, static_cast<unsigned long long>(v->layer_ts), "");
  }
  print_addrs(pkt);
  return MNET_OK;
}

s32 hook_show_frame(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_show_frame]Input param error!\n");
  if (!frame_point(x->hook_id)) {
    mnet_printf("[hook_show_frame]hook_id(%d) ERROR!\n", static_cast<int>(x->hook_id));
    return MNET_EINVAL;
  }
  show_frame_line(entry, static_cast<mnet_frame_t*>(item), x, dir_audio(entry, x->hook_id));
  return MNET_OK;
}

s32 hook_show_vpacket(mnet_entry_t* entry, void* item, void* p) {
  if (!entry || !item || !p) return mnet_hook_cpp::in_error("[hook_show_vpacket]Input param error!\n");
  // Audio in either direction makes the whole entry count as audio, unlike hook_show_frame, which
  // looks only at the direction of its point. The hook then stays silent without an error.
  if (mnet_hook_cpp::entry_audio(entry)) return MNET_OK;
  return hook_show_packet(entry, item, p);
}

s32 hook_show_vframe(mnet_entry_t* entry, void* item, void* p) {
  if (!entry || !item || !p) return mnet_hook_cpp::in_error("[hook_show_vframe]Input param error!\n");
  if (mnet_hook_cpp::entry_audio(entry)) return MNET_OK;
  return hook_show_frame(entry, item, p);
}

s32 hook_show_apacket(mnet_entry_t* entry, void* item, void* p) {
  if (!entry || !item || !p) return mnet_hook_cpp::in_error("[hook_show_apacket]Input param error!\n");
  if (!mnet_hook_cpp::entry_audio(entry)) return MNET_OK;
  return hook_show_packet(entry, item, p);
}

s32 hook_show_aframe(mnet_entry_t* entry, void* item, void* p) {
  if (!entry || !item || !p) return mnet_hook_cpp::in_error("[hook_show_aframe]Input param error!\n");
  if (!mnet_hook_cpp::entry_audio(entry)) return MNET_OK;
  return hook_show_frame(entry, item, p);
}

s32 hook_show_rate(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_show_packet]Input param error!\n");
  const u32 id = x->hook_id;
  const int h = static_cast<int>(entry->handle);
  u64 t;
  // Frames are timed by the clock and packets by their layer_ts, so a record must serve a single
  // point for its times to be comparable. Points 3 and 7 are not measured and return MNET_EINVAL.
  if (frame_point(id)) {
    auto* f = static_cast<mnet_frame_t*>(item);
    x->frame_count++;
    x->byte_total += f->data_size;
    t = mnet_time_us();
  } else if (id == 1 || id == 2 || id == 5 || id == 6) {
    mnet_pkt_view_t* v = view_of(static_cast<mnet_pkt_t*>(item), id);
    x->pkt_count++;
    // Point 2 counts packets but no bytes, which is why its line below has no bit rate.
    if (id != 2 && v->datalen > 0) x->byte_total += static_cast<u64>(v->datalen);
    t = v->layer_ts;
  } else {
    return MNET_EINVAL;
  }
  // The first item only starts the period, though it is already counted. A time of 0 is stored as
  // 1, since 0 means that the period has not started.
  if (!x->last_report) {
    x->last_report = t ? t : 1;
    return MNET_OK;
  }
  // A time before the last report is ruled out first, because the unsigned difference would wrap
  // to a huge value and force a report.
  if (x->period == 0 || t < x->last_report || t - x->last_report < x->period) return MNET_OK;
  // Bytes times 8 bits times 1000000 over the period in microseconds: 500000 bytes with a 2 second
  // period give 2000000 bps. The divisor is the configured period, not the time that really passed
  // since the last report.
  const u64 bps = x->byte_total * 8000000ull / x->period;
  const u64 pps = x->pkt_count * 1000000ull / x->period;
  const u64 fps = x->frame_count * 1000000ull / x->period;
  const u32 fl = x->filter_flags;
  switch (id) {
    case 1:
      mnet_printf("[recv(%d)]@hook[%d]bps=%llu pps=%llu\n", h, 1, static_cast<unsigned long long>(bps),
                  static_cast<unsigned long long>(pps));
      break;
    case 2:
      mnet_printf("[recv(%d)]@hook[%d]pps=%llu\n", h, 2, static_cast<unsigned long long>(pps));
      break;
    case 4:
      mnet_printf("[recv(%d)]@hook[%d]fps=%llu bps=%llu\n", h, 4, static_cast<unsigned long long>(fps),
                  static_cast<unsigned long long>(bps));
      break;
    case 5:
    case 6:
      if (!(fl & 0x10) || bps > x->bitrate_threshold)
        mnet_printf("[send(%d)]@hook[%d]bps=%llu pps=%llu%s\n", h, static_cast<int>(id),
                    static_cast<unsigned long long>(bps), static_cast<unsigned long long>(pps), id == 5 ? " " : "");
      break;
    case 8: {
      // Without flags 0x10 and 0x20 each report is printed; with them, one condition that holds is
      // enough.
      bool print = !(fl & 0x30);
      if ((fl & 0x10) && bps > x->bitrate_threshold) print = true;
      if ((fl & 0x20) && x->fps_target) {
        const u64 diff = fps > x->fps_target ? fps - x->fps_target : x->fps_target - fps;
        // Prints when the rate is off by more than a tenth of the target, in whole numbers. With a
        // target of 30 the margin is 3, so 27 is silent and 26 prints. Below a target of 10 the
        // margin is 0 and any difference prints.
        if (diff > x->fps_target / 10) print = true;
      }
      if (print)
        mnet_printf("[send(%d)]@hook[%d]fps=%llu(%u) bps=%llu(%u)\n", h, 8, static_cast<unsigned long long>(fps),
                    x->fps_target, static_cast<unsigned long long>(bps), x->bitrate_threshold);
      break;
    }
    default:
      break;
  }
  // The counts start afresh even when the line was held back by a filter, so each report covers
  // only its own period.
  x->pkt_count = x->frame_count = x->byte_total = 0;
  x->last_report = t;
  return MNET_OK;
}

s32 hook_save_frame(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_save_frame]Input param error!\n");
  auto* f = static_cast<mnet_frame_t*>(item);
  if (f->data_size == 0 || !x->file) return MNET_EINVAL;
  // Raw mode writes the bare payload with no frame boundaries; otherwise each frame is preceded by
  // a header and info block of fixed size.
  if (x->raw) {
    if (f->data) std::fwrite(f->data, 1, f->data_size, x->file);
  } else {
    u8 head[MNET_HOOK_FRAME_HEADER + MNET_HOOK_FRAME_INFO];
    // The header is encoded from a copy whose size is 0 when the frame has no data, so the length
    // written always agrees with the bytes that follow. The caller's frame is left unchanged.
    mnet_frame_t copy = *f;
    copy.data_size = f->data ? f->data_size : 0;
    hook_encode_frame(&copy, dir_audio(entry, x->hook_id), mnet_time_us(), head);
    std::fwrite(head, 1, sizeof head, x->file);
    if (f->data) std::fwrite(f->data, 1, f->data_size, x->file);
  }
  // Flushed after each frame, so the file can be read while the hook is still running.
  std::fflush(x->file);
  return MNET_OK;
}

s32 hook_save_packet(mnet_entry_t* entry, void* item, void* p) {
  using namespace mnet_hook_cpp;
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return in_error("[hook_save_packet]Input param error!\n");
  if (frame_point(x->hook_id)) return hook_save_frame(entry, item, p);
  auto* pkt = static_cast<mnet_pkt_t*>(item);
  mnet_pkt_view_t* v = view_of(pkt, x->hook_id);
  // Nothing is written for an empty view, not even a header, so the file holds no record without a
  // payload.
  if (!v || !x->file || v->datalen <= 0 || !v->data) return MNET_OK;
  if (!x->raw) {
    u8 head[MNET_HOOK_PKT_HEADER];
    hook_encode_packet_header(v, pkt->flags, pkt->remote_addr, head);
    std::fwrite(head, 1, sizeof head, x->file);
  }
  std::fwrite(v->data, 1, static_cast<size_t>(v->datalen), x->file);
  std::fflush(x->file);
  return MNET_OK;
}

s32 hook_discard(mnet_entry_t* entry, void* item, void* p) {
  auto* x = static_cast<mnet_hook_ext_t*>(p);
  if (!entry || !item || !x) return MNET_EINVAL;
  x->drop_counter++;
  // With a span of 3 the items 3, 6 and 9 answer MNET_ECONSUMED and the others MNET_OK. A span of
  // 1 consumes each item. Span 0 is tested first, which avoids a division by zero, and consumes
  // none.
  return x->span && x->drop_counter % x->span == 0 ? MNET_ECONSUMED : MNET_OK;
}

// ---- installers ------------------------------------------------------------------------

namespace mnet_hook_cpp {
// Both texts are used as printf formats by install_display, show_rate and save_data, so a change
// must keep one string followed by one int.
const char* kNullFmtA = "[%s]get_entry_by_handle return NULL for handle[%d].\n";
const char* kNullFmtB = "[%s]get_entry_by_handle handle[%d] return NULL\n";

// Carries the options of show_data through the untyped argument of install_display. It may live on
// the caller's stack, because fill_data copies it before install_display returns.
struct DataArgs {
  u32 flags, size, stop;
  u16 filter;
};
void fill_data(mnet_hook_ext_t* x, const void* a) {
  const auto* d = static_cast<const DataArgs*>(a);
  x->filter_flags = d->flags;
  x->size_threshold = d->size;
  // Only the lowest bit counts: 3 is stored as 1 and 2 as 0.
  x->stop = static_cast<u8>(d->stop & 1u);
  x->filter_id = d->filter;
}
}  // namespace mnet_hook_cpp

s32 show_recv_rtp_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on) {
  using namespace mnet_hook_cpp;
  return install_display("show_recv_rtp_data", handle, hook_id, hook_id == 1 || hook_id == 2, on, hook_show_rtp_packet,
                         nullptr, nullptr, kNullFmtA);
}

s32 show_video_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on) {
  using namespace mnet_hook_cpp;
  return install_display("show_video_data", handle, hook_id, valid_id(hook_id), on,
                         frame_point(hook_id) ? hook_show_vframe : hook_show_vpacket, nullptr, nullptr, kNullFmtB);
}

s32 show_audio_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on) {
  using namespace mnet_hook_cpp;
  return install_display("show_audio_data", handle, hook_id, valid_id(hook_id), on,
                         frame_point(hook_id) ? hook_show_aframe : hook_show_apacket, nullptr, nullptr, kNullFmtB);
}

s32 show_data(MNET_HANDLE handle, u32 hook_id, BOOL32 on, u32 filter_flags, u32 size_threshold, u32 stop,
              u16 filter_id) {
  using namespace mnet_hook_cpp;
  DataArgs a{filter_flags, size_threshold, stop, filter_id};
  // filter_id is part of the registration's identity, so switching off needs the same filter_id as
  // switching on, while flags and size may differ. Hooks with different filter ids can stand side
  // by side on one point.
  return install_display("show_data", handle, hook_id, valid_id(hook_id), on,
                         frame_point(hook_id) ? hook_show_frame : hook_show_packet, fill_data, &a, kNullFmtB);
}

s32 show_rate(MNET_HANDLE handle, u32 hook_id, u32 period_s, BOOL32 on, u32 filter_flags, u32 bitrate_threshold,
              u32 fps_target) {
  using namespace mnet_hook_cpp;
  if (!valid_id(hook_id)) {
    mnet_printf("[show_rate]hook_id[%d]is error!\n", static_cast<int>(hook_id));
    return MNET_EINVAL;
  }
  if (period_s == 0) {
    mnet_printf("[show_rate]period is 0!\n");
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    mnet_printf(kNullFmtB, "show_rate", static_cast<int>(handle));
    return MNET_EINVAL;
  }
  mnet_hook_ext_t* x = new_ext(hook_id);
  if (!x) {
    mnet_printf("[show_rate]mnet_zalloc for ext failed!\n");
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  // Kept in microseconds, the unit hook_show_rate compares with. The product fits 32 bits for
  // periods up to 4294 seconds.
  x->period = static_cast<u32>(period_s * 1000000u);
  x->filter_flags = filter_flags;
  x->bitrate_threshold = bitrate_threshold;
  x->fps_target = fps_target;
  bool ok = true;
  if ((filter_flags & 0x10) && bitrate_threshold == 0) {
    // Taken from the current send bit rate of the media (8) or the adapter
    // (6); without one nothing is installed.
    u32 cur = 0;
    // For a point other than 8 the value stays 0, so there flag 0x10 needs an explicit threshold.
    // The bit rate is read once, at this call; the hook does not follow later changes of it.
    if (hook_id == 8 && entry->send_media) cur = entry->send_media->cfg.bitrate;
    x->bitrate_threshold = cur;
    ok = cur != 0;
  }
  // Flag 0x20 needs a target and a point that counts frames. These checks come before toggle, so
  // they also decide whether a request to switch off is carried out.
  if ((filter_flags & 0x20) && (fps_target == 0 || !frame_point(hook_id))) ok = false;
  if (ok)
    toggle(entry, hook_show_rate, x, on != 0);
  else
    free_ext(x);
  mnet_put_entry(entry);
  return MNET_OK;
}

s32 save_data(MNET_HANDLE handle, u32 hook_id, u32 raw, const char* name, BOOL32 on) {
  using namespace mnet_hook_cpp;
  char path[128];
  // hook_debug_path also creates the folder, so this happens for a request to switch off as well,
  // and before the handle is looked up.
  if (!valid_id(hook_id) || !name || hook_debug_path(name, path, sizeof path) != MNET_OK) {
    mnet_printf("[save_data]param error!\n");
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    mnet_printf(kNullFmtA, "save_data", static_cast<int>(handle));
    return MNET_EINVAL;
  }
  mnet_hook_ext_t* x = new_ext(hook_id);
  if (!x) {
    mnet_printf("[save_data]mnet_zalloc for ext failed!\n");
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  // The full path is part of the hook's identity, so switching off needs the same name and the
  // same debug folder as switching on. The raw flag does not matter for the match.
  std::snprintf(x->path, sizeof x->path, "%s", path);
  x->raw = raw;
  mnet_hook_cb cb = frame_point(hook_id) ? hook_save_frame : hook_save_packet;
  const bool there = is_hook_registered(entry, cb, x) != 0;
  if (there && !on) {
    hook_unregister_func(entry, cb, x);
    free_ext(x);
  } else if (!there && on) {
    // The file is opened only once the hook is known to be new, so a repeated request opens no
    // second stream. From here the record owns it, and free_ext closes it if the registration
    // fails.
    x->file = hook_debug_fopen(path, true);
    if (!x->file) {
      free_ext(x);
    } else if (!hook_register_func(entry, cb, x)) {
      free_ext(x);
    }
  } else {
    free_ext(x);
  }
  mnet_put_entry(entry);
  return MNET_OK;
}

s32 set_discard_span(MNET_HANDLE handle, u32 span, u32 hook_id) {
  using namespace mnet_hook_cpp;
  if (hook_id > 8) {
    mnet_printf("hook_id error!\n");
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) return MNET_EINVAL;
  // A hook_id of 0 picks the point by direction: 6 for an entry that sends, else 1.
  const u32 id = hook_id ? hook_id : (entry->send_packetizer ? 6u : 1u);
  mnet_hook_ext_t* x = new_ext(id);
  if (!x) {
    mnet_printf("[set_recv_discard]mnet_zalloc for ext failed!\n");
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  x->span = span;
  // A span of 0 switches discarding off. The span is not compared, so moving from 10 to 5 needs a
  // call with 0 in between; otherwise the hook with 10 stays.
  toggle(entry, hook_discard, x, span != 0);
  mnet_put_entry(entry);
  return MNET_OK;
}

s32 clear_hook(MNET_HANDLE handle, u32 hook_id) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) return MNET_EINVAL;
  // The id is checked in hook_unregister, so an id of 0 or above 8 gives MNET_EINVAL.
  const BOOL32 ok = hook_unregister(entry, hook_id);
  mnet_put_entry(entry);
  return ok ? MNET_OK : MNET_EINVAL;
}

// ---- the debug folder ------------------------------------------------------------------

void hook_set_debug_dir(const char* dir) {
  std::lock_guard<std::mutex> g(mnet_hook_cpp::g_dir_mu);
  // A null or empty folder drops the override, and the environment decides again.
  mnet_hook_cpp::g_dir_override = dir ? dir : "";
}

// The pointer refers to g_dir_value, which each call rewrites, so a caller that keeps the text has
// to copy it, as hook_debug_path does. Without a usable folder the text is empty, not null.
const char* hook_debug_dir() {
  using namespace mnet_hook_cpp;
  std::lock_guard<std::mutex> g(g_dir_mu);
  if (!g_dir_override.empty()) {
    g_dir_value = g_dir_override;
  } else {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only absolute paths are taken from the environment, so a relative value cannot place the
    // files under the current directory. XDG_CONFIG_HOME goes before HOME.
    if (xdg && *xdg == '/')
      g_dir_value = std::string(xdg) + "/orb/medianet/debug";
    else if (home && *home == '/')
      g_dir_value = std::string(home) + "/.config/orb/medianet/debug";
    else
      g_dir_value.clear();
  }
  return g_dir_value.c_str();
}

FILE* hook_debug_fopen(const char* path, bool append) {
  if (!path) return nullptr;
  // Never through a symbolic link; readable by this user only.
  const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return nullptr;
  (void)fchmod(fd, 0600);  // a file made earlier with a wider mode
  // After a successful fdopen the stream owns the descriptor and closes it with fclose; only on
  // failure must it be closed here.
  FILE* f = fdopen(fd, append ? "ab" : "wb");
  if (!f) close(fd);
  return f;
}

s32 hook_debug_path(const char* name, char* out, size_t size) {
  // The name must be a single plain path component. Together with the refusal of slashes and
  // control characters in the loop below, this keeps the result directly inside the debug folder.
  if (!name || !out || size == 0 || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return MNET_EINVAL;
  for (const char* c = name; *c; ++c)
    if (*c == '/' || static_cast<u8>(*c) < 0x20 || *c == 0x7F) return MNET_EINVAL;
  const std::string dir = hook_debug_dir();
  if (dir.empty()) return MNET_EINVAL;
  const std::string full = dir + "/" + name;
  // The bound of 128 holds even for a larger buffer and includes the final zero, so 127 characters
  // are the most. The length is checked before any folder is made, and out is written only on
  // success.
  if (full.size() >= size || full.size() >= 128) return MNET_EINVAL;
  // Make the folder (and its parents) when missing.
  for (size_t at = 1; at <= dir.size(); ++at) {
    // For "/a/b" this makes "/a" and then "/a/b". The loop starts at 1, so the leading slash does
    // not produce an empty name. A part that already exists is fine; any other failure ends the
    // call.
    if (at == dir.size() || dir[at] == '/') {
      const std::string part = dir.substr(0, at);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return MNET_EINVAL;
    }
  }
  std::memcpy(out, full.c_str(), full.size() + 1);
  return MNET_OK;
}
