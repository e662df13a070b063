// Algorithm objects and their registry, the code names and the helpers the
// security units share.

#include <cstdarg>
#include <cstring>

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_algo {

const char* const kUndefined = "MNET_CRYPT_UNDEFINED";
// Each table starts at code 1, so its entries must keep the numeric order of the matching enum; a
// name inserted out of order would mislabel the codes after it.
const char* const kPktNames[] = {"MNET_CRYPT_PKT_H235", "MNET_CRYPT_PKT_SRTP", "MNET_CRYPT_PKT_DTLS"};
const char* const kKeyNames[] = {"MNET_CRYPT_KEY_STATIC", "MNET_CRYPT_KEY_DYNAMIC", "MNET_CRYPT_KEY_DTLS"};
const char* const kAlgoNames[] = {"MNET_CRYPT_ALGORITHM_AES_CBC",   "MNET_CRYPT_ALGORITHM_AES_CM",
                                  "MNET_CRYPT_ALGORITHM_AES_GCM",   "MNET_CRYPT_ALGORITHM_AES_ICM",
                                  "MNET_CRYPT_ALGORITHM_SM4_CM",    "MNET_CRYPT_ALGORITHM_SM1_CM",
                                  "MNET_CRYPT_ALGORITHM_HMAC_SHA1", "MNET_CRYPT_ALGORITHM_HMAC_SM3"};
const char* const kModeNames[] = {"MNET_REKEY_MODE_BY_ID", "MNET_REKEY_MODE_BY_SN"};

// The table size N is deduced from the array, so a name appended to a table extends the accepted
// range by itself. With the eight algorithm names, code 3 gives names[2] (AES_GCM), while 0 and 9
// fall back to kUndefined. The results are string literals that callers must not free.
template <size_t N>
const char* NameOf(const char* const (&names)[N], u8 code) {
  return code >= 1 && code <= N ? names[code - 1] : kUndefined;
}

// Starts not ready: until mnet_init_sec_algo has run, registration is refused and creation finds
// no record.
mnet_sec_registry_t g_registry = {{nullptr, nullptr}, nullptr, FALSE};

}  // namespace mnet_sec_algo

const char* mnet_crypt_pkt_type_name(u8 code) { return mnet_sec_algo::NameOf(mnet_sec_algo::kPktNames, code); }
const char* mnet_crypt_key_type_name(u8 code) { return mnet_sec_algo::NameOf(mnet_sec_algo::kKeyNames, code); }
const char* mnet_crypt_algo_type_name(u8 code) { return mnet_sec_algo::NameOf(mnet_sec_algo::kAlgoNames, code); }
const char* mnet_crypt_rekey_mode_name(u8 code) { return mnet_sec_algo::NameOf(mnet_sec_algo::kModeNames, code); }

// ---- shared helpers -----------------------------------------------------------------

s32 mnet_sec_registry_prepare(mnet_sec_registry_t* reg) {
  if (reg->ready) return MNET_OK;
  reg->mutex = mnet_os_mutex_create();
  if (!reg->mutex) return MNET_ENOMEM;
  // An empty list is a sentinel linked to itself, which lets append link a node without a special
  // case for the first one.
  reg->list.next = &reg->list;
  reg->list.prev = &reg->list;
  // Stored last with release order, so a thread that reads ready as TRUE with acquire also sees
  // the mutex and the list links.
  __atomic_store_n(&reg->ready, TRUE, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 mnet_sec_registry_append(mnet_sec_registry_t* reg, mnet_sec_head_t* head) {
  if (!__atomic_load_n(&reg->ready, __ATOMIC_ACQUIRE)) return MNET_ENOTINITED;
  mnet_os_mutex_lock(reg->mutex);
  // Looks for the node by address: linking the same record twice would corrupt the ring. Two
  // different records with equal names or types are both accepted.
  for (mnet_mem_link_t* l = reg->list.next; l != &reg->list; l = l->next) {
    if (l == &head->node) {
      mnet_os_mutex_unlock(reg->mutex);
      return MNET_EMISMATCH;
    }
  }
  // Adds at the tail, which keeps registration order and so decides which record is asked first at
  // creation.
  head->node.prev = reg->list.prev;
  head->node.next = &reg->list;
  reg->list.prev->next = &head->node;
  reg->list.prev = &head->node;
  mnet_os_mutex_unlock(reg->mutex);
  return MNET_OK;
}

s32 mnet_sec_record_head_init(mnet_sec_head_t* head, const char* name, u8 type) {
  head->lock = mnet_os_rwlock_create();
  if (!head->lock) return MNET_ERROR;
  head->name = name;
  head->type = type;
  __atomic_store_n(&head->ref, 1u, __ATOMIC_RELEASE);
  return MNET_OK;
}

void mnet_sec_dump_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  (void)mnet_log_output(mnet_log_get_print_dst(), format, args);
  va_end(args);
}

// Returns the offset of the RTP payload, or -1 if the data is not version 2 or is too short for
// the header it announces. Example: first byte 0x92 means two CSRCs and an extension, so the fixed
// part ends at 12 + 8 = 20; an extension length of 3 words then gives 20 + 4 + 12 = 36.
s32 mnet_sec_rtp_header_len(const u8* data, s32 len) {
  if (!data || len < 12 || (data[0] >> 6) != 2) return -1;
  s32 at = 12 + 4 * (data[0] & 0x0F);
  if (at > len) return -1;
  if (data[0] & 0x10) {
    // The four extension header bytes must lie inside the data before the length field in the last
    // two of them is read.
    if (at + 4 > len) return -1;
    at += 4 + 4 * ((data[at + 2] << 8) | data[at + 3]);
    if (at > len) return -1;
  }
  return at;
}

s32 mnet_sec_pkt_tailroom(const mnet_pkt_t* pkt) {
  if (!pkt || !pkt->pktz.data || pkt->capacity <= 0 || pkt->pktz.datalen < 0) return 0;
  const u8* begin = pkt->data;
  const u8* end = pkt->data + pkt->capacity;
  const u8* at = pkt->pktz.data;
  // Comparing the length with the remaining distance avoids forming a pointer past the buffer. For
  // a capacity of 1500 and a view of 1200 bytes at offset 100, the result is 200.
  if (at < begin || at > end || pkt->pktz.datalen > end - at) return 0;
  return static_cast<s32>(end - (at + pkt->pktz.datalen));
}

// ---- algorithm objects -----------------------------------------------------------------

s32 mnet_init_sec_algo() { return mnet_sec_registry_prepare(&mnet_sec_algo::g_registry); }

s32 sec_algo_register_impl(mnet_sec_algo_t* record) {
  if (!__atomic_load_n(&mnet_sec_algo::g_registry.ready, __ATOMIC_ACQUIRE)) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // Only create and destroy are mandatory; the other operations may be null and are tested where
  // they are called.
  if (!record || !record->ops.create || !record->ops.destroy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_sec_registry_append(&mnet_sec_algo::g_registry, &record->head);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

mnet_sec_algo_t* sec_algo_create_instance(mnet_crypt_algo_cfg_t* cfg) {
  if (!cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  auto* algo = static_cast<mnet_sec_algo_t*>(std::calloc(1, sizeof(mnet_sec_algo_t)));
  if (!algo) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  algo->head.lock = mnet_os_rwlock_create();
  if (!algo->head.lock) {
    std::free(algo);
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  // Set before the records are asked, because the type is the only part of the configuration a
  // record's create can see.
  algo->head.type = cfg->algo_type;
  mnet_sec_registry_t& reg = mnet_sec_algo::g_registry;
  const mnet_sec_algo_t* winner = nullptr;
  mnet_os_rwlock_wrlock(algo->head.lock);
  if (__atomic_load_n(&reg.ready, __ATOMIC_ACQUIRE)) {
    mnet_os_mutex_lock(reg.mutex);
    for (mnet_mem_link_t* l = reg.list.next; l != &reg.list && !winner; l = l->next) {
      auto* record = reinterpret_cast<mnet_sec_algo_t*>(mnet_sec_head_of(l));
      // The same object goes to the next record after a refusal and is not cleared in between, so
      // a create that declines must release what it allocated and leave the object as it found it.
      if (record->ops.create && record->ops.create(algo) == MNET_OK) winner = record;
    }
    mnet_os_mutex_unlock(reg.mutex);
  }
  // The operations are copied by value, so later calls on the object need neither the registry nor
  // its mutex.
  if (winner) algo->ops = winner->ops;
  mnet_os_rwlock_unlock(algo->head.lock);
  if (!winner) {
    mnet_os_rwlock_destroy(algo->head.lock);
    std::free(algo);
    MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
    return nullptr;
  }
  return algo;
}

s32 sec_algo_destroy_instance(mnet_sec_algo_t* algo) {
  const s32 rc = mnet_sec_destroy_object<mnet_sec_algo_t>(algo, nullptr);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_algo_get_type(mnet_sec_algo_t* algo, u8* type) {
  if (!algo || !type) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_rwlock_rdlock(algo->head.lock);
  *type = algo->head.type;
  mnet_os_rwlock_unlock(algo->head.lock);
  return MNET_OK;
}

namespace mnet_sec_algo {

// Common path of encrypt and decrypt. The key is passed on unchecked, so an operation that needs
// one must test for null itself.
s32 Run(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool encrypt) {
  if (!algo || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A read lock lets several threads run operations on one object at once; an implementation must
  // therefore guard any state it changes in priv.
  mnet_os_rwlock_rdlock(algo->head.lock);
  auto op = encrypt ? algo->ops.encrypt : algo->ops.decrypt;
  const s32 rc = op ? op(algo, key, pkt) : MNET_ENOTINITED;
  mnet_os_rwlock_unlock(algo->head.lock);
  // Small negative codes have bit 30 set (-2 is 0xFFFFFFFE) and are traced; small positive results
  // go back to the caller without a trace line.
  if (rc != MNET_OK && (rc & 0x40000000)) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

}  // namespace mnet_sec_algo

s32 sec_algo_encrypt(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt) {
  return mnet_sec_algo::Run(algo, key, pkt, true);
}

s32 sec_algo_decrypt(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt) {
  return mnet_sec_algo::Run(algo, key, pkt, false);
}

void sec_algo_dump(mnet_sec_algo_t* algo, const char* prefix) {
  if (!algo) return;
  mnet_sec_dump_line("%salgo_type=%hhu(%s)\n", mnet_sec_prefix(prefix), algo->head.type,
                     mnet_crypt_algo_type_name(algo->head.type));
  // Keeps the object's operations and private state under the read lock while the implementation
  // adds its own lines; without a dump operation only the type line appears.
  mnet_os_rwlock_rdlock(algo->head.lock);
  if (algo->ops.dump) algo->ops.dump(algo, prefix);
  mnet_os_rwlock_unlock(algo->head.lock);
}
