#pragma once
// Key derivation of GMSSL 1.1 and the QKN suites: the TLS 1.2 PRF (RFC 5246
// section 5, P_hash over HMAC) with the digest the suite's algorithm word
// names: P_SM3 for 0xc0c, P_SHA256 for 0x404. GMSSL 1.1 uses this PRF too
// (GM/T 0024), not TLS 1.1's MD5/SHA-1 one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gmtls/suites.h"

typedef struct evp_md_st EVP_MD;

namespace gmtls {

inline constexpr size_t kRandomLen = 32;
inline constexpr size_t kMasterSecretLen = 48;
inline constexpr size_t kFinishedLen = 12;

// The digest of the PRF ((algorithm2 >> 8) & 0xff) and of the handshake hash
// (algorithm2 & 0xff) of `suite`: SM3 or SHA-256 of the default context;
// nullptr for another index. Not to be freed.
const EVP_MD* PrfDigest(const CipherSuite& suite);
const EVP_MD* HandshakeDigest(const CipherSuite& suite);

// P_hash(secret, label || seed) truncated to out_len bytes. seed2 (may be
// empty) follows seed. False when the digest or HMAC fails.
bool Prf(const EVP_MD* md, const uint8_t* secret, size_t secret_len, std::string_view label, const uint8_t* seed,
         size_t seed_len, const uint8_t* seed2, size_t seed2_len, uint8_t* out, size_t out_len);

// master_secret = PRF(pms, "master secret", client_random || server_random)[0..47].
bool MasterSecret(const CipherSuite& suite, const uint8_t* pms, size_t pms_len, const uint8_t* client_random,
                  const uint8_t* server_random, uint8_t* master /* 48 */);

// key_block = PRF(master, "key expansion", server_random || client_random).
bool KeyBlock(const CipherSuite& suite, const uint8_t* master /* 48 */, const uint8_t* client_random,
              const uint8_t* server_random, uint8_t* out, size_t out_len);

// verify_data = PRF(master, "client finished" | "server finished",
// Hash(handshake messages))[0..11]; `handshake_hash` is that digest.
bool FinishedVerifyData(const CipherSuite& suite, const uint8_t* master /* 48 */, bool client_side,
                        const uint8_t* handshake_hash, size_t hash_len, uint8_t* out /* 12 */);

// The record keys a suite takes from its key block, in the order
// client MAC key, server MAC key, client key, server key, client IV,
// server IV. The IVs are derived as the stock library derives them, though
// CBC records carry an explicit IV and never use them.
struct KeyBlockLayout {
  size_t mac_key_len = 0;
  size_t key_len = 0;
  size_t iv_len = 0;
  size_t total() const { return 2 * (mac_key_len + key_len + iv_len); }
};
// False for a suite whose cipher or MAC is unknown. For the QTSM4/QTSM3 suite
// the 48-byte QKN key is the whole key block: two 8-byte MAC keys and two
// 16-byte cipher keys, no IVs.
bool KeyBlockLayoutFor(const CipherSuite& suite, KeyBlockLayout* layout);

}  // namespace gmtls
