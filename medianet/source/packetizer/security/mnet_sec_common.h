#pragma once
// What the security units share: the registry record, the destruction of
// any security object, the dump line writer and the RTP header reader the
// algorithm records use.

#include <cstdlib>

#include "common/mnet_log.h"
#include "source/packetizer/security/mnet_sec.h"

// One registry: records in registration order under a mutex.
struct mnet_sec_registry_t {
  mnet_mem_link_t list;
  mnet_os_mutex_t* mutex;
  BOOL32 ready;
};

// Prepares the registry once (a second call keeps its records): 0, or -4
// when the mutex cannot be made.
s32 mnet_sec_registry_prepare(mnet_sec_registry_t* reg);
// Appends a record under the mutex: -2 when not prepared, -9 when the record
// is registered already.
s32 mnet_sec_registry_append(mnet_sec_registry_t* reg, mnet_sec_head_t* head);
// The head of the record that holds `link`.
inline mnet_sec_head_t* mnet_sec_head_of(mnet_mem_link_t* link) {
  return reinterpret_cast<mnet_sec_head_t*>(reinterpret_cast<char*>(link) - offsetof(mnet_sec_head_t, node));
}
// A registered record's head: its own lock (failure -1), name, type and a
// reference count of 1.
s32 mnet_sec_record_head_init(mnet_sec_head_t* head, const char* name, u8 type);

// One dump line through the library's log output, to the print destinations.
void mnet_sec_dump_line(const char* format, ...) MNET_PRINTF_FMT(1, 2);
inline const char* mnet_sec_prefix(const char* prefix) { return prefix ? prefix : ""; }

// Destroys any security object (algorithm, key, packet protection): -3 for
// null, -8 while its reference count is non-zero (the object stays);
// otherwise the destroy operation runs, `wipe` clears what the object holds
// and the object and its lock are released.
template <class T>
s32 mnet_sec_destroy_object(T* obj, void (*wipe)(T*)) {
  if (!obj) return MNET_EINVAL;
  if (mnet_os_rwlock_wrlock(obj->head.lock) != 0) return MNET_ERROR;
  if (__atomic_load_n(&obj->head.ref, __ATOMIC_ACQUIRE) != 0) {
    mnet_os_rwlock_unlock(obj->head.lock);
    return MNET_EBUSY;
  }
  if (obj->ops.destroy) (void)obj->ops.destroy(obj);
  if (wipe) wipe(obj);
  mnet_os_rwlock_unlock(obj->head.lock);
  mnet_os_rwlock_destroy(obj->head.lock);
  std::free(obj);
  return MNET_OK;
}

// The RTP header of a packet: its length in bytes (fixed part, CSRCs and
// header extension), or -1 when the bytes are no RTP packet of version 2 or
// the header runs past `len`.
s32 mnet_sec_rtp_header_len(const u8* data, s32 len);
