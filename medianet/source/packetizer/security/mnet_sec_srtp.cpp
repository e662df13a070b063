// SRTP packet protection (packet type 2) over libsrtp2: RTP and RTCP of one
// direction protected with the stream's master key and salt (RFC 3711,
// RFC 6188 for 256-bit keys, RFC 7714 for AES-GCM).
//
// The stream configuration picks the profile: cipher AES-CM or AES-ICM with
// HMAC-SHA1 (RTP tag of 80 or 32 bits, SRTCP's always 80), or AES-GCM (tag
// of 128 or 64 bits); the key length follows from the key (master key +
// salt: 30 or 46 bytes for counter mode, 28 or 44 for GCM). The RTP and RTCP streams keep sessions
// of their own, made from the key object handed in with the first packet
// and made again when its bytes change. Unprotect refuses a packet that
// fails authentication (-1) and drops a replayed one silently (-15). Keys
// re-keyed by id (dynamic keys) are not supported here: such a
// configuration is declined.

#include <openssl/crypto.h>
#include <srtp2/srtp.h>

#include <cstring>
#include <mutex>

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_srtp {

constexpr s32 kSrtcpIndexLen = 4;  // E flag and SRTCP index

struct Profile {
  const char* name = nullptr;
  srtp_crypto_policy_t policy{};
  s32 key_len = 0;  // master key + salt
  s32 tag_len = 0;  // bytes
};

// The profiles a stream may ask for: counter mode with HMAC-SHA1 (80- or
// 32-bit tags) and GCM (128- or 64-bit tags), 128- or 256-bit keys.
struct ProfileRow {
  bool gcm;
  u16 key_len;   // bytes of the master key
  bool long_tag; // 80 (counter mode) or 128 (GCM) bits, else 32 or 64
  const char* name;
  void (*set_policy)(srtp_crypto_policy_t*);
  s32 key_len_with_salt;
  s32 tag_len;
};
const ProfileRow kProfiles[] = {
    // (libsrtp2's setter of this profile is a macro for its default policy.)
    {false, 16, true, "AES_CM_128_HMAC_SHA1_80", srtp_crypto_policy_set_rtp_default,
     SRTP_AES_ICM_128_KEY_LEN_WSALT, 10},
    {false, 16, false, "AES_CM_128_HMAC_SHA1_32", srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32,
     SRTP_AES_ICM_128_KEY_LEN_WSALT, 4},
    {false, 32, true, "AES_CM_256_HMAC_SHA1_80", srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80,
     SRTP_AES_ICM_256_KEY_LEN_WSALT, 10},
    {false, 32, false, "AES_CM_256_HMAC_SHA1_32", srtp_crypto_policy_set_aes_cm_256_hmac_sha1_32,
     SRTP_AES_ICM_256_KEY_LEN_WSALT, 4},
    {true, 16, true, "AEAD_AES_128_GCM", srtp_crypto_policy_set_aes_gcm_128_16_auth, SRTP_AES_GCM_128_KEY_LEN_WSALT, 16},
    {true, 16, false, "AEAD_AES_128_GCM_8", srtp_crypto_policy_set_aes_gcm_128_8_auth, SRTP_AES_GCM_128_KEY_LEN_WSALT, 8},
    {true, 32, true, "AEAD_AES_256_GCM", srtp_crypto_policy_set_aes_gcm_256_16_auth, SRTP_AES_GCM_256_KEY_LEN_WSALT, 16},
    {true, 32, false, "AEAD_AES_256_GCM_8", srtp_crypto_policy_set_aes_gcm_256_8_auth, SRTP_AES_GCM_256_KEY_LEN_WSALT, 8},
};

// The profile of a stream configuration; false when none fits. SRTCP with
// counter mode takes the 80-bit tag whatever the suite's RTP tag, as RFC
// 3711, RFC 4568 and RFC 6188 give it and every standard peer (libsrtp2's
// profiles among them) expects: a 32-bit suite shortens the RTP tag only.
bool PickProfile(const mnet_crypt_stream_cfg_t& s, bool srtcp, Profile* out) {
  const u8 cip = s.cip_algo.algo_type;
  const u16 tag_bits = s.auth_tag_len;
  u16 key_len = s.cip_key_len;
  bool gcm = false;
  bool long_tag = false;
  if (cip == MNET_CRYPT_ALGORITHM_AES_CM || cip == MNET_CRYPT_ALGORITHM_AES_ICM) {
    if (s.auth_algo.algo_type != MNET_CRYPT_ALGORITHM_HMAC_SHA1) return false;
    if (key_len == 0) key_len = s.key.key_len > 14 ? static_cast<u16>(s.key.key_len - 14) : 16;
    long_tag = tag_bits == 0 || tag_bits == 80;
    if (!long_tag && tag_bits != 32) return false;
    if (srtcp) long_tag = true;
  } else if (cip == MNET_CRYPT_ALGORITHM_AES_GCM) {
    gcm = true;
    if (key_len == 0) key_len = s.key.key_len > 12 ? static_cast<u16>(s.key.key_len - 12) : 16;
    long_tag = tag_bits == 0 || tag_bits == 128;
    if (!long_tag && tag_bits != 64) return false;
  } else {
    return false;
  }
  for (const ProfileRow& row : kProfiles) {
    if (row.gcm != gcm || row.key_len != key_len || row.long_tag != long_tag) continue;
    out->name = row.name;
    row.set_policy(&out->policy);
    out->key_len = row.key_len_with_salt;
    out->tag_len = row.tag_len;
    return true;
  }
  return false;
}

struct Session {
  std::mutex mu;
  srtp_t s = nullptr;
  u8 key[MNET_CRYPT_KEY_MAX];  // the bytes the session was made from
  u16 key_len = 0;

  void Drop() {
    if (s) srtp_dealloc(s);
    s = nullptr;
    OPENSSL_cleanse(key, sizeof key);
    key_len = 0;
  }
};

// Packets behind the newest one that may still arrive (or be sent again)
// once; the engine keeps 5000 sent video packets for retransmission.
constexpr unsigned long kReplayWindow = 8192;

struct State {
  bool send = false;
  Profile rtp;
  Profile rtcp;
  Session rtp_session;
  Session rtcp_session;
};

// The session for the key object's bytes, made when there is none or the
// bytes changed. Called with the session's mutex held. 0 or a code.
s32 Ready(State* st, Session* ses, mnet_sec_key_t* key, bool rtcp) {
  u8 bytes[MNET_CRYPT_KEY_MAX];
  u16 len = sizeof bytes;
  const Profile& prof = rtcp ? st->rtcp : st->rtp;
  s32 rc = MNET_OK;
  if (!key || sec_key_get_key(key, bytes, &len) != MNET_OK || len != prof.key_len) {
    rc = MNET_EINVAL;
  } else if (!ses->s || ses->key_len != len || CRYPTO_memcmp(ses->key, bytes, len) != 0) {
    ses->Drop();
    srtp_policy_t pol;
    std::memset(&pol, 0, sizeof pol);
    pol.rtp = st->rtp.policy;
    pol.rtcp = st->rtcp.policy;
    pol.ssrc.type = st->send ? ssrc_any_outbound : ssrc_any_inbound;
    pol.key = bytes;
    // The sender may send a packet again (retransmission of the same
    // bytes), and a retransmission comes as late as the sender's history of
    // sent packets reaches (thousands of packets of a video stream): both
    // sides keep a replay window that long, or the sender could not protect
    // the copy and the receiver would drop it as too old.
    pol.window_size = kReplayWindow;
    pol.allow_repeat_tx = st->send ? 1 : 0;
    if (srtp_create(&ses->s, &pol) != srtp_err_status_ok) {
      ses->s = nullptr;
      rc = MNET_ERROR;
    } else {
      std::memcpy(ses->key, bytes, len);
      ses->key_len = len;
    }
  }
  OPENSSL_cleanse(bytes, sizeof bytes);
  return rc;
}

s32 Create(mnet_sec_pkt_t* sp, mnet_crypt_cfg_t* cfg) {
  if (!sp || !cfg) return MNET_EINVAL;
  if (sp->head.type != MNET_CRYPT_PKT_SRTP) return MNET_ENOTSUPP;
  if (cfg->rtp.key.key_type == MNET_CRYPT_KEY_DYNAMIC || cfg->rtcp.key.key_type == MNET_CRYPT_KEY_DYNAMIC)
    return MNET_ENOTSUPP;
  auto* st = new (std::nothrow) State();
  if (!st) return MNET_ENOMEM;
  st->send = cfg->send != 0;
  const mnet_crypt_stream_cfg_t& rtcp_cfg = cfg->rtcp.pkt_type == MNET_CRYPT_PKT_SRTP ? cfg->rtcp : cfg->rtp;
  if (!PickProfile(cfg->rtp, false, &st->rtp) || !PickProfile(rtcp_cfg, true, &st->rtcp)) {
    delete st;
    return MNET_ENOTSUPP;
  }
  sp->priv = st;
  return MNET_OK;
}

s32 Destroy(mnet_sec_pkt_t* sp) {
  auto* st = sp ? static_cast<State*>(sp->priv) : nullptr;
  if (st) {
    st->rtp_session.Drop();
    st->rtcp_session.Drop();
    delete st;
    sp->priv = nullptr;
  }
  return MNET_OK;
}

s32 Protect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool rtcp) {
  auto* st = sp ? static_cast<State*>(sp->priv) : nullptr;
  if (!st || !key || !pkt || !pkt->pktz.data) return MNET_EINVAL;
  const s32 len = pkt->pktz.datalen;
  const s32 trailer = rtcp ? st->rtcp.tag_len + kSrtcpIndexLen : st->rtp.tag_len;
  if (rtcp ? len < 8 : mnet_sec_rtp_header_len(pkt->pktz.data, len) < 0) return MNET_EINVAL;
  if (mnet_sec_pkt_tailroom(pkt) < trailer) return MNET_EINVAL;
  Session& ses = rtcp ? st->rtcp_session : st->rtp_session;
  std::lock_guard<std::mutex> lock(ses.mu);
  const s32 rc = Ready(st, &ses, key, rtcp);
  if (rc != MNET_OK) return rc;
  int out = len;
  const srtp_err_status_t err =
      rtcp ? srtp_protect_rtcp(ses.s, pkt->pktz.data, &out) : srtp_protect(ses.s, pkt->pktz.data, &out);
  if (err != srtp_err_status_ok) return MNET_ERROR;
  pkt->pktz.datalen = out;
  return MNET_OK;
}

s32 Unprotect(mnet_sec_pkt_t* sp, mnet_sec_key_t* key, mnet_pkt_t* pkt, bool rtcp) {
  auto* st = sp ? static_cast<State*>(sp->priv) : nullptr;
  if (!st || !key || !pkt || !pkt->pktz.data) return MNET_EINVAL;
  const s32 len = pkt->pktz.datalen;
  const s32 trailer = rtcp ? st->rtcp.tag_len + kSrtcpIndexLen : st->rtp.tag_len;
  if (rtcp ? len < 8 + trailer : mnet_sec_rtp_header_len(pkt->pktz.data, len) < 0 || len < 12 + trailer)
    return MNET_EINVAL;
  Session& ses = rtcp ? st->rtcp_session : st->rtp_session;
  std::lock_guard<std::mutex> lock(ses.mu);
  const s32 rc = Ready(st, &ses, key, rtcp);
  if (rc != MNET_OK) return rc;
  int out = len;
  const srtp_err_status_t err =
      rtcp ? srtp_unprotect_rtcp(ses.s, pkt->pktz.data, &out) : srtp_unprotect(ses.s, pkt->pktz.data, &out);
  if (err == srtp_err_status_replay_fail || err == srtp_err_status_replay_old) return MNET_SEC_EDROP;
  if (err != srtp_err_status_ok) return MNET_ERROR;
  if (out < 0 || out > len) return MNET_ERROR;
  pkt->pktz.datalen = out;
  return MNET_OK;
}

s32 ProtectRtp(mnet_sec_pkt_t* sp, mnet_sec_key_t* k, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t* p) {
  return Protect(sp, k, p, false);
}
s32 UnprotectRtp(mnet_sec_pkt_t* sp, mnet_sec_key_t* k, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t* p) {
  return Unprotect(sp, k, p, false);
}
s32 ProtectRtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* k, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t* p) {
  return Protect(sp, k, p, true);
}
s32 UnprotectRtcp(mnet_sec_pkt_t* sp, mnet_sec_key_t* k, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t* p) {
  return Unprotect(sp, k, p, true);
}

void Dump(mnet_sec_pkt_t* sp, const char* prefix) {
  auto* st = static_cast<State*>(sp->priv);
  if (!st) return;
  mnet_sec_dump_line("%ssrtp(%s rtp=%s rtcp=%s)\n", mnet_sec_prefix(prefix), st->send ? "send" : "recv",
                     st->rtp.name, st->rtcp.name);
}

mnet_sec_pkt_t g_record;
std::mutex g_init_mu;

}  // namespace mnet_sec_srtp

s32 sec_pkt_srtp_init() {
  using namespace mnet_sec_srtp;
  std::lock_guard<std::mutex> lock(g_init_mu);
  if (g_record.head.lock) return MNET_OK;
  if (srtp_init() != srtp_err_status_ok) return MNET_ERROR;
  if (mnet_sec_record_head_init(&g_record.head, "SRTP_SECURITY_PKT", MNET_CRYPT_PKT_SRTP) != MNET_OK)
    return MNET_ERROR;
  g_record.ops.create = Create;
  g_record.ops.destroy = Destroy;
  g_record.ops.protect = ProtectRtp;
  g_record.ops.unprotect = UnprotectRtp;
  g_record.ops.protect_rtcp = ProtectRtcp;
  g_record.ops.unprotect_rtcp = UnprotectRtcp;
  g_record.ops.dump = Dump;
  const s32 rc = sec_pkt_register_impl(&g_record);
  if (rc != MNET_OK) {
    mnet_os_rwlock_destroy(g_record.head.lock);
    g_record.head.lock = nullptr;
  }
  return rc;
}
