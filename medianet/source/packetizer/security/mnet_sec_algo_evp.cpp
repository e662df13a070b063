// The algorithm records, on OpenSSL 3's EVP interface. Each works on the
// RTP packet in the packet's packetizer view and reads its key from the key
// object it is given:
//
// - AES-CBC (the H.235 cipher): key of 16, 24 or 32 bytes. The payload is
//   encrypted in CBC mode with the IV made of the sequence number and the
//   timestamp (6 bytes) repeated to the block; a payload that does not fill
//   its last block gets RTP padding (zeros, the count in the last byte, the
//   P bit set) before encryption. RTP padding the packet came with is
//   replaced.
// - AES-CM and AES-ICM (the same counter mode), SM4-CM: the session key (16,
//   24 or 32 bytes for AES, 16 for SM4), optionally followed by a 14-byte
//   session salt. The payload is XORed with the counter-mode key stream
//   whose IV is salt * 2^16 XOR SSRC * 2^64 XOR index * 2^16, the index being
//   the rollover count and the sequence number (RFC 3711, 4.1.1). The length
//   does not change. With no tag to check, received packets move the
//   rollover count only from inside the window and only over numbers that
//   follow each other (see Index).
// - AES-GCM (RFC 7714): a key of 16 or 32 bytes followed by the 12-byte
//   salt; IV = (0x0000 || SSRC || ROC || SEQ) XOR salt, the RTP header is the
//   associated data, the 16-byte tag follows the encrypted payload. A packet
//   whose tag does not verify is refused (-1) and left as it came.
// - HMAC-SHA1 and HMAC-SM3: the keyed hash of the whole packet is appended
//   (10 bytes for SHA-1, 16 for SM3, or the key's lenAfterId when that is
//   set and not longer than the digest); decrypt checks and removes it, a
//   mismatch is refused (-1).
// - SM1-CM: no implementation exists; its record declines every object (-6).
//
// A packet that is too short, or whose growth does not fit its buffer, is
// refused with -3 before a byte changes. Keys read from the key object are
// wiped once used; a context keeps its expanded key only while the key
// object's bytes stay the same.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <mutex>

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_algo_evp {

constexpr s32 kSaltCm = 14;
constexpr s32 kSaltGcm = 12;
constexpr s32 kGcmTag = 16;

// The rollover count of a stream, estimated from the sequence numbers as
// RFC 3711, 3.3.1 does, so that counter-mode key streams never repeat.
//
// It moves only on a packet that proves itself: one we protected, or one
// whose tag verified (GCM). Counter mode alone carries no tag (H.235), so
// nothing tells a forged packet from a genuine one there, and a packet
// alone never moves the newest index by more than one: a received packet
// of the stream's SSRC inside the window (its index at most kAhead past
// the newest one, and not more than half the sequence space behind it) is
// only marked as received, and the newest index moves forward over marked
// numbers that follow each other: from the newest one on (the next numbers,
// the order they came in does not matter), or over kFollow of them in a row
// past a gap the stream's own loss left. Packets a forger scatters ahead
// of the stream, one here and one there, never follow each other, so they
// cannot walk the count until the genuine numbers read one rollover too
// high. A packet outside the window (another SSRC, or an index far off) is
// decrypted with the estimate but moves nothing; the stream follows such
// packets only once they have come kRun in a row, the newest within kAhead
// of each other, while the stream's own numbers have been silent for
// kSilentUs on the receive clock (a stream that jumped its numbers or
// changed its source; a forger cannot silence the genuine packets).
struct Index {
  static constexpr u64 kAhead = 1024;
  static constexpr u64 kFollow = 4;
  static constexpr u32 kRun = 16;
  static constexpr u64 kSilentUs = 1000000;
  static constexpr size_t kWords = kAhead / 64;

  bool have = false;
  u32 ssrc = 0;
  u32 roc = 0;
  u16 s_l = 0;
  u64 seen_us = 0;  // receive time of the stream's newest packet inside the window
  // The numbers newest + 1 ... newest + kAhead received so far: bit k of
  // the set stands for newest + 1 + k.
  u64 ahead[kWords] = {};
  // The packets outside the window that came in a row.
  struct Run {
    bool have = false;
    u32 ssrc = 0;
    u64 newest = 0;
    u32 count = 0;
  } run;

  static u64 EstimateFrom(u32 roc, u16 s_l, u16 seq) {
    u64 v = roc;
    if (s_l < 32768) {
      if (seq > s_l && seq - s_l > 32768) v = roc == 0 ? 0 : roc - 1;
    } else if (s_l - 32768 > seq) {
      v = static_cast<u64>(roc) + 1;
    }
    return (v << 16) | seq;
  }
  u64 Newest() const { return (static_cast<u64>(roc) << 16) | s_l; }

  u64 Estimate(u32 pkt_ssrc, u16 seq) const {
    if (have && pkt_ssrc == ssrc) return EstimateFrom(roc, s_l, seq);
    if (run.have && pkt_ssrc == run.ssrc)
      return EstimateFrom(static_cast<u32>(run.newest >> 16), static_cast<u16>(run.newest), seq);
    return seq;
  }
  void Take(u32 pkt_ssrc, u64 index) {
    have = true;
    ssrc = pkt_ssrc;
    roc = static_cast<u32>(index >> 16);
    s_l = static_cast<u16>(index);
    for (u64& w : ahead) w = 0;
  }
  // A packet that proved itself (sent by us, or authenticated).
  void Update(u32 pkt_ssrc, u64 index) {
    if (!have || pkt_ssrc != ssrc || index > Newest()) Take(pkt_ssrc, index);
  }

  // The set of numbers ahead of the newest one (k: newest + 1 + k).
  bool Marked(u64 k) const { return k < kAhead && ((ahead[k / 64] >> (k % 64)) & 1u) != 0; }
  void Mark(u64 k) { ahead[k / 64] |= u64{1} << (k % 64); }
  // The newest index moves forward by d (1 ... kAhead) and the set with it.
  void Advance(u64 d) {
    const u64 index = Newest() + d;
    roc = static_cast<u32>(index >> 16);
    s_l = static_cast<u16>(index);
    const size_t words = static_cast<size_t>(d / 64);
    const unsigned bits = static_cast<unsigned>(d % 64);
    for (size_t i = 0; i < kWords; ++i) {
      const size_t from = i + words;
      u64 w = from < kWords ? ahead[from] >> bits : 0;
      if (bits != 0 && from + 1 < kWords) w |= ahead[from + 1] << (64 - bits);
      ahead[i] = w;
    }
  }
  // A received packet of the stream inside the window and ahead of the
  // newest index (k = index - newest - 1): the newest index moves over the
  // marked numbers that follow each other, as said above.
  void Ahead(u64 k) {
    Mark(k);
    u64 low = k;
    while (low > 0 && Marked(low - 1)) --low;
    u64 high = k;
    while (Marked(high + 1)) ++high;
    if (low == 0 || high - low + 1 >= kFollow) Advance(high + 1);
  }

  // A received packet that carried no tag, at receive time now_us.
  void Observe(u32 pkt_ssrc, u64 index, u64 now_us) {
    if (!have) {
      Take(pkt_ssrc, index);
      seen_us = now_us;
      return;
    }
    const u64 newest = Newest();
    if (pkt_ssrc == ssrc && index <= newest + kAhead && index + 32768 >= newest) {
      if (index > newest) Ahead(index - newest - 1);
      seen_us = now_us;
      run = Run{};
      return;
    }
    if (run.have && run.ssrc == pkt_ssrc && index <= run.newest + kAhead && index + kAhead >= run.newest) {
      ++run.count;
      if (index > run.newest) run.newest = index;
    } else {
      run = Run{true, pkt_ssrc, index, 1};
    }
    if (run.count >= kRun && now_us >= seen_us + kSilentUs) {
      Take(run.ssrc, run.newest);
      seen_us = now_us;
      run = Run{};
    }
  }
};

struct State {
  std::mutex mu;
  EVP_CIPHER_CTX* ctx = nullptr;
  u8 key[MNET_CRYPT_KEY_MAX];  // the bytes the context was keyed with
  u16 key_len = 0;
  bool keyed_encrypt = false;
  Index index;
};

// The key object's bytes, wiped on leaving.
struct KeyBytes {
  u8 b[MNET_CRYPT_KEY_MAX];
  u16 len = MNET_CRYPT_KEY_MAX;
  ~KeyBytes() { OPENSSL_cleanse(b, sizeof b); }
  bool Read(mnet_sec_key_t* key) { return key && sec_key_get_key(key, b, &len) == MNET_OK && len > 0; }
};

u32 Be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }
u16 Be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

const EVP_CIPHER* AesCtr(s32 len) {
  return len == 16 ? EVP_aes_128_ctr() : len == 24 ? EVP_aes_192_ctr() : len == 32 ? EVP_aes_256_ctr() : nullptr;
}
const EVP_CIPHER* AesCbc(s32 len) {
  return len == 16 ? EVP_aes_128_cbc() : len == 24 ? EVP_aes_192_cbc() : len == 32 ? EVP_aes_256_cbc() : nullptr;
}
const EVP_CIPHER* AesGcm(s32 len) {
  return len == 16 ? EVP_aes_128_gcm() : len == 32 ? EVP_aes_256_gcm() : nullptr;
}

// Keys the state's context when the key bytes changed (or the direction,
// for modes whose context is direction-bound). False when OpenSSL refuses.
bool Keyed(State* st, const EVP_CIPHER* cipher, const u8* key, u16 key_len, bool encrypt) {
  if (st->ctx && st->key_len == key_len && st->keyed_encrypt == encrypt &&
      CRYPTO_memcmp(st->key, key, key_len) == 0)
    return true;
  if (!st->ctx) st->ctx = EVP_CIPHER_CTX_new();
  if (!st->ctx) return false;
  OPENSSL_cleanse(st->key, sizeof st->key);
  st->key_len = 0;
  if (EVP_CipherInit_ex(st->ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1) return false;
  std::memcpy(st->key, key, key_len);
  st->key_len = key_len;
  st->keyed_encrypt = encrypt;
  return true;
}

s32 Create(mnet_sec_algo_t* algo, u8 type) {
  if (!algo || algo->head.type != type) return MNET_ENOTSUPP;
  auto* st = new (std::nothrow) State();
  if (!st) return MNET_ENOMEM;
  algo->priv = st;
  return MNET_OK;
}

s32 Destroy(mnet_sec_algo_t* algo) {
  auto* st = static_cast<State*>(algo->priv);
  if (st) {
    EVP_CIPHER_CTX_free(st->ctx);
    OPENSSL_cleanse(st->key, sizeof st->key);
    delete st;
    algo->priv = nullptr;
  }
  return MNET_OK;
}

// ---- counter mode (AES-CM, AES-ICM, SM4-CM) ------------------------------------------------
s32 CounterMode(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool sm4, bool encrypt) {
  auto* st = static_cast<State*>(algo->priv);
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  const s32 hdr = mnet_sec_rtp_header_len(p, len);
  if (!st || hdr < 0) return MNET_EINVAL;
  KeyBytes k;
  if (!k.Read(key)) return MNET_EINVAL;
  s32 cipher_len = k.len > kSaltCm ? k.len - kSaltCm : k.len;
  const EVP_CIPHER* cipher = sm4 ? (cipher_len == 16 ? EVP_sm4_ctr() : nullptr) : AesCtr(cipher_len);
  if (!cipher) {
    cipher_len = k.len;
    cipher = sm4 ? (cipher_len == 16 ? EVP_sm4_ctr() : nullptr) : AesCtr(cipher_len);
  }
  if (!cipher) return MNET_EINVAL;
  const u8* salt = k.len == cipher_len + kSaltCm ? k.b + cipher_len : nullptr;
  const u32 ssrc = Be32(p + 8);
  std::lock_guard<std::mutex> lock(st->mu);
  const u64 index = st->index.Estimate(ssrc, Be16(p + 2));
  u8 iv[16] = {0};
  if (salt) std::memcpy(iv, salt, kSaltCm);
  for (int i = 0; i < 4; ++i) iv[4 + i] ^= static_cast<u8>(ssrc >> (24 - 8 * i));
  for (int i = 0; i < 6; ++i) iv[8 + i] ^= static_cast<u8>(index >> (40 - 8 * i));
  // Counter mode runs the same way in both directions.
  if (!Keyed(st, cipher, k.b, k.len, true)) return MNET_ERROR;
  int out = 0;
  if (EVP_EncryptInit_ex(st->ctx, nullptr, nullptr, nullptr, iv) != 1 ||
      EVP_EncryptUpdate(st->ctx, p + hdr, &out, p + hdr, len - hdr) != 1)
    return MNET_ERROR;
  if (encrypt)
    st->index.Update(ssrc, index);
  else
    st->index.Observe(ssrc, index, pkt->pktz.layer_ts);
  return MNET_OK;
}

s32 AesCmEncrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return CounterMode(a, k, p, false, true); }
s32 AesCmDecrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return CounterMode(a, k, p, false, false); }
s32 Sm4CmEncrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return CounterMode(a, k, p, true, true); }
s32 Sm4CmDecrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return CounterMode(a, k, p, true, false); }

// ---- AES-CBC (H.235) -------------------------------------------------------------------------
s32 Cbc(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool encrypt) {
  auto* st = static_cast<State*>(algo->priv);
  u8* p = pkt->pktz.data;
  s32 len = pkt->pktz.datalen;
  const s32 hdr = mnet_sec_rtp_header_len(p, len);
  if (!st || hdr < 0) return MNET_EINVAL;
  KeyBytes k;
  if (!k.Read(key)) return MNET_EINVAL;
  const EVP_CIPHER* cipher = AesCbc(k.len);
  if (!cipher) return MNET_EINVAL;
  s32 payload = len - hdr;
  u8 iv[16];
  for (int i = 0; i < 16; ++i) iv[i] = p[2 + i % 6];
  if (encrypt) {
    s32 own_pad = 0;  // the packet's own padding goes; ours replaces it
    if (p[0] & 0x20) {
      own_pad = payload > 0 ? p[len - 1] : 0;
      if (own_pad < 1 || own_pad > payload) return MNET_EINVAL;
    }
    const s32 data = payload - own_pad;
    const s32 pad = data % 16 == 0 ? 0 : 16 - data % 16;
    if (pad - own_pad > mnet_sec_pkt_tailroom(pkt)) return MNET_EINVAL;
    p[0] &= static_cast<u8>(~0x20);
    if (pad > 0) {
      std::memset(p + hdr + data, 0, static_cast<size_t>(pad));
      p[hdr + data + pad - 1] = static_cast<u8>(pad);
      p[0] |= 0x20;
    }
    payload = data + pad;
  } else if (payload % 16 != 0) {
    return MNET_ERROR;
  }
  if (payload > 0) {
    std::lock_guard<std::mutex> lock(st->mu);
    if (!Keyed(st, cipher, k.b, k.len, encrypt)) return MNET_ERROR;
    int out = 0;
    if (EVP_CipherInit_ex(st->ctx, nullptr, nullptr, nullptr, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(st->ctx, 0) != 1 ||
        EVP_CipherUpdate(st->ctx, p + hdr, &out, p + hdr, payload) != 1 || out != payload)
      return MNET_ERROR;
  }
  if (!encrypt && (p[0] & 0x20)) {
    const s32 pad = payload > 0 ? p[hdr + payload - 1] : 0;
    if (pad < 1 || pad > payload) return MNET_ERROR;
    payload -= pad;
    p[0] &= static_cast<u8>(~0x20);
  }
  pkt->pktz.datalen = hdr + payload;
  return MNET_OK;
}

s32 CbcEncrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return Cbc(a, k, p, true); }
s32 CbcDecrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return Cbc(a, k, p, false); }

// ---- AES-GCM (RFC 7714) -----------------------------------------------------------------------
s32 Gcm(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool encrypt) {
  auto* st = static_cast<State*>(algo->priv);
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  const s32 hdr = mnet_sec_rtp_header_len(p, len);
  if (!st || hdr < 0) return MNET_EINVAL;
  if (encrypt ? mnet_sec_pkt_tailroom(pkt) < kGcmTag : len - hdr < kGcmTag) return MNET_EINVAL;
  KeyBytes k;
  if (!k.Read(key) || k.len <= kSaltGcm) return MNET_EINVAL;
  const s32 cipher_len = k.len - kSaltGcm;
  const EVP_CIPHER* cipher = AesGcm(cipher_len);
  if (!cipher) return MNET_EINVAL;
  const u8* salt = k.b + cipher_len;
  const u32 ssrc = Be32(p + 8);
  const s32 payload = encrypt ? len - hdr : len - hdr - kGcmTag;
  std::lock_guard<std::mutex> lock(st->mu);
  const u64 index = st->index.Estimate(ssrc, Be16(p + 2));
  u8 iv[12] = {0};
  std::memcpy(iv + 2, p + 8, 4);
  for (int i = 0; i < 6; ++i) iv[6 + i] = static_cast<u8>(index >> (40 - 8 * i));
  for (int i = 0; i < 12; ++i) iv[i] ^= salt[i];
  if (!Keyed(st, cipher, k.b, k.len, encrypt)) return MNET_ERROR;
  int out = 0;
  if (EVP_CipherInit_ex(st->ctx, nullptr, nullptr, nullptr, iv, encrypt ? 1 : 0) != 1 ||
      EVP_CipherUpdate(st->ctx, nullptr, &out, p, hdr) != 1)
    return MNET_ERROR;
  if (encrypt) {
    if (EVP_CipherUpdate(st->ctx, p + hdr, &out, p + hdr, payload) != 1 ||
        EVP_CipherFinal_ex(st->ctx, p + hdr + payload, &out) != 1 ||
        EVP_CIPHER_CTX_ctrl(st->ctx, EVP_CTRL_GCM_GET_TAG, kGcmTag, p + hdr + payload) != 1)
      return MNET_ERROR;
    pkt->pktz.datalen = len + kGcmTag;
  } else {
    // Decrypt aside, so that a packet refused stays as it came.
    u8 plain[MNET_PKT_MAX_CAPACITY];
    u8 tag[kGcmTag];
    if (payload > static_cast<s32>(sizeof plain)) return MNET_EINVAL;
    std::memcpy(tag, p + hdr + payload, kGcmTag);
    if (EVP_CipherUpdate(st->ctx, plain, &out, p + hdr, payload) != 1 ||
        EVP_CIPHER_CTX_ctrl(st->ctx, EVP_CTRL_GCM_SET_TAG, kGcmTag, tag) != 1 ||
        EVP_CipherFinal_ex(st->ctx, plain + out, &out) != 1) {
      OPENSSL_cleanse(plain, sizeof plain);
      return MNET_ERROR;
    }
    std::memcpy(p + hdr, plain, static_cast<size_t>(payload));
    OPENSSL_cleanse(plain, static_cast<size_t>(payload));
    pkt->pktz.datalen = hdr + payload;
  }
  st->index.Update(ssrc, index);
  return MNET_OK;
}

s32 GcmEncrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return Gcm(a, k, p, true); }
s32 GcmDecrypt(mnet_sec_algo_t* a, mnet_sec_key_t* k, mnet_pkt_t* p) { return Gcm(a, k, p, false); }

// ---- keyed hashes ------------------------------------------------------------------------------
s32 Hmac(mnet_sec_key_t* key, mnet_pkt_t* pkt, const EVP_MD* md, s32 default_tag, bool append) {
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (!p || len <= 0) return MNET_EINVAL;
  KeyBytes k;
  if (!k.Read(key)) return MNET_EINVAL;
  const s32 digest = EVP_MD_get_size(md);
  s32 tag = default_tag;
  if (key->cfg.lenAfterId > 0 && key->cfg.lenAfterId <= digest) tag = key->cfg.lenAfterId;
  if (append ? mnet_sec_pkt_tailroom(pkt) < tag : len < tag) return MNET_EINVAL;
  const s32 covered = append ? len : len - tag;
  u8 mac[EVP_MAX_MD_SIZE];
  unsigned mac_len = 0;
  if (!HMAC(md, k.b, k.len, p, static_cast<size_t>(covered), mac, &mac_len)) return MNET_ERROR;
  if (append) {
    std::memcpy(p + len, mac, static_cast<size_t>(tag));
    pkt->pktz.datalen = len + tag;
    return MNET_OK;
  }
  if (CRYPTO_memcmp(mac, p + covered, static_cast<size_t>(tag)) != 0) return MNET_ERROR;
  pkt->pktz.datalen = covered;
  return MNET_OK;
}

s32 Sha1Encrypt(mnet_sec_algo_t*, mnet_sec_key_t* k, mnet_pkt_t* p) { return Hmac(k, p, EVP_sha1(), 10, true); }
s32 Sha1Decrypt(mnet_sec_algo_t*, mnet_sec_key_t* k, mnet_pkt_t* p) { return Hmac(k, p, EVP_sha1(), 10, false); }
s32 Sm3Encrypt(mnet_sec_algo_t*, mnet_sec_key_t* k, mnet_pkt_t* p) { return Hmac(k, p, EVP_sm3(), 16, true); }
s32 Sm3Decrypt(mnet_sec_algo_t*, mnet_sec_key_t* k, mnet_pkt_t* p) { return Hmac(k, p, EVP_sm3(), 16, false); }

// Every operation checks its object's state and the packet first.
template <s32 (*Op)(mnet_sec_algo_t*, mnet_sec_key_t*, mnet_pkt_t*)>
s32 Checked(mnet_sec_algo_t* algo, mnet_sec_key_t* key, mnet_pkt_t* pkt) {
  if (!algo || !key || !pkt || !pkt->pktz.data || pkt->pktz.datalen < 0) return MNET_EINVAL;
  return Op(algo, key, pkt);
}

template <u8 kType>
s32 CreateOf(mnet_sec_algo_t* algo) {
  return Create(algo, kType);
}

s32 Sm1Create(mnet_sec_algo_t*) { return MNET_ENOTSUPP; }

struct Row {
  u8 type;
  const char* name;
  s32 (*create)(mnet_sec_algo_t*);
  s32 (*encrypt)(mnet_sec_algo_t*, mnet_sec_key_t*, mnet_pkt_t*);
  s32 (*decrypt)(mnet_sec_algo_t*, mnet_sec_key_t*, mnet_pkt_t*);
};

const Row kRows[] = {
    {MNET_CRYPT_ALGORITHM_AES_CBC, "SEC_ALGO_AES_CBC", CreateOf<MNET_CRYPT_ALGORITHM_AES_CBC>, Checked<CbcEncrypt>,
     Checked<CbcDecrypt>},
    {MNET_CRYPT_ALGORITHM_AES_CM, "SEC_ALGO_AES_CM", CreateOf<MNET_CRYPT_ALGORITHM_AES_CM>, Checked<AesCmEncrypt>,
     Checked<AesCmDecrypt>},
    {MNET_CRYPT_ALGORITHM_AES_GCM, "SEC_ALGO_AES_GCM", CreateOf<MNET_CRYPT_ALGORITHM_AES_GCM>, Checked<GcmEncrypt>,
     Checked<GcmDecrypt>},
    {MNET_CRYPT_ALGORITHM_AES_ICM, "SEC_ALGO_AES_ICM", CreateOf<MNET_CRYPT_ALGORITHM_AES_ICM>, Checked<AesCmEncrypt>,
     Checked<AesCmDecrypt>},
    {MNET_CRYPT_ALGORITHM_SM4_CM, "SEC_ALGO_SM4_CM", CreateOf<MNET_CRYPT_ALGORITHM_SM4_CM>, Checked<Sm4CmEncrypt>,
     Checked<Sm4CmDecrypt>},
    {MNET_CRYPT_ALGORITHM_SM1_CM, "SEC_ALGO_SM1_CM", Sm1Create, nullptr, nullptr},
    {MNET_CRYPT_ALGORITHM_HMAC_SHA1, "SEC_ALGO_HMAC_SHA1", CreateOf<MNET_CRYPT_ALGORITHM_HMAC_SHA1>,
     Checked<Sha1Encrypt>, Checked<Sha1Decrypt>},
    {MNET_CRYPT_ALGORITHM_HMAC_SM3, "SEC_ALGO_HMAC_SM3", CreateOf<MNET_CRYPT_ALGORITHM_HMAC_SM3>,
     Checked<Sm3Encrypt>, Checked<Sm3Decrypt>},
};

mnet_sec_algo_t g_records[sizeof kRows / sizeof kRows[0]];

}  // namespace mnet_sec_algo_evp

s32 sec_algo_evp_init() {
  using namespace mnet_sec_algo_evp;
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
    mnet_sec_algo_t& r = g_records[i];
    if (r.head.lock) continue;  // registered already
    if (mnet_sec_record_head_init(&r.head, kRows[i].name, kRows[i].type) != MNET_OK) return MNET_ERROR;
    r.ops.create = kRows[i].create;
    r.ops.destroy = Destroy;
    r.ops.encrypt = kRows[i].encrypt;
    r.ops.decrypt = kRows[i].decrypt;
    const s32 rc = sec_algo_register_impl(&r);
    if (rc != MNET_OK) {
      mnet_os_rwlock_destroy(r.head.lock);
      r.head.lock = nullptr;
      return rc;
    }
  }
  return MNET_OK;
}
