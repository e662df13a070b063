#pragma once
// A fixed-size ring of pointers. Plain use is first in, first out; with
// interleaving set (step a, count b, both non-zero) the ring hands its
// elements out in blocks of a x b read in column order, so that a burst of
// losses on the wire hits elements that lie far apart in the stream.
//
// The ring holds at most size - 1 elements. Enqueue, dequeue and peek take
// no lock: the owner serialises them. Only the interleave setter takes the
// ring's mutex.

#include "common/mnet_os.h"
#include "common/mnet_types.h"

#define MNET_RINGBUFFER_DEFAULT_SIZE 1024u

struct mnet_ringbuffer_t {
  void** items;
  mnet_os_mutex_t* mutex;
  u32 size;
  u32 start;   // place of the oldest element (read index)
  u32 end;     // place the next element goes to (write index)
  u32 step;    // interleave step a
  u32 count;   // interleave count b
  u32 offset;  // position inside the current block of the next element out
};

s32 mnet_create_ringbuffer(mnet_ringbuffer_t* ring, u32 size);
s32 mnet_destroy_ringbuffer(mnet_ringbuffer_t* ring);
// a or b of 0 switches interleaving off. A block of a x b must fit in the
// ring (at most size - 1 elements), otherwise MNET_EINVAL.
s32 mnet_set_ringbuffer_interleave(mnet_ringbuffer_t* ring, u32 a, u32 b);
// Enqueue and the plain dequeue are inline: a packet's way through the
// ring is a few loads and stores, which a call and its argument checks out
// of line cost three times over. The dequeue's other cases (interleaving,
// a place handed out by an interrupted interleave block, bad arguments) go
// to mnet_ringbuffer_dequeue_slow.
inline s32 mnet_ringbuffer_enqueue(mnet_ringbuffer_t* ring, void* element) {
  if (!ring || !ring->items || !element) return MNET_EINVAL;
  u32 next = ring->end + 1;
  if (next == ring->size) next = 0;
  if (next == ring->start) return MNET_EFULL;
  ring->items[ring->end] = element;
  ring->end = next;
  return MNET_OK;
}
s32 mnet_ringbuffer_dequeue_slow(mnet_ringbuffer_t* ring, void** element);
inline s32 mnet_ringbuffer_dequeue(mnet_ringbuffer_t* ring, void** element) {
  if (ring && ring->items && element && (ring->step == 0 || ring->count == 0)) {
    const u32 start = ring->start;
    if (start == ring->end) return MNET_EFULL;
    if (void* e = ring->items[start]) {
      *element = e;
      ring->start = start + 1 == ring->size ? 0 : start + 1;
      return MNET_OK;
    }
  }
  return mnet_ringbuffer_dequeue_slow(ring, element);
}
s32 mnet_ringbuffer_dequeue_peek(mnet_ringbuffer_t* ring, void** element);
s32 ringbuffer_interleave_dequeue(mnet_ringbuffer_t* ring, void** element);
s32 ringbuffer_interleave_dequeue_peek(mnet_ringbuffer_t* ring, void** element);
// Number of queued places (elements already handed out by an interrupted
// interleave block included until the read index passes them).
u32 mnet_ringbuffer_count(const mnet_ringbuffer_t* ring);
