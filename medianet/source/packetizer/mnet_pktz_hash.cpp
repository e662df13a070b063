// The keyed hash table over intrusive lists.

#include "source/packetizer/mnet_pktz_hash.h"

#include <cstdlib>

namespace mnet_pktz_hash {

u32 get16(const u8* p) { return static_cast<u32>(p[0]) + 256u * static_cast<u32>(p[1]); }
u32 signed_byte(u8 b) { return static_cast<u32>(static_cast<s32>(static_cast<s8>(b))); }

list_head* search(mnet_hash_t* table, const u8* key, s32 len, list_head* after) {
  if (!table || !table->buckets || !table->count || !table->compare) return nullptr;
  list_head* head = &table->buckets[mnet_hash_index(table, key, len)];
  for (list_head* l = after ? after->next : head->next; l != head; l = l->next)
    if (table->compare(l, key, len) == 0) return l;
  return nullptr;
}

}  // namespace mnet_pktz_hash

s32 mnet_hash_init(mnet_hash_t* table, u32 count, mnet_hash_compare_fn compare) {
  if (!table || !count || !compare) return MNET_EINVAL;
  auto* b = static_cast<list_head*>(std::calloc(count, sizeof(list_head)));
  if (!b) return MNET_ENOMEM;
  for (u32 i = 0; i < count; ++i) mnet_list_init(&b[i]);
  table->buckets = b;
  table->count = count;
  table->compare = compare;
  return MNET_OK;
}

void mnet_hash_release(mnet_hash_t* table) {
  if (!table) return;
  std::free(table->buckets);
  table->buckets = nullptr;
  table->count = 0;
}

u32 mnet_hash_bytes(const u8* key, s32 len) {
  using mnet_pktz_hash::get16;
  using mnet_pktz_hash::signed_byte;
  if (!key || len <= 0) return 0;
  u32 h = 0;
  const u8* p = key;
  for (s32 n = len >> 2; n > 0; --n, p += 4) {
    h += get16(p);
    const u32 t = (get16(p + 2) << 11) ^ h;
    h = (h << 16) ^ t;
    h += h >> 11;
  }
  switch (len & 3) {
    case 3:
      h += get16(p);
      h ^= h << 16;
      h ^= signed_byte(p[2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += get16(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += signed_byte(p[0]);
      h ^= h << 10;
      h += h >> 1;
      break;
    default:
      break;
  }
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h;
}

u32 mnet_hash_index(const mnet_hash_t* table, const u8* key, s32 len) {
  if (!table || !table->count) return 0;
  return mnet_hash_bytes(key, len) % table->count;
}

void mnet_hash_add(mnet_hash_t* table, list_head* entry, const u8* key, s32 len) {
  if (!table || !table->buckets || !table->count || !entry) return;
  mnet_list_add_head(entry, &table->buckets[mnet_hash_index(table, key, len)]);
}

list_head* mnet_hash_find(mnet_hash_t* table, const u8* key, s32 len) {
  return mnet_pktz_hash::search(table, key, len, nullptr);
}

list_head* mnet_hash_find_next(mnet_hash_t* table, const u8* key, s32 len, list_head* entry) {
  return mnet_pktz_hash::search(table, key, len, entry);
}

void mnet_hash_unlink(list_head* entry) {
  if (entry) mnet_list_del(entry);
}

list_head* mnet_hash_del(mnet_hash_t* table, const u8* key, s32 len) {
  list_head* e = mnet_hash_find(table, key, len);
  if (e) mnet_hash_unlink(e);
  return e;
}
