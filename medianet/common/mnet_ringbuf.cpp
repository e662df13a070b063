#include "common/mnet_ringbuf.h"

#include "common/mnet_log.h"

#include <cstdlib>

namespace mnet_ringbuf {

u32 queued(const mnet_ringbuffer_t* r, u32 start) { return (r->end + r->size - start) % r->size; }

bool interleaved(const mnet_ringbuffer_t* r) { return r->step != 0 && r->count != 0; }

// The plain read: skips places already handed out by an interrupted
// interleave block (left null), then takes the element at start.
s32 plain_next(const mnet_ringbuffer_t* r, u32* start, void** element) {
  while (*start != r->end) {
    void* e = r->items[*start];
    if (++*start == r->size) *start = 0;
    if (e) {
      *element = e;
      return MNET_OK;
    }
  }
  return MNET_EFULL;
}

// The interleaved read on copies of start and offset: the element due next
// in the block, or MNET_EFULL when it has not arrived yet. *pos is its place.
s32 interleave_next(const mnet_ringbuffer_t* r, u32* start, u32* offset, u32* pos, void** element, bool commit) {
  const u32 n = r->step * r->count;
  // A step of at least n - 1 (a single row) reads the block in plain order.
  const u32 step = r->step < n - 1 ? r->step : 1;
  for (;;) {
    if (*offset >= queued(r, *start)) return MNET_EFULL;
    *pos = (*start + *offset) % r->size;
    void* e = r->items[*pos];
    if (*offset == n - 1) {
      *start = (*start + n) % r->size;
      *offset = 0;
      if (commit)
        MNET_LOG_I(nullptr, -1, "[interleave] update start to %d, end %d, 2d_size = %d\n", static_cast<int>(*start),
                   static_cast<int>(r->end), static_cast<int>(n));
    } else {
      *offset += step;
      if (*offset > n - 1) *offset %= (n - 1);
    }
    if (e) {
      *element = e;
      return MNET_OK;
    }
    // Handed out before the interleave settings changed: skip it.
  }
}

}  // namespace mnet_ringbuf

using namespace mnet_ringbuf;

s32 mnet_create_ringbuffer(mnet_ringbuffer_t* ring, u32 size) {
  if (!ring) return MNET_EINVAL;
  if (size == 0) size = MNET_RINGBUFFER_DEFAULT_SIZE;
  ring->mutex = mnet_os_mutex_create();
  if (!ring->mutex) return MNET_ENOMEM;
  ring->items = static_cast<void**>(std::calloc(size, sizeof(void*)));
  if (!ring->items) {
    mnet_os_mutex_destroy(ring->mutex);
    ring->mutex = nullptr;
    return MNET_ENOMEM;
  }
  ring->size = size;
  ring->start = ring->end = 0;
  ring->step = ring->count = ring->offset = 0;
  return MNET_OK;
}

s32 mnet_destroy_ringbuffer(mnet_ringbuffer_t* ring) {
  if (!ring) return MNET_EINVAL;
  if (ring->items) std::free(ring->items);
  ring->items = nullptr;
  if (ring->mutex) mnet_os_mutex_destroy(ring->mutex);
  ring->mutex = nullptr;
  return MNET_OK;
}

s32 mnet_set_ringbuffer_interleave(mnet_ringbuffer_t* ring, u32 a, u32 b) {
  if (!ring || !ring->items) return MNET_EINVAL;
  if (a != 0 && b != 0) {
    u64 n = static_cast<u64>(a) * b;
    if (n > ring->size - 1) return MNET_EINVAL;  // a block that could never be read whole
  }
  mnet_os_mutex_lock(ring->mutex);
  ring->step = a;
  ring->count = b;
  ring->offset = 0;
  mnet_os_mutex_unlock(ring->mutex);
  return MNET_OK;
}

s32 mnet_ringbuffer_dequeue_slow(mnet_ringbuffer_t* ring, void** element) {
  if (!ring || !ring->items || !element) return MNET_EINVAL;
  if (ring->start == ring->end) return MNET_EFULL;
  if (interleaved(ring)) return ringbuffer_interleave_dequeue(ring, element);
  u32 start = ring->start;
  s32 rc = plain_next(ring, &start, element);
  ring->start = start;
  return rc;
}

s32 mnet_ringbuffer_dequeue_peek(mnet_ringbuffer_t* ring, void** element) {
  if (!ring || !ring->items || !element) return MNET_EINVAL;
  if (ring->start == ring->end) return MNET_EFULL;
  if (interleaved(ring)) return ringbuffer_interleave_dequeue_peek(ring, element);
  u32 start = ring->start;
  return plain_next(ring, &start, element);
}

s32 ringbuffer_interleave_dequeue(mnet_ringbuffer_t* ring, void** element) {
  if (!ring || !ring->items || !element || !interleaved(ring)) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  u32 start = ring->start, offset = ring->offset, pos = 0;
  s32 rc = interleave_next(ring, &start, &offset, &pos, element, true);
  if (rc == MNET_OK) {
    // The place stays inside the queued range until the block is done; mark
    // it handed out so that a restarted block does not give it again.
    ring->items[pos] = nullptr;
  }
  ring->start = start;
  ring->offset = offset;
  return rc;
}

s32 ringbuffer_interleave_dequeue_peek(mnet_ringbuffer_t* ring, void** element) {
  if (!ring || !ring->items || !element || !interleaved(ring)) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  u32 start = ring->start, offset = ring->offset, pos = 0;
  return interleave_next(ring, &start, &offset, &pos, element, false);
}

u32 mnet_ringbuffer_count(const mnet_ringbuffer_t* ring) {
  if (!ring || !ring->items) return 0;
  return queued(ring, ring->start);
}
