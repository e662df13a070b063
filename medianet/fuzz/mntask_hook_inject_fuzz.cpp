// The injection file readers of the debug hooks: a saved frame file (normal
// form), a raw frame file with its reference list, or a packet file, read
// into the injection queue; every queued item's data is then read through
// to its stated length.
//
// Input: byte 0 picks the form (bits 0-1: 0 frames, 1 raw frames, 2 and 3
// packets) and, for packets, the hook id (1 + byte 0 / 4 mod 7). Raw
// frames: the reference list is the text up to the first zero byte, the
// data follows it. Otherwise the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "hook/mnet_hook.h"
#include "zurtest/task_stack.h"

// The reader threads of an injection run on the thread layer's default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace mntask_hook_inject_fuzz {

bool Setup() {
  static bool ok = mnet_init_pkt_pool(&mnet_shared_pkt_pool, 64) == 0;
  return ok;
}

// Reads every byte a queued item claims to hold.
u32 Touch(mnet_hook_ext_t* x, bool frames) {
  u32 sum = 0;
  for (list_head* l = x->queue.next; l != &x->queue; l = l->next) {
    auto* n = mnet_list_entry(l, mnet_hook_frame_node_t, link);
    if (frames) {
      const auto* f = reinterpret_cast<const mnet_frame_t*>(n->buf);
      if (f->data_size + MNET_HOOK_FRAME_INFO != n->len) abort();
      for (u32 i = 0; i < f->data_size; i++) sum += f->data[i];
    } else {
      const mnet_pkt_t* p = n->pkt;
      const mnet_pkt_view_t* views[] = {&p->trans, &p->nadp, &p->pktz, &p->media};
      for (const mnet_pkt_view_t* v : views)
        if (v->data)
          for (s32 i = 0; i < v->datalen; i++) sum += v->data[i];
      if (p->remote_addr) sum += static_cast<const mnet_netaddr_t*>(p->remote_addr)->len;
    }
  }
  return sum;
}

}  // namespace mntask_hook_inject_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = mntask_hook_inject_fuzz;
  if (size == 0 || !f::Setup()) return 0;
  const u8 pick = data[0];
  const int form = pick & 3;
  u8* body = static_cast<u8*>(std::malloc(size));
  std::memcpy(body, data + 1, size - 1);
  size_t len = size - 1;
  mnet_hook_ext_t x;
  std::memset(&x, 0, sizeof x);
  mnet_list_init(&x.queue);
  volatile u32 sink = 0;
  if (form == 0 || form == 1) {
    x.hook_id = 8;
    FILE* file = nullptr;
    FILE* ref = nullptr;
    char* list = nullptr;
    if (form == 1) {
      x.raw = 1;
      x.ptype = 106;
      const u8* zero = static_cast<const u8*>(std::memchr(body, 0, len));
      const size_t cut = zero ? static_cast<size_t>(zero - body) : len;
      list = static_cast<char*>(std::malloc(cut + 1));
      std::memcpy(list, body, cut);
      list[cut] = 0;
      ref = cut ? fmemopen(list, cut, "r") : nullptr;
      const size_t skip = zero ? cut + 1 : cut;
      file = len - skip ? fmemopen(body + skip, len - skip, "rb") : nullptr;
    } else {
      file = len ? fmemopen(body, len, "rb") : nullptr;
    }
    if (file) {
      hook_read_frames(file, ref, &x);
      sink = sink + f::Touch(&x, true);
      hook_free_queue(&x, TRUE);
      std::fclose(file);
    }
    if (ref) std::fclose(ref);
    std::free(list);
  } else {
    x.hook_id = 1 + (pick >> 2) % 7;
    FILE* file = len ? fmemopen(body, len, "rb") : nullptr;
    if (file) {
      hook_read_packets(file, &x);
      sink = sink + f::Touch(&x, false);
      hook_free_queue(&x, FALSE);
      std::fclose(file);
    }
  }
  (void)sink;
  std::free(body);
  return 0;
}
