// The save file records of the debug hooks and the injection of saved files
// back into a running entry: a reader thread fills a queue from the file, an
// injector thread empties it at the recorded pace into the entry's chain.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"

namespace mnet_hook_inject_cpp {

void put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
void put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
void put64(u8* p, u64 v) {
  put32(p, static_cast<u32>(v >> 32));
  put32(p + 4, static_cast<u32>(v));
}
u32 get32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
u16 get16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
u64 get64(const u8* p) { return (u64{get32(p)} << 32) | get32(p + 4); }

// Where the reader keeps a packet's own copy of its remote address: behind
// the data, in the packet's data area (packets of up to this many bytes
// keep their address).
constexpr s32 kAddrAt = (MNET_PKT_MAX_CAPACITY - static_cast<s32>(sizeof(mnet_netaddr_t))) & ~7;

struct Job {
  mnet_hook_ext_t* ext;
  mnet_entry_t* entry;
  bool frames;
  mnet_os_thread_t* reader = nullptr;
  mnet_os_thread_t* injector = nullptr;
  std::atomic<bool> reader_done{false};
  std::atomic<bool> done{false};
};

std::mutex g_jobs_mu;
std::vector<Job*> g_jobs;
std::atomic<u32> g_linger_ms{1000};

u32 reader_running(mnet_hook_ext_t* x) { return __atomic_load_n(&x->reader_running, __ATOMIC_ACQUIRE); }
void set_reader_running(mnet_hook_ext_t* x, u32 v) { __atomic_store_n(&x->reader_running, v, __ATOMIC_RELEASE); }

auto* mutex_of(mnet_hook_ext_t* x) { return static_cast<mnet_os_mutex_t*>(x->inject_mutex); }
auto* cond_of(mnet_hook_ext_t* x) { return static_cast<mnet_os_cond_t*>(x->inject_cond); }

// An injection whose injector could not start: its reader stops waiting
// for room and ends (the record's stop flag, unused by injections else).
bool abandoned(mnet_hook_ext_t* x) { return __atomic_load_n(&x->stop, __ATOMIC_ACQUIRE) != 0; }
void abandon(mnet_hook_ext_t* x) {
  __atomic_store_n(&x->stop, static_cast<u8>(1), __ATOMIC_RELEASE);
  mnet_os_mutex_lock(mutex_of(x));
  mnet_os_cond_broadcast(cond_of(x));
  mnet_os_mutex_unlock(mutex_of(x));
}

// Items in the queue, counted up to the bound (the caller holds the mutex).
u32 queued_locked(const mnet_hook_ext_t* x) {
  u32 n = 0;
  for (const list_head* l = x->queue.next; l != &x->queue && n < MNET_HOOK_INJECT_QUEUE_MAX; l = l->next) n++;
  return n;
}

// Before the reader takes the next item: waits while the queue is full.
// False when the injection was abandoned. A queue without a mutex (a read
// outside an injection) has no bound.
bool wait_for_room(mnet_hook_ext_t* x) {
  if (!x->inject_mutex) return true;
  mnet_os_mutex_lock(mutex_of(x));
  while (queued_locked(x) >= MNET_HOOK_INJECT_QUEUE_MAX && !abandoned(x))
    mnet_os_cond_wait_timeout(cond_of(x), mutex_of(x), 100);
  mnet_os_mutex_unlock(mutex_of(x));
  return !abandoned(x);
}

// No packet was free: while queued packets are on their way back to the
// pool, waits a while for the injector and answers true (try again);
// false when nothing is queued (the pool is short) or outside an injection.
bool wait_for_a_packet(mnet_hook_ext_t* x) {
  if (!x->inject_mutex) return false;
  mnet_os_mutex_lock(mutex_of(x));
  const bool any = !mnet_list_empty(&x->queue) && !abandoned(x);
  if (any) mnet_os_cond_wait_timeout(cond_of(x), mutex_of(x), 100);
  mnet_os_mutex_unlock(mutex_of(x));
  return any;
}

void enqueue(mnet_hook_ext_t* x, mnet_hook_frame_node_t* n) {
  if (x->inject_mutex) mnet_os_mutex_lock(mutex_of(x));
  mnet_list_add_tail(&n->link, &x->queue);
  if (x->inject_mutex) {
    mnet_os_cond_signal(cond_of(x));
    mnet_os_mutex_unlock(mutex_of(x));
  }
}

mnet_hook_frame_node_t* new_node(u64 time, u32 len) {
  auto* n = static_cast<mnet_hook_frame_node_t*>(std::calloc(1, sizeof(mnet_hook_frame_node_t)));
  if (n) {
    n->time_us = time;
    n->len = len;
  }
  return n;
}

void drop_pkt(mnet_pkt_t* p) {
  if (p && std::atomic_ref<u32>(p->ref).fetch_sub(1) == 1) mnet_free_pkt(p);
}

mnet_pkt_view_t* view_of(mnet_pkt_t* p, u32 id) {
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

void sleep_us(u64 us) {
  while (us > 0) {
    const u64 step = us > 500000 ? 500000 : us;
    usleep(static_cast<useconds_t>(step));
    us -= step;
  }
}

void reap_locked() {
  for (auto it = g_jobs.begin(); it != g_jobs.end();) {
    Job* j = *it;
    if (j->done.load()) {
      mnet_os_thread_wait(j->injector, nullptr);
      delete j;
      it = g_jobs.erase(it);
    } else {
      ++it;
    }
  }
}

s32 start(mnet_entry_t* entry, mnet_hook_ext_t* ext, bool frames) {
  Job* job = new (std::nothrow) Job();
  if (!job) {
    mnet_printf("[hook_inject_packet] mnet_zalloc failed!\n");
    return MNET_ENOMEM;
  }
  job->ext = ext;
  job->entry = entry;
  job->frames = frames;
  {
    std::lock_guard<std::mutex> g(g_jobs_mu);
    reap_locked();
    g_jobs.push_back(job);
  }
  job->reader = mnet_os_thread_create(frames ? hook_read_frame_task : hook_read_packet_task, job, 0);
  if (!job->reader) job->reader_done.store(true);
  // Wait until the reader runs, or ended without starting (a file that
  // cannot be opened).
  while (!reader_running(ext) && !job->reader_done.load()) usleep(1000);
  job->injector = mnet_os_thread_create(frames ? hook_inject_frame_task : hook_inject_packet_task, job, 0);
  if (!job->injector) {
    // No injector: finish its work here (the reader, told so, ends).
    abandon(ext);
    if (job->reader) mnet_os_thread_wait(job->reader, nullptr);
    hook_free_queue(ext, frames ? TRUE : FALSE);
    mnet_os_mutex_destroy(mutex_of(ext));
    mnet_os_cond_destroy(cond_of(ext));
    std::free(ext);
    mnet_put_entry(entry);
    std::lock_guard<std::mutex> g(g_jobs_mu);
    for (auto it = g_jobs.begin(); it != g_jobs.end(); ++it)
      if (*it == job) {
        g_jobs.erase(it);
        break;
      }
    delete job;
    return MNET_ERROR;
  }
  return MNET_OK;
}

// The end of an injector: the reader is done, the queue empty.
void finish(Job* job, const char* fmt, s32 count) {
  if (job->reader) mnet_os_thread_wait(job->reader, nullptr);
  job->reader = nullptr;
  mnet_hook_ext_t* x = job->ext;
  hook_free_queue(x, job->frames ? TRUE : FALSE);
  mnet_os_mutex_destroy(mutex_of(x));
  mnet_os_cond_destroy(cond_of(x));
  std::free(x);
  mnet_put_entry(job->entry);
  mnet_printf(fmt, count);
  job->done.store(true);
}

// The next queued item, or null once the reader is done and the queue empty.
mnet_hook_frame_node_t* take(mnet_hook_ext_t* x) {
  mnet_os_mutex_lock(mutex_of(x));
  while (mnet_list_empty(&x->queue)) {
    if (!reader_running(x)) {
      mnet_os_mutex_unlock(mutex_of(x));
      return nullptr;
    }
    mnet_os_cond_wait_timeout(cond_of(x), mutex_of(x), 100);
  }
  list_head* l = x->queue.next;
  mnet_list_del(l);
  // Room for the reader.
  mnet_os_cond_signal(cond_of(x));
  mnet_os_mutex_unlock(mutex_of(x));
  return mnet_list_entry(l, mnet_hook_frame_node_t, link);
}

}  // namespace mnet_hook_inject_cpp

// ---- records -------------------------------------------------------------------------

size_t hook_encode_frame(const mnet_frame_t* f, BOOL32 audio, u64 now_us, u8* out) {
  using namespace mnet_hook_inject_cpp;
  std::memset(out, 0, MNET_HOOK_FRAME_HEADER + MNET_HOOK_FRAME_INFO);
  put64(out, now_us);
  put32(out + 8, MNET_HOOK_FRAME_INFO + f->data_size);
  u8* b = out + MNET_HOOK_FRAME_HEADER;
  put32(b + 0, f->media_type);
  put32(b + 4, f->source_id);
  put64(b + 8, f->capture_ms);
  put32(b + 24, f->frame_id);
  put32(b + 28, f->data_size);
  for (int i = 0; i < 3; i++) put32(b + 32 + 4 * i, f->media_field[i]);
  if (!audio) {
    put32(b + 44, f->key_frame);
    put16(b + 56, f->width);
    put16(b + 58, f->height);
  } else {
    b[53] = f->mode;
  }
  for (int i = 0; i < 16; i++) {
    u32 w;
    std::memcpy(&w, f->media_fields + 4 * i, 4);
    put32(b + 64 + 4 * i, w);
  }
  return MNET_HOOK_FRAME_HEADER + MNET_HOOK_FRAME_INFO + f->data_size;
}

void hook_decode_frame_info(const u8* b, mnet_frame_t* f) {
  using namespace mnet_hook_inject_cpp;
  std::memset(f, 0, sizeof *f);
  f->media_type = get32(b + 0);
  f->source_id = get32(b + 4);
  f->capture_ms = get64(b + 8);
  f->frame_id = get32(b + 24);
  f->data_size = get32(b + 28);
  for (int i = 0; i < 3; i++) f->media_field[i] = get32(b + 32 + 4 * i);
  if (mnet_is_audio_ptype(f->media_type)) {
    f->mode = b[53];
  } else {
    f->key_frame = get32(b + 44);
    f->width = get16(b + 56);
    f->height = get16(b + 58);
  }
  for (int i = 0; i < 16; i++) {
    const u32 w = get32(b + 64 + 4 * i);
    std::memcpy(f->media_fields + 4 * i, &w, 4);
  }
}

void hook_encode_packet_header(const mnet_pkt_view_t* v, u32 flags, const void* remote, u8* out) {
  using namespace mnet_hook_inject_cpp;
  std::memset(out, 0, MNET_HOOK_PKT_HEADER);
  put32(out, static_cast<u32>(v->datalen));
  put32(out + 4, v->intv);
  put64(out + 8, v->layer_ts);
  put32(out + 16, flags);
  if (remote) std::memcpy(out + 20, remote, sizeof(mnet_netaddr_t));
}

// ---- readers -----------------------------------------------------------------------------

s32 hook_read_frames(FILE* file, FILE* ref, mnet_hook_ext_t* x) {
  using namespace mnet_hook_inject_cpp;
  if (!file || !x) return 0;
  s32 count = 0;
  while (wait_for_room(x)) {
    u64 time = 0;
    u32 len = 0;
    u8* buf = nullptr;
    if (!x->raw) {
      u8 hdr[MNET_HOOK_FRAME_HEADER];
      if (std::fread(hdr, 1, sizeof hdr, file) != sizeof hdr) {
        if (std::ferror(file)) mnet_printf("[hook_read_frame_task]fread errno:%d\n", std::ferror(file));
        break;
      }
      time = get64(hdr);
      len = get32(hdr + 8);
      if (len < MNET_HOOK_FRAME_INFO) {
        mnet_printf("[hook_read_frame_task]hook_frame_info.len=%d error!\n", static_cast<int>(len));
        continue;
      }
      if (len - MNET_HOOK_FRAME_INFO > MNET_HOOK_MAX_FRAME_DATA) {
        mnet_printf("[hook_read_frame_task]hook_frame_info.len=%d error!\n", static_cast<int>(len));
        break;
      }
      buf = static_cast<u8*>(std::malloc(len));
      if (!buf) {
        mnet_printf("[hook_read_frame_task]malloc fail\n");
        break;
      }
      if (std::fread(buf, 1, len, file) != len) {
        if (std::ferror(file)) mnet_printf("[hook_read_frame_task]fread errno:%d\n", std::ferror(file));
        std::free(buf);
        break;
      }
      mnet_frame_t f;
      hook_decode_frame_info(buf, &f);
      // The data is what the record holds, whatever its block says.
      f.data_size = len - MNET_HOOK_FRAME_INFO;
      f.data = buf + MNET_HOOK_FRAME_INFO;
      std::memcpy(buf, &f, sizeof f);
    } else {
      if (!ref) break;
      char line[100];
      if (!std::fgets(line, sizeof line, ref)) {
        if (std::ferror(ref)) mnet_printf("[hook_read_frame_task]fgets errno:%d\n", std::ferror(ref));
        break;
      }
      char* comma = std::strchr(line, ',');
      const long n = std::atol(line);
      time = comma ? static_cast<u64>(std::atoll(comma + 1)) : 0;
      if (n <= 0 || static_cast<u64>(n) > MNET_HOOK_MAX_FRAME_DATA) {
        mnet_printf("[hook_read_frame_task]hook_frame_info.len=%d error!\n", static_cast<int>(n));
        break;
      }
      len = MNET_HOOK_FRAME_INFO + static_cast<u32>(n);
      buf = static_cast<u8*>(std::calloc(1, len));
      if (!buf) {
        mnet_printf("[hook_read_frame_task]malloc fail\n");
        break;
      }
      if (std::fread(buf + MNET_HOOK_FRAME_INFO, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
        if (std::ferror(file)) mnet_printf("[hook_read_frame_task]fread errno:%d\n", std::ferror(file));
        std::free(buf);
        break;
      }
      mnet_frame_t f{};
      f.media_type = x->ptype;
      f.capture_ms = time;
      f.data_size = static_cast<u32>(n);
      f.data = buf + MNET_HOOK_FRAME_INFO;
      if (mnet_is_video_ptype(f.media_type) && n >= 5) {
        const u8 nal = f.data[4] & 0x1F;
        f.key_frame = (nal == 5 || nal == 7 || nal == 8 || nal == 15) ? 1 : 0;
      }
      std::memcpy(buf, &f, sizeof f);
    }
    mnet_hook_frame_node_t* node = new_node(time, len);
    if (!node) {
      std::free(buf);
      mnet_printf("[hook_read_frame_task]malloc fail\n");
      break;
    }
    node->buf = buf;
    enqueue(x, node);
    count++;
  }
  return count;
}

s32 hook_read_packets(FILE* file, mnet_hook_ext_t* x) {
  using namespace mnet_hook_inject_cpp;
  if (!file || !x) return 0;
  s32 count = 0;
  while (wait_for_room(x)) {
    u8 hdr[MNET_HOOK_PKT_HEADER];
    if (std::fread(hdr, 1, sizeof hdr, file) != sizeof hdr) {
      if (!std::feof(file)) mnet_printf("\n[hook_read_packet_task]fread errno:%d!\n", std::ferror(file));
      break;
    }
    const s32 n = static_cast<s32>(get32(hdr));
    mnet_pkt_t* pkt = nullptr;
    if (n > 0 && n <= MNET_PKT_MAX_CAPACITY) {
      while (!(pkt = mnet_get_pkt(MNET_PKT_MAX_CAPACITY)) && wait_for_a_packet(x)) {
      }
    }
    if (!pkt) {
      mnet_printf("\n[hook_read_packet_task]malloc fail!\n");
      break;
    }
    std::atomic_ref<u32>(pkt->ref).store(1);
    // Every layer's view starts at the data area, as in a packet of an
    // entry's own pool.
    for (mnet_pkt_view_t* view : {&pkt->trans, &pkt->nadp, &pkt->pktz, &pkt->media}) view->data = pkt->data;
    u8* data = pkt->data + pkt->headroom;
    if (std::fread(data, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
      if (!std::feof(file)) mnet_printf("\n[hook_read_packet_task]fread errno=%d!\n", std::ferror(file));
      drop_pkt(pkt);
      break;
    }
    mnet_pkt_view_t* v = view_of(pkt, x->hook_id);
    if (!v) {
      mnet_printf("\n[hook_read_packet_task]hook_id error!\n");
      drop_pkt(pkt);
      break;
    }
    v->data = data;
    v->datalen = n;
    v->intv = get32(hdr + 4);
    v->layer_ts = get64(hdr + 8);
    pkt->remote_addr = nullptr;
    if (static_cast<s32>(pkt->headroom) + n <= kAddrAt) {
      auto* a = reinterpret_cast<mnet_netaddr_t*>(pkt->data + kAddrAt);
      std::memcpy(a, hdr + 20, sizeof *a);
      if (a->len > sizeof a->addr) a->len = sizeof a->addr;
      if (a->type > MNET_NETADDR_IPV6) a->type = MNET_NETADDR_NONE;
      pkt->remote_addr = a;
    }
    pkt->flags = mnet_pkt_data_is_rtcp(data, n) ? MNET_PKT_FLAG_RTCP : 0;
    mnet_hook_frame_node_t* node = new_node(v->layer_ts, static_cast<u32>(n));
    if (!node) {
      drop_pkt(pkt);
      mnet_printf("\n[hook_read_packet_task]malloc fail!\n");
      break;
    }
    node->pkt = pkt;
    enqueue(x, node);
    count++;
  }
  return count;
}

void hook_free_queue(mnet_hook_ext_t* x, BOOL32 frames) {
  using namespace mnet_hook_inject_cpp;
  if (!x || !x->queue.next) return;
  while (!mnet_list_empty(&x->queue)) {
    list_head* l = x->queue.next;
    mnet_list_del(l);
    auto* n = mnet_list_entry(l, mnet_hook_frame_node_t, link);
    if (frames)
      std::free(n->buf);
    else
      drop_pkt(n->pkt);
    std::free(n);
  }
}

// ---- threads -----------------------------------------------------------------------------

s32 hook_read_frame_task(void* p) {
  using namespace mnet_hook_inject_cpp;
  auto* job = static_cast<Job*>(p);
  mnet_hook_ext_t* x = job->ext;
  FILE* f = std::fopen(x->path, "rb");
  FILE* ref = x->raw ? std::fopen(x->ref_path, "r") : nullptr;
  if (!f || (x->raw && !ref)) {
    mnet_printf("[hook_read_frame_task]fopen file[%s] error!\n", !f ? x->path : x->ref_path);
    if (f) std::fclose(f);
    if (ref) std::fclose(ref);
    set_reader_running(x, 0);
    job->reader_done.store(true);
    return MNET_EINVAL;
  }
  set_reader_running(x, 1);
  const s32 count = hook_read_frames(f, ref, x);
  std::fclose(f);
  if (ref) std::fclose(ref);
  usleep(g_linger_ms.load() * 1000u);
  set_reader_running(x, 0);
  job->reader_done.store(true);
  mnet_printf("[hook_read_frame_task] read count=%d\n", count);
  return MNET_OK;
}

s32 hook_read_packet_task(void* p) {
  using namespace mnet_hook_inject_cpp;
  auto* job = static_cast<Job*>(p);
  mnet_hook_ext_t* x = job->ext;
  FILE* f = std::fopen(x->path, "r");
  if (!f) {
    mnet_printf("[hook_read_packet_task]fopen file[%s] error!\n", x->path);
    set_reader_running(x, 0);
    job->reader_done.store(true);
    return MNET_EINVAL;
  }
  set_reader_running(x, 1);
  const s32 count = hook_read_packets(f, x);
  std::fclose(f);
  usleep(g_linger_ms.load() * 1000u);
  set_reader_running(x, 0);
  job->reader_done.store(true);
  mnet_printf("[hook_read_packet_task] read count=%d\n", count);
  return MNET_OK;
}

s32 hook_inject_frame_task(void* p) {
  using namespace mnet_hook_inject_cpp;
  auto* job = static_cast<Job*>(p);
  if (!job || !job->ext || !job->entry) {
    mnet_printf("\n[hook_inject_frame_task]error param\n");
    mnet_printf("[hook_inject_frame_task] inject count=%d\n", 0);
    return MNET_EINVAL;
  }
  s32 count = 0;
  bool first = true;
  u64 prev = 0;
  while (mnet_hook_frame_node_t* n = take(job->ext)) {
    if (!first && n->time_us > prev) sleep_us((n->time_us - prev) / 1000 * 1000);
    first = false;
    prev = n->time_us;
    // Frames always enter at point 8, whichever frame point was asked for.
    mnet_hook_send(MNET_HOOK_SEND_FRAME, job->entry, n->buf, 0);
    std::free(n->buf);
    std::free(n);
    count++;
  }
  finish(job, "[hook_inject_frame_task] inject count=%d\n", count);
  return MNET_OK;
}

s32 hook_inject_packet_task(void* p) {
  using namespace mnet_hook_inject_cpp;
  auto* job = static_cast<Job*>(p);
  if (!job || !job->ext || !job->entry) {
    mnet_printf("\n[hook_inject_packet_task]error param\n");
    mnet_printf("[hook_inject_packet_task] inject count=%d\n", 0);
    return MNET_EINVAL;
  }
  s32 count = 0;
  u64 pause = 0;
  const u32 id = job->ext->hook_id;
  while (mnet_hook_frame_node_t* n = take(job->ext)) {
    if (mnet_pkt_view_t* v = view_of(n->pkt, id))
      pause = v->intv / 1000 * 1000;
    else
      mnet_printf("\n[hook_inject_packet_task]hook_id error!\n");
    sleep_us(pause);
    mnet_hook_send(id, job->entry, n->pkt, 0);
    drop_pkt(n->pkt);
    std::free(n);
    count++;
  }
  finish(job, "[hook_inject_packet_task] inject count=%d\n", count);
  return MNET_OK;
}

s32 hook_inject_frame(mnet_entry_t* entry, void* unused, void* ext) {
  (void)unused;
  if (!entry || !ext) {
    mnet_printf("\n[hook_inject_frame] error param!\n");
    return MNET_EINVAL;
  }
  return mnet_hook_inject_cpp::start(entry, static_cast<mnet_hook_ext_t*>(ext), true);
}

s32 hook_inject_packet(mnet_entry_t* entry, void* unused, void* ext) {
  (void)unused;
  if (!entry || !ext) {
    mnet_printf("\n[hook_inject_packet] error param!\n");
    return MNET_EINVAL;
  }
  return mnet_hook_inject_cpp::start(entry, static_cast<mnet_hook_ext_t*>(ext), false);
}

s32 inject_data(MNET_HANDLE handle, u32 hook_id, u32 raw, const char* name, BOOL32 start, const char* ref_name,
                u8 ptype) {
  if (!start) {
    mnet_printf("[inject_data]don't support abort yet. wait for task finish[%d].\n", static_cast<int>(handle));
    return MNET_ENOTSUPP;
  }
  char path[128], ref[128] = "";
  if (hook_id < 1 || hook_id > 8 || !name || hook_debug_path(name, path, sizeof path) != MNET_OK) {
    mnet_printf("[inject_data]param error!\n");
    return MNET_EINVAL;
  }
  const bool frames = hook_id == MNET_HOOK_RECV_FRAME || hook_id == MNET_HOOK_SEND_FRAME;
  if (frames && raw) {
    if (!ref_name || !ptype || hook_debug_path(ref_name, ref, sizeof ref) != MNET_OK) {
      mnet_printf("error: inject raw frame shoule set ref_file_path(%p) and pt(%u)\n", static_cast<const void*>(ref_name),
                  static_cast<unsigned>(ptype));
      return MNET_EINVAL;
    }
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    mnet_printf("[inject_data]get_entry_by_handle return NULL for handle[%d].\n", static_cast<int>(handle));
    return MNET_EINVAL;
  }
  auto* x = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  if (!x) {
    mnet_printf("[inject_data]mnet_zalloc for ext failed!\n");
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  x->hook_id = hook_id;
  std::snprintf(x->path, sizeof x->path, "%s", path);
  std::snprintf(x->ref_path, sizeof x->ref_path, "%s", ref);
  x->raw = raw;
  x->ptype = ptype;
  mnet_list_init(&x->queue);
  x->inject_mutex = mnet_os_mutex_create();
  x->inject_cond = mnet_os_cond_create();
  if (!x->inject_mutex || !x->inject_cond) {
    if (x->inject_mutex) mnet_os_mutex_destroy(static_cast<mnet_os_mutex_t*>(x->inject_mutex));
    if (x->inject_cond) mnet_os_cond_destroy(static_cast<mnet_os_cond_t*>(x->inject_cond));
    std::free(x);
    mnet_put_entry(entry);
    return MNET_ENOMEM;
  }
  // The entry reference is the injection's from here on.
  return frames ? hook_inject_frame(entry, nullptr, x) : hook_inject_packet(entry, nullptr, x);
}

s32 hook_injections_running() {
  std::lock_guard<std::mutex> g(mnet_hook_inject_cpp::g_jobs_mu);
  s32 n = 0;
  for (auto* j : mnet_hook_inject_cpp::g_jobs)
    if (!j->done.load()) n++;
  return n;
}

s32 hook_reap_injections() {
  std::lock_guard<std::mutex> g(mnet_hook_inject_cpp::g_jobs_mu);
  mnet_hook_inject_cpp::reap_locked();
  return static_cast<s32>(mnet_hook_inject_cpp::g_jobs.size());
}

void hook_set_reader_linger_ms(u32 ms) { mnet_hook_inject_cpp::g_linger_ms.store(ms ? ms : 1000); }
