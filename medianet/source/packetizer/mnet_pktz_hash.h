#pragma once
// A keyed hash table: a bucket array of intrusive lists indexed by a hash of
// a byte-string key. Entries are list nodes embedded in the user's records;
// keys are compared only through the user's callback. The table has no lock
// of its own and never allocates or frees entries; its user creates and
// releases the bucket array (mnet_hash_init / mnet_hash_release).

#include "common/mnet_types.h"
#include "source/packetizer/mnet_pktz_list.h"

// 0 when the entry carries the key.
typedef s32 (*mnet_hash_compare_fn)(list_head* entry, const u8* key, s32 len);

struct mnet_hash_t {
  list_head* buckets;
  u32 count;
  mnet_hash_compare_fn compare;
};

// Allocates count empty buckets: -3 for a null table, count 0 or a null
// compare; -4 without memory.
s32 mnet_hash_init(mnet_hash_t* table, u32 count, mnet_hash_compare_fn compare);
void mnet_hash_release(mnet_hash_t* table);

// SuperFastHash's steps with initial value 0; 0 for a null key or len <= 0.
u32 mnet_hash_bytes(const u8* key, s32 len);
u32 mnet_hash_index(const mnet_hash_t* table, const u8* key, s32 len);
// Links at the head of the key's bucket (no duplicate check).
void mnet_hash_add(mnet_hash_t* table, list_head* entry, const u8* key, s32 len);
list_head* mnet_hash_find(mnet_hash_t* table, const u8* key, s32 len);
// Continues after `entry` (null: from the head).
list_head* mnet_hash_find_next(mnet_hash_t* table, const u8* key, s32 len, list_head* entry);
void mnet_hash_unlink(list_head* entry);
list_head* mnet_hash_del(mnet_hash_t* table, const u8* key, s32 len);
