// Packet-protection objects, their registry and the H.235 protection:
// RTP packets go through the stream's cipher, RTCP travels in the clear.

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_pkt {

// Routes packet calls to the operation table of one protection object. Implementations are kept as
// records in g_registry; sec_pkt_create_instance offers a new object to them in turn and copies
// the table of the first one that accepts it. From then on the protect and unprotect calls go
// through Run, which picks the operation and calls it under the object's read lock. The registry
// has to be prepared first, then implementations registered, then objects created.
mnet_sec_registry_t g_registry = {{nullptr, nullptr}, nullptr, FALSE};

enum class Op { kProtect, kUnprotect, kProtectRtcp, kUnprotectRtcp };

// Holds only the read lock while the operation runs, so calls on one object can overlap. An
// operation that changes its private state must guard it itself, as WarnOnce does with an atomic
// exchange.
s32 Run(Op which, mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
        mnet_pkt_t* pkt) {
  if (!sp || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_rwlock_rdlock(sp->head.lock);
  decltype(sp->ops.protect) op = nullptr;
  switch (which) {
    case Op::kProtect: op = sp->ops.protect; break;
    case Op::kUnprotect: op = sp->ops.unprotect; break;
    case Op::kProtectRtcp: op = sp->ops.protect_rtcp; break;
    case Op::kUnprotectRtcp: op = sp->ops.unprotect_rtcp; break;
  }
  // Optional operations may be null in the table; calling one gives MNET_ENOTINITED and leaves the
  // packet untouched.
  const s32 rc = op ? op(sp, key, cip, auth, pkt) : MNET_ENOTINITED;
  mnet_os_rwlock_unlock(sp->head.lock);
  // A dropped packet is an expected result, so it is excluded by name: -15 is 0xFFFFFFF1 and would
  // pass the bit test. Small negative codes such as -1 have the bit set and are traced, small
  // positive ones are not.
  if (rc != MNET_OK && rc != MNET_SEC_EDROP && (rc & 0x40000000)) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

// ---- H.235 ------------------------------------------------------------------------------
// H.235 media protection carries no integrity check and leaves RTCP in the
// clear; peers speak it, so it stays as it is, and each stream says so once.
struct H235State {
  u32 warned;  // set atomically by the first packet
};

void WarnOnce(mnet_sec_pkt_t* sp) {
  auto* st = static_cast<H235State*>(sp->priv);
  // The exchange returns the previous value, so of several threads arriving together exactly one
  // sees 0 and logs; the others see 1.
  if (st && __atomic_exchange_n(&st->warned, 1u, __ATOMIC_ACQ_REL) == 0u)
    MNET_LOG_W(nullptr, -1,
               "H.235 protection of this stream gives no integrity: packets are encrypted but not authenticated, "
               "RTCP is sent in the clear; SRTP protects both\n");
}

s32 H235Create(mnet_sec_pkt_t* sp, mnet_crypt_cfg_t*) {
  if (!sp) return MNET_EINVAL;
  // Refusing a foreign type is what lets the loop in sec_pkt_create_instance go on to the next
  // record.
  if (sp->head.type != MNET_CRYPT_PKT_H235) return MNET_ENOTSUPP;
  // Zeroed memory matters here: warned must start at 0 or the warning would never be logged.
  sp->priv = std::calloc(1, sizeof(H235State));
  return sp->priv ? MNET_OK : MNET_ENOMEM;
}

s32 H235Destroy(mnet_sec_pkt_t* sp) {
  if (sp) {
    std::free(sp->priv);
    // Clearing the pointer makes a repeated call harmless, since free accepts null.
    sp->priv = nullptr;
  }
  return MNET_OK;
}

// The authentication algorithm is ignored and may be null; key and cipher are required. The
// cipher's result is returned as it is.
s32 H235Protect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t*, mnet_pkt_t* pkt) {
  if (!sp || !key || !cip || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  WarnOnce(sp);
  return sec_algo_encrypt(cip, key, pkt);
}

s32 H235Unprotect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t*, mnet_pkt_t* pkt) {
  if (!sp || !key || !cip || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  WarnOnce(sp);
  return sec_algo_decrypt(cip, key, pkt);
}

// Serves both RTCP directions. It succeeds without looking at key or algorithms, so RTCP passes
// even when those are null.
s32 H235Rtcp(mnet_sec_pkt_t*, mnet_sec_key_t*, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t*) { return MNET_OK; }

// Starts zeroed, and a null head.lock means the record is not registered yet.
mnet_sec_pkt_t g_h235_record;

}  // namespace mnet_sec_pkt

s32 mnet_init_sec_pkt() { return mnet_sec_registry_prepare(&mnet_sec_pkt::g_registry); }

s32 sec_pkt_register_impl(mnet_sec_pkt_t* record) {
  // Registration is refused until mnet_init_sec_pkt has made the registry ready.
  if (!__atomic_load_n(&mnet_sec_pkt::g_registry.ready, __ATOMIC_ACQUIRE)) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // Only create and destroy are mandatory; callers of the packet and dump operations test those
  // for null.
  if (!record || !record->ops.create || !record->ops.destroy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_sec_registry_append(&mnet_sec_pkt::g_registry, &record->head);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_pkt_h235_init() {
  mnet_sec_pkt_t& r = mnet_sec_pkt::g_h235_record;
  if (r.head.lock) return MNET_OK;
  if (mnet_sec_record_head_init(&r.head, "H235_SECURITY_PKT", MNET_CRYPT_PKT_H235) != MNET_OK) return MNET_ERROR;
  // The table is filled before registering, because once the record is in the list another thread
  // creating an object may call it.
  r.ops.create = mnet_sec_pkt::H235Create;
  r.ops.destroy = mnet_sec_pkt::H235Destroy;
  r.ops.protect = mnet_sec_pkt::H235Protect;
  r.ops.unprotect = mnet_sec_pkt::H235Unprotect;
  r.ops.protect_rtcp = mnet_sec_pkt::H235Rtcp;
  r.ops.unprotect_rtcp = mnet_sec_pkt::H235Rtcp;
  const s32 rc = sec_pkt_register_impl(&r);
  if (rc != MNET_OK) {
    // Takes back the registered mark. Otherwise the next call would return MNET_OK for a record
    // that never got into the list.
    mnet_os_rwlock_destroy(r.head.lock);
    r.head.lock = nullptr;
  }
  return rc;
}

mnet_sec_pkt_t* sec_pkt_create_instance(mnet_crypt_cfg_t* cfg) {
  if (!cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  const s32 handle = cfg->rtp.key.handle;
  auto* sp = static_cast<mnet_sec_pkt_t*>(std::calloc(1, sizeof(mnet_sec_pkt_t)));
  if (!sp) {
    MNET_LOG_TRACE_RET(handle, MNET_ENOMEM);
    return nullptr;
  }
  sp->head.lock = mnet_os_rwlock_create();
  if (!sp->head.lock) {
    std::free(sp);
    MNET_LOG_TRACE_RET(handle, MNET_ENOMEM);
    return nullptr;
  }
  // Must be set before the loop, as the create operations decide by head.type whether the object
  // is theirs.
  sp->head.type = cfg->rtp.pkt_type;
  mnet_sec_registry_t& reg = mnet_sec_pkt::g_registry;
  const mnet_sec_pkt_t* winner = nullptr;
  mnet_os_rwlock_wrlock(sp->head.lock);
  if (__atomic_load_n(&reg.ready, __ATOMIC_ACQUIRE)) {
    mnet_os_mutex_lock(reg.mutex);
    for (mnet_mem_link_t* l = reg.list.next; l != &reg.list && !winner; l = l->next) {
      auto* record = reinterpret_cast<mnet_sec_pkt_t*>(mnet_sec_head_of(l));
      // Any result other than MNET_OK counts as a refusal and the search goes on. For the SRTP
      // type, for example, H235Create returns MNET_ENOTSUPP and the SRTP record can still accept.
      if (record->ops.create && record->ops.create(sp, cfg) == MNET_OK) winner = record;
    }
    mnet_os_mutex_unlock(reg.mutex);
  }
  // The table is copied by value, so later packet calls need neither the registry nor its mutex.
  if (winner) sp->ops = winner->ops;
  mnet_os_rwlock_unlock(sp->head.lock);
  // Also reached when the registry is not ready. No destroy operation is called here, so a create
  // that fails must release whatever it allocated itself.
  if (!winner) {
    mnet_os_rwlock_destroy(sp->head.lock);
    std::free(sp);
    MNET_LOG_TRACE_RET(handle, MNET_ENOTSUPP);
    return nullptr;
  }
  return sp;
}

s32 sec_pkt_destroy_instance(mnet_sec_pkt_t* sp) {
  const s32 rc = mnet_sec_destroy_object<mnet_sec_pkt_t>(sp, nullptr);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_pkt_get_type(mnet_sec_pkt_t* sp, u8* type) {
  if (!sp || !type) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_rwlock_rdlock(sp->head.lock);
  *type = sp->head.type;
  mnet_os_rwlock_unlock(sp->head.lock);
  return MNET_OK;
}

// Run checks only sp and pkt; key, cip and auth reach the operation unchecked, and each operation
// tests the ones it uses.
s32 sec_pkt_protect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                    mnet_pkt_t* pkt) {
  return mnet_sec_pkt::Run(mnet_sec_pkt::Op::kProtect, sp, key, cip, auth, pkt);
}

s32 sec_pkt_unprotect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                      mnet_pkt_t* pkt) {
  return mnet_sec_pkt::Run(mnet_sec_pkt::Op::kUnprotect, sp, key, cip, auth, pkt);
}

s32 sec_pkt_protect_rtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                         mnet_pkt_t* pkt) {
  return mnet_sec_pkt::Run(mnet_sec_pkt::Op::kProtectRtcp, sp, key, cip, auth, pkt);
}

s32 sec_pkt_unprotect_rtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                           mnet_pkt_t* pkt) {
  return mnet_sec_pkt::Run(mnet_sec_pkt::Op::kUnprotectRtcp, sp, key, cip, auth, pkt);
}

void sec_pkt_dump(mnet_sec_pkt_t* sp, const char* prefix) {
  if (!sp) return;
  mnet_sec_dump_line("%spacket type=%hhu(%s)\n", mnet_sec_prefix(prefix), sp->head.type,
                     mnet_crypt_pkt_type_name(sp->head.type));
  mnet_os_rwlock_rdlock(sp->head.lock);
  // H.235 sets no dump operation, so its objects print only the type line above.
  if (sp->ops.dump) sp->ops.dump(sp, prefix);
  mnet_os_rwlock_unlock(sp->head.lock);
}
