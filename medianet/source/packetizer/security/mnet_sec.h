#pragma once
// Media packet security: algorithm objects (one cipher or keyed hash), key
// objects (the key material of one stream, static or re-keyed through the
// application's callbacks) and packet-protection objects (which apply a
// stream's key and algorithms to its RTP and RTCP packets).
//
// Each kind is an interface with a registry of implementations. An
// implementation is a statically allocated record of the object's own type
// that carries a name, a type byte and an operation table; creating an
// object offers it to the registered records in registration order and the
// first whose create operation returns 0 lends it its operations. Records
// stay registered for the life of the process.
//
// Results: 0 success; -1 callback, lock or verification failure; -2 not
// prepared, missing operation or missing private state; -3 invalid argument;
// -4 no memory or no lock; -6 no implementation accepts the type or mode;
// -8 object in use; -9 key configuration does not match the request; -14 no
// new key needed (the current one stays); -15 (unprotect) drop the packet
// without a trace line.
//
// Secrets: key bytes are copied into the key object and wiped when it is
// released; no dump or log line ever shows them.

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "common/mnet_types.h"

// ---- type codes -----------------------------------------------------------------
enum : u8 {
  MNET_CRYPT_PKT_NULL = 0,
  MNET_CRYPT_PKT_H235 = 1,
  MNET_CRYPT_PKT_SRTP = 2,
  MNET_CRYPT_PKT_DTLS = 3,
};
enum : u8 {
  MNET_CRYPT_KEY_NULL = 0,
  MNET_CRYPT_KEY_STATIC = 1,
  MNET_CRYPT_KEY_DYNAMIC = 2,
  MNET_CRYPT_KEY_DTLS = 3,
};
// Codes 1-6 are ciphers, 7-8 keyed hashes.
enum : u8 {
  MNET_CRYPT_ALGORITHM_NULL = 0,
  MNET_CRYPT_ALGORITHM_AES_CBC = 1,
  MNET_CRYPT_ALGORITHM_AES_CM = 2,
  MNET_CRYPT_ALGORITHM_AES_GCM = 3,
  MNET_CRYPT_ALGORITHM_AES_ICM = 4,
  MNET_CRYPT_ALGORITHM_SM4_CM = 5,
  MNET_CRYPT_ALGORITHM_SM1_CM = 6,
  MNET_CRYPT_ALGORITHM_HMAC_SHA1 = 7,
  MNET_CRYPT_ALGORITHM_HMAC_SM3 = 8,
};
enum : u8 {
  MNET_REKEY_MODE_NULL = 0,
  MNET_REKEY_MODE_BY_ID = 1,
  MNET_REKEY_MODE_BY_SN = 2,
};

#define MNET_CRYPT_KEY_MAX 256u     // key bytes a key object holds
#define MNET_CRYPT_KEY_ID_MAX 128u  // bytes of the last key id a dynamic key keeps

// Unprotect result: drop the packet, write no trace line.
#define MNET_SEC_EDROP (-15)

// The printable names of the codes ("MNET_CRYPT_UNDEFINED" for 0 and for
// every code past the last named one).
const char* mnet_crypt_pkt_type_name(u8 code);
const char* mnet_crypt_key_type_name(u8 code);
const char* mnet_crypt_algo_type_name(u8 code);
const char* mnet_crypt_rekey_mode_name(u8 code);

// ---- configuration records (the caller's) -----------------------------------------
// The application's rekey callbacks: 0 for success.
// alloc: writes a key of exactly *key_len bytes and its id of exactly *id_len
// bytes, leaving both lengths as they were.
typedef u16 (*mnet_rekey_alloc_cb)(void* ctx, u8* key, u16* key_len, u8* id, u16* id_len);
// find: writes the key of the id (id_len bytes), leaving *key_len as it was.
typedef u16 (*mnet_rekey_find_cb)(void* ctx, u8* key, u16* key_len, u8* id, u16 id_len);

struct mnet_crypt_algo_cfg_t {
  u8 algo_type;  // 0: no algorithm
};

struct mnet_crypt_key_cfg_t {
  u8 key_type;
  u16 key_len;  // at most 256; on read-back: the key buffer's capacity in, the length out
  u8* key;      // creation: source (may be absent for a dynamic key); read-back: destination
  s32 handle;   // the owning entry's handle, for the "[h=%d]" tag of error lines
  u8 mode;      // rekey mode of a dynamic key
  void* ctx;
  mnet_rekey_alloc_cb alloc_cb;
  mnet_rekey_find_cb find_cb;
  u8 intv_code;  // carried and shown, not used by the rekey decisions
  u64 intv;      // rekey interval in microseconds; 0 turns reuse off
  u16 idLen;       // key id bytes in a protected packet
  u16 lenAfterId;  // bytes after the key id (the authentication tag)
  u8* id;          // read-back only: receives the last key id (idLen bytes); may be null
};

struct mnet_crypt_stream_cfg_t {
  u8 pkt_type;
  mnet_crypt_key_cfg_t key;
  mnet_crypt_algo_cfg_t cip_algo;
  mnet_crypt_algo_cfg_t auth_algo;
  u16 cip_key_len;
  u16 auth_key_len;
  u16 auth_tag_len;  // bits
};

struct mnet_crypt_cfg_t {
  BOOL32 init;  // non-zero once initialised; a read-back sets it
  BOOL32 send;  // the protected direction sends
  mnet_crypt_stream_cfg_t rtp;
  mnet_crypt_stream_cfg_t rtcp;
};

// ---- objects ----------------------------------------------------------------------
// The head shared by registered records and created objects.
struct mnet_sec_head_t {
  const char* name;       // registered records only
  mnet_mem_link_t node;   // link in the registry
  u32 ref;                // atomic: 1 in a registered record, 0 in a new object
  mnet_os_rwlock_t* lock;
  u8 type;
};

struct mnet_sec_key_t;
struct mnet_sec_algo_t;
struct mnet_sec_pkt_t;

struct mnet_sec_algo_ops_t {
  s32 (*create)(mnet_sec_algo_t* algo);
  s32 (*destroy)(mnet_sec_algo_t* algo);
  s32 (*encrypt)(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt);
  s32 (*decrypt)(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt);
  void (*dump)(mnet_sec_algo_t* algo, const char* prefix);
};

struct mnet_sec_algo_t {
  mnet_sec_head_t head;
  mnet_sec_algo_ops_t ops;
  void* priv;
};

// The key object's copy of its configuration; the key bytes inline.
struct mnet_sec_key_store_t {
  u8 key_type;
  u16 key_len;
  u8 key[MNET_CRYPT_KEY_MAX];
  s32 handle;
  u8 mode;
  void* ctx;
  mnet_rekey_alloc_cb alloc_cb;
  mnet_rekey_find_cb find_cb;
  u8 intv_code;
  u16 idLen;
  u16 lenAfterId;
};

struct mnet_sec_key_ops_t {
  s32 (*create)(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg);
  s32 (*destroy)(mnet_sec_key_t* key);
  s32 (*set_key)(mnet_sec_key_t* key, u16 key_len, const u8* bytes);
  s32 (*get_key)(mnet_sec_key_t* key, u16* key_len, u8* bytes);
  s32 (*get_cfg)(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg);
  s32 (*rekey_alloc)(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16* id_len);
  s32 (*rekey_find)(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16 id_len);
  void (*dump)(mnet_sec_key_t* key, const char* prefix);
};

struct mnet_sec_key_t {
  mnet_sec_head_t head;
  mnet_sec_key_store_t cfg;
  mnet_sec_key_ops_t ops;
  void* priv;
};

struct mnet_sec_pkt_ops_t {
  s32 (*create)(mnet_sec_pkt_t* sp, mnet_crypt_cfg_t* cfg);
  s32 (*destroy)(mnet_sec_pkt_t* sp);
  s32 (*protect)(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth, mnet_pkt_t* pkt);
  s32 (*unprotect)(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                   mnet_pkt_t* pkt);
  s32 (*protect_rtcp)(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                      mnet_pkt_t* pkt);
  s32 (*unprotect_rtcp)(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                        mnet_pkt_t* pkt);
  void (*dump)(mnet_sec_pkt_t* sp, const char* prefix);
};

struct mnet_sec_pkt_t {
  mnet_sec_head_t head;
  mnet_sec_pkt_ops_t ops;
  void* priv;
};

// ---- algorithm objects --------------------------------------------------------------
mnet_sec_algo_t* sec_algo_create_instance(mnet_crypt_algo_cfg_t* cfg);
s32 sec_algo_destroy_instance(mnet_sec_algo_t* algo);
s32 sec_algo_get_type(mnet_sec_algo_t* algo, u8* type);
s32 sec_algo_encrypt(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt);
s32 sec_algo_decrypt(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt);
void sec_algo_dump(mnet_sec_algo_t* algo, const char* prefix);
s32 sec_algo_register_impl(mnet_sec_algo_t* record);
s32 mnet_init_sec_algo();

// ---- key objects --------------------------------------------------------------------
mnet_sec_key_t* sec_key_create_instance(mnet_crypt_key_cfg_t* cfg);
s32 sec_key_destroy_instance(mnet_sec_key_t* key);
s32 sec_key_get_cfg(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg);
s32 sec_key_get_key(mnet_sec_key_t* key, u8* bytes, u16* key_len);
s32 sec_key_set_key(mnet_sec_key_t* key, u8* bytes, u16 key_len);
s32 sec_key_rekey_alloc(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16* id_len);
s32 sec_key_rekey_find(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16 id_len);
void sec_key_dump(mnet_sec_key_t* key, const char* prefix);
s32 sec_key_register_impl(mnet_sec_key_t* record);
s32 mnet_init_sec_key();
// The dynamic key's rekey steps (the "SEC_KEY_DYNAMIC" record's by-id mode).
s32 sec_key_dyn_rekey_alloc_byid(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id,
                                 u16* id_len);
s32 sec_key_dyn_rekey_find_byid(mnet_sec_key_t* key, mnet_pkt_t* pkt, u8* out_key, u16* key_len, u8* id, u16 id_len);

// ---- packet-protection objects -------------------------------------------------------
mnet_sec_pkt_t* sec_pkt_create_instance(mnet_crypt_cfg_t* cfg);
s32 sec_pkt_destroy_instance(mnet_sec_pkt_t* sp);
s32 sec_pkt_get_type(mnet_sec_pkt_t* sp, u8* type);
s32 sec_pkt_protect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                    mnet_pkt_t* pkt);
s32 sec_pkt_unprotect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                      mnet_pkt_t* pkt);
s32 sec_pkt_protect_rtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                         mnet_pkt_t* pkt);
s32 sec_pkt_unprotect_rtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_sec_algo_t* cip, mnet_sec_algo_t* auth,
                           mnet_pkt_t* pkt);
void sec_pkt_dump(mnet_sec_pkt_t* sp, const char* prefix);
s32 sec_pkt_register_impl(mnet_sec_pkt_t* record);
s32 mnet_init_sec_pkt();
// Registers the H.235 record ("H235_SECURITY_PKT", packet type 1): RTP
// through the stream's cipher, RTCP in the clear. Once per process; a
// second call returns 0.
s32 sec_pkt_h235_init();

// ---- the implementations on OpenSSL and libsrtp2 ---------------------------------------
// Registers the algorithm records (AES-CBC, AES-CM, AES-GCM, AES-ICM, SM4-CM,
// SM1-CM (declines: -6), HMAC-SHA1, HMAC-SM3). Once per process.
s32 sec_algo_evp_init();
// Registers the SRTP record ("SRTP_SECURITY_PKT", packet type 2) over
// libsrtp2. Once per process.
s32 sec_pkt_srtp_init();

// The start-up of media security, for the library's initialisation: the
// three registries (packet protection, algorithms, keys, in this order),
// then the SRTP and H.235 packet protections and the algorithm records.
// Idempotent and thread-safe: later calls return the first call's result.
s32 mnet_sec_startup();

// How much a protect may add to a packet: the room after the packetizer
// view's data up to the end of the packet's buffer (0 for a null packet or
// a view outside the buffer).
s32 mnet_sec_pkt_tailroom(const mnet_pkt_t* pkt);
