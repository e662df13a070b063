// Key objects, their registry and the library's two key implementations:
// "SEC_KEY_DEF" (static keys, no operations) and "SEC_KEY_DYNAMIC" (keys
// that the application hands out per key id through its callbacks).

#include <openssl/crypto.h>

#include <cstring>

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_key {

// Turns a key configuration into a lockable key object and hands its bytes to the code that
// protects packets. mnet_init_sec_key has to run first, because creation looks up a registered
// record by key type and copies that record's operations into the new object. Later calls take the
// object's lock and run the copied operation, or a built-in path or error where the record has
// none. For dynamic keys, sec_key_rekey_alloc and sec_key_rekey_find lead through the operations
// to the two byid functions, which take no lock themselves and share the id and time kept in
// DynStatus.
mnet_sec_registry_t g_registry = {{nullptr, nullptr}, nullptr, FALSE};

// The private status of a dynamic key.
struct DynStatus {
  u8 mode;
  bool have;  // a key was allocated or found since creation
  u64 last;   // packet time of the last allocation or lookup
  // Measured in the unit of the packet's layer_ts. With 0 the callbacks are asked for every
  // packet, and no key is ever reported as kept.
  u64 intv;
  u8 last_id[MNET_CRYPT_KEY_ID_MAX];
};

// Clears the whole buffer, not just key_len bytes, and uses OPENSSL_cleanse because a plain memset
// just before free may be optimised away.
void Wipe(mnet_sec_key_t* key) { OPENSSL_cleanse(key->cfg.key, sizeof key->cfg.key); }

DynStatus* StatusOf(mnet_sec_key_t* key) { return static_cast<DynStatus*>(key->priv); }

// Runs under the new object's write lock. When it fails, sec_key_create_instance frees the object
// without calling the destroy operation, so each error path here must release its own allocation,
// and key->priv is set only once nothing can fail any more.
s32 DynCreate(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg) {
  if (!key || !cfg) return MNET_EINVAL;
  // The last key id lives in a fixed buffer: a longer id could not be kept.
  if (cfg->idLen > MNET_CRYPT_KEY_ID_MAX) return MNET_EINVAL;
  auto* st = static_cast<DynStatus*>(std::calloc(1, sizeof(DynStatus)));
  if (!st) return MNET_ENOMEM;
  if (cfg->mode != MNET_REKEY_MODE_BY_ID) {
    std::free(st);
    return MNET_ENOTSUPP;
  }
  key->cfg.mode = cfg->mode;
  key->cfg.ctx = cfg->ctx;
  key->cfg.alloc_cb = cfg->alloc_cb;
  key->cfg.find_cb = cfg->find_cb;
  key->cfg.intv_code = cfg->intv_code;
  key->cfg.idLen = cfg->idLen;
  key->cfg.lenAfterId = cfg->lenAfterId;
  st->mode = cfg->mode;
  st->intv = cfg->intv;
  key->priv = st;
  return MNET_OK;
}

// Must release everything behind priv, since mnet_sec_destroy_object frees only the key object
// itself. Clearing the pointer makes a second call do nothing.
s32 DynDestroy(mnet_sec_key_t* key) {
  if (!key) return MNET_EINVAL;
  if (key->priv) {
    OPENSSL_cleanse(key->priv, sizeof(DynStatus));
    std::free(key->priv);
    key->priv = nullptr;
  }
  return MNET_OK;
}

s32 DynGetCfg(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg) {
  if (!key || !cfg) return MNET_EINVAL;
  DynStatus* st = StatusOf(key);
  if (!st) return MNET_ENOTINITED;
  cfg->mode = key->cfg.mode;
  cfg->ctx = key->cfg.ctx;
  cfg->alloc_cb = key->cfg.alloc_cb;
  cfg->find_cb = key->cfg.find_cb;
  cfg->intv_code = key->cfg.intv_code;
  cfg->idLen = key->cfg.idLen;
  cfg->lenAfterId = key->cfg.lenAfterId;
  // The interval comes from the status because DynCreate does not store it in key->cfg.
  cfg->intv = st->intv;
  // The caller's id buffer, when given, needs room for the configured idLen bytes. Before the
  // first allocation or lookup it receives zeros, as the status comes from calloc.
  if (cfg->id) std::memcpy(cfg->id, st->last_id, key->cfg.idLen);
  return MNET_OK;
}

s32 DynRekeyAlloc(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out, u16* key_len, u8* id, u16* id_len) {
  if (!key) return MNET_EINVAL;
  DynStatus* st = StatusOf(key);
  if (!st || st->mode != MNET_REKEY_MODE_BY_ID) return MNET_ENOTINITED;
  return sec_key_dyn_rekey_alloc_byid(key, pkt, out, key_len, id, id_len);
}

s32 DynRekeyFind(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out, u16* key_len, u8* id, u16 id_len) {
  if (!key) return MNET_EINVAL;
  DynStatus* st = StatusOf(key);
  if (!st || st->mode != MNET_REKEY_MODE_BY_ID) return MNET_ENOTINITED;
  return sec_key_dyn_rekey_find_byid(key, pkt, out, key_len, id, id_len);
}

void DynDump(mnet_sec_key_t* key, const char* prefix) {
  const char* p = mnet_sec_prefix(prefix);
  mnet_sec_dump_line("%skey_type=%hhu(%s)\n", p, key->cfg.key_type, mnet_crypt_key_type_name(key->cfg.key_type));
  DynStatus* st = StatusOf(key);
  if (st && st->mode == MNET_REKEY_MODE_BY_ID) {
    mnet_sec_dump_line(
        "%sconfig(type=%hhu(%s) intv=%hhu idLen=%hu lenAfterId=%hu ctx=0x%p alloc_cb=0x%p find_cb=0x%p)\n", p,
        key->cfg.mode, mnet_crypt_rekey_mode_name(key->cfg.mode), key->cfg.intv_code, key->cfg.idLen,
        key->cfg.lenAfterId, key->cfg.ctx, reinterpret_cast<void*>(key->cfg.alloc_cb),
        reinterpret_cast<void*>(key->cfg.find_cb));
    // A key id names a key; it is not the key.
    char hex[2 * MNET_CRYPT_KEY_ID_MAX + 1] = {0};
    static const char kDigits[] = "0123456789abcdef";
    // Two digits per byte, high half first: 0xa7 becomes "a7". The buffer starts zeroed and has
    // one byte more than the longest id needs, so the text is always terminated.
    for (u16 i = 0; i < key->cfg.idLen && i < MNET_CRYPT_KEY_ID_MAX; ++i) {
      hex[2 * i] = kDigits[st->last_id[i] >> 4];
      hex[2 * i + 1] = kDigits[st->last_id[i] & 15];
    }
    mnet_sec_dump_line("%sstatus(last=%llu intv=%llu id=0x%s)\n", p, static_cast<unsigned long long>(st->last),
                       static_cast<unsigned long long>(st->intv), hex);
  } else {
    mnet_sec_dump_line("%sunknown rekey type %d\n", p, st ? st->mode : 0);
  }
}

// Its operations stay null, which is what sends static keys down the built-in paths of
// sec_key_get_key, sec_key_set_key and sec_key_get_cfg.
mnet_sec_key_t g_def_record;
mnet_sec_key_t g_dyn_record;

// A non-null lock doubles as the mark of a registered record. It is therefore reset to null when
// registration fails; otherwise a later call would report success for a record that is not in the
// registry.
s32 RegisterRecord(mnet_sec_key_t* record, const char* name, u8 type) {
  if (record->head.lock) return MNET_OK;  // registered already
  if (mnet_sec_record_head_init(&record->head, name, type) != MNET_OK) return MNET_ERROR;
  const s32 rc = sec_key_register_impl(record);
  if (rc != MNET_OK) {
    mnet_os_rwlock_destroy(record->head.lock);
    record->head.lock = nullptr;
  }
  return rc;
}

s32 sec_key_null_init() { return RegisterRecord(&g_def_record, "SEC_KEY_DEF", MNET_CRYPT_KEY_NULL); }

s32 sec_key_dyn_init() {
  // The operations are filled in before registration, because from then on sec_key_create_instance
  // can find the record and copy them.
  g_dyn_record.ops.create = DynCreate;
  g_dyn_record.ops.destroy = DynDestroy;
  g_dyn_record.ops.get_cfg = DynGetCfg;
  g_dyn_record.ops.rekey_alloc = DynRekeyAlloc;
  g_dyn_record.ops.rekey_find = DynRekeyFind;
  g_dyn_record.ops.dump = DynDump;
  return RegisterRecord(&g_dyn_record, "SEC_KEY_DYNAMIC", MNET_CRYPT_KEY_DYNAMIC);
}

// Logs a failure and passes the code through unchanged, so it can wrap any return. MNET_EKEYKEPT
// is a normal answer that can come with every packet of an interval, so it is not logged.
s32 Trace(s32 rc) {
  if (rc != MNET_OK && rc != MNET_EKEYKEPT) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

}  // namespace mnet_sec_key

s32 mnet_init_sec_key() {
  // Appending to an unprepared registry fails, so this comes before both records. Repeating the
  // whole start-up is harmless: the registry keeps its records and RegisterRecord skips those
  // already in it.
  s32 rc = mnet_sec_registry_prepare(&mnet_sec_key::g_registry);
  if (rc != MNET_OK) return rc;
  rc = mnet_sec_key::sec_key_null_init();
  if (rc != MNET_OK) return rc;
  rc = mnet_sec_key::sec_key_dyn_init();
  if (rc != MNET_OK) MNET_LOG_E(nullptr, -1, "init dynamic key failed with %d\n", rc);
  return rc;
}

s32 sec_key_register_impl(mnet_sec_key_t* record) {
  if (!record) return mnet_sec_key::Trace(MNET_EINVAL);
  return mnet_sec_key::Trace(mnet_sec_registry_append(&mnet_sec_key::g_registry, &record->head));
}

mnet_sec_key_t* sec_key_create_instance(mnet_crypt_key_cfg_t* cfg) {
  // A dynamic key may come without bytes, since its callbacks supply them. Its key_len still
  // matters: the rekey functions demand exactly that length.
  if (!cfg || (cfg->key_type != MNET_CRYPT_KEY_DYNAMIC && !cfg->key) || cfg->key_len > MNET_CRYPT_KEY_MAX) {
    MNET_LOG_TRACE_RET(cfg ? cfg->handle : -1, MNET_EINVAL);
    return nullptr;
  }
  mnet_sec_registry_t& reg = mnet_sec_key::g_registry;
  const mnet_sec_key_t* record = nullptr;
  // The mutex exists only once the registry is prepared; before that the search is skipped and
  // creation ends with MNET_ENOTSUPP.
  if (__atomic_load_n(&reg.ready, __ATOMIC_ACQUIRE)) {
    mnet_os_mutex_lock(reg.mutex);
    for (mnet_mem_link_t* l = reg.list.next; l != &reg.list && !record; l = l->next) {
      // The cast from head to key object holds only while head is the first member of
      // mnet_sec_key_t.
      auto* r = reinterpret_cast<mnet_sec_key_t*>(mnet_sec_head_of(l));
      // Static keys are served by the record registered as MNET_CRYPT_KEY_NULL. The first match in
      // registration order wins.
      if (r->head.type == cfg->key_type || (r->head.type == MNET_CRYPT_KEY_NULL && cfg->key_type == MNET_CRYPT_KEY_STATIC))
        record = r;
    }
    mnet_os_mutex_unlock(reg.mutex);
  }
  if (!record) {
    MNET_LOG_TRACE_RET(cfg->handle, MNET_ENOTSUPP);
    return nullptr;
  }
  // Zeroed memory gives a reference count of 0, so the object can be destroyed at once, whereas a
  // registered record's count of 1 makes mnet_sec_destroy_object refuse it.
  auto* key = static_cast<mnet_sec_key_t*>(std::calloc(1, sizeof(mnet_sec_key_t)));
  if (!key) {
    MNET_LOG_TRACE_RET(cfg->handle, MNET_ENOMEM);
    return nullptr;
  }
  key->head.lock = mnet_os_rwlock_create();
  if (!key->head.lock) {
    std::free(key);
    MNET_LOG_TRACE_RET(cfg->handle, MNET_ENOMEM);
    return nullptr;
  }
  mnet_os_rwlock_wrlock(key->head.lock);
  key->head.type = cfg->key_type;
  key->cfg.key_type = cfg->key_type;
  key->cfg.key_len = cfg->key_len;
  key->cfg.handle = cfg->handle;
  if (cfg->key) std::memcpy(key->cfg.key, cfg->key, cfg->key_len);
  key->ops = record->ops;
  const s32 rc = key->ops.create ? key->ops.create(key, cfg) : MNET_OK;
  mnet_os_rwlock_unlock(key->head.lock);
  if (rc != MNET_OK) {
    mnet_sec_key::Wipe(key);
    mnet_os_rwlock_destroy(key->head.lock);
    std::free(key);
    MNET_LOG_TRACE_RET(cfg->handle, rc);
    return nullptr;
  }
  return key;
}

s32 sec_key_destroy_instance(mnet_sec_key_t* key) {
  return mnet_sec_key::Trace(mnet_sec_destroy_object<mnet_sec_key_t>(key, mnet_sec_key::Wipe));
}

// key_len carries the buffer's size in and the key's length out. A static key of 30 bytes with
// *key_len at 16 gives MNET_EINVAL and leaves both outputs untouched.
s32 sec_key_get_key(mnet_sec_key_t* key, u8* bytes, u16* key_len) {
  if (!key || !bytes || !key_len) return mnet_sec_key::Trace(MNET_EINVAL);
  mnet_os_rwlock_rdlock(key->head.lock);
  s32 rc = MNET_OK;
  if (key->ops.get_key) {
    rc = key->ops.get_key(key, key_len, bytes);
  } else if (key->cfg.key_type == MNET_CRYPT_KEY_STATIC) {
    if (*key_len < key->cfg.key_len) {
      rc = MNET_EINVAL;
    } else {
      std::memcpy(bytes, key->cfg.key, key->cfg.key_len);
      *key_len = key->cfg.key_len;
    }
  }
  mnet_os_rwlock_unlock(key->head.lock);
  return mnet_sec_key::Trace(rc);
}

s32 sec_key_set_key(mnet_sec_key_t* key, u8* bytes, u16 key_len) {
  if (!key || !bytes || key_len > MNET_CRYPT_KEY_MAX) return mnet_sec_key::Trace(MNET_EINVAL);
  mnet_os_rwlock_wrlock(key->head.lock);
  s32 rc = MNET_OK;
  if (key->ops.set_key) {
    rc = key->ops.set_key(key, key_len, bytes);
  } else {
    // Wiping first leaves no tail of a longer key: after 32 bytes are replaced by 16, the last 16
    // are zero. The new bytes must not lie in the key's own buffer, or they would be cleared
    // before the copy.
    mnet_sec_key::Wipe(key);
    std::memcpy(key->cfg.key, bytes, key_len);
    key->cfg.key_len = key_len;
  }
  mnet_os_rwlock_unlock(key->head.lock);
  return mnet_sec_key::Trace(rc);
}

s32 sec_key_get_cfg(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg) {
  if (!key || !cfg) return mnet_sec_key::Trace(MNET_EINVAL);
  mnet_os_rwlock_rdlock(key->head.lock);
  s32 rc = MNET_OK;
  // A null cfg->key asks for the length and settings alone, so the size check applies only when
  // there is a buffer to fill.
  if (cfg->key && cfg->key_len < key->cfg.key_len) {
    rc = MNET_EINVAL;
  } else {
    cfg->key_type = key->cfg.key_type;
    if (cfg->key) std::memcpy(cfg->key, key->cfg.key, key->cfg.key_len);
    cfg->key_len = key->cfg.key_len;
    if (key->ops.get_cfg) rc = key->ops.get_cfg(key, cfg);
  }
  mnet_os_rwlock_unlock(key->head.lock);
  return mnet_sec_key::Trace(rc);
}

// The read lock stays held while the application's callback runs. A callback must not set or
// destroy the same key, as both wait for the write lock.
s32 sec_key_rekey_alloc(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16* id_len) {
  if (!key || !pkt) return mnet_sec_key::Trace(MNET_EINVAL);
  mnet_os_rwlock_rdlock(key->head.lock);
  const s32 rc =
      key->ops.rekey_alloc ? key->ops.rekey_alloc(key, pkt, out_key, key_len, id, id_len) : MNET_ENOTINITED;
  mnet_os_rwlock_unlock(key->head.lock);
  return mnet_sec_key::Trace(rc);
}

s32 sec_key_rekey_find(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16 id_len) {
  if (!key || !pkt) return mnet_sec_key::Trace(MNET_EINVAL);
  mnet_os_rwlock_rdlock(key->head.lock);
  const s32 rc = key->ops.rekey_find ? key->ops.rekey_find(key, pkt, out_key, key_len, id, id_len) : MNET_ENOTINITED;
  mnet_os_rwlock_unlock(key->head.lock);
  return mnet_sec_key::Trace(rc);
}

s32 sec_key_dyn_rekey_alloc_byid(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id,
                                 u16* id_len) {
  if (!key || !pkt || !out_key || !key_len || !id || !id_len) return MNET_EINVAL;
  auto* st = mnet_sec_key::StatusOf(key);
  if (!st) return MNET_ENOTINITED;
  if (st->mode != MNET_REKEY_MODE_BY_ID) return MNET_EMISMATCH;
  // Both lengths are in-out values and must match the configuration on entry. This also bounds
  // what the callback is told it may write into last_id, as DynCreate limits idLen to that buffer.
  if (*id_len != key->cfg.idLen || *key_len != key->cfg.key_len) return MNET_EMISMATCH;
  if (!key->cfg.alloc_cb || !key->cfg.ctx) return MNET_ERROR;
  const u64 now = pkt->pktz.layer_ts;
  // The current key stays while the packet lies less than one interval
  // after its allocation (a clock that went back allocates anew).
  if (st->intv != 0 && st->have && now >= st->last && now - st->last < st->intv) {
    std::memcpy(id, st->last_id, key->cfg.idLen);
    // Only the id is filled in; out_key is untouched, so the caller goes on with the key it
    // already holds.
    return MNET_EKEYKEPT;
  }
  if (key->cfg.alloc_cb(key->cfg.ctx, out_key, key_len, st->last_id, id_len) != 0) return MNET_ERROR;
  if (*id_len != key->cfg.idLen) {
    MNET_LOG_E(nullptr, key->cfg.handle, "[h=%d]alloc key by id get different id_len cfg:%hu, get:%hu\n",
               key->cfg.handle, key->cfg.idLen, *id_len);
    return MNET_ERROR;
  }
  if (*key_len != key->cfg.key_len) {
    MNET_LOG_E(nullptr, key->cfg.handle, "[h=%d]alloc key by id get different key_len cfg:%hu, get:%hu\n",
               key->cfg.handle, key->cfg.key_len, *key_len);
    return MNET_ERROR;
  }
  std::memcpy(id, st->last_id, key->cfg.idLen);
  // Set only after both length checks, so the interval runs from the last allocation that
  // succeeded.
  st->last = now;
  st->have = true;
  return MNET_OK;
}

s32 sec_key_dyn_rekey_find_byid(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id,
                                u16 id_len) {
  if (!key || !pkt || !out_key || !key_len || !id) return MNET_EINVAL;
  auto* st = mnet_sec_key::StatusOf(key);
  if (!st) return MNET_ENOTINITED;
  if (st->mode != MNET_REKEY_MODE_BY_ID || id_len != key->cfg.idLen || *key_len != key->cfg.key_len)
    return MNET_EMISMATCH;
  if (!key->cfg.find_cb || !key->cfg.ctx) return MNET_ENOTINITED;
  // Here a non-zero interval only switches the shortcut on; no time is compared. The same id as
  // last time means the same key, out_key stays untouched, and a changed id goes to the callback
  // at once.
  if (st->intv != 0 && st->have && std::memcmp(id, st->last_id, id_len) == 0) return MNET_EKEYKEPT;
  if (key->cfg.find_cb(key->cfg.ctx, out_key, key_len, id, id_len) != 0) return MNET_ERROR;
  if (*key_len != key->cfg.key_len) {
    MNET_LOG_E(nullptr, key->cfg.handle, "[h=%d]find key by id get different key_len cfg:%hu, get:%hu\n",
               key->cfg.handle, key->cfg.key_len, *key_len);
    return MNET_ERROR;
  }
  st->last = pkt->pktz.layer_ts;
  // The id is remembered only after a lookup that passed the length check, so a failed one is
  // never answered with MNET_EKEYKEPT on account of this id.
  std::memcpy(st->last_id, id, id_len);
  st->have = true;
  return MNET_OK;
}

void sec_key_dump(mnet_sec_key_t* key, const char* prefix) {
  if (!key) return;
  mnet_os_rwlock_rdlock(key->head.lock);
  const char* p = mnet_sec_prefix(prefix);
  // Prints a static key's type and length but never its bytes.
  if (key->cfg.key_type == MNET_CRYPT_KEY_STATIC) {
    mnet_sec_dump_line("%skey_type=%hhu(%s) key_len=%hu\n", p, key->cfg.key_type,
                       mnet_crypt_key_type_name(key->cfg.key_type), key->cfg.key_len);
  } else if (key->ops.dump) {
    key->ops.dump(key, prefix);
  } else {
    mnet_sec_dump_line("%sno key info\n", p);
  }
  mnet_os_rwlock_unlock(key->head.lock);
}
